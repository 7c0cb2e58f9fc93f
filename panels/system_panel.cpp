/*
 * Lets the user adjust the simulated plant's constants and choose its valve characteristic, in a
 * loop that keeps control until OK is clicked. Each pass finds at most one table row for the
 * mouse, which either steps a constant and redraws its readout or calls an action. The values are
 * kept in Constants and Characteristic, so the panel holds only their display. SystemGuard can
 * blank the values, refuse changes, or both. The panel has to be opened before the loop is run and
 * closed after it.
 */
#include "panels/system_panel.h"

#include <array>
#include <string_view>
#include <utility>

#include "config/texts.h"
#include "simulation/model.h"
#include "ui/dialogs.h"

SystemConstantsPanel SystemPanel;
// Two independent flags are used here: hidden blanks the readouts and lamps, locked refuses every
// button but OK.
SystemPanelGuard SystemGuard;

namespace {

constexpr int kFaceWidth = 200, kFaceHeight = 215;

// The characteristic lamps have no caption; the buttons under them say it.
void PlaceLamp(Lamp& l, int x, int y) { InitLamp(l, x, y, Slot(37), ""); }

using P = SystemConstantsPanel;
using C = SystemConstants;

// A readout and the constant it shows. The time constants are held in
// simulation steps and shown divided by 10, in seconds.
struct ConstantShown {
  // The divisor affects the display alone; the limits and the table's steps apply to the stored
  // value.
  NumericReadout P::*readout;
  double C::*constant;
  double divisor;
  std::int16_t width, decimals;
  ConstantLimits limits;
};
// A stored 25.0 is shown as 2.5 s. A step of 0.1 changes that by 0.01 s, so about ten passes with
// the button held move the last digit by one.
const ConstantShown kTao1{&P::tao1Readout, &C::ValveTimeConstant, 10.0, 2, 1, kValveTimeLimits};
const ConstantShown kTao2{&P::tao2Readout,      &C::ControllerTimeConstant, 10.0, 2, 1,
                          kControllerTimeLimits};
const ConstantShown kTao3{&P::tao3Readout, &C::GaugeTimeConstant, 10.0, 2, 1, kGaugeTimeLimits};
const ConstantShown kVol{&P::volReadout, &C::TankVolume, 1.0, 2, 1, kTankVolumeLimits};
// SPEED is shown without decimals but stepped by 0.1, so here too the readout moves by one after
// about ten steps.
const ConstantShown kSpeed{&P::speedReadout, &C::SimSpeed, 1.0, 3, 0, kSimSpeedLimits};
const ConstantShown kTime{&P::timeReadout, &C::SampleTime, 1.0, 3, 1, kSampleTimeLimits};
// In the order the panel draws them.
const ConstantShown* const kShown[] = {&kTao2, &kTao3, &kTao1, &kVol, &kSpeed, &kTime};

void ShowConstant(const SystemConstantsPanel& p, const ConstantShown& shown) {
  if (SystemGuard.hidden) {
    ShowReadoutBlank(p.*shown.readout, shown.width, shown.decimals);
    return;
  }
  ShowReadoutValue(p.*shown.readout, Constants.*shown.constant / shown.divisor, shown.width,
                   shown.decimals);
}

void ShowAllConstants(const SystemConstantsPanel& p) {
  for (const ConstantShown* shown : kShown) ShowConstant(p, *shown);
}

// The two arrays must stay in the same order, as they are paired by index. When the plant is
// hidden all three lamps are dark, so the choice is not given away.
void ShowCharacteristic(const SystemConstantsPanel& p) {
  const Lamp* lamps[] = {&p.linLamp, &p.equLamp, &p.quickLamp};
  const bool lit[] = {Characteristic.CharLinear, Characteristic.CharEqualPercent,
                      Characteristic.CharQuickOpening};
  for (int i = 0; i < 3; ++i) ShowLamp(*lamps[i], lit[i] && !SystemGuard.hidden);
}

void Select(SystemConstantsPanel& p, ValveCurve curve) {
  SelectValveCharacteristic(curve);
  ShowCharacteristic(p);
}

// Kept outside RunSystemPanel because Done, called through the table, has no other way to tell the
// loop to end.
bool PanelDone = false;

// One row of the panel's table: either a step of one constant within its
// limits, shown in its readout, or one of the panel's own actions.
struct SystemAction {
  Button P::*button;
  int mask;
  // Exactly one of shown and act is set in a row, and RunSystemPanel relies on it: it calls act
  // without a test whenever shown is null.
  const ConstantShown* shown;  // null: act instead
  double step;
  bool once;  // SAMPLE: one step per click
  void (*act)(SystemConstantsPanel&);
};

void Linear(SystemConstantsPanel& p) { Select(p, ValveCurve::kLinear); }
void EqualPercent(SystemConstantsPanel& p) { Select(p, ValveCurve::kEqualPercent); }
void QuickOpening(SystemConstantsPanel& p) { Select(p, ValveCurve::kQuickOpening); }
void Done(SystemConstantsPanel&) { PanelDone = true; }

const SystemAction kActions[] = {
    {&P::tankButton, kLeft, &kVol, 0.1, false, nullptr},
    {&P::tankButton, kRight, &kVol, -0.1, false, nullptr},
    {&P::valveButton, kLeft, &kTao1, 0.1, false, nullptr},
    {&P::valveButton, kRight, &kTao1, -0.1, false, nullptr},
    {&P::controllerButton, kLeft, &kTao2, 0.1, false, nullptr},
    {&P::controllerButton, kRight, &kTao2, -0.1, false, nullptr},
    {&P::gaugeButton, kLeft, &kTao3, 0.1, false, nullptr},
    {&P::gaugeButton, kRight, &kTao3, -0.1, false, nullptr},
    {&P::simButton, kLeft, &kSpeed, 0.1, false, nullptr},
    {&P::simButton, kRight, &kSpeed, -0.1, false, nullptr},
    {&P::linButton, kLeft, nullptr, 0, false, Linear},
    {&P::equButton, kLeft, nullptr, 0, false, EqualPercent},
    {&P::quickButton, kLeft, nullptr, 0, false, QuickOpening},
    {&P::okButton, kLeft, nullptr, 0, false, Done},
    {&P::resetButton, kLeft, nullptr, 0, false, RestoreSystemDefaults},
    {&P::sampleButton, kLeft, &kTime, 1.0, true, nullptr},
    {&P::sampleButton, kRight, &kTime, -1.0, true, nullptr},
};

const SystemAction* ChooseAction(const SystemConstantsPanel& p) {
  // A later match replaces an earlier one; the buttons do not overlap.
  const SystemAction* chosen = nullptr;
  for (const SystemAction& row : kActions) {
    // With the panel closed nothing is ever chosen, not even OK, so RunSystemPanel must be started
    // with the panel open.
    if (p.panel.open && Mouse.buttons == row.mask && ButtonHit(p.*row.button)) chosen = &row;
  }
  return chosen;
}

}  // namespace

// The lamps take the value of colour slot 37 here, so the colour table must be filled first.
void InitSystemPanel(SystemConstantsPanel& p, int x, int y, std::string_view title) {
  p.title = title;
  PlacePanel(p.panel, x, y, kFaceWidth, kFaceHeight);
  InitButton(p.okButton, TxtSysOk, x + 15, y + 190, 65, 17);
  InitButton(p.resetButton, TxtSysReset, x + 115, y + 190, 65, 17);
  InitButton(p.tankButton, TxtSysTank, x + 15, y + 25, 65, 17);
  InitButton(p.valveButton, TxtSysValve, x + 15, y + 45, 65, 17);
  InitButton(p.controllerButton, TxtSysController, x + 15, y + 65, 65, 17);
  InitButton(p.gaugeButton, TxtSysGauge, x + 15, y + 85, 65, 17);
  InitButton(p.linButton, TxtSysLinear, x + 15, y + 170, 45, 12);
  InitButton(p.equButton, TxtSysEqualPercent, x + 75, y + 170, 45, 12);
  InitButton(p.quickButton, TxtSysQuick, x + 130, y + 170, 45, 12);
  InitButton(p.simButton, TxtSysSpeed, x + 15, y + 105, 65, 17);
  InitButton(p.sampleButton, TxtSysSample, x + 15, y + 125, 65, 17);
  // The labels and units are the same in both languages.
  InitReadout(p.tao1Readout, x + 100, y + 58, "Tao1", "s");
  InitReadout(p.tao2Readout, x + 100, y + 78, "Tao2", "s");
  InitReadout(p.tao3Readout, x + 100, y + 98, "Tao3", "s");
  InitReadout(p.volReadout, x + 100, y + 38, "VOL", "s");
  InitReadout(p.speedReadout, x + 100, y + 118, "SPEED", "%");
  InitReadout(p.timeReadout, x + 100, y + 138, "Time", "s");
  PlaceLamp(p.linLamp, x + 35, y + 155);
  PlaceLamp(p.equLamp, x + 100, y + 155);
  PlaceLamp(p.quickLamp, x + 165, y + 155);
}

namespace {

// The buttons as they are drawn, each with the name a script clicks it by
// (the captions are the language's).
const std::array<std::pair<Button P::*, std::string_view>, 11> kNamedButtons = {{
    {&P::okButton, "SYS-OK"},
    {&P::resetButton, "SYS-RESET"},
    {&P::tankButton, "TANK"},
    {&P::valveButton, "VALVE"},
    {&P::controllerButton, "CONTROLLER"},
    {&P::gaugeButton, "GAUGE"},
    {&P::linButton, "LINEAR"},
    {&P::equButton, "EQUAL"},
    {&P::quickButton, "QUICK"},
    {&P::simButton, "SPEED"},
    {&P::sampleButton, "SAMPLE"},
}};

}  // namespace

void OpenSystemPanel() {
  SystemConstantsPanel& p = SystemPanel;
  if (!BeginOpenPanel(p.panel)) return;
  // A hidden plant also gets a different title, so the blank readouts below it are explained.
  DrawPanelFace(p.panel, 16, 17, SystemGuard.hidden ? TxtPlantHidden.View() : p.title.View());
  for (const auto& [button, name] : kNamedButtons) {
    DrawButton(p.*button);
    ShowButtonName(p.*button, name);
  }
  DrawLamp(p.linLamp);
  DrawLamp(p.equLamp);
  DrawLamp(p.quickLamp);
  ShowCharacteristic(p);
  for (const ConstantShown* shown : kShown) {
    DrawReadoutFrame(p.*shown->readout, shown->width, shown->decimals);
    ShowConstant(p, *shown);
  }
  SetColor(Slot(1));
  MenuSelection = 0;
  EndOpenPanel();
}

void CloseSystemPanel() {
  for (const auto& [button, name] : kNamedButtons) HideButtonName(name);
  if (ClosePanel(SystemPanel.panel)) MenuSelection = 0;
}

// The bounds are tested after the step. With limits 1 and 10, 9.95 + 0.1 gives 10, not 10.05; a
// value already outside, such as 12 stepped by -0.1, comes straight back to 10.
double StepWithin(double value, double step, double low, double high) {
  value += step;
  if (value > high) return high;
  if (value < low) return low;
  return value;
}

void RunSystemPanel(SystemConstantsPanel& p) {
  // Cleared on entry, or the OK that ended the previous run would end this one after a single
  // pass.
  PanelDone = false;
  do {
    // One tick per pass sets the pace at which a held button repeats.
    NextTick();
    PollMouse();
    const SystemAction* row = ChooseAction(p);
    // In a do-while loop, continue goes on to the test of PanelDone. That is how the OK row, which
    // also leaves by continue, ends the loop.
    if (row == nullptr) continue;
    // Tested after the null row, so a click beside the buttons brings no message. OK stays usable,
    // otherwise a locked panel could not be left.
    if (SystemGuard.locked && row->act != Done) {
      MessageBox(TxtPlantLocked);
      // Without this wait a button still held down would bring the message up again at once.
      WaitForRelease();
      continue;
    }
    if (row->shown == nullptr) {
      row->act(p);
      continue;
    }
    double& constant = Constants.*row->shown->constant;
    const ConstantLimits& limits = row->shown->limits;
    constant = StepWithin(constant, row->step, limits.low, limits.high);
    ShowConstant(p, *row->shown);
    // SimSpeed and StepDivider belong together, so each step of the speed is followed by a new
    // divider.
    if (row->shown == &kSpeed) RecomputeStepDivider();
    // SAMPLE moves by a whole 1.0, so it takes one step per click instead of repeating while held.
    if (row->once) WaitForRelease();
  } while (!PanelDone);
}

// The time constants are stored values: 12.0 shows as 1.2 s and 25.0 as 2.5 s. StepDivider is set
// directly beside SimSpeed, without a recompute. Unlike ShowSystemConstants, this redraws without
// looking at the open flag.
void RestoreSystemDefaults(SystemConstantsPanel& p) {
  Select(p, ValveCurve::kLinear);
  Constants.TankVolume = 15.0;
  Constants.ControllerTimeConstant = 12.0;
  Constants.ValveTimeConstant = 25.0;
  Constants.GaugeTimeConstant = 12.0;
  Constants.SimSpeed = 100.0;
  Constants.StepDivider = 1.0;
  Constants.SampleTime = 1.0;
  ShowAllConstants(p);
}

// For values changed from outside the panel's own loop; a closed panel needs nothing, as opening
// reads them all again.
void ShowSystemConstants(const SystemConstantsPanel& p) {
  if (!p.panel.open) return;
  ShowCharacteristic(p);
  ShowAllConstants(p);
}

void BindSystemPanelValue() { BindFlag("SystemPanelOpen", &SystemPanel.panel.open); }
