// korvidaz: the simulator's entry point.

#include "app/assignment_run.h"
#include "app/file_commands.h"
#include "app/modbus_map.h"
#include "app/model_bindings.h"
#include "app/program.h"
#include "app/screens.h"
#include "app/startup.h"
#include "app/state_bindings.h"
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

// Takes the program from its options to shutdown. A file command returns its own result, and a
// failed assignment read returns 2, both before values are bound or StartUp runs. InitialState
// blanks ProjectFileName and resets the model, so it comes before SelectProject. MainLoop returns
// once QuitRequested is set, and Shutdown follows.
int main(int argc, char** argv) {
  const PlatformOptions options = ParsePlatformOptions(argc, argv, FileCommandOptionTable());
  if (options.command) return RunFileCommand(FileCommandLine());
  if (!ReadRunAssignment(FileCommandLine().assignmentPath)) return 2;
  BindStateValues();
  PlatformCheckIncomingFiles(CheckIncomingFile);
  // However the program ends, an unsaved recording is kept.
  PlatformAtEnd(RecoveryAtEnd);
  WatchProjectFiles({RecoveryBeforeLoad, RecoveryLoaded, RecoverySaved});
  // Installing before the loop lets reads be answered early, while writes stay refused until the
  // first tick.
  InstallModbusMap();
  StartUp(argc, argv, options);
  InitialState();
  SelectProject();
  StartAssignment();
  MainLoop();
  Shutdown();
}
