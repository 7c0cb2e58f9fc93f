#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/fonts.h"

namespace {

bool Blank(std::uint8_t ch) {
  const std::uint8_t* rows = BitmapGlyph(ch);
  for (int r = 0; r < 8; ++r)
    if (rows[r] != 0) return false;
  return true;
}

struct Segment {
  int x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

struct Ink {
  std::vector<Segment> segments;
  int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
};

void Record(int x1, int y1, int x2, int y2, void* context) {
  Ink& ink = *static_cast<Ink*>(context);
  ink.segments.push_back({x1, y1, x2, y2});
  ink.minX = std::min({ink.minX, x1, x2});
  ink.maxX = std::max({ink.maxX, x1, x2});
  ink.minY = std::min({ink.minY, y1, y2});
  ink.maxY = std::max({ink.maxY, y1, y2});
}

Ink Draw(int font, int size, int x, int y, const std::string& s) {
  Ink ink;
  StrokeText(font, size, x, y, s, Record, &ink);
  return ink;
}

constexpr int kStrokedFonts[] = {1, 2, 3, 4, 5, 9};

// Code page 437: the Swedish letters and the two others the texts may need.
constexpr char kAccented[] = "\x86\x84\x94\x8F\x8E\x99\x82\x81";  // å ä ö Å Ä Ö é ü
constexpr char kAccentBase[] = "aaoAAOeu";

// Pixels per Hershey unit in twentieths, the table documented in fonts.h.
constexpr int kScale[11] = {20, 13, 15, 17, 20, 24, 28, 34, 40, 48, 60};

}  // namespace

// Code page 437 has a visible glyph at every code but 0, the space and the
// no-break space at 255; the nine the console font lacks or fakes are our own.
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

TEST(StrokedFonts, EveryFaceDrawsLettersDigitsAndAccentedLetters) {
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += c;
  for (char c = 'a'; c <= 'z'; ++c) letters += c;
  for (char c = '0'; c <= '9'; ++c) letters += c;
  letters += kAccented;
  for (const int font : kStrokedFonts) {
    for (const char c : letters) {
      const std::string s(1, c);
      EXPECT_FALSE(Draw(font, 4, 0, 100, s).segments.empty())
          << "font " << font << " code " << int(static_cast<unsigned char>(c));
      EXPECT_GT(StrokeTextWidth(font, 4, s), 0) << "font " << font << " code " << int(c);
    }
  }
}

// An accented letter is its base letter, same advance, plus strokes above it
// that stay within the face's body (16 units above the baseline's origin).
TEST(StrokedFonts, AccentedLettersAreTheBaseLetterWithAnAccentAbove) {
  for (const int font : kStrokedFonts) {
    for (int i = 0; kAccented[i] != 0; ++i) {
      const std::string accented(1, kAccented[i]), base(1, kAccentBase[i]);
      const Ink a = Draw(font, 4, 0, 100, accented);
      const Ink b = Draw(font, 4, 0, 100, base);
      SCOPED_TRACE("font " + std::to_string(font) + " letter " + base);
      EXPECT_EQ(StrokeTextWidth(font, 4, accented), StrokeTextWidth(font, 4, base));
      ASSERT_GT(a.segments.size(), b.segments.size());
      EXPECT_TRUE(std::equal(b.segments.begin(), b.segments.end(), a.segments.begin()));
      int accentBottom = -(1 << 20);
      for (std::size_t k = b.segments.size(); k < a.segments.size(); ++k)
        accentBottom = std::max({accentBottom, a.segments[k].y1, a.segments[k].y2});
      EXPECT_LE(accentBottom, b.minY);  // above the letter, touching at most
      EXPECT_GE(a.minY, 100 - 16 - 9);  // baseline is 9 units below the origin
    }
  }
}

// Centred text is placed with the width, so the width must be where the pen
// ends, scaled as a whole rather than glyph by glyph.
TEST(StrokedFonts, WidthIsTheScaledSumOfTheAdvances) {
  const std::string s = "See You again soon ...!";
  for (const int font : kStrokedFonts) {
    int sum = 0;
    for (const char c : s) sum += StrokeTextWidth(font, 4, std::string(1, c));
    EXPECT_EQ(StrokeTextWidth(font, 4, s), sum) << "font " << font;  // size 4: 1 px per unit
    for (int size = 0; size <= 10; ++size) {
      const int expected = (sum * kScale[size] + 10) / 20;
      EXPECT_NEAR(StrokeTextWidth(font, size, s), expected, 1)
          << "font " << font << " size " << size;
    }
    EXPECT_EQ(StrokeTextWidth(font, 0, s), StrokeTextWidth(font, 4, s));
    EXPECT_EQ(StrokeTextHeight(font, 4), 21) << "font " << font;
    // A string drawn after another starts where the other's width ends.
    const Ink whole = Draw(font, 7, 10, 100, s + "H");
    const Ink tail = Draw(font, 7, 10 + StrokeTextWidth(font, 7, s), 100, "H");
    ASSERT_GE(whole.segments.size(), tail.segments.size());
    EXPECT_NEAR(whole.maxX, tail.maxX, 1) << "font " << font;
  }
  EXPECT_EQ(StrokeTextWidth(7, 4, s), StrokeTextWidth(1, 4, s));  // no face: Triplex
}

// Every stroked text of the title and farewell screens, centred as they are
// drawn (shadow layers up to 2 pixels right and down), stays on the 640-pixel
// screen in both languages.
TEST(StrokedFonts, TitleAndFarewellTextsFitTheScreen) {
  struct Case {
    int font, size, cx;
    std::string text;
  };
  const std::string maker = "Z E V U R I";
  const std::string farewellEn = "See You again soon ...!";
  const std::string farewellSv = std::string("P\x8F \x86") + "terseende ...!";
  std::vector<Case> cases = {
      {1, 7, 322, maker},
      {1, 3, 322, "software"},
      {5, 2, 330, "presents"},
      {5, 2, 330, "presenterar"},
      {1, 4, 322, "D U Z O D O V - A , Level Control"},
      {1, 4, 322, std::string("D U Z O D O V - A , Niv\x86") + "reglering"},
      {5, 1, 320, "WWWWWWWWWWW"},  // the credit line, its room of 11 filled
      {1, 6, 322, farewellEn},
      {1, 6, 322, farewellSv},
  };
  for (int size = 0; size <= 6; ++size)  // the growing animation
    for (const std::string& t : {maker, farewellEn, farewellSv}) cases.push_back({3, size, 320, t});
  for (const Case& c : cases) {
    const int w = StrokeTextWidth(c.font, c.size, c.text);
    const Ink ink = Draw(c.font, c.size, c.cx - w / 2, 240, c.text);
    SCOPED_TRACE(c.text + " font " + std::to_string(c.font) + " size " + std::to_string(c.size));
    EXPECT_GE(ink.minX, 0);
    EXPECT_LE(ink.maxX, 639);
  }
}

// The help and about boxes take their width from the Triplex size 1 title;
// the box must hold its 8-pixel default-font lines inside its inner frame and
// stay on the screen.
TEST(StrokedFonts, HelpAndAboutTitlesMakeBoxesThatHoldTheirLines) {
  struct Box {
    std::string title;
    int extra;        // added to the title's width
    int longestLine;  // characters
  };
  const Box boxes[] = {
      {" HELPDEPARTMENT ", 200, 48},  // "Help on theory ,please consult your instructor !"
      {std::string("Hj\x84") + "lpavdelningen", 200, 43},
      {"D U Z O D O V - A , Level Control", 20, 30},  // the version line's room
      {std::string("D U Z O D O V - A , Niv\x86") + "reglering", 20, 30},
  };
  for (const Box& b : boxes) {
    const int w = StrokeTextWidth(1, 1, b.title) + b.extra;
    EXPECT_GE((w - 8 * b.longestLine) / 2, 4) << b.title;  // clear of the frame at +2
    EXPECT_LE(w + 5, 640) << b.title;                      // with its shadow
  }
}
