/*
 * Ties each Python attribute to a member of the simulation's state and applies new values to it by
 * one of two routes. Fields with a setting or a switch go through the program's own functions on
 * the globals, so the simulation's copy must be installed there first. Direct fields are
 * range-checked and written straight into the given copy, and fields with neither are read-only.
 * Both routes report a refusal by returning false with a message, which the caller turns into an
 * exception.
 */
#include "python/settings_access.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "datalogger/plotter.h"

namespace {

// A lambda without captures converts to the plain function pointer that Field stores. It returns
// an address, so one accessor serves both reading and writing, and a member of another type does
// not compile. The argument may be a nested path such as simulation.TankLevel.
#define KZ_REAL(member) [](CoreState& s) -> double* { return &s.member; }
#define KZ_FLAG(member) [](CoreState& s) -> bool* { return &s.member; }
#define KZ_INT16(member) [](CoreState& s) -> std::int16_t* { return &s.member; }
#define KZ_COUNT(member) [](CoreState& s) -> std::uint64_t* { return &s.member; }

// Only the accessor that matches the kind is set and the others stay null, so code must switch on
// kind before calling one. Without a setting the field is read-only, unless Direct wraps it.
Field Real(const char* py, double* (*get)(CoreState&), const char* doc,
           std::optional<Setting> setting = std::nullopt) {
  Field f{};
  f.python = py;
  f.kind = FieldKind::kReal;
  f.real = get;
  f.setting = setting;
  f.doc = doc;
  return f;
}

Field Flag(const char* py, bool* (*get)(CoreState&), const char* doc,
           std::optional<Switch> toggle = std::nullopt) {
  Field f{};
  f.python = py;
  f.kind = FieldKind::kFlag;
  f.flag = get;
  f.toggle = toggle;
  f.doc = doc;
  return f;
}

// Takes no setting or switch, so Direct is the one way to make a 16-bit field settable.
Field Int16(const char* py, std::int16_t* (*get)(CoreState&), const char* doc) {
  Field f{};
  f.python = py;
  f.kind = FieldKind::kInt16;
  f.int16 = get;
  f.doc = doc;
  return f;
}

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// The infinite ends of kFinite mark a field as unbounded: ApplyDirect recognises it by its low end
// and then leaves the range out of its message.
constexpr SettingRange kPercent{0.0, 100.0}, kFinite{-kUnbounded, kUnbounded};

// Works on a copy of the field and returns it, so it can wrap a builder call inside the table. For
// a flag the range is not used.
Field Direct(Field f, SettingRange range = kFinite) {
  f.direct = true;
  f.range = range;
  return f;
}

// Do not wrap this in Direct: ApplyDirect has no branch for counts and would call the real
// accessor, which is null here.
Field Count(const char* py, std::uint64_t* (*get)(CoreState&), const char* doc) {
  Field f{};
  f.python = py;
  f.kind = FieldKind::kCount;
  f.count = get;
  f.doc = doc;
  return f;
}

// The order matters: sim_speed stands before step_divider because applying the speed sets the
// divider, and a divider given along with it must be written last. Names must be unique, since the
// lookup stops at the first match. Index ranges start at 1, not 0.
const Field kFields[] = {
    Int16("log_pass_counter", KZ_INT16(logPassCounter),
          "Passes since the last logging tick (read-only)."),
    Int16("step_pass_counter", KZ_INT16(stepPassCounter),
          "Passes since the last simulation step (read-only)."),
    Count("passes", KZ_COUNT(passes), "Main-loop passes run by record() (read-only)."),
    Count("steps", KZ_COUNT(steps), "Simulation steps since the start (read-only)."),
    Count("logging_ticks", KZ_COUNT(loggingTicks), "Logging ticks since the start (read-only)."),
    Direct(Real("tank_level", KZ_REAL(simulation.TankLevel), "Level, % of tank height, 0 .. 100."),
           kPercent),
    Real("inflow_rate", KZ_REAL(simulation.InflowRate), "Inflow, l/m (read-only)."),
    Real("outflow_rate", KZ_REAL(simulation.OutflowRate), "Outflow, l/m (read-only)."),
    Real("inlet_valve_opening", KZ_REAL(simulation.InletValveOpening),
         "The inlet hand valve, %, 0 .. 100.", Setting::kInletValveOpening),
    Real("outlet_valve_opening", KZ_REAL(simulation.OutletValveOpening),
         "The outlet valve (the disturbance), %, 0 .. 100.", Setting::kOutletValveOpening),
    Direct(Real("valve_position", KZ_REAL(simulation.ValvePosition),
                "The control valve's position after its lag, %, 0 .. 100."),
           kPercent),
    Direct(Real("gauge_output", KZ_REAL(simulation.GaugeOutput),
                "The level gauge's output, the controller's measurement, %, 0 .. 100."),
           kPercent),
    Direct(Real("controller_output", KZ_REAL(simulation.ControllerOutput),
                "The controller's output OUT, %, 0 .. 100."),
           kPercent),
    Real("control_error", KZ_REAL(simulation.ControlError),
         "Setpoint minus measurement, % (read-only)."),
    Direct(Real("derivative_sum", KZ_REAL(simulation.DerivativeSum),
                "The derivative action's memory; any finite number.")),
    Real("tank_capacity", KZ_REAL(simulation.TankCapacity),
         "The level balance's divisor, set by every step (read-only)."),
    Flag("running", KZ_FLAG(simulation.Running), "RUN (True) or STOP.", Switch::kRunning),
    Real("tank_volume", KZ_REAL(constants.TankVolume), "The tank's volume.", Setting::kTankVolume),
    Real("controller_time_constant", KZ_REAL(constants.ControllerTimeConstant),
         "The controller's output lag, in steps.", Setting::kControllerTimeConstant),
    Real("gauge_time_constant", KZ_REAL(constants.GaugeTimeConstant), "The gauge's lag, in steps.",
         Setting::kGaugeTimeConstant),
    Real("valve_time_constant", KZ_REAL(constants.ValveTimeConstant),
         "The control valve's lag, in steps.", Setting::kValveTimeConstant),
    Real("sample_time", KZ_REAL(constants.SampleTime),
         "The logger's sampling time: steps per sample.", Setting::kSampleTime),
    Real("sim_speed", KZ_REAL(constants.SimSpeed),
         "Simulation speed, %; sets step_divider as the system panel does.", Setting::kSimSpeed),
    Direct(Real("step_divider", KZ_REAL(constants.StepDivider),
                "Passes per step minus one; follows sim_speed; 1 .. 100 written as it stands."),
           SettingRange{1.0, kMaxStepDivider}),
    Flag("char_linear", KZ_FLAG(characteristic.CharLinear),
         "The linear characteristic's flag (read-only; set characteristic)."),
    Flag("char_equal_percent", KZ_FLAG(characteristic.CharEqualPercent),
         "The equal-percentage characteristic's flag (read-only; set characteristic)."),
    Flag("char_quick_opening", KZ_FLAG(characteristic.CharQuickOpening),
         "The quick-opening characteristic's flag (read-only; set characteristic)."),
    Real("setpoint", KZ_REAL(controller.Setpoint), "The setpoint, %, 0 .. 100.",
         Setting::kSetpoint),
    Real("xp_value", KZ_REAL(controller.XpValue),
         "The proportional band Xp, %; the gain is 100 / Xp.", Setting::kXpValue),
    Real("reset_time", KZ_REAL(controller.ResetTime),
         "The integral (RESET) time; 200 switches the integral off.", Setting::kResetTime),
    Real("rate_time", KZ_REAL(controller.RateTime),
         "The derivative (RATE) time; below 1 switches the derivative off.", Setting::kRateTime),
    Real("controller_bias", KZ_REAL(controller.ControllerBias),
         "The bias added to the output, %, 0 .. 100.", Setting::kControllerBias),
    Real("manual_output", KZ_REAL(controller.ManualOutput),
         "OUT in manual, %, 0 .. 100; refused in AUTO, where it follows the output.",
         Setting::kManualOutput),
    Direct(Real("previous_error", KZ_REAL(controller.PreviousError),
                "The error of the last step with the derivative active; any finite number.")),
    Direct(Real("integral_sum", KZ_REAL(controller.IntegralSum),
                "The integral action's sum; any finite number.")),
    Flag("auto_mode", KZ_FLAG(controller.AutoMode), "AUTO (True) or manual.", Switch::kAutoMode),
    Direct(Int16("tape_position", KZ_INT16(tapePosition),
                 "Index of the tape's next sample, 1 .. 3000."),
           SettingRange{1.0, kTapeLength}),
    Flag("recording_on", KZ_FLAG(recordingOn),
         "The tape's RUN (True) or PAUSE; cannot start at the end of the tape.",
         Switch::kRecordingOn),
    Direct(Flag("tape_at_end", KZ_FLAG(tapeAtEnd),
                "The tape has reached its end; written as it stands.")),
    Direct(Int16("zoom_factor", KZ_INT16(zoomFactor),
                 "The plotter's samples per pixel column, 1 .. 5."),
           SettingRange{1.0, kMaxZoom}),
    Direct(Int16("start_position", KZ_INT16(startPosition),
                 "The plotter's first sample drawn, 1 .. 2999."),
           SettingRange{1.0, kTapeLength - 1}),
};

}  // namespace

std::span<const Field> Fields() { return kFields; }

// The pointer leads into the static table, so it stays valid and the caller does not own it.
const Field* FieldNamed(const std::string& python) {
  for (const Field& f : kFields) {
    if (python == f.python) return &f;
  }
  return nullptr;
}

// tape_at_end gets 0, recording_on 1 and manual_output 2. Equal ranks say nothing about order, so
// a sort by rank must be stable to keep the table's order within each one.
int ApplyRank(const Field& f) {
  if (f.kind == FieldKind::kFlag) return f.direct ? 0 : 1;
  return 2;
}

// The caller must have the simulation's copy installed, as SetLocked does with Installed. Direct
// fields end at the read-only message below, so test f.direct before choosing this function.
bool ApplySetting(const Field& f, const AttributeValue& value, std::string& error) {
  if (f.setting) {
    error = SettingProblem(*f.setting, value.number, f.python);
    // An empty message means no objection, and the && keeps the setter from running after one. The
    // inner call takes a Setting and is a different overload, not recursion.
    return error.empty() && ApplySetting(*f.setting, value.number) == SettingCheck::kAccepted;
  }
  if (f.toggle) {
    error = SwitchProblem(*f.toggle, value.flag, f.python);
    return error.empty() && ApplySwitch(*f.toggle, value.flag) == SettingCheck::kAccepted;
  }
  error = std::string(f.python) + " is read-only";
  return false;
}

namespace {

// %g drops trailing zeros, so 100.0 reads 100, and keeps six significant digits. The longest
// results, such as -1.23457e-308, fit the buffer easily.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

// Every check comes before the write, so a refused value leaves the state as it was. The globals
// are not touched, so CoreLock is not needed, only the simulation's own lock.
bool ApplyDirect(const Field& f, const AttributeValue& value, CoreState& state,
                 std::string& error) {
  if (!f.direct) {
    error = std::string(f.python) + " is read-only";
    return false;
  }
  // Flags are done before the numeric checks, because for them only value.flag is filled in and
  // number is still 0.
  if (f.kind == FieldKind::kFlag) {
    *f.flag(state) = value.flag;
    return true;
  }
  const double v = value.number;
  const bool bounded = std::isfinite(f.range.low);
  // This must come before the range test: comparisons with NaN are false, so NaN would pass it,
  // and so would infinity for an unbounded field.
  if (!std::isfinite(v)) {
    error = std::string(f.python) + " must be a finite number" +
            (bounded ? " within " + Number(f.range.low) + " .. " + Number(f.range.high) : "");
    return false;
  }
  // Both ends are allowed: a tank_level of 100 is stored, while 100.1 gives "tank_level 100.1 is
  // outside 0 .. 100".
  if (v < f.range.low || v > f.range.high) {
    error = std::string(f.python) + " " + Number(v) + " is outside " + Number(f.range.low) +
            " .. " + Number(f.range.high);
    return false;
  }
  // The cast drops any fraction, so callers pass whole numbers, as SetLocked does through Count.
  // The range test has already kept the value within 16 bits, provided the field's range fits
  // them.
  if (f.kind == FieldKind::kInt16) {
    *f.int16(state) = static_cast<std::int16_t>(v);
  } else {
    *f.real(state) = v;
  }
  return true;
}
