// fontgen: writes the program's font tables as C++ source at build time.
//
//   fontgen <Uni2-VGA8.psf.gz> <hershey-font-dir> <output.cpp>
//
// The bitmap font comes from the console font (PSF 1 with a Unicode table),
// mapped code page 437 code -> Unicode -> glyph. Any missing or malformed
// input ends the run with a message naming the file and exit code 1; the
// output is written under a temporary name and renamed only when complete, so
// a failed run never leaves a stale or partial source behind.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Code page 437 with the graphic symbols of the control codes; 0 stays 0.
constexpr std::uint16_t kCp437ToUnicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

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
    const auto found = psf.glyphOfUnicode.find(kCp437ToUnicode[code]);
    if (found == psf.glyphOfUnicode.end()) {
      char text[96];
      std::snprintf(text, sizeof text, ": no glyph for U+%04X (code page 437 code %d)",
                    static_cast<unsigned>(kCp437ToUnicode[code]), code);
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
  const std::string outputPath = argv[3];

  if (!CheckInput(consoleFont, "console-setup-linux")) return 1;

  std::vector<std::uint8_t> psfData;
  Psf psf;
  static std::uint8_t bitmap[256][8];
  if (!ReadGzip(consoleFont, psfData) || !ParsePsf1(consoleFont, psfData, psf) ||
      !BuildBitmapFont(consoleFont, psf, bitmap))
    return 1;

  std::string out =
      "// Generated by fontgen from Debian's font data; do not edit.\n"
      "#include \"platform/fontgen/font_data.h\"\n\n";
  EmitBitmapFont(out, bitmap);
  return WriteOutput(outputPath, out) ? 0 : 1;
}
