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
  int xpClicks = 0, resetClicks = 0, rateClicks = 0;
  Prediction prediction;  // its settings are the refined ones
};

// The plant at rest over samples first..last (their means): OUT, the outlet
// and the inflow give the inlet opening, and from them the level at rest.
PlantAtRest FindPlantAtRest(const SampleBlock& samples, const SystemConstants& constants,
                            const ValveCharacteristic& characteristic, int first, int last);

// A setpoint step of step % from the plant's rest with these settings.
Prediction PredictStep(const PlantAtRest& plant, const FaceplateSettings& settings, double step);

// Settings from a step test of OUT simulated on the plant (the rule's PI,
// and its PID where the derivative is usable): where the search starts when
// the recording holds no step test.
StepModel SimulatedStepTest(const PlantAtRest& plant);

// The search over Xp, RESET and RATE from seed for the shortest settling
// time with the overshoot near overshootTarget %. threads 0: all cores.
Refinement RefineSettings(const PlantAtRest& plant, const FaceplateSettings& seed, double step,
                          double overshootTarget = 10.0, unsigned threads = 0);
