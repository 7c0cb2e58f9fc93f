// The plotter: the plot area of the logger screen with its grid and scales,
// the recorded channels drawn as curves, and the plotter panel that switches
// channels on and off and sets the zoom and the start position.
//
// Owned here: PlotterPanel (its panel's open flag the state file's
// PlotterPanelOpen), ChannelButton, ChannelLamp.
// Reads and clamps ZoomFactor and StartPosition (datalogger/logger.h, set with
// the logger at start-up); reads LogBuffer, TapePosition and ChannelSetup and
// changes only ChannelSetup.enabled. The plot area is (31, 40)-(630, 339):
// 600 columns by 300 rows, 300 rows being 100 % of a channel.
#pragma once

#include <cstdint>
#include <string_view>

#include "datalogger/logger.h"
#include "ui/controls.h"

constexpr int kPlotLeft = 31;
constexpr int kPlotTop = 40;
constexpr int kPlotRight = 630;
constexpr int kPlotBottom = 339;
constexpr int kPlotColumns = 600;
constexpr int kPlotRows = 300;

constexpr int kMaxZoom = 5;
constexpr int kLastStartPosition = kTapeLength - 1;

// The empty plot area with grid, axes, value labels 0..100 and time labels.
// Hides the cursor and brackets its own drawing. Called when the logger
// screen is drawn and by CLEAN.
void DrawLoggerGrid();
// The time labels under the plot area for the current ZoomFactor (3, 6, ...
// 33 at zoom 1), over a strip cleared in the background colour. Called by
// DrawLoggerGrid and whenever ZoomFactor changes.
void DrawTimeLabels();

// The parts of the grid that the report's picture draws the same way, each
// in the colour in force: the grid lines with their ticks; the two axes; the
// value labels 0..100; the time labels 3 i ZoomFactor.
void DrawGridLines();
void DrawAxes();
void DrawValueLabels();
void WriteTimeLabels();

// ZoomFactor to 1..5 and StartPosition to 1..2999, in place. Only `set` can
// put them outside; everything that draws from them calls this first.
void ClampPlotterSettings();

// The points of one curve as DrawCurves draws them, for zoom 1..5 and start
// 1..2999: visit(column, sample) for column 1 at sample start, then for
// x = 2, 3, ... while x < tapePosition at sample start + zoom x, stopping
// before a sample beyond 3000 and after the first beyond 2998. The columns
// follow TapePosition whatever the zoom and start, so the curve may run on
// into samples past the recorded part; columns past 599 lie outside the plot
// area and are clipped.
template <class Visit>
void ForEachCurvePoint(int tapePosition, int zoom, int start, Visit&& visit) {
  visit(1, start);
  for (int x = 2; x < tapePosition; ++x) {
    const int k = start + zoom * x;
    if (k > kTapeLength) return;
    visit(x, k);
    if (k > kTapeLength - 2) return;
  }
}

// The enabled channels, each in its colour with its zero line, over whatever
// the plot area shows, clipped to it. With fewer than one sample recorded
// (TapePosition below 2) shows "To few measured points !" instead. Draws
// without hiding the cursor. Called by DRAW.
void DrawCurves();

// ---- the plotter panel ----

struct PlotterPanelRecord {
  Text<255> title;
  Panel panel;  // the corner (x, y), the face 400 × 230
  Button zoomButton;
  Button startButton;
  NumericReadout zoomReadout;
  NumericReadout positionReadout;
};
extern PlotterPanelRecord PlotterPanel;
// Channel c at [c - 1]: its on/off button ("1" .. "8") and ON lamp.
extern Button ChannelButton[kChannels];
extern Lamp ChannelLamp[kChannels];

// Once at start-up, after the colour table (the lamps take slot 19): the
// panel at (x, y) with its title, every control placed relative to it.
void InitPlotterPanel(int x, int y, std::string_view title);

// Opens the panel (BeginOpenPanel, ui/controls.h): the channel list with
// colours and ON lamps, the channel buttons, ZOOM and STARTPOS with their
// readouts; clears MenuSelection. Does nothing while it is open. Called by
// PLOTTER.
void OpenPlotterPanel();
// ClosePanel, and MenuSelection 0. Called by PLOTTER, and before CLEAN,
// DRAW, PRINT and PROCESS draw.
void ClosePlotterPanel();

// Main loop, once per pass; polls the mouse itself and does nothing while
// the panel is closed. A channel button (left) switches its channel and
// lamp, ZOOM (left up, right down) changes the zoom and redraws the time
// labels, each once per click; STARTPOS (left up, right down) moves the
// start position by one in every pass the button is held. No curve is
// redrawn: CLEAN and DRAW do that.
void PlotterPanelHandler();

// State file: PlotterPanelOpen.
void BindPlotterPanelValue();
