// The controller faceplate: the level controller's settings, shown and set.
//
// Owned here: the program-wide Faceplate record, its panel's open flag the
// state file's ControllerPanelOpen. The
// settings it shows and edits are the model's (Controller, simulation/model.h),
// which the controller step reads and writes whether the panel is open or not.
#pragma once

#include <cstdint>
#include <string_view>

#include "simulation/controller_limits.h"
#include "ui/controls.h"
#include "ui/services.h"

// Fields in the record's fixed order.
struct ControllerFaceplate {
  Text<30> title;
  Panel panel;  // the corner (x, y), the face 200 × 170
  Button autoButton;
  Button setpButton;
  Button outButton;
  Button biasButton;
  Button gainButton;
  Button resetButton;
  Button rateButton;
  Lamp autoLamp;
  NumericReadout setReadout;
  NumericReadout outReadout;
  NumericReadout biasReadout;
  NumericReadout xpReadout;
  NumericReadout tiReadout;
  NumericReadout tdReadout;
};

extern ControllerFaceplate Faceplate;

// Once at start-up with (20, 100) and the catalogue's "LEVELCONTROLLER":
// the initial settings, position, title (cut to 30 characters) and every
// control's caption and place relative to (x, y). The lamp takes colour slot
// 23's value, so the colour table must be filled first.
void InitFaceplate(ControllerFaceplate& faceplate, int x, int y, std::string_view title);

// Opens the panel (BeginOpenPanel, ui/controls.h) with the settings as they
// stand and clears MenuSelection; does nothing while it is open.
void OpenFaceplate();
// ClosePanel, and MenuSelection 0; the settings keep their values.
void CloseFaceplate();

// Main loop, once per pass, after the menu hit test: while the panel is open,
// a held +/- button steps its value once per pass (left up, right down) and
// redraws its readout; AUTO toggles once per click. OUT does nothing in AUTO.
// Polls the mouse itself; does nothing while the panel is closed.
void HandleFaceplate(ControllerFaceplate& faceplate);

// AUTO on or off with its lamp, then waits for the release: one click
// toggles once.
void ToggleAuto(ControllerFaceplate& faceplate);
// AUTO on or off; the lamp follows while the panel is open.
void SetAutoMode(ControllerFaceplate& faceplate, bool on);
// A value in one of the panel's readouts as its buttons show it, while the
// panel is open.
void ShowFaceplateValue(const NumericReadout& readout, double value);

// ControllerPanelOpen, the panel's open flag.
void BindFaceplateValues();
