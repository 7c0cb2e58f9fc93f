// The headless `shot`: the screen memory as an RGB PNG in the palette; the
// pointer is never in it.
#pragma once

#include <string>

// False with the reason when the screen is not open or the encoder fails.
bool ScreenPng(std::string& png, std::string& error);
