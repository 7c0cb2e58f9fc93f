#include "app/file_commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "archive/project_file.h"
#include "assignment/assignment.h"
#include "assignment/grade_report.h"
#include "assignment/grading.h"
#include "config/texts.h"
#include "ui/files.h"

namespace {

int Fail(const std::string& line) {
  std::fprintf(stderr, "korvidaz: %s\n", line.c_str());
  return 2;
}

bool IsProjectFileName(const std::string& path) {
  if (path.size() < kProjectExtension.size()) return false;
  std::string extension = path.substr(path.size() - kProjectExtension.size());
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == kProjectExtension;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FILE.csv next to FILE: its extension, whatever it is, replaced, or ".csv"
// added when it has none. A name that begins with its only full stop is a
// hidden file's, not an extension.
std::string CsvPathFor(const std::string& projectPath) {
  std::string_view stem = WithoutExtension(projectPath);
  if (stem.empty() || stem.back() == '/') stem = projectPath;
  return std::string(stem) + ".csv";
}

// The same file, whatever the names and links that lead to it.
bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity first, second;
  return IdentifyFile(a, first) && IdentifyFile(b, second) && first == second;
}

// A slip of the keyboard must not turn a recording into its own CSV, nor a
// link lead the CSV over another recording.
bool WouldReplaceAProjectFile(const std::string& out, const std::string& projectPath) {
  std::string target, error;
  return SameFile(out, projectPath) || IsProjectFileName(out) ||
         (FileWriteTarget(out, target, error) && IsProjectFileName(target));
}

// One file's command; out is --export-csv's OUT (empty: beside the file),
// name what --analyse and --info call the file.
// The teacher's two commands, which read an assignment instead of a
// project file.
int RunAssignmentCommand(const FileCommandOptions& options, const Assignment& assignment) {
  if (options.fileCommand == FileCommand::kPlantOf) {
    std::fputs(PlantText(assignment, options.student).c_str(), stdout);
    return 0;
  }
  const std::string out =
      options.gradeOut.empty() ? options.gradeDir + "/grades" : options.gradeOut;
  std::vector<GradeRow> rows;
  std::string error;
  if (!GradeClass(assignment, options.gradeDir, out, rows, error)) {
    return Fail(EchoText(options.gradeDir) + ": " + error);
  }
  if (!WriteGradeOutputs(assignment, rows, out, error)) return Fail(error);
  int notGraded = 0;
  for (const GradeRow& r : rows) {
    if (r.status == GradeStatus::kGraded) continue;
    ++notGraded;
    std::fprintf(stderr, "korvidaz: %s: %s: %s\n", EchoText(r.student).c_str(),
                 StatusWord(r.status), r.reason.c_str());
  }
  std::printf("%s: %zu folders, %zu graded\n", EchoText(out).c_str(), rows.size(),
              rows.size() - static_cast<std::size_t>(notGraded));
  return notGraded > 0 ? 1 : 0;
}

// The graded figures of a recording against the assignment's goals.
int PrintGoals(const Assignment& assignment, const SampleBlock& samples,
               const SystemConstants& constants) {
  const ResponseFigures graded =
      GradedResponse(assignment, samples, RecordedLength(samples), SecondsPerSample(constants));
  // The title whole, as the teacher wrote it; only what would drive the
  // terminal is left out.
  std::string title = assignment.title;
  for (char& c : title) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  std::printf("\n%s\n", title.c_str());
  if (!graded.found) {
    std::printf("%s\n", graded.why.c_str());
    return 1;
  }
  for (const std::string& line : GoalLines(assignment, graded)) std::printf("%s\n", line.c_str());
  return 0;
}

int RunOne(const FileCommandOptions& options, const std::string& path, const std::string& out,
           const std::string& name, const Assignment* assignment) {
  static ProjectRecord record;  // large; one is enough
  std::string error;
  const std::string shown = EchoText(path);
  if (!ReadRecording(path, record, error)) return Fail(shown + ": " + error);
  const SampleBlock& samples = record.LogBuffer;
  const SystemConstants constants = RecordConstants(record);

  switch (options.fileCommand) {
    case FileCommand::kExportCsv: {
      const std::string target = out.empty() ? CsvPathFor(path) : out;
      const std::string outShown = EchoText(target);
      if (WouldReplaceAProjectFile(target, path)) {
        return Fail(outShown + ": will not write the CSV over a project file");
      }
      if (!WriteBytesToFile(target, RecordingCsv(samples, constants), error)) {
        return Fail("cannot write " + outShown + ": " + error);
      }
      if (RecordedLength(samples) == 0) {
        std::printf("%s: nothing was recorded; %s holds the header row only\n", shown.c_str(),
                    outShown.c_str());
      } else {
        std::printf("%s\n", outShown.c_str());
      }
      return 0;
    }
    case FileCommand::kInfo:
      std::fputs(RecordingInfo(name, samples, constants, RecordCharacteristic(record)).c_str(),
                 stdout);
      return 0;
    case FileCommand::kAnalyse: {
      AnalysisRequest request;
      request.characteristic = RecordCharacteristic(record);
      request.step = options.analyseStep;
      request.overshoot = options.analyseOvershoot;
      const StepAnalysis a = AnalyseRecording(samples, constants, request);
      std::printf("%s\n", name.c_str());
      for (const std::string& line : AnalysisLines(a)) std::printf("%s\n", line.c_str());
      const int goals = assignment != nullptr ? PrintGoals(*assignment, samples, constants) : 0;
      return a.Trouble() ? 1 : goals;
    }
    case FileCommand::kNone:
    case FileCommand::kPlantOf:
    case FileCommand::kGrade:
      break;
  }
  return 0;
}

// Each file in turn (a teacher types *.KDZ), the exit code the worst of
// theirs. --export-csv's one word after the file that names no project file
// is OUT; with several files each CSV goes beside its file.
int RunCommand(const FileCommandOptions& options) {
  // English whatever the first parameter says: scripts read these labels.
  FillEnglishTexts();
  Assignment assignment;
  if (!options.assignmentPath.empty()) {
    std::string error;
    if (!ReadAssignment(options.assignmentPath, assignment, error)) return Fail(error);
  }
  if (options.fileCommand == FileCommand::kPlantOf || options.fileCommand == FileCommand::kGrade) {
    return RunAssignmentCommand(options, assignment);
  }
  const Assignment* under = options.assignmentPath.empty() ? nullptr : &assignment;
  std::vector<std::string> files{options.commandFile};
  std::string out;
  const bool exporting = options.fileCommand == FileCommand::kExportCsv;
  for (const std::string& word : options.commandMore) {
    if (exporting && !IsProjectFileName(word)) {
      if (options.commandMore.size() > 1) {
        return Fail(EchoText(word) +
                    ": OUT goes with one file; several are each exported beside themselves");
      }
      out = word;
    } else {
      files.push_back(word);
    }
  }
  int worst = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // One file is named as before; several by the path given, which tells
    // RUN1.KDZ of one class from another's.
    const std::string name = EchoText(files.size() == 1 ? BaseName(files[i]) : files[i]);
    if (i > 0 && !exporting) std::printf("\n");
    worst = std::max(worst, RunOne(options, files[i], out, name, under));
  }
  return worst;
}

FileCommandOptions commandLine;
bool stepGiven = false;       // --step, which only --analyse takes
bool overshootGiven = false;  // and --overshoot
bool outGiven = false;        // --out, which only --grade takes

// The file, then every word up to the next option: more files, or
// --export-csv's OUT.
bool ReadFileCommand(FileCommand command, std::string_view value, OptionWords& words) {
  commandLine.fileCommand = command;
  commandLine.commandFile = std::string(value);
  while (const char* word = words.TakeUnlessOption()) commandLine.commandMore.emplace_back(word);
  return true;
}

constexpr ProgramOption kFileCommandOptions[] = {
    // --export-csv FILE [OUT | FILE...]
    {"--export-csv", true, true,
     [](std::string_view v, OptionWords& words, std::string&) {
       return ReadFileCommand(FileCommand::kExportCsv, v, words);
     }},
    {"--info", true, true,
     [](std::string_view v, OptionWords& words, std::string&) {
       return ReadFileCommand(FileCommand::kInfo, v, words);
     }},
    {"--analyse", true, true,
     [](std::string_view v, OptionWords& words, std::string&) {
       return ReadFileCommand(FileCommand::kAnalyse, v, words);
     }},
    // --analyse FILE --step S: the setpoint step its settings are checked on.
    {"--step", true, false,
     [](std::string_view v, OptionWords&, std::string& error) {
       double step = 0.0;
       const char* end = v.data() + v.size();
       auto [ptr, ec] = std::from_chars(v.data(), end, step);
       if (ec == std::errc() && ptr == end && std::fabs(step) >= 0.5 && std::fabs(step) <= 50.0) {
         commandLine.analyseStep = step;
         return stepGiven = true;
       }
       error = "--step needs a setpoint step of 0.5 to 50 % (or -0.5 to -50), not \"" +
               EchoText(v) + "\"";
       return false;
     }},
    // --analyse FILE --overshoot P: the most overshoot the settings may give.
    {"--overshoot", true, false,
     [](std::string_view v, OptionWords&, std::string& error) {
       double overshoot = 0.0;
       const char* end = v.data() + v.size();
       auto [ptr, ec] = std::from_chars(v.data(), end, overshoot);
       if (ec == std::errc() && ptr == end && overshoot >= 0.0 && overshoot <= 50.0) {
         commandLine.analyseOvershoot = overshoot;
         return overshootGiven = true;
       }
       error = "--overshoot needs an overshoot of 0 to 50 %, not \"" + EchoText(v) + "\"";
       return false;
     }},
    // --assignment FILE: a run, --analyse or --plant-of under it.
    {"--assignment", true, false,
     [](std::string_view v, OptionWords&, std::string&) {
       commandLine.assignmentPath = std::string(v);
       return true;
     }},
    {"--plant-of", true, true,
     [](std::string_view v, OptionWords&, std::string&) {
       commandLine.fileCommand = FileCommand::kPlantOf;
       commandLine.student = std::string(v);
       return true;
     }},
    {"--grade", true, true,
     [](std::string_view v, OptionWords& words, std::string& error) {
       const char* dir = words.TakeUnlessOption();
       if (dir == nullptr) {
         error = "--grade needs an assignment FILE and a DIR of the class's folders";
         return false;
       }
       commandLine.fileCommand = FileCommand::kGrade;
       commandLine.assignmentPath = std::string(v);
       commandLine.gradeDir = dir;
       return true;
     }},
    {"--out", true, false,
     [](std::string_view v, OptionWords&, std::string&) {
       commandLine.gradeOut = std::string(v);
       return outGiven = true;
     }},
};

}  // namespace

ProgramOptions FileCommandOptionTable() {
  ProgramOptions table;
  table.begin = std::begin(kFileCommandOptions);
  table.end = std::end(kFileCommandOptions);
  table.reset = [] {
    commandLine = FileCommandOptions{};
    stepGiven = overshootGiven = outGiven = false;
  };
  table.check = [](std::string& error) {
    for (const auto& [given, name] :
         {std::pair{stepGiven, "--step"}, std::pair{overshootGiven, "--overshoot"}}) {
      if (given && commandLine.fileCommand != FileCommand::kAnalyse) {
        error = std::string(name) + " is for --analyse only";
        return false;
      }
    }
    const FileCommand c = commandLine.fileCommand;
    if (outGiven && c != FileCommand::kGrade) {
      error = "--out is for --grade only";
      return false;
    }
    if (c == FileCommand::kPlantOf && commandLine.assignmentPath.empty()) {
      error = "--plant-of needs --assignment FILE";
      return false;
    }
    if (!commandLine.assignmentPath.empty() &&
        (c == FileCommand::kExportCsv || c == FileCommand::kInfo)) {
      error = std::string(c == FileCommand::kInfo ? "--info" : "--export-csv") +
              " cannot be combined with --assignment";
      return false;
    }
    return true;
  };
  return table;
}

const FileCommandOptions& FileCommandLine() { return commandLine; }

// Paths reach the terminal as every other echoed input does: escaped and
// cut, on either stream.
int RunFileCommand(const FileCommandOptions& options) {
  return PlatformFinishOutput(RunCommand(options));
}
