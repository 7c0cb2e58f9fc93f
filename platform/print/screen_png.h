// The headless `shot`: the screen memory as an RGB PNG in the palette; the
// pointer is never in it.
#pragma once

#include <cstdint>
#include <string>

// False with the reason when the screen is not open or the encoder fails.
bool ScreenPng(std::string& png, std::string& error);

// A corner of the screen memory, width x height from (0, 0), as an RGBA PNG
// in the palette, with one colour value standing for transparent pixels:
// the build's icon generator draws with the program's own drawing code.
bool ScreenCornerPng(int width, int height, std::uint8_t transparent, std::string& png,
                     std::string& error);
