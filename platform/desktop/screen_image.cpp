/*
 * Turns one-byte colour values into 32-bit pixels in memory the surface owns, so the source may
 * change afterwards, and gathers in a string the bytes cairo writes.
 */
#include "platform/desktop/screen_image.h"

#include <cstddef>
#include <string>

#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"

cairo_surface_t* ScreenImageSurface(const std::uint8_t* pixels, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenWidth, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // Cairo chooses the stride, in bytes, and may pad a row, while source rows follow each other
    // without gaps.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = PaletteRgb(source[x]);
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Earlier content stays: cairo delivers a file in several pieces.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}
