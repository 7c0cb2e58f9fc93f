// Screen memory as a cairo image, for the `shot` PNG and the printer's
// screen copy, and the stream writer both use to make their file in memory.
#pragma once

#include <cairo.h>

#include <cstdint>

// A new RGB24 surface of 640 x height holding pixels (640 per row, each a
// colour value shown as value mod 16 in the standard palette). The caller
// destroys it and checks cairo_surface_status: a surface in error holds
// nothing.
cairo_surface_t* ScreenImageSurface(const std::uint8_t* pixels, int height);

// A cairo write function that appends to the std::string closure points to.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length);
