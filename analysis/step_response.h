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

#include "analysis/closed_loop.h"

// What the analysis is asked besides the samples: the valve characteristic
// of the recording's plant, the setpoint step the settings are checked on,
// whether to simulate at all, and whether to search for refined settings.
// The setpoint steps (%, either way) the settings may be checked on.
constexpr double kLeastAnalysisStep = 0.5, kMostAnalysisStep = 50.0;

struct AnalysisRequest {
  ValveCharacteristic characteristic;
  double step = 10.0;       // %
  double overshoot = 10.0;  // % the overshoot may reach: the goal of the search
  bool simulate = true;
  bool refine = true;    // false: the rule's rows checked, no search
  unsigned threads = 0;  // of the search; 0: all cores (the result is the same)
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
  Refinement refined;     // RATE off
  Refinement refinedPid;  // RATE on
  std::string refusal;    // set: the step asked for cannot be checked, and why
  bool Usable() const { return figures.found || model.found; }
  // Settings to type in: the rule's, or ones the search found.
  bool HasSettings() const {
    return refusal.empty() && ((model.found && model.tunable) || refined.found || refinedPid.found);
  }
  // The one rule of the exit code: 1 for every outcome with no settings to
  // type in (nothing usable, a diagnosis, a step test that gives no model, a
  // step that cannot be checked, a search that found none).
  bool Trouble() const { return !HasSettings(); }
};

// Analyses samples first..last (1-based; clipped to the recorded part).
// Never fails: what was not found carries its reason. Every number of the
// result that is printed is finite.
StepAnalysis AnalyseSteps(const SampleBlock& samples, const SystemConstants& constants, int first,
                          int last, const AnalysisRequest& request = {});
// The whole recorded part.
StepAnalysis AnalyseRecording(const SampleBlock& samples, const SystemConstants& constants,
                              const AnalysisRequest& request = {});

// The analysis as text lines: each figure with its one-line definition; a
// plain sentence where no usable step was found.
std::vector<std::string> AnalysisLines(const StepAnalysis& analysis);
