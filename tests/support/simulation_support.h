// A fresh program state for the simulation, controller, logger and loop tests.
#pragma once

#include "app/program.h"
#include "config/colours.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "panels/faceplate.h"

// The start-up state with the English texts, including what only program
// start resets.
inline void FreshStart() {
  FillEnglishTexts();
  for (int i = 0; i < kColourSlots; ++i) ColourTable[i] = static_cast<std::uint8_t>(i + 1);
  TapeIndication = {};
  InitialState();
  Simulation.ValvePosition = 0.0;
  Simulation.TankCapacity = 0.0;
  LogPassCounter = 0;
  StepPassCounter = 0;
  Passes = Steps = LoggingTicks = 0;
}

// The main loop's logging tick on the values as they stand.
inline void LoggingTickNow() {
  ChannelValues values;
  CurrentChannelValues(values);
  LoggingTick(values);
}
