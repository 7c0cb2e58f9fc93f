// The recovery file: an unsaved recording outlives the program however it
// ends, never at the cost of a file the run did not write.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "archive/project_file.h"
#include "archive/recovery.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "tests/support/scenario.h"
#include "tests/support/ui_test_support.h"
#include "ui/dialogs.h"
#include "ui/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLoggerMaxY = 479;

struct Script : DialogScript {
  int MaxY() const override { return kLoggerMaxY; }
};

// A recording of 200 samples, then the tape stopped and its samples written
// to rec.bin.
const std::string kRecording = std::string(kToProcessScreen) +
                               "set RecordingOn true\nwait 400\nset RecordingOn false\n"
                               "log rec.bin\n";

std::string Samples(const std::string& projectFile) {
  const std::string bytes = ReadFile(projectFile);
  return bytes.size() == kProjectRecordSize ? bytes.substr(45) : "not a project file";
}

// A fresh run in dir's NOBODY, told there that the recording name was kept,
// that GETs it and writes the samples it holds.
std::string LoadedSamples(const std::string& dir, const std::string& name) {
  const Script s;
  const RunResult r =
      RunKorvidaz(dir, {},
                  s.StartIn() + "shot told.png\n" + s.MessageOk() + s.OpenArchive() + s.Get(name) +
                      "log got.bin\n" + s.Press(Script::kOk));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // "Recording kept as AUTO1.KDZ"
  EXPECT_EQ(s.BoxTextLength(ReadShot(dir + "/told.png")), 18 + name.size() + 4);
  EXPECT_EQ(r.out.find(".KDZ"), std::string::npos) << "nothing recorded, nothing kept: " << r.out;
  return ReadFile(dir + "/got.bin");
}

std::vector<std::string> Kept(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : DirectoryNames(dir)) {
    if (name.rfind("AUTO", 0) == 0) names.push_back(name);
  }
  return names;
}

std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() > 1 ? text.rfind('\n', text.size() - 2) : std::string::npos;
  return end == std::string::npos ? text : text.substr(end + 1);
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 600 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fs::exists(path);
}

TEST(Recovery, EveryWayOutKeepsTheRecordingForGet) {
  struct Case {
    const char* name;
    int signal;  // 0: the script ends itself
    std::string ending;
    const char* ready = "rec.bin";  // there once the signal may come
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "wait 1000000000\n"},
      {"SIGHUP", SIGHUP, "wait 1000000000\n"},
      {"SIGINT", SIGINT, "wait 1000000000\n"},
      // In a modal loop: the archive dialog open.
      {"SIGTERM in a dialog", SIGTERM,
       DialogScript::OpenArchive() + "log open.bin\nwait 1000000000\n", "open.bin"},
      {"quit", 0, "quit\n"},
      {"end of script", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir(c.name);
    const pid_t pid = StartKorvidaz(dir, {}, kRecording + c.ending);
    if (c.signal != 0) {
      ASSERT_TRUE(WaitForFile(dir + "/" + c.ready));
      kill(pid, c.signal);
    }
    // A signal ends the program as that signal would have, after the write.
    EXPECT_EQ(WaitForKorvidaz(pid), c.signal == 0 ? 0 : 128 + c.signal);
    const std::string kept = dir + "/NOBODY/AUTO1.KDZ";
    EXPECT_EQ(LastLine(ReadFile(dir + "/stdout.txt")), kept + "\n");
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "");
    const std::string recorded = ReadFile(dir + "/rec.bin");
    ASSERT_EQ(recorded.size(), 48000u);
    EXPECT_NE(recorded, std::string(48000, '\0'));
    EXPECT_TRUE(Samples(kept) == recorded);
    EXPECT_TRUE(LoadedSamples(dir, "AUTO1") == recorded);
    EXPECT_EQ(Kept(dir + "/NOBODY"), std::vector<std::string>{"AUTO1.KDZ"});
  }
}

// Where the project directory cannot take the recording, the start
// directory does; where neither can, one line on standard error and exit
// status 3 (a signal's status stays), and nothing half-made anywhere.
TEST(Recovery, AProjectThatCannotTakeItSendsItToTheStartDirectoryOrTheRunEndsWithThree) {
  struct Case {
    const char* name;
    long long fileSizeLimit;  // -1: every name of the project taken instead
    int signal;               // 0: quit
    int exitCode;
  };
  const Case cases[] = {
      {"every name taken", -1, 0, 0},
      // A file size limit above the `log` block, below a project file:
      // every recovery write fails.
      {"nowhere", 48020, 0, kExitRecordingNotKept},
      {"nowhere, ended by SIGTERM", 48020, SIGTERM, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir(c.name);
    const std::string nobody = dir + "/NOBODY";
    std::vector<std::string> taken;
    if (c.fileSizeLimit < 0) {
      fs::create_directories(nobody);
      for (int n = 1; n <= kRecoveryNames; ++n) {
        WriteFile(nobody + "/" + RecoveryName(n), "the user's");
        taken.push_back(RecoveryName(n));
      }
      std::sort(taken.begin(), taken.end());
    }
    const std::string start = c.fileSizeLimit < 0 ? Script().StartIn() : kToProcessScreen;
    const std::string script = start + "set RecordingOn true\nwait 40\nlog rec.bin\n" +
                               (c.signal != 0 ? "wait 1000000000\n" : "quit\n");
    const pid_t pid =
        StartKorvidaz(dir, {}, script, true, RunLimits{.fileSizeLimit = c.fileSizeLimit});
    if (c.signal != 0) {
      ASSERT_TRUE(WaitForFile(dir + "/rec.bin"));
      kill(pid, c.signal);
    }
    EXPECT_EQ(WaitForKorvidaz(pid), c.exitCode);
    const std::string out = ReadFile(dir + "/stdout.txt"), err = ReadFile(dir + "/stderr.txt");
    EXPECT_EQ(Kept(nobody), taken);
    if (c.exitCode == 0) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(LastLine(out), dir + "/AUTO1.KDZ\n");
      EXPECT_TRUE(Samples(dir + "/AUTO1.KDZ") == ReadFile(dir + "/rec.bin"));
    } else {
      EXPECT_EQ(err, "korvidaz: recovery file AUTO1.KDZ not written: File too large\n");
      EXPECT_EQ(out.find(".KDZ"), std::string::npos) << out;
      EXPECT_EQ(Kept(dir), std::vector<std::string>{});
      EXPECT_EQ(DirectoryNames(nobody), std::vector<std::string>{});
    }
  }
}

// A GET of another file keeps the samples nobody saved before it replaces
// them; a later recording takes the next name. Where they cannot be kept
// the box says why and the question decides: CANCEL keeps them on the tape.
// The next start names the newest kept file once, not again when the
// project is entered a second time.
TEST(Recovery, GetKeepsWhatWasNotSavedFirst) {
  const Script s;
  const std::string dir = MakeTempDir("get");
  const std::string nobody = dir + "/NOBODY";
  fs::create_directories(nobody);
  WriteFile(nobody + "/OTHER.KDZ", EncodeProjectRecord(ProjectRecord{}));
  const std::string record =
      "set TapePosition 1\nset TapeAtEnd false\n"
      "set RecordingOn true\nwait 600\nset RecordingOn false\n";
  RunResult r =
      RunKorvidaz(dir, {},
                  s.StartIn() + record + "log first.bin\n" + s.OpenArchive() + s.Get("OTHER") +
                      s.Press(Script::kOk) + record + "log second.bin\nquit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(nobody + "/AUTO1.KDZ\n" + nobody + "/AUTO2.KDZ\n"), std::string::npos)
      << r.out;
  EXPECT_TRUE(Samples(nobody + "/AUTO1.KDZ") == ReadFile(dir + "/first.bin"));
  EXPECT_TRUE(Samples(nobody + "/AUTO2.KDZ") == ReadFile(dir + "/second.bin"));

  // The next start: told of AUTO2, the newer, once.
  r = RunKorvidaz(dir, {},
                  s.StartIn() + "shot told.png\n" + s.MessageOk() + s.OpenArchive() +
                      s.Press(Script::kProject) + s.Name("") + s.MessageOk() + "shot again.png\n" +
                      s.Press(Script::kOk));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(s.BoxTextLength(ReadShot(dir + "/told.png")), 27);  // "Recording kept as AUTO2.KDZ"
  EXPECT_EQ(s.BoxTextLength(ReadShot(dir + "/again.png")), 0);

  // Nowhere to keep them: a file size limit above the `log` block, below a
  // project file.
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn ? "OK" : "CANCEL");
    const std::string other = MakeTempDir(goOn ? "get-ok" : "get-cancel");
    fs::create_directories(other + "/NOBODY");
    WriteFile(other + "/NOBODY/OTHER.KDZ", EncodeProjectRecord(ProjectRecord{}));
    r = RunKorvidaz(other, {},
                    s.StartIn() + record + "log before.bin\n" + s.OpenArchive() + s.Get("OTHER") +
                        "shot why.png\n" + s.MessageOk() +
                        (goOn ? s.ConfirmOk() : s.ConfirmCancel()) + s.Press(Script::kOk) +
                        "log after.bin\nstate after.json\nquit\n",
                    true, RunLimits{.fileSizeLimit = 48020});
    EXPECT_EQ(r.exitCode, goOn ? 0 : kExitRecordingNotKept) << r.err;
    // "Recording NOT kept: File too large"
    EXPECT_EQ(s.BoxTextLength(ReadShot(other + "/why.png")), 34);
    EXPECT_EQ(ReadFile(other + "/after.bin") == ReadFile(other + "/before.bin"), !goOn);
    EXPECT_EQ(ReadState(other + "/after.json").Number("TapePosition"), goOn ? 3000 : 301);
  }
}

TEST(Recovery, SaveRemovesItUntilSomethingIsRecordedAgain) {
  const Script s;
  // From the logger screen back to the process screen, EXIT, OK, the
  // farewell's click.
  const std::string exit = Menu(8) + Menu(1) + s.ConfirmOk() + "wait 2\nclick 320 200\nwait 2\n";
  struct Case {
    const char* name;
    std::string script;
    bool kept;
  };
  const Case cases[] = {
      {"nothing recorded", std::string(kToProcessScreen) + Menu(8) + exit, false},
      {"saved, then EXIT",
       kRecording + s.OpenArchive() + s.Save("RUN1") + s.Press(Script::kOk) + exit, false},
      {"recorded after the save",
       kRecording + s.OpenArchive() + s.Save("RUN1") + s.Press(Script::kOk) +
           "set RecordingOn true\nwait 40\nset RecordingOn false\nlog rec.bin\n" + exit,
       true},
      {"loaded, then recorded",
       kRecording + s.OpenArchive() + s.Save("RUN1") + s.Get("") + s.Press(Script::kOk) +
           // A load is a full tape: wound back first.
           "set TapePosition 1\nset TapeAtEnd false\n"
           "set RecordingOn true\nwait 40\nset RecordingOn false\nlog rec.bin\n" +
           exit,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir(c.name);
    const RunResult r = RunKorvidaz(dir, {}, c.script + "shot never.png\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/never.png")) << "EXIT ended the program";
    EXPECT_EQ(r.out.find(".KDZ") != std::string::npos, c.kept) << r.out;
    EXPECT_EQ(Kept(dir + "/NOBODY"),
              c.kept ? std::vector<std::string>{"AUTO1.KDZ"} : std::vector<std::string>{});
    if (c.kept) {
      EXPECT_TRUE(Samples(dir + "/NOBODY/AUTO1.KDZ") == ReadFile(dir + "/rec.bin"));
    }
  }
}

TEST(Recovery, NeverTakesTheNameOfAFileItDidNotWrite) {
  const std::string dir = MakeTempDir("names");
  const std::string nobody = dir + "/NOBODY";
  fs::create_directories(nobody);
  // The user's: a file, the name in another case, a dangling link; and an
  // AUTO4 that is not a project file's name.
  WriteFile(nobody + "/AUTO1.KDZ", "the user's own");
  WriteFile(nobody + "/auto2.kdz", "also the user's");
  fs::create_symlink(dir + "/nowhere.KDZ", nobody + "/AUTO3.KDZ");
  WriteFile(nobody + "/AUTO4", "no extension");
  const Script s;
  const RunResult r = RunKorvidaz(dir, {}, s.StartIn() + "set RecordingOn true\nwait 40\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(nobody + "/AUTO1.KDZ"), "the user's own");
  EXPECT_EQ(ReadFile(nobody + "/auto2.kdz"), "also the user's");
  EXPECT_FALSE(fs::exists(nobody + "/AUTO2.KDZ"));
  EXPECT_TRUE(fs::is_symlink(nobody + "/AUTO3.KDZ"));
  EXPECT_FALSE(fs::exists(dir + "/nowhere.KDZ"));
  EXPECT_EQ(ReadFile(nobody + "/AUTO4"), "no extension");
  EXPECT_EQ(ReadFile(nobody + "/AUTO4.KDZ").size(), kProjectRecordSize);
  EXPECT_NE(r.out.find(nobody + "/AUTO4.KDZ\n"), std::string::npos) << r.out;
}

// In the test's own process, with a clock of its own: when the main loop's
// checkpoint writes, what it replaces, and what a SAVE removes.
class RecoveryInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    FillEnglishTexts();
    FreshScreen(480);
    dir_ = fs::canonical(MakeTempDir("inprocess")).string();
    ASSERT_TRUE(ChangeDirectory(dir_, error_));
    InitLogger();
    RecoveryReset();
    WatchProjectFiles({RecoveryBeforeLoad, RecoveryLoaded, RecoverySaved});  // as the program does
  }
  void TearDown() override {
    ChangeDirectory(KORVIDAZ_SOURCE_DIR, error_);
    WatchProjectFiles({});
    RecoveryReset();
  }
  // n samples on the tape.
  static void Record(int n) {
    const ChannelValues values = {50, 40, 30, 20, 10, 5, 2, 1};
    for (int i = 0; i < n; ++i) RecordSample(values);
  }
  // The checkpoint at time t; true when it showed a message box (its OK,
  // pressed beforehand, answers it).
  static bool CheckpointShowsMessage(double t) {
    const std::uint64_t before = TickCount();
    LayoutDialog(NamingText(TxtRecordingNotKept, "No such file or directory"), DialogKind::Message);
    PointerAt(DialogOkButton.x + 5, DialogOkButton.y + 5, 1);
    RecoveryCheckpoint(t);
    FeedPointerButtons(0);
    NextTick();
    return TickCount() > before + 1;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_, error_;
};

TEST_F(RecoveryInProcess, WritesOnceUnwrittenSamplesHaveWaitedAMinute) {
  struct Step {
    double t;
    int record;  // samples recorded just before
    bool written;
  };
  const Step steps[] = {
      {0.0, 1, false},    // the wait begins
      {59.9, 5, false},   // a minute from the first unwritten sample, not the last
      {60.0, 0, true},    //
      {61.0, 0, false},   // nothing new
      {200.0, 3, false},  // a pause counts for nothing: the wait begins now
      {259.0, 0, false},  //
      {260.0, 0, true},   //
  };
  const auto current = [] {
    ProjectRecord record;
    RecordFromState(record);
    return EncodeProjectRecord(record);
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.t);
    Record(step.record);
    const std::string before = ReadFile(Path("AUTO1.KDZ"));
    EXPECT_FALSE(CheckpointShowsMessage(step.t));
    const std::string after = ReadFile(Path("AUTO1.KDZ"));
    EXPECT_EQ(before != current() && after == current(), step.written);
    EXPECT_TRUE(after == before || step.written);
  }
  EXPECT_EQ(RecoveryPath(), Path("AUTO1.KDZ"));
}

TEST_F(RecoveryInProcess, AFileThatIsNoLongerItsOwnIsLeftAndTheNextNameTaken) {
  Record(1);
  RecoveryCheckpoint(0.0);
  RecoveryCheckpoint(60.0);
  ASSERT_TRUE(fs::exists(Path("AUTO1.KDZ")));
  // Replaced by the user between two writes.
  WriteFile(Path("AUTO1.KDZ"), "mine now");
  Record(1);
  RecoveryCheckpoint(61.0);
  RecoveryCheckpoint(121.0);
  EXPECT_EQ(ReadFile(Path("AUTO1.KDZ")), "mine now");
  EXPECT_EQ(ReadFile(Path("AUTO2.KDZ")).size(), kProjectRecordSize);
  // Erased: the name is still the run's and comes back with the next write.
  ASSERT_TRUE(DeleteFile(Path("AUTO2.KDZ"), error_));
  Record(1);
  RecoveryCheckpoint(122.0);
  RecoveryCheckpoint(182.0);
  EXPECT_EQ(ReadFile(Path("AUTO2.KDZ")).size(), kProjectRecordSize);
  EXPECT_FALSE(fs::exists(Path("AUTO3.KDZ")));
}

TEST_F(RecoveryInProcess, SaveRemovesOnlyWhatTheRunWrote) {
  Record(1);
  RecoveryCheckpoint(0.0);
  RecoveryCheckpoint(60.0);
  ASSERT_TRUE(fs::exists(Path("AUTO1.KDZ")));
  ASSERT_TRUE(SaveProject("RUN1.KDZ"));
  EXPECT_FALSE(fs::exists(Path("AUTO1.KDZ")));
  EXPECT_TRUE(fs::exists(Path("RUN1.KDZ")));
  // Nothing unsaved: no checkpoint writes.
  RecoveryCheckpoint(200.0);
  RecoveryCheckpoint(300.0);
  EXPECT_FALSE(fs::exists(Path("AUTO1.KDZ")));

  // Saved by the user under the recovery file's own name: theirs from then
  // on, and a later SAVE elsewhere leaves it.
  Record(1);
  RecoveryCheckpoint(301.0);
  RecoveryCheckpoint(361.0);
  ASSERT_TRUE(DeleteFile(Path("AUTO1.KDZ"), error_));
  ASSERT_TRUE(SaveProject("AUTO1.KDZ"));
  const std::string users = ReadFile(Path("AUTO1.KDZ"));
  Record(1);
  RecoveryCheckpoint(362.0);
  RecoveryCheckpoint(422.0);
  EXPECT_TRUE(fs::exists(Path("AUTO2.KDZ")));
  ASSERT_TRUE(SaveProject("RUN2.KDZ"));
  EXPECT_TRUE(ReadFile(Path("AUTO1.KDZ")) == users);
  EXPECT_FALSE(fs::exists(Path("AUTO2.KDZ")));
}

TEST_F(RecoveryInProcess, AFailingWriteIsShownOnceUntilOneWorks) {
  // The project directory gone from under the program: nothing can be made
  // in it.
  const std::string gone = Path("gone");
  fs::create_directories(gone);
  ASSERT_TRUE(ChangeDirectory(gone, error_));
  fs::remove(gone);
  Record(1);
  EXPECT_FALSE(CheckpointShowsMessage(0.0));
  EXPECT_TRUE(CheckpointShowsMessage(60.0));
  Record(1);
  EXPECT_FALSE(CheckpointShowsMessage(61.0));   // not yet
  EXPECT_FALSE(CheckpointShowsMessage(120.0));  // failed again, not shown again
  EXPECT_FALSE(CheckpointShowsMessage(180.0));
  EXPECT_EQ(RecoveryPath(), "");
  // Back in a directory that takes it: written, and the next failure shown.
  ASSERT_TRUE(ChangeDirectory(dir_, error_));
  EXPECT_FALSE(CheckpointShowsMessage(240.0));
  EXPECT_EQ(RecoveryPath(), Path("AUTO1.KDZ"));
  // The directory moved away after that: the name cannot be made again.
  fs::remove(Path("AUTO1.KDZ"));
  fs::rename(dir_, dir_ + ".away");
  Record(1);
  EXPECT_FALSE(CheckpointShowsMessage(241.0));
  const bool shown = CheckpointShowsMessage(301.0);
  fs::rename(dir_ + ".away", dir_);
  EXPECT_TRUE(shown);
}

}  // namespace
