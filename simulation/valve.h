// The control valve's characteristic: where the valve goes for a controller
// output, linear, quick-opening or equal-percentage (ValveCharacteristic,
// simulation/model.h).
#pragma once

#include "simulation/model.h"

// The control valve's target for a controller output u, by the selected
// characteristic. With no flag set (a damaged project) the valve is linear.
double ValveTarget(double u);
double ValveTarget(double u, const ValveCharacteristic& characteristic);
