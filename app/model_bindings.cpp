/*
 * Enters the model's variables in the state table by name and address, so the table works on the
 * live values and keeps no copy. The flag after the address marks a value that `set` may change.
 * An optional function after it runs once the value has changed and brings dependent state into
 * line. The order of the calls is part of the program's binding order.
 */
#include "app/model_bindings.h"

#include "simulation/controller.h"
#include "simulation/model.h"
#include "ui/services.h"

void BindSimulationValues() {
  SimulationState& s = Simulation;
  BindReal("TankLevel", &s.TankLevel, true);
  // Left without the flag, like OutflowRate, ControlError and TankCapacity: listed in the table,
  // but not settable.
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
  // The step limit depends on the speed, so the hook recomputes StepDivider; a StepDivider set
  // directly lasts until SimSpeed is next set.
  BindReal("SimSpeed", &c.SimSpeed, true, RecomputeStepDivider);
  BindReal("StepDivider", &c.StepDivider, true);
  // `set CharX true` selects that curve; `set CharX false` clears just that flag
  // (the plant then runs linear when none is left).
  BindFlag("CharLinear", &Characteristic.CharLinear, true, [] {
    // The hook also runs on a clear; the test then finds the flag false and selects nothing.
    if (Characteristic.CharLinear) SelectValveCharacteristic(ValveCurve::kLinear);
  });
  BindFlag("CharEqualPercent", &Characteristic.CharEqualPercent, true, [] {
    if (Characteristic.CharEqualPercent) SelectValveCharacteristic(ValveCurve::kEqualPercent);
  });
  BindFlag("CharQuickOpening", &Characteristic.CharQuickOpening, true, [] {
    if (Characteristic.CharQuickOpening) SelectValveCharacteristic(ValveCurve::kQuickOpening);
  });
}

void BindControllerValues() {
  ControllerSettings& f = Controller;
  BindReal("Setpoint", &f.Setpoint, true);
  BindReal("XpValue", &f.XpValue, true);
  BindReal("ResetTime", &f.ResetTime, true);
  BindReal("RateTime", &f.RateTime, true);
  BindReal("ControllerBias", &f.ControllerBias, true);
  BindReal("ManualOutput", &f.ManualOutput, true);
  // PreviousError and IntegralSum are the controller's memory, bound beside its settings so that
  // the state table covers both.
  BindReal("PreviousError", &f.PreviousError, true);
  BindReal("IntegralSum", &f.IntegralSum, true);
  BindFlag("AutoMode", &f.AutoMode, true);
}
