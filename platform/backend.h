// What a display backend (the window, the headless script driver, the
// browser page) feeds into the platform and asks of it. Not for the program.
#pragma once

#include <cstdint>
#include <string_view>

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
// The middle of the named button on the screen (PlatformShowButton); false
// when no button of that name is.
bool PlatformButtonMiddle(std::string_view name, int& x, int& y);

// Whether a directory may be opened by its path alone (O_PATH), without the
// right to read it.
bool SystemHasPathHandles();
