// What a display backend (the window, the headless script driver, the
// browser page) feeds into the platform and asks of it. Not for the program.
#pragma once

#include <cstdint>

#include "platform/platform.h"

void FeedPointerPosition(int x, int y);
void FeedPointerButtons(int mask);  // a press is latched until the next tick
void FeedKey(std::uint8_t code);
std::uint64_t TickCount();
// True between DrawingBegin and DrawingEnd.
bool PlatformDrawing();
// Ends the process as PlatformAtEnd says when a termination signal has come:
// NextTick and PlatformDelay call it, and so does a backend's long sleep.
void PlatformCheckSignals();
// The end hook now, without ending (the browser page going away).
void PlatformRunEndHook();
