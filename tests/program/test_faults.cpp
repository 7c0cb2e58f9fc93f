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

#include "archive/project_file.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// The three headless commands that write a file, each bigger than the
// limits below: a title screen shot, the state file, the 48000-byte log.
const char* const kWriters[] = {"shot", "state", "log"};
constexpr const char* kEarlier = "the earlier file, which must survive\n";

void WriteEarlier(const std::string& path) { std::ofstream(path, std::ios::binary) << kEarlier; }
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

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

// A hand-in folder the user may write and enter but not read (mode 0333):
// flushing it after the rename cannot be done, yet every file is in place,
// so every write succeeds, and so does a CSV export into it.
TEST(Faults, AWriteOnlyDirectoryTakesEveryWriteAsAnotherUser) {
  if (const std::string why = OtherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::string dir = MakeTempDir("hand-in");
  const std::string handIn = dir + "/hand-in";
  fs::create_directory(handIn);
  chmod(handIn.c_str(), 0333);
  const RunLimits other{-1, true};
  for (const char* command : kWriters) {
    const std::string target = std::string("hand-in/") + command + ".out";
    const RunResult r =
        RunKorvidaz(dir, {}, std::string("wait 1\n") + command + " " + target + "\n", true, other);
    EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
    EXPECT_EQ(r.err, "") << command;
    EXPECT_GT(fs::file_size(dir + "/" + target), 0u) << command;
  }
  WriteFile(dir + "/RUN1.KDZ", EncodeProjectRecord(ProjectRecord{}));
  const RunResult r =
      RunKorvidaz(dir, {"--export-csv", "RUN1.KDZ", "hand-in/run1.csv"}, "", false, other);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "RUN1.KDZ: nothing was recorded; hand-in/run1.csv holds the header row only\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_regular_file(handIn + "/run1.csv"));
  chmod(handIn.c_str(), 0755);
  EXPECT_EQ(DirectoryNames(handIn),
            (std::vector<std::string>{"log.out", "run1.csv", "shot.out", "state.out"}));
  fs::remove_all(dir);
}

// A replaced file keeps its mode; one the user may not write is refused as
// writing it in place would be, in a directory the user may write.
TEST(Faults, AReplacedFileKeepsItsModeAndOneTheUserMayNotWriteIsRefused) {
  if (const std::string why = OtherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::string dir = MakeTempDir("modes");
  const std::string open = dir + "/open";
  fs::create_directory(open);
  chmod(open.c_str(), 0777);
  const RunLimits other{-1, true};
  const std::string mine = open + "/mine.json";
  for (const mode_t mode : {0600, 0640, 0666}) {
    RunKorvidaz(dir, {}, "state open/mine.json\n", true, other);  // made by that user
    ASSERT_EQ(chmod(mine.c_str(), mode), 0);
    WriteEarlier(mine);
    const RunResult r = RunKorvidaz(dir, {}, "wait 1\nstate open/mine.json\n", true, other);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadFile(mine), kEarlier);
    struct stat info {};
    ASSERT_EQ(stat(mine.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
  }
  fs::remove(mine);
  WriteEarlier(open + "/out.bin");
  chmod((open + "/out.bin").c_str(), 0444);
  ExpectFailedWrite(dir, "open/out.bin", "Permission denied", other);
  fs::remove_all(dir);
}

// Standard output on a device that takes nothing: what was to be written
// there is lost, so the run says so in one line and ends with 2, whatever
// the command.
TEST(Faults, StandardOutputThatTakesNothingIsOneLineAndExitTwo) {
  struct stat device {};
  if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)) GTEST_SKIP() << "no /dev/full";
  const std::string dir = MakeTempDir("dev-full");
  WriteFile(dir + "/RUN1.KDZ", EncodeProjectRecord(ProjectRecord{}));
  RunLimits full;
  full.standardOutput = "/dev/full";
  const std::vector<std::string> commands[] = {
      {"--info", "RUN1.KDZ"}, {"--analyse", "RUN1.KDZ"}, {"--export-csv", "RUN1.KDZ"}, {"--help"},
      {"--version"},
  };
  for (const auto& args : commands) {
    const RunResult r = RunKorvidaz(dir, args, "", false, full);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.err, "korvidaz: cannot write standard output: No space left on device\n")
        << args[0];
  }
  // The program's own start-up lines too.
  const RunResult r = RunKorvidaz(dir, {}, "wait 1\n", true, full);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "korvidaz: cannot write standard output: No space left on device\n");
  fs::remove_all(dir);
}

#if !defined(__SANITIZE_ADDRESS__)
// A script of 16 MiB of clicks, parsed whole before the run, fits in four
// times its size beyond what the program needs anyway; with less than the
// script itself, running out is one line and exit 2, never an abort. The
// limit is on address space, as `prlimit --as` sets it; the sanitizers
// reserve terabytes of it, so they cannot run here.
TEST(Faults, AScriptFitsInAFewTimesItsSizeAndRunningOutIsOneLine) {
  const std::string dir = MakeTempDir("memory");
  constexpr long long kMiB = 1024 * 1024;
  // The least address space the program needs for a one-line script.
  const auto runs = [&](const std::string& script, long long limit) {
    RunLimits limits;
    limits.addressSpaceLimit = limit;
    return RunKorvidaz(dir, {}, script, true, limits);
  };
  long long low = 1 * kMiB, high = 4096 * kMiB;
  ASSERT_EQ(runs("quit\n", high).exitCode, 0);
  while (high - low > kMiB) {
    const long long middle = (low + high) / 2;
    (runs("quit\n", middle).exitCode == 0 ? high : low) = middle;
  }
  const std::string line = "click 320 300\n";
  std::string script = "quit\n";
  while (script.size() + line.size() <= 16 * kMiB) script += line;
  RunResult r = runs(script, high + 4 * 16 * kMiB);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = runs(script, high + 8 * kMiB);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "korvidaz: out of memory\n");
  fs::remove_all(dir);
}
#endif
