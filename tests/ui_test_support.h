// Shared set-up of the control and dialog tests: a fresh screen with the
// default colours, and input with no button down and no key waiting.
#pragma once

#include <cstdint>

#include "config/colours.h"
#include "ui/services.h"

inline void UseDefaultColours() {
  static constexpr std::uint8_t kDefaults[kColourSlots] = {
      1, 11, 5,  14, 1, 15, 1, 1, 15, 1, 1, 4, 1, 14, 15, 7, 1,  1,  14, 7,
      1, 1,  14, 15, 1, 1,  9, 7, 15, 7, 1, 4, 1, 4,  9,  5, 14, 10, 1,  4};
  for (int i = 0; i < kColourSlots; ++i) ColourTable[i] = kDefaults[i];
}

inline void ResetInput() {
  FeedPointerButtons(0);
  NextTick();
  while (KeyWaiting()) KeyRead();
  PollMouse();
}

inline void FreshScreen(int height) {
  InitScreen(height);
  UseDefaultColours();
  ResetInput();
}

inline int PixelAt(int x, int y) { return ScreenPixels()[y * kScreenWidth + x]; }

// The pointer at (x, y) with the given buttons down, seen from the next tick.
inline void PointerAt(int x, int y, int buttons) {
  FeedPointerPosition(x, y);
  FeedPointerButtons(buttons);
}
