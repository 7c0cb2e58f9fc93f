#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "archive/project_file.h"
#include "config/texts.h"
#include "tests/support/harness.h"
#include "tests/support/simulation_support.h"

namespace {

SampleBlock Block;

// The lines go on a printed page of 80 columns as well as to the terminal.
void ExpectPrintable(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;
}

void ClearBlock() { std::memset(Block, 0, sizeof Block); }

// Fills samples 1..length of a channel from a function of the sample index,
// as counts (value × 3 rounded).
void FillChannel(int channel, int length, const std::function<double(int)>& value) {
  for (int k = 1; k <= length; ++k) Block[channel - 1][k - 1] = SampleFor(value(k));
}

std::vector<std::string> CsvLines(const std::string& csv) {
  std::vector<std::string> lines;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<double> Fields(const std::string& line) {
  std::vector<double> v;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) v.push_back(std::stod(f));
  return v;
}

// Runs the real loop's pass counting: the plant, the controller and the
// logger, from the state as it stands, until the tape ends or passes run out.
void RunPasses(int passes) {
  for (int i = 0; i < passes && !TapeAtEnd; ++i) CountPass();
}

// A tank at rest with the controller in manual at OUT u: the level where the
// inflow 0.02 × inlet × u equals the outflow 0.0002 × outlet × level².
double SteadyLevel(double u) {
  return std::sqrt(0.02 * Simulation.InletValveOpening * u /
                   (0.0002 * Simulation.OutletValveOpening));
}

void StartManualAt(double u) {
  FreshStart();
  Simulation.Running = true;
  Controller.AutoMode = false;
  Controller.ManualOutput = u;
  Simulation.ControllerOutput = u;
  Simulation.ValvePosition = u;
  Simulation.TankLevel = Simulation.GaugeOutput = SteadyLevel(u);
  RecordingOn = true;
}

// A step test of OUT from `from` to `to`, the step after samplesBefore
// samples, the tape run to its end; lags of the valve and the gauge in steps.
void RecordStepTest(double from, double to, int samplesBefore, double lags = 25.0) {
  StartManualAt(from);
  Constants.ValveTimeConstant = Constants.GaugeTimeConstant = lags;
  RunPasses(2 * samplesBefore);
  Controller.ManualOutput = to;
  RunPasses(2 * kTapeLength);
}

// The analysis speaks the catalogue's language: English unless a test says.
class RecordingFile : public ::testing::Test {
 protected:
  void SetUp() override { FillEnglishTexts(); }
};
class StepResponse : public RecordingFile {};
class StepTest : public RecordingFile {};

}  // namespace

TEST_F(RecordingFile, TimeBaseIsTheLoopsOwnCounting) {
  // The logger's ticks and the steps as the real loop counts them.
  const double settings[][2] = {{1, 1}, {1, 2}, {3, 2}, {2.5, 1}, {1, 100}, {0.5, 0.2}};
  for (const auto& s : settings) {
    SCOPED_TRACE(testing::Message() << "SampleTime " << s[0] << " StepDivider " << s[1]);
    FreshStart();
    Constants.SampleTime = s[0];
    Constants.StepDivider = s[1];
    SanitiseSystemConstants();
    std::vector<std::uint64_t> ticks, steps;
    for (int pass = 1; pass <= 2000; ++pass) {
      const auto t = LoggingTicks, st = Steps;
      CountPass();
      if (LoggingTicks != t) ticks.push_back(pass);
      if (Steps != st) steps.push_back(pass);
    }
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(static_cast<int>(ticks[2] - ticks[1]), PassesPerSample(Constants));
    EXPECT_EQ(static_cast<int>(ticks[0]), PassesPerSample(Constants));
    EXPECT_EQ(static_cast<int>(steps[1] - steps[0]), PassesPerStep(Constants));
  }
  SystemConstants defaults;
  EXPECT_DOUBLE_EQ(SecondsPerSample(defaults), 0.06);  // every second pass at 100/3 a second
  EXPECT_DOUBLE_EQ(StepsPerSample(defaults), 1.0);
}

TEST_F(RecordingFile, CsvDecodesCountsExactlyAndLeavesTheUnwrittenTapeOut) {
  ClearBlock();
  // Sample 2 is 0 in every channel: inside the recording it stays.
  const std::int16_t counts[kChannels][3] = {{165, 0, 167}, {-1, 0, -3}, {0, 0, 0},     {300, 0, 1},
                                             {0, 0, 2},     {600, 0, 0}, {150, 0, 150}, {0, 0, 0}};
  for (int c = 0; c < kChannels; ++c) {
    for (int k = 0; k < 3; ++k) Block[c][k] = counts[c][k];
  }
  SystemConstants c;
  c.SampleTime = 3.0;
  c.StepDivider = 2.0;  // 7 passes a sample = 0.21 s
  const std::vector<std::string> lines = CsvLines(RecordingCsv(Block, c));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "sample,time_s,setpoint_pct,level_pct,gauge_pct,error_pct,controller_out_pct,"
            "inflow_lpm,outlet_valve_pct,outflow_lpm");
  EXPECT_EQ(lines[1], "1,0.00,55.0000,-0.3333,0.0000,100.0000,0.0000,200.0000,50.0000,0.0000");
  EXPECT_EQ(lines[2], "2,0.21,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000");
  EXPECT_EQ(lines[3], "3,0.42,55.6667,-1.0000,0.0000,0.3333,0.6667,0.0000,50.0000,0.0000");

  // A full tape: every value reads back as its counts, the last time exact.
  for (int ch = 0; ch < kChannels; ++ch) {
    for (int k = 0; k < kTapeLength; ++k)
      Block[ch][k] = static_cast<std::int16_t>((k * 7 + ch * 13) % 901 - 300);
  }
  const std::vector<std::string> full = CsvLines(RecordingCsv(Block, SystemConstants{}));
  ASSERT_EQ(full.size(), 1u + kTapeLength);
  for (int k = 1; k <= kTapeLength; k += 149) {
    const std::vector<double> f = Fields(full[k]);
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0], k);
    for (int ch = 0; ch < kChannels; ++ch) EXPECT_EQ(std::lround(f[2 + ch] * 3), Block[ch][k - 1]);
  }
  EXPECT_EQ(full.back().substr(0, full.back().find(',', 5)), "3000,179.94");

  ClearBlock();
  EXPECT_EQ(CsvLines(RecordingCsv(Block, c)).size(), 1u);  // the header alone
}

TEST_F(RecordingFile, InfoNamesConstantsCharacteristicLengthAndDuration) {
  ClearBlock();
  Block[kLevelChannel - 1][1499] = 3;  // samples 1..1500 recorded
  SystemConstants c;
  c.GaugeTimeConstant = 12.0;
  ValveCharacteristic curve;
  curve.CharLinear = false;
  curve.CharQuickOpening = true;
  const std::string info = RecordingInfo("RUN1.KDZ", Block, c, curve);
  for (const char* line : {
           "Project file:             RUN1.KDZ\n",
           "Valve characteristic:     quick-opening\n",
           "Tank volume:              15\n",
           "Gauge time constant:      12 steps (1.2 s on the panel)\n",
           "Simulation speed:         100 %\n",
           "Samples:                  one every 2 passes = 0.06 s at the default pass rate\n",
           "                          1 simulation step between samples\n",
           "Recorded:                 1500 of 3000 samples\n",
           "Duration:                 89.94 s from the first sample to the last\n",
       }) {
    EXPECT_NE(info.find(line), std::string::npos) << line << "in\n" << info;
  }
  curve.CharLinear = true;
  ClearBlock();
  const std::string empty = RecordingInfo("E.KDZ", Block, c, curve);
  EXPECT_NE(empty.find("flags 1 0 1 (damaged: the program takes it as linear)"), std::string::npos);
  EXPECT_NE(empty.find("Recorded:                 nothing: every sample of the tape is 0\n"),
            std::string::npos);
}

// A setpoint step at sample 101 from 30 % to 60 % and a level that ramps by
// 1 % a sample to 66 %, falls back by 1/3 % a sample to 60 % and stays: every
// figure follows by hand. Mirrored, the step goes down.
TEST_F(StepResponse, KnownByConstruction) {
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    ClearBlock();
    const double base = sign > 0 ? 30.0 : 80.0;
    FillChannel(kSetpointChannel, 400, [&](int k) { return k < 101 ? base : base + sign * 30; });
    FillChannel(kLevelChannel, 400, [&](int k) {
      const double rise = k <= 101 ? 0 : k <= 137 ? k - 101 : k <= 155 ? 36 - (k - 137) / 3.0 : 30;
      return base + sign * rise;
    });
    FillChannel(kOutputChannel, 400, [](int k) { return 40.0 + 0.01 * k; });  // AUTO
    const StepAnalysis a = AnalyseRecording(Block, SystemConstants{});
    const StepFigures& f = a.figures;
    ASSERT_TRUE(f.found) << f.why;
    EXPECT_FALSE(a.model.found);
    EXPECT_EQ(f.stepIndex, 101);
    EXPECT_DOUBLE_EQ(f.finalLevel, base + sign * 30);
    EXPECT_NEAR(f.riseTime, 24 * 0.06, 1e-9);        // 33 % at +3, 57 % at +27
    EXPECT_NEAR(f.overshoot, 20.0, 1e-9);            // 6 of 30
    EXPECT_NEAR(f.settlingTime, 52.2 * 0.06, 1e-9);  // 60.6 % at 16.2 past the peak
    EXPECT_TRUE(f.settled);
    EXPECT_TRUE(f.settledToSetpoint);  // the final level is the setpoint
    EXPECT_NEAR(f.settlingToSetpoint, f.settlingTime, 1e-9);
    EXPECT_NEAR(f.offset, 0.0, 1e-9);
    EXPECT_NEAR(f.iae, (450 + 18 + 54) * 0.06, 1e-9);  // the three triangles of |error|
    EXPECT_FALSE(f.movingBefore);
  }
}

// Settling to the setpoint: a level climbing a count a sample from 30 %
// to its final value, against a setpoint stepped to 30 + step at sample
// 101. The band is 2 % of the step, or half a count where that is wider;
// a level that settles a count beside the setpoint settles to its final
// level but not to the setpoint.
TEST_F(StepResponse, SettlingIsMeasuredToTheSetpoint) {
  struct Case {
    const char* name;
    double step, final;
    int blipAt;  // 0: none; else one sample a count above the final level
    bool settled, settledToSetpoint, atResolution;
    double samples;  // from the step to the entry into the setpoint's band
  };
  const Case cases[] = {
      {"on the setpoint", 10, 40, 0, true, true, false, 28.4},
      {"a count short", 10, 119 / 3.0, 0, true, false, false, 0},
      {"3 % on the setpoint's count", 3, 33, 0, true, true, true, 7.5},
      {"3 % a count short", 3, 98 / 3.0, 0, true, false, true, 0},
      {"out of the band near the end", 10, 40, 395, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBlock();
    FillChannel(kSetpointChannel, 400, [&](int k) { return k < 101 ? 30.0 : 30.0 + c.step; });
    FillChannel(kLevelChannel, 400, [&](int k) {
      if (k == c.blipAt) return c.final + 1 / 3.0;
      return std::min(c.final, 30.0 + std::max(0, k - 100) / 3.0);
    });
    FillChannel(kOutputChannel, 400, [](int k) { return 40.0 + 0.01 * k; });
    const StepFigures f = FindStepFigures(Block, 1, 400, 0.06);
    ASSERT_TRUE(f.found) << f.why;
    EXPECT_NEAR(f.band, std::max(0.02 * c.step, 0.5 / 3.0), 1e-12);
    EXPECT_EQ(f.bandAtResolution, c.atResolution);
    EXPECT_EQ(f.settled, c.settled);
    EXPECT_EQ(f.settledToSetpoint, c.settledToSetpoint);
    if (c.settledToSetpoint) {
      EXPECT_NEAR(f.settlingToSetpoint, c.samples * 0.06, 1e-9);
    }
    EXPECT_NEAR(f.offset, 30.0 + c.step - f.finalLevel, 1e-12);
  }
}

// A first-order response with time constant T that stops at 80 % of the
// setpoint step: no overshoot, a rise time of T ln 9, settling T ln 50 and
// the offset left by proportional action.
TEST_F(StepResponse, FirstOrderWithOffset) {
  ClearBlock();
  const double T = 60.0;
  FillChannel(kSetpointChannel, 2000, [](int k) { return k < 201 ? 20.0 : 80.0; });
  FillChannel(kLevelChannel, 2000, [&](int k) {
    return k <= 200 ? 20.0 : 20.0 + 48.0 * (1.0 - std::exp(-(k - 200) / T));
  });
  FillChannel(kOutputChannel, 2000, [](int k) { return 30.0 + 0.002 * k; });
  SystemConstants c;
  c.SampleTime = 2.0;  // 3 passes a sample
  const double s = 0.09;
  const StepFigures f = AnalyseRecording(Block, c).figures;
  ASSERT_TRUE(f.found) << f.why;
  // Counts are 1/3 %; read through the middles of the count steps, the rise
  // time holds to half a sample.
  EXPECT_NEAR(f.riseTime, T * std::log(9.0) * s, 0.5 * s);
  EXPECT_EQ(f.overshoot, 0.0);
  EXPECT_NEAR(f.settlingTime, (T * std::log(50.0) + 1.0) * s, 8.0 * s);
  EXPECT_NEAR(f.offset, 12.0, 0.01);
  EXPECT_FALSE(f.settledToSetpoint);
  // The error integrates to 12 % for the whole stretch plus 48 % × T for the
  // part that decays.
  EXPECT_NEAR(f.iae, (12.0 * 1799 + 48.0 * T) * s, 0.01 * f.iae);
}

TEST_F(StepTest, ATankThatRunsFullGivesNoModel) {
  RecordStepTest(40.0, 60.0, 200);  // would settle at 110 %
  const StepAnalysis a = AnalyseRecording(LogBuffer, Constants);
  EXPECT_FALSE(a.model.found);
  EXPECT_TRUE(a.model.unusable);
  EXPECT_TRUE(a.model.atTop);
  EXPECT_TRUE(a.Trouble());
  const std::vector<std::string> lines = AnalysisLines(a);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "No usable model: the tank ran full (level 100 %) during the test."),
            lines.end());
  ExpectPrintable(lines);
}

TEST_F(StepResponse, ALevelStillMovingBeforeTheStepIsPointedOut) {
  ClearBlock();
  FillChannel(kSetpointChannel, 400, [](int k) { return k < 101 ? 50.0 : 60.0; });
  // Still climbing 0.1 % a sample when the setpoint steps: 2 % over the 20
  // samples before, a fifth of the change.
  FillChannel(kLevelChannel, 400, [](int k) { return k <= 100 ? 40.0 + 0.1 * k : 60.0; });
  const StepAnalysis a = AnalyseRecording(Block, SystemConstants{});
  ASSERT_TRUE(a.figures.found);
  EXPECT_TRUE(a.figures.movingBefore);
  const std::vector<std::string> lines = AnalysisLines(a);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "  The level was still moving before the step: take these with care."),
            lines.end());
}

TEST_F(StepResponse, NoUsableStepIsSaidPlainly) {
  struct Case {
    const char* name;
    std::function<void()> fill;
    const char* why;  // the start of the figures' reason
  };
  const Case cases[] = {
      {"empty", [] {}, "Nothing was recorded"},
      {"short", [] { FillChannel(kLevelChannel, 12, [](int) { return 50.0; }); },
       "The recording is too short"},
      {"flat",
       [] {
         FillChannel(kSetpointChannel, 500, [](int) { return 55.0; });
         FillChannel(kLevelChannel, 500, [](int) { return 54.0; });
       },
       "The setpoint does not change"},
      {"tiny",
       [] {
         FillChannel(kSetpointChannel, 500, [](int k) { return k < 200 ? 55.0 : 55.5; });
         FillChannel(kLevelChannel, 500, [](int) { return 54.0; });
       },
       "The setpoint never changes by 1 %"},
      {"at the end",
       [] {
         FillChannel(kSetpointChannel, 500, [](int k) { return k < 495 ? 55.0 : 65.0; });
         FillChannel(kLevelChannel, 500, [](int) { return 54.0; });
       },
       "The recording ends too soon"},
      {"level stands",
       [] {
         FillChannel(kSetpointChannel, 500, [](int k) { return k < 200 ? 55.0 : 65.0; });
         FillChannel(kLevelChannel, 500, [](int) { return 54.0; });
       },
       "The level hardly followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBlock();
    c.fill();
    const StepAnalysis a = AnalyseRecording(Block, SystemConstants{});
    EXPECT_FALSE(a.Usable());
    EXPECT_EQ(a.figures.why.rfind(c.why, 0), 0u) << a.figures.why;
    const std::vector<std::string> lines = AnalysisLines(a);
    ASSERT_FALSE(lines.empty());
    ExpectPrintable(lines);
    EXPECT_EQ(lines[0], "No usable step.");
    EXPECT_EQ(lines[1], a.figures.why);
  }
  // The report's page looks at the stretch it shows, and says so.
  ClearBlock();
  FillChannel(kSetpointChannel, 500, [](int k) { return k < 50 ? 50.0 : 55.0; });
  FillChannel(kLevelChannel, 500, [](int) { return 54.0; });
  const StepAnalysis stretch = AnalyseSteps(Block, SystemConstants{}, 100, 400);
  EXPECT_FALSE(stretch.wholeRecording);
  EXPECT_EQ(stretch.figures.why, "The setpoint does not change in the stretch shown.");
  EXPECT_EQ(stretch.model.why, "OUT does not change in the stretch shown.");
}

// An open-loop step test made by the simulator itself: OUT from 25 % to 30 %
// in manual, small valve and gauge lags behind the tank's own.
TEST_F(StepTest, FitsWhatThePlantsEquationsGive) {
  RecordStepTest(25.0, 30.0, 200, 5.0);
  ASSERT_TRUE(TapeAtEnd);

  // What the plant's equations give. Gain: the two levels at rest. Time: the
  // level balance C dL/dt = inflow - k L^2 runs as L1 tanh(k L1 t / C + c), so
  // 63 % of the way takes C / (k L1) (atanh x63 - atanh x0), x = L / L1.
  // (Linearised about the middle level it would be C / (k (L0 + L1)), 101
  // steps, 2 % more.)
  const double low = SteadyLevel(25.0), high = SteadyLevel(30.0);
  const double k = 0.0002 * Simulation.OutletValveOpening, C = Constants.TankVolume * 10.0;
  const double x0 = low / high, x63 = x0 + (1.0 - std::exp(-1.0)) * (1.0 - x0);
  const double tankSteps = C / (k * high) * (std::atanh(x63) - std::atanh(x0));
  const StepAnalysis a = AnalyseRecording(LogBuffer, Constants);
  const StepModel& m = a.model;
  ASSERT_TRUE(m.found) << m.why;
  EXPECT_FALSE(a.figures.found);
  EXPECT_EQ(m.stepIndex, 202);  // a sample holds the values from before its pass's step
  EXPECT_NEAR(m.gain, (high - low) / 5.0, 0.02 * (high - low) / 5.0);
  EXPECT_NEAR(m.timeConstantSteps, tankSteps, 0.04 * tankSteps);
  // The two lags of 5 steps: a dead time a little short of their sum, since
  // a model of one lag takes part of the second lag into its time constant.
  EXPECT_GT(m.deadTimeSteps, 0.6 * 10.0);
  EXPECT_LT(m.deadTimeSteps, 1.1 * 10.0);
  EXPECT_NEAR(m.timeConstant, m.timeConstantSteps * 0.06, 1e-9);
  EXPECT_LT(m.residualShare, 2.0);
  EXPECT_FALSE(m.unsettled);
  EXPECT_FALSE(m.atTop);
  EXPECT_TRUE(m.tunable);
  ExpectPrintable(AnalysisLines(a));
}

// The chain a student follows: a step test at the default lags, the PI
// settings it suggests typed in, then a setpoint step in AUTO that settles
// without much overshoot.
TEST_F(StepTest, SuggestedSettingsControlTheTank) {
  RecordStepTest(25.0, 30.0, 300);
  const StepModel m = AnalyseRecording(LogBuffer, Constants).model;
  ASSERT_TRUE(m.found) << m.why;
  ASSERT_TRUE(m.tunable);
  EXPECT_LT(m.residualShare, 3.0);
  // Three lags of 25 steps behind the tank: dead time and a longer lag.
  EXPECT_GT(m.deadTimeSteps, 25.0);
  EXPECT_LT(m.deadTimeSteps, 60.0);
  EXPECT_FALSE(m.pi.clamped);

  for (const FaceplateSettings& s : {m.pi, m.pid}) {
    SCOPED_TRACE(testing::Message() << "Xp " << s.xp << " RESET " << s.reset << " RATE " << s.rate);
    StartManualAt(30.0);
    RecordingOn = false;
    Controller.XpValue = s.xp;
    Controller.ResetTime = s.reset;
    Controller.RateTime = s.rate;
    Controller.Setpoint = SteadyLevel(30.0);
    Controller.ControllerBias = 30.0;
    Controller.AutoMode = true;
    RunPasses(2 * 1000);
    RecordingOn = true;
    RunPasses(2 * 100);
    Controller.Setpoint += m.referenceError;
    RunPasses(2 * kTapeLength);
    const StepAnalysis a = AnalyseRecording(LogBuffer, Constants);
    ExpectPrintable(AnalysisLines(a));
    const StepFigures& f = a.figures;
    ASSERT_TRUE(f.found) << f.why;
    EXPECT_TRUE(f.settled);
    EXPECT_LT(f.overshoot, 25.0);
    EXPECT_LT(std::fabs(f.offset), 0.1 * m.referenceError);
  }
}

TEST_F(StepTest, SettingsFollowTheRuleAndTheFaceplatesRange) {
  StepModel m;
  m.gain = 2.0;
  m.timeConstantSteps = 100.0;
  m.deadTimeSteps = 10.0;
  m.controllerLagSteps = 1.0;  // no output lag
  m.referenceError = 5.0;
  SuggestSettings(m);
  ASSERT_TRUE(m.tunable);
  // SIMC, tau_c = theta: Kc = 100 / (2 × 20) = 2.5, Ti = min(100, 80) = 80.
  EXPECT_NEAR(m.pi.xp, 40.0, 1e-9);
  EXPECT_NEAR(m.pi.reset, 0.006 * 5.0 * 80.0, 1e-9);
  EXPECT_EQ(m.pi.rate, 0.0);
  // No second lag: the PID is the PI.
  EXPECT_NEAR(m.pid.xp, 40.0, 1e-9);
  EXPECT_EQ(m.pid.rate, 0.0);

  m.controllerLagSteps = 21.0;
  SuggestSettings(m);
  const double lag = -1.0 / std::log(1.0 - 1.0 / 21.0);  // about 20.5 steps
  // PI: half the lag to the time constant, half to the dead time.
  EXPECT_NEAR(m.pi.xp, 100.0 / ((100 + lag / 2) / (2.0 * (lag + 10 + lag / 2))), 1e-9);
  EXPECT_NEAR(m.tauC, lag, 1e-9);
  // PID: the lag is cancelled by the derivative; ideal form, RATE on Xp.
  // The dead time is shorter than the lag: tau_c is the lag.
  const double kc = 100.0 / (2.0 * (lag + 10)), ti = 100.0, td = lag;
  const double kcIdeal = kc * (1 + td / ti), tdIdeal = ti * td / (ti + td);
  EXPECT_NEAR(m.pid.xp, 100.0 / kcIdeal, 1e-9);
  EXPECT_NEAR(m.pid.reset, 0.006 * 5.0 * (ti + td), 1e-9);
  EXPECT_NEAR(m.pid.rate, 6.0 * kcIdeal * tdIdeal / m.pid.xp, 1e-9);
  // A dead time fitted as nothing: tau_c stays at the lag, not at a gain
  // without end.
  m.deadTimeSteps = 0.0;
  SuggestSettings(m);
  EXPECT_NEAR(m.tauC, lag, 1e-9);
  EXPECT_NEAR(m.pid.xp, 100.0 / (kc * (lag + 10) / lag * (1 + td / std::min(100.0, 4 * lag))),
              1e-9);
  m.deadTimeSteps = 10.0;

  m.gain = 1000.0;  // Xp would be far beyond 999
  SuggestSettings(m);
  EXPECT_EQ(m.pi.xp, 999.0);
  EXPECT_TRUE(m.pi.clamped);
  m.gain = -1.0;
  SuggestSettings(m);
  EXPECT_FALSE(m.tunable);
}

// Every figure text has the same number conversions in both languages, and
// the Swedish lines fit the page as the English ones do.
TEST_F(StepTest, TheFiguresReadInSwedishToo) {
  // The conversions in order: %% and %.Nf, and a lone % of a plain text.
  auto conversions = [](std::string_view text) {
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') continue;
      std::size_t end = i + 1;
      while (end < text.size() && (text[end] == '.' || std::isdigit(text[end]))) ++end;
      const bool conversion = end < text.size() && (text[end] == 'f' || text[end] == '%');
      found += conversion ? std::string(text.substr(i, end - i + 1)) + " " : "% ";
      if (conversion) i = end;
    }
    return found;
  };
  int keys = 0;
  for (const CatalogueKey& key : TextCatalogueKeys()) {
    if (std::string_view(key.name).rfind("TxtFig", 0) != 0) continue;
    ++keys;
    EXPECT_EQ(conversions(key.english), conversions(key.swedish)) << key.name;
  }
  EXPECT_GT(keys, 40);

  RecordStepTest(25.0, 30.0, 300);
  FillSwedishTexts();
  const std::vector<std::string> lines = AnalysisLines(AnalyseRecording(LogBuffer, Constants));
  ExpectPrintable(lines);
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[2], Utf8ToCp437Lossy("Stegprov vid 18.06 s (sampel 302): OUT från 25.0 % till "
                                       "30.0 % i manuellt."));
  EXPECT_EQ(lines[4].rfind(Utf8ToCp437Lossy("  Förstärkning     1."), 0), 0u) << lines[4];
  FillEnglishTexts();
}

// A row is never printed under a heading its figures contradict: a search
// whose best misses the goal says so above the row, with its overshoot.
TEST_F(StepTest, ARowThatMissesTheGoalIsSaidToMissIt) {
  RecordStepTest(18.0, 23.0, 100);
  StepAnalysis a = AnalyseRecording(LogBuffer, Constants);
  ASSERT_TRUE(a.refined.found && a.refined.meetsGoal) << a.refined.why;
  const std::string row = "  PI   Xp ";
  // The line above the refined PI row.
  auto before = [&](const std::vector<std::string>& lines) {
    bool refined = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      refined = refined || lines[i].rfind("Refined on", 0) == 0;
      if (refined && lines[i].rfind(row, 0) == 0) return lines[i - 1];
    }
    return std::string();
  };
  EXPECT_EQ(before(AnalysisLines(a)).find("No setting meets"), std::string::npos);
  a.refined.meetsGoal = false;
  a.refined.prediction.figures.overshoot = 23.4;
  const std::vector<std::string> lines = AnalysisLines(a);
  EXPECT_EQ(before(lines), "  No setting meets the goal; the nearest found, overshoot 23.4 %:");
  ExpectPrintable(lines);
}

// A gauge output that is a first-order lag behind a dead time, by
// construction, for time constants short and long against the dead time:
// the fit finds both, and the gain, through the counts' rounding.
TEST_F(StepTest, RecoversAModelKnownByConstruction) {
  const double cases[][2] = {{3, 900}, {30, 7.3}, {100, 200}, {600, 40}, {100, 0}};
  for (const auto& c : cases) {
    const double tau = c[0], theta = c[1];
    SCOPED_TRACE(testing::Message() << "tau " << tau << " theta " << theta);
    ClearBlock();
    FillChannel(kSetpointChannel, kTapeLength, [](int) { return 50.0; });
    FillChannel(kOutputChannel, kTapeLength, [](int k) { return k < 201 ? 25.0 : 35.0; });
    FillChannel(kGaugeChannel, kTapeLength, [&](int k) {
      const double t = k - 201 - theta;
      return 40.0 + (t > 0 ? 30.0 * (1.0 - std::exp(-t / tau)) : 0.0);
    });
    const StepModel m = AnalyseRecording(Block, SystemConstants{}).model;
    ASSERT_TRUE(m.found) << m.why;
    EXPECT_NEAR(m.gain, 3.0, 0.005 * 3.0);
    EXPECT_NEAR(m.timeConstantSteps, tau, std::max(0.05, 0.005 * tau));
    EXPECT_NEAR(m.deadTimeSteps, theta, 0.2);
    EXPECT_LT(m.residualShare, 0.5);
  }
}

// A file may hold any real up to 2^127 and any samples: nothing of it may
// overflow an int (the sanitizer run catches what this build cannot see).
TEST_F(RecordingFile, HugeConstantsAndEndlessLagsStayDefined) {
  SystemConstants huge;
  huge.SampleTime = huge.StepDivider = 1.5e38;
  EXPECT_EQ(PassesPerSample(huge), 2147483647);
  EXPECT_EQ(PassesPerStep(huge), 2147483647);
  ClearBlock();
  FillChannel(kLevelChannel, 3000, [](int) { return 50.0; });
  EXPECT_NE(RecordingInfo("H.KDZ", Block, huge, ValveCharacteristic{}).find("2147483647 passes"),
            std::string::npos);
  // The fuzzer's find: a step of OUT that the best fit follows with a lag of
  // some 10^10 samples.
  ProjectRecord record;
  std::string error;
  ASSERT_TRUE(DecodeProjectRecord(
      ReadFile(KORVIDAZ_SOURCE_DIR "/fuzz/project_file/corpus/analysis-endless-lag"), record,
      error))
      << error;
  const StepAnalysis a = AnalyseRecording(record.LogBuffer, RecordConstants(record));
  EXPECT_FALSE(AnalysisLines(a).empty());
}
