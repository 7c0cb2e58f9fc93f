#include "simulation/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/services.h"

SimulationState Simulation;
SystemConstants Constants;
ValveCharacteristic Characteristic;
ControllerSettings Controller;

void SelectValveCharacteristic(ValveCurve curve) {
  Characteristic.CharLinear = curve == ValveCurve::kLinear;
  Characteristic.CharEqualPercent = curve == ValveCurve::kEqualPercent;
  Characteristic.CharQuickOpening = curve == ValveCurve::kQuickOpening;
}

double StepDividerFor(double simSpeed) { return std::round(100.0 / AtLeastOne(simSpeed)); }

void RecomputeStepDivider() { Constants.StepDivider = StepDividerFor(Constants.SimSpeed); }

bool MendSystemConstants(SystemConstants& constants, ValveCharacteristic& characteristic) {
  const SystemConstants before = constants;
  SystemConstants& c = constants;
  for (double* constant : {&c.TankVolume, &c.ControllerTimeConstant, &c.GaugeTimeConstant,
                           &c.ValveTimeConstant, &c.SampleTime, &c.SimSpeed, &c.StepDivider}) {
    *constant = AtLeastOne(*constant);
  }
  c.SampleTime = std::min(c.SampleTime, kMaxSampleTime);
  c.StepDivider = std::min(c.StepDivider, kMaxStepDivider);
  bool changed = std::memcmp(&before, &c, sizeof c) != 0;
  const int flags = int{characteristic.CharLinear} + int{characteristic.CharEqualPercent} +
                    int{characteristic.CharQuickOpening};
  if (flags != 1) {
    characteristic = ValveCharacteristic{};  // linear
    changed = true;
  }
  return changed;
}

bool SanitiseSystemConstants() { return MendSystemConstants(Constants, Characteristic); }

void BindSimulationValues() {
  SimulationState& s = Simulation;
  BindReal("TankLevel", &s.TankLevel, true);
  BindReal("InflowRate", &s.InflowRate);
  BindReal("OutflowRate", &s.OutflowRate);
  BindReal("InletValveOpening", &s.InletValveOpening, true);
  BindReal("OutletValveOpening", &s.OutletValveOpening, true);
  BindReal("ValvePosition", &s.ValvePosition, true);
  BindReal("GaugeOutput", &s.GaugeOutput, true);
  BindReal("ControllerOutput", &s.ControllerOutput, true);
  BindReal("ControlError", &s.ControlError);
  BindReal("DerivativeSum", &s.DerivativeSum, true);
  BindReal("TankCapacity", &s.TankCapacity);
  BindFlag("Running", &s.Running, true);
}

void BindSystemConstantValues() {
  SystemConstants& c = Constants;
  BindReal("TankVolume", &c.TankVolume, true);
  BindReal("ControllerTimeConstant", &c.ControllerTimeConstant, true);
  BindReal("GaugeTimeConstant", &c.GaugeTimeConstant, true);
  BindReal("ValveTimeConstant", &c.ValveTimeConstant, true);
  BindReal("SampleTime", &c.SampleTime, true);
  BindReal("SimSpeed", &c.SimSpeed, true, RecomputeStepDivider);
  BindReal("StepDivider", &c.StepDivider, true);
  // `set CharX true` selects that curve; `set CharX false` clears just that flag
  // (the plant then runs linear when none is left).
  BindFlag("CharLinear", &Characteristic.CharLinear, true, [] {
    if (Characteristic.CharLinear) SelectValveCharacteristic(ValveCurve::kLinear);
  });
  BindFlag("CharEqualPercent", &Characteristic.CharEqualPercent, true, [] {
    if (Characteristic.CharEqualPercent) SelectValveCharacteristic(ValveCurve::kEqualPercent);
  });
  BindFlag("CharQuickOpening", &Characteristic.CharQuickOpening, true, [] {
    if (Characteristic.CharQuickOpening) SelectValveCharacteristic(ValveCurve::kQuickOpening);
  });
}
