/*
 * Draws the opening and closing screens in short sequences between InterruptsOff and InterruptsOn,
 * with the delays outside them. Both screens lay down the frame, set centred justification, let
 * GrowText animate one line and then draw that line for good with ShadowedText. Font, colour and
 * justification are shared drawing state, so each step relies on what the previous one left set.
 */
#include "app/title_screens.h"

#include "config/texts.h"

Text<255> TitleLines[kTitleLineCount];
std::int32_t BusyCounter = 0;

namespace {

constexpr int kCentreX = 320;
constexpr int kGrowSizes = 7;
constexpr int kGrowHoldMs = 60;
constexpr int kTitlePauseMs = 1500;

// Fixed palette colours of these two screens, not colour slots.
constexpr int kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kLightRed = 12, kYellow = 14;
constexpr int kFirstGrowColour = 5;

// Bottom layer in colour slot 1 at (+2, +2), then the middle one at (+1, +1),
// then the top at (x, y).
void ShadowedText(std::string_view text, int y, int middleColour, int topColour) {
  // Later layers cover earlier ones, so the order makes the shadow: for y = 130 the text lands at
  // (322, 132), (321, 131) and finally (320, 130).
  SetColor(Slot(1));
  OutTextXY(kCentreX + 2, y + 2, text);
  SetColor(middleColour);
  OutTextXY(kCentreX + 1, y + 1, text);
  SetColor(topColour);
  OutTextXY(kCentreX, y, text);
}

}  // namespace

void ScreenFrame() {
  SetFillStyle(1, Slot(2));
  Bar(0, 0, GetMaxX(), GetMaxY());
  const int colours[] = {kBlue, kGreen, kCyan, kRed};
  // Each frame lies two pixels inside the last: k = 0 starts at (0, 1) and ends at column 639, k =
  // 3 starts at (6, 7) and ends at column 633.
  for (int k = 0; k < 4; ++k) {
    SetColor(colours[k]);
    Rectangle(2 * k, 2 * k + 1, 639 - 2 * k, GetMaxY() - 2 * k);
  }
}

void GrowText(std::string_view text, int y) {
  // The counter is program-wide and stands at 7 once the loop is done.
  for (BusyCounter = 0; BusyCounter < kGrowSizes; ++BusyCounter) {
    const int size = static_cast<int>(BusyCounter);
    InterruptsOff();
    SetTextStyle(kSansSerifFont, 0, size);
    SetColor(size + kFirstGrowColour);
    OutTextXY(kCentreX, y, text);
    InterruptsOn();
    PlatformDelay(kGrowHoldMs);
    InterruptsOff();
    // Erasing redraws the same text at the same size and place in the background colour, so it
    // works only over plain slot 2.
    SetColor(Slot(2));
    OutTextXY(kCentreX, y, text);
    InterruptsOn();
  }
}

void TitleScreen() {
  InterruptsOff();
  ScreenFrame();
  SetTextJustify(kCenterText, kCenterText);
  InterruptsOn();

  GrowText(TitleLines[kTitleMaker], 130);

  InterruptsOff();
  // GrowText leaves the SansSerif font at size 6, so the font is set again before the settled
  // text.
  SetTextStyle(kTriplexFont, 0, 7);
  ShadowedText(TitleLines[kTitleMaker], 130, kRed, kYellow);
  SetTextStyle(kTriplexFont, 0, 3);
  ShadowedText(TitleLines[kTitleMakerSuffix], 190, kRed, kYellow);
  SetColor(Slot(1));
  SetTextStyle(kScriptFont, 0, 2);
  OutTextXY(330, 225, TxtPresents);
  InterruptsOn();

  PlatformDelay(kTitlePauseMs);

  InterruptsOff();
  SetTextStyle(kTriplexFont, 0, 4);
  SetColor(Slot(3));
  OutTextXY(kCentreX + 2, 262, TitleLines[kTitleProduct]);
  SetColor(Slot(1));
  OutTextXY(kCentreX, 260, TitleLines[kTitleProduct]);
  SetTextStyle(kScriptFont, 0, 1);
  OutTextXY(kCentreX, GetMaxY() - 30, TitleLines[kTitleCredit]);
  SetTextStyle(kDefaultFont, 0, 1);
  OutTextXY(kCentreX + 2, 300, TitleLines[kTitleVersion]);
  SetTextJustify(kLeftText, kBottomText);
  InterruptsOn();
}

void FarewellScreen() {
  InterruptsOff();
  ScreenFrame();
  // This overwrites the product title, which has to be assigned again before TitleScreen could
  // show it.
  TitleLines[kTitleProduct].Assign(TxtFarewell);
  SetTextJustify(kCenterText, kCenterText);
  InterruptsOn();
  const int y = GetMaxY() / 2;

  GrowText(TitleLines[kTitleProduct], y);

  InterruptsOff();
  SetTextStyle(kTriplexFont, 0, 6);
  ShadowedText(TitleLines[kTitleProduct], y, kLightRed, kYellow);
  InterruptsOn();
}
