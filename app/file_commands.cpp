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
#include "config/texts.h"
#include "ui/files.h"

// The whole file must be one record: a longer one is no project file either.
bool ReadRecording(const std::string& path, ProjectRecord& record, std::string& error) {
  std::string bytes, reason;
  const FileRead read = ReadRegularFile(path, kProjectRecordSize, bytes, reason);
  if (read == FileRead::kNotRegular) reason = "not a regular file";
  if (read != FileRead::kRead && read != FileRead::kTooLong) {
    error = "cannot read it: " + reason;
    return false;
  }
  if (read == FileRead::kTooLong || bytes.size() != kProjectRecordSize) {
    error = "not a project file: " +
            (read == FileRead::kTooLong ? std::string("more than")
                                        : std::to_string(bytes.size()) + " bytes, not") +
            " " + std::to_string(kProjectRecordSize) + " bytes";
    return false;
  }
  return DecodeProjectRecord(bytes, record, error);
}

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
int RunOne(const FileCommandOptions& options, const std::string& path, const std::string& out,
           const std::string& name) {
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
      return a.Trouble() ? 1 : 0;
    }
    case FileCommand::kNone:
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
    worst = std::max(worst, RunOne(options, files[i], out, name));
  }
  return worst;
}

FileCommandOptions commandLine;
bool stepGiven = false;       // --step, which only --analyse takes
bool overshootGiven = false;  // and --overshoot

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
};

}  // namespace

ProgramOptions FileCommandOptionTable() {
  ProgramOptions table;
  table.begin = std::begin(kFileCommandOptions);
  table.end = std::end(kFileCommandOptions);
  table.reset = [] {
    commandLine = FileCommandOptions{};
    stepGiven = overshootGiven = false;
  };
  table.check = [](std::string& error) {
    for (const auto& [given, name] :
         {std::pair{stepGiven, "--step"}, std::pair{overshootGiven, "--overshoot"}}) {
      if (given && commandLine.fileCommand != FileCommand::kAnalyse) {
        error = std::string(name) + " is for --analyse only";
        return false;
      }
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
