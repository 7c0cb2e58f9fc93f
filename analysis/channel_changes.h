// The changes of one recorded channel, grouped into events: what the step
// figures and the step-test fit look for first.
#pragma once

#include <cstdlib>
#include <vector>

#include "analysis/recording.h"

// Consecutive changes no more than kEventGap samples apart make one event,
// so a setpoint or OUT walked by a held faceplate button counts as one step.
constexpr int kEventGap = 3;
constexpr int kMinStepCounts = 3;  // 1 %

struct Event {
  int start = 0;              // first sample with a changed value
  int end = 0;                // last sample that changed
  int before = 0, after = 0;  // counts
};

// The events of channel over samples first..last (1-based).
std::vector<Event> ChannelEvents(const SampleBlock& samples, int channel, int first, int last);

inline bool IsStep(const Event& e) { return std::abs(e.after - e.before) >= kMinStepCounts; }

// The tank is full: the plant holds the level at 100 %, so the response
// there is the limit's, not the loop's.
bool LevelAtTop(const SampleBlock& samples, int first, int last);
