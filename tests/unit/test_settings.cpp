// The settings as callers other than the mouse set them: the panels' limits,
// nothing changed by a refused value, and the readouts and lamps on screen
// following an accepted one.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/program.h"
#include "app/screens.h"
#include "app/settings.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/tape_panel.h"
#include "panels/faceplate.h"
#include "panels/system_panel.h"
#include "tests/support/ui_test_support.h"

namespace {

// Gives each test a fresh VGA screen with both panels set up but closed, and default Simulation
// and Constants. These are globals shared with the other tests, so what a test changes would
// otherwise carry over.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshScreen(kScreenHeightVga);
    // The texts come before the readouts and panels, which are set up with them: the two panel
    // titles are passed in below.
    FillEnglishTexts();
    InitProcessReadouts();
    InitProcessWidgets();
    InitProcessTank();
    InitMenus();
    InitFaceplate(Faceplate, 20, 100, TxtControllerTitle);
    InitSystemPanel(SystemPanel, 200, 80, TxtSystemTitle);
    CurrentScreen = kProcessScreen;
    Faceplate.panel.open = SystemPanel.panel.open = StatusPanel.open = TapePanel.panel.open = false;
    Simulation = SimulationState{};
    Constants = SystemConstants{};
    InitLogger();
  }
  void TearDown() override {
    // SetUp merely clears the open flags, so a panel that a test leaves open, also when an
    // assertion ends it early, is closed here by its own function.
    if (Faceplate.panel.open) CloseFaceplate();
    if (SystemPanel.panel.open) CloseSystemPanel();
  }
  // Below the title bar, whose clock may move on between two drawings.
  static std::vector<std::uint8_t> Screen() {
    // A pixel is one byte and the rows follow each other, so adding 11 widths skips rows 0 to 10.
    // The result is a copy, which later drawing doesn't alter.
    const std::uint8_t* p = ScreenPixels();
    return {p + kScreenWidth * 11, p + kScreenWidth * kScreenHeightVga};
  }
};

TEST_F(SettingsTest, EachValueKeepsItsPanelsLimitsAndARefusalChangesNothing) {
  const struct {
    Setting setting;
    const char* name;
    double low, high;
  } cases[] = {
      {Setting::kSetpoint, "Setpoint", 0, 100},
      {Setting::kManualOutput, "ManualOutput", 0, 100},
      {Setting::kControllerBias, "ControllerBias", 0, 100},
      {Setting::kXpValue, "XpValue", 1, 999},
      {Setting::kResetTime, "ResetTime", 1, 200},
      {Setting::kRateTime, "RateTime", 0, 100},
      {Setting::kOutletValveOpening, "OutletValveOpening", 0, 100},
      {Setting::kInletValveOpening, "InletValveOpening", 0, 100},
      {Setting::kTankVolume, "TankVolume", 1, 25},
      {Setting::kValveTimeConstant, "ValveTimeConstant", 1, 200},
      {Setting::kControllerTimeConstant, "ControllerTimeConstant", 1, 100},
      {Setting::kGaugeTimeConstant, "GaugeTimeConstant", 1, 100},
      {Setting::kSimSpeed, "SimSpeed", 1, 100},
      {Setting::kSampleTime, "SampleTime", 1, 100},
  };
  // A setting added to the enumeration without a row here fails at this point and can't go
  // untested.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kSettingCount));
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SettingName(c.setting), c.name);
    EXPECT_EQ(FindSetting(c.name), c.setting);
    EXPECT_EQ(RangeOf(c.setting).low, c.low);
    EXPECT_EQ(RangeOf(c.setting).high, c.high);
    // Just outside either limit, then the values that are not finite. NaN needs its own case
    // because it compares false with both limits, so a check for "below low or above high" would
    // let it through.
    for (double bad : {c.low - 0.001, c.high + 0.001, std::nan(""), inf, -inf}) {
      const double before = SettingValue(c.setting);
      EXPECT_NE(ApplySetting(c.setting, bad), SettingCheck::kAccepted) << bad;
      EXPECT_EQ(SettingValue(c.setting), before);
      EXPECT_FALSE(SettingProblem(c.setting, bad).empty());
    }
    // Both limits belong to the range. The middle need not be whole: for ResetTime it is (1 + 200)
    // / 2 = 100.5, which must be kept exactly.
    for (double good : {c.low, c.high, (c.low + c.high) / 2}) {
      EXPECT_EQ(ApplySetting(c.setting, good), SettingCheck::kAccepted) << good;
      EXPECT_EQ(SettingValue(c.setting), good);
      EXPECT_EQ(SettingProblem(c.setting, good), "");
    }
  }
  EXPECT_EQ(SettingProblem(Setting::kSetpoint, 120), "Setpoint 120 is outside 0 .. 100");
  EXPECT_EQ(FindSetting("TankLevel"), std::nullopt);  // set by the nudges, not a setting
}

TEST_F(SettingsTest, WhatFollowsFromAValueFollowsAndTheRulesOfTheButtonsHold) {
  // The divider is 100 / speed as a whole number. Speed 40 gives 2.5 and the divider is 3, so the
  // fraction is not just cut off.
  const struct { double speed, divider; } speeds[] = {{100, 1}, {50, 2}, {40, 3}, {1, 100}};
  for (const auto& s : speeds) {
    ASSERT_EQ(ApplySetting(Setting::kSimSpeed, s.speed), SettingCheck::kAccepted);
    EXPECT_EQ(Constants.StepDivider, s.divider) << s.speed;
  }

  ASSERT_EQ(ApplySwitch(Switch::kAutoMode, true), SettingCheck::kAccepted);
  // Written directly, past ApplySetting, to have a known value that the refusal must leave alone.
  // The 30 tried next is within 0 to 100, so AUTO is the only reason to refuse it.
  Controller.ManualOutput = 12.0;
  EXPECT_EQ(ApplySetting(Setting::kManualOutput, 30), SettingCheck::kRefused);
  EXPECT_EQ(Controller.ManualOutput, 12.0);
  EXPECT_EQ(SettingProblem(Setting::kManualOutput, 30), "ManualOutput cannot be set in AUTO");
  ApplySwitch(Switch::kAutoMode, false);
  EXPECT_EQ(ApplySetting(Setting::kManualOutput, 30), SettingCheck::kAccepted);

  for (Switch w : {Switch::kRunning, Switch::kAutoMode, Switch::kRecordingOn}) {
    SCOPED_TRACE(SwitchName(w));
    EXPECT_EQ(FindSwitch(SwitchName(w)), w);
    // Each state is applied twice, since setting a switch to what it already is must be accepted
    // and change nothing.
    for (bool on : {true, true, false, false}) {
      EXPECT_EQ(ApplySwitch(w, on), SettingCheck::kAccepted);
      EXPECT_EQ(SwitchValue(w), on);
    }
  }
  // The loop above ended with recording off. At the end of the tape only starting is refused;
  // switching off is still accepted.
  TapeAtEnd = true;
  EXPECT_EQ(ApplySwitch(Switch::kRecordingOn, true), SettingCheck::kRefused);
  EXPECT_FALSE(RecordingOn);
  EXPECT_EQ(SwitchProblem(Switch::kRecordingOn, true),
            "RecordingOn cannot start at the end of the tape");
  EXPECT_EQ(SwitchProblem(Switch::kRecordingOn, false), "");
  EXPECT_EQ(ApplySwitch(Switch::kRecordingOn, false), SettingCheck::kAccepted);

  ApplyCharacteristic(ValveCurve::kQuickOpening);
  EXPECT_TRUE(Characteristic.CharQuickOpening);
  // The curve is held as three flags, and choosing one has to clear the other two.
  EXPECT_FALSE(Characteristic.CharLinear || Characteristic.CharEqualPercent);
}

TEST_F(SettingsTest, ScreenShowsAChangeAsAFreshDrawingWouldAndNothingOffScreen) {
  // Open panels: after the change the screen is what opening them anew with
  // that value draws.
  DrawProcessScreen();
  OpenFaceplate();
  ApplySetting(Setting::kXpValue, 250);
  ApplySetting(Setting::kOutletValveOpening, 75);
  ApplySwitch(Switch::kAutoMode, true);
  ApplySwitch(Switch::kRunning, true);
  // Taken after the changes were drawn piece by piece. Closing the panel, redrawing the screen and
  // opening it again must give the same pixels, so a readout or lamp that was not updated shows as
  // a difference.
  const std::vector<std::uint8_t> changed = Screen();
  CloseFaceplate();
  DrawProcessScreen();
  OpenFaceplate();
  EXPECT_EQ(Screen(), changed);

  OpenSystemPanel();
  ApplySetting(Setting::kValveTimeConstant, 150);
  ApplyCharacteristic(ValveCurve::kEqualPercent);
  const std::vector<std::uint8_t> panelChanged = Screen();
  // This time only the panel is closed and reopened, with the faceplate still open beneath this
  // step; the panel opened last is closed first.
  CloseSystemPanel();
  OpenSystemPanel();
  EXPECT_EQ(Screen(), panelChanged);
  CloseSystemPanel();
  CloseFaceplate();

  // Closed panels and the logger screen: the values change, nothing is drawn.
  CurrentScreen = kLoggerScreen;
  // Only the screen number was changed, so the pixels are still those of the process screen, and a
  // readout drawn by mistake would alter them.
  const std::vector<std::uint8_t> before = Screen();
  ApplySetting(Setting::kSetpoint, 20);
  ApplySetting(Setting::kInletValveOpening, 10);
  ApplySetting(Setting::kTankVolume, 3);
  ApplySwitch(Switch::kRunning, false);
  ApplySwitch(Switch::kAutoMode, false);
  ApplySwitch(Switch::kRecordingOn, true);
  EXPECT_EQ(Screen(), before);
  // Without these checks the unchanged screen would prove little, as settings that were simply
  // ignored would leave it unchanged too.
  EXPECT_EQ(Controller.Setpoint, 20);
  EXPECT_EQ(Simulation.InletValveOpening, 10);
  EXPECT_FALSE(Simulation.Running);
}

}  // namespace
