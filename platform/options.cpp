#include "platform/options.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/headless/script.h"
#include "platform/help_text.h"
#include "platform/screen/graphics.h"
#include "platform/text/echo_text.h"
#include "platform/window.h"

namespace {

bool ParseWhole(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Slower than this a tick would outlast any lesson (1e-300 would wait for
// ever on the first tick).
constexpr double kLowestPassRate = 0.1;

bool ParsePassRate(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value) && value >= kLowestPassRate;
}

// [HOST:]PORT, an IPv6 address in brackets: [::1]:5020. The host is
// checked when the port is opened.
bool ParseModbusAddress(std::string_view text, std::string& host, int& port) {
  std::string_view portText = text;
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos || close == 1) return false;
    host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    if (colon == 0 || text.substr(0, colon).find(':') != std::string_view::npos) return false;
    host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
  }
  return ParseWhole(portText, port) && port >= 1 && port <= 65535;
}

// Only a word beginning with "--" is an option; any other word is left to
// the program (the first one may be the language switch) or ignored.
bool IsOption(std::string_view arg) { return arg.starts_with("--"); }

// Where the reader stands: what the options said so far.
struct Reading {
  PlatformOptions& options;
  int argc;
  const char* const* argv;
  int i = 0;  // the option being read; its action may take more words
  bool help = false, version = false, scriptGiven = false;
  const char* screenOption = nullptr;  // the last option that needs the screen
  const char* command = nullptr;       // the program's command named
};

// What an option may stand with: the options of a run on the screen, the
// program's commands (which stand alone) and the ones that go with anything.
enum class OptionKind { kScreen, kCommand, kAny };

using OptionAction = bool (*)(Reading& r, std::string_view value, std::string& error);

struct OptionEntry {
  std::string_view name;
  bool takesValue;
  OptionKind kind;
  OptionAction apply;
};

// No window system makes a window wider than this; a larger scale would
// also overflow the window's size in pixels.
constexpr int kWidestWindow = 16384;
constexpr int kMostScale = kWidestWindow / kScreenWidth;

// A day: beyond it a silent client may as well never be closed (0).
constexpr double kMostIdleSeconds = 86400.0;

constexpr OptionEntry kOptions[] = {
    {"--headless", false, OptionKind::kScreen,
     [](Reading& r, std::string_view, std::string&) { return r.options.headless = true; }},
    {"--script", true, OptionKind::kScreen,
     [](Reading& r, std::string_view v, std::string&) {
       r.options.scriptPath = std::string(v);
       return r.scriptGiven = true;
     }},
    {"--ega", false, OptionKind::kScreen,
     [](Reading& r, std::string_view, std::string&) { return r.options.ega = true; }},
    {"--scale", true, OptionKind::kScreen,
     [](Reading& r, std::string_view v, std::string& error) {
       if (ParseWhole(v, r.options.scale) && r.options.scale >= 1 && r.options.scale <= kMostScale)
         return true;
       error = "--scale needs a whole number from 1 to " + std::to_string(kMostScale) + ", not \"" +
               EchoText(v) + "\"";
       return false;
     }},
    {"--pass-rate", true, OptionKind::kScreen,
     [](Reading& r, std::string_view v, std::string& error) {
       if (ParsePassRate(v, r.options.passRate)) return r.options.passRateGiven = true;
       error = "--pass-rate needs a number of ticks per second, at least 0.1, not \"" +
               EchoText(v) + "\"";
       return false;
     }},
    {"--printer", true, OptionKind::kScreen,
     [](Reading& r, std::string_view v, std::string&) {
       r.options.printerPath = std::string(v);
       return true;
     }},
    {"--modbus", true, OptionKind::kScreen,
     [](Reading& r, std::string_view v, std::string& error) {
       if (ParseModbusAddress(v, r.options.modbusHost, r.options.modbusPort)) return true;
       error =
           "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \"" + EchoText(v) + "\"";
       return false;
     }},
    {"--modbus-idle", true, OptionKind::kScreen,
     [](Reading& r, std::string_view v, std::string& error) {
       double seconds = 0.0;
       const char* end = v.data() + v.size();
       auto [ptr, ec] = std::from_chars(v.data(), end, seconds);
       if (ec == std::errc() && ptr == end && seconds >= 0.0 && seconds <= kMostIdleSeconds) {
         r.options.modbusIdleSeconds = seconds;
         return true;
       }
       error = "--modbus-idle needs a number of seconds from 0 (never) to " +
               std::to_string(static_cast<int>(kMostIdleSeconds)) + ", not \"" + EchoText(v) + "\"";
       return false;
     }},
    {"--help", false, OptionKind::kAny,
     [](Reading& r, std::string_view, std::string&) { return r.help = true; }},
    {"--version", false, OptionKind::kAny,
     [](Reading& r, std::string_view, std::string&) { return r.version = true; }},
};

const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& e : kOptions) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const ProgramOption* FindProgramOption(const ProgramOptions& program, std::string_view name) {
  for (const ProgramOption* o = program.begin; o != program.end; ++o) {
    if (o->name == name) return o;
  }
  return nullptr;
}

// One option's kind and value; false with the line naming the fault.
bool ReadValue(Reading& r, OptionKind kind, bool takesValue, std::string_view& value,
               std::string& error) {
  const char* arg = r.argv[r.i];
  if (kind == OptionKind::kCommand) {
    if (r.command != nullptr) {
      error = std::string(arg) + " cannot be combined with " + r.command;
      return false;
    }
    r.command = arg;
  }
  if (kind == OptionKind::kScreen) r.screenOption = arg;
  if (takesValue) {
    if (r.i + 1 >= r.argc || r.argv[r.i + 1][0] == '\0') {
      error = std::string(arg) + " needs a value";
      return false;
    }
    value = r.argv[++r.i];
  }
  return true;
}

bool ReadOption(Reading& r, const ProgramOptions& program, std::string_view arg,
                std::string& error) {
  std::string_view value;
  if (const OptionEntry* entry = FindOption(arg)) {
    return ReadValue(r, entry->kind, entry->takesValue, value, error) &&
           entry->apply(r, value, error);
  }
  if (const ProgramOption* option = FindProgramOption(program, arg)) {
    OptionWords words(r.argc, r.argv, r.i);
    return ReadValue(r, option->command ? OptionKind::kCommand : OptionKind::kAny,
                     option->takesValue, value, error) &&
           option->apply(value, words, error);
  }
  error = "unknown option " + EchoText(arg);
  return false;
}

}  // namespace

const char* OptionWords::TakeUnlessOption() {
  if (at_ + 1 >= argc_ || argv_[at_ + 1][0] == '\0' || IsOption(argv_[at_ + 1])) return nullptr;
  return argv_[++at_];
}

std::vector<std::string_view> PlatformOptionNames(const ProgramOptions& program) {
  std::vector<std::string_view> names;
  for (const OptionEntry& e : kOptions) names.push_back(e.name);
  for (const ProgramOption* o = program.begin; o != program.end; ++o) names.push_back(o->name);
  return names;
}

OptionsOutcome ReadPlatformOptions(int argc, const char* const* argv, PlatformOptions& options,
                                   std::string& error, const ProgramOptions& program) {
  options = PlatformOptions{};
  if (program.reset != nullptr) program.reset();
  Reading r{options, argc, argv};
  // The first argument belongs to the program unless it is an option.
  for (r.i = (argc > 1 && !IsOption(argv[1])) ? 2 : 1; r.i < argc; ++r.i) {
    const std::string_view arg = argv[r.i];
    if (!IsOption(arg)) continue;  // any other word is ignored, wherever it stands
    if (!ReadOption(r, program, arg, error)) return OptionsOutcome::kBad;
  }
  if (r.help) return OptionsOutcome::kHelp;
  if (r.version) return OptionsOutcome::kVersion;
  if (program.check != nullptr && !program.check(error)) return OptionsOutcome::kBad;
  if (r.command != nullptr && r.screenOption != nullptr) {
    error = std::string(r.command) + " cannot be combined with " + r.screenOption;
    return OptionsOutcome::kBad;
  }
  options.command = r.command != nullptr;
  if (r.command != nullptr) return OptionsOutcome::kRun;
  if (options.headless && !r.scriptGiven) {
    error = "--headless needs --script FILE";
    return OptionsOutcome::kBad;
  }
  if (r.scriptGiven && !options.headless) {
    error = "--script is for --headless only";
    return OptionsOutcome::kBad;
  }
  // Read here, once, so that a file the run cannot use is a bad value like
  // any other, and the file cannot change between the check and the run.
  if (!r.scriptGiven) return OptionsOutcome::kRun;
  auto text = std::make_shared<std::string>();
  std::string reason;
  if (!ReadScriptFile(options.scriptPath, *text, reason)) {
    error = "--script \"" + EchoText(options.scriptPath) + "\": " + reason;
    return OptionsOutcome::kBad;
  }
  options.scriptText = std::move(text);
  return OptionsOutcome::kRun;
}

namespace {

// A scale the desktop cannot hold is a bad value too; without a display
// the window's own start-up says so later.
bool ScaleFitsTheDesktop(const PlatformOptions& options, std::string& error) {
  if (options.headless || options.scale == 0) return true;
  const int most = WindowLargestScale(options.ega ? kScreenHeightEga : kScreenHeightVga);
  if (most == 0 || options.scale <= most) return true;
  error = "--scale " + std::to_string(options.scale) + " does not fit the screen (at most " +
          std::to_string(most) + " here)";
  return false;
}

// One line and exit 2, as for any fault the run cannot get past: never the
// abort an uncaught std::bad_alloc ends in. Nothing here may allocate.
void OutOfMemory() {
  static const char line[] = "korvidaz: out of memory\n";
  if (write(STDERR_FILENO, line, sizeof line - 1) < 0) {
    // Nothing more can be said.
  }
  std::_Exit(2);
}

}  // namespace

PlatformOptions ParsePlatformOptions(int argc, char** argv, const ProgramOptions& program) {
  // From the first thing the program does on.
  std::set_new_handler(OutOfMemory);
  std::string error;
  PlatformOptions options;
  switch (ReadPlatformOptions(argc, argv, options, error, program)) {
    case OptionsOutcome::kRun:
      if (!ScaleFitsTheDesktop(options, error)) break;
      return options;
    case OptionsOutcome::kHelp:
      // One buffer for the whole manual: it reaches the device at the final
      // flush, which then keeps the reason when it cannot.
      {
        // (glibc takes the size only with a buffer of our own.)
        static std::vector<char> buffer(std::strlen(kUsageLine) + std::strlen(kHelpText) + 1);
        std::setvbuf(stdout, buffer.data(), _IOFBF, buffer.size());
      }
      PrintUsage(true);
      std::exit(PlatformFinishOutput(0));
    case OptionsOutcome::kVersion:
      std::printf("korvidaz %s\n", KORVIDAZ_VERSION);
      std::exit(PlatformFinishOutput(0));
    case OptionsOutcome::kBad:
      break;
  }
  std::fprintf(stderr, "korvidaz: %s\n", error.c_str());
  PrintUsage(false);
  std::exit(2);
}

void PrintUsage(bool toStdout) {
  std::FILE* out = toStdout ? stdout : stderr;
  std::fputs(kUsageLine, out);
  // The short form goes with an error; --help gives the whole manual.
  std::fputs(toStdout ? kHelpText : kOptionsText, out);
}
