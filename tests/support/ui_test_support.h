// Shared set-up of the control and dialog tests: a fresh screen with the
// default colours, and input with no button down and no key waiting.
#pragma once

#include <cstdint>

#include "config/colours.h"
#include "platform/backend.h"
#include "ui/services.h"

inline void UseDefaultColours() {
  for (int slot = 1; slot <= kColourSlots; ++slot) ColourTable[slot - 1] = DefaultColour(slot);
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
