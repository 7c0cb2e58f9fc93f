// korvidaz: the simulator's entry point.

#include "app/assignment_run.h"
#include "app/file_commands.h"
#include "app/modbus_map.h"
#include "app/model_bindings.h"
#include "app/program.h"
#include "app/screens.h"
#include "app/startup.h"
#include "archive/file_archive.h"
#include "archive/incoming_file.h"
#include "archive/project_file.h"
#include "archive/recovery.h"
#include "config/colours.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/plotter.h"
#include "datalogger/tape_panel.h"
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

}  // namespace

int main(int argc, char** argv) {
  const PlatformOptions options = ParsePlatformOptions(argc, argv);
  if (options.fileCommand != FileCommand::kNone) return RunFileCommand(options);
  if (!ReadRunAssignment(options)) return 2;
  BindStateValues();
  PlatformCheckIncomingFiles(CheckIncomingFile);
  // However the program ends, an unsaved recording is kept.
  PlatformAtEnd(RecoveryAtEnd);
  InstallModbusMap();
  StartUp(argc, argv, options);
  InitialState();
  SelectProject();
  StartAssignment();
  MainLoop();
  Shutdown();
}
