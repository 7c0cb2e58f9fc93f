#include "config/colours.h"

std::uint8_t ColourTable[kColourSlots] = {};
