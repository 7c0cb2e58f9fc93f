// What stands in for the PC: start-up, the pointer (mouse driver), keyboard,
// clock, speaker, pacing and leaving the program. One interface over the
// display backends, the SDL2 window (desktop/window.cpp), the headless script
// driver (headless/headless.cpp) and the browser page (browser/web.cpp); the
// program never learns which one runs. What the backends feed in is
// backend.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Passes per second unless --pass-rate says otherwise: at it the plotter's
// time labels read seconds.
constexpr double kDefaultPassRate = 100.0 / 3.0;
// A Modbus client that has sent nothing for this long is closed unless
// --modbus-idle says otherwise: a PLC that was unplugged holds no slot.
constexpr double kModbusIdleSeconds = 60.0;

struct PlatformOptions {
  // One of the program's commands was named (ProgramOptions): the program
  // runs it instead of opening the screen.
  bool command = false;
  bool headless = false;
  std::string scriptPath;  // headless only
  // The whole file, read with the options; shared, so that a copy of the
  // options never copies a script of many megabytes.
  std::shared_ptr<const std::string> scriptText;
  bool ega = false;  // 640 x 350 instead of 640 x 480
  int scale = 0;     // window scale, 0 = the largest that fits
  double passRate = kDefaultPassRate;
  bool passRateGiven = false;  // headless runs paced only then, or with --modbus
  std::string printerPath;     // raw printer stream, appended; empty = none
  std::string modbusHost = "127.0.0.1";
  int modbusPort = 0;                             // Modbus TCP served on modbusHost while > 0
  double modbusIdleSeconds = kModbusIdleSeconds;  // a silent client closed after it; 0 never
};

// Options the program reads itself beside the platform's own: the commands
// that end without opening the screen, and the options that go with them.
// The platform keeps its rules of what stands together: a command stands
// with no option of the screen and no other command.
class OptionWords;
struct ProgramOption {
  std::string_view name;
  bool takesValue;
  bool command;
  // Takes the value (and may take more words); false with the fault in error.
  bool (*apply)(std::string_view value, OptionWords& words, std::string& error);
};
struct ProgramOptions {
  const ProgramOption* begin = nullptr;
  const ProgramOption* end = nullptr;
  // Before the reading starts: the program's values as new.
  void (*reset)() = nullptr;
  // Once every word is read, unless --help or --version came: false with
  // the fault in error.
  bool (*check)(std::string& error) = nullptr;
};
// The words after an option's value, for an option that may take one more.
class OptionWords {
 public:
  OptionWords(int argc, const char* const* argv, int& at) : argc_(argc), argv_(argv), at_(at) {}
  // The next word when there is one and it is no option ("--..."), taken;
  // otherwise null, and nothing taken.
  const char* TakeUnlessOption();

 private:
  int argc_;
  const char* const* argv_;
  int& at_;
};

// Reads the command line (the manual docs/korvidaz.txt; headless,
// docs/headless.md), the program's options with the platform's. A bad
// option prints one line and the usage on standard error and exits 2;
// --help and --version exit 0. The first argument is left to the program
// (the language switch).
PlatformOptions ParsePlatformOptions(int argc, char** argv, const ProgramOptions& program = {});
// The usage line, then on standard output the whole manual (--help), on
// standard error only the options (after a bad one).
void PrintUsage(bool toStdout);

// Step one of start-up: remembers the start directory, checks the whole
// script the options read (a bad one exits 2 before anything is drawn or
// written), opens the Modbus TCP port (one that is taken or not allowed
// exits 2).
void PlatformStart(const PlatformOptions& options);
// Back to how things stood before PlatformStart: no backend, the pointer and
// keyboard as new, the start directory current again and forgotten (tests
// that start the platform in their own process).
void PlatformReset();
// The directory that was current when the program started.
const std::string& PlatformStartDirectory();

// Opens the screen: the window, or memory only when headless. On failure
// returns false with the reason. Height from the options (480 or 350).
bool PlatformOpenGraphics(std::string& reason);
void PlatformCloseGraphics();

// Ends the program now: the end hook, the start directory current again, the
// given exit code. Used by `quit`, the end of a script and the window's close
// button.
[[noreturn]] void PlatformQuit(int code);
// Flushes standard output. When what the program wrote there did not all
// arrive (a full disk, /dev/full, a closed stream): one line on standard
// error and 2; otherwise code. Every way out of the program goes through it.
int PlatformFinishOutput(int code);
// Writes text to standard output at once (a line the user should see before
// the program waits). A failure is kept for PlatformFinishOutput to name.
void PlatformPrint(std::string_view text);

// The program's last act, run once when it ends by any route but a crash:
// PlatformQuit; SIGTERM, SIGHUP or SIGINT, acted on at the next tick or
// delay (from whatever loop is running), after which the process dies of
// that signal as it would have; the browser page closed (which may come back
// from the browser's cache and go on, so the hook may run again later). It
// runs outside every loop. It may show a message and wait for its answer
// (ticking) only when userSees is true: a window is open. A second signal of
// the same kind while it runs ends the process at once, and so does closing
// the window while it waits.
using EndHook = void (*)(bool userSees);
void PlatformAtEnd(EndHook hook);
// From now on a run that would end with exit code 0 ends with code instead
// (3: a recording that could not be kept). A signal's 128 + n stays.
void PlatformEndStatus(int code);
// While held, SIGTERM, SIGHUP and SIGINT wait; one that came meanwhile acts
// when they are let go (the last write of a file that must be whole).
void PlatformHoldEndSignals(bool hold);

// ---- pointer: the mouse driver's semantics ----
// Hide counter as in the driver: visible when 0; each hide undone by one
// show; show while visible does nothing. Starts hidden (-1).
bool PointerPresent();
void PointerShow();
void PointerHide();
bool PointerVisible();
// The state of the current tick: every read within one tick sees the same
// buttons (bit 0 left, bit 1 right) and position, clamped to the ranges.
void PointerRead(int& buttons, int& x, int& y);
void PointerMoveTo(int x, int y);  // takes effect at once, this tick included
void PointerXRange(int low, int high);
void PointerYRange(int low, int high);

// ---- keyboard: code page 437; Enter 13, Backspace 8; extended keys as 0
// followed by the scan code ----
constexpr std::uint8_t kEnterKey = 13;
constexpr std::uint8_t kBackspaceKey = 8;
bool KeyWaiting();
std::uint8_t KeyRead();  // 0 when nothing waits

// ---- clock ----
struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredth = 0;
};
TimeOfDay ClockRead();
// Seconds of real time from an arbitrary start, never going back: the same
// in every backend, headless too (a script's `clock` leaves it alone).
double WallClockSeconds();

// An environment variable's value, empty when it is not set (a setting
// meant for tests).
std::string PlatformEnvironment(const char* name);

// A file the program wrote (the report, the recovery file): its path on a
// line of its own on standard output.
void PrintPathLine(std::string_view path);

// How many threads work that spreads over cores may use: all cores on the
// desktop, one in the browser.
unsigned PlatformWorkerCount();

// ---- speaker: the about box's two tones; silent where there is no audio ----
void SpeakerBeep();

// ---- pacing ----
// Called once at the start of every iteration of every loop that waits for
// input. Interactive: sleeps to the pass rate, pumps events, presents a
// changed screen. Headless: runs the script up to its next wait. May end the
// process (window closed, script done) through PlatformQuit.
void NextTick();
// A pause of the title animation; headless it returns at once.
void PlatformDelay(int milliseconds);
// Marks a drawing sequence: presenting waits until it ends.
void DrawingBegin();
void DrawingEnd();

// ---- files that arrive from outside (the browser page's upload) ----
// Why a file that arrives is not taken in, and the limit it broke.
enum class IncomingRefusal {
  kNone,
  kWrongExtension,  // not the extension the check asks for
  kNoName,          // nothing before the extension
  kLongName,        // more characters than the limit
  kNameCharacters,  // a character the program's names cannot hold
  kShort,           // fewer bytes than the limit
  kLong,            // more bytes than the limit
  kNotRecord,       // the bytes are not of the kind the check takes
};
struct IncomingVerdict {
  IncomingRefusal refusal = IncomingRefusal::kNone;
  std::size_t limit = 0;
};
// The check a file must pass: its name (UTF-8, no directory), its length,
// and its bytes once they are read (null before, so that a file far too
// long is refused without reading it). Until one is named every file passes.
using IncomingFileCheck = IncomingVerdict (*)(std::string_view name, std::size_t length,
                                              const std::string_view* bytes);
void PlatformCheckIncomingFiles(IncomingFileCheck check);
IncomingVerdict PlatformIncomingFile(std::string_view name, std::size_t length,
                                     const std::string_view* bytes);

// ---- the named buttons on the screen: what a script's `click NAME` finds ----
// The platform knows names and places only; the program names the buttons
// it draws. name's button now covers x..x+width, y..y+height (a name shown
// again moves); hidden, it is no longer on the screen.
void PlatformShowButton(std::string_view name, int x, int y, int width, int height);
void PlatformHideButton(std::string_view name);

// Binds the platform's own state-file values (MouseVisible, MouseX, MouseY,
// Ticks), in the program's order of bindings.
void BindPlatformValues();
