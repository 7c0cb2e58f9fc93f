// Program-wide state, its start-up values and the main loop.
//
// Owned here: the program-control values (StartDirectory and ProjectName
// belong to the start-up module), the simulation state, the system
// constants and the valve characteristic, and the pass, step and logging-tick
// counts. The plant (simulation/plant), the controller (simulation/controller)
// and the logger (logging/logger) read and write them; the system-constants
// panel and the project file edit the constants.
//
// Divisors: every division by a system constant or a controller setting takes
// the divisor as at least 1.0 (AtLeastOne). The panels never go below 1.0, so
// this changes nothing there; it keeps a value written by `set` (or a damaged
// project) from putting an infinity or NaN into the state.
#pragma once

#include <cstdint>

#include "ui/services.h"

// ---- program control ----
constexpr std::int16_t kProcessScreen = 1;
constexpr std::int16_t kLoggerScreen = 2;

extern bool QuitRequested;            // set by EXIT; ends the main loop
extern std::int16_t CurrentScreen;    // kProcessScreen or kLoggerScreen
extern std::int16_t MenuSelection;    // 1..8 while a menu cell is chosen, else 0
extern std::int16_t LogPassCounter;   // passes since the last logging tick
extern std::int16_t StepPassCounter;  // passes since the last simulation step

// Counts since start, for the state file and the benchmarks.
extern std::uint64_t Passes;
extern std::uint64_t Steps;
extern std::uint64_t LoggingTicks;

// ---- simulation state ----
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

// ---- system constants; the time constants are in simulation steps ----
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

// Exactly one flag is true wherever the program sets them.
struct ValveCharacteristic {
  bool CharLinear = true;
  bool CharEqualPercent = false;
  bool CharQuickOpening = false;
};
extern ValveCharacteristic Characteristic;

enum class ValveCurve { kLinear, kEqualPercent, kQuickOpening };
// Sets that curve's flag and clears the other two.
void SelectValveCharacteristic(ValveCurve curve);

// The divisor as the equations use it: below 1.0 (or NaN) it counts as 1.0.
inline double AtLeastOne(double divisor) { return divisor >= 1.0 ? divisor : 1.0; }

// 100 / SimSpeed rounded half away from zero; a SimSpeed below 1.0 counts as 1.0.
double StepDividerFor(double simSpeed);
// Called whenever SimSpeed changes (the system-constants panel, `set`).
void RecomputeStepDivider();

// For values that enter from a project file: raises every system constant
// below 1.0 (the panels' lower limit) to 1.0, and selects the linear valve when
// no characteristic flag or more than one is set. The panels never need it.
void SanitiseSystemConstants();

// ---- start-up and the loop ----
// The initial state, in its order. Called once at start-up, after the text
// catalogue and the colour table are filled. Leaves ValvePosition and the two
// pass counters alone: they start at 0 with the program only. Ends with the
// process screen drawn and the pointer shown.
void InitialState();

// One pass of the main loop without its NextTick: the mouse poll, the
// per-pass handlers and command, then CountPass. Returns false once
// QuitRequested is set (the loop ends).
bool MainLoopPass();
// The end of a pass: the logging tick, then the simulation step, each when its
// pass counter has run past its limit (strictly greater).
void CountPass();
// Runs passes, each after one NextTick, until QuitRequested.
void MainLoop();

// ---- state file and `set` ----
// Bind in this order, the others' values in between as the state file lists
// them: BindProgramControlValues (CurrentScreen .. StepPassCounter);
// BindStartupValues, ProjectFileName, Language, GraphMode .. MaxY,
// BindPlatformValues (MouseVisible .. Ticks); BindCountValues;
// BindSimulationValues; BindSystemConstantValues; BindControllerValues
// (simulation/controller.h); BindLoggerValues (logging/logger.h);
// BindFaceplateValues (panels/faceplate.h); the other panel flags;
// ColourTable.
void BindProgramControlValues();
void BindCountValues();
void BindSimulationValues();
void BindSystemConstantValues();
