// The level controller: P with a proportional band, an integral that grows
// with e × |P|, a filtered derivative, a bias, anti-windup limits, an output
// lag and a manual mode with bumpless hand-over.
//
// Reads and writes the faceplate record's settings and memory, and
// Simulation's ControlError and DerivativeSum (control/program.h); reads
// ControllerTimeConstant and Running.
#pragma once

#include "panels/faceplate.h"

// One step, right after PlantStep, so it sees this step's gauge output. The
// main loop passes Faceplate, Simulation.ControllerOutput and
// Simulation.GaugeOutput. Draws nothing.
void ControllerStep(ControllerFaceplate& faceplate, double& output, double measurement);

// The controller's settings and memory: Setpoint .. AutoMode, all settable.
void BindControllerValues();
