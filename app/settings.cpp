/*
 * Carries a value from a caller to the live model through a table with one row per Setting: name,
 * pointer to the live variable, allowed range and redraw function. The Find functions turn a name
 * into the index of its row, CheckSetting judges a value against that row and the current state,
 * and ApplySetting runs the same check before it writes and redraws. Switches have only a name
 * table and act through the calls in ApplySwitch. SettingProblem and SwitchProblem word a refusal
 * from these same checks, so text and result agree while the state stands still.
 */
#include "app/settings.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "app/screens.h"
#include "datalogger/logger.h"
#include "panels/faceplate.h"
#include "panels/system_panel.h"
#include "simulation/plant.h"

namespace {

// The member pointers are template arguments so that each pairing becomes a plain parameterless
// function whose address fits SettingRow::show. Controller is read at the call, so the value must
// be written first.
template <NumericReadout ControllerFaceplate::*readout, double ControllerSettings::*setting>
void ShowOnFaceplate() {
  ShowFaceplateValue(Faceplate.*readout, Controller.*setting);
}

// Its address also marks the rows that IsLockedConstant treats as plant constants.
void ShowOnSystemPanel() { ShowSystemConstants(SystemPanel); }

// The step divider depends on SimSpeed, so writing the value alone would leave the stepping at the
// old speed.
void SpeedChanged() {
  RecomputeStepDivider();
  ShowOnSystemPanel();
}

struct SettingRow {
  std::string_view name;
  double* value;
  SettingRange range;
  void (*show)();  // after the value is written
};

using F = ControllerFaceplate;
using C = ControllerSettings;
constexpr SettingRange kPercent{kPercentLow, kPercentHigh};
constexpr SettingRange kInput{kInputLow, kInputHigh};
constexpr SettingRange Within(ConstantLimits l) { return {l.low, l.high}; }

// In the order of Setting.
const SettingRow kSettings[] = {
    {"Setpoint", &Controller.Setpoint, kPercent, ShowOnFaceplate<&F::setReadout, &C::Setpoint>},
    {"ManualOutput", &Controller.ManualOutput, kPercent,
     ShowOnFaceplate<&F::outReadout, &C::ManualOutput>},
    {"ControllerBias", &Controller.ControllerBias, kPercent,
     ShowOnFaceplate<&F::biasReadout, &C::ControllerBias>},
    {"XpValue",
     &Controller.XpValue,
     {kXpLow, kXpHigh},
     ShowOnFaceplate<&F::xpReadout, &C::XpValue>},
    {"ResetTime",
     &Controller.ResetTime,
     {kResetTimeLow, kResetTimeHigh},
     ShowOnFaceplate<&F::tiReadout, &C::ResetTime>},
    {"RateTime", &Controller.RateTime, kPercent, ShowOnFaceplate<&F::tdReadout, &C::RateTime>},
    {"OutletValveOpening", &Simulation.OutletValveOpening, kInput, ShowOutletValveOpening},
    {"InletValveOpening", &Simulation.InletValveOpening, kInput, ShowInletValveOpening},
    {"TankVolume", &Constants.TankVolume, Within(kTankVolumeLimits), ShowOnSystemPanel},
    {"ValveTimeConstant", &Constants.ValveTimeConstant, Within(kValveTimeLimits),
     ShowOnSystemPanel},
    {"ControllerTimeConstant", &Constants.ControllerTimeConstant, Within(kControllerTimeLimits),
     ShowOnSystemPanel},
    {"GaugeTimeConstant", &Constants.GaugeTimeConstant, Within(kGaugeTimeLimits),
     ShowOnSystemPanel},
    {"SimSpeed", &Constants.SimSpeed, Within(kSimSpeedLimits), SpeedChanged},
    {"SampleTime", &Constants.SampleTime, Within(kSampleTimeLimits), ShowOnSystemPanel},
};
// This catches a missing or surplus row but not two swapped ones, which would send a value to the
// wrong variable, since RowOf indexes by the enum's number.
static_assert(std::size(kSettings) == kSettingCount);

const std::string_view kSwitchNames[] = {"Running", "AutoMode", "RecordingOn"};
static_assert(std::size(kSwitchNames) == kSwitchCount);

const SettingRow& RowOf(Setting s) { return kSettings[static_cast<int>(s)]; }

// The system panel's values, which a locked assignment keeps as it set them
// on every route the panel's buttons have.
bool IsLockedConstant(Setting s) {
  const SettingRow& row = RowOf(s);
  // A row is recognised by its redraw function, so a new constant with a different one stays
  // changeable under the lock until it is added here.
  return SystemGuard.locked && (row.show == ShowOnSystemPanel || row.show == SpeedChanged);
}

// %g keeps six significant digits and drops trailing zeros: 120.0 becomes 120, 0.5 stays 0.5.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

std::string_view SettingName(Setting s) { return RowOf(s).name; }
std::string_view SwitchName(Switch w) { return kSwitchNames[static_cast<int>(w)]; }

std::optional<Setting> FindSetting(std::string_view name) {
  // The match is exact and case-sensitive, and the row's index is the enum value.
  for (int i = 0; i < kSettingCount; ++i) {
    if (kSettings[i].name == name) return static_cast<Setting>(i);
  }
  return std::nullopt;
}

std::optional<Switch> FindSwitch(std::string_view name) {
  for (int i = 0; i < kSwitchCount; ++i) {
    if (kSwitchNames[i] == name) return static_cast<Switch>(i);
  }
  return std::nullopt;
}

SettingRange RangeOf(Setting s) { return RowOf(s).range; }
double SettingValue(Setting s) { return *RowOf(s).value; }

bool SwitchValue(Switch w) {
  switch (w) {
    case Switch::kRunning:
      return Simulation.Running;
    case Switch::kAutoMode:
      return Controller.AutoMode;
    case Switch::kRecordingOn:
      return RecordingOn;
  }
  return false;
}

SettingCheck CheckSetting(Setting s, double value) {
  // NaN has to be caught first: both range comparisons are false for it, so it would pass. The
  // range comes before the refusals, so ManualOutput 120 in AUTO gives kOutOfRange.
  if (!std::isfinite(value)) return SettingCheck::kNotFinite;
  const SettingRange r = RangeOf(s);
  if (value < r.low || value > r.high) return SettingCheck::kOutOfRange;
  // The faceplate's OUT does nothing in AUTO: the controller owns the output.
  if (s == Setting::kManualOutput && Controller.AutoMode) return SettingCheck::kRefused;
  if (IsLockedConstant(s)) return SettingCheck::kRefused;
  return SettingCheck::kAccepted;
}

std::string SettingProblem(Setting s, double value, std::string_view called) {
  const std::string name(called.empty() ? SettingName(s) : called);
  const SettingRange r = RangeOf(s);
  switch (CheckSetting(s, value)) {
    case SettingCheck::kAccepted:
      return "";
    case SettingCheck::kNotFinite:
      return name + " must be a finite number within " + Number(r.low) + " .. " + Number(r.high);
    case SettingCheck::kOutOfRange:
      return name + " " + Number(value) + " is outside " + Number(r.low) + " .. " + Number(r.high);
    case SettingCheck::kRefused:
      // kRefused has two causes; the ManualOutput row does not redraw the system panel, so the
      // lock test tells them apart.
      return IsLockedConstant(s) ? name + " cannot be changed: the assignment's plant is locked"
                                 : name + " cannot be set in AUTO";
  }
  return "";
}

SettingCheck ApplySetting(Setting s, double value) {
  const SettingCheck check = CheckSetting(s, value);
  if (check != SettingCheck::kAccepted) return check;
  const SettingRow& row = RowOf(s);
  *row.value = value;
  row.show();
  return check;
}

SettingCheck CheckSwitch(Switch w, bool on) {
  // Switching off passes even at the end of the tape.
  if (w == Switch::kRecordingOn && on && TapeAtEnd) return SettingCheck::kRefused;
  return SettingCheck::kAccepted;
}

std::string SwitchProblem(Switch w, bool on, std::string_view called) {
  if (CheckSwitch(w, on) == SettingCheck::kAccepted) return "";
  return std::string(called.empty() ? SwitchName(w) : called) +
         " cannot start at the end of the tape";
}

SettingCheck ApplySwitch(Switch w, bool on) {
  const SettingCheck check = CheckSwitch(w, on);
  if (check != SettingCheck::kAccepted) return check;
  switch (w) {
    case Switch::kRunning:
      SetRunning(on);
      break;
    case Switch::kAutoMode:
      SetAutoMode(Faceplate, on);
      break;
    case Switch::kRecordingOn:
      if (on) {
        TapeRun();
      } else {
        TapePause();
      }
      break;
  }
  return check;
}

bool ApplyCharacteristic(ValveCurve curve) {
  // The valve curve has no row in the table, so CheckSetting never sees it and the lock is tested
  // here.
  if (SystemGuard.locked) return false;
  SelectValveCharacteristic(curve);
  ShowOnSystemPanel();
  return true;
}
