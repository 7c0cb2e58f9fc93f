// One simulation step: the plant, then the controller on the gauge output of
// this very step. The main loop steps the program's own model with it once
// every StepDivider passes; the tuning search and the Python module step
// copies of the model with it.
#pragma once

#include "simulation/model.h"

void SimulationStep(SimulationState& simulation, ControllerSettings& controller,
                    const SystemConstants& constants, const ValveCharacteristic& characteristic);
// The program's own: Simulation, Controller, Constants and Characteristic.
void SimulationStep();
