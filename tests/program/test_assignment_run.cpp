// A student's run under an assignment, headless: the plant of the project
// name and the start values, the task shown at the start and in HELP, the
// system panel hidden and locked; and a file the run cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assignment/assignment.h"
#include "tests/support/harness.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;

namespace {

std::string Example(const char* name) {
  return std::string(KORVIDAZ_SOURCE_DIR) + "/examples/assignments/" + name;
}

// The title, the project ANNA created, and the task's box on the screen.
const std::string kAsAnna =
    "clock 09:05\nwait 2\nclick 320 200\nwait 2\ntype ANNA\nwait 10\nkey enter\nwait 5\n"
    "click 289 259\nwait 5\n";
constexpr int kSystemMenu = 5;
const std::string kTankUp = Hold(247, 113, "left", 20);  // the panel's TANK button

// Pixels of the system panel's VOL readout where its number stands.
int DistinctInVolumeNumber(const Shot& shot) {
  const int first = shot.At(334, 112);
  int distinct = 0;
  for (int y = 109; y <= 117; ++y) {
    for (int x = 334; x <= 362; ++x) distinct += shot.At(x, y) != first;
  }
  return distinct;
}

TEST(AssignmentRun, TheStudentsPlantTheTaskAndTheGuardedPanel) {
  const std::string dir = MakeTempDir("run");
  Assignment a;
  std::string error;
  ASSERT_TRUE(ReadAssignment(Example("tune-pi.toml"), a, error)) << error;
  const StudentPlant anna = PlantOf(a, "ANNA");
  const RunResult run =
      RunKorvidaz(dir, {"--assignment", Example("tune-pi.toml")},
                  kAsAnna + "shot task.png\nclick 320 300\nwait 2\nstate start.json\n" +
                      "click 609 5\nwait 3\nshot help.png\nclick 320 300\nwait 2\n" +
                      Menu(kSystemMenu) + "wait 3\nshot panel.png\n" + kTankUp +
                      "wait 3\nshot locked.png\n" + Click(320, 258) + "wait 2\nstate after.json\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const StateFile start = ReadState(dir + "/start.json");
  EXPECT_EQ(start.Text("ProjectName"), "ANNA");
  EXPECT_EQ(start.Number("TankVolume"), anna.constants.TankVolume);
  EXPECT_EQ(start.Number("ValveTimeConstant"), anna.constants.ValveTimeConstant);
  EXPECT_EQ(start.Number("GaugeTimeConstant"), anna.constants.GaugeTimeConstant);
  EXPECT_TRUE(start.Flag("CharEqualPercent"));
  EXPECT_EQ(start.Number("Setpoint"), 40.0);
  EXPECT_EQ(start.Number("ManualOutput"), 30.0);
  EXPECT_FALSE(start.Flag("AutoMode"));
  // The task's box, then HELP with the task below its own lines: taller.
  const Shot task = ReadShot(dir + "/task.png"), help = ReadShot(dir + "/help.png");
  EXPECT_EQ(task.At(320, 240), Colour(12));  // the box's body
  EXPECT_EQ(help.At(320, 360), Colour(12));  // HELP reaches down to the task's lines
  // Hidden: no number in the readouts; locked: TANK held changes nothing.
  EXPECT_EQ(DistinctInVolumeNumber(ReadShot(dir + "/panel.png")), 0);
  EXPECT_EQ(ReadShot(dir + "/locked.png").At(320, 240), Colour(12));  // the message
  EXPECT_EQ(ReadState(dir + "/after.json").Number("TankVolume"), anna.constants.TankVolume);
  fs::remove_all(dir);
}

TEST(AssignmentRun, AnOpenPlantShowsItsValues) {
  const std::string dir = MakeTempDir("open");
  // Not hidden: the panel shows the numbers as ever.
  const RunResult run = RunKorvidaz(
      dir, {"--assignment", Example("reject-disturbance.toml")},
      kAsAnna + "click 320 300\nwait 2\n" + Menu(kSystemMenu) + "wait 3\nshot panel.png\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(DistinctInVolumeNumber(ReadShot(dir + "/panel.png")), 10);
  fs::remove_all(dir);
}

TEST(AssignmentRun, AFileTheRunCannotUseEndsItBeforeTheScreen) {
  const std::string dir = MakeTempDir("bad");
  WriteFile(dir + "/lab.toml", "hand_in = \"X\"\n[task]\nkind = \"setpoint-step\"\nstep = 0\n");
  RunResult run = RunKorvidaz(dir, {"--assignment", "lab.toml"}, "shot never.png\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "korvidaz: lab.toml:4: step 0 is outside 1 .. 100\n");
  EXPECT_FALSE(fs::exists(dir + "/never.png"));
  run = RunKorvidaz(dir, {"--assignment", "missing.toml"}, "shot never.png\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing.toml: "), std::string::npos) << run.err;
  fs::remove_all(dir);
}

}  // namespace
