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
#include "tests/support/dense_grid.h"
#include "tests/support/harness.h"
#include "tests/support/simulation_support.h"
#include "tests/support/tuning_plants.h"

namespace {

// A step test of OUT recorded by the program's own loop to the tape's end,
// saved as a project file.
std::string RecordStepTest(const Plant& p, const std::string& dir) {
  RecordStepTestOn(p);
  ProjectRecord record;
  RecordFromState(record);
  const std::string path = dir + "/TEST.KDZ";
  std::string error;
  EXPECT_TRUE(WriteBytesToFile(path, EncodeProjectRecord(record), error)) << error;
  return path;
}

struct Printed {
  double xp = 0, reset = 0, rate = 0, bias = 0;
  double rise = 0, overshoot = 0, settling = 0, offset = 0;
  int held[3] = {0, 0, 0};  // passes on Xp, RESET, RATE; negative: the right button
  bool found = false;
};

// The steps a hold line gives a button: "Xp + 2.4 s (81)", "RATE -".
int HeldSteps(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + " ");
  if (at == std::string::npos) return 0;
  const char sign = line[at + name.size() + 2];
  const std::size_t open = line.find('(', at), close = line.find(')', at);
  const std::size_t next = line.find("   ", at + 1);
  if (open == std::string::npos || (next != std::string::npos && open > next)) return 0;
  const int n = std::atoi(line.substr(open + 1, close - open - 1).c_str());
  return sign == '-' ? -n : n;
}

// The refined row (PI or PID), its predicted figures and its hold line as
// --analyse prints them.
Printed ReadRefined(const std::string& out, const std::string& name = "PI") {
  Printed p;
  const std::size_t refined = out.find("\nRefined on ");
  if (refined == std::string::npos) return p;
  const std::string label = "\n  " + name + std::string(5 - name.size(), ' ');
  const std::size_t at = out.find(label + "Xp ", refined);
  if (at == std::string::npos) return p;
  const std::string row = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  p.found =
      std::sscanf(row.c_str() + 7, "Xp %lf RESET %lf RATE %lf", &p.xp, &p.reset, &p.rate) == 3;
  const std::size_t bias = row.find("BIAS ");
  p.found = p.found && bias != std::string::npos &&
            std::sscanf(row.c_str() + bias, "BIAS %lf", &p.bias) == 1;
  const std::size_t next = at + 1 + row.size() + 1;
  p.found = p.found && std::sscanf(out.c_str() + next,
                                   "       rise %lf s  overshoot %lf %%  SP settling %lf s  "
                                   "offset %lf %%",
                                   &p.rise, &p.overshoot, &p.settling, &p.offset) == 4;
  const std::size_t hold = out.find(label + "Xp ", next);
  p.found = p.found && hold != std::string::npos;
  if (p.found) {
    const std::string line = out.substr(hold, out.find('\n', hold + 1) - hold);
    const char* names[3] = {"Xp", "RESET", "RATE"};
    for (int b = 0; b < 3; ++b) p.held[b] = HeldSteps(line, names[b]);
  }
  return p;
}

std::string Real(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// The faceplate opened (CONTROLLER) and its GAIN, RESET and RATE buttons
// held for as many passes as printed, from their start values: a held
// button steps once a pass.
std::string Holds(const Printed& s) {
  std::string script = "click 120 18\nwait 2\n";
  const int y[3] = {208, 228, 248};
  for (int b = 0; b < 3; ++b) {
    if (s.held[b] == 0) continue;
    script += "mouse 67 " + std::to_string(y[b]) + "\npress " + (s.held[b] < 0 ? "right" : "left") +
              "\nwait " + std::to_string(std::abs(s.held[b])) + "\nrelease\nwait 2\n";
  }
  return script + "state typed.json\n";
}

// The program at the rest the prediction starts from, the settings set as
// printed (or held), AUTO, and after 50 samples the setpoint step; the
// tape logged.
std::string TypedInScript(const Plant& p, const PlantAtRest& rest, const Printed& s, double step,
                          bool hold) {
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
  set("ControllerBias", s.bias);
  set("IntegralSum", 0);
  set("PreviousError", 0);
  set("DerivativeSum", 0);
  set("Setpoint", rest.level);
  if (hold) {
    script += Holds(s);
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

}  // namespace

// gtest finds it beside Plant.
void PrintTo(const Plant& plant, std::ostream* out) { *out << plant.name; }

namespace {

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

  for (const double step : {3.0, 10.0, 30.0}) {
    SCOPED_TRACE(testing::Message() << plant.name << ", step " << step);
    const RunResult r =
        RunKorvidaz(dir, {"--analyse", "TEST.KDZ", "--step", Real(step)}, "", false);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Printed printed = ReadRefined(r.out);
    ASSERT_TRUE(printed.found) << r.out;

    // Each run in a start directory of its own: the project is new there.
    const std::string runDir = MakeTempDir("tuning-run");
    // On the default plant the buttons are held as printed.
    const bool hold = std::string(plant.name) == kPlants[0].name;
    const RunResult run = RunKorvidaz(runDir, {}, TypedInScript(plant, rest, printed, step, hold));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (hold) {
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
    ASSERT_TRUE(f.settledToSetpoint) << r.out;
    // The recording's resolution: a count (1/3 %) of the level in % of the
    // step; a sample of time, and the printed rounding.
    const double count = 100.0 / 3.0 / step;
    EXPECT_NEAR(f.overshoot, printed.overshoot, count + 0.05) << r.out;
    EXPECT_NEAR(f.settlingToSetpoint, printed.settling, 0.06 + 0.05) << r.out;
    EXPECT_NEAR(f.riseTime, printed.rise, 0.06 + 0.005) << r.out;
    EXPECT_NEAR(f.offset, printed.offset, 0.005 + 1 / 3.0) << r.out;
    EXPECT_LE(printed.overshoot, 10.0) << r.out;
  }
}

std::string PlantName(const testing::TestParamInfo<Plant>& plant) {
  std::string name;
  for (const char c : std::string(plant.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(FivePlants, Tuning, ::testing::ValuesIn(kPlants), PlantName);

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
// The search gives the same text on one thread as on all.
TEST(TuningClosedLoop, RefinedSettingsForTheRecordedStep) {
  FreshStart();
  RecordClosedLoopStep(18.0, 100.0, 5.0, 0.0, 10.0);
  AnalysisRequest request;
  const StepAnalysis a = AnalyseRecording(LogBuffer, Constants, request);
  ASSERT_TRUE(a.figures.found) << a.figures.why;
  ASSERT_TRUE(a.refined.found) << a.refined.why;
  EXPECT_FALSE(a.Trouble());
  request.threads = 1;
  EXPECT_EQ(AnalysisLines(AnalyseRecording(LogBuffer, Constants, request)), AnalysisLines(a));
  const StepFigures& predicted = a.refined.prediction.figures;
  ASSERT_TRUE(predicted.settledToSetpoint);
  EXPECT_TRUE(!a.figures.settledToSetpoint ||
              predicted.settlingToSetpoint < a.figures.settlingToSetpoint);
  EXPECT_LE(predicted.overshoot, 10.05);
  EXPECT_EQ(a.refined.prediction.bias, 18.0);

  const FaceplateSettings& s = a.refined.prediction.settings;
  FreshStart();
  RecordClosedLoopStep(18.0, s.xp, s.reset, s.rate, 10.0);
  const StepFigures typed = FindStepFigures(LogBuffer, 1, RecordedLength(LogBuffer), 0.06);
  ASSERT_TRUE(typed.settledToSetpoint);
  EXPECT_NEAR(typed.overshoot, predicted.overshoot, 100.0 / 3.0 / 10.0);
  EXPECT_NEAR(typed.settlingToSetpoint, predicted.settlingToSetpoint, 0.06);
}

// The search over the whole range against a dense grid of PI settings that
// shares none of its code: as short a settling to the setpoint, to 10 %,
// with the overshoot at most the target (the whole table: make bench).
TEST(TuningSearch, SettlesAsSoonAsADenseGridFinds) {
  struct Case {
    int plant;
    double step, target;
  };
  for (const Case c :
       {Case{0, 10.0, 10.0}, Case{1, 3.0, 10.0}, Case{3, 10.0, 0.0}, Case{4, 30.0, 10.0}}) {
    const Plant& plant = kPlants[c.plant];
    SCOPED_TRACE(testing::Message()
                 << plant.name << ", step " << c.step << ", target " << c.target);
    const PlantAtRest rest = RestAfterStepTest(plant);
    ASSERT_TRUE(rest.found) << rest.why;
    const Refinement r = RefineSettings(rest, c.step, c.target);
    const GridBest grid = DenseGridBest(rest, c.step, c.target, 50);
    ASSERT_TRUE(grid.found);
    ASSERT_TRUE(r.found && r.meetsGoal) << r.why;
    const StepFigures& f = r.prediction.figures;
    EXPECT_LE(std::round(f.overshoot * 10.0) / 10.0, c.target);
    EXPECT_LE(f.settlingToSetpoint, 1.1 * grid.settling)
        << "grid: Xp " << grid.settings.xp << " RESET " << grid.settings.reset;
  }
}

namespace {

// A step test of the plant as it stands from OUT 18 % to `to` after
// `before` samples, recorded for `after` samples (to the tape's end when
// more); the default plant unless the constants were changed.
void RecordStepTestOf(
    double to, int before, int after, const std::function<void()>& atStep = [] {}) {
  StartManualAt(18.0);
  RunPasses(2 * before);
  Controller.ManualOutput = to;
  atStep();
  RunPasses(2 * after);
  RecordingOn = false;
}

}  // namespace

// What the advice refuses, and why, with the exit code; and the step tests
// whose settings it gives only with what the rule needs.
TEST(TuningRefusals, EachNamesItsReasonWithItsExitCode) {
  struct Case {
    const char* name;
    std::function<void()> record;
    std::vector<std::string> args;
    int exit;
    const char* line;  // the start of the line that says it
    bool settings;     // settings to type in are printed
  };
  const Case cases[] = {
      {"200 samples after the step",
       [] { RecordStepTestOf(23.0, 100, 200); },
       {},
       1,
       "The recording ends too soon after the step: 11.9 s, the fit needs > 4",
       false},
      {"47 samples before the tape's end",
       [] { RecordStepTestOf(23.0, 2952, 100); },
       {},
       1,
       "The recording ends too soon after the step: 2.7 s, the fit needs > 1",
       false},
      {"the outlet valve moved during the test",
       [] { RecordStepTestOf(23.0, 100, 3000, [] { Simulation.OutletValveOpening = 60.0; }); },
       {},
       1,
       "No usable model: the outlet valve moved at 6.0",
       false},
      {"OUT stepped to 100 %",
       [] { RecordStepTestOf(100.0, 100, 3000); },
       {},
       1,
       "No usable model: OUT is at its limit of 100 % in the step test.",
       false},
      {"OUT stepped to 0 %",
       [] { RecordStepTestOf(0.0, 100, 3000); },
       {},
       1,
       "No usable model: OUT is at its limit of 0 % in the step test.",
       false},
      {"the tank ran full",
       [] { RecordStepTestOf(60.0, 100, 3000); },
       {},
       1,
       "No usable model: the tank ran full (level 100 %) during the test.",
       false},
      {"a step below the tape's resolution",
       [] { RecordStepTestOf(23.0, 100, 3000); },
       {"--step", "0.9"},
       1,
       "No prediction: a 0.90 % step is below the tape's resolution; 1 % works.",
       false},
      {"a dead time of about nothing",
       [] {
         Constants.ValveTimeConstant = Constants.GaugeTimeConstant = 1.0;
         RecordStepTestOf(23.0, 100, 3000);
       },
       {},
       0,
       "  Dead time 1 st is shorter: tau_c is the controller's lag or a sample.",
       true},
  };
  const std::string dir = MakeTempDir("tuning-refusals");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStart();
    c.record();
    ProjectRecord record;
    RecordFromState(record);
    std::string error;
    ASSERT_TRUE(WriteBytesToFile(dir + "/R.KDZ", EncodeProjectRecord(record), error)) << error;
    std::vector<std::string> args{"--analyse", "R.KDZ"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunKorvidaz(dir, args, "", false);
    EXPECT_EQ(r.exitCode, c.exit) << r.out;
    EXPECT_NE(r.out.find(std::string("\n") + c.line), std::string::npos) << r.out;
    // A refused fit shows none of its numbers; a refused step no advice.
    const bool refusedFit = c.exit == 1 && c.args.empty();
    EXPECT_EQ(r.out.find("  Gain "), refusedFit ? std::string::npos : r.out.find("  Gain "))
        << r.out;
    EXPECT_EQ(r.out.find("Refined on") != std::string::npos, c.settings) << r.out;
    for (const char* figure : {"nan", "inf"}) EXPECT_EQ(r.out.find(figure), std::string::npos);
    if (c.settings) {
      const Printed pi = ReadRefined(r.out);
      ASSERT_TRUE(pi.found) << r.out;
      EXPECT_GT(pi.xp, 10.0) << r.out;  // not a gain without end
      EXPECT_LE(pi.overshoot, 10.0) << r.out;
    }
  }
}

// The same plant and operating point, recorded as a step test ending there
// and as a closed-loop step from there: the same settings for the same step.
TEST(TuningSearch, EitherRecordingOfAPlantGivesTheSameSettings) {
  for (const Plant& plant : kPlants) {
    SCOPED_TRACE(plant.name);
    RecordStepTestOn(plant);
    const StepAnalysis test = AnalyseRecording(LogBuffer, Constants, {Characteristic});
    FreshStart();
    SetUpPlant(plant);
    RecordClosedLoopStep(plant.outTo, 300.0, 20.0, 0.0, 10.0);
    const StepAnalysis loop = AnalyseRecording(LogBuffer, Constants, {Characteristic});
    ASSERT_TRUE(test.refined.found && loop.refined.found) << test.refined.why << loop.refined.why;
    EXPECT_NEAR(test.plant.level, loop.plant.level, 0.05);
    for (const auto& [t, l] :
         {std::pair{&test.refined, &loop.refined}, std::pair{&test.refinedPid, &loop.refinedPid}}) {
      EXPECT_NEAR(t->prediction.settings.xp, l->prediction.settings.xp, 0.005);
      EXPECT_NEAR(t->prediction.settings.reset, l->prediction.settings.reset, 0.005);
      EXPECT_NEAR(t->prediction.settings.rate, l->prediction.settings.rate, 0.005);
      EXPECT_EQ(t->prediction.bias, l->prediction.bias);
    }
  }
}
