// Figures of a recorded step response, and a model fitted from an open-loop
// step test with the controller settings it suggests; both checked on the
// recording's plant simulated in closed loop (analysis/closed_loop.h).
//
// Reads a LogBuffer-shaped block (analysis/recording.h) between two sample
// indices; times come out in seconds at the default pass rate, the model's
// lags also in simulation steps, the settings in the faceplate's own terms.
// Used by `--analyse` and the report's figures page; both print
// AnalysisLines, so the two say the same, in the text catalogue's language
// (code page 437).
#pragma once

#include <string>
#include <vector>

#include "analysis/recording.h"
#include "simulation/model.h"

// What makes a closed-loop response no step response at all. Found, it is
// printed instead of the figures.
enum class Diagnosis {
  kNone,
  kOscillation,   // the level keeps swinging in the second half after the step
  kMovingAway,    // the level ends farther from the setpoint than the step put it
  kOutputAtLimit  // OUT sits at 0 or 100 % for much of the second half
};

// The level (channel 2) against the setpoint (channel 1) around the last
// setpoint step of at least 1 %.
struct StepFigures {
  bool found = false;
  std::string why;    // when not found: one sentence
  int stepIndex = 0;  // first sample that shows the new setpoint
  int endIndex = 0;   // last sample of the stretch looked at
  double setpointBefore = 0.0, setpointAfter = 0.0;
  double levelBefore = 0.0;  // the sample before the step
  double finalLevel = 0.0;   // mean of the stretch's last samples
  int finalSamples = 0;
  double riseTime = 0.0;                   // s, 10 % to 90 % of the level's change
  double overshoot = 0.0;                  // % of the level's change beyond the final level
  bool settled = false;                    // false: still outside the band near the end
  double settlingTime = 0.0;               // s from the step to the last exit from the 2 % band
  double offset = 0.0;                     // setpoint after the step minus the final level
  double iae = 0.0;                        // % s, |setpoint - level| from the step to the end
  bool movingBefore = false;               // the level was not at rest before the step
  bool atTop = false;                      // the level reached 100 % after the step
  Diagnosis diagnosis = Diagnosis::kNone;  // set: found is false and why says it
  double swing = 0.0, period = 0.0;        // oscillation: % peak to peak, s
  double endError = 0.0;                   // moving away: |setpoint - level| at the end, %
  double limit = 0.0, limitShare = 0.0;    // OUT at a limit: 0 or 100, % of the time
};

// Controller settings as typed on the faceplate.
struct FaceplateSettings {
  double xp = 0.0;
  double reset = 0.0;    // 200 = integral off
  double rate = 0.0;     // below 1 = derivative off
  bool clamped = false;  // a value was brought into the faceplate's range
};

// First order plus dead time of the gauge output (what the controller
// measures) against OUT, from one step of OUT with the controller in manual.
struct StepModel {
  bool found = false;
  std::string why;
  int stepIndex = 0;                 // first sample with OUT changed
  int firstIndex = 0, endIndex = 0;  // the samples fitted
  double outBefore = 0.0, outAfter = 0.0;
  double gain = 0.0;          // % of level per % of OUT
  double timeConstant = 0.0;  // s
  double deadTime = 0.0;      // s
  double timeConstantSteps = 0.0, deadTimeSteps = 0.0;
  double residual = 0.0;            // % RMS of gauge minus model
  double residualShare = 0.0;       // the residual in % of the model's change
  bool unsettled = false;           // the time constant is long against the recording
  bool atTop = false;               // the level reached 100 % after the step
  bool unusable = false;            // a step test, but no model to go by (why says it)
  bool tunable = false;             // gain positive: settings below
  double controllerLagSteps = 0.0;  // the output lag, counted into the settings
  double referenceError = 0.0;      // % the RESET values are worked out for
  FaceplateSettings pi, pid;
  // The rule's PID asks for a derivative this controller cannot give (RATE
  // below 1 is off): the row is left out, and this is the RATE it asked for.
  bool pidLeftOut = false;
  double pidRateWanted = 0.0;
};

// The plant of a recording at rest: its constants and characteristic, and
// the operating point the recording shows (the inlet worked out from the
// inflow and OUT), from which its copies are simulated.
struct PlantAtRest {
  bool found = false;
  std::string why;
  SystemConstants constants;
  ValveCharacteristic characteristic;
  double inlet = 0.0, outlet = 0.0;  // valve openings, %
  double out = 0.0;                  // OUT, %
  double level = 0.0;                // the level at rest with that OUT, %
};

// A setpoint step simulated on the plant from rest, in AUTO with BIAS at
// the OUT of the rest and no integral yet, then looked at as a recording of
// a full tape would be: the same figures and diagnoses.
struct Prediction {
  bool found = false;  // simulated; figures.found says whether it is a step response
  std::string why;
  FaceplateSettings settings;
  double step = 0.0;  // %
  StepFigures figures;
};

// Settings found by simulating the plant: values the faceplate's +/-
// buttons reach from its start values (Xp 100, RESET 200, RATE 0), with the
// clicks that reach them (negative: the right button).
struct Refinement {
  bool found = false;
  std::string why;
  int tried = 0;  // simulated responses
  double overshootTarget = 10.0;
  int xpClicks = 0, resetClicks = 0, rateClicks = 0;
  Prediction prediction;  // its settings are the refined ones
};

// What the analysis is asked besides the samples: the valve characteristic
// of the recording's plant, the setpoint step the settings are checked on,
// whether to simulate at all, and whether to search for refined settings.
// The setpoint steps (%, either way) the settings may be checked on.
constexpr double kLeastAnalysisStep = 0.5, kMostAnalysisStep = 50.0;

struct AnalysisRequest {
  ValveCharacteristic characteristic;
  double step = 10.0;  // %
  bool simulate = true;
  bool refine = true;  // false: the rule's rows checked, no search
};

struct StepAnalysis {
  double secondsPerSample = 0.0;
  int firstIndex = 0, lastIndex = 0;
  bool wholeRecording = true;  // false: a stretch of it (the report's page)
  StepFigures figures;
  StepModel model;
  // On the simulated plant: after a step test, the rule's rows and the
  // refined settings for the requested step from the rest at its end; after
  // a closed-loop step, the refined settings for that step from the rest
  // before it.
  PlantAtRest plant;
  Prediction piPredicted, pidPredicted;
  Refinement refined;
  bool Usable() const { return figures.found || model.found; }
  // Exit code 1: nothing usable, a diagnosis, or a step test with no model.
  bool Trouble() const {
    return !Usable() || figures.diagnosis != Diagnosis::kNone || model.unusable;
  }
};

// Analyses samples first..last (1-based; clipped to the recorded part).
// Never fails: what was not found carries its reason. Every number of the
// result that is printed is finite.
StepAnalysis AnalyseSteps(const SampleBlock& samples, const SystemConstants& constants, int first,
                          int last, const AnalysisRequest& request = {});
// The whole recorded part.
StepAnalysis AnalyseRecording(const SampleBlock& samples, const SystemConstants& constants,
                              const AnalysisRequest& request = {});

// The figures of the last setpoint step in samples first..last, and the
// model of a step test of OUT there: the two halves of AnalyseSteps, open
// for the simulated recordings. wholeRecording picks the wording of the
// reasons.
StepFigures FindStepFigures(const SampleBlock& samples, int first, int last, double seconds,
                            bool wholeRecording = true);
StepModel FitStepTest(const SampleBlock& samples, const SystemConstants& constants, int first,
                      int last, bool wholeRecording = true);

// The analysis as text lines: each figure with its one-line definition; a
// plain sentence where no usable step was found.
std::vector<std::string> AnalysisLines(const StepAnalysis& analysis);

// ---- the rule behind the suggested settings, open for tests ----
// SIMC (Skogestad) with tau_c = theta, on the fitted model (gain, time
// constant and dead time in steps) with the controller's output lag, then
// turned into Xp, RESET (for errors of referenceError %) and RATE.
void SuggestSettings(StepModel& model);
