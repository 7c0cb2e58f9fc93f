/*
 * Draws the logger's empty plot in layers, grid, then axes, then labels, and keeps the time labels
 * in a routine of their own so that a change of ZoomFactor can redraw them without touching the
 * plot.
 */
#include "logging/plotter.h"

#include <string>

#include "logging/logger.h"
#include "ui/services.h"

void DrawLoggerGrid() {
  HideMouse();
  InterruptsOff();
  SetFillStyle(1, Slot(29));
  Bar(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);

  SetColor(Slot(30));
  for (int i = 1; i <= 12; ++i) Line(30 + 50 * i, 40, 30 + 50 * i, 339);
  for (int k = 0; k <= 10; ++k) Line(30, 40 + 30 * k, 630, 40 + 30 * k);
  // Five time ticks inside each 50-pixel division.
  constexpr int kTickOffsets[] = {8, 17, 25, 33, 42};
  for (int j = 0; j <= 11; ++j) {
    for (int dx : kTickOffsets) Line(30 + 50 * j + dx, 338, 30 + 50 * j + dx, 340);
  }
  // Ticks 15 rows apart mark 5 % each: k = 3 gives y = 55 (95 %), k = 22 gives y = 340 (0 %).
  for (int k = 3; k <= 22; ++k) Line(30, 10 + 15 * k, 32, 10 + 15 * k);

  SetColor(Slot(31));
  Line(30, 40, 30, 340);
  Line(30, 340, 630, 340);

  SetColor(Slot(32));
  for (int k = 10; k >= 0; --k) OutTextXY(5, 345 - 30 * k, std::to_string(10 * k));

  DrawTimeLabels();
  InterruptsOn();
  ShowMouse();
}

void DrawTimeLabels() {
  SetColor(Slot(32));
  SetFillStyle(1, Slot(2));
  Bar(30, 341, 638, 350);
  for (int i = 1; i <= 11; ++i) OutTextXY(20 + 50 * i, 350, std::to_string(3 * i * ZoomFactor));
  SetColor(Slot(1));
}
