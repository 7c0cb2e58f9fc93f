/*
 * Moves a simulation between its own records and the program's globals, and steps it on the
 * records alone. Installing and capturing mirror each other field by field, so a new field belongs
 * in both. CoreLock must be held from the install to the capture.
 */
#include "python/core_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/program.h"
#include "config/colours.h"
#include "config/texts.h"
#include "simulation/step.h"

std::mutex& CoreLock() {
  static std::mutex lock;
  return lock;
}

const CoreState& InitialCoreState() {
  static CoreState initial;
  static std::once_flag once;
  // The first call takes CoreLock itself, so a caller already holding that mutex would lock it
  // twice. Later callers get the finished copy.
  std::call_once(once, [] {
    const std::lock_guard<std::mutex> hold(CoreLock());
    // What the program has in place before its initial state: the English
    // texts (the channel captions) and the default colours (the plotter's).
    FillEnglishTexts();
    for (int slot = 1; slot <= kColourSlots; ++slot) ColourTable[slot - 1] = DefaultColour(slot);
    InitialState();
    CaptureCoreState(initial);
  });
  return initial;
}

void InstallCoreState(const CoreState& s, bool withTape) {
  Simulation = s.simulation;
  Constants = s.constants;
  Characteristic = s.characteristic;
  Controller = s.controller;
  LogPassCounter = s.logPassCounter;
  StepPassCounter = s.stepPassCounter;
  Passes = s.passes;
  Steps = s.steps;
  LoggingTicks = s.loggingTicks;
  TapePosition = s.tapePosition;
  RecordingOn = s.recordingOn;
  TapeAtEnd = s.tapeAtEnd;
  ZoomFactor = s.zoomFactor;
  StartPosition = s.startPosition;
  std::copy(std::begin(s.channelEnabled), std::end(s.channelEnabled), ChannelSetup.enabled);
  if (withTape) std::memcpy(LogBuffer, s.logBuffer, sizeof LogBuffer);
}

// Use the same withTape as for the install: capturing the tape after an install without it would
// overwrite this simulation's samples with whatever the global buffer holds.
void CaptureCoreState(CoreState& s, bool withTape) {
  s.simulation = Simulation;
  s.constants = Constants;
  s.characteristic = Characteristic;
  s.controller = Controller;
  s.logPassCounter = LogPassCounter;
  s.stepPassCounter = StepPassCounter;
  s.passes = Passes;
  s.steps = Steps;
  s.loggingTicks = LoggingTicks;
  s.tapePosition = TapePosition;
  s.recordingOn = RecordingOn;
  s.tapeAtEnd = TapeAtEnd;
  s.zoomFactor = ZoomFactor;
  s.startPosition = StartPosition;
  std::copy(std::begin(ChannelSetup.enabled), std::end(ChannelSetup.enabled), s.channelEnabled);
  if (withTape) std::memcpy(s.logBuffer, LogBuffer, sizeof LogBuffer);
}

void StepRecords(ModelRecords& m, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    SimulationStep(m.simulation, m.controller, m.constants, m.characteristic);
  }
}

// The records carry no step count, so it is added here, once for the whole batch.
void StepCoreState(CoreState& s, std::uint64_t n) {
  StepRecords(s, n);
  s.steps += n;
}

// CountPassWith gets the two counters and the work to do for each event. loggingTicks rises even
// while the tape is paused, and s.passes is not advanced here.
PassOutcome CountPass(CoreState& s) {
  return CountPassWith(
      s.logPassCounter, s.stepPassCounter, s.constants,
      [&s](ChannelValues& logged) {
        ChannelValuesOf(s.simulation, s.controller, logged);
        LoggingTick(TapeRecords{s.logBuffer, s.tapePosition, s.recordingOn, s.tapeAtEnd}, logged);
        ++s.loggingTicks;
      },
      [&s] { StepCoreState(s, 1); });
}
