/*
 * Starts the program on the process screen, with no quit pending.
 */
#include "app/program_control.h"

bool QuitRequested = false;
std::int16_t CurrentScreen = kProcessScreen;
