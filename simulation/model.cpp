/*
 * Defines the program-wide model records and keeps the constants and characteristic flags within
 * the rules the step code relies on. Mending works on whichever records it is given;
 * SanitiseSystemConstants applies it to the global ones.
 */
#include "simulation/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

SimulationState Simulation;
SystemConstants Constants;
ValveCharacteristic Characteristic;
ControllerSettings Controller;

void SelectValveCharacteristic(ValveCurve curve) {
  Characteristic.CharLinear = curve == ValveCurve::kLinear;
  Characteristic.CharEqualPercent = curve == ValveCurve::kEqualPercent;
  Characteristic.CharQuickOpening = curve == ValveCurve::kQuickOpening;
}

// A speed of 30 gives 100 / 30 = 3.33, so 3; a speed of 0 counts as 1 and gives 100.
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
  // The struct holds only doubles, so the bytes show any change, including a NaN replaced by 1.0.
  bool changed = std::memcmp(&before, &c, sizeof c) != 0;
  const int flags = int{characteristic.CharLinear} + int{characteristic.CharEqualPercent} +
                    int{characteristic.CharQuickOpening};
  // Both no flag (0) and several (2 or 3) fall back to the default.
  if (flags != 1) {
    characteristic = ValveCharacteristic{};  // linear
    changed = true;
  }
  return changed;
}

bool SanitiseSystemConstants() { return MendSystemConstants(Constants, Characteristic); }
