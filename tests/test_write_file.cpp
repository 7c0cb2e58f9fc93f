/*
 * Runs WriteBytesToFile on real files and checks what is on disk afterwards: the content, the
 * mode, links and the names in the directory. Each test works in its own temporary directory and
 * removes it at the end, so the tests share no state. Listing the directory is how a leftover
 * temporary file or an unwanted new entry would show.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/write_file.h"
#include "tests/harness.h"

namespace {

namespace fs = std::filesystem;

// The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails,
// the zeroed struct gives 0 beside the recorded failure.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace

TEST(WriteFile, ReplacesTheFileWholeWithANewFilesMode) {
  const std::string dir = MakeTempDir("replace");
  const std::string path = dir + "/f.bin";
  std::ofstream(path) << "an earlier and much longer content than the new one";
  // 0600 differs from what a new file gets under a usual mask (0644 with umask 022), so a mode
  // carried over from the old file would show.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  std::string error;
  ASSERT_TRUE(WriteBytesToFile(path, "new", error)) << error;
  EXPECT_EQ(ReadFile(path), "new");
  // umask can only be read by setting it, so the second call puts the old mask back.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(path), 0666 & ~mask);
  // Pieces are written in order, nothing between them; an empty file is a file.
  ASSERT_TRUE(WriteBytesToFile(path, {"head", "", std::string(48000, 'b')}, error)) << error;
  EXPECT_EQ(ReadFile(path), "head" + std::string(48000, 'b'));
  ASSERT_TRUE(WriteBytesToFile(dir + "/empty", "", error)) << error;
  EXPECT_EQ(fs::file_size(dir + "/empty"), 0u);
  EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"empty", "f.bin"}));
  fs::remove_all(dir);
}

TEST(WriteFile, ALinkStaysALinkToTheNewFile) {
  const std::string dir = MakeTempDir("link");
  fs::create_directory(dir + "/real");
  std::ofstream(dir + "/real/f") << "old";
  // The relative target is resolved from the link's own directory, not the working directory.
  fs::create_symlink("real/f", dir + "/link");
  std::string error;
  ASSERT_TRUE(WriteBytesToFile(dir + "/link", "new", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir + "/link"));
  EXPECT_EQ(ReadFile(dir + "/real/f"), "new");
  EXPECT_EQ(DirectoryNames(dir + "/real"), std::vector<std::string>{"f"});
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
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"fifo", "sub"}));
  fs::remove_all(dir);
}
