#include "app/file_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "archive/project_file.h"
#include "assignment/assignment.h"
#include "assignment/grade_report.h"
#include "assignment/grading.h"
#include "config/texts.h"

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
int RunAssignmentCommand(const PlatformOptions& options, const Assignment& assignment) {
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

int RunOne(const PlatformOptions& options, const std::string& path, const std::string& out,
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
int RunCommand(const PlatformOptions& options) {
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
                    ": OUT goes with one file; several are each exported "
                    "beside themselves");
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

}  // namespace

// Paths reach the terminal as every other echoed input does: escaped and
// cut, on either stream.
int RunFileCommand(const PlatformOptions& options) {
  return PlatformFinishOutput(RunCommand(options));
}
