// The assignment file: what it accepts, what it refuses with the line, and
// the plant each student draws from it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "archive/project_file.h"
#include "assignment/assignment.h"

namespace {

// The shortest text these tests parse with success: hand_in, the [task] section and its kind are
// each refused when absent, as the cases further down show. It ends with a newline, so a test can
// append another section.
constexpr const char* kMinimal = R"(title = "Lab"
hand_in = "TUNED"
[task]
kind = "setpoint-step"
)";

TEST(AssignmentFile, ReadsEveryKey) {
  Assignment a;
  std::string error;
  ASSERT_TRUE(ParseAssignment(R"(title = "Lab 3"
hand_in = "TUNED"
language = "Swedish"
[plant]
characteristic = "quick-opening"
tank_volume = 8
valve_time_constant = 20.5
gauge_time_constant = 40
controller_time_constant = 10
sim_speed = 50
sample_time = 2
vary = 0.25
hidden = true
locked = true
[start]
setpoint = 40
auto_mode = false
manual_output = 30
xp_value = 80
[task]
kind = "disturbance"
step = 20
[goals]
peak_deviation = 5
recovery_time = 120
)",
                              "lab.toml", a, error))
      << error;
  EXPECT_EQ(a.title, "Lab 3");
  EXPECT_TRUE(a.swedish);
  // The characteristic is held as separate flags, so choosing quick-opening must also clear the
  // linear flag, which is the one set when the key is absent.
  EXPECT_TRUE(a.characteristic.CharQuickOpening);
  EXPECT_FALSE(a.characteristic.CharLinear);
  EXPECT_EQ(a.plant.TankVolume, 8.0);
  EXPECT_EQ(a.plant.ValveTimeConstant, 20.5);
  EXPECT_EQ(a.plant.SimSpeed, 50.0);
  EXPECT_EQ(a.plant.StepDivider, 2.0);  // follows the speed, as the panel's
  EXPECT_EQ(a.vary, 0.25);
  EXPECT_TRUE(a.hidden && a.locked);
  // The [start] keys become entries in the order of the file: setpoint at 0, auto_mode at 1.
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(a.start.size(), 4u);
  EXPECT_EQ(a.start[0].stateName, "Setpoint");
  EXPECT_TRUE(a.start[1].isFlag);
  EXPECT_EQ(a.kind, TaskKind::kDisturbance);
  EXPECT_EQ(a.step, 20.0);
  ASSERT_EQ(a.goals.size(), 2u);
  EXPECT_EQ(a.goals[0].kind, GoalKind::kPeakDeviation);
  EXPECT_EQ(a.goals[1].limit, 120.0);
}

TEST(AssignmentFile, UnsetKeysKeepTheStartValues) {
  Assignment a;
  std::string error;
  ASSERT_TRUE(ParseAssignment(kMinimal, "lab.toml", a, error)) << error;
  EXPECT_EQ(a.plant.TankVolume, kStartConstants.TankVolume);
  EXPECT_TRUE(a.characteristic.CharLinear);
  EXPECT_EQ(a.step, 10.0);
  EXPECT_TRUE(a.goals.empty());
}

TEST(AssignmentFile, RefusesWithFileLineAndReason) {
  const std::string head = "title = \"Lab\"\nhand_in = \"TUNED\"\n";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"hand_in = \"TUNED\"\n[task]\nkind = \"setpoint-step\"\ncolour = 3\n",
       "lab.toml:4: unknown key colour in [task]"},
      {head + "[plant]\ntank_volume = 30\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:4: tank_volume 30 is outside 1 .. 25"},
      {head + "[plant]\nvary = 1.5\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:4: vary 1.5 is outside 0 .. 0.9"},
      {head + "[start]\nsetpoint = \"high\"\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:4: setpoint must be a number"},
      {head + "[start]\nauto_mode = 1\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:4: auto_mode must be true or false"},
      {head + "[start]\ntank_level = 50\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:4: unknown key tank_level in [start]"},
      {"title = \"Lab\"\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:1: no hand_in (the file the student saves)"},
      {"title = \"Lab\"\nhand_in = \"../X\"\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:2: hand_in \"../X\" is no file name (1 to 8 letters or digits, without .KDZ)"},
      {head, "lab.toml:1: no [task] section"},
      {head + "[task]\nstep = 10\n", "lab.toml:3: [task] has no kind"},
      {head + "[task]\nkind = \"ramp\"\n",
       "lab.toml:4: kind \"ramp\" is neither setpoint-step nor disturbance"},
      {head + "[task]\nkind = \"disturbance\"\n[goals]\novershoot = 5\n",
       "lab.toml:6: overshoot is no goal of a disturbance task"},
      {head + "[plant]\ncharacteristic = \"square\"\n[task]\nkind = \"setpoint-step\"\n",
       "lab.toml:4: characteristic \"square\" is none of linear, equal-percentage, quick-opening"},
      {head + "[task\nkind = \"setpoint-step\"\n", "lab.toml:3: "},  // the parser's own reason
  };
  for (const auto& c : cases) {
    Assignment a;
    // A marker to find again after the refusal. Most cases hold a valid title before the faulty
    // line, so a parser that filled the caller's struct as it went would overwrite it.
    a.title = "untouched";
    std::string error;
    EXPECT_FALSE(ParseAssignment(c.text, "lab.toml", a, error)) << c.text;
    // Compares only as much as the case spells out, since the last case leaves the reason open. An
    // error shorter than expected still fails.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
    EXPECT_EQ(a.title, "untouched");
  }
}

TEST(AssignmentFile, AMissingOrOddFileIsNamed) {
  Assignment a;
  std::string error;
  EXPECT_FALSE(ReadAssignment("/nonexistent/lab.toml", a, error));
  // Only the path prefix is checked here; the reason after it is left free.
  EXPECT_NE(error.find("/nonexistent/lab.toml: "), std::string::npos) << error;
  EXPECT_FALSE(ReadAssignment("/tmp", a, error));
  EXPECT_EQ(error, "/tmp: not a regular file");
}

// The hash is written again in Python and in the browser: these values are
// what every one of them must give.
TEST(StudentPlant, TheHashIsFnv1a64) {
  // With no bytes to mix in, the result is the start value of the hash itself.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  // Several bytes make the product overflow, which must wrap at 64 bits. Python integers grow
  // instead, so an implementation there has to mask.
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

TEST(StudentPlant, EachStudentDrawsAPlantOfTheirOwnWithinVary) {
  Assignment a;
  std::string error;
  ASSERT_TRUE(ParseAssignment(std::string(kMinimal) +
                                  "[plant]\ntank_volume = 8\nvalve_time_constant = 20\n"
                                  "gauge_time_constant = 40\nvary = 0.25\n",
                              "lab.toml", a, error))
      << error;
  // Worked out by hand from the documented hash (docs/teaching.md).
  const StudentPlant anna = PlantOf(a, "ANNA");
  // The factors differ per constant: 6.03 / 8 is about 0.754, 22.79 / 20 about 1.14 and 32.22 / 40
  // about 0.806.
  EXPECT_DOUBLE_EQ(anna.constants.TankVolume, 6.03);
  EXPECT_DOUBLE_EQ(anna.constants.ValveTimeConstant, 22.79);
  EXPECT_DOUBLE_EQ(anna.constants.GaugeTimeConstant, 32.22);
  std::set<double> volumes;
  for (const char* name : {"ANNA", "BERT", "CARL", "DORA", "EVA", "Åsa", "anna"}) {
    const StudentPlant p = PlantOf(a, name);
    // The bounds are 1 - vary and 1 + vary, here 0.75 and 1.25.
    for (int i = 0; i < kVariedConstants; ++i) {
      EXPECT_GE(p.factors[i], 0.75);
      EXPECT_LE(p.factors[i], 1.25);
    }
    EXPECT_EQ(p.constants.ControllerTimeConstant, kStartConstants.ControllerTimeConstant);
    // Two decimals, so the system panel and a project file hold it as drawn.
    EXPECT_DOUBLE_EQ(p.constants.TankVolume * 100, std::round(p.constants.TankVolume * 100));
    volumes.insert(p.constants.TankVolume);
  }
  // Seven names, seven volumes. Between 6.00 and 10.00 there are only 401 values of two decimals,
  // so another name added to the list could share one.
  EXPECT_EQ(volumes.size(), 7u);  // the name as typed: anna is not ANNA
  // Without variation the volume must be exactly the 8 of the file, whatever the name.
  a.vary = 0.0;
  EXPECT_EQ(PlantOf(a, "ANNA").constants.TankVolume, 8.0);
}

}  // namespace
