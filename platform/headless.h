// The headless display backend: the screen in memory, input from a script.
#pragma once

#include <string>

#include "platform/platform.h"

// Reads and checks the whole script; on a bad one prints `script line N: ...`
// (or why the file cannot be read) on standard error and exits 2.
void HeadlessLoad(const std::string& path);
// Runs the script's commands up to its next wait; called by NextTick once per
// tick, before the tick's pointer state is taken. Ends the program when the
// script runs out or says quit.
void HeadlessTick();
// True, with the time, once the script has set the clock.
bool HeadlessClock(TimeOfDay& time);
