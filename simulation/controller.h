// The level controller: P with a proportional band, an integral that grows
// with e × |P|, a filtered derivative, a bias, anti-windup limits, an output
// lag and a manual mode with bumpless hand-over.
//
// Reads and writes the controller's settings and memory and Simulation's
// ControlError and DerivativeSum (simulation/model.h); reads
// ControllerTimeConstant and Running.
#pragma once

#include "simulation/model.h"

// One step, right after PlantStep, so it sees this step's gauge output. The
// main loop passes Controller, Simulation.ControllerOutput and
// Simulation.GaugeOutput. Draws nothing.
void ControllerStep(ControllerSettings& settings, double& output, double measurement);
// The same step for a plant of its own (its ControlError, DerivativeSum and
// Running), with that plant's output lag.
void ControllerStep(ControllerSettings& settings, double& output, double measurement,
                    SimulationState& simulation, double controllerTimeConstant);
