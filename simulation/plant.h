// The plant: one open tank with an inlet hand valve, a control valve driven by
// the controller, an outlet valve and a lagging level gauge.
//
// Reads and writes Simulation and reads Constants and Characteristic
// (simulation/model.h). The main loop calls PlantStep once per simulation step,
// just before ControllerStep; the process screen applies the nudges and steps
// to the operator inputs whether the plant runs or not.
#pragma once

#include "simulation/model.h"
#include "simulation/valve.h"

// One step: the valve lags towards its target, the flows and the level follow
// while Running; the gauge lags behind the level on every call.
void PlantStep();
// The same step on a plant of its own: what the main loop does to the
// program's plant, done to a copy (the analysis simulates with it).
void PlantStep(SimulationState& state, const SystemConstants& constants,
               const ValveCharacteristic& characteristic);

// The limits of the operator's inputs (the valve openings and the level
// nudges), in percent; the limits themselves are allowed.
constexpr double kInputLow = 0.0, kInputHigh = 100.0;

// The plant at rest, for starting a copy of it where a recording stood: the
// inflow an inlet opening and a valve position give (within its limits), the
// inlet opening that gives an inflow, and the level at which the outflow
// equals an inflow.
double InflowFor(double inletOpening, double valvePosition);
double InletOpeningFor(double inflow, double valvePosition);
double RestingLevel(double inflow, double outletOpening);
// The outflow at a level through an outlet opening, and the level balance's
// divisor of a tank volume, as a step works them out.
double OutflowFor(double level, double outletOpening);
double TankCapacityFor(double tankVolume);

// value + 0.1, at most 100.0: one pass of a held left button on an input.
void NudgeUp(double& value);
// value - 0.1, at least 0: one pass of a held right button.
void NudgeDown(double& value);
// OutletValveOpening × 1.5, at most 100.0: one click on STEP +/-.
void OutletStepUp();
// OutletValveOpening × 0.5: one right click on STEP +/-.
void OutletStepDown();
