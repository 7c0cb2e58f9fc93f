// The controller faceplate: the level controller's settings and memory.
//
// Owned here: the program-wide Faceplate record and ControllerPanelOpen. The
// record exists for the whole run, on screen or not: the controller step reads
// and writes it, the logger records its Setpoint, the report prints it.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/controls.h"
#include "ui/services.h"

// Fields in the record's fixed order.
struct ControllerFaceplate {
  Text<30> title;
  double ControllerBias = 0.0;  // %, added to the output
  double Setpoint = 0.0;        // % of tank level
  double ManualOutput = 0.0;    // %; in AUTO it follows the output
  double PreviousError = 0.0;   // error of the last step with the derivative active
  double XpValue = 0.0;         // proportional band %; gain 100 / XpValue
  double ResetTime = 0.0;       // integral time; 200 and above switch it off
  double RateTime = 0.0;        // derivative time; below 1.0 switches it off
  double IntegralSum = 0.0;
  bool AutoMode = false;  // true AUTO, false manual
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
