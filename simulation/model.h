// The model's own state: the plant, the system constants, the valve
// characteristic and the level controller's settings and memory.
//
// Owned here: Simulation, Constants, Characteristic and Controller. The plant
// (simulation/plant) and the controller (simulation/controller) read and
// write them; the program sets their start-up values; the faceplate and the
// system-constants panel show and edit them; the logger is handed their values;
// the project file stores the constants.
//
// Divisors: every division by a system constant or a controller setting takes
// the divisor as at least 1.0 (AtLeastOne). The panels never go below 1.0, so
// this changes nothing there; it keeps a value written by `set` (or a damaged
// project) from putting an infinity or NaN into the state.
#pragma once

struct SimulationState {
  double TankLevel = 1.0;            // % of tank height
  double InflowRate = 0.0;           // l/m
  double OutflowRate = 0.0;          // l/m
  double InletValveOpening = 100.0;  // %
  double OutletValveOpening = 50.0;  // %
  double ValvePosition = 0.0;        // %, after the valve lag
  double GaugeOutput = 0.0;          // %, the measurement
  double ControllerOutput = 0.0;     // %, 0..100
  double ControlError = 0.0;         // %
  double DerivativeSum = 0.0;
  double TankCapacity = 0.0;  // divisor of the level balance, set by every plant step
  bool Running = false;       // RUN/STOP
};
extern SimulationState Simulation;

// The time constants are in simulation steps.
struct SystemConstants {
  double TankVolume = 15.0;
  double ControllerTimeConstant = 25.0;
  double GaugeTimeConstant = 25.0;
  double ValveTimeConstant = 25.0;
  double SampleTime = 1.0;
  double SimSpeed = 100.0;   // %
  double StepDivider = 1.0;  // passes per step minus one; follows SimSpeed
};
extern SystemConstants Constants;
// The start-up values, which a new project record holds too.
constexpr SystemConstants kStartConstants{};

// Exactly one flag is true wherever the program sets them.
struct ValveCharacteristic {
  bool CharLinear = true;
  bool CharEqualPercent = false;
  bool CharQuickOpening = false;
};
extern ValveCharacteristic Characteristic;

// The level controller's settings and memory, in the faceplate record's field
// order. The record lives for the whole run, whether the faceplate is on
// screen or not.
struct ControllerSettings {
  double ControllerBias = 0.0;  // %, added to the output
  double Setpoint = 0.0;        // % of tank level
  double ManualOutput = 0.0;    // %; in AUTO it follows the output
  double PreviousError = 0.0;   // error of the last step with the derivative active
  double XpValue = 0.0;         // proportional band %; gain 100 / XpValue
  double ResetTime = 0.0;       // integral time; 200 and above switch it off
  double RateTime = 0.0;        // derivative time; below 1.0 switches it off
  double IntegralSum = 0.0;
  bool AutoMode = false;  // true AUTO, false manual
};
extern ControllerSettings Controller;

enum class ValveCurve { kLinear, kEqualPercent, kQuickOpening };
// Sets that curve's flag and clears the other two.
void SelectValveCharacteristic(ValveCurve curve);

// The divisor as the equations use it: below 1.0 (or NaN) it counts as 1.0.
inline double AtLeastOne(double divisor) { return divisor >= 1.0 ? divisor : 1.0; }

// 100 / SimSpeed rounded half away from zero; a SimSpeed below 1.0 counts as 1.0.
double StepDividerFor(double simSpeed);
// Called whenever SimSpeed changes (the system-constants panel, `set`).
void RecomputeStepDivider();

// The system panel's upper limits of the two constants that pace the main
// loop: SampleTime, and the StepDivider of SimSpeed 1. Beyond them a pass
// counter (16 bits) could wrap before a sample or a step is due.
constexpr double kMaxSampleTime = 100.0;
constexpr double kMaxStepDivider = 100.0;

// For values that enter from outside (a project file): raises every system
// constant below 1.0 (the panels' lower limit) to 1.0, brings SampleTime and
// StepDivider above their limits down to them, and selects the linear valve
// when no characteristic flag or more than one is set. True when it changed
// anything. The panels never need it.
bool MendSystemConstants(SystemConstants& constants, ValveCharacteristic& characteristic);
// The same on Constants and Characteristic.
bool SanitiseSystemConstants();

