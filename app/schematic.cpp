/*
 * Draws the process sketch from lines, arcs and circles at fixed pixel positions. ProcessSchematic
 * places pipes, a bend and valves through the symbol functions, then adds the signal lines and the
 * LT and LC circles. The symbols use whatever line style is current, so the dotted style is set
 * after the pipework and undone before the circles.
 */
#include "app/schematic.h"

#include "ui/services.h"

void HorizontalPipe(int x1, int x2, int y) {
  Line(x1, y - 1, x2, y - 1);
  Line(x1, y + 1, x2, y + 1);
}

void VerticalPipe(int x, int y1, int y2) {
  Line(x + 1, y1, x + 1, y2);
  Line(x - 1, y1, x - 1, y2);
}

namespace {

struct BendArc {
  int dx, dy, from, to;
};

// Centre offset and angles of each bend kind; both arcs share them.
constexpr BendArc kBends[] = {
    {0, 5, 0, 90},
    {5, 0, 90, 180},
    {-5, 0, 180, 270},
    {0, -5, 270, 360},
};

// One pixel either side of the offset 5 in kBends, so the arcs meet the pipe lines drawn at plus
// and minus 1.
constexpr int kBendOuterRadius = 6;
constexpr int kBendInnerRadius = 4;
constexpr int kActuatorRadius = 5;

}  // namespace

void PipeBend(int x, int y, int kind) {
  if (kind < 1 || kind > 4) return;
  // Kinds count from 1, the table from 0. Kind 1 at (395, 50) is centred on (395, 55) and joins a
  // pipe at height 50 to one at x = 400.
  const BendArc& b = kBends[kind - 1];
  Ellipse(x + b.dx, y + b.dy, b.from, b.to, kBendOuterRadius, kBendOuterRadius);
  Ellipse(x + b.dx, y + b.dy, b.from, b.to, kBendInnerRadius, kBendInnerRadius);
}

void HorizontalValve(int x, int y, int kind) {
  // The two diagonals cross at (x + 10, y), where the stem of a wheel or actuator starts.
  Line(x, y - 5, x, y + 5);
  Line(x, y + 5, x + 20, y - 5);
  Line(x + 20, y - 5, x + 20, y + 5);
  Line(x + 20, y + 5, x, y - 5);
  switch (kind) {
    case kValveWheelUpperRight:
    case kValveActuatorUpperRight:
      Line(x + 10, y, x + 10, y - 10);
      Line(x + 5, y - 10, x + 15, y - 10);
      // The actuator is the wheel's stem and bar with a half circle added; its radius of 5 fits
      // the bar from x + 5 to x + 15.
      if (kind == kValveActuatorUpperRight) {
        Ellipse(x + 10, y - 10, 0, 180, kActuatorRadius, kActuatorRadius);
      }
      break;
    case kValveWheelLowerLeft:
    case kValveActuatorLowerLeft:
      Line(x + 10, y, x + 10, y + 10);
      Line(x + 5, y + 10, x + 15, y + 10);
      if (kind == kValveActuatorLowerLeft) {
        Ellipse(x + 10, y + 10, 180, 360, kActuatorRadius, kActuatorRadius);
      }
      break;
    default:
      break;
  }
}

void VerticalValve(int x, int y, int kind) {
  Line(x - 5, y, x + 5, y);
  Line(x + 5, y, x - 5, y + 20);
  Line(x - 5, y + 20, x + 5, y + 20);
  Line(x + 5, y + 20, x - 5, y);
  switch (kind) {
    case kValveWheelUpperRight:
    case kValveActuatorUpperRight:
      Line(x, y + 10, x + 10, y + 10);
      Line(x + 10, y + 5, x + 10, y + 15);
      if (kind == kValveActuatorUpperRight) {
        // The sweep from 270 to 90 passes through 0, which gives the right half.
        Ellipse(x + 10, y + 10, 270, 90, kActuatorRadius, kActuatorRadius);
      }
      break;
    case kValveWheelLowerLeft:
    case kValveActuatorLowerLeft:
      Line(x, y + 10, x - 10, y + 10);
      Line(x - 10, y + 5, x - 10, y + 15);
      if (kind == kValveActuatorLowerLeft) {
        Ellipse(x - 10, y + 10, 90, 270, kActuatorRadius, kActuatorRadius);
      }
      break;
    default:
      break;
  }
}

void ProcessSchematic() {
  // The inflow line, broken where the two valves sit.
  HorizontalPipe(50, 135, 50);
  // The gaps at 135 to 155 and 250 to 270 match the 20-pixel valve bodies.
  HorizontalPipe(155, 250, 50);
  HorizontalPipe(270, 395, 50);
  PipeBend(395, 50, 1);
  // Into the top of the tank, then the outlet line around its valve.
  VerticalPipe(400, 55, 65);
  VerticalPipe(400, 275, 305);
  VerticalPipe(400, 325, 340);
  VerticalValve(400, 305, kValveWheelUpperRight);     // outlet valve
  HorizontalValve(135, 50, kValveWheelLowerLeft);     // inlet hand valve
  HorizontalValve(250, 50, kValveActuatorLowerLeft);  // control valve
  // Signal lines: actuator to LC, LC down and across to LT, LT to the tank.
  SetLineStyle(kDottedLine, 0, 1);
  // Starts at 65, the lowest point of the control valve's actuator: 50 + 10 + 5.
  Line(260, 65, 260, 150);
  // The gap from 150 to 170 leaves room for the LC circle, as 320 to 340 does for LT.
  Line(260, 170, 260, 260);
  Line(260, 260, 320, 260);
  Line(340, 260, 350, 260);
  // The style outlasts the call, so without this the circles and later drawing would use the
  // dotted style.
  SetLineStyle(kSolidLine, 0, 1);
  Circle(330, 260, 10);  // LT
  Circle(260, 160, 10);  // LC
  Line(253, 167, 268, 167);
  OutTextXY(323, 265, "LT");
  OutTextXY(253, 165, "LC");
}
