// The classroom commands: a project file's recording as CSV, its constants
// in plain text, and the figures of its step response.
//
// Run by the program entry instead of the simulator when the command line
// names one (options.fileCommand): nothing is drawn, no state is bound, and
// the return value is the exit code. A file that is not a project file (not
// exactly one record long, unreadable, a directory) and an OUT that cannot be
// written give one line on standard error and 2, with nothing written;
// --analyse of a recording without a usable step says so and gives 1. The
// CSV goes to OUT, or beside the file with its extension replaced by .csv,
// never to the file itself or a name ending .KDZ. The texts are English,
// whatever the language switch: scripts read them.
#pragma once

#include <string>

#include "archive/project_file.h"
#include "ui/services.h"

int RunFileCommand(const PlatformOptions& options);
