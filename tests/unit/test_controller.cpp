/*
 * Checks the controller one step at a time against formulas worked out here: bias, proportional
 * part, integral and derivative are summed, passed through the output lag and then limited to 0 ..
 * 100. Settings, constants and simulation values are globals that keep their content between
 * steps. Each test therefore calls FreshStart before setting its own values, and again wherever it
 * needs a second clean run. One test lets plant and controller run together until they settle, and
 * the last covers the layout of the faceplate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/controller.h"
#include "simulation/plant.h"
#include "tests/support/simulation_support.h"

namespace {

// AUTO with the measurement given and the output starting at `output`.
double AutoStep(double measurement, double output = 0.0) {
  Controller.AutoMode = true;
  ControllerStep(Controller, output, measurement);
  return output;
}

}  // namespace

TEST(ControllerStep, ProportionalActionAloneLeavesAnOffset) {
  FreshStart();
  Simulation.Running = true;
  Controller.AutoMode = true;
  for (int i = 0; i < 60000; ++i) {
    // The plant goes first, so the controller works on the gauge value of the same step.
    PlantStep();
    ControllerStep(Controller, Simulation.ControllerOutput, Simulation.GaugeOutput);
  }
  // The output is 95 − level plus the step's own integral increment, which is
  // used before the sum is switched off; it feeds 2 × output l/m in, and
  // 0.01 × level² flows out.
  auto output = [](double level) {
    const double e = 55.0 - level;
    return 95.0 - level + std::fabs(e) * (0.006 * e / 200.0);
  };
  // Halves the interval until it is as narrow as a double allows. Outflow grows with the level and
  // inflow falls, so there is one crossing; too much outflow at mid means the balance lies lower.
  double low = 55.0, high = 100.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (low + high) / 2;
    (0.01 * mid * mid > 2.0 * output(mid) ? high : low) = mid;
  }
  EXPECT_NEAR(low, 70.3, 0.05);  // "about 70.3 %"
  EXPECT_NEAR(Simulation.TankLevel, low, 1e-9);
  EXPECT_NEAR(Simulation.ControllerOutput, output(Simulation.GaugeOutput), 1e-9);
  EXPECT_EQ(Controller.IntegralSum, 0.0);
  // In AUTO the manual value follows the output, so a switch to manual starts from where the
  // output stands.
  EXPECT_EQ(Controller.ManualOutput, Simulation.ControllerOutput);
}

TEST(ControllerStep, IntegralIsUsedBeforeItsLimitsAndItsSwitchOff) {
  struct Row {
    const char* what;
    double setpoint, measurement, resetTime, sumBefore, bias, outputBefore;
    double expectOutput, expectStored;
  };
  // Xp 100 (gain 1), output lag 100. The sum used is the one before the limits.
  const Row rows[] = {
      // e 50: P 50, increment 50 × 0.3 / 3 = 5; u = 50 + 1010.
      {"above the limit", 50, 0, 3, 1005, 0, 0, 10.6, 1000},
      // e −50: increment −5; u = 100 − 50 − 1010.
      {"below the limit", 0, 50, 3, -1005, 100, 50, 39.9, -1000},
      // Fresh start values: the initial sum of 1 is used once, then switched off.
      {"switched off at 200", 55, 0, 200, 1, 40, 0, (40 + 55 + 1 + 55 * 0.33 / 200) / 100, 0},
      {"switched off above 200", 55, 0, 250, 1, 40, 0, (40 + 55 + 1 + 55 * 0.33 / 250) / 100, 0},
      {"kept below 200", 55, 0, 199, 1, 40, 0, (40 + 55 + 1 + 55 * 0.33 / 199) / 100,
       1 + 55 * 0.33 / 199},
      // No error, no increment whatever the reset time.
      {"no error", 30, 30, 1, 7, 0, 0, 0.07, 7},
      // P = −20 with Ti 100: increment 20 × (0.006 × −20 / 100).
      {"negative error", 30, 50, 100, 0, 50, 0, (50 - 20 - 0.024) / 100, -0.024},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FreshStart();
    // The lag divides the change by 100, so sums far beyond 100 still show in the output. In the
    // first row u is 1060 and gives 10.6; limiting u to 100 before the lag would give 1.
    Constants.ControllerTimeConstant = 100.0;
    Controller.Setpoint = r.setpoint;
    Controller.ResetTime = r.resetTime;
    Controller.IntegralSum = r.sumBefore;
    Controller.ControllerBias = r.bias;
    EXPECT_NEAR(AutoStep(r.measurement, r.outputBefore), r.expectOutput, 1e-12);
    EXPECT_NEAR(Controller.IntegralSum, r.expectStored, 1e-12);
    EXPECT_EQ(Simulation.ControlError, r.setpoint - r.measurement);
  }
}

TEST(ControllerStep, DerivativeActsFromRateTimeOne) {
  struct Row {
    double rateTime;
    bool active;
  };
  const Row rows[] = {{0.0, false}, {0.99, false}, {1.0, true}, {4.0, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rateTime);
    FreshStart();
    // With a lag of 1 the output is u itself.
    Constants.ControllerTimeConstant = 1.0;
    Controller.XpValue = 50.0;  // gain 2
    Controller.RateTime = r.rateTime;
    // Without the bias u stays below the limit of 100: about 70.8 for a rate time of 1 and 87.5
    // for 4. The usual 40 would push the latter over it.
    Controller.ControllerBias = 0.0;
    // Both start off zero, so that the rows without derivative action can show them left alone.
    Controller.PreviousError = 3.0;
    Simulation.DerivativeSum = 2.0;
    const double e = 55.0 - 45.0;
    double d = 0.0, sum = 2.0;
    // For a rate time of 1: d is 7 × 0.1 × 50 = 35, the sum rises from 2 to 37 and decays to 37 -
    // 22.2 = 14.8, and the part used is 49.8. The decay comes after the addition and works on the
    // new sum.
    if (r.active) {
      d = ((e - 3.0) * 0.1) * 50.0;
      sum = sum + d;
      sum = sum - (sum / r.rateTime) * 0.6;
      d = d + sum;
    }
    const double p = 2.0 * e;
    const double i = 1.0 + p * (0.006 * e / 200.0);
    EXPECT_NEAR(AutoStep(45.0), p + i + d, 1e-12);
    EXPECT_EQ(Controller.PreviousError, r.active ? e : 3.0);
    EXPECT_NEAR(Simulation.DerivativeSum, sum, 1e-12);
  }
}

TEST(ControllerStep, OutputLagAndLimits) {
  struct Row {
    double lag, bias, outputBefore, expect;
  };
  // Setpoint 0, measurement 0, integral off: u is the bias.
  const Row rows[] = {
      {1.0, 250.0, 0.0, 100.0},
      {1.0, -50.0, 60.0, 0.0},
      {4.0, 80.0, 20.0, 35.0},
      {0.0, 70.0, 10.0, 70.0},  // a lag below 1 acts as 1
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bias);
    FreshStart();
    Constants.ControllerTimeConstant = r.lag;
    Controller.Setpoint = 0.0;
    // FreshStart leaves a sum of 1, which would be used once and add to u.
    Controller.IntegralSum = 0.0;
    Controller.ControllerBias = r.bias;
    // The third row moves a quarter of the way: 20 + (80 - 20) / 4 = 35. The first two reach 250
    // and -50 and are cut to 100 and 0.
    EXPECT_DOUBLE_EQ(AutoStep(0.0, r.outputBefore), r.expect);
    EXPECT_EQ(Controller.ManualOutput, r.expect);
  }
}

TEST(ControllerStep, ManualModeHandsOverWithoutABump) {
  FreshStart();
  Constants.ControllerTimeConstant = 1.0;
  const double autoOutput = AutoStep(45.0);
  const double error = Simulation.ControlError;

  // Manual with the plant stopped: nothing changes.
  Controller.AutoMode = false;
  Controller.ManualOutput = 12.0;
  Controller.IntegralSum = 5.0;
  double output = autoOutput;
  // The measurement of 80 would make the error -25, so an update in manual mode would show against
  // the 10 left by the AUTO step.
  ControllerStep(Controller, output, 80.0);
  EXPECT_EQ(output, autoOutput);
  EXPECT_EQ(Controller.IntegralSum, 5.0);

  // Running: the manual value at once, the integral cleared, the error kept.
  Simulation.Running = true;
  for (int i = 0; i < 3; ++i) {
    ControllerStep(Controller, output, 80.0);
    EXPECT_EQ(output, 12.0);
    EXPECT_EQ(Controller.IntegralSum, 0.0);
    EXPECT_EQ(Simulation.ControlError, error);
  }

  // Back to AUTO: the integral starts from 0 and the lag smooths the jump.
  Constants.ControllerTimeConstant = 25.0;
  Controller.AutoMode = true;
  ControllerStep(Controller, output, 45.0);
  // u is 50.003: bias 40, proportional 10 and the increment alone, as the sum was cleared. With
  // the lag of 25 the output goes from 12 to about 13.52.
  const double u = 40.0 + 10.0 + 10.0 * (0.006 * 10.0 / 200.0);
  EXPECT_NEAR(output, 12.0 + (u - 12.0) / 25.0, 1e-12);
  EXPECT_EQ(Controller.ManualOutput, output);
}

TEST(ControllerStep, DivisorsBelowOneActAsOne) {
  for (double bad : {0.0, -5.0, 0.25}) {
    SCOPED_TRACE(bad);
    FreshStart();
    // A lag of 50 keeps the result off the limit. Xp 1 means gain 100, so u is 40 + 1000 + 61 =
    // 1101 and the output 22.02; with a lag of 1 both runs would end at 100 and agree whatever
    // they computed.
    Constants.ControllerTimeConstant = 50.0;
    Controller.XpValue = bad;
    Controller.ResetTime = bad;
    const double withBad = AutoStep(45.0);
    const double sumBad = Controller.IntegralSum;
    FreshStart();
    Constants.ControllerTimeConstant = 50.0;
    Controller.XpValue = 1.0;
    Controller.ResetTime = 1.0;
    EXPECT_EQ(withBad, AutoStep(45.0));
    EXPECT_EQ(sumBad, Controller.IntegralSum);
    // Two infinities compare equal, so the equality above is not enough.
    EXPECT_TRUE(std::isfinite(withBad));
  }
}

TEST(InitFaceplate, FillsTheSettingsAndTheLayoutFromItsCorner) {
  FreshStart();
  ControllerSettings& own = Controller;
  // Set first, so that the check for manual mode below proves the call resets it.
  own.AutoMode = true;
  ControllerFaceplate f;
  InitFaceplate(f, 20, 100, "A TITLE OF MORE THAN THIRTY CHARACTERS");
  // Titles are cut to 30 characters.
  EXPECT_EQ(f.title.View(), "A TITLE OF MORE THAN THIRTY CH");
  const ControllerSettings& c = own;
  const double settings[] = {c.ControllerBias, c.Setpoint,  c.ManualOutput, c.PreviousError,
                             c.XpValue,        c.ResetTime, c.RateTime,     c.IntegralSum};
  const double expect[] = {40.0, 55.0, 0.0, 0.0, 100.0, 200.0, 0.0, 1.0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(settings[i], expect[i]) << i;
  EXPECT_FALSE(c.AutoMode);

  // Positions are offsets from the corner (20, 100): the buttons start 15 to the right and 20 down
  // and follow every 20.
  struct ButtonRow {
    const Button& button;
    const char* caption;
    int y;
  };
  const ButtonRow buttons[] = {
      {f.autoButton, "AUTO  ", 120},     {f.setpButton, "SETP  \xF1", 140},
      {f.outButton, "OUT   \xF1", 160},  {f.biasButton, "BIAS  \xF1", 180},
      {f.gainButton, "GAIN  \xF1", 200}, {f.resetButton, "RESET \xF1", 220},
      {f.rateButton, "RATE  \xF1", 240},
  };
  for (const ButtonRow& b : buttons) {
    EXPECT_EQ(b.button.caption.View(), b.caption);
    EXPECT_EQ(b.button.x, 35);
    EXPECT_EQ(b.button.y, b.y);
    EXPECT_EQ(b.button.width, 65);
    EXPECT_EQ(b.button.height, 17);
  }
  EXPECT_EQ(f.autoLamp.x, 130);
  EXPECT_EQ(f.autoLamp.y, 130);
  EXPECT_EQ(f.autoLamp.onColour, ColourTable[23 - 1]);
  EXPECT_EQ(f.autoLamp.caption.View(), "AUTO");

  // Each readout sits 15 below the top of its button, such as SET at 155 for SETP at 140. AUTO has
  // a lamp instead.
  struct ReadoutRow {
    const NumericReadout& readout;
    const char *label, *unit;
    int y;
  };
  const ReadoutRow readouts[] = {
      {f.setReadout, "SET ", " % ", 155},  {f.outReadout, "OUT ", " % ", 175},
      {f.biasReadout, "BIAS", " % ", 195}, {f.xpReadout, " Xp ", " % ", 215},
      {f.tiReadout, " Ti ", " s ", 235},   {f.tdReadout, " Td ", " s ", 255},
  };
  for (const ReadoutRow& r : readouts) {
    EXPECT_EQ(r.readout.label.View(), r.label);
    EXPECT_EQ(r.readout.unit.View(), r.unit);
    EXPECT_EQ(r.readout.x, 110);
    EXPECT_EQ(r.readout.y, r.y);
  }
}
