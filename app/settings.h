// The values a user sets on the panels and the process screen, for callers
// that are not the mouse (the Modbus link, the Python module): each checked
// against the limits its buttons keep and applied as its button would, with
// the readouts and lamps that are on screen following.
//
// Owns nothing: the values are the model's and the logger's. The limits are
// the panels' own (panels/faceplate.h, panels/system_panel.h,
// simulation/plant.h); a refused value changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "simulation/model.h"

// The time constants in simulation steps, as the model holds them (the
// system panel shows a tenth of that).
enum class Setting {
  kSetpoint,
  kManualOutput,
  kControllerBias,
  kXpValue,
  kResetTime,
  kRateTime,
  kOutletValveOpening,
  kInletValveOpening,
  kTankVolume,
  kValveTimeConstant,
  kControllerTimeConstant,
  kGaugeTimeConstant,
  kSimSpeed,
  kSampleTime,
};
constexpr int kSettingCount = 14;

enum class Switch { kRunning, kAutoMode, kRecordingOn };
constexpr int kSwitchCount = 3;

enum class SettingCheck {
  kAccepted,
  kNotFinite,
  kOutOfRange,
  kRefused,  // not now: OUT in AUTO, recording at the end of the tape
};

struct SettingRange {
  double low, high;  // both allowed
};

// The state file's name of each value ("Setpoint", "SimSpeed", "Running",
// "RecordingOn", ...), and the way back.
std::string_view SettingName(Setting setting);
std::string_view SwitchName(Switch which);
std::optional<Setting> FindSetting(std::string_view name);
std::optional<Switch> FindSwitch(std::string_view name);

SettingRange RangeOf(Setting setting);
double SettingValue(Setting setting);
bool SwitchValue(Switch which);

// Whether value may be applied now, without applying it.
SettingCheck CheckSetting(Setting setting, double value);
// One line saying why a value is refused ("Setpoint 120 is outside 0 .. 100"),
// empty when it is accepted; `name` stands for the setting's own where the
// caller knows it by another (Python's snake_case).
std::string SettingProblem(Setting setting, double value, std::string_view name = {});
// Checks, then applies as the panel's button would: the value, what follows
// from it (SimSpeed recomputes StepDivider) and its readout when shown.
// Anything but kAccepted leaves everything as it was.
SettingCheck ApplySetting(Setting setting, double value);

// RUN/STOP, AUTO, the tape's RUN and PAUSE. Recording cannot start at the end
// of the tape (kRefused); switching to what already stands is accepted.
SettingCheck CheckSwitch(Switch which, bool on);
// One line saying why, empty when it is accepted; `name` as above.
std::string SwitchProblem(Switch which, bool on, std::string_view name = {});
SettingCheck ApplySwitch(Switch which, bool on);

// The system panel's LIN, EQU % and QUICK.
// False, and nothing changed, while an assignment locks the plant.
bool ApplyCharacteristic(ValveCurve curve);
