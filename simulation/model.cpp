#include "simulation/model.h"

#include <cmath>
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

double StepDividerFor(double simSpeed) { return std::round(100.0 / AtLeastOne(simSpeed)); }

void RecomputeStepDivider() { Constants.StepDivider = StepDividerFor(Constants.SimSpeed); }

void SanitiseSystemConstants() {
  for (double* constant : {&Constants.TankVolume, &Constants.ControllerTimeConstant,
                           &Constants.GaugeTimeConstant, &Constants.ValveTimeConstant,
                           &Constants.SampleTime, &Constants.SimSpeed, &Constants.StepDivider}) {
    *constant = AtLeastOne(*constant);
  }
  const int flags = int{Characteristic.CharLinear} + int{Characteristic.CharEqualPercent} +
                    int{Characteristic.CharQuickOpening};
  if (flags != 1) SelectValveCharacteristic(ValveCurve::kLinear);
}
