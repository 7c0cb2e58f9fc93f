// The headless display backend: the screen in memory, input from a script.
#pragma once

#include <string_view>

#include "platform/platform.h"

// Checks the whole script (its text, read with the options); on a bad line
// prints `script line N: ...` on standard error and exits 2.
void HeadlessLoad(std::string_view text);
// Runs the script's commands up to its next wait; called by NextTick once per
// tick, before the tick's pointer state is taken. Ends the program when the
// script runs out or says quit.
void HeadlessTick();
// True, with the time, once the script has set the clock.
bool HeadlessClock(TimeOfDay& time);
