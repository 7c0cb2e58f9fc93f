// The plotter: the plot area of the logger screen with its grid and scales.
//
// Reads ZoomFactor (logging/logger.h), which sets the time labels. The plot
// area is (31, 40)-(630, 339): 600 columns by 300 rows, 300 rows being 100 %
// of a channel.
#pragma once

constexpr int kPlotLeft = 31;
constexpr int kPlotTop = 40;
constexpr int kPlotRight = 630;
constexpr int kPlotBottom = 339;

// The empty plot area with grid, axes, value labels 0..100 and time labels.
// Hides the cursor and brackets its own drawing. Called when the logger
// screen is drawn and by CLEAN.
void DrawLoggerGrid();
// The time labels under the plot area for the current ZoomFactor (3, 6, ...
// 33 at zoom 1), over a strip cleared in the background colour. Called by
// DrawLoggerGrid and whenever ZoomFactor changes.
void DrawTimeLabels();
