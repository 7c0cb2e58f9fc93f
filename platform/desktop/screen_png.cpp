// The screen as a PNG through cairo (the desktop build; the browser build
// has no cairo).

#include "platform/print/screen_png.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/desktop/screen_image.h"
#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"

// The bytes are added to whatever png already holds, and a failed write may leave part of a file
// there.
bool ScreenPng(std::string& png, std::string& error) {
  const std::uint8_t* pixels = ScreenPixels();
  const int height = ScreenHeight();
  if (pixels == nullptr || height <= 0) {
    error = "the screen is not open yet";
    return false;
  }
  cairo_surface_t* surface = ScreenImageSurface(pixels, height);
  // A surface that could not be made skips the writing, and its own status becomes the error text.
  cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS)
    status = cairo_surface_write_to_png_stream(surface, AppendToString, &png);
  const bool ok = status == CAIRO_STATUS_SUCCESS;
  if (!ok) error = cairo_status_to_string(status);
  cairo_surface_destroy(surface);
  return ok;
}

bool ScreenCornerPng(int width, int height, std::uint8_t transparent, std::string& png,
                     std::string& error) {
  const std::uint8_t* pixels = ScreenPixels();
  // GetMaxX() is the last column, so with 639 a width of 640 passes and 641 is refused.
  if (pixels == nullptr || width < 1 || height < 1 || width > GetMaxX() + 1 ||
      height > ScreenHeight()) {
    error = "the corner does not lie on the open screen";
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      // The source moves on by a whole screen row, though only its first width pixels are copied.
      const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y) * (GetMaxX() + 1);
      for (int x = 0; x < width; ++x) {
        // ARGB32 holds colours already multiplied by their alpha: a transparent pixel is therefore
        // all zero, and an opaque one keeps its palette colour unchanged. The stored byte is
        // compared, not the colour it shows.
        row[x] = source[x] == transparent ? 0 : 0xFF000000u | PaletteRgb(source[x]);
      }
    }
    // Cairo must be told that the pixels were changed directly before it reads them for the PNG.
    cairo_surface_mark_dirty(surface);
    status = cairo_surface_write_to_png_stream(surface, AppendToString, &png);
  }
  const bool ok = status == CAIRO_STATUS_SUCCESS;
  if (!ok) error = cairo_status_to_string(status);
  cairo_surface_destroy(surface);
  return ok;
}
