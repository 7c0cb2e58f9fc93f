// Live readout refresh: after each simulation step, redraw the displays
// whose shown value has changed by a visible amount.
//
// Program-wide change memory owned here, whole numbers held as reals, 0 at
// program start and never reset (screen changes and panel closing keep it):
//   LastGaugeHeight   2 x TankLevel rounded, as last handled
//   LastOutputShown   10 x ControllerOutput rounded, as last handled
//   LastStatusShown   10 x value rounded, as last shown, for ControlError,
//                     InflowRate, OutflowRate, TankLevel, GaugeOutput
#pragma once

extern double LastGaugeHeight;
extern double LastOutputShown;
constexpr int kStatusValues = 5;
extern double LastStatusShown[kStatusValues];

// Called by the main loop after ControllerStep. The gauge is drawn only on
// the process screen and the OUT readout only while the faceplate is open
// there, but both memories follow their values regardless; the status
// readouts are drawn, on either screen, only while the status panel is open.
void ReadoutRefresh();
