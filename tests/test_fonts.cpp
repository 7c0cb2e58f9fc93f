#include <gtest/gtest.h>

#include <cstdint>

#include "platform/fonts.h"

namespace {

bool Blank(std::uint8_t ch) {
  const std::uint8_t* rows = BitmapGlyph(ch);
  for (int r = 0; r < 8; ++r)
    if (rows[r] != 0) return false;
  return true;
}

}  // namespace

// Code page 437 has a visible glyph at every code but 0, the space and the
// no-break space at 255; the five the console font lacks are our own.
TEST(BitmapFont, EveryCodeButTheBlanksHasAGlyph) {
  for (int ch = 0; ch < 256; ++ch) {
    const bool blank = ch == 0 || ch == ' ' || ch == 255;
    EXPECT_EQ(Blank(static_cast<std::uint8_t>(ch)), blank) << "code " << ch;
  }
  const std::uint8_t* block = BitmapGlyph(219);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(block[r], 0xFF) << "row " << r;
}

// The code page 437 -> Unicode -> glyph mapping must land on the accented
// glyphs, not their base letters, and the triangles must not reuse the arrows
// the console font draws for them.
TEST(BitmapFont, AccentedLettersAndTrianglesDifferFromLookalikes) {
  const std::uint8_t pairs[][2] = {{134, 'a'}, {132, 'a'}, {148, 'o'}, {143, 'A'},
                                   {142, 'A'}, {153, 'O'}, {130, 'e'}, {129, 'u'},
                                   {16, 26},   {17, 27},   {30, 24},   {31, 25}};
  for (const auto& p : pairs) {
    const std::uint8_t* accented = BitmapGlyph(p[0]);
    const std::uint8_t* base = BitmapGlyph(p[1]);
    bool differs = false;
    for (int r = 0; r < 8; ++r) differs = differs || accented[r] != base[r];
    EXPECT_TRUE(differs) << "code " << int(p[0]);
  }
}
