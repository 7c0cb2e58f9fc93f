/*
 * Passes mouse and drawing calls on to the platform and keeps two globals: Mouse, refreshed by
 * PollMouse, and ColourTable, looked up by Slot. A popup pairs TakeSaveUnder with RestoreSaveUnder
 * to put the covered screen back.
 */
#include "ui/services.h"

#include "ui/colour_slots.h"

MouseState Mouse;

bool MouseInstalled() { return PointerPresent(); }
void ShowMouse() { PointerShow(); }
void HideMouse() { PointerHide(); }

void PollMouse() {
  int buttons = 0, x = 0, y = 0;
  PointerRead(buttons, x, y);
  Mouse.status = static_cast<std::int16_t>(buttons);
  Mouse.buttons = static_cast<std::int16_t>(buttons);
  Mouse.x = static_cast<std::uint16_t>(x);
  Mouse.y = static_cast<std::uint16_t>(y);
}

void SetMousePos(std::int16_t x, std::int16_t y) { PointerMoveTo(x, y); }
void SetMouseXRange(std::int16_t low, std::int16_t high) { PointerXRange(low, high); }
void SetMouseYRange(std::int16_t low, std::int16_t high) { PointerYRange(low, high); }

void WaitForRelease() {
  do {
    // Polls within one tick agree, so without a tick in between a held button would never be seen
    // released.
    NextTick();
    PollMouse();
  } while (Mouse.buttons != 0);
}

void InterruptsOff() { DrawingBegin(); }
void InterruptsOn() { DrawingEnd(); }

void TakeSaveUnder(SaveUnder& save, int x1, int y1, int x2, int y2) {
  save.x1 = static_cast<std::int16_t>(x1);
  save.y1 = static_cast<std::int16_t>(y1);
  save.x2 = static_cast<std::int16_t>(x2);
  save.y2 = static_cast<std::int16_t>(y2);
  save.size = ImageSize(x1, y1, x2, y2);
  save.block = std::make_unique<std::uint8_t[]>(save.size);
  GetImage(x1, y1, x2, y2, save.block.get());
}

void RestoreSaveUnder(SaveUnder& save) {
  // A second restore finds no block and draws nothing.
  if (!save.block) return;
  PutImage(save.x1, save.y1, save.block.get(), 0);
  save.block.reset();
  save.size = 0;
}

void ClearWorkArea() {
  SetFillStyle(1, Slot(2));
  Bar(2, 11, 638, GetMaxY() - 2);
}

std::uint8_t ColourTable[kColourSlots] = {};
// Slots count from 1: Slot(1) reads ColourTable[0], and n must lie in 1 to kColourSlots.
int Slot(int n) { return ColourTable[n - 1]; }
