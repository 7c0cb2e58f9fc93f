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
// --assignment FILE goes with a run on the screen, --analyse or --plant-of
// NAME (the teacher's view of a student's plant); --grade FILE DIR [--out
// REPORTDIR] grades a class (assignment/grading.h).
enum class FileCommand { kNone, kExportCsv, kInfo, kAnalyse, kPlantOf, kGrade };
struct FileCommandOptions {
  FileCommand fileCommand = FileCommand::kNone;
  std::string commandFile;
  std::vector<std::string> commandMore;
  double analyseStep = 10.0;
  double analyseOvershoot = 10.0;
  std::string assignmentPath;
  std::string student;   // --plant-of NAME
  std::string gradeDir;  // --grade FILE DIR (FILE is assignmentPath)
  std::string gradeOut;  // --out REPORTDIR; empty: DIR/grades
};
// The commands' options for the platform's reader (ParsePlatformOptions);
// what it read of them is FileCommandLine.
ProgramOptions FileCommandOptionTable();
const FileCommandOptions& FileCommandLine();

int RunFileCommand(const FileCommandOptions& options);
