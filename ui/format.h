// Fixed-point formatting of reals: the value:width:decimals form shown by the
// numeric readouts and written by the printed report.
#pragma once

#include "ui/text.h"

constexpr int kFormattedCapacity = 255;
// Decimals beyond this are taken as this many.
constexpr int kMaxDecimals = 100;

// value rounded to `decimals` digits after the point (no point when decimals
// is 0 or less), a tie between two outputs going away from zero; right-aligned
// in at least `width` characters, the field growing when the number needs
// more. A leading minus when value < 0, even where the rounded digits are all
// zero. The field never exceeds the capacity: blanks are dropped first.
Text<kFormattedCapacity> FormatFixed(double value, int width, int decimals);
