// The screen and its drawing library.
//
// An in-memory 8-bit screen of 640 x 480 or 640 x 350 pixels, and the
// immediate-mode drawing operations the program is written against. Each
// pixel holds the colour value it was drawn with (values above 15 are kept and
// shown as value mod 16). Only these operations touch the screen memory.
//
// Coordinates are ints holding signed 16-bit values; anything partly or wholly
// outside the viewport is clipped, never a fault. Graphics state (colour, fill,
// line style, text style and justification, viewport, current position) is
// kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeightVga = 480;
constexpr int kScreenHeightEga = 350;

// Text justification values.
enum { kLeftText = 0, kCenterText = 1, kRightText = 2 };
enum { kBottomText = 0, kTopText = 2 };  // vertical centre is kCenterText
// Line styles.
enum { kSolidLine = 0, kDottedLine = 1 };
// Font numbers.
enum {
  kDefaultFont = 0,
  kTriplexFont = 1,
  kSmallFont = 2,
  kSansSerifFont = 3,
  kGothicFont = 4,
  kScriptFont = 5,
  kEuropaFont = 9
};

// Called by the platform when graphics open: a cleared screen of 480 or 350
// rows and every piece of graphics state at its start value (colour 15,
// solid fill in colour 15, solid line, default font size 1, left/bottom,
// full-screen viewport with clipping, current position 0,0).
void InitScreen(int height);

int GetMaxX();       // 639
int GetMaxY();       // 479 or 349
int GetGraphMode();  // 2 for 640 x 480, 1 for 640 x 350

void SetColor(int colour);
int GetColor();
void SetBkColor(int colour);
// Only pattern 1 (solid) is used; any other pattern is drawn solid too.
void SetFillStyle(int pattern, int colour);
// style 0 solid, 1 dotted (every other pixel lit, counted along the line
// from its first point, which is lit); pattern and thickness are taken and
// ignored. Rectangle and Bar3D outlines follow the style; ellipses and
// stroked text are always solid.
void SetLineStyle(int style, unsigned pattern, int thickness);

// Both end points drawn, in the current colour and line style. A line and its
// reverse light the same pixels.
void Line(int x1, int y1, int x2, int y2);
void MoveTo(int x, int y);
void LineTo(int x, int y);  // the current position moves to (x, y)
int GetX();
int GetY();
void Rectangle(int x1, int y1, int x2, int y2);
// Fills between the corners (either order), both edges included, no outline.
void Bar(int x1, int y1, int x2, int y2);
// Face in the fill colour; outline, depth edge and (if top) top in the
// drawing colour. The depth goes up and to the right.
void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top);
void Circle(int x, int y, int radius);
// Arc from angle a0 to a1, degrees counter-clockwise from 3 o'clock (90 is
// up); a1 - a0 >= 360 is the whole ellipse. Radii above 32767 draw as 32767,
// negative radii draw nothing.
void Ellipse(int x, int y, int a0, int a1, int rx, int ry);
// Outline in the drawing colour, inside in the fill colour.
void FillEllipse(int x, int y, int rx, int ry);

// font: one of the font numbers above; direction is always 0 (horizontal);
// size 0..10. The default font is 8 x 8 at sizes 0 and 1, size n > 1 scales it.
void SetTextStyle(int font, int direction, int size);
void SetTextJustify(int horizontal, int vertical);
// s is code page 437. Only the glyphs' own pixels are drawn, in the drawing
// colour. The default font's cells are placed by the justification: left
// from x, centred from x - width / 2, right ending at x - 1; bottom row at y,
// centred with the top row at y - height / 2, top row at y. Stroked text
// uses the same horizontal rule; its baseline is at y (bottom), y + height / 2
// (centre) or y + height (top), height being TextHeight.
void OutTextXY(int x, int y, std::string_view s);
int TextWidth(std::string_view s);
int TextHeight(std::string_view s);

// Saved images: ImageSize bytes hold the rectangle between the corners (in
// viewport coordinates): width - 1 and height - 1 as little-endian 16-bit
// words, then the pixels row by row; pixels off the screen are kept as 0.
// Sides longer than 65536 are cut to 65536. The 406 x 236 plotter panel
// takes 95820 bytes.
std::size_t ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* block);
// mode 0 copies (so does every other mode); (x, y) is the top-left corner in
// viewport coordinates; the block is clipped to the screen (not to the
// viewport).
void PutImage(int x, int y, const void* block, int mode);

// Coordinates of later drawing are relative to (x1, y1); with clip on,
// drawing is clipped to the viewport (always to the screen). The current
// position, kept in viewport coordinates, goes to 0,0.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
// Fills the viewport with the background colour; current position 0,0.
void ClearViewPort();
// The whole screen in the background colour, full-screen viewport.
void ClearDevice();

// For the display backends and tests: the pixels row by row, 640 per row.
const std::uint8_t* ScreenPixels();
int ScreenHeight();
// Counts every change of screen memory, so a backend presents only when it
// moved.
std::uint64_t ScreenVersion();
