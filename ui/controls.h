// The small controls every screen, panel and dialog is built from: Button,
// NumericReadout, Lamp, TankGauge and MenuBar.
//
// Plain records and free operations. A control does not remember whether it
// is shown, does not poll the mouse (MenuHitTest excepted) and never hides or
// shows the pointer: its owner decides when to draw and when to test it.
// Colours are read from the colour slots when drawing; the colour fields of a
// record hold a slot's value copied when the record was filled. Every drawing
// operation except DrawMenuBar brackets itself with InterruptsOff and
// InterruptsOn, and ends in left/bottom justification.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/services.h"

// ---- Button: a raised face with a caption, hit-tested against the mouse ----
struct Button {
  Text<10> caption;                    // may be empty: several hit zones have none
  std::int16_t x = 0, y = 0;           // top-left corner of the face
  std::int16_t width = 0, height = 0;  // the face spans x..x+width, y..y+height
};

void InitButton(Button& button, std::string_view caption, int x, int y, int width, int height);
// The button as a script's `click NAME` finds it while it is on the screen
// (docs/headless.md lists the names); hidden when what holds it closes.
void ShowButtonName(const Button& button, std::string_view name);
void HideButtonName(std::string_view name);
void DrawButton(const Button& button);
// True when the last poll's mouse position lies strictly inside the face; the
// border rows and columns do not count. Mouse coordinates are unsigned, the
// button's signed, so a negative x or y lies below every mouse position. Looks
// at neither the buttons nor the driver: callers poll and check the mask.
bool ButtonHit(const Button& button);

// ---- NumericReadout: "label:number unit" in a frame, the number rewritable ----
struct NumericReadout {
  std::int16_t x = 0, y = 0;  // left end of the text and its baseline row
  Text<5> label;
  Text<5> unit;
};

void InitReadout(NumericReadout& readout, int x, int y, std::string_view label,
                 std::string_view unit);
// Background, frame and the whole text with the value 0. Leaves colour slot 39
// as the drawing colour, which ShowReadoutValue's number then uses.
void DrawReadoutFrame(const NumericReadout& readout, std::int16_t width, std::int16_t decimals);
// Rewrites the number alone, in the current drawing colour, after erasing it
// and 8 pixels past it; the unit is not redrawn, so a number wider than the
// frame's eats into it until the frame is drawn again. Callers pass the width
// and decimals they drew the frame with.
void ShowReadoutValue(const NumericReadout& readout, double value, std::int16_t width,
                      std::int16_t decimals);
// The number's place erased and left empty, as wide as a number of that
// width: a value the user is not to see.
void ShowReadoutBlank(const NumericReadout& readout, std::int16_t width, std::int16_t decimals);

// ---- Lamp: a small on/off disc with a caption; owners fill the fields ----
struct Lamp {
  std::int16_t x = 0, y = 0;  // centre of the disc
  std::int16_t onColour = 0;
  Text<5> caption;
};

void InitLamp(Lamp& lamp, int x, int y, int onColour, std::string_view caption);
// The disc off and the caption.
void DrawLamp(const Lamp& lamp);
void LampOn(const Lamp& lamp);
// Always colour slot 2, whatever onColour is.
void LampOff(const Lamp& lamp);
// LampOn when lit, else LampOff.
void ShowLamp(const Lamp& lamp, bool lit);

// ---- a box over the screen, and the face of an instrument panel ----
// Every box's shadow shows as a strip this wide right of it and below it.
constexpr int kShadowWidth = 5;
// Fills the shadow in colour slot 3 from (x1+shadowInset, y1+shadowInset) to
// (x2+5, y2+5), and the body (x1, y1)-(x2, y2) in bodySlot. Does not bracket
// itself.
void DrawShadowedBox(int x1, int y1, int x2, int y2, int shadowInset, int bodySlot);
// Takes save's block of (x1, y1)-(x2+5, y2+5), then DrawShadowedBox. Dialogs
// open with it.
void OpenShadowedBox(SaveUnder& save, int x1, int y1, int x2, int y2, int shadowInset,
                     int bodySlot);

// ---- Panel: a popup that stays open while the program runs on ----
// The faceplate, the system-constants panel, the tape panel, the plotter
// panel and the status popup. The face spans (x, y)-(x+width, y+height); the
// shadow, and with it the save-under, reach kShadowWidth further right and
// down. open is the panel's program-wide flag, which the state file shows.
struct Panel {
  std::int16_t x = 0, y = 0;
  std::int16_t width = 0, height = 0;
  bool open = false;
  SaveUnder save;
};
void PlacePanel(Panel& panel, int x, int y, int width, int height);
// Opening, in two halves around the panel's own drawing. BeginOpenPanel
// returns false and does nothing while the panel is open; otherwise it hides
// the pointer, opens the drawing bracket, takes the save-under and marks the
// panel open. EndOpenPanel closes the bracket and shows the pointer.
bool BeginOpenPanel(Panel& panel);
void EndOpenPanel();
// Puts back exactly what the panel covered and marks it closed, the pointer
// hidden and the bracket open meanwhile. Returns false, doing nothing, while
// the panel is closed.
bool ClosePanel(Panel& panel);
// True when the areas the two cover, shadows included, meet: the one opened
// must close the other first, or the lower would take clicks meant for the
// one over it.
bool PanelsOverlap(const Panel& a, const Panel& b);
// True when the panel, its shadow included, meets (x1, y1)-(x2, y2).
bool AreaMeetsPanel(int x1, int y1, int x2, int y2, const Panel& panel);
// The shadow (colour slot 3, from 10 pixels in), the body, a double frame (the
// inner one inset by 2) and the title twice, centred at (x+width/2, y+9) over
// its slot-5 copy one pixel right and down. Does not bracket itself; ends in
// left/bottom justification and colour slot 1.
void DrawPanelFace(const Panel& panel, int bodySlot, int frameSlot, std::string_view title);

// ---- TankGauge: a cylinder filled up to a level ----
struct TankGauge {
  std::int16_t x = 0, y = 0, width = 0, height = 0;  // the body spans x..x+width, y..y+height
  std::int16_t liquidColour = 0;                     // below the level and the bottom rim
  std::int16_t emptyColour = 0;                      // above the level and the top rim
};

void InitTankGauge(TankGauge& gauge, std::int16_t x, std::int16_t y, std::int16_t width,
                   std::int16_t height, std::int16_t liquidColour, std::int16_t emptyColour);
// The whole cylinder, empty.
void DrawTankGauge(const TankGauge& gauge);
// level: height of the liquid column in pixels above the bottom row, rounded
// halves away from zero. Repaints the inside only, never the side walls. Not
// clamped: callers keep level within 0..height.
void ShowTankLevel(const TankGauge& gauge, double level);

// ---- MenuBar: the strip of eight captions under the title line ----
constexpr int kMenuEntries = 8;

struct MenuBar {
  std::array<Text<10>, kMenuEntries> captions;  // entry 1 first
};

void InitMenuBar(std::string_view caption1, std::string_view caption2, std::string_view caption3,
                 std::string_view caption4, std::string_view caption5, std::string_view caption6,
                 std::string_view caption7, std::string_view caption8, MenuBar& bar);
// Does not bracket itself: the screen drawing that calls it does.
void DrawMenuBar(const MenuBar& bar);

// The fixed hit zones of menu entries 1..8 (index 0..7), shared by both menu
// bars. They advance by 79 pixels where the captions advance by 80.
extern const Button MenuHitZones[kMenuEntries];

// Polls the mouse; with the left button alone down on zone k, sets selection
// to k (1..8). Otherwise selection keeps its value.
void MenuHitTest(std::int16_t& selection);

// The menu entry chosen: 1..8 from the main loop's hit test until its command
// has run, else 0. Whatever a command opens (a panel, a dialog) clears it, so
// the click that chose the command is not acted on again.
extern std::int16_t MenuSelection;
