// The model's values in the state table. The model (simulation/) stands on
// nothing but itself; the program binds its values for the state file and
// `set`, in the program's order (app/program.h).
#pragma once

// The simulation values (TankLevel .. Running) and the system constants with
// the characteristic flags.
void BindSimulationValues();
void BindSystemConstantValues();
// The controller's settings and memory: Setpoint .. AutoMode, all settable.
void BindControllerValues();
