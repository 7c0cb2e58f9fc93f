// The shape of a recorded tape: eight channels of 3000 samples, channel-major,
// each sample a 16-bit count (value × 3). The logger records into one
// (datalogger/logger.h), a project file holds one, the analysis reads one.
#pragma once

#include <cstdint>

constexpr int kChannels = 8;
constexpr int kTapeLength = 3000;

using SampleBlock = std::int16_t[kChannels][kTapeLength];

// The count a value is recorded as: value × 3 rounded half away from zero;
// beyond the 16-bit range it is clamped, never wrapped, and NaN is stored as
// 0. The logger records with it, and so does the analysis's simulated tape.
std::int16_t SampleFor(double value);
