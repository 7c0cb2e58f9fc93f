/*
 * Tests the drawing functions by painting on the in-memory screen and reading the pixels back.
 * Colour, fill, line style, text settings and viewport are shared state that lasts from call to
 * call, so the fixture runs InitScreen before each test and many loops run it again for each case.
 * Results are judged in three ways: by the bounds and number of non-zero pixels, by boxes of one
 * colour, or by comparing whole snapshots. Shapes are therefore mostly drawn in non-zero colours
 * on a screen cleared to 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/fonts.h"
#include "platform/screen/graphics.h"

namespace {

// One byte per pixel, rows kScreenWidth apart. There is no range check: x = 640 would read column
// 0 of the next row, so callers keep to screen coordinates.
int Px(int x, int y) { return ScreenPixels()[y * kScreenWidth + x]; }

// A copy, so it keeps its contents when the screen is drawn on or reset later. Its size follows
// the current screen height.
std::vector<std::uint8_t> Snapshot() {
  return {ScreenPixels(), ScreenPixels() + kScreenWidth * ScreenHeight()};
}

// Inclusive edges of the lit area. The edges start inverted so that the first lit pixel sets all
// four, and an empty screen leaves them so with count 0. Equality includes the count, so tests
// that care about the edges alone copy the measured count into the expected value.
struct Bounds {
  int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
  int count = 0;
  bool operator==(const Bounds&) const = default;
};

// "" when the screen holds exactly `expected`, else the first pixel that differs.
std::string Difference(const std::vector<std::uint8_t>& expected) {
  // The loop runs over the current screen, so `expected` must come from a screen at least as tall.
  const auto actual = Snapshot();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    // Turns the flat index back into a position: 64010 gives column 64010 % 640 = 10 and row 64010
    // / 640 = 100.
    return "pixel " + std::to_string(i % kScreenWidth) + "," + std::to_string(i / kScreenWidth) +
           " is " + std::to_string(actual[i]) + ", expected " + std::to_string(expected[i]);
  }
  return "";
}

// Where the non-zero pixels are.
Bounds Lit() {
  Bounds b;
  for (int y = 0; y < ScreenHeight(); ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Colour 0 counts as unlit, so anything drawn in 0 is invisible to the bounds and the count.
      if (Px(x, y) == 0) continue;
      b.x1 = std::min(b.x1, x);
      b.y1 = std::min(b.y1, y);
      b.x2 = std::max(b.x2, x);
      b.y2 = std::max(b.y2, y);
      ++b.count;
    }
  }
  return b;
}

// Every pixel of the box has the colour.
bool BoxIs(int x1, int y1, int x2, int y2, int colour) {
  // Both corners belong to the box. With x1 > x2 or y1 > y2 no pixel is looked at and the answer
  // is true, so the corners must be given in ascending order.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (Px(x, y) != colour) return false;
  return true;
}

// A new fixture object does not reset the screen, because the drawing state lives outside it;
// SetUp does that.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { InitScreen(kScreenHeightVga); }
};

TEST_F(Graphics, StartsInTheDocumentedState) {
  for (int height : {kScreenHeightVga, kScreenHeightEga}) {
    // Dirties the colour and the pixels first, so that the checks below show InitScreen resetting
    // them and not just a state that was never changed.
    SetColor(3);
    Bar(0, 0, 639, 479);
    InitScreen(height);
    EXPECT_EQ(ScreenHeight(), height);
    EXPECT_EQ(GetMaxX(), 639);
    EXPECT_EQ(GetMaxY(), height - 1);
    EXPECT_EQ(GetGraphMode(), height == 480 ? 2 : 1);
    EXPECT_EQ(Lit().count, 0);
    EXPECT_EQ(GetColor(), 15);
    EXPECT_EQ(GetX(), 0);
    EXPECT_EQ(GetY(), 0);
    Bar(0, 0, 0, 0);  // solid fill in 15
    Line(2, 0, 2, 0);
    OutTextXY(10, 10, "\xDB");  // default font, left/bottom, 8 x 8
    EXPECT_EQ(Px(0, 0), 15);
    EXPECT_EQ(Px(2, 0), 15);
    // Two single pixels plus the 64 of the solid 8 x 8 block. Left/bottom at (10, 10) puts the
    // block in columns 10..17 and rows 3..10, which sets the right and lower bounds.
    EXPECT_EQ(Lit(), (Bounds{0, 0, 17, 10, 2 + 64}));
  }
}

TEST_F(Graphics, ColourValuesAboveFifteenAreStoredAsGiven) {
  SetColor(39);
  Line(0, 0, 0, 0);
  SetFillStyle(1, 17);
  Bar(1, 0, 1, 0);
  // Keeping only the low four bits would give 7 for 39 and 1 for 17.
  EXPECT_EQ(Px(0, 0), 39);
  EXPECT_EQ(Px(1, 0), 17);
}

TEST_F(Graphics, BarFillsBetweenCornersInEitherOrderWithBothEdges) {
  struct Case {
    int x1, y1, x2, y2;
  };
  for (Case c :
       {Case{10, 30, 20, 40}, Case{20, 40, 10, 30}, Case{10, 40, 20, 30}, Case{20, 30, 10, 40}}) {
    InitScreen(kScreenHeightVga);
    SetColor(1);
    SetFillStyle(1, 4);
    Bar(c.x1, c.y1, c.x2, c.y2);
    // Both edges are filled, so each side is 20 - 10 + 1 = 11 pixels.
    EXPECT_EQ(Lit(), (Bounds{10, 30, 20, 40, 11 * 11})) << c.x1 << "," << c.y1;
    EXPECT_TRUE(BoxIs(10, 30, 20, 40, 4));  // no outline
  }
}

TEST_F(Graphics, WorkAreaBarLeavesTitleLineAndMarginsAlone) {
  for (int height : {kScreenHeightVga, kScreenHeightEga}) {
    InitScreen(height);
    SetFillStyle(1, 2);
    // At height 480 GetMaxY() is 479, so the bar ends at row 477 and leaves rows 478 and 479
    // blank. Columns 0, 1 and 639 stay blank too.
    Bar(2, 11, 638, GetMaxY() - 2);
    const int maxY = GetMaxY();
    EXPECT_TRUE(BoxIs(2, 11, 638, maxY - 2, 2)) << height;
    EXPECT_TRUE(BoxIs(0, 0, 639, 10, 0));
    EXPECT_TRUE(BoxIs(0, maxY - 1, 639, maxY, 0));
    EXPECT_TRUE(BoxIs(0, 0, 1, maxY, 0));
    EXPECT_TRUE(BoxIs(639, 0, 639, maxY, 0));
  }
}

TEST_F(Graphics, RectangleToColumn640IsClippedNotWrapped) {
  SetColor(1);
  Rectangle(5, 1, 640, 20);
  EXPECT_TRUE(BoxIs(5, 1, 639, 1, 1));
  EXPECT_TRUE(BoxIs(5, 20, 639, 20, 1));
  EXPECT_TRUE(BoxIs(5, 1, 5, 20, 1));
  // A pixel at column 640 would land at column 0 of the next row.
  EXPECT_TRUE(BoxIs(0, 0, 4, 479, 0));
  // Two horizontal sides of 635 pixels, columns 5..639, plus the left side's rows 2..19, which are
  // 18 more. The right side lies at column 640 and adds nothing.
  EXPECT_EQ(Lit().count, 2 * 635 + 18);
}

TEST_F(Graphics, LineDrawsBothEndPointsAndDottedLightsEveryOtherPixel) {
  struct Case {
    int x1, y1, x2, y2, style;
    std::vector<std::pair<int, int>> lit;
  };
  // The dots count from the first point given, so the line from 14 to 10 lights 14, 12 and 10.
  // With an even number of pixels the far end stays dark: rows 10..13 light 10 and 12. The two
  // sloping cases are the same line in both directions and must give the same pixels.
  const Case cases[] = {
      {10, 10, 14, 10, kSolidLine, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}},
      {14, 10, 10, 10, kDottedLine, {{14, 10}, {12, 10}, {10, 10}}},
      {10, 10, 10, 13, kDottedLine, {{10, 10}, {10, 12}}},
      {10, 10, 13, 13, kSolidLine, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
      {10, 10, 14, 12, kSolidLine, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
      {14, 12, 10, 10, kSolidLine, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
      {7, 7, 7, 7, kDottedLine, {{7, 7}}},
  };
  for (const Case& c : cases) {
    InitScreen(kScreenHeightVga);
    SetLineStyle(c.style, 0, 1);
    SetColor(5);
    Line(c.x1, c.y1, c.x2, c.y2);
    for (auto [x, y] : c.lit) EXPECT_EQ(Px(x, y), 5) << x << "," << y;
    EXPECT_EQ(Lit().count, static_cast<int>(c.lit.size())) << c.x1 << "," << c.y1;
  }
}

// Plain Bresenham over every step with a per-pixel clip: what a clipped line
// must equal.
void ReferenceLine(int x1, int y1, int x2, int y2, bool dotted, int cx1, int cy1, int cx2, int cy2,
                   std::vector<std::uint8_t>& out) {
  // A line at exactly 45 degrees counts as x-major. The major axis moves one pixel per step, and q
  // counts the steps taken on the other axis.
  const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
  const int major = xMajor ? std::abs(x2 - x1) : std::abs(y2 - y1);
  const int minor = xMajor ? std::abs(y2 - y1) : std::abs(x2 - x1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  const bool backwards = (xMajor ? sx : sy) < 0;  // rounds halves the other way
  // Starting at half the threshold of 2 * major rounds to the nearest pixel, with halves going up.
  // From (10, 10) to (14, 12), r starts at 4, reaches 8 after the first step and moves q to 1,
  // giving (11, 11). Drawn backwards, starting one lower keeps halves down for one more step, so
  // both directions light the same pixels.
  int r = major - (backwards ? 1 : 0), q = 0;
  for (int i = 0; i <= major; ++i) {
    const int x = xMajor ? x1 + sx * i : x1 + sx * q;
    const int y = xMajor ? y1 + sy * q : y1 + sy * i;
    if ((!dotted || i % 2 == 0) && x >= cx1 && x <= cx2 && y >= cy1 && y <= cy2)
      out[y * kScreenWidth + x] = 15;
    r += 2 * minor;
    // One subtraction is enough, since minor never exceeds major. For a single point major is 0
    // and q moves here too, but the loop ends before it is used.
    if (r >= 2 * major) {
      r -= 2 * major;
      ++q;
    }
  }
}

TEST_F(Graphics, ClippedLinesKeepThePixelsOfTheWholeLine) {
  // The fixed seed repeats the same lines on every run with the same standard library. The range
  // reaches far beyond the 640 x 480 screen, so many lines are clipped or miss it altogether.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-1500, 2000);
  for (int n = 0; n < 400; ++n) {
    const bool dotted = n % 2 == 1;
    const bool viewport = n % 3 == 0;
    InitScreen(kScreenHeightVga);
    SetLineStyle(dotted ? kDottedLine : kSolidLine, 0, 1);
    std::vector<std::uint8_t> expected(kScreenWidth * kScreenHeightVga, 0);
    const int x1 = coordinate(random), y1 = coordinate(random);
    // Every fifth line is vertical and every seventh horizontal, so multiples of 35 give a single
    // point.
    const int x2 = n % 5 == 0 ? x1 : coordinate(random);
    const int y2 = n % 7 == 0 ? y1 : coordinate(random);
    if (viewport) {
      SetViewPort(31, 40, 630, 339, true);
      // The reference works in screen coordinates, so the viewport origin (31, 40) is added to
      // both ends while the clip rectangle stays as given. Its pixels are 15, the drawing colour
      // InitScreen sets.
      ReferenceLine(x1 + 31, y1 + 40, x2 + 31, y2 + 40, dotted, 31, 40, 630, 339, expected);
    } else {
      ReferenceLine(x1, y1, x2, y2, dotted, 0, 0, 639, 479, expected);
    }
    Line(x1, y1, x2, y2);
    ASSERT_EQ(Difference(expected), "")
        << (dotted ? "dotted " : "") << x1 << "," << y1 << " " << x2 << "," << y2;
    // Dotted lines are left out because their pattern starts at the first point: 10 to 13 lights
    // 10 and 12, but 13 to 10 lights 13 and 11.
    if (!dotted) {
      InitScreen(kScreenHeightVga);
      if (viewport) SetViewPort(31, 40, 630, 339, true);
      Line(x2, y2, x1, y1);
      ASSERT_EQ(Difference(expected), "")
          << "reversed " << x1 << "," << y1 << " " << x2 << "," << y2;
    }
  }
}

TEST_F(Graphics, ExtremeCoordinatesAreClippedWithoutFault) {
  constexpr int kLo = -32768, kHi = 32767;
  SetColor(1);
  Line(kLo, kLo, kHi, kHi);
  // The diagonal passes through points with x = y, so the 480 rows limit it to (0, 0)..(479, 479),
  // one pixel in each row.
  EXPECT_EQ(Lit(), (Bounds{0, 0, 479, 479, 480}));
  EXPECT_EQ(Px(100, 100), 1);

  InitScreen(kScreenHeightVga);
  Bar(kLo, kHi, kHi, kLo);
  EXPECT_EQ(Lit().count, 640 * 480);

  // None of these may fault or hang.
  for (int v : {kLo, kHi, INT_MIN, INT_MAX}) {
    // Negating INT_MIN would overflow an int, so that value is paired with INT_MAX.
    const int u = v == INT_MIN ? INT_MAX : -v;
    InitScreen(kScreenHeightVga);
    SetViewPort(v, v, kHi, kHi, true);
    Line(v, 0, u, 5);
    SetViewPort(0, 0, 639, 479, true);
    Line(v, v, 3, u);
    SetLineStyle(kDottedLine, 0, 1);
    Rectangle(v, v, u, u);
    Bar3D(v, v, u, 100, v, true);
    Circle(v, 5, kHi);
    Ellipse(320, 240, v, u, v, kHi);
    Ellipse(320, 240, 0, 360, kHi, v);
    FillEllipse(v, v, kHi, kHi);
    FillEllipse(320, v, v, 3);
    FillEllipse(320, 240, kHi, v);
    MoveTo(v, v);
    LineTo(u, v);
    OutTextXY(v, v, "text");
    SetTextStyle(kTriplexFont, 0, 4);
    SetTextJustify(kCenterText, kCenterText);
    OutTextXY(v, 100, "text");
    SetTextStyle(kDefaultFont, 0, 10);
    OutTextXY(100, v, "text");
    // Four header bytes and 3 x 3 pixels of one byte each. The side of 3 follows from w, which
    // lies two away from v with both ends included.
    std::uint8_t block[4 + 3 * 3];
    // Steps towards zero, so the second corner cannot overflow at INT_MIN or INT_MAX.
    const int w = v > 0 ? v - 2 : v + 2;
    GetImage(v, v, w, w, block);
    PutImage(v, v, block, 0);
    PutImage(u, 3, block, 0);
  }
  // The block header holds sides up to 65536; larger requests are cut there.
  EXPECT_EQ(ImageSize(kLo, kLo, kHi, kHi), 4 + std::size_t{65536} * 65536);
  // One row of pixels, its width cut to 65536.
  EXPECT_EQ(ImageSize(INT_MIN, 0, INT_MAX, 0), 4 + std::size_t{65536});
}

TEST_F(Graphics, PutImageRestoresExactlyWhatGetImageTook) {
  for (int x = 0; x < 640; ++x) {
    // The colours change from line to line, so a block read or restored at a wrong offset is
    // likely to differ from the snapshot.
    SetColor(x % 23);
    Line(x, 0, 639 - x, 479);
  }
  const auto before = Snapshot();
  // The plotter panel, the largest saved area.
  const int x1 = 117, y1 = 103, x2 = 117 + 405, y2 = 103 + 235;
  std::vector<std::uint8_t> block(ImageSize(x2, y2, x1, y1));
  // Both corners are included: 405 + 1 columns and 235 + 1 rows, plus the 4-byte header.
  ASSERT_EQ(block.size(), 4u + 406 * 236);
  GetImage(x2, y1, x1, y2, block.data());  // corners in either order
  SetFillStyle(1, 9);
  Bar(0, 0, 639, 479);
  PutImage(x1, y1, block.data(), 0);
  // The row just above the block still has the bar's colour, so restoring did not spill upwards.
  EXPECT_TRUE(BoxIs(x1 - 1, y1 - 1, x2 + 1, y1 - 1, 9));
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) ASSERT_EQ(Px(x, y), before[y * 640 + x]);
}

TEST_F(Graphics, ImagesAreClippedAtTheScreenEdgeAndUseViewportCoordinates) {
  std::vector<std::uint8_t> block(ImageSize(0, 0, 19, 19));
  for (int y = 0; y < 20; ++y) {
    // Colours run from 1 to 7 and are never 0. Each pasted pixel therefore counts as lit, and its
    // colour tells which source row it came from.
    SetColor(1 + y % 7);
    Line(0, y, 19, y);
  }
  GetImage(0, 0, 19, 19, block.data());
  struct Case {
    int x, y;
  };
  for (Case c : {Case{630, 470}, Case{-5, -7}, Case{630, -7}, Case{-5, 470}}) {
    InitScreen(kScreenHeightVga);
    PutImage(c.x, c.y, block.data(), 0);
    const Bounds lit = Lit();
    // Takes the count from the measurement, so this line compares edges only. Pasted at (-5, -7),
    // the 20 x 20 block keeps columns 0..14 and rows 0..12.
    EXPECT_EQ(lit, (Bounds{std::max(c.x, 0), std::max(c.y, 0), std::min(c.x + 19, 639),
                           std::min(c.y + 19, 479), lit.count}));
    // The visible part must have no holes: 15 x 13 = 195 pixels in the (-5, -7) case.
    EXPECT_EQ(lit.count, (lit.x2 - lit.x1 + 1) * (lit.y2 - lit.y1 + 1));
    // Clipping at the top must skip source rows, not shift them: at y = -7, screen row 0 shows
    // source row 7, whose colour is 1 + 7 % 7 = 1.
    for (int y = lit.y1; y <= lit.y2; ++y) EXPECT_EQ(Px(lit.x1, y), 1 + (y - c.y) % 7);
  }

  // Relative to the viewport, not clipped to it; outside the screen reads 0.
  InitScreen(kScreenHeightVga);
  SetColor(6);
  Line(0, 0, 639, 0);
  SetViewPort(100, 100, 200, 200, true);
  std::vector<std::uint8_t> edge(ImageSize(0, 0, 9, 9));
  GetImage(530, -100, 539, -91, edge.data());  // screen 630..639 x 0..9
  PutImage(-10, 10, edge.data(), 0);           // screen 90..99 x 110..119
  EXPECT_TRUE(BoxIs(90, 110, 99, 110, 6));
  EXPECT_TRUE(BoxIs(90, 111, 99, 119, 0));
  std::vector<std::uint8_t> off(ImageSize(0, 0, 9, 0));
  GetImage(535, -101, 544, -101, off.data());  // screen 635..644 x -1
  SetViewPort(0, 0, 639, 479, true);
  std::vector<std::uint8_t> part(ImageSize(0, 0, 9, 1));
  GetImage(635, 0, 644, 1, part.data());
  for (int i = 0; i < 10; ++i) {
    // Pixel bytes start after the 4-byte header, row by row. The first row of `part` covers
    // columns 635..644, so five pixels come from the line and the five past column 639 read 0.
    EXPECT_EQ(off[4 + i], 0);
    EXPECT_EQ(part[4 + i], i < 5 ? 6 : 0) << i;
  }
}

TEST_F(Graphics, FillEllipseHasOutlineInDrawingColourAndInsideInFillColour) {
  struct Case {
    int rx, ry;
  };
  for (Case c : {Case{6, 6}, Case{40, 10}, Case{3, 25}, Case{12, 0}, Case{0, 5}, Case{30, 2}}) {
    InitScreen(kScreenHeightVga);
    SetColor(1);
    // Draws the outline alone first; FillEllipse must then put its outline on exactly these
    // pixels.
    Ellipse(200, 150, 0, 360, c.rx, c.ry);
    const auto outline = Snapshot();
    InitScreen(kScreenHeightVga);
    SetColor(1);
    SetFillStyle(1, 2);
    FillEllipse(200, 150, c.rx, c.ry);
    // Between the outermost outline pixels of each row: outline, else inside.
    for (int y = 150 - c.ry; y <= 150 + c.ry; ++y) {
      int left = 640, right = -1;
      for (int x = 0; x < 640; ++x) {
        if (outline[y * 640 + x] != 1) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
      // Fails when a row has no outline pixel at all, since left stays 640 and right -1.
      ASSERT_LE(left, right);
      // Goes two pixels past the outline on each side to catch a fill that spills out of the row.
      for (int x = left - 2; x <= right + 2; ++x) {
        const int expected = x < left || x > right ? 0 : outline[y * 640 + x] == 1 ? 1 : 2;
        ASSERT_EQ(Px(x, y), expected) << c.rx << "," << c.ry << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(Lit(), (Bounds{200 - c.rx, 150 - c.ry, 200 + c.rx, 150 + c.ry, Lit().count}));
  }
}

TEST_F(Graphics, CircleAndEllipseAreSymmetricAndReachTheirRadii) {
  SetColor(3);
  Circle(100, 100, 6);
  EXPECT_EQ(Lit(), (Bounds{94, 94, 106, 106, Lit().count}));
  // Walks along the edges of the bounding box, comparing the top with the bottom, the left half
  // with the right half, and the left side with the top.
  for (int d = -6; d <= 6; ++d) {
    EXPECT_EQ(Px(100 + d, 94), Px(100 + d, 106));
    EXPECT_EQ(Px(100 + d, 94), Px(100 - d, 94));
    EXPECT_EQ(Px(94, 100 + d), Px(100 + d, 94));  // a circle is its own mirror
  }
  EXPECT_EQ(Px(106, 100), 3);
  EXPECT_EQ(Px(100, 94), 3);
}

TEST_F(Graphics, EllipseArcsRunCounterClockwiseFromThreeOClock) {
  constexpr int cx = 320, cy = 240, rx = 50, ry = 10;
  struct Case {
    int a0, a1;
    int x1, y1, x2, y2;  // bounds of the arc
  };
  // Screen y grows downwards, so the upper half has its bounds at cy - ry and cy. A start angle
  // above the end angle, as in 270 to 90, runs on through 0.
  const Case cases[] = {
      {0, 180, cx - rx, cy - ry, cx + rx, cy},    // upper half, both ends of the axis
      {180, 360, cx - rx, cy, cx + rx, cy + ry},  // lower half
      {0, 90, cx, cy - ry, cx + rx, cy},          // upper right
      {90, 180, cx - rx, cy - ry, cx, cy},        // upper left
      {270, 90, cx, cy - ry, cx + rx, cy + ry},   // through 0: right half
      {0, 360, cx - rx, cy - ry, cx + rx, cy + ry},
  };
  SetColor(1);
  Ellipse(cx, cy, 0, 360, rx, ry);
  const auto full = Snapshot();
  for (const Case& c : cases) {
    InitScreen(kScreenHeightVga);
    SetColor(1);
    Ellipse(cx, cy, c.a0, c.a1, rx, ry);
    const Bounds lit = Lit();
    EXPECT_EQ(lit, (Bounds{c.x1, c.y1, c.x2, c.y2, lit.count})) << c.a0 << ".." << c.a1;
    const auto arc = Snapshot();
    // Bounds alone would accept an arc of a slightly different shape, so each lit pixel must also
    // lie on the full ellipse.
    for (std::size_t i = 0; i < arc.size(); ++i) {
      if (arc[i] == 0) continue;
      ASSERT_EQ(full[i], 1) << "arc pixel off the ellipse";
    }
  }
  // The two halves together make the whole ellipse.
  InitScreen(kScreenHeightVga);
  SetColor(1);
  Ellipse(cx, cy, 0, 180, rx, ry);
  Ellipse(cx, cy, 180, 360, rx, ry);
  EXPECT_EQ(Difference(full), "");
}

TEST_F(Graphics, Bar3DHasFaceOutlineDepthEdgeAndTop) {
  SetColor(10);
  SetFillStyle(1, 9);
  // Depth 2 shifts the back edges two pixels right and two up: column 160 becomes 162, and rows
  // 50..70 become 48..68.
  Bar3D(100, 50, 160, 70, 2, true);
  EXPECT_TRUE(BoxIs(101, 51, 159, 69, 9));  // face
  EXPECT_TRUE(BoxIs(100, 50, 160, 50, 10));
  EXPECT_TRUE(BoxIs(100, 70, 160, 70, 10));
  EXPECT_TRUE(BoxIs(100, 50, 100, 70, 10));
  EXPECT_TRUE(BoxIs(160, 50, 160, 70, 10));
  EXPECT_TRUE(BoxIs(162, 48, 162, 68, 10));  // depth edge
  EXPECT_TRUE(BoxIs(102, 48, 162, 48, 10));  // top
  // Midpoints of the slanted edges: (100, 50) to (102, 48) passes (101, 49), and (160, 70) to
  // (162, 68) passes (161, 69).
  EXPECT_EQ(Px(101, 49), 10);
  EXPECT_EQ(Px(161, 69), 10);
  EXPECT_EQ(Lit(), (Bounds{100, 48, 162, 70, Lit().count}));

  InitScreen(kScreenHeightVga);
  SetColor(10);
  Bar3D(100, 50, 160, 70, 2, false);
  // Without the top, the two rows above the face stay empty, yet the depth edge at column 162 is
  // still drawn.
  EXPECT_TRUE(BoxIs(100, 48, 160, 49, 0));  // no top
  EXPECT_TRUE(BoxIs(162, 48, 162, 68, 10));
}

TEST_F(Graphics, BitmapTextDrawsTheGlyphBitsLeftmostFirst) {
  for (int size : {0, 1, 2, 3}) {
    InitScreen(kScreenHeightVga);
    SetColor(7);
    SetTextStyle(kDefaultFont, 0, size);
    OutTextXY(100, 100, "Rb");
    // Sizes 0 and 1 give the same 8 x 8 cell; from 2 up, each glyph bit becomes a size x size
    // square.
    const int n = size < 2 ? 1 : size;
    EXPECT_EQ(TextWidth("Rb"), 16 * n);
    EXPECT_EQ(TextHeight("Rb"), 8 * n);
    // With bottom justification the given y is the last row of the cell, so size 3 covers rows
    // 77..100.
    const int top = 100 - 8 * n + 1;
    for (int k = 0; k < 2; ++k) {
      const std::uint8_t* glyph = BitmapGlyph(static_cast<std::uint8_t>("Rb"[k]));
      for (int y = top; y < top + 8 * n; ++y) {
        for (int x = 100 + 8 * n * k; x < 100 + 8 * n * (k + 1); ++x) {
          // Maps a screen pixel back to its glyph bit. At size 2 the second letter starts at
          // column 116, so columns 118 and 119 both show its bit 1.
          const int bit = (x - 100 - 8 * n * k) / n, row = (y - top) / n;
          ASSERT_EQ(Px(x, y), (glyph[row] & (0x80 >> bit)) ? 7 : 0) << size << " " << x << "," << y;
        }
      }
    }
    // The rows directly above and below the text must stay empty, a little beyond its ends as
    // well.
    EXPECT_TRUE(BoxIs(90, top - 1, 99 + 16 * n + 10, top - 1, 0));
    EXPECT_TRUE(BoxIs(90, 101, 99 + 16 * n + 10, 101, 0));
  }
}

TEST_F(Graphics, BitmapTextJustification) {
  struct Case {
    int h, v, size;
    int x1, y1, x2, y2;
  };
  // Two full blocks at (100, 100): 16 x 8, or 32 x 16 at size 2.
  const Case cases[] = {
      {kLeftText, kBottomText, 1, 100, 93, 115, 100},
      {kCenterText, kBottomText, 1, 92, 93, 107, 100},
      {kRightText, kBottomText, 1, 84, 93, 99, 100},
      {kCenterText, kCenterText, 1, 92, 96, 107, 103},
      {kCenterText, kTopText, 1, 92, 100, 107, 107},
      {kLeftText, kBottomText, 2, 100, 85, 131, 100},
      {kCenterText, kCenterText, 2, 84, 92, 115, 107},
      {kRightText, kTopText, 2, 68, 100, 99, 115},
  };
  for (const Case& c : cases) {
    InitScreen(kScreenHeightVga);
    SetTextStyle(kDefaultFont, 0, c.size);
    SetTextJustify(c.h, c.v);
    // The block character lights its whole cell, so the bounds show the cell itself and the count
    // must equal its area.
    OutTextXY(100, 100, "\xDB\xDB");
    const Bounds lit = Lit();
    EXPECT_EQ(lit, (Bounds{c.x1, c.y1, c.x2, c.y2, (c.x2 - c.x1 + 1) * (c.y2 - c.y1 + 1)}))
        << c.h << "," << c.v << " size " << c.size;
  }
}

TEST_F(Graphics, StrokedTextIsJustifiedByItsWidthAndHeightAndAlwaysSolid) {
  const std::string_view text = "Level 42";
  SetTextStyle(kSansSerifFont, 0, 3);
  const int w = StrokeTextWidth(kSansSerifFont, 3, text);
  const int h = StrokeTextHeight(kSansSerifFont, 3);
  EXPECT_EQ(TextWidth(text), w);
  EXPECT_EQ(TextHeight(text), h);
  struct Case {
    int h, v;
    int leftX, bottomY;  // the same picture drawn left/bottom
  };
  const Case cases[] = {
      {kCenterText, kBottomText, 320 - w / 2, 200},
      {kRightText, kBottomText, 320 - w, 200},
      {kCenterText, kCenterText, 320 - w / 2, 200 + h / 2},
      {kLeftText, kTopText, 320, 200 + h},
  };
  for (const Case& c : cases) {
    InitScreen(kScreenHeightVga);
    SetTextStyle(kSansSerifFont, 0, 3);
    SetColor(4);
    OutTextXY(c.leftX, c.bottomY, text);
    const auto expected = Snapshot();
    // Makes sure there is a picture to compare; two empty screens would match as well.
    ASSERT_GT(Lit().count, 0);
    InitScreen(kScreenHeightVga);
    SetTextStyle(kSansSerifFont, 0, 3);
    SetColor(4);
    // The expected picture was drawn with the line style InitScreen leaves, so a match also shows
    // that strokes ignore the dotted style.
    SetLineStyle(kDottedLine, 0, 1);
    SetTextJustify(c.h, c.v);
    OutTextXY(320, 200, text);
    EXPECT_EQ(Difference(expected), "") << c.h << "," << c.v;
  }
}

TEST_F(Graphics, ViewportOffsetsAndClipsDrawing) {
  SetViewPort(31, 40, 630, 339, true);
  SetColor(2);
  SetFillStyle(1, 3);
  Line(-100, 0, 1000, 0);
  // Relative row 0 is screen row 40, and clipping leaves columns 31..630, which is 600 pixels.
  EXPECT_EQ(Lit(), (Bounds{31, 40, 630, 40, 600}));
  Bar(-10, -10, 5, 5);
  // The far corner (5, 5) lands on screen pixel (36, 45). The near corner lies outside the
  // viewport and is cut to its origin (31, 40).
  EXPECT_TRUE(BoxIs(31, 40, 36, 45, 3));
  EXPECT_TRUE(BoxIs(25, 30, 30, 45, 0));
  SetTextJustify(kRightText, kBottomText);
  OutTextXY(4, 20, "\xDB");  // cell 27..34 x 53..60 shows only columns 31..34
  EXPECT_TRUE(BoxIs(31, 53, 34, 60, 2));
  EXPECT_EQ(Px(30, 55), 0);
  MoveTo(10, 100);
  LineTo(700, 100);
  // The current position keeps the requested end point, although the line itself stops at the
  // viewport's edge.
  EXPECT_EQ(GetX(), 700);
  EXPECT_EQ(GetY(), 100);
  EXPECT_TRUE(BoxIs(41, 140, 630, 140, 2));
  EXPECT_EQ(Px(631, 140), 0);

  // Clipping off: relative coordinates, screen limits only.
  SetViewPort(31, 40, 630, 339, false);
  // Setting a viewport also moves the current position back to its origin, here from (700, 100).
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  Line(600, 0, 700, 0);
  // Relative column 600 is screen column 631, just outside the viewport. The line now goes on to
  // the screen's edge at 639.
  EXPECT_TRUE(BoxIs(631, 40, 639, 40, 2));

  SetBkColor(8);
  ClearViewPort();
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_TRUE(BoxIs(31, 40, 630, 339, 8));
  // Clearing stays inside the viewport rectangle even with clipping off, so the line drawn beyond
  // it survives.
  EXPECT_TRUE(BoxIs(631, 40, 639, 40, 2));

  SetBkColor(1);
  MoveTo(5, 5);
  ClearDevice();
  EXPECT_EQ(GetX(), 0);
  EXPECT_TRUE(BoxIs(0, 0, 639, 479, 1));
  Line(0, 0, 0, 0);
  // The pixel would be at (31, 40) if the old viewport were still set. Colour 2 shows that
  // ClearDevice keeps the drawing colour.
  EXPECT_EQ(Px(0, 0), 2);  // full-screen viewport again
}

TEST_F(Graphics, ScreenVersionMovesWithDrawingOnly) {
  std::uint64_t v = ScreenVersion();
  SetColor(3);
  SetViewPort(0, 0, 639, 479, true);
  MoveTo(5, 5);
  SetTextStyle(kDefaultFont, 0, 1);
  // Changing settings or moving the position leaves the version alone, and so does GetImage below,
  // which just reads. After drawing, the tests ask only for a larger number, not for a particular
  // step.
  EXPECT_EQ(ScreenVersion(), v);
  Line(0, 0, 5, 5);
  EXPECT_GT(ScreenVersion(), v);
  v = ScreenVersion();
  std::vector<std::uint8_t> block(ImageSize(0, 0, 3, 3));
  GetImage(0, 0, 3, 3, block.data());
  EXPECT_EQ(ScreenVersion(), v);
  PutImage(10, 10, block.data(), 0);
  EXPECT_GT(ScreenVersion(), v);
}

}  // namespace
