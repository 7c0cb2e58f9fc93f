// The fonts, generated at build time from Debian's font data and linked in.
//
// The default font is an 8 x 8 bitmap font with all 256 code page 437 glyphs.
// The stroked fonts are Hershey fonts, one per role, with the code page 437
// letters the texts need composed from a base letter and its accent.
// The drawing library (graphics.cpp) is the only user.
#pragma once

#include <cstdint>
#include <string_view>

// Eight rows, top first; bit 7 is the leftmost pixel.
const std::uint8_t* BitmapGlyph(std::uint8_t ch);

// Stroked text. font is 1, 2, 3, 4, 5 or 9 (Triplex, Small, SansSerif,
// Gothic, Script, Europa); size 0..10, where 0 is the user scale (drawn as 4).
// A font number without a stroked face falls back to Triplex.

// Advance width in pixels of s.
int StrokeTextWidth(int font, int size, std::string_view s);
// Height in pixels from the baseline to the top of a capital letter.
int StrokeTextHeight(int font, int size);
// Draws s with the pen starting at x on the baseline row y (no justification
// here): calls line(x1, y1, x2, y2, context) for every stroke, in screen
// coordinates, y growing downwards.
using StrokeLineFn = void (*)(int x1, int y1, int x2, int y2, void* context);
void StrokeText(int font, int size, int x, int y, std::string_view s, StrokeLineFn line,
                void* context);
