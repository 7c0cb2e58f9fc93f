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
// The same on a simulation of its own: its ControlError, DerivativeSum,
// Running and ControllerTimeConstant instead of the program's.
void ControllerStep(ControllerSettings& settings, double& output, double measurement,
                    SimulationState& simulation, const SystemConstants& constants);

// The controller's settings and memory: Setpoint .. AutoMode, all settable.
void BindControllerValues();
