// A recording as a project file holds it, read for the classroom commands:
// how much of the tape was recorded, the time base of its samples, the CSV
// export and the plain-text summary.
//
// Works on a LogBuffer-shaped block (channel-major counts, value × 3) and the
// system constants it was recorded with; reads no program-wide state, so the
// command line, the report and the tests hand in whatever block they hold.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/sample_block.h"
#include "simulation/model.h"
#include "ui/services.h"  // kDefaultPassRate

// Channel numbers (1..8) of the recorded quantities.
constexpr int kSetpointChannel = 1;
constexpr int kLevelChannel = 2;
constexpr int kGaugeChannel = 3;
constexpr int kErrorChannel = 4;
constexpr int kOutputChannel = 5;
constexpr int kInflowChannel = 6;
constexpr int kOutletChannel = 7;

// The recorded part of the tape: the samples up to the last one that is not 0
// in every channel. A file does not say how far its tape went; a tape that was
// never written there holds zeros.
int RecordedLength(const SampleBlock& samples);

// A sample's value in its unit (% or l/m): counts / 3.
inline double SampleValue(const SampleBlock& samples, int channel, int index) {
  return samples[channel - 1][index - 1] / 3.0;
}
// The mean of a channel's values over samples first..last (1-based, last >= first).
inline double MeanValue(const SampleBlock& samples, int channel, int first, int last) {
  double sum = 0.0;
  for (int k = first; k <= last; ++k) sum += SampleValue(samples, channel, k);
  return sum / (last - first + 1);
}

// Passes of the main loop per logging tick and per simulation step, as the
// loop counts them with these constants after a load (each raised to at least
// 1.0): a tick on the first pass whose count exceeds SampleTime ×
// StepDivider, a step on the first one that exceeds StepDivider.
int PassesPerSample(const SystemConstants& constants);
int PassesPerStep(const SystemConstants& constants);

// Seconds from one sample to the next at the default pass rate.
inline double SecondsPerSample(const SystemConstants& constants) {
  return PassesPerSample(constants) / kDefaultPassRate;
}
// Simulation steps from one sample to the next (the unit of the lags and the
// controller's times).
inline double StepsPerSample(const SystemConstants& constants) {
  return static_cast<double>(PassesPerSample(constants)) / PassesPerStep(constants);
}

// The recorded part as CSV: a header row, then per sample its number, its
// time in seconds since the first sample at the default pass rate and the
// eight channels in % and l/m. Values are exact: counts / 3 to four decimals,
// times to the hundredth.
std::string RecordingCsv(const SampleBlock& samples, const SystemConstants& constants);

// The file's constants, characteristic, recorded length and duration, one item
// a line, for `--info`. name is how the file is called in the text.
std::string RecordingInfo(const std::string& name, const SampleBlock& samples,
                          const SystemConstants& constants,
                          const ValveCharacteristic& characteristic);
