// The machine letting the archive and the report down, through the real
// program: a file-size limit, a full file system, a project directory that
// may not be written or that goes while it is current, a project file that
// goes or shrinks after the listing, a printer that takes nothing, a kill in
// the middle of saving. Each failure is named in a message box, changes no
// state, leaves no partial or temporary file and keeps the earlier files.
// Where this machine cannot make a fault, the test says why and skips.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "archive/project_file.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;

namespace {

enum { kPrint = 5, kGraph = 8 };

// A project file as the program saves it after start-up, with TankVolume v.
std::string RecordWithVolume(double v) {
  ProjectRecord record;
  record.TankVolume = v;
  return EncodeProjectRecord(record);
}

constexpr const char* kEarlierReport = "NOBODY-report-earlier.pdf";
constexpr const char* kEarlierReportBytes = "%PDF- the earlier report, which must survive";

// The most characters a message box shows inside the screen, shadow included.
constexpr int kMessageRoom = 73;

// The report's message: "Report NOT written: ", the document's name
// (NOBODY-report-YYYYMMDD-090500.pdf) and the reason in brackets, the name
// shortened in its middle where the whole would not fit.
int ReportMessageLength(const std::string& reason) {
  return std::min(20 + 33 + 3 + static_cast<int>(reason.size()), kMessageRoom);
}

// SAVE's: "Cannot save file : NEW.KDZ" and the system's reason in brackets.
int SaveMessageLength(const std::string& reason) {
  return 26 + 3 + static_cast<int>(reason.size());
}

class ArchiveFaults : public ::testing::TestWithParam<Height>, public DialogScript {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir(GetParam().name);
    out_ = dir_;
  }
  int MaxY() const override { return GetParam().maxY; }
  std::string Project() const { return dir_ + "/NOBODY"; }

  // Script lines that write a shot or a state file into out_.
  std::string ShotLine(const std::string& name) const {
    return "shot " + out_ + "/" + name + ".png\n";
  }
  std::string StateLine(const std::string& name) const {
    return "state " + out_ + "/" + name + ".json\n";
  }
  int Box(const std::string& name) const {
    const Shot s = ReadShot(out_ + "/" + name + ".png");
    EXPECT_EQ(s.height, MaxY() + 1) << name;
    return s.height == MaxY() + 1 ? BoxTextLength(s) : -1;
  }
  StateFile StateOf(const std::string& name) const {
    return ReadState(out_ + "/" + name + ".json");
  }

  RunResult Go(const std::string& script, std::vector<std::string> args = {},
               const RunLimits& limits = {}) {
    std::vector<std::string> all = GetParam().args;
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = RunKorvidaz(dir_, all, script, true, limits);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  }

  // Runs before, a pause the test acts in (meanwhile), then after. The
  // program writes paused.json as the pause begins and resumed.json as it
  // ends: resumed.json not there yet once meanwhile is done shows that
  // meanwhile happened inside the pause, so before the clicks of after.
  // The pause is counted in ticks: a modal loop's tick costs a few
  // nanoseconds, a main-loop pass some ten times more.
  RunResult GoWithPause(const std::string& before, const std::function<void()>& meanwhile,
                        const std::string& after, int ticks) {
    const std::string paused = out_ + "/paused.json", resumed = out_ + "/resumed.json";
    const pid_t pid = StartKorvidaz(
        dir_, GetParam().args,
        before + StateLine("paused") + "wait " + Num(ticks) + "\n" + StateLine("resumed") + after);
    bool seen = false;
    for (int i = 0; i < 20000 && !(seen = fs::exists(paused)); ++i) usleep(500);
    if (seen) meanwhile();
    EXPECT_TRUE(seen && !fs::exists(resumed)) << "the test did not act inside the pause";
    RunResult r;
    r.exitCode = WaitForKorvidaz(pid);
    r.out = ReadFile(dir_ + "/stdout.txt");
    r.err = ReadFile(dir_ + "/stderr.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  }

  // The earlier files of the project, to find untouched afterwards.
  void WriteEarlierFiles(const std::string& project) {
    WriteFile(project + "/OLD.KDZ", RecordWithVolume(15.0));
    WriteFile(project + "/" + kEarlierReport, kEarlierReportBytes);
  }
  void ExpectEarlierFiles(const std::string& project) {
    EXPECT_TRUE(ReadFile(project + "/OLD.KDZ") == RecordWithVolume(15.0));
    EXPECT_EQ(ReadFile(project + "/" + kEarlierReport), kEarlierReportBytes);
  }

  std::string dir_, out_;
};

// The state a failed operation must leave as it found it: everything but
// what moves by itself (the counters, the loop's quantities), the pointer,
// the menu entry in use and the name last typed (which the next entry
// offers again, failed or not).
void ExpectSameState(const StateFile& before, const StateFile& after) {
  static const std::set<std::string> kMoving = {
      "Ticks",           "Passes",           "Steps",        "LoggingTicks",  "LogPassCounter",
      "StepPassCounter", "MouseX",           "MouseY",       "MouseVisible",  "MenuSelection",
      "ProjectFileName", "TankLevel",        "InflowRate",   "OutflowRate",   "ValvePosition",
      "GaugeOutput",     "ControllerOutput", "ControlError", "DerivativeSum", "IntegralSum",
      "PreviousError",   "ManualOutput"};
  ASSERT_FALSE(before.values.empty());
  ASSERT_FALSE(after.values.empty());
  for (const auto& [key, value] : before.values) {
    if (kMoving.count(key) == 0) {
      EXPECT_EQ(after.Text(key), value) << key;
    }
  }
}

// SAVE and PRINT with no room: the new file is not there, no temporary is
// left, the earlier files are as they were.
TEST_P(ArchiveFaults, SaveAndPrintOverAFileSizeLimitOrOnAFullDisk) {
  const struct {
    const char* name;
    long long fileSizeLimit;  // below a project file and the report, above a shot
    const char* reason;
  } cases[] = {{"size-limit", 12000, "File too large"},
               {"full-disk", -1, "No space left on device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_ = out_ = MakeTempDir(std::string(GetParam().name) + "-" + c.name);
    fs::create_directory(Project());
    const bool full = c.fileSizeLimit < 0;
    if (full) {
      if (const std::string why = MountSmallFileSystem(Project(), 64 * 1024); !why.empty())
        GTEST_SKIP() << why;
    }
    WriteEarlierFiles(Project());
    if (full) {
      std::ofstream filler(Project() + "/filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), block.size())) {
      }
    }
    const std::vector<std::string> names = DirectoryNames(Project());
    const RunResult r =
        Go(StartIn() + "set TapePosition 600\n" + OpenArchive() + StateLine("before") +
               Save("NEW") + ShotLine("save") + MessageOk() + Press(kOk) + Menu(kPrint) +
               ShotLine("print") + MessageOk() + "key enter\nwait 3\n" + StateLine("after"),
           {}, RunLimits{c.fileSizeLimit, false});
    EXPECT_EQ(Box("save"), SaveMessageLength(c.reason));
    EXPECT_EQ(Box("print"), ReportMessageLength(c.reason));
    EXPECT_EQ(r.out.find(".pdf"), std::string::npos);
    ExpectSameState(StateOf("before"), StateOf("after"));
    EXPECT_EQ(DirectoryNames(Project()), names);
    ExpectEarlierFiles(Project());
    if (full) UnmountSmallFileSystem(Project());
  }
}

// Root ignores file modes: this runs as nobody, in a project it may read but
// not write.
TEST_P(ArchiveFaults, SavePrintAndEraseInAReadOnlyProjectAsAnotherUser) {
  if (const std::string why = OtherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
  out_ = MakeTempDir(std::string(GetParam().name) + "-out");
  chmod(out_.c_str(), 0777);
  fs::create_directory(Project());
  WriteEarlierFiles(Project());
  chmod(Project().c_str(), 0555);
  const std::vector<std::string> names = DirectoryNames(Project());
  const RunResult r =
      Go(StartIn() + "set TapePosition 600\n" + OpenArchive() + StateLine("before") + Save("NEW") +
             ShotLine("save") + MessageOk() + Press(kErase) + Name("OLD") + ConfirmOk() +
             ShotLine("erase") + MessageOk() + Press(kOk) + Menu(kPrint) + ShotLine("print") +
             MessageOk() + "key enter\nwait 3\n" + StateLine("after"),
         {}, RunLimits{-1, true});
  chmod(Project().c_str(), 0755);
  EXPECT_EQ(Box("save"), SaveMessageLength("Permission denied"));
  EXPECT_EQ(Box("erase"), 27);  // "Cannot erase file : OLD.KDZ"
  EXPECT_EQ(Box("print"), ReportMessageLength("Permission denied"));
  EXPECT_EQ(r.out.find(".pdf"), std::string::npos);
  ExpectSameState(StateOf("before"), StateOf("after"));
  EXPECT_EQ(DirectoryNames(Project()), names);
  ExpectEarlierFiles(Project());
}

// A hand-in project (mode 0333: written and entered, not read): the report
// is in place once renamed, so PRINT tells its path, not a failure.
TEST_P(ArchiveFaults, PrintIntoAWriteOnlyProjectAsAnotherUser) {
  if (const std::string why = OtherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
  out_ = MakeTempDir(std::string(GetParam().name) + "-out");
  chmod(out_.c_str(), 0777);
  fs::create_directory(Project());
  chmod(Project().c_str(), 0333);
  const RunResult r = Go(StartIn() + "set TapePosition 600\n" + Menu(kGraph) + Menu(kPrint) +
                             ShotLine("print") + "key enter\nwait 3\n" + StateLine("after"),
                         {}, RunLimits{-1, true});
  chmod(Project().c_str(), 0755);
  EXPECT_NE(r.out.find("/NOBODY/NOBODY-report-"), std::string::npos) << r.out;
  const std::vector<std::string> names = DirectoryNames(Project());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("NOBODY-report-") && names[0].ends_with(".pdf")) << names[0];
  EXPECT_TRUE(ReadFile(Project() + "/" + names[0]).starts_with("%PDF-"));
}

// The listing shows the files; before GET one goes, one shrinks below a
// record and one is swapped for a FIFO (which must not block the read).
TEST_P(ArchiveFaults, AFileThatGoesOrShrinksAfterTheListingIsNotLoaded) {
  fs::create_directory(Project());
  for (const char* name : {"GONE", "SHORT", "PIPE"}) {
    WriteFile(Project() + "/" + name + ".KDZ", RecordWithVolume(40.0));
  }
  GoWithPause(
      StartIn() + "set TankVolume 30\n" + OpenArchive(),
      [&] {
        fs::remove(Project() + "/GONE.KDZ");
        fs::resize_file(Project() + "/SHORT.KDZ", 48044);
        fs::remove(Project() + "/PIPE.KDZ");
        mkfifo((Project() + "/PIPE.KDZ").c_str(), 0644);
      },
      Get("GONE") + ShotLine("gone") + MessageOk() + Get("SHORT") + ShotLine("short") +
          MessageOk() + Get("PIPE") + ShotLine("pipe") + MessageOk() + Press(kOk) +
          StateLine("after"),
      100000000);
  EXPECT_EQ(Box("gone"), 24);   // "There is NO such file ! "
  EXPECT_EQ(Box("short"), 26);  // "File too short : SHORT.KDZ"
  EXPECT_EQ(Box("pipe"), 27);   // "Cannot read file : PIPE.KDZ"
  const StateFile after = StateOf("after");
  EXPECT_EQ(after.Number("TankVolume"), 30.0);
  EXPECT_EQ(after.Number("TapePosition"), 1);
  ExpectSameState(StateOf("paused"), after);
  EXPECT_EQ(fs::file_size(Project() + "/SHORT.KDZ"), 48044u);
}

// The project directory is removed behind the program's back while it is
// current; ARCHIVE, SAVE and PRINT then fail, named, and nothing appears.
TEST_P(ArchiveFaults, AProjectDirectoryRemovedWhileCurrent) {
  fs::create_directory(Project());
  const RunResult r = GoWithPause(
      StartIn() + "set TapePosition 600\n" + Menu(kGraph), [&] { fs::remove_all(Project()); },
      // Each time the list is drawn it says again that the directory cannot be read.
      Menu(4) + ShotLine("archive") + MessageOk() + Save("NEW") + ShotLine("save") + MessageOk() +
          ShotLine("again") + MessageOk() + Press(kOk) + Menu(kPrint) + ShotLine("print") +
          MessageOk() + "key enter\nwait 3\n" + StateLine("after"),
      10000000);
  // "Cannot read directory : " and the project's path, which is long here:
  // shortened in its middle, the box as wide as the screen allows.
  for (const char* shot : {"archive", "again"}) EXPECT_EQ(Box(shot), kMessageRoom) << shot;
  EXPECT_EQ(Box("save"), SaveMessageLength("No such file or directory"));
  EXPECT_EQ(Box("print"), ReportMessageLength("No such file or directory"));
  EXPECT_EQ(r.out.find(".pdf"), std::string::npos);
  ExpectSameState(StateOf("resumed"), StateOf("after"));
  EXPECT_FALSE(fs::exists(Project()));
  for (const std::string& name : DirectoryNames(dir_)) {
    EXPECT_TRUE(name.find(".pdf") == std::string::npos && !name.starts_with(".korvidaz-")) << name;
  }
}

// A printer that takes nothing: the report is written, the stream's failure
// is named, and the device stays a device.
TEST_P(ArchiveFaults, APrinterThatTakesNothingIsNamedAndStaysADevice) {
  struct stat device {};
  if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode))
    GTEST_SKIP() << "no /dev/full here";
  const RunResult r = Go(kToProcessScreen + std::string("set TapePosition 600\n") + Menu(kGraph) +
                             StateLine("before") + Menu(kPrint) + ShotLine("printer") +
                             MessageOk() + "key enter\nwait 3\n" + StateLine("after"),
                         {"--printer", "/dev/full"});
  // "Printer file NOT written: /dev/full (No space left on device)"
  EXPECT_EQ(Box("printer"), 61);
  EXPECT_NE(r.out.find("NOBODY-report-"), std::string::npos) << r.out;
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, device.st_rdev);
  ExpectSameState(StateOf("before"), StateOf("after"));
}

INSTANTIATE_BOTH_HEIGHTS(ArchiveFaults);

// Killed at a random moment of a stream of saves, each under a new name and
// with its own TankVolume: every project file there is whole and exactly the
// one saved under that name. Only the temporary of the save the kill cut
// short may be left (".korvidaz-*.tmp", which the listing never shows).
class KilledWhileSaving : public ArchiveFaults {};

TEST_P(KilledWhileSaving, LeavesOnlyWholeProjectFiles) {
  std::string script = StartIn() + OpenArchive();
  for (int i = 1; i <= 500; ++i) script += "set TankVolume " + Num(i) + "\n" + Save("S" + Num(i));
  std::mt19937 random(12);
  int whole = 0, temporaries = 0;
  for (int kill = 0; kill < 20; ++kill) {
    SCOPED_TRACE(testing::Message() << "kill " << kill);
    fs::remove_all(Project());
    fs::create_directory(Project());
    const pid_t pid = StartKorvidaz(dir_, GetParam().args, script);
    // From the first save on, however slow the start (a sanitizer build).
    for (int i = 0; i < 20000 && !fs::exists(Project() + "/S1.KDZ"); ++i) usleep(500);
    usleep(static_cast<useconds_t>(random() % 60000));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(WaitForKorvidaz(pid), 128 + SIGKILL) << "the run ended before the kill";
    for (const std::string& name : DirectoryNames(Project())) {
      if (name.starts_with(".korvidaz-") && name.ends_with(".tmp")) {
        ++temporaries;
        continue;
      }
      ASSERT_TRUE(name.starts_with("S") && name.ends_with(".KDZ")) << name;
      const int volume = std::stoi(name.substr(1, name.size() - 5));
      EXPECT_TRUE(ReadFile(Project() + "/" + name) == RecordWithVolume(volume)) << name;
      ++whole;
    }
  }
  EXPECT_GT(whole, 0) << "no save finished before a kill";
  RecordProperty("temporaries_left", temporaries);
}

INSTANTIATE_TEST_SUITE_P(Vga, KilledWhileSaving, ::testing::Values(kHeights[0]),
                         [](const ::testing::TestParamInfo<Height>&) {
                           return std::string("vga");
                         });

}  // namespace
