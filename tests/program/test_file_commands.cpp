// The classroom commands run as the real program: --export-csv, --info and
// --analyse on project files written with the file format, and what each
// does with a file that is no project file or an OUT it cannot write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "archive/project_file.h"
#include "config/texts.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A setpoint step from 40 % to 50 % at sample 101 that a first-order level
// follows, 600 samples, with SampleTime 2 (3 passes a sample).
ProjectRecord StepRecording() {
  ProjectRecord r;
  r.SampleTime = 2.0;
  r.GaugeTimeConstant = 12.0;
  for (int k = 1; k <= 600; ++k) {
    const double sp = k < 101 ? 40.0 : 50.0;
    const double level = k <= 100 ? 40.0 : 40.0 + 10.0 * (1.0 - std::exp(-(k - 100) / 30.0));
    r.LogBuffer[0][k - 1] = static_cast<std::int16_t>(std::lround(sp * 3));
    r.LogBuffer[1][k - 1] = static_cast<std::int16_t>(std::lround(level * 3));
    r.LogBuffer[4][k - 1] = static_cast<std::int16_t>(std::lround((30.0 + 0.01 * k) * 3));
  }
  return r;
}

// What the run left in dir besides its own stdout and stderr captures.
std::vector<std::string> FilesLeft(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (name != "stdout.txt" && name != "stderr.txt") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The commands print English; so does the analysis here.
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override { FillEnglishTexts(); }
};

}  // namespace

TEST_F(FileCommands, ExportInfoAndAnalyseOfAStepResponse) {
  const std::string dir = MakeTempDir("step");
  fs::create_directory(dir + "/CLASS");
  const ProjectRecord record = StepRecording();
  WriteBytes(dir + "/CLASS/RUN1.KDZ", EncodeProjectRecord(record));
  const SystemConstants constants = RecordConstants(record);

  RunResult r = RunKorvidaz(dir, {"--export-csv", "CLASS/RUN1.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "CLASS/RUN1.csv\n");
  EXPECT_EQ(r.err, "");
  const std::string csv = ReadFile(dir + "/CLASS/RUN1.csv");
  EXPECT_EQ(csv, RecordingCsv(record.LogBuffer, constants));
  EXPECT_NE(csv.find("\n600,53.91,50.0000,"), std::string::npos);  // 599 × 0.09 s
  EXPECT_EQ(csv.find("\n601,"), std::string::npos);

  r = RunKorvidaz(dir, {"/S", "--export-csv", "CLASS/RUN1.KDZ", "out.csv"}, "", false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir + "/out.csv"), csv);

  r = RunKorvidaz(dir, {"--info", "CLASS/RUN1.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ValveCharacteristic linear;
  EXPECT_EQ(r.out, RecordingInfo("RUN1.KDZ", record.LogBuffer, constants, linear));
  EXPECT_NE(r.out.find("Recorded:                 600 of 3000 samples\n"), std::string::npos);

  // Figures, but no inflow recorded, so no plant to find settings on: no
  // settings to type in, 1.
  r = RunKorvidaz(dir, {"--analyse", "CLASS/RUN1.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::string expected = "RUN1.KDZ\n";
  for (const std::string& line : AnalysisLines(AnalyseRecording(record.LogBuffer, constants)))
    expected += line + "\n";
  EXPECT_EQ(r.out, expected);
  // 30 ln 9 samples = 5.93 s, to half a sample (0.045 s) at 1/3 % a count.
  EXPECT_NE(r.out.find("\n  Rise time        5.98 s "), std::string::npos) << r.out;
}

TEST_F(FileCommands, EmptyTape) {
  const std::string dir = MakeTempDir("empty");
  WriteBytes(dir + "/E.KDZ", EncodeProjectRecord(ProjectRecord{}));
  RunResult r = RunKorvidaz(dir, {"--info", "E.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("nothing: every sample of the tape is 0"), std::string::npos);
  r = RunKorvidaz(dir, {"--analyse", "E.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "E.KDZ\nNo usable step.\nNothing was recorded: there is no step to analyse.\n");
  r = RunKorvidaz(dir, {"--export-csv", "E.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "E.KDZ: nothing was recorded; E.csv holds the header row only\n");
  const std::string csv = ReadFile(dir + "/E.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1) << csv;
}

TEST_F(FileCommands, NotAProjectFileOrNoWayToWriteExitsTwoAndWritesNothing) {
  const std::string dir = MakeTempDir("bad");
  const std::string good = EncodeProjectRecord(StepRecording());
  WriteBytes(dir + "/GOOD.KDZ", good);
  WriteBytes(dir + "/SHORT.KDZ", good.substr(0, 100));
  WriteBytes(dir + "/LONG.KDZ", good + "x");
  WriteBytes(dir + "/EMPTY.KDZ", "");
  fs::create_directory(dir + "/DIR.KDZ");
  fs::create_directory(dir + "/taken.csv");
  WriteBytes(dir + "/LONG.csv", "an earlier export\n");
  // The guard looks at the files themselves, through links of either kind.
  fs::create_symlink("GOOD.KDZ", dir + "/link.csv");
  fs::create_hard_link(dir + "/GOOD.KDZ", dir + "/hard.csv");
  fs::create_symlink("OTHER.KDZ", dir + "/dangling.csv");
  const std::vector<std::string> before = FilesLeft(dir);

  struct Case {
    std::vector<std::string> args;
    std::string err;  // the start of the one line on standard error
  };
  const Case cases[] = {
      {{"--info", "MISSING.KDZ"}, "korvidaz: MISSING.KDZ: cannot read it: "},
      {{"--analyse", "DIR.KDZ"}, "korvidaz: DIR.KDZ: cannot read it: "},
      {{"--info", "SHORT.KDZ"},
       "korvidaz: SHORT.KDZ: not a project file: 100 bytes, not 48045 bytes"},
      {{"--export-csv", "LONG.KDZ"},
       "korvidaz: LONG.KDZ: not a project file: more than 48045 bytes"},
      {{"--analyse", "EMPTY.KDZ"}, "korvidaz: EMPTY.KDZ: not a project file: 0 bytes, not 48045"},
      {{"--export-csv", "GOOD.KDZ", "nowhere/out.csv"}, "korvidaz: cannot write nowhere/out.csv: "},
      {{"--export-csv", "GOOD.KDZ", "taken.csv"}, "korvidaz: cannot write taken.csv: "},
      {{"--export-csv", "GOOD.KDZ", "out.csv", "GOOD.KDZ"},
       "korvidaz: out.csv: OUT goes with one file; several are each exported beside themselves"},
      {{"--export-csv", "GOOD.KDZ", "link.csv"},
       "korvidaz: link.csv: will not write the CSV over a project file"},
      {{"--export-csv", "GOOD.KDZ", "hard.csv"},
       "korvidaz: hard.csv: will not write the CSV over a project file"},
      {{"--export-csv", "GOOD.KDZ", "dangling.csv"},
       "korvidaz: dangling.csv: will not write the CSV over a project file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const RunResult r = RunKorvidaz(dir, c.args, "", false);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(FilesLeft(dir), before);
  }
  EXPECT_EQ(ReadFile(dir + "/LONG.csv"), "an earlier export\n");
}

// Several files (a teacher's *.KDZ): each in turn, headed by the path
// given, the exit code the worst of theirs; --export-csv writes each CSV
// beside its file.
TEST_F(FileCommands, SeveralFilesEachInTurnWithTheWorstExitCode) {
  const std::string dir = MakeTempDir("several");
  fs::create_directory(dir + "/A");
  fs::create_directory(dir + "/B");
  const std::string good = EncodeProjectRecord(StepRecording());
  WriteBytes(dir + "/A/RUN1.KDZ", good);
  WriteBytes(dir + "/B/RUN1.KDZ", good);
  WriteBytes(dir + "/SHORT.KDZ", good.substr(0, 100));

  RunResult r = RunKorvidaz(dir, {"--info", "A/RUN1.KDZ", "B/RUN1.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const SystemConstants constants = RecordConstants(StepRecording());
  const ValveCharacteristic linear;
  EXPECT_EQ(r.out, RecordingInfo("A/RUN1.KDZ", StepRecording().LogBuffer, constants, linear) +
                       "\n" +
                       RecordingInfo("B/RUN1.KDZ", StepRecording().LogBuffer, constants, linear));

  // Figures but no settings (1) for both; a file that is none (2) between.
  r = RunKorvidaz(dir, {"--analyse", "A/RUN1.KDZ", "SHORT.KDZ", "B/RUN1.KDZ", "--step", "5"}, "",
                  false);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out.rfind("A/RUN1.KDZ\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n\nB/RUN1.KDZ\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "korvidaz: SHORT.KDZ: not a project file: 100 bytes, not 48045 bytes\n");
  r = RunKorvidaz(dir, {"--analyse", "A/RUN1.KDZ", "B/RUN1.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 1);

  r = RunKorvidaz(dir, {"--export-csv", "A/RUN1.KDZ", "B/RUN1.KDZ"}, "", false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "A/RUN1.csv\nB/RUN1.csv\n");
  EXPECT_EQ(ReadFile(dir + "/B/RUN1.csv"), RecordingCsv(StepRecording().LogBuffer, constants));
}

// A path reaches the terminal as any other echoed input: control characters
// escaped and at most 40 characters, on standard output and on standard
// error alike.
TEST_F(FileCommands, PathsAreEchoedEscapedAndCutOnBothStreams) {
  const std::string dir = MakeTempDir("echo");
  const std::string hostile = "\x1b]0;X\a";
  const std::string name = hostile + std::string(40, 'n') + ".KDZ";
  const std::string shown = "\\x1B]0;X\\x07" + std::string(34, 'n') + "...";
  WriteBytes(dir + "/" + name, EncodeProjectRecord(StepRecording()));

  RunResult r = RunKorvidaz(dir, {"--info", "missing" + hostile}, "", false);
  EXPECT_EQ(r.err, "korvidaz: missing\\x1B]0;X\\x07: cannot read it: No such file or directory\n");
  r = RunKorvidaz(dir, {"--info", name}, "", false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
  r = RunKorvidaz(dir, {"--analyse", name}, "", false);
  EXPECT_EQ(r.exitCode, 1) << r.err;  // figures, no settings
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), shown);
  r = RunKorvidaz(dir, {"--export-csv", name, hostile + ".csv"}, "", false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\\x1B]0;X\\x07.csv\n");
  EXPECT_TRUE(fs::is_regular_file(dir + "/" + hostile + ".csv"));
  r = RunKorvidaz(dir, {"--export-csv", name, "nodir/" + hostile + ".csv"}, "", false);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "korvidaz: cannot write nodir/\\x1B]0;X\\x07.csv: No such file or directory\n");
  fs::remove_all(dir);
}
