/*
 * Carries out the command-line jobs on a recorded project file without starting the simulator: CSV
 * export, a summary, or a step analysis. RunFileCommand loads the record through ReadRecording
 * first, and each job then works on its samples and constants. Results go to standard output and
 * failures to standard error, with exit code 2 for a failure and 1 for an analysis that gave
 * nothing usable.
 */
#include "control/file_commands.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "archive/project_file.h"
#include "config/texts.h"

// The whole file must be one record: a longer one is no project file either.
bool ReadRecording(const std::string& path, ProjectRecord& record, std::string& error) {
  std::string bytes, reason;
  // The record size is also the read limit, so an oversized file comes back as kTooLong with its
  // full length unknown; the message below then says "more than" instead of a byte count.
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
  // toupper needs the unsigned char: a negative char, as in a UTF-8 name, would be undefined
  // behaviour.
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == kProjectExtension;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FILE.csv next to FILE: its extension, whatever it is, replaced, or ".csv"
// added when it has none.
std::string CsvPathFor(const std::string& projectPath) {
  // With a slash in the path, the dot counts only if it comes after the last slash and not
  // directly after it: runs/a.b/tank becomes runs/a.b/tank.csv, and runs/tank.old becomes
  // runs/tank.csv.
  const std::size_t slash = projectPath.find_last_of('/');
  const std::size_t dot = projectPath.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? projectPath.substr(0, dot) : projectPath) + ".csv";
}

}  // namespace

int RunFileCommand(const PlatformOptions& options) {
  // English whatever the first parameter says: scripts read these labels.
  FillEnglishTexts();
  static ProjectRecord record;  // large; one is enough
  std::string error;
  const std::string& path = options.commandFile;
  if (!ReadRecording(path, record, error)) return Fail(path + ": " + error);
  const SampleBlock& samples = record.LogBuffer;
  const SystemConstants constants = RecordConstants(record);

  switch (options.fileCommand) {
    case FileCommand::kExportCsv: {
      // The default name can equal the input: a recording called tank.csv yields tank.csv again,
      // which the comparison with path refuses. The extension check also refuses any other project
      // file given as the output.
      const std::string out = options.commandOut.empty() ? CsvPathFor(path) : options.commandOut;
      // A slip of the keyboard must not turn a recording into its own CSV.
      if (out == path || IsProjectFileName(out)) {
        return Fail(out + ": will not write the CSV over a project file");
      }
      if (!WriteBytesToFile(out, RecordingCsv(samples, constants), error)) {
        return Fail("cannot write " + out + ": " + error);
      }
      if (RecordedLength(samples) == 0) {
        std::printf("%s: nothing was recorded; %s holds the header row only\n", path.c_str(),
                    out.c_str());
      } else {
        std::printf("%s\n", out.c_str());
      }
      return 0;
    }
    case FileCommand::kInfo:
      std::fputs(
          RecordingInfo(BaseName(path), samples, constants, RecordCharacteristic(record)).c_str(),
          stdout);
      return 0;
    case FileCommand::kAnalyse: {
      const StepAnalysis a = AnalyseRecording(samples, constants);
      std::printf("%s\n", BaseName(path).c_str());
      for (const std::string& line : AnalysisLines(a)) std::printf("%s\n", line.c_str());
      return a.Usable() ? 0 : 1;
    }
    case FileCommand::kNone:
      break;
  }
  return 0;
}
