// One simulation's share of the program-wide state, kept apart so that many
// simulations live side by side in one Python process.
//
// The core keeps one simulation in globals. A simulation here holds its own
// copy: steps and sweeps run on that copy through the model's record-taking
// step functions, with no global touched, so they run on any thread; whatever
// else the core does on its globals (the logger, the project file, a setting
// applied as the panels apply it) runs with the copy installed into them
// under one lock, then read back.
#pragma once

#include <cstdint>
#include <mutex>

#include "app/program.h"
#include "datalogger/logger.h"
#include "simulation/model.h"

// What a simulation step reads and writes.
struct ModelRecords {
  SimulationState simulation;
  SystemConstants constants;
  ValveCharacteristic characteristic;
  ControllerSettings controller;
};

// The counts and the logger's and plotter's values: with the model, all but
// the tape.
struct CoreScalars {
  std::int16_t logPassCounter = 0;
  std::int16_t stepPassCounter = 0;
  std::uint64_t passes = 0;
  std::uint64_t steps = 0;
  std::uint64_t loggingTicks = 0;
  std::int16_t tapePosition = 1;
  bool recordingOn = false;
  bool tapeAtEnd = false;
  std::int16_t zoomFactor = 1;
  std::int16_t startPosition = 2;
  bool channelEnabled[kChannels] = {};
};

struct CoreState : ModelRecords, CoreScalars {
  std::int16_t logBuffer[kChannels][kTapeLength] = {};
};

// Everything but the tape, for copies that do not need its 48000 bytes.
inline void CopyAllButTape(CoreState& to, const CoreState& from) {
  static_cast<ModelRecords&>(to) = from;
  static_cast<CoreScalars&>(to) = from;
}

// Held while the globals carry a simulation's copy: for what only the
// program's own functions do (a setting applied as the panels apply it, the
// project file). Steps, passes and recordings never take it.

std::mutex& CoreLock();
// The program's state right after its start-up (InitialState on a fresh
// process), made once by the first caller.
const CoreState& InitialCoreState();
// Copies into the globals and back; withTape false leaves the 48000-byte
// sample block alone (nothing the caller runs reads or writes it).
void InstallCoreState(const CoreState& state, bool withTape = true);
void CaptureCoreState(CoreState& state, bool withTape = true);

// n simulation steps as the main loop makes them, on the records alone.
void StepRecords(ModelRecords& model, std::uint64_t n);
// The same, counted in the state's steps.
void StepCoreState(CoreState& state, std::uint64_t n);
// One main-loop pass as CountModelPass makes it, on the state alone: the
// tape records while recordingOn is set.
PassOutcome CountPass(CoreState& state);
