// Font lookup and stroke drawing over the generated tables.
#include "platform/screen/fonts.h"

#include <algorithm>

#include "platform/screen/fontgen/font_data.h"

namespace {

// Pixels per Hershey unit, in twentieths, by size; see fonts.h.
constexpr int kSizeScale[11] = {20, 13, 15, 17, 20, 24, 28, 34, 40, 48, 60};

struct FontFace {
  int font;  // font number
  int face;  // index into kStrokeFaces
};
constexpr FontFace kFontFaces[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {9, 5}};

const StrokeFace& FaceOf(int font) {
  for (const FontFace& f : kFontFaces)
    if (f.font == font) return kStrokeFaces[f.face];
  return kStrokeFaces[0];
}

int ScaleOf(int size) { return kSizeScale[std::clamp(size, 0, 10)]; }

// Half units to pixels, rounded to nearest with halves upwards, the same way
// for every coordinate so that a run of glyphs ends where its width says.
int ToPixels(int halfUnits, int scale) {
  const int num = halfUnits * scale + 20;  // + half of the divisor 40
  return num >= 0 ? num / 40 : -((-num + 39) / 40);
}

int AdvanceHalfUnits(const StrokeFace& face, std::string_view s) {
  int advance = 0;
  for (const char c : s) {
    const StrokeGlyph& g = face.glyphs[static_cast<unsigned char>(c)];
    advance += g.right - g.left;
  }
  return advance;
}

}  // namespace

const std::uint8_t* BitmapGlyph(std::uint8_t ch) { return kBitmapFont[ch]; }

int StrokeTextWidth(int font, int size, std::string_view s) {
  return ToPixels(AdvanceHalfUnits(FaceOf(font), s), ScaleOf(size));
}

int StrokeTextHeight(int font, int size) {
  const StrokeFace& face = FaceOf(font);
  return ToPixels(face.baseline - face.capTop, ScaleOf(size));
}

void StrokeText(int font, int size, int x, int y, std::string_view s, StrokeLineFn line,
                void* context) {
  const StrokeFace& face = FaceOf(font);
  const int scale = ScaleOf(size);
  int pen = 0;  // half units from x
  for (const char c : s) {
    const StrokeGlyph& g = face.glyphs[static_cast<unsigned char>(c)];
    const StrokeVertex* v = face.vertices + g.first;
    const StrokeVertex* end = v + g.count;
    while (v < end) {
      // One stroke: a run of vertices up to the next pen-up marker.
      const StrokeVertex* stop = v;
      while (stop < end && stop->x != kPenUp) ++stop;
      int px = x + ToPixels(pen + v->x - g.left, scale);
      int py = y + ToPixels(v->y - face.baseline, scale);
      if (stop - v == 1) line(px, py, px, py, context);
      for (const StrokeVertex* p = v + 1; p < stop; ++p) {
        const int qx = x + ToPixels(pen + p->x - g.left, scale);
        const int qy = y + ToPixels(p->y - face.baseline, scale);
        line(px, py, qx, qy, context);
        px = qx;
        py = qy;
      }
      v = stop < end ? stop + 1 : end;
    }
    pen += g.right - g.left;
  }
}
