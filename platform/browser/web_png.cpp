// The screen as a PNG for the browser build, which has no cairo: an 8-bit
// RGB or RGBA image, unfiltered rows, deflated by platform/print/deflate. The
// build's icon generator draws the page's icons through it.

#include <cstdint>
#include <string>

#include "platform/print/deflate.h"
#include "platform/print/screen_png.h"
#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"

namespace {

void Chunk(std::string& png, const char* kind, const std::string& body) {
  AppendBigEndian32(png, static_cast<std::uint32_t>(body.size()));
  const std::string typed = std::string(kind) + body;
  png += typed;
  AppendBigEndian32(png, Crc32(typed));
}

// Width x height from the screen's corner; alpha, a transparent value.
std::string Encode(int width, int height, bool alpha, std::uint8_t transparent) {
  const std::uint8_t* pixels = ScreenPixels();
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows += '\0';  // no filter
    const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * (GetMaxX() + 1);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = PaletteRgb(source[x]);
      const bool clear = alpha && source[x] == transparent;
      rows += static_cast<char>(clear ? 0 : rgb >> 16 & 0xFF);
      rows += static_cast<char>(clear ? 0 : rgb >> 8 & 0xFF);
      rows += static_cast<char>(clear ? 0 : rgb & 0xFF);
      if (alpha) rows += static_cast<char>(clear ? 0 : 0xFF);
    }
  }
  std::string header;
  for (const int v : {width, height}) AppendBigEndian32(header, static_cast<std::uint32_t>(v));
  header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", ZlibCompress(rows));
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace

bool ScreenPng(std::string& png, std::string& error) {
  if (ScreenPixels() == nullptr || ScreenHeight() <= 0) {
    error = "the screen is not open yet";
    return false;
  }
  png = Encode(GetMaxX() + 1, ScreenHeight(), false, 0);
  return true;
}

bool ScreenCornerPng(int width, int height, std::uint8_t transparent, std::string& png,
                     std::string& error) {
  if (ScreenPixels() == nullptr || width < 1 || height < 1 || width > GetMaxX() + 1 ||
      height > ScreenHeight()) {
    error = "the corner does not lie on the open screen";
    return false;
  }
  png = Encode(width, height, true, transparent);
  return true;
}
