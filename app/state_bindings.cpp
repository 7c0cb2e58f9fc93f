/*
 * Builds the state table by calling one binding function per group of values, in a fixed sequence.
 */
#include "app/state_bindings.h"

#include "app/model_bindings.h"
#include "app/program.h"
#include "app/screens.h"
#include "app/startup.h"
#include "archive/file_archive.h"
#include "config/colours.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/plotter.h"
#include "datalogger/tape_panel.h"
#include "panels/faceplate.h"
#include "panels/system_panel.h"
#include "ui/services.h"

// Moving a call moves its keys in the state file. The start-up values belong directly between
// program control and archive, and the status panel closes the run of panel flags.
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
