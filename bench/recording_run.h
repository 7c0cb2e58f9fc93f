// The run most benchmarks of the loop measure: the start-up state in AUTO,
// running, with the recorder on, kept on as the tape fills.
#pragma once

#include "app/program.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "panels/faceplate.h"
#include "simulation/controller.h"
#include "simulation/plant.h"

// With full PID the equal-percentage valve, the integral and the derivative
// all work as well.
inline void StartRecordingRun(bool fullPid) {
  FillEnglishTexts();
  InitialState();
  if (fullPid) {
    SelectValveCharacteristic(ValveCurve::kEqualPercent);
    Controller.ResetTime = 40.0;
    Controller.RateTime = 5.0;
  }
  Controller.AutoMode = true;
  Simulation.Running = true;
  RecordingOn = true;
}

// At the tape's end, rewound and recording again.
inline void KeepRecording() {
  if (TapeAtEnd) {
    TapeReset();
    TapeRun();
  }
}
