/*
 * Redraws the gauge, the OUT readout and the status readouts when a rounded value differs from the
 * one remembered. CountPass calls it after a simulation step. Rounding before comparing spares the
 * screen changes too small to matter.
 */
#include "app/readout_refresh.h"

#include <cmath>

#include "app/program_control.h"
#include "app/screens.h"
#include "panels/faceplate.h"
#include "simulation/model.h"
#include "ui/controls.h"

double LastGaugeHeight = 0;
double LastOutputShown = 0;
double LastStatusShown[kStatusValues] = {};

void ReadoutRefresh() {
  // Moves in steps of 2: levels 49.6 and 50.4 both give 100, so nothing is redrawn between them.
  const double h = 2.0 * std::round(Simulation.TankLevel);
  // The controls bracket their own drawing.
  if (h != LastGaugeHeight) {
    if (CurrentScreen == kProcessScreen) ShowTankLevel(ProcessTank, Simulation.TankLevel * 2.0);
    LastGaugeHeight = h;
  }

  const double c = std::round(10.0 * Simulation.ControllerOutput);
  if (c != LastOutputShown) {
    if (Faceplate.panel.open && CurrentScreen == kProcessScreen) {
      ShowReadoutValue(Faceplate.outReadout, Simulation.ControllerOutput, 3, 0);
    }
    LastOutputShown = c;
  }

  // The status memory stands still while the panel is closed; OpenStatusPanel draws the five
  // current values itself.
  if (!StatusPanel.open) return;
  struct StatusValue {
    const double* value;
    NumericReadout* readout;
  };
  const StatusValue shown[kStatusValues] = {
      {&Simulation.ControlError, &ErrorReadout},  {&Simulation.InflowRate, &InflowReadout},
      {&Simulation.OutflowRate, &OutflowReadout}, {&Simulation.TankLevel, &LevelReadout},
      {&Simulation.GaugeOutput, &GaugeReadout},
  };
  for (int i = 0; i < kStatusValues; ++i) {
    const double r = std::round(10.0 * *shown[i].value);
    if (r == LastStatusShown[i]) continue;
    ShowReadoutValue(*shown[i].readout, *shown[i].value, 3, 1);
    LastStatusShown[i] = r;
  }
}
