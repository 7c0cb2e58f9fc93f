// The figures of a setpoint step response: rise time, overshoot, settling
// time to the final level and to the setpoint, the remaining offset and the
// IAE; or, where the loop does not answer the step, what it does instead.
//
// Measured on a LogBuffer-shaped block of counts (analysis/recording.h):
// a recorded tape and a simulated one (analysis/closed_loop.h) are measured
// by the same code, so a prediction and the recording of the same settings
// typed in say the same. Times are in seconds of the given time base.
#pragma once

#include <string>

#include "analysis/recording.h"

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
  double riseTime = 0.0;      // s, 10 % to 90 % of the level's change
  double overshoot = 0.0;     // % of the level's change beyond the final level
  bool settled = false;       // false: still outside the band near the end
  double settlingTime = 0.0;  // s from the step to the last exit from the 2 % band
  // Settling to the setpoint: the level within band % of the setpoint
  // after the step from settlingToSetpoint on, to the end. Not settled: it
  // is outside somewhere in the last finalSamples samples.
  double band = 0.0;
  bool bandAtResolution = false;  // the band is the half count, not 2 % of the step
  bool settledToSetpoint = false;
  double settlingToSetpoint = 0.0;         // s
  double offset = 0.0;                     // setpoint after the step minus the final level
  double iae = 0.0;                        // % s, |setpoint - level| from the step to the end
  bool movingBefore = false;               // the level was not at rest before the step
  bool atTop = false;                      // the level reached 100 % after the step
  Diagnosis diagnosis = Diagnosis::kNone;  // set: found is false and why says it
  double swing = 0.0, period = 0.0;        // oscillation: % peak to peak, s
  double endError = 0.0;                   // moving away: |setpoint - level| at the end, %
  double limit = 0.0, limitShare = 0.0;    // OUT at a limit: 0 or 100, % of the time
};

// The settling band of a setpoint step of step %, in % either side of the
// setpoint: 2 % of the step, never narrower than half a count (a level
// standing on the setpoint's count has settled).
double SettlingBand(double step);

// The figures of the last setpoint step in samples first..last (1-based),
// seconds apart. wholeRecording picks the wording of the reasons.
StepFigures FindStepFigures(const SampleBlock& samples, int first, int last, double seconds,
                            bool wholeRecording = true);
