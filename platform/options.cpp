#include "platform/options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/echo_text.h"
#include "platform/graphics.h"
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

// Only a word beginning with "--" is an option; any other word is left to
// the program (the first one may be the language switch) or ignored.
bool IsOption(std::string_view arg) { return arg.starts_with("--"); }

}  // namespace

OptionsOutcome ReadPlatformOptions(int argc, const char* const* argv, PlatformOptions& options,
                                   std::string& error) {
  options = PlatformOptions{};
  bool help = false, version = false;
  bool scriptGiven = false;
  for (int i = 1; i < argc; ++i) {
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
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (IsOption(arg)) {
      error = "unknown option " + EchoText(arg);
      return OptionsOutcome::kBad;
    }
  }
  if (help) return OptionsOutcome::kHelp;
  if (version) return OptionsOutcome::kVersion;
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
  std::fputs(
      "usage: korvidaz [/S | /s] [options]\n"
      "  /S, /s          Swedish texts (only as the first parameter)\n"
      "  --headless      no window, no audio; the screen in memory; needs --script\n"
      "  --script FILE   the input script (headless only)\n"
      "  --ega           the 640 x 350 screen (default 640 x 480)\n"
      "  --scale N       window scale, a whole number >= 1 (default: the largest that fits)\n"
      "  --pass-rate HZ  loop ticks per second (default 33.3)\n"
      "  --printer FILE  also append the raw printer byte stream to FILE\n"
      "  --help          this text\n"
      "  --version       the version\n",
      toStdout ? stdout : stderr);
}
