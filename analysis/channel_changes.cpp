/*
 * Groups one channel's sample-to-sample changes into events, and tests whether the level reached
 * full scale.
 */
#include "analysis/channel_changes.h"

std::vector<Event> ChannelEvents(const SampleBlock& samples, int channel, int first, int last) {
  std::vector<Event> events;
  const std::int16_t* s = samples[channel - 1];
  // Sample first serves only as the reference, so nothing before it is read.
  for (int k = first + 1; k <= last; ++k) {
    if (s[k - 1] == s[k - 2]) continue;
    // Changes at samples 10 and 13 join; one at 17 opens a new event.
    if (!events.empty() && k - events.back().end <= kEventGap) {
      events.back().end = k;
    } else {
      events.push_back({k, k, s[k - 2], 0});
    }
    events.back().after = s[k - 1];
  }
  return events;
}

bool LevelAtTop(const SampleBlock& samples, int first, int last) {
  for (int k = first; k <= last; ++k) {
    if (samples[kLevelChannel - 1][k - 1] >= 300) return true;
  }
  return false;
}
