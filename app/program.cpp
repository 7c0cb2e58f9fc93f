/*
 * Sets the start values and runs the main loop with the counters that pace it. Each turn lets
 * Modbus writes in for one NextTick, then makes a pass: mouse, menu, panel handlers, a chosen
 * command and CountPass. CountPass logs and steps the model when the pass counters exceed limits
 * taken from Constants. InitialState has to run before the first turn.
 */
#include "app/program.h"

#include <algorithm>
#include <iterator>

#include "app/modbus_map.h"
#include "app/readout_refresh.h"
#include "app/screens.h"
#include "app/startup.h"
#include "archive/file_archive.h"
#include "archive/recovery.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/plotter.h"
#include "datalogger/tape_panel.h"
#include "panels/faceplate.h"
#include "panels/system_panel.h"
#include "simulation/step.h"

std::int16_t LogPassCounter = 0;
std::int16_t StepPassCounter = 0;

std::uint64_t Passes = 0;
std::uint64_t Steps = 0;
std::uint64_t LoggingTicks = 0;

void InitialState() {
  ReadStartDirectory();
  ProjectFileName = "";
  QuitRequested = false;
  Simulation.Running = false;
  RecordingOn = false;
  MenuSelection = 0;
  CurrentScreen = kProcessScreen;
  // The flags are set directly, because the close functions would put back a picture that was
  // never saved.
  Faceplate.panel.open = false;
  TapePanel.panel.open = false;
  StatusPanel.open = false;
  PlotterPanel.panel.open = false;
  InitProcessReadouts();
  InitSystemPanel(SystemPanel, 200, 80, TxtSystemTitle);
  InitProcessTank();
  InitMenus();

  InitFaceplate(Faceplate, 20, 100, TxtControllerTitle);
  // Placed from the bottom edge, so the graphics mode must already be set: a GetMaxY of 479 gives
  // 359, one of 349 gives 229.
  InitTapePanel(TapePanel, 15, GetMaxY() - 120, TxtTapePanelTitle);
  InitPlotterPanel(70, 50, TxtPlotterTitle);

  InitLogger();
  RecoveryReset();  // a fresh tape has nothing unsaved

  SimulationState& s = Simulation;
  SelectValveCharacteristic(ValveCurve::kLinear);
  s.InflowRate = 0.0;
  s.OutflowRate = 0.0;
  s.TankLevel = 1.0;
  s.ControllerOutput = 0.0;
  s.ControlError = 0.0;
  s.OutletValveOpening = 50.0;
  s.InletValveOpening = 100.0;
  s.GaugeOutput = 0.0;
  s.DerivativeSum = 0.0;

  Constants = kStartConstants;
  // Has to precede the drawing, which shows RunLamp.
  InitProcessWidgets();
  DrawProcessScreen();
  InterruptsOn();
  ShowMouse();
}

void ChannelValuesOf(const SimulationState& s, const ControllerSettings& controller,
                     ChannelValues& values) {
  // A value's position is its channel, so reordering these would mix up what a tick records.
  const ChannelValues now = {controller.Setpoint,  s.TankLevel,        s.GaugeOutput,
                             s.ControlError,       s.ControllerOutput, s.InflowRate,
                             s.OutletValveOpening, s.OutflowRate};
  std::copy(std::begin(now), std::end(now), values);
}

void CurrentChannelValues(ChannelValues& values) {
  ChannelValuesOf(Simulation, Controller, values);
}

PassOutcome CountModelPass() {
  // The limits must be exceeded: with StepDivider 4 and SampleTime 2, the step comes on each fifth
  // pass and the logging tick on each ninth.
  return CountPassWith(
      LogPassCounter, StepPassCounter, Constants,
      [](ChannelValues& logged) {
        CurrentChannelValues(logged);
        LoggingTick(logged);
        ++LoggingTicks;
      },
      [] {
        SimulationStep();
        ++Steps;
      });
}

void CountPass() {
  // A level changed by a button therefore shows only after the next step.
  if (CountModelPass().step) ReadoutRefresh();
}

bool MainLoopPass() {
  ++Passes;
  PollMouse();
  MenuHitTest(MenuSelection);
  HandleFaceplate(Faceplate);
  TapePanelHandler();
  PlotterPanelHandler();
  ProcessScreenHandler();
  if (MenuSelection >= 1 && MenuSelection <= kMenuEntries) CommandDispatch();
  // Follows the command, so a sample or step due in this pass already sees what the command
  // changed.
  CountPass();
  return !QuitRequested;
}

bool MainLoopTurn() {
  // Modbus writes land between passes, never inside a command's own loop.
  OpenModbusWrites(true);
  NextTick();
  // Closed before the pass, because a modal command calls NextTick in its own loop and settings
  // must not change under it.
  OpenModbusWrites(false);
  // The clock only while something waits to be kept: an idle pass reads nothing.
  if (RecoveryPending()) RecoveryCheckpoint(WallClockSeconds());
  return MainLoopPass();
}

void MainLoop() {
  while (MainLoopTurn()) {
  }
}

void BindProgramControlValues() {
  BindInt16("CurrentScreen", &CurrentScreen);
  BindInt16("MenuSelection", &MenuSelection);
  BindFlag("QuitRequested", &QuitRequested);
  BindInt16("LogPassCounter", &LogPassCounter);
  BindInt16("StepPassCounter", &StepPassCounter);
}

void BindCountValues() {
  BindUInt64("Passes", &Passes);
  BindUInt64("Steps", &Steps);
  BindUInt64("LoggingTicks", &LoggingTicks);
}
