// The colour slots: the table the colour file and the graphics start-up
// (config/colours.h) fill and the graphics services read (Slot,
// ui/services.h), kept here so that the screen's code stands on nothing above
// it.
#pragma once

#include <cstdint>

// Colour slot N is ColourTable[N - 1]. Filled once at start-up, never changed
// afterwards.
constexpr int kColourSlots = 40;
extern std::uint8_t ColourTable[kColourSlots];
