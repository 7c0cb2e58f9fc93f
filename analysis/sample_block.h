// The shape of a recorded tape: eight channels of 3000 samples, channel-major,
// each sample a 16-bit count (value × 3). The logger records into one
// (logging/logger.h), a project file holds one, the analysis reads one.
#pragma once

#include <cstdint>

constexpr int kChannels = 8;
constexpr int kTapeLength = 3000;

using SampleBlock = std::int16_t[kChannels][kTapeLength];
