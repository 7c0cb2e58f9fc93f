// The controller faceplate: the level controller's settings and memory.
//
// Owned here: the program-wide Faceplate record and ControllerPanelOpen. The
// settings it shows and edits are the model's (Controller, simulation/model.h),
// which the controller step reads and writes whether the panel is open or not.
#pragma once

#include <cstdint>
#include <string_view>

#include "simulation/model.h"
#include "ui/controls.h"
#include "ui/services.h"

// Fields in the record's fixed order; the settings stand where the record
// holds them.
struct ControllerFaceplate {
  Text<30> title;
  ControllerSettings* settings = &Controller;  // the program-wide settings it shows
  std::int16_t x = 0;
  std::int16_t y = 0;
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
extern bool ControllerPanelOpen;

// Once at start-up with (20, 100) and the catalogue's "LEVELCONTROLLER":
// the initial settings, position, title (cut to 30 characters) and every
// control's caption and place relative to (x, y). The lamp takes colour slot
// 23's value, so the colour table must be filled first.
void InitFaceplate(ControllerFaceplate& faceplate, int x, int y, std::string_view title);

// ControllerPanelOpen.
void BindFaceplateValues();
