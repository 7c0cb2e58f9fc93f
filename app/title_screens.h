// The title screen, shown once after the graphics start-up, and the farewell
// screen, shown once after the main loop. Both draw over the whole screen
// without saving it, in a frame of four rectangles (blue, green, cyan, red
// from the outside in) on colour slot 2, row 0 left in the background. A text
// grows through the seven sizes of the SansSerif font before it settles in
// Triplex with a three-layer shadow. All text is centred on column 320 (a
// shadow layer one or two to the right) whatever the screen height.
//
// Owned here: TitleLines, BusyCounter.
//
// Pacing: each size of the growing text is held 60 ms and the title pauses
// 1.5 s before the product title, through PlatformDelay, which returns at once
// headless. Each step is its own drawing sequence so the window shows it.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/services.h"

// The five texts of the title screen, filled by the start-up from the text
// catalogue; the farewell screen puts its text into the first.
enum {
  kTitleProduct = 0,      // product name and subtitle
  kTitleCredit = 1,       // designer credit
  kTitleVersion = 2,      // version line
  kTitleMaker = 3,        // the maker's spaced name
  kTitleMakerSuffix = 4,  // "software"
  kTitleLineCount = 5
};
extern Text<255> TitleLines[kTitleLineCount];

// The loop variable of the growing text: 0..6, the size being drawn.
extern std::int32_t BusyCounter;

// The whole title screen from TitleLines. Returns with left/bottom
// justification, the default font and colour slot 1.
void TitleScreen();
// The farewell text grown and settled in the middle row (GetMaxY / 2).
// Returns with centre/centre justification.
void FarewellScreen();
// The background in colour slot 2 and the four frame rectangles.
void ScreenFrame();
// With centre/centre justification: text at (320, y) in SansSerif sizes 0..6,
// in colours 5..11, each drawn, held and erased in colour slot 2 again.
void GrowText(std::string_view text, int y);
