#include "platform/options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/echo_text.h"
#include "platform/graphics.h"
#include "platform/help_text.h"
#include "platform/script.h"
#include "platform/window.h"

namespace {

// No window system makes a window wider than this; a larger scale would
// also overflow the window's size in pixels.
constexpr int kWidestWindow = 16384;
constexpr int kMostScale = kWidestWindow / kScreenWidth;

bool ParseWhole(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool ParsePositiveReal(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value) && value > 0;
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

}  // namespace

OptionsOutcome ReadPlatformOptions(int argc, const char* const* argv, PlatformOptions& options,
                                   std::string& error) {
  options = PlatformOptions{};
  bool help = false, version = false;
  bool scriptGiven = false;
  const char* screenOption = nullptr;  // the last option that needs the screen
  const char* fileCommand = nullptr;
  // The first argument belongs to the program unless it is an option.
  int i = (argc > 1 && !IsOption(argv[1])) ? 2 : 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The value of an option that takes one; false when it is missing.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = EchoText(arg) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string_view v;
    // --export-csv FILE [OUT], --info FILE, --analyse FILE
    const FileCommand command = arg == "--export-csv" ? FileCommand::kExportCsv
                                : arg == "--info"     ? FileCommand::kInfo
                                : arg == "--analyse"  ? FileCommand::kAnalyse
                                                      : FileCommand::kNone;
    if (command != FileCommand::kNone) {
      if (fileCommand != nullptr) {
        error = std::string(arg) + " cannot be combined with " + fileCommand;
        return OptionsOutcome::kBad;
      }
      fileCommand = argv[i];
      if (!value(v)) return OptionsOutcome::kBad;
      options.fileCommand = command;
      options.commandFile = std::string(v);
      if (command == FileCommand::kExportCsv && i + 1 < argc && argv[i + 1][0] != '\0' &&
          !IsOption(argv[i + 1])) {
        options.commandOut = argv[++i];
      }
      continue;
    }
    if (arg == "--headless" || arg == "--script" || arg == "--ega" || arg == "--scale" ||
        arg == "--pass-rate" || arg == "--printer" || arg == "--modbus") {
      screenOption = argv[i];
    }
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--script") {
      if (!value(v)) return OptionsOutcome::kBad;
      options.scriptPath = std::string(v);
      scriptGiven = true;
    } else if (arg == "--ega") {
      options.ega = true;
    } else if (arg == "--scale") {
      if (!value(v)) return OptionsOutcome::kBad;
      if (!ParseWhole(v, options.scale) || options.scale < 1 || options.scale > kMostScale) {
        error = "--scale needs a whole number from 1 to " + std::to_string(kMostScale) +
                ", not \"" + EchoText(v) + "\"";
        return OptionsOutcome::kBad;
      }
    } else if (arg == "--pass-rate") {
      if (!value(v)) return OptionsOutcome::kBad;
      if (!ParsePositiveReal(v, options.passRate)) {
        error =
            "--pass-rate needs a positive number of ticks per second, not \"" + EchoText(v) + "\"";
        return OptionsOutcome::kBad;
      }
    } else if (arg == "--printer") {
      if (!value(v)) return OptionsOutcome::kBad;
      options.printerPath = std::string(v);
    } else if (arg == "--modbus") {
      if (!value(v)) return OptionsOutcome::kBad;
      if (!ParseModbusAddress(v, options.modbusHost, options.modbusPort)) {
        error =
            "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \"" + EchoText(v) + "\"";
        return OptionsOutcome::kBad;
      }
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (IsOption(arg)) {
      error = "unknown option " + EchoText(arg);
      return OptionsOutcome::kBad;
    }
    // Any other word is ignored, wherever it stands.
  }
  if (help) return OptionsOutcome::kHelp;
  if (version) return OptionsOutcome::kVersion;
  if (fileCommand != nullptr && screenOption != nullptr) {
    error = std::string(fileCommand) + " cannot be combined with " + screenOption;
    return OptionsOutcome::kBad;
  }
  if (fileCommand != nullptr) return OptionsOutcome::kRun;
  if (options.headless && !scriptGiven) {
    error = "--headless needs --script FILE";
    return OptionsOutcome::kBad;
  }
  if (scriptGiven && !options.headless) {
    error = "--script is for --headless only";
    return OptionsOutcome::kBad;
  }
  // Read here, once, so that a file the run cannot use is a bad value like
  // any other, and the file cannot change between the check and the run.
  std::string reason;
  if (scriptGiven && !ReadScriptFile(options.scriptPath, options.scriptText, reason)) {
    error = "--script \"" + EchoText(options.scriptPath) + "\": " + reason;
    return OptionsOutcome::kBad;
  }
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

}  // namespace

PlatformOptions ParsePlatformOptions(int argc, char** argv) {
  std::string error;
  PlatformOptions options;
  switch (ReadPlatformOptions(argc, argv, options, error)) {
    case OptionsOutcome::kRun:
      if (!ScaleFitsTheDesktop(options, error)) break;
      return options;
    case OptionsOutcome::kHelp:
      PrintUsage(true);
      std::exit(0);
    case OptionsOutcome::kVersion:
      std::printf("korvidaz %s\n", KORVIDAZ_VERSION);
      std::exit(0);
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
