// Figures of a recorded step response, and a model fitted from an open-loop
// step test with the controller settings it suggests.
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
  double riseTime = 0.0;      // s, 10 % to 90 % of the level's change
  double overshoot = 0.0;     // % of the level's change beyond the final level
  bool settled = false;       // false: still outside the band near the end
  double settlingTime = 0.0;  // s from the step to the last exit from the 2 % band
  double offset = 0.0;        // setpoint after the step minus the final level
  double iae = 0.0;           // % s, |setpoint - level| from the step to the end
  bool movingBefore = false;  // the level was not at rest before the step
  bool atTop = false;         // the level reached 100 % after the step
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
  bool tunable = false;             // gain positive: settings below
  double controllerLagSteps = 0.0;  // the output lag, counted into the settings
  double referenceError = 0.0;      // % the RESET values are worked out for
  FaceplateSettings pi, pid;
};

struct StepAnalysis {
  double secondsPerSample = 0.0;
  int firstIndex = 0, lastIndex = 0;
  StepFigures figures;
  StepModel model;
  bool Usable() const { return figures.found || model.found; }
};

// Analyses samples first..last (1-based; clipped to the recorded part).
// Never fails: what was not found carries its reason.
StepAnalysis AnalyseSteps(const SampleBlock& samples, const SystemConstants& constants, int first,
                          int last);
// The whole recorded part.
StepAnalysis AnalyseRecording(const SampleBlock& samples, const SystemConstants& constants);

// The analysis as text lines: each figure with its one-line definition; a
// plain sentence where no usable step was found.
std::vector<std::string> AnalysisLines(const StepAnalysis& analysis);

// ---- the rule behind the suggested settings, open for tests ----
// SIMC (Skogestad) with tau_c = theta, on the fitted model (gain, time
// constant and dead time in steps) with the controller's output lag, then
// turned into Xp, RESET (for errors of referenceError %) and RATE.
void SuggestSettings(StepModel& model);
