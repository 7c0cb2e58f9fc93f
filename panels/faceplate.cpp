/*
 * Shows the level controller's settings on a panel and lets the mouse change them. The values live
 * in Controller, not in the panel: opening copies them to the readouts, and a click changes the
 * setting first and then redraws what shows it. A table ties each button and mouse button to a
 * setting, a step function and a readout, so the handler itself knows no setting by name. Redraws
 * are skipped while the panel is closed, which is why opening shows everything anew.
 */
#include "panels/faceplate.h"

#include <array>
#include <string>
#include <utility>

#include "simulation/model.h"

ControllerFaceplate Faceplate;

namespace {

constexpr int kFaceWidth = 200, kFaceHeight = 170;
// Every readout shows whole numbers in three places.
constexpr std::int16_t kWidth = 3, kDecimals = 0;

constexpr char kPlusMinus = '\xF1';  // code page 437: the default font's ± sign
constexpr std::int16_t kButtonWidth = 65, kButtonHeight = 17;

void PlaceButton(Button& button, std::string_view caption, bool plusMinus, int x, int y) {
  std::string text(caption);
  if (plusMinus) text += kPlusMinus;
  InitButton(button, text, x, y, kButtonWidth, kButtonHeight);
}

// The buttons as they are drawn, each with the name a script clicks it by.
std::array<std::pair<const Button*, std::string_view>, 7> FaceplateButtons(
    const ControllerFaceplate& f) {
  // Opening and closing both walk this list, so a button added here has its script name shown and
  // withdrawn together.
  return {{{&f.autoButton, "AUTO"},
           {&f.setpButton, "SETP"},
           {&f.outButton, "OUT"},
           {&f.biasButton, "BIAS"},
           {&f.gainButton, "GAIN"},
           {&f.resetButton, "RESET"},
           {&f.rateButton, "RATE"}}};
}

}  // namespace

void InitFaceplate(ControllerFaceplate& faceplate, int x, int y, std::string_view title) {
  faceplate.title = title;
  // Initialising the panel also resets the controller itself, so a call made later than start-up
  // would overwrite the settings in use.
  ControllerSettings& c = Controller;
  c.ControllerBias = 40.0;
  c.Setpoint = 55.0;
  c.ManualOutput = 0.0;
  c.PreviousError = 0.0;
  c.XpValue = 100.0;
  c.ResetTime = 200.0;
  c.RateTime = 0.0;
  c.IntegralSum = 1.0;
  c.AutoMode = false;
  PlacePanel(faceplate.panel, x, y, kFaceWidth, kFaceHeight);

  // The captions are the same in both languages.
  PlaceButton(faceplate.autoButton, "AUTO  ", false, x + 15, y + 20);
  // Each caption is padded to six characters so that the ± always comes seventh and the signs line
  // up down the column.
  PlaceButton(faceplate.setpButton, "SETP  ", true, x + 15, y + 40);
  PlaceButton(faceplate.outButton, "OUT   ", true, x + 15, y + 60);
  PlaceButton(faceplate.biasButton, "BIAS  ", true, x + 15, y + 80);
  PlaceButton(faceplate.gainButton, "GAIN  ", true, x + 15, y + 100);
  PlaceButton(faceplate.resetButton, "RESET ", true, x + 15, y + 120);
  PlaceButton(faceplate.rateButton, "RATE  ", true, x + 15, y + 140);

  InitLamp(faceplate.autoLamp, x + 110, y + 30, Slot(23), "AUTO");

  InitReadout(faceplate.setReadout, x + 90, y + 55, "SET ", " % ");
  InitReadout(faceplate.outReadout, x + 90, y + 75, "OUT ", " % ");
  InitReadout(faceplate.biasReadout, x + 90, y + 95, "BIAS", " % ");
  InitReadout(faceplate.xpReadout, x + 90, y + 115, " Xp ", " % ");
  InitReadout(faceplate.tiReadout, x + 90, y + 135, " Ti ", " s ");
  InitReadout(faceplate.tdReadout, x + 90, y + 155, " Td ", " s ");
}

void OpenFaceplate() {
  ControllerFaceplate& f = Faceplate;
  if (!BeginOpenPanel(f.panel)) return;
  DrawPanelFace(f.panel, 20, 21, f.title);
  for (const auto& [b, name] : FaceplateButtons(f)) {
    DrawButton(*b);
    ShowButtonName(*b, name);
  }
  DrawLamp(f.autoLamp);
  // DrawLamp comes first and the lit state is added on top, since AUTO may have changed while the
  // panel was closed.
  if (Controller.AutoMode) LampOn(f.autoLamp);
  for (const NumericReadout* r :
       {&f.setReadout, &f.outReadout, &f.biasReadout, &f.xpReadout, &f.tiReadout, &f.tdReadout}) {
    DrawReadoutFrame(*r, kWidth, kDecimals);
  }
  const ControllerSettings& c = Controller;
  ShowReadoutValue(f.setReadout, c.Setpoint, kWidth, kDecimals);
  ShowReadoutValue(f.xpReadout, c.XpValue, kWidth, kDecimals);
  ShowReadoutValue(f.tiReadout, c.ResetTime, kWidth, kDecimals);
  ShowReadoutValue(f.tdReadout, c.RateTime, kWidth, kDecimals);
  ShowReadoutValue(f.biasReadout, c.ControllerBias, kWidth, kDecimals);
  ShowReadoutValue(f.outReadout, c.ManualOutput, kWidth, kDecimals);
  SetColor(Slot(1));
  MenuSelection = 0;
  EndOpenPanel();
}

void CloseFaceplate() {
  // The names are withdrawn even if the panel was not open; MenuSelection is cleared only when
  // ClosePanel reports that it closed something.
  for (const auto& [b, name] : FaceplateButtons(Faceplate)) HideButtonName(name);
  if (ClosePanel(Faceplate.panel)) MenuSelection = 0;
}

// Without the wait, a button held for ten passes of the main loop would toggle ten times and end
// where it began.
void ToggleAuto(ControllerFaceplate& f) {
  SetAutoMode(f, !Controller.AutoMode);
  WaitForRelease();
}

// The mode changes whether or not the panel is open, and there is no wait, so this also suits
// callers that are not handling a click.
void SetAutoMode(ControllerFaceplate& f, bool on) {
  Controller.AutoMode = on;
  if (f.panel.open) ShowLamp(f.autoLamp, on);
}

// The open flag tested is that of the program-wide Faceplate, so the readout passed in should
// belong to that record.
void ShowFaceplateValue(const NumericReadout& readout, double value) {
  if (Faceplate.panel.open) ShowReadoutValue(readout, value, kWidth, kDecimals);
}

namespace {

// One row of the handler's table: a +/- button steps one setting and shows it.
struct FaceplateAction {
  Button ControllerFaceplate::*button;
  int mask;
  double ControllerSettings::*setting;  // null: the AUTO button
  double (*step)(double);
  NumericReadout ControllerFaceplate::*readout;
  bool manualOnly;  // OUT: ignored in AUTO, not even redrawn
};

using F = ControllerFaceplate;
using S = ControllerSettings;
// Each adjustable setting has two rows, left and right button, with the same setting and readout
// but opposite step functions. The step function receives the old value and returns the new one,
// so any limit on the result has to be applied there.
const FaceplateAction kFaceplateActions[] = {
    {&F::autoButton, kLeft, nullptr, nullptr, nullptr, false},
    {&F::setpButton, kLeft, &S::Setpoint, StepUp, &F::setReadout, false},
    {&F::setpButton, kRight, &S::Setpoint, StepDown, &F::setReadout, false},
    {&F::outButton, kLeft, &S::ManualOutput, StepUp, &F::outReadout, true},
    {&F::outButton, kRight, &S::ManualOutput, StepDown, &F::outReadout, true},
    {&F::biasButton, kLeft, &S::ControllerBias, StepUp, &F::biasReadout, false},
    {&F::biasButton, kRight, &S::ControllerBias, StepDown, &F::biasReadout, false},
    {&F::gainButton, kLeft, &S::XpValue, XpUp, &F::xpReadout, false},
    {&F::gainButton, kRight, &S::XpValue, XpDown, &F::xpReadout, false},
    {&F::resetButton, kLeft, &S::ResetTime, ResetTimeUp, &F::tiReadout, false},
    {&F::resetButton, kRight, &S::ResetTime, ResetTimeDown, &F::tiReadout, false},
    {&F::rateButton, kLeft, &S::RateTime, StepUp, &F::tdReadout, false},
    {&F::rateButton, kRight, &S::RateTime, StepDown, &F::tdReadout, false},
};

}  // namespace

void HandleFaceplate(ControllerFaceplate& f) {
  PollMouse();
  if (!f.panel.open) return;
  const FaceplateAction* chosen = nullptr;
  for (const FaceplateAction& row : kFaceplateActions) {
    // The buttons are compared for equality, not as bits, so a state that is neither exactly left
    // nor exactly right chooses nothing.
    if (Mouse.buttons == row.mask && ButtonHit(f.*row.button)) chosen = &row;
  }
  if (chosen == nullptr) return;
  // This test must come before the setting is used: the AUTO row has null for its setting, step
  // and readout.
  if (chosen->setting == nullptr) {
    ToggleAuto(f);
    return;
  }
  ControllerSettings& c = Controller;
  if (chosen->manualOnly && c.AutoMode) return;
  // The reference writes the step straight into Controller. There is no wait for release, so a
  // held button steps again on the next pass.
  double& value = c.*chosen->setting;
  value = chosen->step(value);
  ShowFaceplateValue(f.*chosen->readout, value);
}

void BindFaceplateValues() { BindFlag("ControllerPanelOpen", &Faceplate.panel.open); }
