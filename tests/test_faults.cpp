// The machine letting the program down while it writes a file: a file size
// limit, a full file system, a directory it may not write. Each fault is made
// real; where this machine cannot make it, the test says why and skips.
// Whatever fails, the earlier file stays as it was and nothing is left
// behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

namespace fs = std::filesystem;

// The three headless commands that write a file, each bigger than the
// limits below: a title screen shot, the state file, the 48000-byte log.
const char* const kWriters[] = {"shot", "state", "log"};
constexpr const char* kEarlier = "the earlier file, which must survive\n";

void WriteEarlier(const std::string& path) { std::ofstream(path, std::ios::binary) << kEarlier; }

// Runs `<command> <target>` as line 2 of a script and checks that it failed
// with the system's reason, leaving target and its directory as they were.
void ExpectFailedWrite(const std::string& dir, const std::string& target, const char* reason,
                       const RunLimits& limits = {}) {
  const std::string targetDir = (fs::path(dir) / target).parent_path().string();
  for (const char* command : kWriters) {
    WriteEarlier(dir + "/" + target);
    const std::vector<std::string> before = DirectoryNames(targetDir);
    const RunResult r =
        RunKorvidaz(dir, {}, std::string("wait 1\n") + command + " " + target + "\n", true, limits);
    EXPECT_EQ(r.exitCode, 2) << command << ": " << r.err;
    EXPECT_EQ(r.err, "script line 2: cannot write " + target + ": " + reason + "\n") << command;
    EXPECT_EQ(ReadFile(dir + "/" + target), kEarlier) << command;
    EXPECT_EQ(DirectoryNames(targetDir), before) << command << ": a temporary file was left";
  }
}

}  // namespace

TEST(Faults, AFileSizeLimitFailsTheWriteAndKeepsTheEarlierFile) {
  const std::string dir = MakeTempDir("fsize");
  fs::create_directory(dir + "/out");
  // Room for the start-up lines on standard output, not for any of the files.
  ExpectFailedWrite(dir, "out/out.bin", "File too large", RunLimits{1000, false});
  fs::remove_all(dir);
}

TEST(Faults, AFullFileSystemFailsTheWriteAndKeepsTheEarlierFile) {
  const std::string dir = MakeTempDir("full");
  const std::string small = dir + "/small";
  fs::create_directory(small);
  const std::string why = MountSmallFileSystem(small, 64 * 1024);
  if (!why.empty()) GTEST_SKIP() << why;
  // The earlier file, then filler up to the last byte.
  WriteEarlier(small + "/out.bin");
  {
    std::ofstream filler(small + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  ExpectFailedWrite(dir, "small/out.bin", "No space left on device");
  UnmountSmallFileSystem(small);
  fs::remove_all(dir);
}

TEST(Faults, ADirectoryThatMayNotBeWrittenFailsTheWrite) {
  const std::string why = OtherUserUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string dir = MakeTempDir("readonly");
  const std::string locked = dir + "/locked";
  fs::create_directory(locked);
  WriteEarlier(locked + "/out.bin");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  ExpectFailedWrite(dir, "locked/out.bin", "Permission denied", RunLimits{-1, true});
  fs::permissions(locked, fs::perms::owner_all);
  fs::remove_all(dir);
}

TEST(Faults, AScriptThatMayNotBeReadIsABadOptionValue) {
  const std::string why = OtherUserUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string dir = MakeTempDir("unreadable-script");
  std::ofstream(dir + "/locked.kzs") << "quit\n";
  fs::permissions(dir + "/locked.kzs", fs::perms::none);
  const RunResult r =
      RunKorvidaz(dir, {"--headless", "--script", "locked.kzs"}, "", false, RunLimits{-1, true});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "korvidaz: --script \"locked.kzs\": Permission denied\n");
  EXPECT_NE(r.err.find("\nusage: korvidaz "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  fs::remove_all(dir);
}

TEST(Faults, KilledWhileWritingLeavesTheLastWholeFileOrNone) {
  const std::string dir = MakeTempDir("kill");
  fs::create_directory(dir + "/out");
  // The recorder on, so that every log differs from the one before.
  std::string script = "wait 2\nclick 320 300\nset Running true\nset RecordingOn true\n";
  for (int i = 0; i < 3000; ++i) script += "wait 1\nlog out/tape.bin\nstate out/state.json\n";
  std::srand(12);
  for (int kill = 0; kill < 20; ++kill) {
    const pid_t pid = StartKorvidaz(dir, {}, script);
    usleep(static_cast<useconds_t>(5000 + std::rand() % 60000));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(WaitForKorvidaz(pid), 128 + SIGKILL) << "the run ended before the kill";
    for (const std::string& name : DirectoryNames(dir + "/out")) {
      const std::string bytes = ReadFile(dir + "/out/" + name);
      if (name == "tape.bin") {
        EXPECT_EQ(bytes.size(), 48000u) << "after kill " << kill;
      } else if (name == "state.json") {
        EXPECT_TRUE(bytes.starts_with("{\n") && bytes.ends_with("\n}\n")) << "after kill " << kill;
      } else {
        // The one write a kill cut short can leave its temporary file,
        // never a cut file under the real name.
        EXPECT_TRUE(name.starts_with(".korvidaz-") && name.ends_with(".tmp")) << name;
        fs::remove(dir + "/out/" + name);
      }
    }
  }
  fs::remove_all(dir);
}
