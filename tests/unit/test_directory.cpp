// The platform's directory search: what it finds and the attributes it gives.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/files/directory.h"
#include "platform/files/read_file.h"
#include "tests/support/harness.h"
#include "ui/services.h"

namespace {

// Matching ignores case, so b.kdz is found by *.KDZ, and directories are listed along with files.
// The attributes are DOS bits added together: 0x20 archive for a file, 0x10 directory, 0x01
// read-only. A write-protected file is therefore 0x21 and a write-protected directory 0x11.
TEST(DirectorySearch, FindsByPatternWithDosAttributes) {
  namespace fs = std::filesystem;
  const std::string dir = MakeTempDir("search");
  std::ofstream(dir + "/a.KDZ") << "x";
  std::ofstream(dir + "/b.kdz") << "x";
  std::ofstream(dir + "/c.txt") << "x";
  std::ofstream(dir + "/locked.KDZ") << "x";
  chmod((dir + "/locked.KDZ").c_str(), 0444);
  fs::create_directories(dir + "/sub.KDZ");
  fs::create_directories(dir + "/ro.KDZ");
  chmod((dir + "/ro.KDZ").c_str(), 0555);
  // The working directory belongs to the whole process, and the names below are relative to it, so
  // the old one is kept and restored at the end.
  const std::string back = fs::current_path().string();
  std::string error;
  ASSERT_TRUE(ChangeDirectory(dir, error)) << error;
  std::string here;
  ASSERT_TRUE(ReadCurrentDirectory(here, error));
  EXPECT_EQ(here, dir);
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(SearchDirectory("*.KDZ", entries, error)) << error;
  // Keyed by name, so the order in which the search returns entries does not matter.
  std::map<std::string, int> found;
  for (const DirectoryEntry& e : entries) found[e.name] = e.attributes;
  const std::map<std::string, int> expected = {
      {"a.KDZ", 0x20}, {"b.kdz", 0x20}, {"locked.KDZ", 0x21}, {"sub.KDZ", 0x10}, {"ro.KDZ", 0x11}};
  EXPECT_EQ(found, expected);
  // A pattern must cover the whole name, so "sub" does not find sub.KDZ. Finding nothing still
  // counts as success, and the earlier results are gone from the list.
  ASSERT_TRUE(SearchDirectory("sub", entries, error));
  EXPECT_TRUE(entries.empty());

  EXPECT_FALSE(ChangeDirectory("a.KDZ", error));
  EXPECT_NE(error, "");
  // The name is already taken by a directory, which DeleteFile also refuses to remove.
  EXPECT_FALSE(MakeDirectory("sub.KDZ", error));
  EXPECT_FALSE(DeleteFile("sub.KDZ", error));
  EXPECT_TRUE(DeleteFile("a.KDZ", error)) << error;
  EXPECT_FALSE(DeleteFile("a.KDZ", error));
  std::string bytes;
  EXPECT_EQ(ReadRegularFile("sub.KDZ", 10, bytes, error), FileRead::kNotRegular);
  ASSERT_EQ(ReadRegularFile("b.kdz", 10, bytes, error), FileRead::kRead) << error;
  EXPECT_EQ(bytes, "x");
  ASSERT_TRUE(ChangeDirectory(back, error));
}

// Upper and lower case of the accented letters here differ by 0x20 in their second byte, as 0x85
// and 0xA5 do. The signs × and ÷ are 0x20 apart too, so folding by that offset alone would wrongly
// match them.
TEST(DirectorySearch, NamesAreTheSameInAnyCaseOfTheirLetters) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } table[] = {
      {"TEST.KDZ", "test.kdz", true},
      {"TEST.KDZ", "TEST.KDZ", true},
      {"TEST.KDZ", "TESTS.KDZ", false},
      {"\xC3\x85sa.KDZ", "\xC3\xA5SA.kdz", true},  // Åsa, åSA
      {"\xC3\x96.KDZ", "\xC3\xB6.KDZ", true},      // Ö, ö
      {"\xC3\x97.KDZ", "\xC3\xB7.KDZ", false},     // the signs × and ÷ are no letters
      {"\xC3\x9F.KDZ", "SS.KDZ", false},           // ß stays ß
      {"\xE2\x8C\x82.KDZ", "\xE2\x8C\x82.kdz", true},
      {"A\xC3", "a\xC3", true},  // a cut sequence, byte for byte
      {"A\xC3", "A\xC3\x80", false},
      {"", "", true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(SameNameAnyCase(row.a, row.b), row.same) << row.a << " " << row.b;
    // The answer must not depend on the order of the names.
    EXPECT_EQ(SameNameAnyCase(row.b, row.a), row.same) << row.b << " " << row.a;
  }
}

// Only the last path component's last full stop starts an extension.
TEST(DirectoryNames, WithoutExtensionCutsAtTheLastComponentsLastFullStop) {
  // "v1.2/RUN1" stays whole because its only full stop is in the directory part, and a last
  // component that is nothing but an extension leaves an empty stem.
  const struct {
    const char* name;
    const char* stem;
  } kCases[] = {
      {"RUN1.KDZ", "RUN1"},
      {"RUN1", "RUN1"},
      {"a.b.KDZ", "a.b"},
      {".KDZ", ""},
      {"CLASS/RUN1.kdz", "CLASS/RUN1"},
      {"v1.2/RUN1", "v1.2/RUN1"},
      {"CLASS/.KDZ", "CLASS/"},
      {"", ""},
  };
  for (const auto& row : kCases) EXPECT_EQ(WithoutExtension(row.name), row.stem) << row.name;
}

}  // namespace
