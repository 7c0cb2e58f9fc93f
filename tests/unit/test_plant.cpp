/*
 * Checks the simulated valve, tank and gauge by setting the shared Simulation, Constants and
 * Characteristic objects, calling the model and reading the results back from those same objects.
 * FreshStart leaves the simulation stopped, so a test that needs flow sets Running itself and
 * applies its own inputs after the reset. The valve curves are checked directly through
 * ValveTarget, while the PlantStep tests run from a single step up to 40000, enough for the lags
 * to die out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulation/plant.h"
#include "tests/support/simulation_support.h"

namespace {

void RunPlant(int steps) {
  for (int i = 0; i < steps; ++i) PlantStep();
}

}  // namespace

TEST(ValveTarget, MatchesTheCharacteristicsTable) {
  struct Row {
    double u, linear, quick, equal;
  };
  const Row rows[] = {
      {0, 0, -1.809, 1.74},        {25, 25, 46.4285, 4.8013},  {50, 50, 79.291, 13.2485},
      {75, 75, 96.7785, 36.5575},  {92, 92, 99.8878, 72.8997}, {92.01, 92.01, 100.0, 72.9293},
      {100, 100, 100.0, 100.8753},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.u);
    SelectValveCharacteristic(ValveCurve::kLinear);
    // Linear hands its input back unchanged, so the comparison is exact. The two curves are
    // tabulated to four decimals, hence a tolerance of half a unit in the last one.
    EXPECT_EQ(ValveTarget(r.u), r.linear);
    SelectValveCharacteristic(ValveCurve::kQuickOpening);
    EXPECT_NEAR(ValveTarget(r.u), r.quick, 5e-5);
    SelectValveCharacteristic(ValveCurve::kEqualPercent);
    EXPECT_NEAR(ValveTarget(r.u), r.equal, 5e-5);
  }
  SelectValveCharacteristic(ValveCurve::kQuickOpening);
  EXPECT_EQ(ValveTarget(92.01), 100.0);  // the cut-off, not the curve
  EXPECT_NEAR(ValveTarget(90.93), 99.90, 5e-3);
}

TEST(ValveTarget, NoFlagRunsLinearAndSeveralFlagsTakeTheLastTest) {
  // The members stand in the order linear, equal percentage, quick opening, which is not the order
  // in which ValveTarget tests them.
  Characteristic = {false, false, false};
  EXPECT_EQ(ValveTarget(30.0), 30.0);
  Characteristic = {true, false, true};  // linear and quick: quick is tested later
  EXPECT_DOUBLE_EQ(ValveTarget(50.0), 79.291);
  Characteristic = {true, true, true};  // equal-percentage is tested last
  EXPECT_DOUBLE_EQ(ValveTarget(0.0), 1.74);
}

TEST(PlantStep, SettlesAtTheLevelWhereOutflowMeetsInflow) {
  struct Row {
    double output, level, inflow;
  };
  // 0.01 × level² = inflow: 70.71 % at 50 l/m, and exactly full at 100 l/m.
  const Row rows[] = {{25.0, std::sqrt(5000.0), 50.0}, {50.0, 100.0, 100.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.output);
    FreshStart();
    Simulation.Running = true;
    // Inflow is 2 l/m per percent of valve position here: 25 % gives 50 l/m and 50 % gives 100.
    Simulation.ControllerOutput = r.output;
    RunPlant(40000);
    EXPECT_NEAR(Simulation.ValvePosition, r.output, 1e-9);
    EXPECT_NEAR(Simulation.InflowRate, r.inflow, 1e-9);
    EXPECT_NEAR(Simulation.TankLevel, r.level, 1e-9);
    EXPECT_NEAR(Simulation.OutflowRate, r.inflow, 1e-6);
    EXPECT_NEAR(Simulation.GaugeOutput, r.level, 1e-9);
  }
}

TEST(PlantStep, InflowIsLimitedToZeroAndTwoHundred) {
  FreshStart();
  Simulation.Running = true;
  // A time constant of 1 lets the valve reach its target in one step: 100.8753 × 2 = 201.75.
  Constants.ValveTimeConstant = 1.0;
  SelectValveCharacteristic(ValveCurve::kEqualPercent);
  Simulation.ControllerOutput = 100.0;  // 201.75 l/m before the limit
  PlantStep();
  EXPECT_EQ(Simulation.InflowRate, 200.0);
  EXPECT_EQ(SampleFor(Simulation.InflowRate), 600);

  SelectValveCharacteristic(ValveCurve::kQuickOpening);
  Simulation.ControllerOutput = 0.0;  // the quick curve starts below zero
  PlantStep();
  // The limit acts on the inflow alone; the valve position keeps its negative value, about -1.809.
  EXPECT_LT(Simulation.ValvePosition, 0.0);
  EXPECT_EQ(Simulation.InflowRate, 0.0);
}

TEST(PlantStep, ANegativeLevelRestartsAtOneButAnEmptyTankStaysEmpty) {
  FreshStart();
  Simulation.Running = true;
  Simulation.InletValveOpening = 0.0;
  Simulation.OutletValveOpening = 1000.0;  // only `set` opens it this far
  Simulation.TankLevel = 60.0;             // 60 − 720 / 10 lies below 0
  // Volume 1 makes the capacity 10, so the level would lose 72 in one step and end at -12.
  Constants.TankVolume = 1.0;
  PlantStep();
  EXPECT_EQ(Simulation.TankLevel, 1.0);

  Simulation.OutletValveOpening = 50.0;
  // Exactly 0 does not count as negative, and with the inlet still shut nothing refills the tank.
  Simulation.TankLevel = 0.0;
  PlantStep();
  EXPECT_EQ(Simulation.TankLevel, 0.0);
}

TEST(PlantStep, WhileStoppedOnlyTheGaugeMoves) {
  FreshStart();
  Simulation.TankLevel = 40.0;
  Simulation.GaugeOutput = 10.0;
  Simulation.ControllerOutput = 80.0;
  PlantStep();
  EXPECT_EQ(Simulation.TankCapacity, 150.0);
  // One step closes 1/25 of the gap of 30 between gauge and level, giving 11.2.
  EXPECT_DOUBLE_EQ(Simulation.GaugeOutput, 10.0 + 30.0 / 25.0);
  EXPECT_EQ(Simulation.TankLevel, 40.0);
  EXPECT_EQ(Simulation.ValvePosition, 0.0);
  EXPECT_EQ(Simulation.InflowRate, 0.0);
  EXPECT_EQ(Simulation.OutflowRate, 0.0);
}

TEST(PlantInputs, NudgesAndStepsKeepTheirRange) {
  struct Row {
    const char* what;
    // The nudges change the variable they are given, while the outlet steps work on Simulation
    // directly. The lambdas drop the argument so that both kinds fit one table.
    void (*apply)(double&);
    double before, after;
  };
  const Row rows[] = {
      {"nudge up", NudgeUp, 50.0, 50.1},
      {"nudge up to the top", NudgeUp, 99.95, 100.0},
      {"nudge up at the top", NudgeUp, 100.0, 100.0},
      {"nudge down", NudgeDown, 50.0, 49.9},
      {"nudge down to empty", NudgeDown, 0.05, 0.0},
      {"step up", [](double&) { OutletStepUp(); }, 50.0, 75.0},
      {"step up to the top", [](double&) { OutletStepUp(); }, 80.0, 100.0},
      {"step up while shut", [](double&) { OutletStepUp(); }, 0.0, 0.0},
      {"step down", [](double&) { OutletStepDown(); }, 50.0, 25.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Simulation.OutletValveOpening = r.before;
    r.apply(Simulation.OutletValveOpening);
    EXPECT_DOUBLE_EQ(Simulation.OutletValveOpening, r.after);
  }
}

TEST(PlantStep, DivisorsBelowOneActAsOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything, so a plain "less than 1" check would let it through; it
  // has to end up as 1 as well.
  const double bad[] = {0.0, -3.0, 0.5, 1e-300, nan};
  auto run = [](double volume, double valveLag, double gaugeLag) {
    FreshStart();
    Simulation.Running = true;
    Simulation.ControllerOutput = 60.0;
    Constants.TankVolume = volume;
    Constants.ValveTimeConstant = valveLag;
    Constants.GaugeTimeConstant = gaugeLag;
    RunPlant(50);
    // Returned by value, so the reference run survives the FreshStart of the next one.
    return Simulation;
  };
  const SimulationState one = run(1.0, 1.0, 1.0);
  for (double d : bad) {
    SCOPED_TRACE(d);
    const SimulationState s = run(d, d, d);
    EXPECT_EQ(s.TankCapacity, 10.0);
    EXPECT_EQ(s.ValvePosition, one.ValvePosition);
    EXPECT_EQ(s.TankLevel, one.TankLevel);
    EXPECT_EQ(s.GaugeOutput, one.GaugeOutput);
    EXPECT_TRUE(std::isfinite(s.OutflowRate));
  }
}
