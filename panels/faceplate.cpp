#include "panels/faceplate.h"

#include <string>

ControllerFaceplate Faceplate;
bool ControllerPanelOpen = false;

namespace {

constexpr char kPlusMinus = '\xF1';  // code page 437: the default font's ± sign
constexpr std::int16_t kButtonWidth = 65, kButtonHeight = 17;

void PlaceButton(Button& button, std::string_view caption, bool plusMinus, int x, int y) {
  std::string text(caption);
  if (plusMinus) text += kPlusMinus;
  button.caption = text;
  button.x = static_cast<std::int16_t>(x);
  button.y = static_cast<std::int16_t>(y);
  button.width = kButtonWidth;
  button.height = kButtonHeight;
}

void PlaceReadout(NumericReadout& readout, int x, int y, std::string_view label,
                  std::string_view unit) {
  InitReadout(readout, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), label, unit);
}

}  // namespace

void InitFaceplate(ControllerFaceplate& faceplate, int x, int y, std::string_view title) {
  faceplate.title = title;
  ControllerSettings& c = *faceplate.settings;
  c.ControllerBias = 40.0;
  c.Setpoint = 55.0;
  c.ManualOutput = 0.0;
  c.PreviousError = 0.0;
  c.XpValue = 100.0;
  c.ResetTime = 200.0;
  c.RateTime = 0.0;
  c.IntegralSum = 1.0;
  c.AutoMode = false;
  faceplate.x = static_cast<std::int16_t>(x);
  faceplate.y = static_cast<std::int16_t>(y);

  // The captions are the same in both languages.
  PlaceButton(faceplate.autoButton, "AUTO  ", false, x + 15, y + 20);
  PlaceButton(faceplate.setpButton, "SETP  ", true, x + 15, y + 40);
  PlaceButton(faceplate.outButton, "OUT   ", true, x + 15, y + 60);
  PlaceButton(faceplate.biasButton, "BIAS  ", true, x + 15, y + 80);
  PlaceButton(faceplate.gainButton, "GAIN  ", true, x + 15, y + 100);
  PlaceButton(faceplate.resetButton, "RESET ", true, x + 15, y + 120);
  PlaceButton(faceplate.rateButton, "RATE  ", true, x + 15, y + 140);

  faceplate.autoLamp.x = static_cast<std::int16_t>(x + 110);
  faceplate.autoLamp.y = static_cast<std::int16_t>(y + 30);
  faceplate.autoLamp.onColour = static_cast<std::int16_t>(Slot(23));
  faceplate.autoLamp.caption = "AUTO";

  PlaceReadout(faceplate.setReadout, x + 90, y + 55, "SET ", " % ");
  PlaceReadout(faceplate.outReadout, x + 90, y + 75, "OUT ", " % ");
  PlaceReadout(faceplate.biasReadout, x + 90, y + 95, "BIAS", " % ");
  PlaceReadout(faceplate.xpReadout, x + 90, y + 115, " Xp ", " % ");
  PlaceReadout(faceplate.tiReadout, x + 90, y + 135, " Ti ", " s ");
  PlaceReadout(faceplate.tdReadout, x + 90, y + 155, " Td ", " s ");
}

void BindFaceplateValues() { BindFlag("ControllerPanelOpen", &ControllerPanelOpen); }
