// The classroom commands: a project file's recording as CSV, its constants
// in plain text, and the figures of its step response.
//
// Run by the program entry instead of the simulator when the command line
// names one (PlatformOptions::command): nothing is drawn, no state is bound, and
// the return value is the exit code. Several files are done each in turn,
// the exit code the worst of theirs. A file that is not a project file (not
// exactly one record long, unreadable, a directory) and an OUT that cannot be
// written give one line on standard error and 2, with nothing written;
// --analyse of a recording that gives no settings to type in says why and
// gives 1. The
// CSV goes to OUT, or beside the file with its extension replaced by .csv,
// never to the file itself or a name ending .KDZ. The texts are English,
// whatever the language switch: scripts read them.
#pragma once

#include <string>
#include <vector>

#include "archive/project_file.h"
#include "ui/services.h"

// What the command line named: the command, its project file, the words
// after it up to the next option (more files, or --export-csv's OUT: the
// command tells them apart), --analyse --step S, the setpoint step in % the
// settings are checked on, and --overshoot P, the most overshoot in % they
// may give.
enum class FileCommand { kNone, kExportCsv, kInfo, kAnalyse };
struct FileCommandOptions {
  FileCommand fileCommand = FileCommand::kNone;
  std::string commandFile;
  std::vector<std::string> commandMore;
  double analyseStep = 10.0;
  double analyseOvershoot = 10.0;
};
// The commands' options for the platform's reader (ParsePlatformOptions);
// what it read of them is FileCommandLine.
ProgramOptions FileCommandOptionTable();
const FileCommandOptions& FileCommandLine();

int RunFileCommand(const FileCommandOptions& options);

// A whole file as one project record, or false with the commands' reason
// ("cannot read it: ...", "not a project file: ..."); the Python module's
// load gives the same.
bool ReadRecording(const std::string& path, ProjectRecord& record, std::string& error);
