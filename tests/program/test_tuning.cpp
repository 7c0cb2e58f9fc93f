// Tuning advice checked end to end: a step test made by the program, the
// settings `--analyse --step S` prints typed into the running program, and
// the response it records against the prediction printed beside them; and
// the recordings that must get a diagnosis or no model instead of figures.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/closed_loop.h"
#include "analysis/step_response.h"
#include "archive/project_file.h"
#include "platform/files/write_file.h"
#include "simulation/plant.h"
#include "tests/support/harness.h"
#include "tests/support/simulation_support.h"

namespace {

void RunPasses(int passes) {
  for (int i = 0; i < passes && !TapeAtEnd; ++i) CountPass();
}

// The program at rest in manual at OUT u, recording.
void StartManualAt(double u) {
  Simulation.Running = true;
  Controller.AutoMode = false;
  Controller.ManualOutput = Simulation.ControllerOutput = u;
  Simulation.ValvePosition = ValveTarget(u);
  Simulation.TankLevel = Simulation.GaugeOutput =
      RestingLevel(InflowFor(Simulation.InletValveOpening, Simulation.ValvePosition),
                   Simulation.OutletValveOpening);
  RecordingOn = true;
}

struct Plant {
  const char* name;
  double volume, valveLag, gaugeLag, controllerLag;
  ValveCurve curve;
  double outFrom, outTo;  // the step test
};

const Plant kPlants[] = {
    {"default", 15, 25, 25, 25, ValveCurve::kLinear, 18, 23},
    {"tank 5, lags 40 60 10", 5, 40, 60, 10, ValveCurve::kLinear, 18, 23},
    {"equal-percentage", 15, 25, 25, 25, ValveCurve::kEqualPercent, 55, 60},
    {"quick-opening", 15, 25, 25, 25, ValveCurve::kQuickOpening, 8, 11},
};

void SetUpPlant(const Plant& p) {
  Constants.TankVolume = p.volume;
  Constants.ValveTimeConstant = p.valveLag;
  Constants.GaugeTimeConstant = p.gaugeLag;
  Constants.ControllerTimeConstant = p.controllerLag;
  SelectValveCharacteristic(p.curve);
}

// A step test of OUT recorded by the program's own loop to the tape's end,
// saved as a project file.
std::string RecordStepTest(const Plant& p, const std::string& dir) {
  FreshStart();
  SetUpPlant(p);
  StartManualAt(p.outFrom);
  RunPasses(200);
  Controller.ManualOutput = p.outTo;
  RunPasses(2 * kTapeLength);
  ProjectRecord record;
  RecordFromState(record);
  const std::string path = dir + "/TEST.KDZ";
  std::string error;
  EXPECT_TRUE(WriteBytesToFile(path, EncodeProjectRecord(record), error)) << error;
  return path;
}

struct Printed {
  double xp = 0, reset = 0, rate = 0;
  double rise = 0, overshoot = 0, settling = 0;
  int clicks[3] = {0, 0, 0};  // Xp, RESET, RATE; negative: the right button
  bool found = false;
};

// The refined row and its predicted figures as --analyse prints them.
Printed ReadRefined(const std::string& out) {
  Printed p;
  const std::size_t at = out.find("\n  New  Xp ");
  if (at == std::string::npos) return p;
  const std::string row = out.substr(at + 1);
  p.found =
      std::sscanf(row.c_str(), "  New  Xp %lf RESET %lf RATE %lf", &p.xp, &p.reset, &p.rate) >= 2;
  const std::size_t predicted = row.find("predicted: ");
  p.found = p.found && predicted != std::string::npos &&
            std::sscanf(row.c_str() + predicted,
                        "predicted: rise %lf s, overshoot %lf %%, settling %lf s", &p.rise,
                        &p.overshoot, &p.settling) == 3;
  const std::size_t by = row.find(", RATE 0 by ");
  p.found = p.found && by != std::string::npos &&
            std::sscanf(row.c_str() + by, ", RATE 0 by %d, %d and %d clicks", &p.clicks[0],
                        &p.clicks[1], &p.clicks[2]) == 3;
  return p;
}

std::string Real(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// The faceplate opened (CONTROLLER) and its GAIN, RESET and RATE buttons
// clicked as printed, from their start values.
std::string Clicks(const Printed& s) {
  std::string script = "click 120 18\nwait 2\n";
  const int y[3] = {208, 228, 248};
  for (int b = 0; b < 3; ++b) {
    for (int n = 0; n < std::abs(s.clicks[b]); ++n) {
      script += "click 67 " + std::to_string(y[b]) + (s.clicks[b] < 0 ? " right\n" : "\n");
    }
  }
  return script + "state typed.json\n";
}

// The program at the rest the prediction starts from, the settings set as
// printed (or clicked), AUTO, and after 50 samples the setpoint step; the
// tape logged.
std::string TypedInScript(const Plant& p, const PlantAtRest& rest, const Printed& s, double step,
                          bool click) {
  const char* curve = p.curve == ValveCurve::kLinear         ? "CharLinear"
                      : p.curve == ValveCurve::kEqualPercent ? "CharEqualPercent"
                                                             : "CharQuickOpening";
  std::string script = kToProcessScreen;
  auto set = [&](const char* name, double v) {
    script += "set " + std::string(name) + " " + Real(v) + "\n";
  };
  set("TankVolume", p.volume);
  set("ValveTimeConstant", p.valveLag);
  set("GaugeTimeConstant", p.gaugeLag);
  set("ControllerTimeConstant", p.controllerLag);
  script += "set " + std::string(curve) + " true\n";
  set("InletValveOpening", rest.inlet);
  set("OutletValveOpening", rest.outlet);
  set("TankLevel", rest.level);
  set("GaugeOutput", rest.level);
  set("ValvePosition", ValveTarget(rest.out, rest.characteristic));
  set("ControllerOutput", rest.out);
  set("ManualOutput", rest.out);
  set("ControllerBias", rest.out);
  set("IntegralSum", 0);
  set("PreviousError", 0);
  set("DerivativeSum", 0);
  set("Setpoint", rest.level);
  if (click) {
    script += Clicks(s);
  } else {
    set("XpValue", s.xp);
    set("ResetTime", s.reset);
    set("RateTime", s.rate);
  }
  script += "set AutoMode true\nset Running true\nset RecordingOn true\nwait 100\n";
  set("Setpoint", rest.level + step);
  script += "wait 6000\nlog tape.bin\nquit\n";
  return script;
}

void PrintTo(const Plant& plant, std::ostream* out) { *out << plant.name; }

class Tuning : public ::testing::TestWithParam<Plant> {};

TEST_P(Tuning, RefinedSettingsTypedInGiveThePredictedResponse) {
  const Plant& plant = GetParam();
  const std::string dir = MakeTempDir("tuning");
  const std::string file = RecordStepTest(plant, dir);
  ProjectRecord record;
  std::string error;
  ASSERT_TRUE(DecodeProjectRecord(ReadFile(file), record, error)) << error;
  const SystemConstants constants = RecordConstants(record);
  const PlantAtRest rest =
      FindPlantAtRest(record.LogBuffer, constants, RecordCharacteristic(record), 2950, 2999);
  ASSERT_TRUE(rest.found) << rest.why;

  for (const double step : {3.0, 10.0, 20.0}) {
    SCOPED_TRACE(testing::Message() << plant.name << ", step " << step);
    const RunResult r =
        RunKorvidaz(dir, {"--analyse", "TEST.KDZ", "--step", Real(step)}, "", false);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Printed printed = ReadRefined(r.out);
    ASSERT_TRUE(printed.found) << r.out;

    // Each run in a start directory of its own: the project is new there.
    const std::string runDir = MakeTempDir("tuning-run");
    // On the default plant the settings are clicked on the faceplate.
    const bool click = std::string(plant.name) == kPlants[0].name;
    const RunResult run = RunKorvidaz(runDir, {}, TypedInScript(plant, rest, printed, step, click));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (click) {
      const StateFile typed = ReadState(runDir + "/typed.json");
      ASSERT_TRUE(typed.Has("XpValue")) << run.err;
      EXPECT_NEAR(typed.Number("XpValue"), printed.xp, 0.005);
      EXPECT_NEAR(typed.Number("ResetTime"), printed.reset, 0.005);
      EXPECT_NEAR(typed.Number("RateTime"), printed.rate, 0.005);
    }
    ProjectRecord taped;
    const std::string bytes = ReadFile(runDir + "/tape.bin");
    ASSERT_EQ(bytes.size(), sizeof taped.LogBuffer);
    std::memcpy(taped.LogBuffer, bytes.data(), bytes.size());
    const StepFigures f =
        FindStepFigures(taped.LogBuffer, 1, RecordedLength(taped.LogBuffer), 0.06);
    ASSERT_TRUE(f.found) << f.why << "\n" << r.out;
    ASSERT_TRUE(f.settled) << r.out;
    // The recording's resolution: a count (1/3 %) of the level in % of the
    // step; three samples of time (the step falls between two), or 1 % of a
    // slow approach to the band; and the printed rounding.
    const double count = 100.0 / 3.0 / step;
    EXPECT_NEAR(f.overshoot, printed.overshoot, count + 0.05) << r.out;
    EXPECT_NEAR(f.settlingTime, printed.settling, 3 * 0.06 + 0.01 * printed.settling + 0.05)
        << r.out;
    EXPECT_NEAR(f.riseTime, printed.rise, 3 * 0.06 + 0.005) << r.out;
    EXPECT_NEAR(printed.overshoot, 10.0, 2.0 + count) << r.out;
  }
}

std::string PlantName(const testing::TestParamInfo<Plant>& plant) {
  std::string name;
  for (const char c : std::string(plant.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(FourPlants, Tuning, ::testing::ValuesIn(kPlants), PlantName);

}  // namespace

namespace {

// The program in AUTO at rest at the level OUT u holds, settings as given,
// recording; after 100 samples the setpoint steps by `step`.
void RecordClosedLoopStep(
    double u, double xp, double reset, double rate, double step,
    const std::function<void()>& atStep = [] {}) {
  StartManualAt(u);
  Controller.ControllerBias = u;
  Controller.IntegralSum = 0.0;
  Controller.Setpoint = Simulation.TankLevel;
  Controller.XpValue = xp;
  Controller.ResetTime = reset;
  Controller.RateTime = rate;
  Controller.AutoMode = true;
  RunPasses(200);
  Controller.Setpoint += step;
  atStep();
  RunPasses(2 * kTapeLength);
}

void RecordDefaultStepTest() {
  FreshStart();
  StartManualAt(18.0);
  RunPasses(200);
  Controller.ManualOutput = 23.0;
  RunPasses(2 * kTapeLength);
}

struct Trouble {
  const char* name;
  std::function<void(SystemConstants&)> record;  // may change the constants the file holds
  Diagnosis diagnosis;
  const char* line;  // the start of the line that says it
};

}  // namespace

// Recordings that must get no figures and no settings, but what is wrong,
// and exit code 1.
TEST(TuningGuards, TroubleIsNamedInsteadOfFigures) {
  const Trouble cases[] = {
      {"a controller lag no number holds",
       [](SystemConstants& c) {
         RecordDefaultStepTest();
         c.ControllerTimeConstant = 1e30;
       },
       Diagnosis::kNone, "No usable model: the fit gives numbers too large"},
      {"a gauge that never moves",
       [](SystemConstants&) {
         FreshStart();
         Constants.GaugeTimeConstant = 1e9;
         StartManualAt(18.0);
         RunPasses(200);
         Controller.ManualOutput = 23.0;
         RunPasses(2 * kTapeLength);
       },
       Diagnosis::kNone, "No usable model: the gauge hardly moved"},
      {"wind-up",
       [](SystemConstants&) {
         FreshStart();
         RecordClosedLoopStep(18.0, 50.0, 1.0, 0.0, 10.0);
       },
       Diagnosis::kOutputAtLimit, "OUT sits at 0 % for"},
      {"limit cycle of the quick-opening valve",
       [](SystemConstants&) {
         FreshStart();
         SelectValveCharacteristic(ValveCurve::kQuickOpening);
         RecordClosedLoopStep(8.95, 100.0, 2.0, 0.0, 10.0);
       },
       Diagnosis::kOutputAtLimit, "OUT sits at 0 % for"},
      {"sustained oscillation",
       [](SystemConstants&) {
         FreshStart();
         RecordClosedLoopStep(18.0, 25.0, 200.0, 0.0, 10.0);
       },
       Diagnosis::kOscillation, "The level keeps oscillating"},
      {"a setpoint out of reach",
       [](SystemConstants&) {
         FreshStart();
         Simulation.InletValveOpening = 30.0;
         RecordClosedLoopStep(60.0, 100.0, 5.0, 0.0, 25.0);
       },
       Diagnosis::kOutputAtLimit, "OUT sits at 100 % for"},
      {"a level that runs away in manual",
       [](SystemConstants&) {
         FreshStart();
         RecordClosedLoopStep(18.0, 100.0, 5.0, 0.0, 10.0, [] {
           Controller.AutoMode = false;
           Simulation.OutletValveOpening = 75.0;
         });
       },
       Diagnosis::kMovingAway, "The level moves away from the setpoint"},
  };
  const std::string dir = MakeTempDir("tuning-trouble");
  for (const Trouble& c : cases) {
    SCOPED_TRACE(c.name);
    SystemConstants constants;
    c.record(constants);
    const SystemConstants saved = Constants;
    if (constants.ControllerTimeConstant != SystemConstants{}.ControllerTimeConstant) {
      Constants.ControllerTimeConstant = constants.ControllerTimeConstant;
    }
    // The command says it too, and ends with 1.
    ProjectRecord record;
    RecordFromState(record);
    std::string error;
    ASSERT_TRUE(WriteBytesToFile(dir + "/T.KDZ", EncodeProjectRecord(record), error)) << error;
    const RunResult r = RunKorvidaz(dir, {"--analyse", "T.KDZ"}, "", false);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(std::string("\n") + c.line), std::string::npos) << r.out;
    AnalysisRequest request;
    request.characteristic = Characteristic;
    const StepAnalysis a = AnalyseRecording(LogBuffer, Constants, request);
    Constants = saved;
    EXPECT_TRUE(a.Trouble());
    EXPECT_EQ(a.figures.diagnosis, c.diagnosis);
    const std::vector<std::string> lines = AnalysisLines(a);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    EXPECT_NE(text.find(std::string("\n") + c.line), std::string::npos) << text;
    for (const char* figure : {"Overshoot", "Settling time", "Xp ", "nan", "inf"}) {
      EXPECT_EQ(text.find(figure), std::string::npos) << figure << " in\n" << text;
    }
  }
}

// A closed-loop recording: the refined settings for its last setpoint step,
// from the rest before it, typed into the running loop, give what the
// analysis says they would have given, and better than what was recorded.
// The search gives the same on one thread as on all.
TEST(TuningClosedLoop, RefinedSettingsForTheRecordedStep) {
  FreshStart();
  RecordClosedLoopStep(18.0, 100.0, 5.0, 0.0, 10.0);
  AnalysisRequest request;
  const StepAnalysis a = AnalyseRecording(LogBuffer, Constants, request);
  ASSERT_TRUE(a.figures.found) << a.figures.why;
  ASSERT_TRUE(a.refined.found) << a.refined.why;
  const StepFigures& predicted = a.refined.prediction.figures;
  ASSERT_TRUE(predicted.settled);
  EXPECT_LT(predicted.settlingTime, a.figures.settlingTime);
  EXPECT_NEAR(predicted.overshoot, 10.0, 2.0 + 100.0 / 3.0 / 10.0);

  const FaceplateSettings& s = a.refined.prediction.settings;
  FreshStart();
  RecordClosedLoopStep(18.0, s.xp, s.reset, s.rate, 10.0);
  const StepFigures typed = FindStepFigures(LogBuffer, 1, RecordedLength(LogBuffer), 0.06);
  ASSERT_TRUE(typed.settled);
  EXPECT_NEAR(typed.overshoot, predicted.overshoot, 100.0 / 3.0 / 10.0);
  EXPECT_NEAR(typed.settlingTime, predicted.settlingTime, 3 * 0.06 + 0.01 * predicted.settlingTime);

  const Refinement one = RefineSettings(a.plant, s, 10.0, 10.0, 1);
  const Refinement all = RefineSettings(a.plant, s, 10.0, 10.0, 0);
  EXPECT_EQ(one.tried, all.tried);
  EXPECT_EQ(one.prediction.settings.xp, all.prediction.settings.xp);
  EXPECT_EQ(one.prediction.settings.reset, all.prediction.settings.reset);
  EXPECT_EQ(one.prediction.settings.rate, all.prediction.settings.rate);
  EXPECT_EQ(one.prediction.figures.settlingTime, all.prediction.figures.settlingTime);
}
