#include "app/screens.h"

#include <string>

#include "app/help_about.h"
#include "app/program_control.h"
#include "app/schematic.h"
#include "app/startup.h"
#include "archive/file_archive.h"
#include "config/texts.h"
#include "datalogger/plotter.h"
#include "datalogger/report.h"
#include "datalogger/tape_panel.h"
#include "panels/faceplate.h"
#include "panels/system_panel.h"
#include "simulation/plant.h"
#include "ui/dialogs.h"
#include "ui/services.h"

Button AboutButton, HelpButton;
Button InletValveButton, OutletValveButton;
Button LevelButton, StepButton;
Lamp RunLamp;
NumericReadout InletValveReadout, OutletValveReadout;
NumericReadout InflowReadout, OutflowReadout, LevelReadout, ErrorReadout, GaugeReadout;
TankGauge ProcessTank;
MenuBar ProcessMenu, LoggerMenu;
Panel StatusPanel{480, 50, 120, 140, false, {}};

namespace {

// The rows below the work area, which no screen drawing clears and the
// logger screen's time labels reach on the 350-line screen: taken on the way
// to the logger screen and put back on the way out.
SaveUnder BelowWorkArea;

// The valve readouts show whole percent, the status readouts tenths.
constexpr int kValveWidth = 3, kValveDecimals = 0;
constexpr int kStatusWidth = 3, kStatusDecimals = 1;

// The lamp box shared by the process screen's status box and the status
// popup; only their height differs.
void DrawStatusFrame(int bottom) {
  SetColor(Slot(5));
  OutTextXY(521, 64, TxtStatusTitle);
  SetColor(Slot(4));
  OutTextXY(520, 63, TxtStatusTitle);
  SetColor(Slot(1));
  Rectangle(480, 50, 600, bottom);
  Rectangle(482, 52, 598, bottom - 2);
  OutTextXY(520, 78, TxtRunning);
  DrawLamp(RunLamp);
  if (Simulation.Running) LampOn(RunLamp);
}

void DrawStatusBox() {
  SetFillStyle(1, Slot(3));
  Bar(485, 55, 605, 95);
  SetFillStyle(1, Slot(20));
  Bar(480, 50, 600, 90);
  DrawStatusFrame(90);
}

}  // namespace

void InitProcessReadouts() {
  InitReadout(InflowReadout, 486, 100, TxtReadoutInflow, "l/m");
  InitReadout(OutflowReadout, 486, 120, TxtReadoutOutflow, "l/m");
  InitReadout(LevelReadout, 486, 140, TxtReadoutLevel, "  %");
  InitReadout(ErrorReadout, 486, 160, TxtReadoutError, "  %");
  InitReadout(GaugeReadout, 486, 180, TxtReadoutGauge, "  %");
  InitReadout(OutletValveReadout, 420, 320, TxtReadoutOutletValve, "%");
  InitReadout(InletValveReadout, 120, 75, TxtReadoutInletValve, "%");
}

void InitProcessTank() {
  InitTankGauge(ProcessTank, 350, 70, 100, 200, static_cast<std::int16_t>(Slot(27)),
                static_cast<std::int16_t>(Slot(28)));
}

void InitMenus() {
  InitMenuBar(TxtMenuExit, TxtMenuController, TxtMenuRunStop, TxtMenuProject, TxtMenuSystem,
              TxtMenuLogger1, TxtMenuStatus1, TxtMenuGraph, ProcessMenu);
  InitMenuBar(TxtMenuClean, TxtMenuDraw, TxtMenuPlotter, TxtMenuArchive, TxtMenuPrint,
              TxtMenuLogger2, TxtMenuStatus2, TxtMenuProcess, LoggerMenu);
}

void InitProcessWidgets() {
  InitButton(OutletValveButton, "", 395, 303, 10, 20);
  InitButton(InletValveButton, "", 135, 45, 20, 10);
  InitLamp(RunLamp, 500, 73, Slot(37), "");
}

void DrawTitleBar(std::string_view title) {
  InitButton(HelpButton, TxtHelpButton, 579, 0, 60, 10);
  InitButton(AboutButton, TxtAboutButton, 0, 0, 60, 10);
  SetFillStyle(1, Slot(12));
  Bar(0, 0, 639, 10);
  SetTextJustify(kCenterText, kCenterText);
  SetColor(Slot(13));
  OutTextXY(321, 6, title);
  SetColor(Slot(15));
  OutTextXY(320, 5, title);
  DrawButton(AboutButton);
  DrawButton(HelpButton);
  SetColor(Slot(1));
}

void ClockDisplay() {
  const TimeOfDay now = ClockRead();
  SetFillStyle(1, Slot(12));
  Bar(530, 0, 580, 9);
  SetColor(Slot(15));
  OutTextXY(530, 9, std::to_string(now.hour) + ":" + std::to_string(now.minute));
  SetColor(Slot(1));
}

void DisturbancePanel(int a, int b) {
  InitButton(LevelButton, TxtLevelButton, a + 15, b + 25, 80, 17);
  InitButton(StepButton, TxtStepButton, a + 15, b + 45, 80, 17);
  SetFillStyle(1, Slot(3));
  Bar(a, b, a + 125, b + 75);
  SetFillStyle(1, Slot(20));
  Bar(a, b, a + 120, b + 70);
  SetTextJustify(kCenterText, kCenterText);
  SetColor(Slot(5));
  OutTextXY(a + 61, b + 10, TxtDisturbTitle);
  SetColor(Slot(4));
  OutTextXY(a + 60, b + 9, TxtDisturbTitle);
  SetTextJustify(kLeftText, kBottomText);
  SetColor(Slot(1));
  Rectangle(a, b, a + 120, b + 70);
  Rectangle(a + 2, b + 2, a + 118, b + 68);
  DrawButton(StepButton);
  DrawButton(LevelButton);
}

void ShowOutletValveOpening() {
  if (CurrentScreen != kProcessScreen) return;
  ShowReadoutValue(OutletValveReadout, Simulation.OutletValveOpening, kValveWidth, kValveDecimals);
}
void ShowInletValveOpening() {
  if (CurrentScreen != kProcessScreen) return;
  ShowReadoutValue(InletValveReadout, Simulation.InletValveOpening, kValveWidth, kValveDecimals);
}

void SetRunning(bool running) {
  Simulation.Running = running;
  if (CurrentScreen == kProcessScreen || StatusPanel.open) ShowLamp(RunLamp, running);
}

void DrawProcessScreen() {
  InterruptsOff();
  DrawTitleBar(TxtProductSpaced);
  ClearWorkArea();
  SetColor(Slot(1));
  OutTextXY(590, GetMaxY() - 10, "PELTRA");
  ProcessSchematic();
  DrawTankGauge(ProcessTank);
  ShowTankLevel(ProcessTank, Simulation.TankLevel * 2.0);
  DrawReadoutFrame(OutletValveReadout, kValveWidth, kValveDecimals);
  DrawReadoutFrame(InletValveReadout, kValveWidth, kValveDecimals);
  ShowInletValveOpening();
  ShowOutletValveOpening();
  DrawStatusBox();
  DisturbancePanel(480, GetMaxY() - 120);
  DrawMenuBar(ProcessMenu);
  ClockDisplay();
  InterruptsOn();
}

void DrawLoggerScreen() {
  InterruptsOff();
  ClearWorkArea();
  SetColor(Slot(1));
  OutTextXY(590, GetMaxY() - 10, "PELTRA");
  DrawMenuBar(LoggerMenu);
  DrawLoggerGrid();
  // Only the 480-line screen has room for the tape panel beside the plot.
  if (GetGraphMode() == 2) OpenTapePanel();
  ClockDisplay();
  InterruptsOn();
}

void OpenStatusPanel() {
  if (!BeginOpenPanel(StatusPanel)) return;
  DrawShadowedBox(480, 50, 600, 190, 5, 20);
  DrawStatusFrame(190);
  DrawReadoutFrame(InflowReadout, kStatusWidth, kStatusDecimals);
  DrawReadoutFrame(OutflowReadout, kStatusWidth, kStatusDecimals);
  DrawReadoutFrame(LevelReadout, kStatusWidth, kStatusDecimals);
  DrawReadoutFrame(ErrorReadout, kStatusWidth, kStatusDecimals);
  DrawReadoutFrame(GaugeReadout, kStatusWidth, kStatusDecimals);
  ShowReadoutValue(ErrorReadout, Simulation.ControlError, kStatusWidth, kStatusDecimals);
  ShowReadoutValue(InflowReadout, Simulation.InflowRate, kStatusWidth, kStatusDecimals);
  ShowReadoutValue(OutflowReadout, Simulation.OutflowRate, kStatusWidth, kStatusDecimals);
  ShowReadoutValue(LevelReadout, Simulation.TankLevel, kStatusWidth, kStatusDecimals);
  ShowReadoutValue(GaugeReadout, Simulation.GaugeOutput, kStatusWidth, kStatusDecimals);
  SetColor(Slot(1));
  EndOpenPanel();
}

void CloseStatusPanel() {
  if (!ClosePanel(StatusPanel)) return;
  // The saved picture holds the RUNNING lamp as it was when the popup
  // opened; RUN/STOP may have changed it since.
  if (CurrentScreen == kProcessScreen) ShowLamp(RunLamp, Simulation.Running);
}

// ---- the process-screen handler ----

namespace {

void OutletNudgeUp() {
  NudgeUp(Simulation.OutletValveOpening);
  ShowOutletValveOpening();
}
void OutletNudgeDown() {
  NudgeDown(Simulation.OutletValveOpening);
  ShowOutletValveOpening();
}
void InletNudgeUp() {
  NudgeUp(Simulation.InletValveOpening);
  ShowInletValveOpening();
}
void InletNudgeDown() {
  NudgeDown(Simulation.InletValveOpening);
  ShowInletValveOpening();
}
// The level is shown by the next readout refresh.
void LevelNudgeUp() { NudgeUp(Simulation.TankLevel); }
void LevelNudgeDown() { NudgeDown(Simulation.TankLevel); }
void OutletStepUpOnce() {
  OutletStepUp();
  ShowOutletValveOpening();
  WaitForRelease();
}
void OutletStepDownOnce() {
  OutletStepDown();
  ShowOutletValveOpening();
  WaitForRelease();
}

struct ScreenAction {
  const Button* button;
  int mask;
  bool processScreenOnly;
  void (*act)();
};

// In the order they are tested. The buttons do not overlap, so one poll
// matches at most one row.
const ScreenAction kScreenActions[] = {
    {&OutletValveButton, kLeft, true, OutletNudgeUp},
    {&OutletValveButton, kRight, true, OutletNudgeDown},
    {&InletValveButton, kLeft, true, InletNudgeUp},
    {&InletValveButton, kRight, true, InletNudgeDown},
    {&LevelButton, kLeft, true, LevelNudgeUp},
    {&LevelButton, kRight, true, LevelNudgeDown},
    {&StepButton, kLeft, true, OutletStepUpOnce},
    {&StepButton, kRight, true, OutletStepDownOnce},
    {&HelpButton, kLeft, false, HelpBox},
    {&AboutButton, kLeft, false, AboutBox},
};

}  // namespace

void ProcessScreenHandler() {
  PollMouse();
  for (const ScreenAction& row : kScreenActions) {
    if (row.processScreenOnly && CurrentScreen != kProcessScreen) continue;
    if (Mouse.buttons != row.mask || !ButtonHit(*row.button)) continue;
    // A box or a step waits for input of its own; the rows after it must
    // not act on what that input left in the mouse record.
    row.act();
    return;
  }
}

// ---- the menu commands ----

namespace {

void ExitCommand() {
  if (ConfirmBox(TxtLeaving)) {
    QuitRequested = true;
    MenuSelection = 0;
  }
}

void RunStopCommand() { SetRunning(!Simulation.Running); }

void StatusCommand() {
  if (StatusPanel.open) {
    CloseStatusPanel();
  } else {
    OpenStatusPanel();
  }
}

// On the 350-line screen the faceplate and the plotter panel each overlap
// the tape panel. Each puts back only what it covered, and the lower one
// would take clicks meant for the panel lying over it, so the one opened
// closes the other first. The panels hide the pointer, bracket their drawing
// and leave an open one open, a closed one closed themselves.
void ControllerCommand() {
  if (Faceplate.panel.open) {
    CloseFaceplate();
  } else {
    if (PanelsOverlap(Faceplate.panel, TapePanel.panel)) CloseTapePanel();
    OpenFaceplate();
  }
}

void LoggerCommand() {
  if (TapePanel.panel.open) {
    CloseTapePanel();
    return;
  }
  if (PanelsOverlap(Faceplate.panel, TapePanel.panel)) CloseFaceplate();
  if (PanelsOverlap(PlotterPanel.panel, TapePanel.panel)) ClosePlotterPanel();
  OpenTapePanel();
}

// Modal: the main loop waits until OK.
void SystemCommand() {
  OpenSystemPanel();
  RunSystemPanel(SystemPanel);
  CloseSystemPanel();
}

void GraphCommand() {
  HideMouse();
  CloseFaceplate();
  CloseTapePanel();
  CloseStatusPanel();
  TakeSaveUnder(BelowWorkArea, 0, GetMaxY() - 1, GetMaxX(), GetMaxY());
  CurrentScreen = kLoggerScreen;
  DrawLoggerScreen();
  MenuSelection = 0;
  ShowMouse();
  WaitForRelease();
}

void ProcessCommand() {
  HideMouse();
  CloseTapePanel();
  CloseStatusPanel();
  ClosePlotterPanel();
  InterruptsOff();
  RestoreSaveUnder(BelowWorkArea);
  InterruptsOn();
  CurrentScreen = kProcessScreen;
  DrawProcessScreen();
  MenuSelection = 0;
  ShowMouse();
  WaitForRelease();
}

// CLEAN and DRAW paint the grid with its labels, and the curves, over
// (5, 37)-(638, 350): on the 350-line screen the tape panel, shadow and
// all, lies in it.
bool PlotAreaMeetsTapePanel() { return AreaMeetsPanel(5, 37, 638, 350, TapePanel.panel); }

void CleanCommand() {
  if (PlotAreaMeetsTapePanel()) CloseTapePanel();
  CloseStatusPanel();
  ClosePlotterPanel();
  HideMouse();
  InterruptsOff();
  DrawLoggerGrid();
  InterruptsOn();
  ShowMouse();
}

void DrawCommand() {
  if (PlotAreaMeetsTapePanel()) CloseTapePanel();
  CloseStatusPanel();
  ClosePlotterPanel();
  DrawCurves();
}

void PlotterCommand() {
  if (PlotterPanel.panel.open) {
    ClosePlotterPanel();
  } else {
    if (PanelsOverlap(PlotterPanel.panel, TapePanel.panel)) CloseTapePanel();
    OpenPlotterPanel();
  }
}

// A left click (mask 1 at a poll) or Enter. Keys typed before the prompt
// was shown do not answer it.
void WaitForAcknowledgement() {
  while (KeyWaiting()) KeyRead();
  for (;;) {
    NextTick();
    PollMouse();
    if (Mouse.buttons == kLeft) return;
    while (KeyWaiting()) {
      const std::uint8_t key = KeyRead();
      if (key == kEnterKey) return;
      if (key == 0) KeyRead();  // an extended key's scan code is no Enter
    }
  }
}

void PrintCommand() {
  CloseTapePanel();
  CloseStatusPanel();
  ClosePlotterPanel();
  DrawReportGrid();
  PrintReport(ProjectName);
  // The click that chose PRINT may still be held: it must not answer too.
  WaitForRelease();
  WaitForAcknowledgement();
  WaitForRelease();
  HideMouse();
  InterruptsOff();
  DrawTitleBar(TxtProductSpaced);
  DrawLoggerScreen();
  InterruptsOn();
  ShowMouse();
}

struct MenuCommand {
  void (*run)();
  // false: the dispatcher ends the command with MenuSelection 0 and a wait
  // for the release; true: the command ends itself.
  bool endsItself;
};

struct MenuEntry {
  MenuCommand process;
  MenuCommand logger;
};

const MenuEntry kMenuCommands[kMenuEntries] = {
    {{ExitCommand, true}, {CleanCommand, false}},        // EXIT, CLEAN
    {{ControllerCommand, false}, {DrawCommand, false}},  // CONTROLLER, DRAW
    {{RunStopCommand, false}, {PlotterCommand, false}},  // RUN/STOP, PLOTTER
    {{SelectProject, false}, {ArchiveDialog, false}},    // PROJECT, ARCHIVE
    {{SystemCommand, false}, {PrintCommand, false}},     // SYSTEM, PRINT
    {{LoggerCommand, false}, {LoggerCommand, false}},    // LOGGER, LOGGER
    {{StatusCommand, false}, {StatusCommand, false}},    // STATUS, STATUS
    {{GraphCommand, true}, {ProcessCommand, true}},      // GRAPH, PROCESS
};

}  // namespace

void CommandDispatch() {
  if (MenuSelection < 1 || MenuSelection > kMenuEntries) return;
  const MenuEntry& entry = kMenuCommands[MenuSelection - 1];
  const MenuCommand& command = CurrentScreen == kLoggerScreen ? entry.logger : entry.process;
  command.run();
  if (!command.endsItself) {
    MenuSelection = 0;
    WaitForRelease();
  }
}

void BindStatusPanelValue() { BindFlag("StatusPanelOpen", &StatusPanel.open); }
