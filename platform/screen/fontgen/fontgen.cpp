// fontgen: writes the program's font tables as C++ source at build time.
//
//   fontgen <Uni2-VGA8.psf.gz> <hershey-font-dir> <output.cpp>
//
// The bitmap font comes from the console font (PSF 1 with a Unicode table),
// mapped code page 437 code -> Unicode -> glyph. The stroked faces come from
// Hershey .jhf files, which cover printable ASCII; the accented code page 437
// letters are composed from their base letter and an accent drawn here. Any
// missing or malformed input ends the run with a message naming the file and exit code 1; the
// output is written under a temporary name and renamed only when complete, so
// a failed run never leaves a stale or partial source behind.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "platform/text/cp437.h"

namespace {

// The console font has no glyph for the last five and draws the triangles as
// the arrows of 24..27; all are drawn here in its style.
struct HandGlyph {
  std::uint8_t code;
  std::uint8_t rows[8];
};
constexpr HandGlyph kHandGlyphs[] = {
    {16, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},   // right-pointing triangle
    {17, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},   // left-pointing triangle
    {30, {0x10, 0x38, 0x38, 0x7C, 0x7C, 0xFE, 0xFE, 0x00}},   // up-pointing triangle
    {31, {0xFE, 0xFE, 0x7C, 0x7C, 0x38, 0x38, 0x10, 0x00}},   // down-pointing triangle
    {158, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
    {169, {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {236, {0x00, 0x00, 0x6C, 0xD6, 0xD6, 0x6C, 0x00, 0x00}},  // infinity
    {239, {0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0xC6, 0x00}},  // intersection
    {240, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // identical to
};

constexpr std::uint8_t kFullBlock = 219;

void Fail(const std::string& message) { std::fprintf(stderr, "fontgen: %s\n", message.c_str()); }

bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool CheckInput(const std::string& path, const char* package) {
  if (FileExists(path)) return true;
  Fail("cannot read " + path + ": " + std::strerror(errno) + " (font data of the Debian package " +
       package + "; scripts/setup.sh installs it)");
  return false;
}

// gzip is part of every Debian system; a pipe spares the build a zlib dependency.
bool ReadGzip(const std::string& path, std::vector<std::uint8_t>& out) {
  if (path.find('\'') != std::string::npos) {
    Fail("unsupported quote in path " + path);
    return false;
  }
  const std::string command = "gzip -dc -- '" + path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    Fail("cannot run " + command);
    return false;
  }
  std::uint8_t buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  if (pclose(pipe) != 0) {
    Fail("cannot decompress " + path);
    return false;
  }
  return true;
}

struct Psf {
  int glyphCount = 0;
  const std::uint8_t* glyphs = nullptr;         // glyphCount x 8 rows
  std::map<std::uint32_t, int> glyphOfUnicode;  // first glyph listed for a code point
};

bool ParsePsf1(const std::string& path, const std::vector<std::uint8_t>& data, Psf& psf) {
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) {
    Fail(path + " is not a PSF 1 font");
    return false;
  }
  const std::uint8_t mode = data[2];
  if (data[3] != 8) {
    Fail(path + " has " + std::to_string(data[3]) + " rows per glyph, 8 expected");
    return false;
  }
  if ((mode & 0x02) == 0) {
    Fail(path + " has no Unicode table");
    return false;
  }
  psf.glyphCount = (mode & 0x01) != 0 ? 512 : 256;
  std::size_t pos = 4 + static_cast<std::size_t>(psf.glyphCount) * 8;
  if (data.size() < pos) {
    Fail(path + " is truncated");
    return false;
  }
  psf.glyphs = data.data() + 4;
  for (int glyph = 0; glyph < psf.glyphCount; ++glyph) {
    bool inSequences = false;  // after 0xFFFE come multi-code-point sequences
    for (;;) {
      if (pos + 2 > data.size()) {
        Fail(path + ": Unicode table is truncated");
        return false;
      }
      const std::uint32_t u = data[pos] | static_cast<std::uint32_t>(data[pos + 1]) << 8;
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) inSequences = true;
      if (!inSequences) psf.glyphOfUnicode.emplace(u, glyph);
    }
  }
  return true;
}

bool BuildBitmapFont(const std::string& path, const Psf& psf, std::uint8_t font[256][8]) {
  for (int code = 0; code < 256; ++code) {
    std::uint8_t* rows = font[code];
    std::memset(rows, 0, 8);
    if (code == 0 || code == ' ') continue;
    if (code == kFullBlock) {
      std::memset(rows, 0xFF, 8);  // blots out a cell, whatever the source draws
      continue;
    }
    const HandGlyph* hand = nullptr;
    for (const HandGlyph& h : kHandGlyphs)
      if (h.code == code) hand = &h;
    if (hand != nullptr) {
      std::memcpy(rows, hand->rows, 8);
      continue;
    }
    const auto found = psf.glyphOfUnicode.find(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    if (found == psf.glyphOfUnicode.end()) {
      char text[96];
      std::snprintf(text, sizeof text, ": no glyph for U+%04X (code page 437 code %d)",
                    static_cast<unsigned>(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
      Fail(path + text);
      return false;
    }
    std::memcpy(rows, psf.glyphs + found->second * 8, 8);
  }
  return true;
}

void EmitBitmapFont(std::string& out, const std::uint8_t font[256][8]) {
  out += "constexpr std::uint8_t kBitmapFont[256][8] = {\n";
  for (int code = 0; code < 256; ++code) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "    {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},  // %d\n",
                  font[code][0], font[code][1], font[code][2], font[code][3], font[code][4],
                  font[code][5], font[code][6], font[code][7], code);
    out += line;
  }
  out += "};\n\n";
}

// ---- Stroked fonts ----

// One face per stroked font role, in the order of kStrokeFaces.
struct FaceSource {
  const char* name;  // for the generated identifiers
  const char* file;  // .jhf file in the Hershey directory
  bool heavy;        // multi-stroke face: accents get a second stroke
};
constexpr FaceSource kFaceSources[] = {
    {"Triplex", "rowmant.jhf", true},    {"Small", "rowmans.jhf", false},
    {"SansSerif", "futural.jhf", false}, {"Gothic", "gothiceng.jhf", true},
    {"Script", "scriptc.jhf", true},     {"Europa", "futuram.jhf", true},
};

enum Accent { kDiaeresis, kRing, kAcute, kGrave, kCircumflex };

// Code page 437 letters composed from a base letter and an accent.
struct Composed {
  std::uint8_t code;
  char base;
  Accent accent;
};
constexpr Composed kComposed[] = {
    {129, 'u', kDiaeresis},  {130, 'e', kAcute},     {131, 'a', kCircumflex},
    {132, 'a', kDiaeresis},  {133, 'a', kGrave},     {134, 'a', kRing},
    {136, 'e', kCircumflex}, {137, 'e', kDiaeresis}, {138, 'e', kGrave},
    {142, 'A', kDiaeresis},  {143, 'A', kRing},      {144, 'E', kAcute},
    {147, 'o', kCircumflex}, {148, 'o', kDiaeresis}, {149, 'o', kGrave},
    {150, 'u', kCircumflex}, {151, 'u', kGrave},     {152, 'y', kDiaeresis},
    {153, 'O', kDiaeresis},  {154, 'U', kDiaeresis}, {160, 'a', kAcute},
    {162, 'o', kAcute},      {163, 'u', kAcute},
};

// Coordinates in half Hershey units (see font_data.h).
struct Point {
  int x;
  int y;
};
using Stroke = std::vector<Point>;

struct Glyph {
  int left = 0;
  int right = 0;
  std::vector<Stroke> strokes;
};

struct Face {
  Glyph glyphs[256];
  int baseline = 0;
  int capTop = 0;
};

struct Box {
  int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
};

void Extend(Box& box, const Stroke& stroke) {
  for (const Point& p : stroke) {
    box.minX = std::min(box.minX, p.x);
    box.maxX = std::max(box.maxX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxY = std::max(box.maxY, p.y);
  }
}

Box InkBox(const Glyph& glyph) {
  Box box;
  for (const Stroke& s : glyph.strokes) Extend(box, s);
  return box;
}

bool ReadText(const std::string& path, std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    Fail("cannot read " + path + ": " + std::strerror(errno) +
         " (font data of the Debian package hershey-fonts-data; scripts/setup.sh installs it)");
    return false;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return true;
}

// A .jhf record: 5 columns glyph number, 3 columns vertex count (the bounds
// pair included), then pairs of characters offset from 'R'; " R" lifts the
// pen. Long records continue on the following lines.
bool ParseJhf(const std::string& path, const std::string& text, std::vector<Glyph>& glyphs) {
  std::vector<std::string> records;
  std::string record;
  std::size_t wanted = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (record.size() < wanted) {
      record += line;
    } else {
      if (!record.empty()) records.push_back(record);
      record = line;
      const int count = line.size() >= 8 ? std::atoi(line.substr(5, 3).c_str()) : 0;
      if (count < 1) {
        Fail(path + ": malformed glyph record \"" + line + "\"");
        return false;
      }
      wanted = 8 + 2 * static_cast<std::size_t>(count);
    }
  }
  if (!record.empty()) records.push_back(record);

  for (const std::string& r : records) {
    if (r.size() != 8 + 2 * static_cast<std::size_t>(std::atoi(r.substr(5, 3).c_str()))) {
      Fail(path + ": glyph record of the wrong length \"" + r + "\"");
      return false;
    }
    Glyph g;
    g.left = 2 * (r[8] - 'R');
    g.right = 2 * (r[9] - 'R');
    Stroke stroke;
    for (std::size_t i = 10; i + 1 < r.size(); i += 2) {
      if (r[i] == ' ' && r[i + 1] == 'R') {
        if (!stroke.empty()) g.strokes.push_back(stroke);
        stroke.clear();
      } else {
        stroke.push_back({2 * (r[i] - 'R'), 2 * (r[i + 1] - 'R')});
      }
    }
    if (!stroke.empty()) g.strokes.push_back(stroke);
    // rowmant's J has its right bound equal to its left one; give such a
    // glyph the same side bearing on the right as on the left.
    const Box ink = InkBox(g);
    if (!g.strokes.empty() && g.right <= g.left) g.right = ink.maxX + (ink.minX - g.left);
    glyphs.push_back(g);
  }
  return true;
}

void AddShifted(Glyph& glyph, const std::vector<Stroke>& strokes, int dx, int dy) {
  for (Stroke s : strokes) {
    for (Point& p : s) {
      p.x += dx;
      p.y += dy;
    }
    glyph.strokes.push_back(s);
  }
}

// The accent goes into the band [top, bottom] above the letter, centred on
// the letter's upper third so that slanted faces carry it over the letter's
// top rather than its foot.
void AddAccent(Glyph& glyph, Accent accent, int top, int bottom, const std::vector<Stroke>& dot,
               bool heavy, bool capital) {
  const Box ink = InkBox(glyph);
  Box upper;
  const int limit = ink.minY + (ink.maxY - ink.minY) / 3;
  for (const Stroke& s : glyph.strokes)
    for (const Point& p : s)
      if (p.y <= limit) Extend(upper, Stroke{p});
  const int cx = (upper.minX + upper.maxX) / 2;
  const int cy = (top + bottom) / 2;
  const int h = bottom - top;
  switch (accent) {
    case kDiaeresis: {
      Box dotBox;
      for (const Stroke& s : dot) Extend(dotBox, s);
      const int dotW = dotBox.maxX - dotBox.minX;
      const int half = (dotW + (capital ? 8 : 6)) / 2;  // dot centre from the letter's centre
      const int dotX = (dotBox.minX + dotBox.maxX) / 2;
      const int dotY = (dotBox.minY + dotBox.maxY) / 2;
      AddShifted(glyph, dot, cx - half - dotX, cy - dotY);
      AddShifted(glyph, dot, cx + half - dotX, cy - dotY);
      break;
    }
    case kRing: {
      const int r = h / 2;
      for (int ring = 0; ring < (heavy ? 2 : 1); ++ring) {
        const double radius = r - ring;
        Stroke s;
        for (int k = 0; k <= 12; ++k) {
          const double a = k * std::numbers::pi / 6;
          s.push_back({cx + static_cast<int>(std::lround(radius * std::cos(a))),
                       cy + static_cast<int>(std::lround(radius * std::sin(a)))});
        }
        glyph.strokes.push_back(s);
      }
      break;
    }
    case kAcute:
    case kGrave: {
      const int dir = accent == kAcute ? 1 : -1;
      for (int line = 0; line < (heavy ? 2 : 1); ++line)
        glyph.strokes.push_back({{cx - dir * (3 - line), bottom}, {cx + dir * (3 + line), top}});
      break;
    }
    case kCircumflex:
      for (int line = 0; line < (heavy ? 2 : 1); ++line)
        glyph.strokes.push_back(
            {{cx - 4, bottom - line}, {cx, top - line}, {cx + 4, bottom - line}});
      break;
  }
}

bool BuildFace(const std::string& path, const std::vector<Glyph>& source, bool heavy, Face& face) {
  if (source.size() < 95) {
    Fail(path + ": " + std::to_string(source.size()) + " glyphs, the 95 printable ASCII expected");
    return false;
  }
  // The files list their glyphs in ASCII order from the space; their 96th
  // glyph is no code page 437 character.
  for (int ch = 32; ch < 127; ++ch) face.glyphs[ch] = source[ch - 32];

  const Box cap = InkBox(face.glyphs['H']);
  const Box xHeight = InkBox(face.glyphs['x']);
  face.baseline = cap.maxY;
  face.capTop = cap.minY;
  // The dot of the i, the face's own dot, makes the diaeresis; it also marks
  // how high lower-case accents sit.
  std::vector<Stroke> dot;
  for (const Stroke& s : face.glyphs['i'].strokes) {
    Box b;
    Extend(b, s);
    if (b.maxY < xHeight.minY) dot.push_back(s);
  }
  if (dot.empty()) {
    Fail(path + ": the i has no dot above the x-height");
    return false;
  }
  Box dotBox;
  for (const Stroke& s : dot) Extend(dotBox, s);

  for (const Composed& c : kComposed) {
    Glyph g = face.glyphs[static_cast<unsigned char>(c.base)];
    const bool capital = c.base >= 'A' && c.base <= 'Z';
    // Capitals: up to 4 units above the cap height, the top of these faces'
    // 32-unit body; a ring sits on the letter, the others one unit above it.
    // Lower case: from the top of the i's dot down to 2 units above the
    // x-height.
    const int top = capital ? face.capTop - 8 : dotBox.minY;
    const int bottom = capital ? face.capTop - (c.accent == kRing ? 0 : 2) : xHeight.minY - 4;
    AddAccent(g, c.accent, top, bottom, dot, heavy, capital);
    face.glyphs[c.code] = g;
  }
  return true;
}

bool EmitFace(std::string& out, const char* name, const Face& face) {
  std::string vertices;
  std::string glyphs;
  int count = 0;
  const auto inRange = [](int v) { return v > -128 && v < 128; };
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = face.glyphs[code];
    const int first = count;
    for (std::size_t k = 0; k < g.strokes.size(); ++k) {
      if (k > 0) {
        vertices += "{kPenUp, 0},";
        ++count;
      }
      for (const Point& p : g.strokes[k]) {
        if (!inRange(p.x) || !inRange(p.y)) {
          Fail(std::string(name) + ": glyph " + std::to_string(code) + " is out of range");
          return false;
        }
        vertices += "{" + std::to_string(p.x) + "," + std::to_string(p.y) + "},";
        ++count;
      }
    }
    vertices += "\n";
    if (!inRange(g.left) || !inRange(g.right) || count > 65535) {
      Fail(std::string(name) + ": glyph " + std::to_string(code) + " is out of range");
      return false;
    }
    glyphs += "    {" + std::to_string(first) + ", " + std::to_string(count - first) + ", " +
              std::to_string(g.left) + ", " + std::to_string(g.right) + "},  // " +
              std::to_string(code) + "\n";
  }
  out += "constexpr StrokeVertex k" + std::string(name) + "Vertices[] = {\n" + vertices + "};\n";
  out += "constexpr StrokeGlyph k" + std::string(name) + "Glyphs[256] = {\n" + glyphs + "};\n\n";
  return true;
}

bool WriteOutput(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) {
    Fail("cannot write " + temporary + ": " + std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    Fail("cannot write " + temporary + ": " + std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    Fail("cannot rename " + temporary + " to " + path + ": " + std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    Fail("usage: fontgen <Uni2-VGA8.psf.gz> <hershey-font-dir> <output.cpp>");
    return 1;
  }
  const std::string consoleFont = argv[1];
  const std::string hersheyDir = argv[2];
  const std::string outputPath = argv[3];

  if (!CheckInput(consoleFont, "console-setup-linux")) return 1;
  for (const FaceSource& source : kFaceSources)
    if (!CheckInput(hersheyDir + "/" + source.file, "hershey-fonts-data")) return 1;

  std::vector<std::uint8_t> psfData;
  Psf psf;
  static std::uint8_t bitmap[256][8];
  if (!ReadGzip(consoleFont, psfData) || !ParsePsf1(consoleFont, psfData, psf) ||
      !BuildBitmapFont(consoleFont, psf, bitmap))
    return 1;

  std::string out =
      "// Generated by fontgen from Debian's font data; do not edit.\n"
      "#include \"platform/screen/fontgen/font_data.h\"\n\n";
  EmitBitmapFont(out, bitmap);

  std::string faces = "constexpr StrokeFace kStrokeFaces[kStrokeFaceCount] = {\n";
  static Face face;
  for (const FaceSource& source : kFaceSources) {
    const std::string path = hersheyDir + "/" + source.file;
    std::string text;
    std::vector<Glyph> glyphs;
    face = Face{};
    if (!ReadText(path, text) || !ParseJhf(path, text, glyphs) ||
        !BuildFace(path, glyphs, source.heavy, face) || !EmitFace(out, source.name, face))
      return 1;
    faces += "    {k" + std::string(source.name) + "Glyphs, k" + source.name + "Vertices, " +
             std::to_string(face.baseline) + ", " + std::to_string(face.capTop) + "},\n";
  }
  out += faces + "};\n";
  return WriteOutput(outputPath, out) ? 0 : 1;
}
