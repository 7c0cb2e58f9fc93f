// The system-constants panel: the tank volume, the three time constants, the
// simulation speed, the logger's sampling time and the valve characteristic,
// set with the mouse in a modal panel.
//
// Owned here: the program-wide SystemPanel record, its panel's open flag the
// state file's SystemPanelOpen. The
// constants are the model's (Constants and Characteristic, simulation/model.h);
// every change takes effect at once, there is no cancel.
#pragma once

#include <cstdint>
#include <string_view>

#include "simulation/model.h"
#include "ui/controls.h"
#include "ui/services.h"

// Fields in the record's fixed order.
struct SystemConstantsPanel {
  Text<30> title;
  Panel panel;  // the corner (x, y), the face 200 × 215
  Button okButton;
  Button resetButton;
  Button tankButton;
  Button valveButton;
  Button controllerButton;
  Button gaugeButton;
  Button linButton;
  Button equButton;
  Button quickButton;
  Button simButton;
  Button sampleButton;
  NumericReadout tao1Readout;
  NumericReadout tao2Readout;
  NumericReadout tao3Readout;
  NumericReadout volReadout;
  NumericReadout speedReadout;
  NumericReadout timeReadout;
  Lamp linLamp;
  Lamp equLamp;
  Lamp quickLamp;
};

extern SystemConstantsPanel SystemPanel;

// What an assignment allows, set by the program above before the panel
// first opens: hidden shows the constants as blanks, the lamps dark and the
// assignment's name for the plant in the title; locked refuses every change
// with a message. Both false: the panel as it always was.
struct SystemPanelGuard {
  bool hidden = false;
  bool locked = false;
};
extern SystemPanelGuard SystemGuard;

// Once at start-up with (200, 80) and the catalogue's "SYSTEM-CONSTANTS":
// title (cut to 30 characters), position, captions, labels, units and every
// control's place relative to (x, y). Leaves the constants alone. The lamps
// take colour slot 37's value, so the colour table must be filled first.
void InitSystemPanel(SystemConstantsPanel& panel, int x, int y, std::string_view title);

// Opens the panel (BeginOpenPanel, ui/controls.h) with the constants as they
// stand and clears MenuSelection; does nothing while it is open.
void OpenSystemPanel();
// ClosePanel, and MenuSelection 0.
void CloseSystemPanel();
// The panel's own loop, one NextTick per iteration, until OK is clicked; the
// main loop, and with it the simulation and the logger, stands still
// meanwhile. Held +/- buttons step once per iteration, SAMPLE once per click;
// the left button raises, the right lowers, each value within its limits.
void RunSystemPanel(SystemConstantsPanel& panel);
// The panel's RESET: linear valve, tank volume 15, the controller and gauge
// time constants 12 and the valve's 25, speed 100, sampling time 1; redraws
// the lamps and readouts. These are the panel's defaults, not the start-up
// values. The panel stays open.
void RestoreSystemDefaults(SystemConstantsPanel& panel);

// The limits the panel keeps, in the constants' own units (the time constants
// in simulation steps, ten times what the panel shows); the limits themselves
// are allowed.
struct ConstantLimits {
  double low, high;
};
constexpr ConstantLimits kTankVolumeLimits{1.0, 25.0};
constexpr ConstantLimits kValveTimeLimits{1.0, 200.0};
constexpr ConstantLimits kControllerTimeLimits{1.0, 100.0};
constexpr ConstantLimits kGaugeTimeLimits{1.0, 100.0};
constexpr ConstantLimits kSimSpeedLimits{1.0, 100.0};
constexpr ConstantLimits kSampleTimeLimits{1.0, kMaxSampleTime};

// While the panel is open: its readouts and lamps show the constants and the
// characteristic as they stand (after a change made elsewhere than its
// buttons).
void ShowSystemConstants(const SystemConstantsPanel& panel);

// value + step, then raised to low or cut to high; the limits themselves hold.
double StepWithin(double value, double step, double low, double high);

// SystemPanelOpen, after the faceplate's flag.
void BindSystemPanelValue();
