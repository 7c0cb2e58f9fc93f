// The fonts, generated at build time from Debian's font data and linked in.
//
// The default font is an 8 x 8 bitmap font with all 256 code page 437 glyphs.
// The stroked fonts are Hershey fonts, one per role, with the code page 437
// letters the texts need composed from a base letter and its accent.
// The drawing library (graphics.cpp) is their user, and the browser
// build's PDF (web_pdf.cpp) embeds the bitmap font.
#pragma once

#include <cstdint>
#include <string_view>

// Eight rows, top first; bit 7 is the leftmost pixel.
const std::uint8_t* BitmapGlyph(std::uint8_t ch);

// Stroked text. font is 1, 2, 3, 4, 5 or 9 (Triplex, Small, SansSerif,
// Gothic, Script, Europa); size 0..10, where 0 is the user scale (drawn as 4).
// A font number without a stroked face falls back to Triplex; a size outside
// 0..10 is clamped. Faces: Hershey rowmant, rowmans, futural, gothiceng,
// scriptc and futuram. Code page 437 codes with no stroked glyph (controls,
// symbols, box drawing) draw nothing and advance by 0.
//
// Pixels per Hershey unit by size (a capital is 21 units tall):
//   size   1     2     3     4    5    6    7    8    9    10
//   scale  0.65  0.75  0.85  1.0  1.2  1.4  1.7  2.0  2.4  3.0
// Size 4 puts the 34-character product title in Triplex within the screen
// width with a margin, size 6 the farewell text, and size 1 keeps the help
// box's title wide enough for the box to hold its help lines.
//
// Widths and coordinates are the unscaled positions times the scale, rounded
// to the nearest pixel, so the pen after the last glyph is at exactly x plus
// StrokeTextWidth. Script glyphs reach a little outside their advance (their
// joining strokes), the other faces stay within it.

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
