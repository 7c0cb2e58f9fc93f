// korvidaz: the simulator's entry point.

#include "config/colours.h"
#include "config/texts.h"
#include "control/program.h"
#include "control/screens.h"
#include "control/startup.h"
#include "logging/logger.h"
#include "logging/plotter.h"
#include "panels/faceplate.h"
#include "simulation/controller.h"
#include "ui/services.h"

namespace {

// The state file lists its keys in this order.
void BindStateValues() {
  BindProgramControlValues();
  BindStartupValues();
  BindLanguageValue();
  BindScreenValues();
  BindPlatformValues();
  BindCountValues();
  BindSimulationValues();
  BindSystemConstantValues();
  BindControllerValues();
  BindLoggerValues();
  BindFaceplateValues();
  BindPlotterPanelValue();
  BindStatusPanelValue();
  BindColourTableValue();
}

}  // namespace

int main(int argc, char** argv) {
  const PlatformOptions options = ParsePlatformOptions(argc, argv);
  BindStateValues();
  StartUp(argc, argv, options);
  InitialState();
  MainLoop();
  Shutdown();
}
