// `korvidaz --grade` on a generated class of each example assignment: a
// genuine hand-in, a copied one, an edited one, a missing one, a short file
// and a step made in MANUAL, with every row of grades.csv checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/project_file.h"
#include "assignment/assignment.h"
#include "tests/support/assignment_support.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using namespace assignment_test;

namespace {

// RFC 4180 rows: quoted fields may hold commas and doubled quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // Starting with one empty row means rows.back() is valid from the first character on.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, and the extra ++i skips its second half. The
      // field "Öberg, ""Eva""" with its outer quotes thus reads as Öberg, "Eva", comma included.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      // Only CR LF outside quotes ends a row; a lone CR or LF stays in the field as text.
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  // The closing CR LF has already opened another row, which is dropped here. A field is stored
  // only at a comma or a CR LF, so the text must end with CR LF for its last field to count.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// What the student did: the task's response on their own plant, with the
// assignment's start values and a loop switched to AUTO.
ProjectRecord HandIn(const Assignment& a, const std::string& student, bool inAuto) {
  // The plant follows from the assignment and the student's name, so the name passed here must
  // equal the folder the file is saved under, unless a mismatch is what the test wants.
  const StudentPlant plant = PlantOf(a, student);
  Scenario s;
  s.constants = plant.constants;
  s.curve = plant.characteristic.CharEqualPercent   ? ValveCurve::kEqualPercent
            : plant.characteristic.CharQuickOpening ? ValveCurve::kQuickOpening
                                                    : ValveCurve::kLinear;
  s.xp = 80;  // calm on every plant the examples draw
  s.reset = 60;
  s.setpoint = 40;
  s.outlet = 50;
  s.autoMode = inAuto;
  s.manualOut = 30;
  // Start values override the defaults above, and this must come before the actions are built,
  // because the step is added to s.setpoint. Other state names are passed over.
  for (const StartValue& v : a.start) {
    if (v.stateName == "Setpoint") s.setpoint = v.number;
    if (v.stateName == "OutletValveOpening") s.outlet = v.number;
  }
  s.settlePasses = 6000;
  // A disturbance task moves the outlet; any other kind steps the setpoint from its start value,
  // so a start of 40 with a step of 10 asks for 50. The action is queued in MANUAL as well, which
  // is how FRED's recording comes about.
  if (a.kind == TaskKind::kDisturbance) {
    s.actions = {{1000, Act::kOutletStep, 1}};
  } else {
    s.actions = {{1000, Act::kSetpoint, s.setpoint + a.step}};
  }
  ProjectRecord r;
  Record(s, r);
  return r;
}

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// The parameter is the name of an assignment file in examples/assignments.
class GradeClass : public ::testing::TestWithParam<const char*> {};

TEST_P(GradeClass, EveryRowOfTheGradesSaysWhatTheFolderHolds) {
  const std::string path = std::string(KORVIDAZ_SOURCE_DIR) + "/examples/assignments/" + GetParam();
  Assignment a;
  std::string error;
  ASSERT_TRUE(ReadAssignment(path, a, error)) << error;
  const std::string dir = MakeTempDir("grade");
  const std::string cls = dir + "/class";
  const std::string file = a.handIn + ".KDZ";
  // One static record serves every student and every parameter, which keeps the whole tape off the
  // stack. HandIn overwrites it, so it has to be encoded before the next student's turn.
  static ProjectRecord record;

  record = HandIn(a, "ANNA", true);
  const std::string anna = EncodeProjectRecord(record);
  Save(cls + "/ANNA", file, anna);
  Save(cls + "/BERT", file, anna);  // copied from ANNA
  record = HandIn(a, "CARL", true);
  // Both edits change the record in place, one on top of the other, and it is encoded only
  // afterwards.
  EditLevelCurve(record, 0.3);
  FabricateIdealCurve(record, 600, 40, 50, 20);  // and smoothed into an ideal curve
  Save(cls + "/CARL", file, EncodeProjectRecord(record));
  fs::create_directories(cls + "/DORA");  // nothing handed in
  // The first 1000 bytes of a valid file, so the length alone makes it unreadable.
  Save(cls + "/EVA", file, anna.substr(0, 1000));
  record = HandIn(a, "FRED", false);
  Save(cls + "/FRED", file, EncodeProjectRecord(record));
  record = HandIn(a, "Öberg, \"Eva\"", true);  // a name a CSV must quote
  Save(cls + "/Öberg, \"Eva\"", file, EncodeProjectRecord(record));

  const RunResult run = RunKorvidaz(dir, {"--grade", path, "class"}, "", false);
  // Two hand-ins are graded, yet the five that are not make the exit code 1, and standard error
  // must name each of those five.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const char* name : {"BERT", "CARL", "DORA", "EVA", "FRED"}) {
    EXPECT_NE(run.err.find(name), std::string::npos) << name << " in " << run.err;
  }
  // This covers the whole of standard error, so the complaint about BERT may not mention ANNA
  // either.
  EXPECT_EQ(run.err.find("ANNA"), std::string::npos) << run.err;

  const auto rows = ReadCsv(ReadFile(cls + "/grades/grades.csv"));
  // The header and one row for each of the seven student folders.
  ASSERT_EQ(rows.size(), 8u);
  std::vector<std::string> header = {"student",    "file",       "status",
                                     "reason",     "rise_s",     "overshoot_pct",
                                     "settling_s", "offset_pct", "iae_pct_s"};
  // Nine fixed columns come first, then one per goal in the assignment's order, then the two
  // totals. With three goals, the goals sit at 9 to 11, met at 12 and goals at 13.
  for (const Goal& g : a.goals) header.push_back("met_" + std::string(GoalName(g.kind)));
  header.push_back("met");
  header.push_back("goals");
  EXPECT_EQ(rows[0], header);

  const std::map<std::string, std::string> expected = {
      {"ANNA", "graded"},          {"BERT", "other-plant"}, {"CARL", "not-genuine"},
      {"DORA", "missing"},         {"EVA", "unreadable"},   {"FRED", "no-step"},
      {"Öberg, \"Eva\"", "graded"}};
  std::vector<std::string> students;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // The indexing below relies on this size, and expected.at() on the name check that follows, so
    // both are assertions that stop the test.
    ASSERT_EQ(row.size(), header.size()) << row[0];
    students.push_back(row[0]);
    ASSERT_TRUE(expected.count(row[0])) << row[0];
    EXPECT_EQ(row[2], expected.at(row[0])) << row[0] << ": " << row[3];
    const bool graded = row[2] == "graded";
    // A reason is given exactly when the row is not graded.
    EXPECT_EQ(row[3].empty(), graded) << row[0] << ": " << row[3];
    EXPECT_EQ(row[1], row[0] == "DORA" ? file : file);
    // The figures the task gives, and only for a graded row.
    const bool disturbance = a.kind == TaskKind::kDisturbance;
    // Rise time belongs to a setpoint step, so it stays empty for a disturbance task even when the
    // row is graded.
    EXPECT_EQ(!row[4].empty(), graded && !disturbance) << row[0];
    EXPECT_EQ(!row[5].empty(), graded) << row[0];
    EXPECT_EQ(!row[7].empty(), graded) << row[0];
    EXPECT_EQ(!row[8].empty(), graded) << row[0];
    int met = 0;
    // Goal columns hold 0 or 1 in ungraded rows too, and their sum must equal the met column.
    for (std::size_t g = 0; g < a.goals.size(); ++g) {
      const std::string& m = row[9 + g];
      EXPECT_TRUE(m == "0" || m == "1") << m;
      met += m == "1";
    }
    EXPECT_EQ(row[9 + a.goals.size()], std::to_string(met));
    EXPECT_EQ(row[10 + a.goals.size()], std::to_string(a.goals.size()));
    EXPECT_TRUE(fs::exists(cls + "/grades/feedback/" + row[0] + ".txt")) << row[0];
  }
  // The order is by bytes: Ö begins with 0xC3 in UTF-8, so that student comes after FRED.
  EXPECT_TRUE(std::is_sorted(students.begin(), students.end()));
  const std::string html = ReadFile(cls + "/grades/report.html");
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);            // nothing fetched
  EXPECT_EQ(html.find("Öberg, \"Eva\""), std::string::npos);  // escaped
  EXPECT_NE(html.find("Öberg, &quot;Eva&quot;"), std::string::npos);
  // KORVIDAZ_KEEP keeps the class and its grades for a look at the report.
  if (!HasFailure() && std::getenv("KORVIDAZ_KEEP") == nullptr) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Examples, GradeClass,
                         ::testing::Values("tune-pi.toml", "identify-plant.toml",
                                           "reject-disturbance.toml"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the extension is cut and the hyphens dropped: tune-pi.toml
                           // becomes tunepi.
                           std::string out;
                           for (const char* c = param.param; *c && *c != '.'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) out += *c;
                           }
                           return out;
                         });

TEST(GradeCommand, ABadAssignmentOrDirIsExitTwo) {
  const std::string dir = MakeTempDir("grade-bad");
  std::ofstream(dir + "/bad.toml")
      << "hand_in = \"X\"\n[task]\nkind = \"setpoint-step\"\nfoo = 1\n";
  const std::string good = std::string(KORVIDAZ_SOURCE_DIR) + "/examples/assignments/tune-pi.toml";
  RunResult run = RunKorvidaz(dir, {"--grade", "bad.toml", "."}, "", false);
  EXPECT_EQ(run.exitCode, 2);
  // The unknown key stands on the fourth line of the text written above, and the message must give
  // that line.
  EXPECT_NE(run.err.find("bad.toml:4: unknown key foo in [task]"), std::string::npos) << run.err;
  run = RunKorvidaz(dir, {"--grade", good, "no-such-dir"}, "", false);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("no-such-dir"), std::string::npos) << run.err;
  // An empty class is graded: nothing is missing.
  fs::create_directories(dir + "/empty");
  run = RunKorvidaz(dir, {"--grade", good, "empty", "--out", "out"}, "", false);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The relative --out is resolved against the directory the program runs in, so the grades land
  // in dir/out and not inside the class.
  EXPECT_TRUE(fs::exists(dir + "/out/grades.csv"));
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(AssignmentCommands, PlantOfAndAnalyseUnderTheAssignment) {
  const std::string dir = MakeTempDir("commands");
  const std::string path = std::string(KORVIDAZ_SOURCE_DIR) + "/examples/assignments/tune-pi.toml";
  Assignment a;
  std::string error;
  ASSERT_TRUE(ReadAssignment(path, a, error)) << error;
  RunResult run = RunKorvidaz(dir, {"--assignment", path, "--plant-of", "ANNA"}, "", false);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("for the teacher"), std::string::npos) << run.out;
  char volume[64];
  // The trailing newline pins the end of the number, so a longer value that merely starts with the
  // same digits does not match.
  std::snprintf(volume, sizeof volume, "tank_volume %g\n", PlantOf(a, "ANNA").constants.TankVolume);
  std::string squeezed;  // the columns' blanks as one
  for (const char c : run.out) {
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  }
  EXPECT_NE(squeezed.find(volume), std::string::npos) << run.out;
  // Without an assignment there is nothing to draw a plant from, so --plant-of alone is refused.
  EXPECT_EQ(RunKorvidaz(dir, {"--plant-of", "ANNA"}, "", false).exitCode, 2);

  static ProjectRecord record;
  record = HandIn(a, "ANNA", true);
  Save(dir, "TUNED.KDZ", EncodeProjectRecord(record));
  run = RunKorvidaz(dir, {"--analyse", "TUNED.KDZ", "--assignment", path}, "", false);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The newlines on both sides require the title to stand on a line of its own.
  const std::size_t title = run.out.find("\n" + a.title + "\n");
  ASSERT_NE(title, std::string::npos) << run.out;
  int goals = 0;
  // Counting starts at the title, so the same words earlier in the output do not count; each goal
  // must contribute exactly one "at most".
  for (std::size_t at = run.out.find("at most", title); at != std::string::npos;
       at = run.out.find("at most", at + 1)) {
    ++goals;
  }
  EXPECT_EQ(goals, static_cast<int>(a.goals.size())) << run.out;
  // --info does not accept an assignment, even with a file that --analyse has just read.
  EXPECT_EQ(RunKorvidaz(dir, {"--info", "TUNED.KDZ", "--assignment", path}, "", false).exitCode, 2);
  fs::remove_all(dir);
}

}  // namespace
