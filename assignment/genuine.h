// Whether a recording is a real experiment on the plant it claims: its
// channels checked against the plant's own equations within what the
// recording can resolve (a count is a third of a percent).
//
// The laws, each where it must hold:
// - the error channel is the setpoint minus the gauge, to a count;
// - the outflow is the outlet opening times 0.0002 times the level squared
//   (the level one step earlier), wherever the flows move;
// - the gauge follows the level through its own lag, simulated from the
//   recorded level and compared to the recorded gauge, sample by sample and
//   on average over short windows;
// - the level follows the inflow minus the outflow over the tank's
//   capacity: the capacity that fits the recording is estimated where the
//   level moves enough, and must be the claimed one.
// The program's disturbances keep these laws (a level nudge moves the level
// the gauge and the outflow then follow; the valves' nudges and steps move
// the flows), so a genuine recording passes whatever the student did. A
// stopped plant (the flows frozen) and a tape rewound or reset (a seam where
// older samples go on) are recognised and not held against it.
//
// Not checked: the control valve's lag and characteristic. The inflow is
// the valve's position times the inlet hand valve's opening, which the
// recording does not hold and the student may nudge at any time.
//
// Reads no program-wide state.
#pragma once

#include <string>

#include "analysis/sample_block.h"
#include "simulation/model.h"

struct GenuineCheck {
  bool genuine = true;
  std::string reason;  // when not: one sentence naming the law and the sample
  // The measures, for the tests and the tuning of the limits.
  double worstGauge = 0.0;        // %, the largest gauge residual
  double worstGaugeMean = 0.0;    // %, the largest mean residual over a window
  double capacityEstimate = 0.0;  // the tank volume that fits the level, 0 when not estimated
  int outflowMisses = 0;
};

// Samples 1..length, recorded with these constants.
GenuineCheck CheckRecording(const SampleBlock& samples, int length,
                            const SystemConstants& constants);
