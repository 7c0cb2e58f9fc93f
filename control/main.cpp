// korvidaz: the simulator's entry point.

#include "archive/file_archive.h"
#include "archive/project_file.h"
#include "config/colours.h"
#include "config/texts.h"
#include "control/file_commands.h"
#include "control/model_bindings.h"
#include "control/program.h"
#include "control/screens.h"
#include "control/startup.h"
#include "logging/logger.h"
#include "logging/plotter.h"
#include "logging/tape_panel.h"
#include "panels/faceplate.h"
#include "panels/system_panel.h"
#include "simulation/controller.h"
#include "ui/services.h"

namespace {

// The state file lists its keys in this order.
void BindStateValues() {
  BindProgramControlValues();
  BindStartupValues();
  BindArchiveValues();
  BindLanguageValue();
  BindScreenValues();
  BindPlatformValues();
  BindCountValues();
  BindSimulationValues();
  BindSystemConstantValues();
  BindControllerValues();
  BindLoggerValues();
  BindFaceplateValues();
  BindSystemPanelValue();
  BindTapePanelValue();
  BindPlotterPanelValue();
  BindStatusPanelValue();
  BindColourTableValue();
}

// A file brought in from outside (the browser page's upload) must hold a
// project record.
bool HoldsProjectRecord(std::string_view bytes, std::string& reason) {
  ProjectRecord record;
  return DecodeProjectRecord(bytes, record, reason);
}

}  // namespace

int main(int argc, char** argv) {
  const PlatformOptions options = ParsePlatformOptions(argc, argv);
  if (options.fileCommand != FileCommand::kNone) return RunFileCommand(options);
  BindStateValues();
  PlatformCheckIncomingFiles(HoldsProjectRecord);
  StartUp(argc, argv, options);
  InitialState();
  SelectProject();
  MainLoop();
  Shutdown();
}
