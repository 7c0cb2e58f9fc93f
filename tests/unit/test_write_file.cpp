/*
 * Checks file writing against a real file system: replacing a file's contents as a whole, and
 * creating a new file under the first free name. A test makes a temporary directory, plants files,
 * links, a pipe or leftovers in it, calls the writer, and compares contents, modes, system error
 * texts and the directory listing. The listing is what shows that no temporary file stays behind
 * after success or refusal. Directories are removed at a test's end, so one that stops at an
 * ASSERT leaves its directory in place.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/files/write_file.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Follows links and keeps the set-user, set-group and sticky bits along with the permissions, so a
// test can see that they are gone.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace

TEST(WriteFile, ReplacesTheFileWholeKeepingItsModeAndGivesANewOneTheUsualMode) {
  const std::string dir = MakeTempDir("replace");
  const std::string path = dir + "/f.bin";
  std::ofstream(path) << "an earlier and much longer content than the new one";
  std::string error;
  // The same file goes through the modes in turn. Under a umask of 022 a file created with 0777
  // would end at 0755, so the old mode has to be applied apart from the umask; 04755 is expected
  // back as 0755.
  for (const mode_t mode : {0600, 0640, 0664, 0777, 04755}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(WriteBytesToFile(path, "new", error)) << error;
    EXPECT_EQ(ReadFile(path), "new");
    // New contents never carry a set-user or set-group bit.
    EXPECT_EQ(ModeOf(path), mode & 0777) << std::oct << mode;
  }
  // The mask can be read only by setting it, so it is put back at once. With 022 a new file is
  // expected at 0644.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_TRUE(WriteBytesToFile(dir + "/new.bin", "new", error)) << error;
  EXPECT_EQ(ModeOf(dir + "/new.bin"), 0666 & ~mask);
  fs::remove(dir + "/new.bin");
  // Pieces are written in order, nothing between them; an empty file is a file.
  ASSERT_TRUE(WriteBytesToFile(path, {"head", "", std::string(48000, 'b')}, error)) << error;
  EXPECT_EQ(ReadFile(path), "head" + std::string(48000, 'b'));
  ASSERT_TRUE(WriteBytesToFile(dir + "/empty", "", error)) << error;
  EXPECT_EQ(fs::file_size(dir + "/empty"), 0u);
  EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"empty", "f.bin"}));
  fs::remove_all(dir);
}

TEST(WriteFile, ALinkLiveOrDanglingStaysALinkToTheNewFile) {
  const std::string dir = MakeTempDir("link");
  fs::create_directory(dir + "/real");
  std::ofstream(dir + "/real/f") << "old";
  // Relative links are taken from the link's own directory, through a chain.
  fs::create_symlink("real/f", dir + "/live");
  // Resolved from real, this leads to real/made; resolved from dir, it would leave the temporary
  // directory.
  fs::create_symlink("../real/made", dir + "/real/dangling-inner");
  fs::create_symlink("real/dangling-inner", dir + "/dangling");
  fs::create_symlink(dir + "/real/absolute", dir + "/absolute");
  struct Case {
    const char* link;
    const char* target;
  };
  const Case cases[] = {
      {"live", "real/f"}, {"dangling", "real/made"}, {"absolute", "real/absolute"}};
  for (const Case& k : cases) {
    std::string error;
    // The link's own name is the content, which ties a target to the write that reached it.
    ASSERT_TRUE(WriteBytesToFile(dir + "/" + k.link, k.link, error)) << k.link << ": " << error;
    EXPECT_TRUE(fs::is_symlink(dir + "/" + k.link)) << k.link;
    // symlink_status does not follow links, so the target itself must be the regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/" + k.target))) << k.link;
    EXPECT_EQ(ReadFile(dir + "/" + k.target), k.link);
  }
  // The inner link of the chain survives as well, and no temporary is left beside the targets.
  EXPECT_EQ(DirectoryNames(dir + "/real"),
            (std::vector<std::string>{"absolute", "dangling-inner", "f", "made"}));
  // A loop is refused with the system's words, and nothing is made.
  fs::create_symlink("loop-b", dir + "/loop-a");
  fs::create_symlink("loop-a", dir + "/loop-b");
  std::string error;
  EXPECT_FALSE(WriteBytesToFile(dir + "/loop-a", "x", error));
  EXPECT_EQ(error, "Too many levels of symbolic links");
  EXPECT_EQ(DirectoryNames(dir),
            (std::vector<std::string>{"absolute", "dangling", "live", "loop-a", "loop-b", "real"}));
  fs::remove_all(dir);
}

// Names planted ahead of the write (every name an earlier version would have
// tried) cannot block it, and a killed program's leftovers go once they are
// an hour old: only our own pattern, only regular files, never a fresh one.
TEST(WriteFile, PlantedNamesCannotBlockItAndStaleTemporariesGo) {
  const std::string dir = MakeTempDir("temporaries");
  // 100 attempts with 3 counters make 300 directories, counted again at the end.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    for (unsigned counter = 0; counter < 3; ++counter) {
      fs::create_directory(dir + "/.korvidaz-" + std::to_string(getpid()) + "-" +
                           std::to_string(counter) + "-" + std::to_string(attempt) + ".tmp");
    }
  }
  struct Planted {
    const char* name;
    // old backdates the entry past an hour, link plants a symbolic link instead of a file, and
    // goes says whether the write should clear it away.
    bool old, link, goes;
  };
  const Planted planted[] = {
      {".korvidaz-0123456789abcdef.tmp", true, false, true},
      {".korvidaz-4242-0-3.tmp", true, false, true},  // an earlier version's
      {".korvidaz-00000000000000ff.tmp", false, false, false},
      {".korvidaz-00000000000000ee.tmp", true, true, false},
      {".korvidaz-notes.tmp", true, false, false},
      {"korvidaz-0123.tmp", true, false, false},
      {".korvidaz-0123456789abcdef.tmp.keep", true, false, false},
  };
  for (const Planted& p : planted) {
    const std::string path = dir + "/" + p.name;
    if (p.link) {
      fs::create_symlink("f", path);
    } else {
      std::ofstream(path) << "left";
    }
    // 7300 seconds is past the hour, 3500 is 100 short of it. The access time is left alone, and
    // NOFOLLOW dates the link itself, since the f it points to does not exist yet.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - (p.old ? 7300 : 3500), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::string error;
  ASSERT_TRUE(WriteBytesToFile(dir + "/f", "whole", error)) << error;
  EXPECT_EQ(ReadFile(dir + "/f"), "whole");
  int kept = 0;
  for (const Planted& p : planted) {
    EXPECT_EQ(fs::exists(fs::symlink_status(dir + "/" + p.name)), !p.goes) << p.name;
    kept += p.goes ? 0 : 1;
  }
  // The 300 directories, the five planted entries that stay and f itself: 306.
  EXPECT_EQ(DirectoryNames(dir).size(), 300u + kept + 1);
  fs::remove_all(dir);
}

// A new file takes a name only where nothing stands: whatever is there (a
// file, a directory, a link, a dangling one too) is left as it was and the
// next name is tried; nothing is left behind either way.
TEST(WriteFile, ANewFileTakesTheFirstNameWhereNothingStands) {
  const std::string dir = MakeTempDir("new");
  std::ofstream(dir + "/file") << "theirs";
  fs::create_directory(dir + "/directory");
  fs::create_symlink("file", dir + "/link");
  fs::create_symlink("nowhere", dir + "/dangling");
  const std::vector<std::string> before = DirectoryNames(dir);
  const mode_t mask = umask(0);
  umask(mask);
  struct Case {
    std::vector<std::string> names;
    NewFile result;
    std::size_t chosen;
  };
  const Case cases[] = {
      {{"free"}, NewFile::kCreated, 0},
      {{"file", "directory", "link", "dangling", "next", "later"}, NewFile::kCreated, 4},
      {{"file", "directory", "link", "dangling"}, NewFile::kExists, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> paths;
    for (const std::string& name : c.names) paths.push_back(dir + "/" + name);
    std::string error;
    // Matches no index in the cases, so a result that was never stored shows.
    std::size_t chosen = 99;
    EXPECT_EQ(WriteNewFile(paths, {"ne", "w"}, chosen, error), c.result) << c.names.front();
    std::vector<std::string> expected = before;
    if (c.result == NewFile::kCreated) {
      EXPECT_EQ(chosen, c.chosen);
      EXPECT_EQ(ReadFile(paths[chosen]), "new");
      EXPECT_EQ(ModeOf(paths[chosen]), 0666 & ~mask);
      expected.push_back(c.names[chosen]);
      std::sort(expected.begin(), expected.end());
    } else {
      EXPECT_EQ(error, "File exists");
    }
    // Writing through the dangling link would add nowhere to this list.
    EXPECT_EQ(DirectoryNames(dir), expected);
    EXPECT_EQ(ReadFile(dir + "/file"), "theirs");
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling"));
    if (c.result == NewFile::kCreated) fs::remove(paths[chosen]);
  }
  std::string error;
  // A missing directory is a failure of its own, not a taken name.
  EXPECT_EQ(WriteNewFile(dir + "/nodir/f", "x", error), NewFile::kFailed);
  EXPECT_EQ(error, "No such file or directory");
  fs::remove_all(dir);
}

TEST(WriteFile, WhatCannotBeWrittenIsLeftAsItWas) {
  const std::string dir = MakeTempDir("refused");
  fs::create_directory(dir + "/sub");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  // Linux file systems commonly limit a name to 255 bytes, so 300 is refused.
  const Case cases[] = {
      {dir + "/nodir/f", "No such file or directory"},
      {dir + "/sub", "Is a directory"},
      {dir + "/fifo", "not a regular file"},  // never opened, so it cannot block
      {"/dev/null", "not a regular file"},    // and a device is never replaced
      {dir + "/" + std::string(300, 'n'), "File name too long"},
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_FALSE(WriteBytesToFile(k.path, "x", error)) << k.path;
    EXPECT_EQ(error, k.reason) << k.path;
  }
  // Root could replace the device node, so this matters when the tests run with such rights.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"fifo", "sub"}));
  fs::remove_all(dir);
}
