// The recording's plant simulated in closed loop: a copy of the program's
// plant and controller (the same step functions the main loop calls), started
// at rest where the recording stood, given a setpoint step and recorded as
// the logger would; and a search for settings on that copy.
//
// Reads no program-wide state. The search spreads its simulations, which are
// independent, over the machine's cores; the browser build runs them on its
// one thread, in the same order of evaluation, with the same result.
#pragma once

#include "analysis/step_response.h"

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
// time with the overshoot near overshootTarget %. threads 0: as many as the
// platform gives (PlatformWorkerCount).
Refinement RefineSettings(const PlantAtRest& plant, const FaceplateSettings& seed, double step,
                          double overshootTarget = 10.0, unsigned threads = 0);
