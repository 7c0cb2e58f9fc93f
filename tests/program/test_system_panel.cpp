// The system-constants panel driven through the headless program on both
// screen heights: its steps and limits, the characteristic lamps, RESET, and
// the main loop standing still while it is open.

#include <gtest/gtest.h>

#include <string>

#include "panels/system_panel.h"
#include "tests/support/scenario.h"

namespace {

// Checks the panel's stepping first as a plain function, then through scripts that click in the
// open panel. The constants below turn a row or button into a point to click and a lamp into a
// pixel to probe. A scenario opens the panel with kOpen, acts, saves states and shots by name
// along the way and closes with kOk; the expectations then read those files and the final state.
// Expected values build on the starting constants, such as a tank volume of 15 and a step of 0.1.
TEST(SystemPanelSteps, StepWithinKeepsTheLimitsThemselves) {
  const struct {
    double from, step, to;
  } cases[] = {{25.0, 0.1, 25.0}, {24.95, 0.1, 25.0}, {1.05, -0.1, 1.0},   {1.0, -0.1, 1.0},
               {15.0, 0.1, 15.1}, {99.0, 1.0, 100.0}, {100.0, 1.0, 100.0}, {2.0, -1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.step);
    // Cases starting above 30 use the upper limit 100, the others 25. So 24.95 + 0.1 = 25.05 is
    // cut to 25, and 1.05 - 0.1 = 0.95 is raised to 1.
    EXPECT_NEAR(StepWithin(c.from, c.step, 1.0, c.from > 30 ? 100.0 : 25.0), c.to, 1e-12);
  }
}

// The panel at (200, 80): the first column's buttons 65 x 17 at x 215 from
// y 105 every 20 rows; LIN, EQU %, QUICK 45 x 12 at y 250; OK and RESET at y 270.
constexpr int kColumnX = 215 + 32;
// The order is that of the rows from top to bottom, because RowY computes with these values:
// kGauge is 3, giving 105 + 60 + 8 = 173, inside the button that starts at 165.
enum { kTank, kValve, kController, kGauge, kSim, kSample };
int RowY(int row) { return 105 + 20 * row + 8; }
constexpr int kCharY = 256, kLinX = 237, kEquX = 297, kQuickX = 352;
constexpr int kButtonsY = 278, kOkX = 247, kResetX = 347;
constexpr int kLampY = 235, kLinLampX = 235, kEquLampX = 300, kQuickLampX = 365;
constexpr int kSystemMenu = 5, kRunStopMenu = 3;
const std::string kOpen = Click(MenuX(kSystemMenu), kMenuY);
// Presses OK by its name, not by coordinates; kOkX serves the clicks that must not close the
// panel.
const std::string kOk = "click SYS-OK\nwait 1\n";

// Needs no helpers based on MaxY(), since the panel lies at the same place on both heights.
class SystemPanelScenario : public Scenario {};

TEST_P(SystemPanelScenario, OpensModalAndPutsBackExactlyWhatItCovered) {
  const StateFile s = Run("shot before.png\n" + kOpen + "shot open.png\nstate open.json\n" +
                          Hold(kColumnX, RowY(kTank), "left", 10) + Click(kEquX, kCharY) + kOk +
                          "shot after.png\n");
  const StateFile open = StateOf("open.json");
  EXPECT_TRUE(open.Flag("SystemPanelOpen"));
  EXPECT_EQ(open.Number("MenuSelection"), 0);
  EXPECT_FALSE(s.Flag("SystemPanelOpen"));
  EXPECT_NEAR(s.Number("TankVolume"), 16.0, 1e-9);  // no cancel: the change stays
  EXPECT_TRUE(s.Flag("CharEqualPercent"));
  const Shot shown = ShotOf("open.png");
  EXPECT_EQ(shown.At(205, 290), Colour(16));           // body (200, 80)-(400, 295)
  EXPECT_EQ(shown.At(200, 200), Colour(17));           // outer frame
  EXPECT_EQ(shown.At(403, 298), Colour(3));            // shadow to (405, 300)
  EXPECT_EQ(shown.At(kLinLampX, kLampY), Colour(37));  // linear at start
  EXPECT_EQ(shown.At(kEquLampX, kLampY), Colour(2));
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
}

// From 15, 20 steps of 0.1 give a tank volume of 17; from 25, 50 steps down give a valve constant
// of 20. The longer holds run past a limit: 17 + 12 would be 29 but stops at 25. Limits are
// compared exactly because the clamp yields the limit itself, while repeated steps of 0.1 gather
// rounding error and need a tolerance.
TEST_P(SystemPanelScenario, HeldButtonsStepOncePerIterationWithinTheLimits) {
  const StateFile s = Run(
      kOpen + Hold(kColumnX, RowY(kTank), "left", 20) + Hold(kColumnX, RowY(kValve), "right", 50) +
      Hold(kColumnX, RowY(kController), "left", 800) + Hold(kColumnX, RowY(kGauge), "right", 300) +
      Hold(kColumnX, RowY(kSim), "right", 5) + "state stepped.json\n" +
      Hold(kColumnX, RowY(kTank), "left", 120) + Hold(kColumnX, RowY(kValve), "left", 2000) +
      Hold(kColumnX, RowY(kSim), "left", 100) + Hold(kColumnX, RowY(kSim), "both", 10) + kOk);
  const StateFile stepped = StateOf("stepped.json");
  EXPECT_NEAR(stepped.Number("TankVolume"), 17.0, 1e-9);
  EXPECT_NEAR(stepped.Number("ValveTimeConstant"), 20.0, 1e-9);
  EXPECT_EQ(stepped.Number("ControllerTimeConstant"), 100.0);
  EXPECT_EQ(stepped.Number("GaugeTimeConstant"), 1.0);
  EXPECT_NEAR(stepped.Number("SimSpeed"), 99.5, 1e-9);
  EXPECT_EQ(s.Number("TankVolume"), 25.0);
  EXPECT_EQ(s.Number("ValveTimeConstant"), 200.0);
  EXPECT_EQ(s.Number("SimSpeed"), 100.0);
}

// The dividers agree with 100 / speed, rounded, after the step: 40.1 goes to 40.0, and 2.5 becomes
// 3; 1.0 goes up to 1.1, and 90.9 becomes 91. At the floor a right click leaves the speed at 1.0,
// yet the divider must still come out as 100.
TEST_P(SystemPanelScenario, EverySpeedStepRecomputesTheStepDivider) {
  const struct {
    double speed;
    const char* button;
    double divider;
  } cases[] = {{100.0, "right", 1.0}, {50.1, "right", 2.0},  {40.1, "right", 3.0},
               {1.1, "right", 100.0}, {1.0, "right", 100.0}, {1.0, "left", 91.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.button);
    const StateFile s = Run("set SimSpeed " + std::to_string(c.speed) + "\n" + kOpen +
                            Click(kColumnX, RowY(kSim), c.button) + kOk);
    EXPECT_EQ(s.Number("StepDivider"), c.divider);
  }
}

// The first hold goes from 1 to 2 despite its 30 iterations. Of the two right holds, one returns
// to 1 and the other meets the floor. From 99.5 a whole step would reach 100.5, so the result is
// 100.
TEST_P(SystemPanelScenario, SampleStepsOncePerClickHoweverLongHeld) {
  const StateFile s =
      Run(kOpen + Hold(kColumnX, RowY(kSample), "left", 30) + "state up.json\n" +
          Hold(kColumnX, RowY(kSample), "right", 30) + Hold(kColumnX, RowY(kSample), "right", 30) +
          "state floor.json\n" + "set SampleTime 99.5\n" + Click(kColumnX, RowY(kSample)) + kOk);
  EXPECT_EQ(StateOf("up.json").Number("SampleTime"), 2.0);
  EXPECT_EQ(StateOf("floor.json").Number("SampleTime"), 1.0);
  EXPECT_EQ(s.Number("SampleTime"), 100.0);
}

TEST_P(SystemPanelScenario, CharacteristicLampsShowTheOneSelected) {
  struct Lit {
    int button;
    const char* flag;
    int lamp;
  };
  // LIN comes last because it is already selected at the start; only after another choice does
  // pressing it show anything.
  const Lit cases[] = {{kEquX, "CharEqualPercent", kEquLampX},
                       {kQuickX, "CharQuickOpening", kQuickLampX},
                       {kLinX, "CharLinear", kLinLampX}};
  std::string script = kOpen;
  for (const Lit& c : cases) {
    script += Click(c.button, kCharY) + "state " + c.flag + ".json\nshot " + c.flag + ".png\n";
  }
  Run(script + kOk);
  for (const Lit& c : cases) {
    SCOPED_TRACE(c.flag);
    const StateFile s = StateOf(std::string(c.flag) + ".json");
    const Shot shot = ShotOf(std::string(c.flag) + ".png");
    for (const Lit& other : cases) {
      // The lamp positions are all different, so they identify the case; both other lamps must be
      // dark and their flags clear.
      const bool lit = other.lamp == c.lamp;
      EXPECT_EQ(s.Flag(other.flag), lit) << other.flag;
      EXPECT_EQ(shot.At(other.lamp, kLampY), lit ? Colour(37) : Colour(2)) << other.flag;
    }
  }
}

TEST_P(SystemPanelScenario, ResetKeepsThePanelOpenAndRightClicksDoNothing) {
  // Every value differs from what RESET sets, so the later checks cannot pass by accident.
  const std::string changes =
      "set TankVolume 20\nset ControllerTimeConstant 50\n"
      "set ValveTimeConstant 60\nset GaugeTimeConstant 70\n"
      "set SimSpeed 50\nset SampleTime 5\nset CharQuickOpening true\n";
  // Each click that wrongly worked would leave a trace: LIN or EQU % would clear CharQuickOpening,
  // RESET would bring the tank volume from 20 to 15, and OK would close the panel.
  const std::string rights = Click(kLinX, kCharY, "right") + Click(kEquX, kCharY, "right") +
                             Click(kResetX, kButtonsY, "right") + Click(kOkX, kButtonsY, "right") +
                             Click(kResetX, kButtonsY, "both") + Click(kOkX, kButtonsY, "both");
  const StateFile s =
      Run(changes + kOpen + rights + "state right.json\n" + Hold(kResetX, kButtonsY, "left", 10) +
          "state reset.json\n" + "shot reset.png\n" + kOk);
  const StateFile right = StateOf("right.json");
  EXPECT_TRUE(right.Flag("SystemPanelOpen"));
  EXPECT_TRUE(right.Flag("CharQuickOpening"));
  EXPECT_EQ(right.Number("TankVolume"), 20.0);

  const StateFile reset = StateOf("reset.json");
  EXPECT_TRUE(reset.Flag("SystemPanelOpen"));
  EXPECT_TRUE(reset.Flag("CharLinear"));
  EXPECT_FALSE(reset.Flag("CharQuickOpening"));
  EXPECT_EQ(reset.Number("TankVolume"), 15.0);
  EXPECT_EQ(reset.Number("ControllerTimeConstant"), 12.0);  // the panel's own defaults
  EXPECT_EQ(reset.Number("ValveTimeConstant"), 25.0);
  EXPECT_EQ(reset.Number("GaugeTimeConstant"), 12.0);
  EXPECT_EQ(reset.Number("SimSpeed"), 100.0);
  EXPECT_EQ(reset.Number("StepDivider"), 1.0);
  EXPECT_EQ(reset.Number("SampleTime"), 1.0);
  EXPECT_FALSE(s.Flag("SystemPanelOpen"));

  // The readouts show the defaults as a fresh opening with them does.
  const Shot afterReset = ShotOf("reset.png");
  // RESET sets these two to 12, while the controller constant starts at 25 in a new run, so they
  // must be set before opening for the readouts to match.
  Run("set ControllerTimeConstant 12\nset GaugeTimeConstant 12\n" + kOpen + "shot fresh.png\n" +
      kOk);
  // Compares only the panel and its shadow.
  EXPECT_EQ(Differences(afterReset, ShotOf("fresh.png"), 200, 80, 405, 300), 0);
}

// The plant runs and records for a while before the panel opens, so the counters would move if the
// loop went on. Ticks must still advance by more than 100 during the wait and the hold, which
// shows that time did pass while the rest stood still.
TEST_P(SystemPanelScenario, TheSimulationAndTheLoggerStandStillWhileOpen) {
  const StateFile s =
      Run("set RecordingOn true\n" + Click(MenuX(kRunStopMenu), kMenuY) + "wait 20\n" + kOpen +
          "state opened.json\nwait 100\n" + Hold(kColumnX, RowY(kTank), "left", 20) +
          "state still.json\n" + kOk + "wait 10\n");
  const StateFile opened = StateOf("opened.json");
  const StateFile still = StateOf("still.json");
  for (const char* key : {"Passes", "Steps", "LoggingTicks", "TankLevel", "GaugeOutput",
                          "TapePosition", "LogPassCounter", "StepPassCounter"}) {
    EXPECT_EQ(still.Number(key), opened.Number(key)) << key;
  }
  EXPECT_GT(still.Number("Ticks"), opened.Number("Ticks") + 100);
  EXPECT_GT(s.Number("Steps"), still.Number("Steps"));  // and go on after OK
}

// Clicks where the tank button, EQU % and RESET were. RESET would leave the tank volume at 15
// anyway, so the controller constant is what gives it away: it must stay 25 and not become 12.
TEST_P(SystemPanelScenario, ClosedPanelIgnoresItsArea) {
  const StateFile s =
      Run(kOpen + kOk + "shot before.png\n" + Hold(kColumnX, RowY(kTank), "left", 10) +
          Click(kEquX, kCharY) + Click(kResetX, kButtonsY) + "shot after.png\n");
  EXPECT_EQ(s.Number("TankVolume"), 15.0);
  EXPECT_TRUE(s.Flag("CharLinear"));
  EXPECT_EQ(s.Number("ControllerTimeConstant"), 25.0);
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
}

}  // namespace

// Runs the TEST_P scenarios on both heights; the StepWithin test is a plain TEST and runs once.
INSTANTIATE_BOTH_HEIGHTS(SystemPanelScenario);
