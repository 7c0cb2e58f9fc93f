/*
 * Advances the tank by a chain of small updates: controller output gives the valve target, the
 * lagged valve the inflow, the flow difference the level, and the level the gauge. The order
 * matters, since each stage reads what the one before has just stored in the state. The other
 * functions solve the flow equations backwards or move operator inputs within their limits.
 */
#include "simulation/plant.h"

#include <cmath>

#include "simulation/model.h"
#include "simulation/valve.h"

namespace {

constexpr double kCapacityPerVolume = 10.0;
constexpr double kInflowCoefficient = 0.02;
constexpr double kInflowLimit = 200.0;
constexpr double kOutflowCoefficient = 0.0002;
constexpr double kLevelLimit = 100.0;
constexpr double kLevelAfterEmpty = 1.0;  // the initial level, not 0
constexpr double kNudge = 0.1;
constexpr double kOutletStepUp = 1.5, kOutletStepDown = 0.5;

}  // namespace

double InflowFor(double inletOpening, double valvePosition) {
  const double inflow = (kInflowCoefficient * inletOpening) * valvePosition;
  // Both bounds can act: an equal-percentage valve can settle slightly above 100, a quick-opening
  // one slightly below 0.
  return inflow > kInflowLimit ? kInflowLimit : inflow < 0.0 ? 0.0 : inflow;
}

double OutflowFor(double level, double outletOpening) {
  return (outletOpening * kOutflowCoefficient) * (level * level);
}

double TankCapacityFor(double tankVolume) { return AtLeastOne(tankVolume) * kCapacityPerVolume; }

void PlantStep() { PlantStep(Simulation, Constants, Characteristic); }

void PlantStep(SimulationState& s, const SystemConstants& constants,
               const ValveCharacteristic& characteristic) {
  s.TankCapacity = TankCapacityFor(constants.TankVolume);
  if (s.Running) {
    const double v = ValveTarget(s.ControllerOutput, characteristic);
    // Closes 1/ValveTimeConstant of the gap: at 25, a valve at 0 with target 100 moves to 4, then
    // 7.84.
    s.ValvePosition =
        s.ValvePosition + (v - s.ValvePosition) / AtLeastOne(constants.ValveTimeConstant);

    s.InflowRate = InflowFor(s.InletValveOpening, s.ValvePosition);

    // The level before this step's update.
    s.OutflowRate = OutflowFor(s.TankLevel, s.OutletValveOpening);

    s.TankLevel = s.TankLevel + (s.InflowRate - s.OutflowRate) / s.TankCapacity;
    if (s.TankLevel > kLevelLimit) s.TankLevel = kLevelLimit;
    if (s.TankLevel < 0.0) s.TankLevel = kLevelAfterEmpty;
  }
  // Outside the Running test, so the gauge keeps settling on a stopped plant.
  s.GaugeOutput =
      s.GaugeOutput + (s.TankLevel - s.GaugeOutput) / AtLeastOne(constants.GaugeTimeConstant);
}

// Needs a nonzero valvePosition; the result is not held to 100.
double InletOpeningFor(double inflow, double valvePosition) {
  return inflow / (kInflowCoefficient * valvePosition);
}

// Needs an opening above 0: inflow 25 through 50 % gives sqrt(25 / 0.01) = 50.
double RestingLevel(double inflow, double outletOpening) {
  return std::sqrt(inflow / (outletOpening * kOutflowCoefficient));
}

void NudgeUp(double& value) {
  value = value + kNudge;
  if (value > kInputHigh) value = kInputHigh;
}

void NudgeDown(double& value) {
  value = value - kNudge;
  if (value < kInputLow) value = kInputLow;
}

void OutletStepUp() {
  double& opening = Simulation.OutletValveOpening;
  // Scaling leaves an opening of 0 at 0.
  opening = opening * kOutletStepUp;
  if (opening > kInputHigh) opening = kInputHigh;
}

void OutletStepDown() {
  double& opening = Simulation.OutletValveOpening;
  opening = opening * kOutletStepDown;
  if (opening < kInputLow) opening = kInputLow;
}
