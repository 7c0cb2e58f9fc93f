// The screen as a PNG through cairo (the desktop build; the browser build
// has no cairo).

#include "platform/screen_png.h"

#include <cairo.h>

#include <cstdint>

#include "platform/graphics.h"
#include "platform/screen_image.h"

namespace {

// cairo hands over the encoded PNG in pieces, so each one is appended to the string behind
// closure; whatever that string held before the first piece stays in front of the image.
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
  cairo_surface_t* surface = ScreenImageSurface(pixels, height);
  // One status carries a failed surface or a failed encoding to the message below. After a failed
  // encoding png may already hold part of an image.
  cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS)
    status = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  const bool ok = status == CAIRO_STATUS_SUCCESS;
  if (!ok) error = cairo_status_to_string(status);
  cairo_surface_destroy(surface);
  return ok;
}
