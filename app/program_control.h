// Which screen is up and whether the program is to end: read by the screens,
// the readout refresh and the main loop alike, so kept apart from the main
// loop (app/program.h), which includes the screens.
#pragma once

#include <cstdint>

constexpr std::int16_t kProcessScreen = 1;
constexpr std::int16_t kLoggerScreen = 2;

extern bool QuitRequested;          // set by EXIT; ends the main loop
extern std::int16_t CurrentScreen;  // kProcessScreen or kLoggerScreen
