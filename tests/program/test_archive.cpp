// Projects and project files through the real program: the project selection
// at start-up and behind PROJECT, the file archive's GET, SAVE, ERASE and
// PROJECT, and every failing file or directory operation.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/file_archive.h"
#include "archive/project_file.h"
#include "config/texts.h"
#include "tests/support/scenario.h"
#include "tests/support/ui_test_support.h"
#include "ui/files.h"

namespace fs = std::filesystem;

namespace {

// The record a start-up leaves, written out by hand.
std::string StartUpRecord() {
  std::string r("\x01\x00\x00", 3);
  for (const char* real :
       {"\x81\0\0\0\0\0", "\x87\0\0\0\0\x48", "\x81\0\0\0\0\0", "\x85\0\0\0\0\x48",
        "\x85\0\0\0\0\x48", "\x85\0\0\0\0\x48", "\x84\0\0\0\0\x70"}) {
    r.append(real, 6);
  }
  return r + std::string(48000, '\0');
}

// Pixels of colour slot 1 in the open file list's place at row (1..14) of
// column (0..4), its first four characters.
int ListInk(const Shot& list, int maxY, int column, int row) {
  const int x1 = 109, y1 = maxY / 2 - 100;
  int ink = 0;
  for (int y = y1 + 20 + 10 * row - 7; y <= y1 + 20 + 10 * row; ++y) {
    for (int x = x1 + 10 + 80 * column; x < x1 + 10 + 80 * column + 32; ++x) {
      ink += list.At(x, y) == Colour(1);
    }
  }
  return ink;
}

// The names of dir in the order the system lists them.
std::vector<std::string> ListedOrder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class Archive : public ::testing::TestWithParam<Height>, public DialogScript {
 protected:
  void SetUp() override { dir_ = MakeTempDir(GetParam().name); }

  // Runs script from the title on and reads the state written at its end.
  StateFile Go(const std::string& script, const RunLimits& limits = {},
               const std::string& stateDir = "") {
    const std::string state = (stateDir.empty() ? dir_ : stateDir) + "/end.json";
    const RunResult r =
        RunKorvidaz(dir_, GetParam().args, script + "state " + state + "\n", true, limits);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadState(state);
  }
  Shot ShotOf(const std::string& path) {
    Shot s = ReadShot(path[0] == '/' ? path : dir_ + "/" + path);
    EXPECT_EQ(s.height, MaxY() + 1) << path;
    return s;
  }
  int MaxY() const override { return GetParam().maxY; }

  std::string Nobody() const { return dir_ + "/NOBODY"; }
  std::string dir_;
};

TEST_P(Archive, FirstStartCreatesNobodyOrStaysInTheStartDirectory) {
  const StateFile created = Go(kToProcessScreen);
  EXPECT_EQ(created.Text("ProjectName"), "NOBODY");
  EXPECT_EQ(created.Text("CurrentDirectory"), Nobody());
  EXPECT_EQ(created.Text("StartDirectory"), dir_);
  EXPECT_EQ(created.Text("ProjectFileName"), "");
  EXPECT_TRUE(fs::is_directory(Nobody()));

  fs::remove_all(Nobody());
  const StateFile declined = Go("clock 09:05\nwait 2\nclick 320 200\nwait 2\n" + Name("LAB") +
                                "shot question.png\n" + ConfirmCancel());
  EXPECT_EQ(BoxTextLength(ShotOf("question.png")), 32);  // "New Project : Create Directory ?"
  EXPECT_EQ(declined.Text("ProjectName"), "LAB");        // the new name stays
  EXPECT_EQ(declined.Text("CurrentDirectory"), dir_);
  EXPECT_FALSE(fs::exists(dir_ + "/LAB"));
  EXPECT_FALSE(fs::exists(Nobody()));
}

TEST_P(Archive, AnExistingProjectBecomesCurrentAndIsNamed) {
  fs::create_directories(dir_ + "/LAB1");
  const StateFile s = Go("clock 09:05\nwait 2\nclick 320 200\nwait 2\n" + Name("LAB1") +
                         "shot named.png\n" + MessageOk());
  EXPECT_EQ(BoxTextLength(ShotOf("named.png")), 16);  // "Project  " " : " "LAB1"
  EXPECT_EQ(s.Text("ProjectName"), "LAB1");
  EXPECT_EQ(s.Text("CurrentDirectory"), dir_ + "/LAB1");
  // PROJECT on the process screen asks again; the start directory's other
  // project becomes current.
  fs::create_directories(dir_ + "/LAB2");
  const StateFile again =
      Go(StartIn("LAB1") + Click(MenuX(4), kMenuY) + Name("LAB2") + MessageOk());
  EXPECT_EQ(again.Text("CurrentDirectory"), dir_ + "/LAB2");
  EXPECT_EQ(again.Number("MenuSelection"), 0);
}

TEST_P(Archive, NamesAreUtf8OnTheFileSystemAndCodePage437OnTheScreen) {
  dir_ += "/b\xC3\xB6r";  // bör
  fs::create_directories(dir_);
  const StateFile s =
      Go("clock 09:05\nwait 2\nclick 320 200\nwait 2\n" + Name("\xC3\x85sa") + ConfirmOk() +
         OpenArchive() + Save("A\xE2\x8C\x82") + Save("\xC3\xA5") + "shot list.png\n" + Press(kOk));
  EXPECT_EQ(s.Text("ProjectName"), "\xC3\x85sa");
  EXPECT_EQ(s.Text("ProjectFileName"), "\xC3\xA5");
  // The house sign, code page 437's 127, is a character like any other
  // there: U+2302 on the file system, never a DEL byte.
  EXPECT_EQ(DirectoryNames(dir_ + "/\xC3\x85sa"),
            (std::vector<std::string>{"A\xE2\x8C\x82.KDZ", "\xC3\xA5.KDZ"}));
  EXPECT_EQ(s.Text("StartDirectory"), dir_);
  EXPECT_EQ(s.Text("CurrentDirectory"), dir_ + "/\xC3\x85sa");
  EXPECT_TRUE(fs::exists(dir_ + "/\xC3\x85sa/\xC3\xA5.KDZ"));
}

TEST_P(Archive, SaveAfterStartUpWritesTheRecordByteForByte) {
  const StateFile s = Go(std::string(kToProcessScreen) + OpenArchive() + Save("TEST") +
                         "log buffer.bin\n" + Press(kOk));
  EXPECT_EQ(s.Text("ProjectFileName"), "TEST");
  EXPECT_EQ(s.Number("CurrentScreen"), 2);
  const std::string saved = ReadFile(Nobody() + "/TEST.KDZ");
  ASSERT_EQ(saved.size(), 48045u);
  EXPECT_TRUE(saved == StartUpRecord());
  EXPECT_TRUE(saved.substr(45) == ReadFile(dir_ + "/buffer.bin"));
}

TEST_P(Archive, LoadThenSaveUnderAnotherNameGivesTheSameFile) {
  ProjectRecord in;
  in.CharLinear = 0;
  in.CharEqualPercent = 1;
  in.SampleTime = 2.5;
  in.SimSpeed = 50.0;
  in.StepDivider = 3.0;  // stored, not recomputed from SimSpeed
  in.ControllerTimeConstant = 30.1;
  in.GaugeTimeConstant = 12.5;
  in.ValveTimeConstant = 7.0;
  in.TankVolume = 20.0;
  std::mt19937 random(11);
  for (auto& channel : in.LogBuffer) {
    for (std::int16_t& sample : channel) sample = static_cast<std::int16_t>(random());
  }
  fs::create_directories(Nobody());
  const std::string bytes = EncodeProjectRecord(in);
  WriteFile(Nobody() + "/IN.KDZ", bytes + "and more behind one record");
  const StateFile s =
      Go(StartIn() + OpenArchive() + "shot before.png\n" + Get("IN") + "shot got.png\n" +
         "state got.json\n" + "log buffer.bin\n" + Save("OUT") + Press(kOk));
  // The tape panel, open by itself on the 480-line logger screen only, shows
  // the new position in its POS readout (text from x 115 on row y + 73).
  const Shot before = ShotOf("before.png"), after = ShotOf("got.png");
  int changed = 0;
  for (int y = MaxY() - 120 + 66; y <= MaxY() - 120 + 73; ++y) {
    for (int x = 115; x < 115 + 9 * 8; ++x) changed += before.At(x, y) != after.At(x, y);
  }
  EXPECT_EQ(changed > 0, MaxY() == 479) << changed;
  EXPECT_TRUE(ReadFile(Nobody() + "/OUT.KDZ") == bytes);
  EXPECT_TRUE(ReadFile(dir_ + "/buffer.bin") == bytes.substr(45));
  const StateFile got = ReadState(dir_ + "/got.json");
  EXPECT_EQ(got.Number("TapePosition"), 3000);
  EXPECT_FALSE(got.Flag("CharLinear"));
  EXPECT_TRUE(got.Flag("CharEqualPercent"));
  EXPECT_FALSE(got.Flag("CharQuickOpening"));
  EXPECT_EQ(got.Number("SampleTime"), 2.5);
  EXPECT_EQ(got.Number("SimSpeed"), 50.0);
  EXPECT_EQ(got.Number("StepDivider"), 3.0);
  EXPECT_NEAR(got.Number("ControllerTimeConstant"), 30.1, 1e-10);
  EXPECT_EQ(got.Number("TankVolume"), 20.0);
  EXPECT_EQ(got.Number("TankLevel"), 1.0);  // the plant's state is not in the file
  EXPECT_EQ(s.Text("ProjectFileName"), "OUT");
}

// What the panels could never set is mended on load, and the load says so:
// a divisor below 1.0, no characteristic, and the pacing constants beyond the
// panel's limits, which would let a 16-bit pass counter wrap before a step.
TEST_P(Archive, DamagedValuesAreMendedOnLoadAndTheLoadSaysSo) {
  ProjectRecord bad;
  bad.CharLinear = 0;  // no characteristic at all
  bad.TankVolume = 0.5;
  bad.ValveTimeConstant = -3.0;
  bad.GaugeTimeConstant = 0.999;
  bad.ControllerTimeConstant = 1.5e38;  // huge, but a divisor: no harm
  std::string bytes = EncodeProjectRecord(bad);
  bytes[3] = 0;  // SampleTime: exponent 0 with garbage behind it
  bytes[4] = '\x55';
  ProjectRecord huge;
  huge.StepDivider = 40000.0;
  huge.SampleTime = 1.0e30;
  fs::create_directories(Nobody());
  WriteFile(Nobody() + "/BAD.KDZ", bytes);
  WriteFile(Nobody() + "/HUGE.KDZ", EncodeProjectRecord(huge));
  WriteFile(Nobody() + "/GOOD.KDZ", StartUpRecord());
  const std::string process = Press(kOk) + Click(MenuX(8), kMenuY);
  const StateFile s =
      Go(StartIn() + OpenArchive() + Get("GOOD") + "shot good.png\n" + Get("BAD") +
         "shot bad.png\n" + MessageOk() + process + "wait 100\nstate bad.json\n" + OpenArchive() +
         Get("HUGE") + "shot huge.png\n" + MessageOk() + process + "state before.json\nwait 300\n");
  EXPECT_EQ(BoxTextLength(ShotOf("good.png")), 0);  // nothing to say
  // "Values out of range corrected : " and the name
  EXPECT_EQ(BoxTextLength(ShotOf("bad.png")), 32 + 7);
  EXPECT_EQ(BoxTextLength(ShotOf("huge.png")), 32 + 8);

  const StateFile b = ReadState(dir_ + "/bad.json");
  EXPECT_TRUE(b.Flag("CharLinear"));
  EXPECT_EQ(b.Number("TankVolume"), 1.0);
  EXPECT_EQ(b.Number("ValveTimeConstant"), 1.0);
  EXPECT_EQ(b.Number("GaugeTimeConstant"), 1.0);
  EXPECT_EQ(b.Number("SampleTime"), 1.0);
  EXPECT_NEAR(b.Number("ControllerTimeConstant"), 1.5e38, 1e28);
  EXPECT_GT(b.Number("Steps"), 40);
  EXPECT_TRUE(std::isfinite(b.Number("TankLevel")));
  EXPECT_TRUE(std::isfinite(b.Number("ControllerOutput")));

  // The nearest the panel sets: SampleTime 100, the StepDivider of SimSpeed 1.
  EXPECT_EQ(s.Number("StepDivider"), 100.0);
  EXPECT_EQ(s.Number("SampleTime"), 100.0);
  EXPECT_GE(s.Number("Steps") - ReadState(dir_ + "/before.json").Number("Steps"), 2);
}

// Every file written holds exactly one characteristic flag and what a load
// would leave of the constants, whatever `set` made of them.
TEST_P(Archive, SaveWritesWhatALoadWouldMend) {
  Go(std::string(kToProcessScreen) + "set CharLinear false\nset SampleTime 500\n" + OpenArchive() +
     Save("NONE") + Press(kOk));
  const std::string saved = ReadFile(Nobody() + "/NONE.KDZ");
  ASSERT_EQ(saved.size(), 48045u);
  EXPECT_EQ(saved.substr(0, 3), std::string("\x01\x00\x00", 3));
  EXPECT_EQ(saved.substr(3, 6), std::string("\x87\0\0\0\0\x48", 6));  // 100.0
}

TEST_P(Archive, SaveNeverOverwritesAndCancelReusesTheName) {
  const StateFile s =
      Go(std::string(kToProcessScreen) + OpenArchive() + Save("TEST") + "set TankVolume 30\n" +
         // CANCEL: TEST again, which is taken.
         Press(kSave) + EntryCancel() + "shot taken.png\n" + MessageOk() +
         // A name cut to nothing keeps TEST; A.B is saved as A.
         Save(".X") + "shot cut.png\n" + MessageOk() + Save("A.B") + "state saved.json\n" +
         // GET with CANCEL loads the last name, A.
         "set TankVolume 40\n" + Press(kGet) + EntryCancel() + Press(kOk));
  EXPECT_EQ(BoxTextLength(ShotOf("taken.png")), 38);  // "A file with that name already exists !"
  EXPECT_EQ(BoxTextLength(ShotOf("cut.png")), 38);
  EXPECT_TRUE(ReadFile(Nobody() + "/TEST.KDZ") == StartUpRecord());  // still 15.0
  const std::string a = ReadFile(Nobody() + "/A.KDZ");
  ASSERT_EQ(a.size(), 48045u);
  EXPECT_EQ(a.substr(39, 6), std::string("\x85\0\0\0\0\x70", 6));  // 30.0
  EXPECT_EQ(ReadState(dir_ + "/saved.json").Text("ProjectFileName"), "A");
  EXPECT_EQ(s.Number("TankVolume"), 30.0);
  EXPECT_EQ(s.Number("TapePosition"), 3000);
}

TEST_P(Archive, SaveTakesTheExtensionInAnyCase) {
  fs::create_directories(Nobody());
  WriteFile(Nobody() + "/low.kdz", StartUpRecord());
  Go(StartIn() + OpenArchive() + "set TankVolume 30\n" + Save("low") + "shot taken.png\n" +
     MessageOk() + Get("low") + "state got.json\n" + Press(kOk));
  EXPECT_EQ(BoxTextLength(ShotOf("taken.png")), 38);
  EXPECT_FALSE(fs::exists(Nobody() + "/low.KDZ"));
  EXPECT_EQ(ReadState(dir_ + "/got.json").Number("TankVolume"), 15.0);
}

// A file system that ignores case would take the new file for the old one:
// SAVE refuses a name that differs from a taken one only in case, anywhere
// in it (the letters å ä ö and the like included).
TEST_P(Archive, SaveRefusesANameThatDiffersOnlyInCase) {
  const struct {
    const char* existing;  // in the project directory, UTF-8
    const char* typed;
    bool refused;
  } cases[] = {
      {"TEST.KDZ", "test", true},
      {"Test.kdz", "tEST", true},
      {"\xC3\x85SA.KDZ", "\xC3\xA5sa", true},  // ÅSA.KDZ, typed åsa
      {"TEST.KDZ", "TESTS", false},
      {"\xC3\x85SA.KDZ", "ASA", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dir_ = MakeTempDir(std::string(GetParam().name) + "-case");
    fs::create_directories(Nobody());
    WriteFile(Nobody() + "/" + c.existing, StartUpRecord());
    Go(StartIn() + OpenArchive() + Save(c.typed) + "shot saved.png\n" +
       (c.refused ? MessageOk() : "") + Press(kOk));
    EXPECT_EQ(BoxTextLength(ShotOf("saved.png")), c.refused ? 38 : 0);
    EXPECT_EQ(DirectoryNames(Nobody()).size(), c.refused ? 1u : 2u);
    EXPECT_EQ(fs::exists(Nobody() + "/" + c.typed + ".KDZ"), !c.refused);
  }
}

TEST_P(Archive, EraseAsksFirstAndCancelLeavesEverything) {
  Go(std::string(kToProcessScreen) + OpenArchive() + Save("TEST") + "shot before.png\n" +
     Press(kErase) + Name("") + "shot question.png\n" + ConfirmCancel() + "shot cancelled.png\n" +
     Press(kErase) + Name("NONE") + "shot none.png\n" + MessageOk() + Press(kErase) + Name("TEST") +
     ConfirmOk() + "shot erased.png\n" + Press(kOk));
  EXPECT_EQ(BoxTextLength(ShotOf("question.png")), 20);  // "-* ARE YOU SURE ? *-"
  EXPECT_EQ(BoxTextLength(ShotOf("none.png")), 24);      // "There is NO such file ! "
  const Shot before = ShotOf("before.png"), cancelled = ShotOf("cancelled.png");
  EXPECT_EQ(Differences(before, cancelled), 0);
  EXPECT_FALSE(fs::exists(Nobody() + "/TEST.KDZ"));
  // The list's first place (x1 + 10, row y1 + 30) held TEST and is empty now.
  const int x1 = 109, y1 = MaxY() / 2 - 100;
  const auto inked = [&](const Shot& s) {
    int n = 0;
    for (int y = y1 + 23; y <= y1 + 30; ++y) {
      for (int x = x1 + 10; x < x1 + 10 + 32; ++x) n += s.At(x, y) == Colour(1);
    }
    return n;
  };
  EXPECT_GT(inked(before), 20);
  EXPECT_EQ(inked(ShotOf("erased.png")), 0);
}

TEST_P(Archive, TheListShowsSeventyOfSeventyFiveAndLoadsTheOthersByName) {
  fs::create_directories(Nobody());
  for (int i = 0; i < 75; ++i) WriteFile(Nobody() + "/F" + Num(100 + i) + ".KDZ", StartUpRecord());
  const StateFile s = Go(StartIn() + OpenArchive() + "shot list.png\n" + Get("F174") + Press(kOk));
  EXPECT_EQ(s.Number("TapePosition"), 3000);
  const Shot list = ShotOf("list.png");
  // Five columns of 14 names, 80 apart.
  for (int column = 0; column < 5; ++column) {
    for (int row = 1; row <= 14; ++row) {
      EXPECT_GT(ListInk(list, MaxY(), column, row), 10) << "column " << column << " row " << row;
    }
  }
}

// Column k + 1 is drawn when place 14 (k + 1) holds a name, whatever other
// places hold: a file named ".KDZ" (no name part) leaves its place empty and,
// at the end of column 0, hides column 1 alone.
TEST_P(Archive, AnEmptyPlaceHidesOnlyTheColumnItEnds) {
  fs::create_directories(Nobody());
  // The list takes the system's order, which the test cannot choose: among
  // 200 names and the eight spellings of ".KDZ" it keeps a spelling with 13
  // names before it and 56 after, and removes what would stand in between.
  for (int i = 0; i < 100; ++i) WriteFile(Nobody() + "/N" + Num(100 + i) + ".KDZ", "");
  std::vector<std::string> spellings;
  for (int bits = 0; bits < 8; ++bits) {
    std::string ext = ".KDZ";
    for (int k = 0; k < 3; ++k) {
      if ((bits >> k & 1) != 0) ext[1 + k] = static_cast<char>(ext[1 + k] - 'A' + 'a');
    }
    spellings.push_back(ext);
    WriteFile(Nobody() + "/" + ext, "");
  }
  for (int i = 100; i < 200; ++i) WriteFile(Nobody() + "/N" + Num(100 + i) + ".KDZ", "");
  const std::vector<std::string> order = ListedOrder(Nobody());
  std::string kept;
  std::vector<std::string> before;
  for (const std::string& spelling : spellings) {
    const auto at = std::find(order.begin(), order.end(), spelling);
    std::vector<std::string> names, after;
    for (auto it = order.begin(); it != order.end(); ++it) {
      if ((*it)[0] != 'N') continue;
      (it < at ? names : after).push_back(*it);
    }
    if (names.size() >= 13 && after.size() >= 56) {
      kept = spelling;
      before = names;
      break;
    }
  }
  if (kept.empty()) GTEST_SKIP() << "no spelling of .KDZ stands with room on both sides here";
  for (const std::string& spelling : spellings) {
    if (spelling != kept) fs::remove(Nobody() + "/" + spelling);
  }
  for (std::size_t i = 0; i + 13 < before.size(); ++i) fs::remove(Nobody() + "/" + before[i]);
  const std::vector<std::string> now = ListedOrder(Nobody());
  if (std::find(now.begin(), now.end(), kept) != now.begin() + 13)
    GTEST_SKIP() << "this file system reorders a directory when names go";

  Go(StartIn() + OpenArchive() + "shot list.png\n" + Press(kOk));
  const Shot list = ShotOf("list.png");
  for (int column = 0; column < 5; ++column) {
    for (int row = 1; row <= 14; ++row) {
      const bool named = column == 0 ? row < 14 : column > 1;
      EXPECT_EQ(ListInk(list, MaxY(), column, row) > 10, named)
          << "column " << column << " row " << row;
    }
  }
}

// A project is a real directory inside the start directory: a plain file is
// none, and neither is a link, even to a directory (planted in a shared lab
// directory, it would lead SAVE and ERASE elsewhere).
TEST_P(Archive, APlainFileOrALinkIsNoProject) {
  const std::string elsewhere = MakeTempDir(std::string(GetParam().name) + "-elsewhere");
  for (const std::string name : {"FILEX", "LNK", "DANGLE"}) {
    SCOPED_TRACE(name);
    dir_ = MakeTempDir(std::string(GetParam().name) + "-" + name);
    WriteFile(dir_ + "/FILEX", "not a directory");
    fs::create_directory_symlink(elsewhere, dir_ + "/LNK");
    fs::create_directory_symlink(dir_ + "/GONE", dir_ + "/DANGLE");
    const StateFile s =
        Go(std::string(kToProcessScreen) + Click(MenuX(4), kMenuY) + Name(name) +
           "shot failed.png\n" + MessageOk() + OpenArchive() + Save("HERE") + Press(kOk));
    // "Cannot enter directory : " and the name
    EXPECT_EQ(BoxTextLength(ShotOf("failed.png")), 25 + static_cast<int>(name.size()));
    EXPECT_EQ(s.Text("ProjectName"), "NOBODY");
    EXPECT_EQ(s.Text("CurrentDirectory"), Nobody());
    EXPECT_TRUE(fs::exists(Nobody() + "/HERE.KDZ"));
    EXPECT_FALSE(fs::exists(dir_ + "/GONE"));
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_P(Archive, ShortFilesAndDirectoriesAreNotLoaded) {
  fs::create_directories(Nobody() + "/DIR.KDZ");
  WriteFile(Nobody() + "/SHORT.KDZ", StartUpRecord().substr(0, 48044));
  const StateFile s =
      Go(StartIn() + OpenArchive() + "set TankVolume 30\n" + Get("SHORT") + "shot short.png\n" +
         MessageOk() + Get("DIR") + "shot dir.png\n" + MessageOk() + Press(kOk));
  EXPECT_EQ(BoxTextLength(ShotOf("short.png")), 26);  // "File too short : SHORT.KDZ"
  EXPECT_EQ(BoxTextLength(ShotOf("dir.png")), 24);    // "There is NO such file ! "
  EXPECT_EQ(s.Number("TankVolume"), 30.0);
  EXPECT_EQ(s.Number("TapePosition"), 1);
}

// Root ignores file modes, so these run as nobody.
class ArchiveAsNobody : public Archive {
 protected:
  void SetUp() override {
    Archive::SetUp();
    if (const std::string why = OtherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
    out_ = MakeTempDir(std::string(GetParam().name) + "-out");
    chmod(out_.c_str(), 0777);
    chmod(dir_.c_str(), 0555);  // the start directory: read-only for nobody
  }
  void TearDown() override { chmod(dir_.c_str(), 0755); }
  StateFile GoAsNobody(const std::string& script) {
    return Go(script, RunLimits{.asOtherUser = true}, out_);
  }
  std::string out_;
};

TEST_P(ArchiveAsNobody, ADirectoryThatCannotBeCreatedChangesNothing) {
  const StateFile s = GoAsNobody("clock 09:05\nwait 2\nclick 320 200\nwait 2\n" + Name("") +
                                 ConfirmOk() + "shot " + out_ + "/failed.png\n" + MessageOk());
  EXPECT_EQ(BoxTextLength(ShotOf(out_ + "/failed.png")), 32);  // "Cannot create directory : NOBODY"
  EXPECT_EQ(s.Text("ProjectName"), "NOBODY");
  EXPECT_EQ(s.Text("CurrentDirectory"), dir_);
  EXPECT_FALSE(fs::exists(Nobody()));
}

TEST_P(ArchiveAsNobody, SaveEraseLoadAndEnterFailuresAreNamed) {
  const std::string ro = dir_ + "/RO";
  fs::create_directories(ro);
  fs::create_directories(dir_ + "/SHUT");
  WriteFile(ro + "/OLD.KDZ", StartUpRecord());
  WriteFile(ro + "/LOCKED.KDZ", StartUpRecord());
  chmod((ro + "/LOCKED.KDZ").c_str(), 0);
  chmod(ro.c_str(), 0555);
  chmod((dir_ + "/SHUT").c_str(), 0);
  const auto shot = [&](const char* name) { return "shot " + out_ + "/" + name + ".png\n"; };
  const StateFile s =
      GoAsNobody(StartIn("RO") + OpenArchive() + "set TankVolume 30\n" + Save("NEW") +
                 shot("save") + MessageOk() + Press(kErase) + Name("OLD") + ConfirmOk() +
                 shot("erase") + MessageOk() + Get("LOCKED") + shot("get") + MessageOk() +
                 Press(kProject) + Name("SHUT") + shot("enter") + MessageOk() + Press(kOk));
  chmod(ro.c_str(), 0755);
  chmod((dir_ + "/SHUT").c_str(), 0755);
  // "Cannot save file : NEW.KDZ (Permission denied)": the system's reason too.
  EXPECT_EQ(BoxTextLength(ShotOf(out_ + "/save.png")), 46);
  EXPECT_EQ(BoxTextLength(ShotOf(out_ + "/erase.png")), 27);  // "Cannot erase file : OLD.KDZ"
  EXPECT_EQ(BoxTextLength(ShotOf(out_ + "/get.png")), 29);    // "Cannot read file : LOCKED.KDZ"
  EXPECT_EQ(BoxTextLength(ShotOf(out_ + "/enter.png")), 29);  // "Cannot enter directory : SHUT"
  EXPECT_FALSE(fs::exists(ro + "/NEW.KDZ"));
  EXPECT_TRUE(ReadFile(ro + "/OLD.KDZ") == StartUpRecord());
  EXPECT_EQ(s.Text("ProjectName"), "RO");
  EXPECT_EQ(s.Text("CurrentDirectory"), ro);
  EXPECT_EQ(s.Number("TankVolume"), 30.0);
  EXPECT_EQ(s.Number("TapePosition"), 1);
}

// A save that the disk cannot take fails whole: a file size limit below one
// record, and (where a tmpfs can be mounted) a file system too small for it.
class ArchiveOnFullDisk : public Archive {
 protected:
  void SetUp() override {
    Archive::SetUp();
    outer_ = dir_;
  }
  void TearDown() override {
    if (mounted_) umount(dir_.c_str());
  }
  // "Cannot save file : TEST.KDZ (" reason ")".
  void SaveFails(const RunLimits& limits, const std::string& reason) {
    const StateFile s = Go(std::string(kToProcessScreen) + OpenArchive() + Save("TEST") + "shot " +
                               outer_ + "/failed.png\n" + MessageOk() + Press(kOk),
                           limits, outer_);
    EXPECT_EQ(BoxTextLength(ShotOf(outer_ + "/failed.png")), 27 + 3 + reason.size());
    EXPECT_EQ(s.Text("ProjectFileName"), "TEST");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Nobody()))
      left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
  std::string outer_;
  bool mounted_ = false;
};

TEST_P(ArchiveOnFullDisk, AFileTooLargeToWriteLeavesNoFile) {
  SaveFails(RunLimits{.fileSizeLimit = 40000}, "File too large");
}

TEST_P(ArchiveOnFullDisk, AFullFileSystemLeavesNoFile) {
  dir_ = outer_ + "/small";
  fs::create_directories(dir_);
  if (geteuid() != 0 || mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=32k") != 0) {
    GTEST_SKIP() << "needs root and a tmpfs mount for a small file system";
  }
  mounted_ = true;
  SaveFails({}, "No space left on device");
}

INSTANTIATE_BOTH_HEIGHTS(Archive);
INSTANTIATE_BOTH_HEIGHTS(ArchiveOnFullDisk);
INSTANTIATE_BOTH_HEIGHTS(ArchiveAsNobody);

// ---- the names, without the program ----

TEST(ArchiveNames, CleanNameCutsBeforeTheFirstForbiddenCharacter) {
  const struct {
    const char* typed;
    const char* cleaned;
  } table[] =
      {
          {"TEST", "TEST"},   {"A.B", "A"},     {".X", ""},
          {"a b c", "a b c"},  // blanks and case stay
          {"AB*CD", "AB"},    {"AB\\CD", "AB"}, {"x/..", "x"},
          {"+=[]:;\",", ""},  {"/?|<>\\.", ""}, {"\xC5sa", "\xC5sa"},  // Åsa in code page 437
          {"AB\x01", ""},     // a character below 32 spoils the whole name
          {"AB.\x01", "AB"},  // unless it is cut off anyway
      };
  for (const auto& row : table) {
    Text<255> name = row.typed;
    CleanName(name);
    EXPECT_EQ(name.Str(), row.cleaned) << row.typed;
  }
  // Eight characters from the forbidden one: a longer name keeps what lies beyond.
  Text<255> longer = "AB:CDEFGHIJK";
  CleanName(longer);
  EXPECT_EQ(longer.Str(), "ABJK");
  Text<255> nul(std::string_view("AB\0C", 4));
  CleanName(nul);
  EXPECT_EQ(nul.Str(), "");
}

TEST(ArchiveNames, FileListMarksDirectoriesAndStopsAtSeventy) {
  std::vector<DirectoryEntry> entries = {
      {"X.KDZ", kAttributeDirectory},  // first: [X]
      {"PLAIN.KDZ", kAttributeArchive},
      {"SUB.kdz", kAttributeDirectory},                      // later: *SUB
      {".KDZ", kAttributeArchive},                           // no name: its place stays empty
      {"RO.KDZ", kAttributeDirectory | kAttributeReadOnly},  // more bits: no mark
      {"ABCDEFGHIJKL.KDZ", kAttributeArchive},               // cut to 10
      {"ABCDEFGHIJ.KDZ", kAttributeDirectory},               // *ABCDEFGHI
      {"\xC3\x85sa.KDZ", kAttributeArchive},                 // UTF-8 Åsa
      {"\xE2\x82\xAC.KDZ", kAttributeArchive},               // € has no code page 437 letter
  };
  FillFileList(entries);
  const char* expected[] = {"[X]",        "PLAIN",      "*SUB",   "", "RO",
                            "ABCDEFGHIJ", "*ABCDEFGHI", "\x8Fsa", "?"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FileList[i].Str(), expected[i]) << i;
  for (int i = 9; i < kFileListPlaces; ++i) EXPECT_TRUE(FileList[i].Empty()) << i;

  entries.clear();
  for (int i = 0; i < 75; ++i)
    entries.push_back({"N" + std::to_string(i) + ".KDZ", kAttributeArchive});
  entries[0].attributes = kAttributeDirectory;
  FillFileList(entries);
  EXPECT_EQ(FileList[0].Str(), "[N0]");
  EXPECT_EQ(FileList[69].Str(), "N69");
}

TEST(ArchiveNames, PatternsMatchTheExtensionInAnyCaseAndTheNameExactly) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } table[] = {
      {"*.KDZ", "TEST.KDZ", true},
      {"*.KDZ", "test.kdz", true},
      {"*.KDZ", "a.b.KdZ", true},
      {"*.KDZ", ".KDZ", true},
      {"*.KDZ", "TEST.KDZX", false},
      {"*.KDZ", "TEST", false},
      {"*.KDZ", "KDZ", false},
      {"TEST.KDZ", "TEST.kdz", true},
      {"TEST.KDZ", "test.KDZ", false},
      {"NOBODY", "NOBODY", true},
      {"NOBODY", "nobody", false},
      {"NOBODY", "NOBODY.KDZ", false},
      {"A B", "A B", true},
      {"T?ST.KDZ", "TEST.KDZ", true},
      {"\xC3\x85sa", "\xC3\x85sa", true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(NameMatches(row.pattern, row.name), row.matches) << row.pattern << " " << row.name;
  }
}

TEST(ArchiveNames, TheDialogStandsInTheMiddleOfEitherScreen) {
  FillEnglishTexts();
  for (const int height : {480, 350}) {
    FreshScreen(height);
    LayoutArchiveDialog();
    const int y1 = height == 480 ? 139 : 74;
    EXPECT_EQ(ArchiveBox.x1, 109);
    EXPECT_EQ(ArchiveBox.y1, y1);
    EXPECT_EQ(ArchiveBox.x2, 509);
    EXPECT_EQ(ArchiveBox.y2, y1 + 200);
    const struct {
      const Button& button;
      const char* caption;
      int x, width;
    } buttons[] = {{ArchiveGetButton, "GET", 114, 75},
                   {ArchiveSaveButton, "SAVE", 194, 75},
                   {ArchiveEraseButton, "ERASE", 274, 75},
                   {ArchiveProjectButton, "PROJECT", 354, 74},
                   {ArchiveOkButton, "OK", 432, 70}};
    for (const auto& b : buttons) {
      EXPECT_EQ(b.button.caption.Str(), b.caption);
      EXPECT_EQ(b.button.x, b.x) << b.caption;
      EXPECT_EQ(b.button.y, height == 480 ? 307 : 242) << b.caption;
      EXPECT_EQ(b.button.width, b.width) << b.caption;
      EXPECT_EQ(b.button.height, 25) << b.caption;
    }
  }
}

}  // namespace
