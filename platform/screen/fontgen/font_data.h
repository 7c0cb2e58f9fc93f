// Layout of the font tables that fontgen writes into the generated
// font_data.cpp. Only fonts.cpp and the generated file include this.
#pragma once

#include <cstdint>

// Eight rows per code page 437 code, top first, bit 7 leftmost.
extern const std::uint8_t kBitmapFont[256][8];

// Stroked glyph coordinates are in half Hershey units, so that the accents
// composed onto letters can sit between the whole units of the source data.
// y grows downwards.
inline constexpr std::int8_t kPenUp = -128;  // x of a vertex that lifts the pen

struct StrokeVertex {
  std::int8_t x;  // kPenUp ends the current stroke
  std::int8_t y;
};

struct StrokeGlyph {
  std::uint16_t first;  // index of the first vertex in the face's vertices
  std::uint16_t count;  // vertices including pen-up markers; 0 for no glyph
  std::int8_t left;     // the pen enters at left and leaves at right
  std::int8_t right;
};

struct StrokeFace {
  const StrokeGlyph* glyphs;  // 256, by code page 437 code
  const StrokeVertex* vertices;
  std::int8_t baseline;  // y of the baseline
  std::int8_t capTop;    // y of the top of a capital letter
};

// Order: Triplex, Small, SansSerif, Gothic, Script, Europa.
inline constexpr int kStrokeFaceCount = 6;
extern const StrokeFace kStrokeFaces[kStrokeFaceCount];
