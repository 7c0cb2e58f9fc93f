// A first-order-plus-dead-time model fitted from an open-loop step test of
// OUT, and the controller settings a tuning rule gives for it, in the
// faceplate's own terms.
#pragma once

#include <string>

#include "analysis/recording.h"

// The fewest samples a fit, or any analysis, goes by.
constexpr int kMinSamplesForFit = 20;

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
  bool unsettled = false;           // the recording ends before the fit sees the end
  bool atTop = false;               // the level reached 100 % after the step
  bool unusable = false;            // a step test, but no model to go by (why says it)
  bool tunable = false;             // gain positive: settings below
  double controllerLagSteps = 0.0;  // the output lag, counted into the settings
  double stepsPerSample = 1.0;
  // The rule's closed-loop time constant, steps: the dead time, or the
  // floor (the controller's lag or a sample) where the dead time is shorter.
  double tauC = 0.0, tauCFloor = 0.0;
  double referenceError = 0.0;  // % the RESET values are worked out for
  FaceplateSettings pi, pid;
  // The rule's PID asks for a derivative this controller cannot give (RATE
  // below 1 is off): the row is left out, and this is the RATE it asked for.
  bool pidLeftOut = false;
  double pidRateWanted = 0.0;
};

// The model of a step test of OUT in samples first..last (1-based), its
// lags in seconds at the default pass rate and in simulation steps.
// wholeRecording picks the wording of the reasons.
StepModel FitStepTest(const SampleBlock& samples, const SystemConstants& constants, int first,
                      int last, bool wholeRecording = true);

// ---- the rule behind the suggested settings, open for tests ----
// SIMC (Skogestad) with tau_c = theta (never below the controller's lag
// or a sample), on the fitted model (gain, time
// constant and dead time in steps) with the controller's output lag, then
// turned into Xp, RESET (for errors of referenceError %) and RATE.
void SuggestSettings(StepModel& model);
