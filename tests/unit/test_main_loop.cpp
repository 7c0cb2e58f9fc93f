/*
 * Checks the main loop's pacing, the repair of its constants, the start state, the named state
 * values and finally whole simulated runs. Each pass advances two counters, one for the logging
 * tick and one for the simulation step, and the tick comes first when both fall due. The step
 * divider derived from SimSpeed paces both, with SampleTime stretching the logging interval
 * further. The tests share the program's global state, so each test or scenario that runs the loop
 * begins with FreshStart. The last test runs the loop beside a separate model of the equations and
 * compares the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/model_bindings.h"
#include "app/screens.h"
#include "app/state_bindings.h"
#include "datalogger/tape_panel.h"
#include "panels/system_panel.h"
#include "platform/headless/script.h"
#include "simulation/controller.h"
#include "tests/support/simulation_support.h"

namespace {

// The passes (1-based) on which a step and a logging tick ran.
struct PassLog {
  std::vector<int> steps, ticks;
};

// Finds out what a pass did by comparing the Steps and LoggingTicks counters before and after it.
// A pass that did both appears in both lists.
PassLog RunPasses(int passes) {
  PassLog log;
  for (int pass = 1; pass <= passes; ++pass) {
    const auto steps = Steps, ticks = LoggingTicks;
    MainLoopPass();
    if (Steps != steps) log.steps.push_back(pass);
    if (LoggingTicks != ticks) log.ticks.push_back(pass);
  }
  return log;
}

// The expected passes for a period of n: n = 3 over 10 passes gives 3, 6, 9. n must be at least 1,
// as 0 would never leave the loop.
std::vector<int> EveryNth(int n, int passes) {
  std::vector<int> v;
  for (int pass = n; pass <= passes; pass += n) v.push_back(pass);
  return v;
}

}  // namespace

// An action runs when its counter exceeds the limit, not when it equals it, so the period is one
// pass longer than a whole-number limit: divider 1 gives every second pass. A fractional limit of
// 2.5 is first exceeded by 3.
TEST(MainLoop, CountsPassesToStepsAndLoggingTicks) {
  struct Row {
    double simSpeed, sampleTime;
    int stepEvery, tickEvery;
  };
  const Row rows[] = {
      {100.0, 1.0, 2, 2},    // both on every second pass
      {50.0, 1.0, 3, 3},     // divider 2: a step every third pass
      {50.0, 3.0, 3, 7},     // 7 > 3 × 2
      {40.0, 1.0, 4, 4},     // 2.5 rounds to 3
      {1.0, 1.0, 101, 101},  // divider 100
      {100.0, 2.5, 2, 3},    // 3 > 2.5
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.simSpeed << " " << r.sampleTime);
    FreshStart();
    Constants.SimSpeed = r.simSpeed;
    // The loop reads the stored divider, so assigning SimSpeed alone would leave the old pacing in
    // force.
    RecomputeStepDivider();
    Constants.SampleTime = r.sampleTime;
    // 1414 passes hold 14 full periods of the slowest row, 101, and 202 of the 7-pass one, enough
    // to show a counter that is not reset properly.
    const int passes = 2 * 101 * 7;
    const PassLog log = RunPasses(passes);
    EXPECT_EQ(log.steps, EveryNth(r.stepEvery, passes));
    EXPECT_EQ(log.ticks, EveryNth(r.tickEvery, passes));
    EXPECT_EQ(Passes, static_cast<std::uint64_t>(passes));
  }
}

// With the default divider and sample time both actions fall due on pass 2. The tick must run
// first, so the samples show the old error and output although both are positive once the pass is
// over.
TEST(MainLoop, TheLoggingTickRecordsTheValuesFromBeforeTheStep) {
  FreshStart();
  Simulation.Running = true;
  Controller.AutoMode = true;
  RecordingOn = true;
  MainLoopPass();
  EXPECT_EQ(TapePosition, 1);
  EXPECT_EQ(Steps, 0u);
  MainLoopPass();
  EXPECT_EQ(TapePosition, 2);
  EXPECT_EQ(Steps, 1u);
  EXPECT_GT(Simulation.ControllerOutput, 0.0);
  EXPECT_GT(Simulation.ControlError, 0.0);
  EXPECT_EQ(LogSample(4, 1), 0);  // the error before the first step
  EXPECT_EQ(LogSample(5, 1), 0);  // the output before the first step
  EXPECT_EQ(LogSample(2, 1), 3);  // level 1.0
}

TEST(MainLoop, APassEndsTheLoopOnceQuitIsRequested) {
  FreshStart();
  EXPECT_TRUE(MainLoopPass());
  QuitRequested = true;
  // The pass that returns false is still carried out and counted, which is why Passes ends at 2.
  EXPECT_FALSE(MainLoopPass());
  EXPECT_EQ(Passes, 2u);
}

TEST(SystemConstants, StepDividerFollowsSimSpeed) {
  struct Row {
    double simSpeed, divider;
  };
  // The divider is 100 / SimSpeed rounded to a whole number. 66.7 gives 1.499 and so 1, 66.6 gives
  // 1.502 and so 2, and the exact half 2.5 from 40 goes up to 3. NaN falls in with the speeds
  // below 1.0.
  const Row rows[] = {
      {100.0, 1.0},
      {99.9, 1.0},
      {66.7, 1.0},
      {66.6, 2.0},
      {50.0, 2.0},
      {40.0, 3.0},
      {1.0, 100.0},
      // Below 1.0 the speed counts as 1.0.
      {0.5, 100.0},
      {0.0, 100.0},
      {-5.0, 100.0},
      {std::numeric_limits<double>::quiet_NaN(), 100.0},
  };
  for (const Row& r : rows) EXPECT_EQ(StepDividerFor(r.simSpeed), r.divider) << r.simSpeed;
}

TEST(SystemConstants, SanitisingRaisesDivisorsLimitsThePacingAndRepairsTheCharacteristic) {
  FreshStart();
  // Values below 1 are raised to 1 one by one, and the 30 is kept. StepDivider comes out as 1 and
  // not as the 100 that a speed of 1.0 would give, so the repair does not recompute it from
  // SimSpeed.
  Constants = {0.0, 0.5, -2.0, 30.0, 0.0, 0.9, 0.0};
  Characteristic = {false, false, false};
  EXPECT_TRUE(SanitiseSystemConstants());
  EXPECT_EQ(Constants.TankVolume, 1.0);
  EXPECT_EQ(Constants.ControllerTimeConstant, 1.0);
  EXPECT_EQ(Constants.GaugeTimeConstant, 1.0);
  EXPECT_EQ(Constants.ValveTimeConstant, 30.0);
  EXPECT_EQ(Constants.SampleTime, 1.0);
  EXPECT_EQ(Constants.SimSpeed, 1.0);
  EXPECT_EQ(Constants.StepDivider, 1.0);
  // What a panel could set stays as it is, and the mending says so.
  EXPECT_FALSE(SanitiseSystemConstants());
  Constants = SystemConstants{};
  Constants.SampleTime = 100.0;
  Constants.StepDivider = 2.5;  // not what SimSpeed gives, but harmless
  EXPECT_FALSE(SanitiseSystemConstants());
  // The pacing constants beyond the panel's limits come down to them.
  Constants.SampleTime = 1.0e30;
  Constants.StepDivider = 40000.0;
  Constants.TankVolume = 1.0e30;  // a divisor only: no harm, kept
  EXPECT_TRUE(SanitiseSystemConstants());
  EXPECT_EQ(Constants.SampleTime, 100.0);
  EXPECT_EQ(Constants.StepDivider, 100.0);
  EXPECT_EQ(Constants.TankVolume, 1.0e30);

  struct Row {
    ValveCharacteristic before, after;
  };
  // Exactly one curve may be selected. None or several fall back to linear, while a single choice
  // is kept, whichever it is.
  const Row rows[] = {
      {{false, false, false}, {true, false, false}}, {{false, true, true}, {true, false, false}},
      {{true, true, true}, {true, false, false}},    {{false, true, false}, {false, true, false}},
      {{false, false, true}, {false, false, true}},
  };
  for (const Row& r : rows) {
    Characteristic = r.before;
    // The constants were already repaired above, so here the return value depends on the three
    // flags alone: true only if one of them had to change.
    EXPECT_EQ(SanitiseSystemConstants(),
              r.before.CharLinear != r.after.CharLinear ||
                  r.before.CharEqualPercent != r.after.CharEqualPercent ||
                  r.before.CharQuickOpening != r.after.CharQuickOpening);
    EXPECT_EQ(Characteristic.CharLinear, r.after.CharLinear);
    EXPECT_EQ(Characteristic.CharEqualPercent, r.after.CharEqualPercent);
    EXPECT_EQ(Characteristic.CharQuickOpening, r.after.CharQuickOpening);
  }
}

TEST(InitialState, SetsTheStartValuesButKeepsWhatOnlyProgramStartResets) {
  FreshStart();
  Simulation.ValvePosition = 33.0;
  LogPassCounter = 1;
  StepPassCounter = 1;
  Simulation = {};
  // Set again because the assignment above cleared the whole structure. InitialState must leave
  // this position and the two pass counters alone, so they need values that differ from a reset.
  Simulation.ValvePosition = 33.0;
  Simulation.TankLevel = 80.0;
  Simulation.Running = true;
  Constants = {2, 3, 4, 5, 6, 7, 8};
  SelectValveCharacteristic(ValveCurve::kQuickOpening);
  QuitRequested = true;
  CurrentScreen = kLoggerScreen;
  MenuSelection = 4;
  Faceplate.panel.open = true;
  InitialState();

  EXPECT_EQ(Simulation.ValvePosition, 33.0);
  EXPECT_EQ(LogPassCounter, 1);
  EXPECT_EQ(StepPassCounter, 1);
  EXPECT_EQ(Simulation.TankLevel, 1.0);
  EXPECT_FALSE(Simulation.Running);
  EXPECT_EQ(Simulation.InletValveOpening, 100.0);
  EXPECT_EQ(Simulation.OutletValveOpening, 50.0);
  EXPECT_EQ(Constants.TankVolume, 15.0);
  EXPECT_EQ(Constants.ValveTimeConstant, 25.0);
  EXPECT_EQ(Constants.SimSpeed, 100.0);
  EXPECT_EQ(Constants.StepDivider, 1.0);
  EXPECT_EQ(Constants.SampleTime, 1.0);
  EXPECT_TRUE(Characteristic.CharLinear);
  EXPECT_FALSE(Characteristic.CharQuickOpening);
  EXPECT_FALSE(QuitRequested);
  EXPECT_EQ(CurrentScreen, kProcessScreen);
  EXPECT_EQ(MenuSelection, 0);
  EXPECT_FALSE(Faceplate.panel.open);
  EXPECT_EQ(Faceplate.title.View(), "LEVELCONTROLLER");
  EXPECT_EQ(Controller.Setpoint, 55.0);
  EXPECT_EQ(Controller.IntegralSum, 1.0);
  EXPECT_EQ(Faceplate.panel.x, 20);
  EXPECT_EQ(Faceplate.panel.y, 100);
}

// The state table as the headless `state`, `set` and `log` commands see it.
class StateBindings : public testing::Test {
 protected:
  void SetUp() override {
    FreshStart();
    // Cleared before binding so that the table holds just the program's own bindings, with nothing
    // left by another test.
    ClearStateTable();
    BindStateValues();
  }
  void TearDown() override { ClearStateTable(); }
  // Drops the error text; callers here only need to know whether the write was accepted.
  static bool Set(const std::string& name, const std::string& value) {
    std::string error;
    return SetStateValue(name, value, error);
  }
};

// The bindings are the one list of what `set` may write: a script may name
// a value exactly when setting it works, for every value in the state file.
TEST_F(StateBindings, SetWritesExactlyTheValuesAScriptMayName) {
  std::string error;
  ASSERT_TRUE(WriteStateFile(testing::TempDir() + "settable.json", error)) << error;
  std::ifstream in(testing::TempDir() + "settable.json");
  int settable = 0;
  for (std::string line; std::getline(in, line);) {
    // Takes apart a line such as `  "MouseX": 12`: the name lies between the quotes, and the value
    // starts three characters after the closing one, past the quote, colon and blank. Lines
    // without a name are skipped.
    const std::size_t open = line.find('"'), close = line.find("\": ");
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    const std::string value = line.substr(close + 3);
    // The kind of value is judged by its prefix, since a comma may follow it. Flags are then set
    // to true and numbers to 2, so that a refusal means the name is read-only and not that the
    // value has the wrong type.
    const bool flag = value.starts_with("true") || value.starts_with("false");
    Script script;
    // The script parser, StateValueSettable and the actual write must give the same answer for
    // each name. If they differed, a script could be accepted at the start and fail in the middle
    // of its run.
    const bool named = ParseScript("set " + name + (flag ? " true" : " 2"), script, error);
    EXPECT_EQ(named, StateValueSettable(name)) << name;
    EXPECT_EQ(Set(name, flag ? "true" : "2"), named) << name;
    settable += named ? 1 : 0;
  }
  // Adding or removing a settable binding changes this count, so it has to be updated along with
  // the bindings.
  EXPECT_EQ(settable, 32);
  const char* readOnly[] = {
      "CurrentScreen",       "MenuSelection",   "QuitRequested", "LogPassCounter",
      "StepPassCounter",     "Passes",          "Steps",         "LoggingTicks",
      "InflowRate",          "OutflowRate",     "ControlError",  "TankCapacity",
      "ControllerPanelOpen", "SystemPanelOpen", "TapePanelOpen", "StatusPanelOpen"};
  for (const char* name : readOnly) EXPECT_FALSE(Set(name, "1")) << name;
}

TEST_F(StateBindings, SetHooksKeepTheDividerAndTheCharacteristicConsistent) {
  // Each write must also bring the dependent values up to date: 100 / 40 = 2.5 makes the divider
  // 3, and speed 0 counts as 1 and makes it 100. Setting one curve flag clears the one selected
  // before.
  ASSERT_TRUE(Set("SimSpeed", "40"));
  EXPECT_EQ(Constants.StepDivider, 3.0);
  ASSERT_TRUE(Set("SimSpeed", "0"));
  EXPECT_EQ(Constants.StepDivider, 100.0);
  ASSERT_TRUE(Set("CharQuickOpening", "true"));
  EXPECT_FALSE(Characteristic.CharLinear);
  EXPECT_TRUE(Characteristic.CharQuickOpening);
  ASSERT_TRUE(Set("CharEqualPercent", "true"));
  EXPECT_TRUE(Characteristic.CharEqualPercent);
  EXPECT_FALSE(Characteristic.CharQuickOpening);
  ASSERT_TRUE(Set("CharLinear", "true"));
  EXPECT_TRUE(Characteristic.CharLinear);
  EXPECT_FALSE(Characteristic.CharEqualPercent);
}

TEST_F(StateBindings, TheStateFileListsTheValuesInOrderAndLogWritesTheBlock) {
  const std::string dir = testing::TempDir();
  std::string error;
  ASSERT_TRUE(WriteStateFile(dir + "sim_state.json", error)) << error;
  std::ifstream in(dir + "sim_state.json");
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* order[] = {"\"CurrentScreen\"",
                         "\"StepPassCounter\"",
                         "\"Passes\"",
                         "\"LoggingTicks\"",
                         "\"TankLevel\"",
                         "\"Running\"",
                         "\"TankVolume\"",
                         "\"CharQuickOpening\"",
                         "\"Setpoint\"",
                         "\"AutoMode\"",
                         "\"TapePosition\"",
                         "\"ChannelEnabled\"",
                         "\"ControllerPanelOpen\"",
                         "\"SystemPanelOpen\"",
                         "\"TapePanelOpen\"",
                         "\"StatusPanelOpen\""};
  std::size_t at = 0;
  // Each key must be found further on than the one before. The search includes the quotes, so a
  // name cannot match as part of a longer one.
  for (const char* key : order) {
    const std::size_t found = json.find(key);
    ASSERT_NE(found, std::string::npos) << key;
    EXPECT_GT(found, at) << key;
    at = found;
  }

  // Sample 3 of channel 2 lies at 6000 + 2 × 2 = 6004, and -2 is stored there as FE FF. Sample
  // 3000 of channel 8 takes the last two of the 8 × 3000 × 2 = 48000 bytes, so a short or shifted
  // block is noticed.
  LogSample(2, 3) = -2;
  LogSample(8, 3000) = 0x1234;
  ASSERT_TRUE(WriteLogBlock(dir + "sim_log.bin", error)) << error;
  std::ifstream log(dir + "sim_log.bin", std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(log)),
                                         std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 48000u);
  EXPECT_EQ(bytes[6000 + 4], 0xFE);
  EXPECT_EQ(bytes[6000 + 5], 0xFF);
  EXPECT_EQ(bytes[47998], 0x34);
  EXPECT_EQ(bytes[47999], 0x12);
}

// The same equations written out once more, apart from the program's code:
// a run of the loop must agree with them to within 1e-9.
namespace reference {

// Holds its own copy of all state and calls none of the program's functions, so a mistake in the
// program cannot cancel out in the comparison. The initial values must match the program's state
// after FreshStart; when a start value changes there, it has to change here too.
struct Model {
  // plant
  double level = 1.0, inflow = 0, outflow = 0, inlet = 100, outlet = 50, valve = 0, gauge = 0;
  double output = 0, error = 0, dsum = 0, capacity = 0;
  bool running = false;
  // constants
  double volume = 15, tc = 25, tg = 25, tv = 25, sample = 1, divider = 1;
  int curve = 0;  // 0 linear, 1 equal-percentage, 2 quick-opening
  // controller
  double bias = 40, setpoint = 55, manual = 0, previous = 0, xp = 100, ti = 200, td = 0, isum = 1;
  bool automatic = false;
  // loop and tape
  int logPasses = 0, stepPasses = 0, position = 1;
  bool recording = false, atEnd = false;
  std::vector<int> tape = std::vector<int>(8 * 3000, 0);

  // One plant step. The capacity and the gauge are updated even when the simulation is stopped, so
  // the gauge goes on approaching a level that stands still.
  void Plant() {
    capacity = volume * 10;
    if (running) {
      const double u = output;
      double v = u;
      // At 92 the polynomial gives about 99.9, close to the fully open 100 used above that point.
      if (curve == 2) v = u > 92 ? 100 : 2.237 * u - 0.0123 * u * u - 1.809;
      if (curve == 1) v = 1.74 * std::exp(0.0406 * u);
      valve += (v - valve) / tv;
      // Inlet and valve both at 100 give 0.02 × 100 × 100 = 200, the upper limit. The
      // equal-percentage curve reaches about 100.9 at full output, so the limit can take effect.
      inflow = std::clamp(0.02 * inlet * valve, 0.0, 200.0);
      // Uses the level from before this step; updating the level first would give slightly
      // different numbers and break the agreement.
      outflow = 0.0002 * outlet * level * level;
      level += (inflow - outflow) / capacity;
      if (level > 100) level = 100;
      if (level < 0) level = 1;
    }
    gauge += (level - gauge) / tg;
  }
  // One controller step. In automatic the manual value follows the output, so a change to manual
  // starts from where the output stands. In manual the output is copied from the manual value only
  // while the simulation runs, and the integral is emptied.
  void Controller() {
    if (automatic) {
      error = setpoint - gauge;
      const double p = error * 100 / xp;
      double d = 0;
      // Below a rate time of 1 the derivative is off, which also keeps the division by td away
      // from zero. The previous error is stored only in this branch and otherwise keeps its old
      // value.
      if (td >= 1) {
        d = 0.1 * xp * (error - previous);
        previous = error;
        dsum = (dsum + d) * (1 - 0.6 / td);
        d += dsum;
      }
      // The product of |p| and the error grows with the square of the error but keeps its sign.
      isum += std::fabs(p) * 0.006 * error / ti;
      // The sum enters u before it is limited or cleared. With ti at 200 or more it is emptied
      // after each step, yet that step's own contribution still counts.
      const double u = bias + p + isum + d;
      isum = std::clamp(isum, -1000.0, 1000.0);
      if (ti >= 200) isum = 0;
      output = std::clamp(output + (u - output) / tc, 0.0, 100.0);
      manual = output;
    } else if (running) {
      output = manual;
      isum = 0;
    }
  }
  // Records first and tests for the end afterwards, so the sample at 2999 and the end of the tape
  // belong to the same tick. The tape array counts from 0, hence position - 1.
  void Tick() {
    if (recording && !atEnd) {
      const double values[8] = {setpoint, level, gauge, error, output, inflow, outlet, outflow};
      for (int c = 0; c < 8; ++c) tape[c * 3000 + position - 1] = int(std::lround(values[c] * 3));
      ++position;
    }
    if (position >= 3000 && !atEnd) {
      atEnd = true;
      recording = false;
    }
  }
  // The order matters: the tick sees the values from before the step, and the controller sees the
  // gauge the plant has just updated.
  void Pass() {
    if (++logPasses > sample * divider) {
      Tick();
      logPasses = 0;
    }
    if (++stepPasses > divider) {
      Plant();
      Controller();
      stepPasses = 0;
    }
  }
};

}  // namespace reference

TEST(MainLoop, AgreesWithAnIndependentComputationOfTheEquations) {
  struct Scenario {
    const char* what;
    int curve;
    double xp, ti, td, simSpeed, sample;
  };
  const Scenario scenarios[] = {
      {"linear P only", 0, 100, 200, 0, 100, 1},
      {"equal-percentage PID", 1, 40, 30, 5, 50, 3},
      {"quick-opening PI, tight band", 2, 8, 12, 0, 100, 2},
      {"linear PID, slow", 0, 150, 80, 20, 40, 1},
  };
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.what);
    FreshStart();
    reference::Model m;
    const ValveCurve curves[] = {ValveCurve::kLinear, ValveCurve::kEqualPercent,
                                 ValveCurve::kQuickOpening};
    SelectValveCharacteristic(curves[sc.curve]);
    m.curve = sc.curve;
    // The chained assignments here and below give the program and the model the same number, so a
    // scenario cannot set up the two differently.
    Controller.XpValue = m.xp = sc.xp;
    Controller.ResetTime = m.ti = sc.ti;
    Controller.RateTime = m.td = sc.td;
    Constants.SimSpeed = sc.simSpeed;
    RecomputeStepDivider();
    // Worked out separately instead of copied from Constants, so the program's divider is checked
    // as well: speed 40 must give 3.
    m.divider = std::round(100 / sc.simSpeed);
    Constants.SampleTime = m.sample = sc.sample;
    Simulation.Running = m.running = true;
    RecordingOn = m.recording = true;

    // Manual first, then AUTO with a setpoint change and an outlet disturbance.
    Controller.ManualOutput = m.manual = 30;
    // Changes are made before the pass in both, so they take effect on the same step. In 12000
    // passes three scenarios reach the end of the tape; the second ticks every seventh pass, 1714
    // times, and is still recording.
    for (int pass = 1; pass <= 12000; ++pass) {
      if (pass == 2000) Controller.AutoMode = m.automatic = true;
      if (pass == 6000) Controller.Setpoint = m.setpoint = 35;
      if (pass == 9000) Simulation.OutletValveOpening = m.outlet = 80;
      MainLoopPass();
      m.Pass();
    }
    const SimulationState& s = Simulation;
    EXPECT_NEAR(s.TankLevel, m.level, 1e-9);
    EXPECT_NEAR(s.InflowRate, m.inflow, 1e-9);
    EXPECT_NEAR(s.OutflowRate, m.outflow, 1e-9);
    EXPECT_NEAR(s.ValvePosition, m.valve, 1e-9);
    EXPECT_NEAR(s.GaugeOutput, m.gauge, 1e-9);
    EXPECT_NEAR(s.ControllerOutput, m.output, 1e-9);
    EXPECT_NEAR(s.ControlError, m.error, 1e-9);
    EXPECT_NEAR(s.DerivativeSum, m.dsum, 1e-9);
    EXPECT_NEAR(Controller.IntegralSum, m.isum, 1e-9);
    EXPECT_NEAR(Controller.PreviousError, m.previous, 1e-9);
    EXPECT_NEAR(Controller.ManualOutput, m.manual, 1e-9);
    EXPECT_EQ(TapePosition, m.position);
    EXPECT_EQ(TapeAtEnd, m.atEnd);
    // A value within 1e-9 of a half count may round either way: one count off
    // in a few samples at most, never more.
    int far = 0, offByOne = 0;
    for (int c = 1; c <= kChannels; ++c) {
      for (int k = 1; k <= kTapeLength; ++k) {
        // LogSample counts channels and positions from 1, the model's array from 0: channel 2,
        // position 1 is element 3000.
        const int d = std::abs(LogSample(c, k) - m.tape[(c - 1) * 3000 + k - 1]);
        far += d > 1;
        offByOne += d == 1;
      }
    }
    EXPECT_EQ(far, 0);
    EXPECT_LE(offByOne, 2);
  }
}
