// The colour table itself, apart from the colour file and the graphics
// start-up (config/colours.h) that fill it: the graphics services read it
// (Slot, ui/services.h) without standing on what stands on them.
#pragma once

#include <cstdint>

// Colour slot N is ColourTable[N - 1]. Filled once at start-up, never changed
// afterwards.
constexpr int kColourSlots = 40;
extern std::uint8_t ColourTable[kColourSlots];
