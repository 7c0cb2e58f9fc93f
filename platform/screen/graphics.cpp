#include "platform/screen/graphics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/screen/fonts.h"

namespace {

using i64 = long long;

// Screen coordinates are clamped to this before any arithmetic, so products of
// two differences stay far inside 64 bits. Nothing this far out is visible.
constexpr i64 kFar = i64{1} << 29;
// Radii beyond this are clamped: the ellipse error terms must fit in 64 bits.
constexpr i64 kMaxRadius = 32767;
// Saved image block: width - 1 and height - 1 as little-endian 16-bit words,
// then the pixels row by row.
constexpr std::size_t kImageHeader = 4;
constexpr i64 kMaxImageSide = 65536;

std::uint8_t screen[kScreenWidth * kScreenHeightVga];
int height = kScreenHeightVga;
std::uint64_t version = 0;

// Inclusive rectangle in screen coordinates; empty when x1 > x2 or y1 > y2.
struct Box {
  i64 x1, y1, x2, y2;
};

struct GraphicsState {
  int colour = 15;
  int fillColour = 15;
  int bkColour = 0;
  int lineStyle = kSolidLine;
  int font = kDefaultFont;
  int textSize = 1;
  int hJustify = kLeftText;
  int vJustify = kBottomText;
  int vpX1 = 0, vpY1 = 0, vpX2 = kScreenWidth - 1, vpY2 = kScreenHeightVga - 1;
  bool clip = true;
  int cpX = 0, cpY = 0;
};
GraphicsState g;

std::uint8_t Pixel(int colour) { return static_cast<std::uint8_t>(colour); }
std::uint8_t* Row(i64 y) { return screen + y * kScreenWidth; }
void Changed() { ++version; }

i64 Far(i64 v) { return std::clamp(v, -kFar, kFar); }
i64 AbsX(i64 x) { return Far(g.vpX1 + x); }
i64 AbsY(i64 y) { return Far(g.vpY1 + y); }

Box ScreenBox() { return {0, 0, kScreenWidth - 1, height - 1}; }

Box Intersect(Box a, Box b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

bool Empty(Box b) { return b.x1 > b.x2 || b.y1 > b.y2; }

// Where drawing may land: the screen, and the viewport when clipping is on.
Box ClipBox() {
  if (!g.clip) return ScreenBox();
  return Intersect(ScreenBox(), {g.vpX1, g.vpY1, g.vpX2, g.vpY2});
}

Box Ordered(i64 x1, i64 y1, i64 x2, i64 y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void FillBox(Box b, Box clip, std::uint8_t c) {
  b = Intersect(b, clip);
  if (Empty(b)) return;
  const auto width = static_cast<std::size_t>(b.x2 - b.x1 + 1);
  for (i64 y = b.y1; y <= b.y2; ++y) std::memset(Row(y) + b.x1, c, width);
}

void Plot(i64 x, i64 y, std::uint8_t c, Box clip) {
  if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2) Row(y)[x] = c;
}

// Rounds towards minus and plus infinity; m > 0.
i64 FloorDiv(i64 n, i64 m) { return n >= 0 ? n / m : -((-n + m - 1) / m); }
i64 CeilDiv(i64 n, i64 m) { return -FloorDiv(-n, m); }

// Bresenham's line, both end points, in closed form: step i (0..major) moves
// one pixel along the major axis and q(i) = floor((2*i*minor + major - bias) /
// (2*major)) pixels along the minor one, the bias making a line and its
// reverse round halves to the same pixels. Clipping narrows the range of i
// before the loop, so the visible pixels are exactly those of the whole line
// and the loop never runs longer than the clip box is wide. Dotted lines light
// the even steps, counted from (x1, y1).
void DrawLine(i64 x1, i64 y1, i64 x2, i64 y2, std::uint8_t c, bool dotted, Box clip) {
  if (Empty(clip)) return;
  const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
  const i64 a1 = xMajor ? x1 : y1, a2 = xMajor ? x2 : y2;  // major axis
  const i64 b1 = xMajor ? y1 : x1, b2 = xMajor ? y2 : x2;  // minor axis
  const i64 aLo = xMajor ? clip.x1 : clip.y1, aHi = xMajor ? clip.x2 : clip.y2;
  const i64 bLo = xMajor ? clip.y1 : clip.x1, bHi = xMajor ? clip.y2 : clip.x2;
  const i64 sa = a2 >= a1 ? 1 : -1, sb = b2 >= b1 ? 1 : -1;
  const i64 major = std::abs(a2 - a1), minor = std::abs(b2 - b1);
  const i64 bias = sa > 0 ? 0 : 1;

  // Steps whose major coordinate is inside the clip box.
  i64 i0 = sa > 0 ? aLo - a1 : a1 - aHi;
  i64 i1 = sa > 0 ? aHi - a1 : a1 - aLo;
  i0 = std::max<i64>(i0, 0);
  i1 = std::min(i1, major);
  // Minor offsets inside the clip box, then the steps that reach them.
  i64 qLo = std::max<i64>(sb > 0 ? bLo - b1 : b1 - bHi, 0);
  i64 qHi = std::min(sb > 0 ? bHi - b1 : b1 - bLo, minor);
  if (qLo > qHi) return;
  if (minor > 0) {
    i0 = std::max(i0, CeilDiv(2 * major * qLo - major + bias, 2 * minor));
    i1 = std::min(i1, CeilDiv(2 * major * (qHi + 1) - major + bias, 2 * minor) - 1);
  }
  if (i0 > i1) return;

  if (major == 0) {
    Row(y1)[x1] = c;
    return;
  }
  if (minor == 0 && xMajor && !dotted) {
    const i64 from = std::min(x1 + sa * i0, x1 + sa * i1);
    std::memset(Row(y1) + from, c, static_cast<std::size_t>(i1 - i0 + 1));
    return;
  }
  const i64 twoMajor = 2 * major, twoMinor = 2 * minor;
  const i64 n = i0 * twoMinor + major - bias;
  const i64 q = n / twoMajor;
  i64 r = n - q * twoMajor;
  const i64 a = a1 + sa * i0, b = b1 + sb * q;
  i64 at = xMajor ? b * kScreenWidth + a : a * kScreenWidth + b;  // index, may step off the end
  const i64 majorStep = xMajor ? sa : sa * kScreenWidth;
  const i64 minorStep = xMajor ? sb * kScreenWidth : sb;
  for (i64 i = i0; i <= i1; ++i) {
    if (!dotted || (i & 1) == 0) screen[at] = c;
    at += majorStep;
    r += twoMinor;
    if (r >= twoMajor) {
      r -= twoMajor;
      at += minorStep;
    }
  }
}

void DrawLineNow(i64 x1, i64 y1, i64 x2, i64 y2) {
  DrawLine(AbsX(x1), AbsY(y1), AbsX(x2), AbsY(y2), Pixel(g.colour), g.lineStyle == kDottedLine,
           ClipBox());
}

// The midpoint ellipse walked through its first quadrant, from (0, ry) to
// (rx, 0): point(x, y) with x never falling and y never rising.
template <class PointFn>
void WalkQuadrant(i64 rx, i64 ry, PointFn&& point) {
  if (ry == 0) {
    for (i64 x = 0; x <= rx; ++x) point(x, i64{0});
    return;
  }
  const i64 rx2 = rx * rx, ry2 = ry * ry;
  i64 x = 0, y = ry;
  i64 px = 0, py = 2 * rx2 * y;  // the gradient's components, doubled
  // Region 1, slope shallower than -1: step x. Error terms are kept times 4.
  i64 p = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (px < py) {
    point(x, y);
    ++x;
    px += 2 * ry2;
    if (p < 0) {
      p += 4 * (ry2 + px);
    } else {
      --y;
      py -= 2 * rx2;
      p += 4 * (ry2 + px - py);
    }
  }
  // Region 2: step y.
  p = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * ((y - 1) * (y - 1) - ry2);
  while (true) {
    point(x, y);
    if (y == 0) break;
    --y;
    py -= 2 * rx2;
    if (p > 0) {
      p += 4 * (rx2 - py);
    } else {
      ++x;
      px += 2 * ry2;
      p += 4 * (rx2 - py + px);
    }
  }
  // A flat ellipse can leave region 1 short of the end of its major axis.
  while (++x <= rx) point(x, i64{0});
}

bool EllipseOffClip(i64 cx, i64 cy, i64 rx, i64 ry, Box clip) {
  return Empty(clip) || cx + rx < clip.x1 || cx - rx > clip.x2 || cy + ry < clip.y1 ||
         cy - ry > clip.y2;
}

// True when the pixel at offset (dx, dy) from the centre lies on the arc
// that starts at `start` degrees and runs `span` degrees counter-clockwise.
bool OnArc(i64 dx, i64 dy, double start, double span) {
  constexpr double kEpsilon = 1e-9;
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  double t = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * kDegrees;
  if (t < 0) t += 360.0;
  double d = t - start;
  if (d < 0) d += 360.0;
  return d <= span + kEpsilon || d >= 360.0 - kEpsilon;
}

void DrawEllipse(i64 cx, i64 cy, int a0, int a1, i64 rx, i64 ry, std::uint8_t c, Box clip) {
  if (rx < 0 || ry < 0) return;
  rx = std::min(rx, kMaxRadius);
  ry = std::min(ry, kMaxRadius);
  if (EllipseOffClip(cx, cy, rx, ry, clip)) return;
  const bool full = i64{a1} - a0 >= 360;
  const auto start = static_cast<double>((a0 % 360 + 360) % 360);
  const auto span = static_cast<double>(((i64{a1} - a0) % 360 + 360) % 360);
  WalkQuadrant(rx, ry, [&](i64 x, i64 y) {
    const i64 dxs[2] = {x, -x}, dys[2] = {y, -y};
    for (i64 dx : dxs) {
      for (i64 dy : dys) {
        if (full || OnArc(dx, dy, start, span)) Plot(cx + dx, cy + dy, c, clip);
      }
    }
  });
}

// ---- text ----

int BitmapScale() { return std::max(g.textSize, 1); }

i64 TextWidthNow(std::string_view s) {
  if (g.font == kDefaultFont) return 8 * i64{BitmapScale()} * static_cast<i64>(s.size());
  return StrokeTextWidth(g.font, g.textSize, s);
}

i64 TextHeightNow() {
  if (g.font == kDefaultFont) return 8 * i64{BitmapScale()};
  return StrokeTextHeight(g.font, g.textSize);
}

i64 JustifiedLeft(i64 x, i64 width) {
  if (g.hJustify == kCenterText) return x - width / 2;
  if (g.hJustify == kRightText) return x - width;
  return x;
}

// For each glyph row byte, eight bytes in screen order: 0xFF where a pixel
// is lit (bit 7 first).
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> bytes{};
    for (unsigned b = 0; b < 8; ++b) bytes[b] = (bits & (0x80u >> b)) ? 0xFF : 0;
    masks[bits] = std::bit_cast<std::uint64_t>(bytes);
  }
  return masks;
}();

void DrawBitmapText(i64 x, i64 y, std::string_view s, std::uint8_t c, Box clip) {
  const i64 n = BitmapScale(), cell = 8 * n;
  i64 top = y - cell + 1;
  if (g.vJustify == kCenterText) top = y - cell / 2;
  if (g.vJustify == kTopText) top = y;
  const i64 left = JustifiedLeft(x, cell * static_cast<i64>(s.size()));
  const std::uint64_t colours = c * 0x0101010101010101ull;
  if (Empty(clip) || s.empty() || top > clip.y2 || top + cell - 1 < clip.y1) return;
  // Only the characters whose cells meet the clip box.
  const i64 first = std::max<i64>(0, FloorDiv(clip.x1 - left, cell));
  const i64 last = std::min(static_cast<i64>(s.size()) - 1, FloorDiv(clip.x2 - left, cell));
  for (i64 k = first; k <= last; ++k) {
    const std::uint8_t* glyph = BitmapGlyph(static_cast<std::uint8_t>(s[k]));
    const i64 cellX = left + k * cell;
    const bool inside = cellX >= clip.x1 && cellX + cell - 1 <= clip.x2 && top >= clip.y1 &&
                        top + cell - 1 <= clip.y2;
    for (int r = 0; r < 8; ++r) {
      const unsigned bits = glyph[r];
      const i64 py = top + r * n;
      if (n == 1 && inside) {
        // Eight pixels at once: the glyph row's byte mask picks the colour.
        std::uint8_t* p = Row(py) + cellX;
        std::uint64_t pixels;
        std::memcpy(&pixels, p, 8);
        const std::uint64_t mask = kRowMasks[bits];
        pixels = (pixels & ~mask) | (colours & mask);
        std::memcpy(p, &pixels, 8);
        continue;
      }
      for (int b = 0; b < 8; ++b) {
        if ((bits & (0x80u >> b)) == 0) continue;
        const i64 px = cellX + b * n;
        FillBox({px, py, px + n - 1, py + n - 1}, clip, c);
      }
    }
  }
}

struct StrokeTarget {
  std::uint8_t colour;
  Box clip;
};

void StrokeLine(int x1, int y1, int x2, int y2, void* context) {
  const auto* t = static_cast<const StrokeTarget*>(context);
  DrawLine(Far(x1), Far(y1), Far(x2), Far(y2), t->colour, false, t->clip);
}

void DrawStrokeText(i64 x, i64 y, std::string_view s, std::uint8_t c, Box clip) {
  const i64 h = StrokeTextHeight(g.font, g.textSize);
  i64 baseline = y;
  if (g.vJustify == kCenterText) baseline = y + h / 2;
  if (g.vJustify == kTopText) baseline = y + h;
  const i64 left = JustifiedLeft(x, StrokeTextWidth(g.font, g.textSize, s));
  StrokeTarget target{c, clip};
  StrokeText(g.font, g.textSize, static_cast<int>(Far(left)), static_cast<int>(Far(baseline)), s,
             StrokeLine, &target);
}

int ToInt(i64 v) { return static_cast<int>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

// ---- saved images ----

struct ImageRect {
  i64 x, y, w, h;
};

// The rectangle a block holds, in screen coordinates; each side at most
// kMaxImageSide so it fits the block's 16-bit header.
ImageRect ImageRectOf(int x1, int y1, int x2, int y2) {
  const Box b = Ordered(AbsX(x1), AbsY(y1), AbsX(x2), AbsY(y2));
  return {b.x1, b.y1, std::min(b.x2 - b.x1 + 1, kMaxImageSide),
          std::min(b.y2 - b.y1 + 1, kMaxImageSide)};
}

void PutWord(std::uint8_t* p, i64 v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
i64 GetWord(const std::uint8_t* p) { return p[0] | (i64{p[1]} << 8); }

}  // namespace

void InitScreen(int newHeight) {
  height = newHeight == kScreenHeightEga ? kScreenHeightEga : kScreenHeightVga;
  g = GraphicsState{};
  g.vpY2 = height - 1;
  std::memset(screen, 0, sizeof screen);
  Changed();
}

int GetMaxX() { return kScreenWidth - 1; }
int GetMaxY() { return height - 1; }
int GetGraphMode() { return height == kScreenHeightVga ? 2 : 1; }

void SetColor(int colour) { g.colour = colour; }
int GetColor() { return g.colour; }
void SetBkColor(int colour) { g.bkColour = colour; }
void SetFillStyle(int, int colour) { g.fillColour = colour; }
void SetLineStyle(int style, unsigned, int) {
  g.lineStyle = style == kDottedLine ? kDottedLine : kSolidLine;
}

void Line(int x1, int y1, int x2, int y2) {
  DrawLineNow(x1, y1, x2, y2);
  Changed();
}

void MoveTo(int x, int y) {
  g.cpX = x;
  g.cpY = y;
}

void LineTo(int x, int y) {
  DrawLineNow(g.cpX, g.cpY, x, y);
  MoveTo(x, y);
  Changed();
}

int GetX() { return g.cpX; }
int GetY() { return g.cpY; }

void Rectangle(int x1, int y1, int x2, int y2) {
  DrawLineNow(x1, y1, x2, y1);
  DrawLineNow(x2, y1, x2, y2);
  DrawLineNow(x2, y2, x1, y2);
  DrawLineNow(x1, y2, x1, y1);
  Changed();
}

void Bar(int x1, int y1, int x2, int y2) {
  FillBox(Ordered(AbsX(x1), AbsY(y1), AbsX(x2), AbsY(y2)), ClipBox(), Pixel(g.fillColour));
  Changed();
}

void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top) {
  const Box b = Ordered(x1, y1, x2, y2);
  const i64 d = depth;
  FillBox(Ordered(AbsX(b.x1), AbsY(b.y1), AbsX(b.x2), AbsY(b.y2)), ClipBox(), Pixel(g.fillColour));
  DrawLineNow(b.x1, b.y1, b.x2, b.y1);
  DrawLineNow(b.x2, b.y1, b.x2, b.y2);
  DrawLineNow(b.x2, b.y2, b.x1, b.y2);
  DrawLineNow(b.x1, b.y2, b.x1, b.y1);
  DrawLineNow(b.x2, b.y1, b.x2 + d, b.y1 - d);
  DrawLineNow(b.x2 + d, b.y1 - d, b.x2 + d, b.y2 - d);
  DrawLineNow(b.x2 + d, b.y2 - d, b.x2, b.y2);
  if (top) {
    DrawLineNow(b.x1, b.y1, b.x1 + d, b.y1 - d);
    DrawLineNow(b.x1 + d, b.y1 - d, b.x2 + d, b.y1 - d);
  }
  Changed();
}

void Circle(int x, int y, int radius) { Ellipse(x, y, 0, 360, radius, radius); }

void Ellipse(int x, int y, int a0, int a1, int rx, int ry) {
  DrawEllipse(AbsX(x), AbsY(y), a0, a1, rx, ry, Pixel(g.colour), ClipBox());
  Changed();
}

void FillEllipse(int x, int y, int rx, int ry) {
  if (rx < 0 || ry < 0) return;
  const i64 cx = AbsX(x), cy = AbsY(y);
  const i64 rxc = std::min<i64>(rx, kMaxRadius), ryc = std::min<i64>(ry, kMaxRadius);
  const Box clip = ClipBox();
  if (EllipseOffClip(cx, cy, rxc, ryc, clip)) return;
  // Each row is filled out to the outline's outermost pixel on it; the
  // outline then goes over its own pixels.
  const std::uint8_t fill = Pixel(g.fillColour);
  i64 rowY = ryc, rowX = 0;
  auto fillRow = [&] {
    FillBox({cx - rowX, cy - rowY, cx + rowX, cy - rowY}, clip, fill);
    FillBox({cx - rowX, cy + rowY, cx + rowX, cy + rowY}, clip, fill);
  };
  WalkQuadrant(rxc, ryc, [&](i64 px, i64 py) {
    if (py != rowY) fillRow();
    rowY = py;
    rowX = px;
  });
  fillRow();
  DrawEllipse(cx, cy, 0, 360, rxc, ryc, Pixel(g.colour), clip);
  Changed();
}

void SetTextStyle(int font, int, int size) {
  g.font = font;
  g.textSize = std::clamp(size, 0, 10);
}

void SetTextJustify(int horizontal, int vertical) {
  g.hJustify = horizontal;
  g.vJustify = vertical;
}

void OutTextXY(int x, int y, std::string_view s) {
  if (g.font == kDefaultFont) {
    DrawBitmapText(AbsX(x), AbsY(y), s, Pixel(g.colour), ClipBox());
  } else {
    DrawStrokeText(AbsX(x), AbsY(y), s, Pixel(g.colour), ClipBox());
  }
  Changed();
}

int TextWidth(std::string_view s) { return ToInt(TextWidthNow(s)); }
int TextHeight(std::string_view) { return ToInt(TextHeightNow()); }

std::size_t ImageSize(int x1, int y1, int x2, int y2) {
  const ImageRect r = ImageRectOf(x1, y1, x2, y2);
  return kImageHeader + static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
}

void GetImage(int x1, int y1, int x2, int y2, void* block) {
  if (block == nullptr) return;
  const ImageRect r = ImageRectOf(x1, y1, x2, y2);
  auto* out = static_cast<std::uint8_t*>(block);
  PutWord(out, r.w - 1);
  PutWord(out + 2, r.h - 1);
  out += kImageHeader;
  const Box visible = Intersect({r.x, r.y, r.x + r.w - 1, r.y + r.h - 1}, ScreenBox());
  const auto rowBytes = static_cast<std::size_t>(r.w);
  for (i64 y = r.y; y < r.y + r.h; ++y, out += rowBytes) {
    if (Empty(visible) || y < visible.y1 || y > visible.y2) {
      std::memset(out, 0, rowBytes);
      continue;
    }
    const auto before = static_cast<std::size_t>(visible.x1 - r.x);
    const auto inside = static_cast<std::size_t>(visible.x2 - visible.x1 + 1);
    std::memset(out, 0, before);
    std::memcpy(out + before, Row(y) + visible.x1, inside);
    std::memset(out + before + inside, 0, rowBytes - before - inside);
  }
}

void PutImage(int x, int y, const void* block, int) {
  if (block == nullptr) return;
  const auto* in = static_cast<const std::uint8_t*>(block);
  const i64 w = GetWord(in) + 1, h = GetWord(in + 2) + 1;
  in += kImageHeader;
  const i64 left = AbsX(x), top = AbsY(y);
  const Box visible = Intersect({left, top, left + w - 1, top + h - 1}, ScreenBox());
  if (Empty(visible)) return;
  const auto inside = static_cast<std::size_t>(visible.x2 - visible.x1 + 1);
  for (i64 row = visible.y1; row <= visible.y2; ++row) {
    std::memcpy(Row(row) + visible.x1, in + (row - top) * w + (visible.x1 - left), inside);
  }
  Changed();
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  g.vpX1 = x1;
  g.vpY1 = y1;
  g.vpX2 = x2;
  g.vpY2 = y2;
  g.clip = clip;
  MoveTo(0, 0);
}

void ClearViewPort() {
  FillBox({g.vpX1, g.vpY1, g.vpX2, g.vpY2}, ScreenBox(), Pixel(g.bkColour));
  MoveTo(0, 0);
  Changed();
}

void ClearDevice() {
  std::memset(screen, Pixel(g.bkColour), sizeof screen);
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  Changed();
}

const std::uint8_t* ScreenPixels() { return screen; }
int ScreenHeight() { return height; }
std::uint64_t ScreenVersion() { return version; }
