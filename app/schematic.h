// The process schematic: the piping and instrumentation sketch of the
// process screen, and the small symbols it is built from.
//
// Every operation draws in the current drawing colour with solid lines and
// keeps no state; callers bracket the drawing (InterruptsOff/On) and leave
// the colour at slot 1. The tank itself is the process screen's TankGauge.
#pragma once

// Two lines one pixel above and below y, from x1 to x2.
void HorizontalPipe(int x1, int x2, int y);
// Two lines one pixel left and right of x, from y1 to y2.
void VerticalPipe(int x, int y1, int y2);
// A quarter turn of a pipe: two concentric arcs of radius 6 and 4. Kind 1..4
// picks the quadrant; any other kind draws nothing.
void PipeBend(int x, int y, int kind);

// Valve kinds: the body alone, or with a hand wheel or a diaphragm actuator
// on one side.
enum {
  kValveWheelUpperRight = 1,
  kValveWheelLowerLeft = 2,
  kValveActuatorUpperRight = 3,
  kValveActuatorLowerLeft = 4
};
// A bow-tie body spanning x..x+20 on a pipe at height y, then the parts of
// its kind (wheel above for 1 and 3, below for 2 and 4). Any other kind
// draws the body alone.
void HorizontalValve(int x, int y, int kind);
// The same turned upright: the body spans y..y+20 on a pipe at x; wheel to
// the right for 1 and 3, to the left for 2 and 4.
void VerticalValve(int x, int y, int kind);

// The whole sketch in its fixed layout: the inflow line with the inlet hand
// valve and the control valve, the bend into the tank, the outlet line with
// its valve, the dotted signal lines, LT and LC. Called by DrawProcessScreen.
void ProcessSchematic();
