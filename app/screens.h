// The two screens and their commands.
//
// The process screen (CurrentScreen 1: schematic, tank, valve and
// disturbance controls, status box) and the logger screen (CurrentScreen 2:
// the plot area) share the title bar with ABOUT, HELP and the clock, and a
// menu bar of eight entries. ProcessScreenHandler and CommandDispatch run
// once per main-loop pass; everything else is drawing called from them or
// from start-up.
//
// Program-wide values owned here (filled by InitProcessWidgets at start-up,
// the title-bar and disturbance buttons each time they are drawn):
//   AboutButton, HelpButton, InletValveButton, OutletValveButton,
//   LevelButton, StepButton, RunLamp, the seven readouts below, the
//   process tank gauge, ProcessMenu and LoggerMenu, StatusPanel (its open
//   flag the state file's StatusPanelOpen).
#pragma once

#include <string_view>

#include "ui/controls.h"

extern Button AboutButton, HelpButton;
extern Button InletValveButton, OutletValveButton;
extern Button LevelButton, StepButton;
extern Lamp RunLamp;
extern NumericReadout InletValveReadout, OutletValveReadout;
extern NumericReadout InflowReadout, OutflowReadout, LevelReadout, ErrorReadout, GaugeReadout;
extern TankGauge ProcessTank;
extern MenuBar ProcessMenu, LoggerMenu;
extern Panel StatusPanel;

// The seven readouts, the tank gauge and the two menu bars, after the texts
// and colours are loaded. Called once by the initial state.
void InitProcessReadouts();
void InitProcessTank();
void InitMenus();
// The valve hit zones and the RUNNING lamp (off). Called once by the
// initial state.
void InitProcessWidgets();

// The red strip along the top with the title centred, ABOUT at the left and
// HELP at the right. Leaves the drawing colour at slot 1.
void DrawTitleBar(std::string_view title);
// The time of day as H:M without leading zeros at the right of the title
// bar. Only the screen drawings call it; it is not kept current.
void ClockDisplay();
// The whole process screen. Callers hide the cursor around it.
void DrawProcessScreen();
// The logger screen's work area and menu, below an unchanged title bar.
void DrawLoggerScreen();
// The "DISTURB" panel with its LEVEL+/- and STEP +/- buttons at (a, b).
void DisturbancePanel(int a, int b);

// The status popup at (480, 50), its face 120 × 140, with the five live
// readouts, on either screen: OpenStatusPanel does nothing while it is open
// (BeginOpenPanel, ui/controls.h), CloseStatusPanel is ClosePanel, then the
// RUNNING lamp as it stands now on the process screen.
void OpenStatusPanel();
void CloseStatusPanel();

// The valve readouts show the openings as they stand, on the process screen.
void ShowOutletValveOpening();
void ShowInletValveOpening();
// RUN or STOP; the RUNNING lamp follows wherever it is on screen (the
// process screen's status box, the status popup on either screen).
void SetRunning(bool running);

// Main loop, once per pass: valve and level nudges while a button is held
// on the process screen, one outlet step per click, ABOUT and HELP on both
// screens. Polls the mouse itself.
void ProcessScreenHandler();
// Main loop, once per pass while MenuSelection is 1..8: runs that entry of
// the current screen's menu. Every command leaves MenuSelection at 0.
void CommandDispatch();

// State file: StatusPanelOpen, last of the panel flags.
void BindStatusPanelValue();
