// Program-control values, the start-up values of the whole state and the
// main loop.
//
// Owned here: the program-control values (MenuSelection belongs to the menu
// bar, ui/controls.h; StartDirectory and ProjectName to the project selection,
// archive/file_archive.h) and the pass, step and logging-tick counts.
// The model's own state lives in simulation/model.h; InitialState gives it its
// start-up values and the loop steps it.
#pragma once

#include <cstdint>

#include "app/program_control.h"
#include "datalogger/logger.h"
#include "simulation/model.h"
#include "ui/services.h"

// ---- program control (QuitRequested and CurrentScreen: app/program_control.h) ----
extern std::int16_t LogPassCounter;   // passes since the last logging tick
extern std::int16_t StepPassCounter;  // passes since the last simulation step

// Counts since start, for the state file and the benchmarks.
extern std::uint64_t Passes;
extern std::uint64_t Steps;
extern std::uint64_t LoggingTicks;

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
// The eight values a logging tick records, as they stand now.
void CurrentChannelValues(ChannelValues& values);
// The same of a simulation kept apart from the program's (the Python module's sweeps).
void ChannelValuesOf(const SimulationState& s, const ControllerSettings& controller,
                     ChannelValues& values);
// The end of a pass: the logging tick, then the simulation step, each when its
// pass counter has run past its limit (strictly greater); the readouts
// follow a step.
void CountPass();
// CountPass without the readouts, for passes run off screen (the Python
// module's recordings): what the pass did, and the values a tick logged.
struct PassOutcome {
  bool logTick = false;
  bool step = false;
  ChannelValues logged = {};
};
PassOutcome CountModelPass();
// CountModelPass's counting on the counters and constants of any simulation:
// tick(logged) fills logged and logs it, step() makes the simulation step.
template <typename Tick, typename Step>
PassOutcome CountPassWith(std::int16_t& logPassCounter, std::int16_t& stepPassCounter,
                          const SystemConstants& constants, Tick tick, Step step) {
  PassOutcome outcome;
  ++logPassCounter;
  if (static_cast<double>(logPassCounter) > constants.SampleTime * constants.StepDivider) {
    // Before the step: a sample holds the values from before this pass's step.
    tick(outcome.logged);
    logPassCounter = 0;
    outcome.logTick = true;
  }
  ++stepPassCounter;
  if (static_cast<double>(stepPassCounter) > constants.StepDivider) {
    step();
    stepPassCounter = 0;
    outcome.step = true;
  }
  return outcome;
}
// One turn of the main loop: NextTick (with the Modbus writes let in), the
// recovery file's checkpoint (archive/recovery.h) on the wall clock, then
// MainLoopPass, whose answer it returns.
bool MainLoopTurn();
// Runs turns until QuitRequested.
void MainLoop();

// ---- state file and `set` ----
// Bind in this order, the others' values in between as the state file lists
// them: BindProgramControlValues (CurrentScreen .. StepPassCounter);
// BindStartupValues, ProjectFileName, Language, GraphMode .. MaxY,
// BindPlatformValues (MouseVisible .. Ticks); BindCountValues;
// BindSimulationValues, BindSystemConstantValues and BindControllerValues
// (app/model_bindings.h); BindLoggerValues
// (datalogger/logger.h); then the panel flags: BindFaceplateValues
// (panels/faceplate.h), BindSystemPanelValue (panels/system_panel.h),
// BindTapePanelValue (datalogger/tape_panel.h), BindPlotterPanelValue
// (datalogger/plotter.h), BindStatusPanelValue (app/screens.h); ColourTable.
void BindProgramControlValues();
void BindCountValues();
