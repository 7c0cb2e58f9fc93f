// The option reader on any command line (the input's NUL-separated words):
// what it accepts is in range, and every refusal is one short line with
// nothing raw from the input in it. It runs in an empty directory of its own
// holding a script, a FIFO and a directory, and every '/' in a word becomes
// '_', so a --script value can only name what is there.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "fuzz/checks.h"
#include "platform/files/write_file.h"
#include "platform/options.h"

namespace {

char dir[] = "/tmp/korvidaz-fuzz-options-XXXXXX";

void RemoveDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
  std::atexit(RemoveDirectory);
  std::string error;
  if (!WriteBytesToFile("s.kzs", "wait 1\n", error)) std::abort();
  mkfifo("fifo", 0600);
  mkdir("d", 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"korvidaz"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c == '/' ? '_' : c;
    }
  }
  if (words.size() < 64) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  PlatformOptions options;
  std::string error;
  switch (ReadPlatformOptions(static_cast<int>(words.size()), argv.data(), options, error,
                              FileCommandOptionTable())) {
    case OptionsOutcome::kBad:
      CheckErrorLine(error);
      break;
    case OptionsOutcome::kRun:
      if (options.scale < 0 || options.scale > 25) std::abort();
      if (!std::isfinite(options.passRate) || options.passRate < 0.1) std::abort();
      if (const double step = FileCommandLine().analyseStep;
          !(std::fabs(step) >= 0.5 && std::fabs(step) <= 50.0))
        std::abort();
      if (const double overshoot = FileCommandLine().analyseOvershoot;
          !(overshoot >= 0.0 && overshoot <= 50.0))
        std::abort();
      if (options.headless && (!options.scriptText || *options.scriptText != "wait 1\n"))
        std::abort();
      break;
    case OptionsOutcome::kHelp:
    case OptionsOutcome::kVersion:
      break;
  }
  return 0;
}
