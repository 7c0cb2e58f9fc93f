// The plants the tuning advice is checked on, and the program's own loop
// recording a step test of one: for the tests that type the advice into the
// program and for the benchmark that checks the search on all of them.
#pragma once

#include "analysis/closed_loop.h"
#include "simulation/plant.h"
#include "tests/support/simulation_support.h"

inline void RunPasses(int passes) {
  for (int i = 0; i < passes && !TapeAtEnd; ++i) CountPass();
}

// The program at rest in manual at OUT u, recording.
inline void StartManualAt(double u) {
  Simulation.Running = true;
  Controller.AutoMode = false;
  Controller.ManualOutput = Simulation.ControllerOutput = u;
  Simulation.ValvePosition = ValveTarget(u);
  Simulation.TankLevel = Simulation.GaugeOutput =
      RestingLevel(InflowFor(Simulation.InletValveOpening, Simulation.ValvePosition),
                   Simulation.OutletValveOpening);
  RecordingOn = true;
}

struct Plant {
  const char* name;
  double volume, valveLag, gaugeLag, controllerLag;
  ValveCurve curve;
  double outFrom, outTo;  // the step test
};

// Lags from 5 to 60 steps, the three characteristics, tanks of 5 and 15.
inline const Plant kPlants[] = {
    {"default", 15, 25, 25, 25, ValveCurve::kLinear, 18, 23},
    {"fast, lags 5", 5, 5, 5, 5, ValveCurve::kLinear, 18, 23},
    {"tank 5, lags 40 60 10", 5, 40, 60, 10, ValveCurve::kLinear, 18, 23},
    {"equal-percentage", 15, 25, 25, 25, ValveCurve::kEqualPercent, 50, 55},
    {"quick-opening, lags 50", 15, 50, 50, 50, ValveCurve::kQuickOpening, 7, 9},
};

inline void SetUpPlant(const Plant& p) {
  Constants.TankVolume = p.volume;
  Constants.ValveTimeConstant = p.valveLag;
  Constants.GaugeTimeConstant = p.gaugeLag;
  Constants.ControllerTimeConstant = p.controllerLag;
  SelectValveCharacteristic(p.curve);
}

// A step test of OUT from outFrom to outTo recorded by the program's own
// loop to the tape's end.
inline void RecordStepTestOn(const Plant& p) {
  FreshStart();
  SetUpPlant(p);
  StartManualAt(p.outFrom);
  RunPasses(200);
  Controller.ManualOutput = p.outTo;
  RunPasses(2 * kTapeLength);
}

// The plant at rest at the end of that step test.
inline PlantAtRest RestAfterStepTest(const Plant& p) {
  RecordStepTestOn(p);
  return FindPlantAtRest(LogBuffer, Constants, Characteristic, 2950, 2999);
}
