// The screen as a PNG through cairo (the desktop build; the browser build
// has no cairo).

#include "platform/screen_png.h"

#include <cairo.h>

#include <cstdint>

#include "platform/graphics.h"
#include "platform/palette.h"

namespace {

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool ScreenPng(std::string& png, std::string& error) {
  const std::uint8_t* pixels = ScreenPixels();
  const int height = ScreenHeight();
  if (pixels == nullptr || height <= 0) {
    error = "the screen is not open yet";
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenWidth, height);
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
      for (int x = 0; x < kScreenWidth; ++x) row[x] = PaletteRgb(source[x]);
    }
    cairo_surface_mark_dirty(surface);
    ok = cairo_surface_write_to_png_stream(surface, AppendPng, &png) == CAIRO_STATUS_SUCCESS;
  }
  if (!ok) error = cairo_status_to_string(cairo_surface_status(surface));
  cairo_surface_destroy(surface);
  return ok;
}
