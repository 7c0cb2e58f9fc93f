// The controller faceplate: the steps of its buttons, and the panel driven
// through the headless program on both screen heights.

#include <gtest/gtest.h>

#include <string>

#include "panels/faceplate.h"
#include "tests/support/scenario.h"

namespace {

TEST(FaceplateSteps, StepUpAndDownStayWithinZeroToHundred) {
  const struct {
    double from, up, down;
  } cases[] = {{50.0, 50.1, 49.9},
               {100.0, 100.0, 99.9},
               {99.95, 100.0, 99.85},
               {0.0, 0.1, 0.0},
               {0.05, 0.15, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_NEAR(StepUp(c.from), c.up, 1e-12);
    EXPECT_NEAR(StepDown(c.from), c.down, 1e-12);
  }
  EXPECT_EQ(StepUp(100.0), 100.0);
  EXPECT_EQ(StepDown(0.0), 0.0);
}

TEST(FaceplateSteps, XpStepsByBandAndStaysWithinOneTo999) {
  const struct {
    double from;
    bool up;
    double to;
  } cases[] = {
      {100.0, true, 101.0},  {100.0, false, 99.0},
      {4.0, true, 4.444},    {4.0, false, 3.564},   // 4 x 0.99 x 0.9
      {1.0, false, 1.0},     {1.0, true, 1.111},    // 0.891 raised to 1
      {300.2, false, 296.9}, {300.0, true, 303.0},  // both factors on the way down
      {400.0, true, 400.4},  {400.0, false, 399.6},
      {998.5, true, 999.0},  {999.0, true, 999.0},
      {5.0, true, 5.05},     {4.95, true, 5.49945},  // 5.05 is past 5: one factor
      {5.06, false, 5.0094}, {5.05, false, 4.4996},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.up ? " up" : " down"));
    EXPECT_NEAR(c.up ? XpUp(c.from) : XpDown(c.from), c.to, 0.05);
  }
  EXPECT_NEAR(XpDown(300.2), 300.2 * 0.999 * 0.99, 1e-9);
  EXPECT_NEAR(XpUp(4.0), 4.0 * 1.01 * 1.1, 1e-12);
}

TEST(FaceplateSteps, ResetTimeStepsOnePercentWithinOneTo200) {
  EXPECT_EQ(ResetTimeUp(199.0), 200.0);  // 200.99 limited
  EXPECT_EQ(ResetTimeUp(200.0), 200.0);
  EXPECT_NEAR(ResetTimeUp(100.0), 101.0, 1e-12);
  EXPECT_NEAR(ResetTimeDown(100.0), 99.0, 1e-12);
  EXPECT_EQ(ResetTimeDown(1.0), 1.0);
  EXPECT_EQ(ResetTimeDown(1.005), 1.0);
}

// The panel at (20, 100): buttons 65 x 17 at x 35, from y 120 every 20 rows.
constexpr int kButtonX = 35 + 32;
enum { kAuto, kSetp, kOut, kBias, kGain, kReset, kRate };
int ButtonY(int row) { return 120 + 20 * row + 8; }
constexpr int kControllerMenu = 2, kRunStopMenu = 3, kGraphMenu = 8;
const std::string kToggle = Click(MenuX(kControllerMenu), kMenuY);

class FaceplatePanel : public Scenario {};

TEST_P(FaceplatePanel, OpensOverTheSchematicAndPutsBackExactlyWhatItCovered) {
  const StateFile s = Run("shot before.png\n" + kToggle + "shot open.png\nstate open.json\n" +
                          Hold(kButtonX, ButtonY(kSetp), "left", 30) +
                          Click(kButtonX, ButtonY(kAuto)) + kToggle + "shot after.png\n");
  EXPECT_TRUE(StateOf("open.json").Flag("ControllerPanelOpen"));
  EXPECT_EQ(StateOf("open.json").Number("MenuSelection"), 0);
  EXPECT_FALSE(s.Flag("ControllerPanelOpen"));
  EXPECT_NEAR(s.Number("Setpoint"), 58.0, 1e-9);  // the values stay after the close
  EXPECT_TRUE(s.Flag("AutoMode"));
  const Shot open = ShotOf("open.png");
  EXPECT_EQ(open.At(25, 110), Colour(20));   // body (20, 100)-(220, 270)
  EXPECT_EQ(open.At(20, 200), Colour(21));   // outer frame
  EXPECT_EQ(open.At(22, 200), Colour(21));   // inner frame
  EXPECT_EQ(open.At(223, 273), Colour(3));   // shadow to (225, 275)
  EXPECT_EQ(open.At(130, 130), Colour(2));   // AUTO lamp, off
  EXPECT_EQ(open.At(112, 146), Colour(38));  // SET readout field at (110, 155)
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
}

TEST_P(FaceplatePanel, AutoTogglesOncePerClickWithTheLeftButtonOnly) {
  const StateFile s = Run(kToggle + Hold(kButtonX, ButtonY(kAuto), "left", 40) + "shot on.png\n" +
                          "state on.json\n" + Hold(kButtonX, ButtonY(kAuto), "right", 10) +
                          Hold(kButtonX, ButtonY(kAuto), "both", 10) + "state still.json\n" +
                          Click(kButtonX, ButtonY(kAuto)) + "shot off.png\n");
  EXPECT_TRUE(StateOf("on.json").Flag("AutoMode"));
  EXPECT_TRUE(StateOf("still.json").Flag("AutoMode"));
  EXPECT_FALSE(s.Flag("AutoMode"));
  EXPECT_EQ(ShotOf("on.png").At(130, 130), Colour(23));
  EXPECT_EQ(ShotOf("off.png").At(130, 130), Colour(2));
}

TEST_P(FaceplatePanel, HeldButtonsStepOncePerPassUpToTheirLimits) {
  // The plant stands, so in manual mode nothing but the buttons moves the
  // values.
  const StateFile s = Run(kToggle + Hold(kButtonX, ButtonY(kOut), "left", 20) +
                          Hold(kButtonX, ButtonY(kBias), "right", 10) +
                          Hold(kButtonX, ButtonY(kRate), "left", 5) + "set Setpoint 99.95\n" +
                          Hold(kButtonX, ButtonY(kSetp), "left", 5) + "set XpValue 998.5\n" +
                          Hold(kButtonX, ButtonY(kGain), "left", 3) + "set ResetTime 1.5\n" +
                          Hold(kButtonX, ButtonY(kReset), "right", 100) + "shot limits.png\n");
  EXPECT_NEAR(s.Number("ManualOutput"), 2.0, 1e-9);
  EXPECT_NEAR(s.Number("ControllerBias"), 39.0, 1e-9);
  EXPECT_NEAR(s.Number("RateTime"), 0.5, 1e-9);
  EXPECT_EQ(s.Number("Setpoint"), 100.0);
  EXPECT_EQ(s.Number("XpValue"), 999.0);
  EXPECT_EQ(s.Number("ResetTime"), 1.0);

  // Each readout shows its value as a fresh opening of the panel draws it.
  // (A step writes the number in the resting colour, the opening in slot 39:
  // the same colour by default.)
  const Shot limits = ShotOf("limits.png");
  Run("set ManualOutput 2\nset ControllerBias 39\nset RateTime 0.5\nset Setpoint 100\n"
      "set XpValue 999\nset ResetTime 1\n" +
      kToggle + "shot fresh.png\n");
  EXPECT_EQ(Differences(limits, ShotOf("fresh.png"), 20, 100, 225, 275), 0);
}

TEST_P(FaceplatePanel, OutDoesNothingInAuto) {
  // In AUTO the controller writes the manual output; a held OUT adds nothing
  // to what it writes and draws nothing.
  const std::string start = kToggle + Click(kButtonX, ButtonY(kAuto));
  StateFile with = Run(start + Hold(kButtonX, ButtonY(kOut), "left", 20) + "shot with.png\n");
  const Shot withShot = ShotOf("with.png");
  StateFile without = Run(start + MouseTo(kButtonX, ButtonY(kOut)) + "wait 22\nshot without.png\n");
  EXPECT_EQ(with.Number("ManualOutput"), without.Number("ManualOutput"));
  EXPECT_EQ(with.Number("ControllerOutput"), without.Number("ControllerOutput"));
  EXPECT_EQ(Differences(withShot, ShotOf("without.png")), 0);
}

TEST_P(FaceplatePanel, ClosedPanelIgnoresItsAreaAndGraphClosesIt) {
  StateFile s = Run("shot before.png\n" + Click(kButtonX, ButtonY(kAuto)) +
                    Hold(kButtonX, ButtonY(kSetp), "left", 10) +
                    Hold(kButtonX, ButtonY(kGain), "right", 10) + "shot after.png\n");
  EXPECT_FALSE(s.Flag("AutoMode"));
  EXPECT_EQ(s.Number("Setpoint"), 55.0);
  EXPECT_EQ(s.Number("XpValue"), 100.0);
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);

  s = Run(kToggle + Click(MenuX(kGraphMenu), kMenuY) + Click(kButtonX, ButtonY(kAuto)) +
          Click(MenuX(kGraphMenu), kMenuY) + "shot back.png\n");
  EXPECT_FALSE(s.Flag("ControllerPanelOpen"));  // not reopened on the way back
  EXPECT_FALSE(s.Flag("AutoMode"));
  EXPECT_EQ(ShotOf("back.png").At(25, 110), Colour(2));
}

TEST_P(FaceplatePanel, OutReadoutFollowsTheControllerWhileTheLoopRuns) {
  const StateFile s = Run(kToggle + Click(kButtonX, ButtonY(kAuto)) +
                          Click(MenuX(kRunStopMenu), kMenuY) + "wait 200\nshot running.png\n");
  ASSERT_GT(s.Number("ControllerOutput"), 10.0);
  // The OUT field as a fresh opening with that output as the manual one
  // draws it, not the 0 it opened with.
  const Shot running = ShotOf("running.png");
  const std::string out = std::to_string(s.Number("ControllerOutput"));
  Run("set ManualOutput " + out + "\n" + kToggle + "shot fresh.png\n" + "set ManualOutput 0\n" +
      kToggle + kToggle + "shot zero.png\n");
  const Shot fresh = ShotOf("fresh.png");
  EXPECT_EQ(Differences(running, fresh, 150, 165, 190, 175), 0);
  EXPECT_GT(Differences(fresh, ShotOf("zero.png"), 150, 165, 190, 175), 0);
}

}  // namespace

INSTANTIATE_BOTH_HEIGHTS(FaceplatePanel);
