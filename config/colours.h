// Colour configuration: the colour table and the graphics start-up.
#pragma once

#include <cstdint>

// Colour slot N is ColourTable[N - 1]. Filled once at start-up, never changed
// afterwards.
constexpr int kColourSlots = 40;
extern std::uint8_t ColourTable[kColourSlots];
