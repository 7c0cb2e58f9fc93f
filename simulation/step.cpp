/*
 * Because the plant moves first, its valve still follows the ControllerOutput from before this
 * step; swapping the calls would give the controller an outdated gauge value.
 */
#include "simulation/step.h"

#include "simulation/controller.h"
#include "simulation/plant.h"

void SimulationStep(SimulationState& simulation, ControllerSettings& controller,
                    const SystemConstants& constants, const ValveCharacteristic& characteristic) {
  PlantStep(simulation, constants, characteristic);
  ControllerStep(controller, simulation.ControllerOutput, simulation.GaugeOutput, simulation,
                 constants.ControllerTimeConstant);
}

void SimulationStep() { SimulationStep(Simulation, Controller, Constants, Characteristic); }
