// The recording's plant simulated in closed loop: a copy of the program's
// plant and controller (the same step functions the main loop calls), started
// at rest where the recording stood, given a setpoint step and recorded as
// the logger would; and a search for settings on that copy.
//
// Reads no program-wide state. The search spreads its simulations, which are
// independent, over the machine's cores; the browser build runs them on its
// one thread, in the same order of evaluation, with the same result.
#pragma once

#include "analysis/step_figures.h"
#include "analysis/step_model.h"

// The plant of a recording at rest: its constants and characteristic, and
// the operating point the recording shows (the inlet worked out from the
// inflow and OUT), from which its copies are simulated.
struct PlantAtRest {
  bool found = false;
  std::string why;
  SystemConstants constants;
  ValveCharacteristic characteristic;
  double inlet = 0.0, outlet = 0.0;  // valve openings, %
  double out = 0.0;                  // OUT, %
  double level = 0.0;                // the level at rest with that OUT, %
};

// A setpoint step simulated on the plant from rest, in AUTO with BIAS at
// the OUT of the rest and no integral yet, then looked at as a recording of
// a full tape would be: the same figures and diagnoses.
struct Prediction {
  bool found = false;  // simulated; figures.found says whether it is a step response
  std::string why;
  FaceplateSettings settings;
  double bias = 0.0;  // % BIAS set for it: OUT at rest, to the faceplate's tenth
  double step = 0.0;  // %
  StepFigures figures;
};

// Settings found by simulating the plant: values the faceplate's +/-
// buttons reach from its start values (Xp 100, RESET 200, RATE 0), with the
// clicks that reach them (negative: the right button).
struct Refinement {
  bool found = false;
  std::string why;
  int tried = 0;  // simulated responses
  double overshootTarget = 10.0;
  bool derivative = false;  // RATE searched (on), or off
  bool meetsGoal = false;   // found: the overshoot is at most the target
  int xpClicks = 0, resetClicks = 0, rateClicks = 0;
  Prediction prediction;  // its settings are the refined ones
};

// The plant at rest over samples first..last (their means): OUT, the outlet
// and the inflow give the inlet opening, and from them the level at rest.
PlantAtRest FindPlantAtRest(const SampleBlock& samples, const SystemConstants& constants,
                            const ValveCharacteristic& characteristic, int first, int last);

// A setpoint step of step % from the plant's rest with these settings.
Prediction PredictStep(const PlantAtRest& plant, const FaceplateSettings& settings, double step);

// BIAS as the predictions set it: OUT at rest, to the tenth the BIAS
// buttons step by, so that the loop starts where it stands.
double BiasFor(const PlantAtRest& plant);

// The goal: the shortest settling to the setpoint with the overshoot at
// most overshootTarget %. The search covers the faceplate's whole range of
// Xp and RESET, and of RATE when derivative (else RATE is off); where no
// setting meets the goal, it gives the one that comes nearest (meetsGoal
// false). Among settings that score alike to the printed precision, the one
// fewest clicks reach. threads 0: as many as the platform gives
// (PlatformWorkerCount); the result is the same.
Refinement RefineSettings(const PlantAtRest& plant, double step, double overshootTarget = 10.0,
                          bool derivative = false, unsigned threads = 0);
