// The window display backend (SDL2): the screen scaled up by a whole number,
// mouse and keyboard from the desktop, the speaker through SDL audio.
#pragma once

#include <string>

bool WindowOpen(int height, int scale, std::string& reason);
// The largest whole scale at which the screen fits the desktop; 0 when there
// is no display to ask.
int WindowLargestScale(int height);
void WindowClose();
// Sleeps to the pass rate, pumps events, presents a changed screen.
void WindowTick(double passRate);
void WindowDelay(int milliseconds);
void WindowWarpPointer(int x, int y);
void WindowBeep();
