// Graphics and mouse services: the door to the platform's screen and input.
//
// ui/'s doors are the only headers outside platform/ that include platform/
// headers, each passing on one part: this one the screen, the mouse, the
// keyboard, the clock and the state table, through what it declares or
// re-exports here: the drawing operations and the palette
// (platform/screen/), the code page 437 conversions (platform/text/cp437.h),
// what an error line may show of its input (platform/text/echo_text.h),
// NextTick, the keyboard and the clock (platform/platform.h) and the
// state-table bindings (platform/headless/state_table.h). The others:
// ui/files.h (directories, reading, the atomic writer), ui/printer.h (the
// printer port), ui/link.h (the Modbus TCP server), ui/workers.h (threads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/headless/state_table.h"
#include "platform/platform.h"
#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"
#include "platform/text/cp437.h"
#include "platform/text/echo_text.h"
#include "ui/text.h"

// The one mouse record, written only by PollMouse. Callers compare buttons
// whole: 1 left alone, 2 right alone; 3 (both) is no click anywhere.
struct MouseState {
  std::int16_t status = 0;
  std::int16_t buttons = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};
extern MouseState Mouse;
// Mouse.buttons with the left or the right button alone down.
constexpr std::int16_t kLeft = 1, kRight = 2;

// Presence test; only the start-up message depends on it.
bool MouseInstalled();
// Each HideMouse is undone by one ShowMouse; ShowMouse while visible does
// nothing more.
void ShowMouse();
void HideMouse();
// Fills Mouse from the driver. Every poll within one tick sees the same state.
void PollMouse();
void SetMousePos(std::int16_t x, std::int16_t y);
void SetMouseXRange(std::int16_t low, std::int16_t high);
void SetMouseYRange(std::int16_t low, std::int16_t high);
// Polls, one tick at a time, until no button is down.
void WaitForRelease();

// The drawing bracket. The pair does not count: InterruptsOn ends the
// sequence whatever number of InterruptsOff came before.
void InterruptsOff();
void InterruptsOn();

// The block of screen a popup covers, taken when it opens and put back and
// freed when it closes.
struct SaveUnder {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::size_t size = 0;
  std::unique_ptr<std::uint8_t[]> block;
};
// ImageSize and GetImage of the rectangle into save.
void TakeSaveUnder(SaveUnder& save, int x1, int y1, int x2, int y2);
// PutImage in copy mode at the saved top-left corner, then frees the block.
// Does nothing when nothing is held.
void RestoreSaveUnder(SaveUnder& save);

// Solid fill in colour slot 2 of Bar(2, 11, 638, GetMaxY - 2): everything
// below the title line inside a 2-pixel margin.
void ClearWorkArea();

// Colour slot N (1..40) of the colour table, owned by the colour
// configuration.
int Slot(int n);
