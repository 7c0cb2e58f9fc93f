// The parts of the PC that both display backends share: the mouse driver's
// state, the keyboard queue, the clock, pacing and leaving the program.

#include "platform/platform.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/modbus_server.h"
#include "platform/pace.h"
#include "platform/print/printer.h"
#include "platform/screen/graphics.h"
#include "platform/window.h"

namespace {

bool headless = false;
PlatformOptions started;  // as PlatformStart got them, less the script's text
bool graphicsOpen = false;
std::string startDirectory;
std::uint64_t ticks = 0;
PassSchedule headlessSchedule;
int drawingDepth = 0;
IncomingFileCheck incomingFileCheck = nullptr;
int outputError = 0;  // the first failure of PlatformPrint
EndHook endHook = nullptr;
bool endHookRunning = false;
int endStatus = 0;

// The signal handler only notes the signal; the program acts on it at its
// next tick, where ending is safe. SA_RESETHAND: a second one of the same
// kind finds the default action and ends the process at once.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void NoteEndSignal(int number) { pendingSignal = number; }

// Catches the three, or puts back the default action of those it caught.
void CatchEndSignals(bool on) {
  static bool caught[std::size(kEndSignals)] = {};
  struct sigaction action {};
  action.sa_handler = on ? NoteEndSignal : SIG_DFL;
  action.sa_flags = on ? SA_RESETHAND | SA_RESTART : 0;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    struct sigaction now {};
    // A signal ignored from the start (nohup) stays ignored.
    const bool ignored = sigaction(kEndSignals[i], nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
    if (on ? ignored : !caught[i]) continue;
    sigaction(kEndSignals[i], &action, nullptr);
    caught[i] = on;
  }
  pendingSignal = 0;
}

// Never again from inside itself (a quit within the hook).
void RunEndHook(bool userSees) {
  if (endHook == nullptr || endHookRunning) return;
  endHookRunning = true;
  endHook(userSees);
  endHookRunning = false;
}

void ReturnToStartDirectory() {
  if (!startDirectory.empty() && chdir(startDirectory.c_str()) != 0) {
    std::perror("korvidaz: cannot return to the start directory");
    std::_Exit(1);
  }
}

// The driver's view of the pointer.
struct Pointer {
  int hideCount = -1;  // visible at 0
  int x = 320, y = 240;
  int xLow = 0, xHigh = kScreenWidth - 1;
  int yLow = 0, yHigh = kScreenHeightVga - 1;
  int buttons = 0;
  int latched = 0;  // pressed since the last tick
  // What every read of the current tick sees.
  int tickButtons = 0, tickX = 320, tickY = 240;
};
Pointer pointer;

constexpr int kKeyQueueSize = 256;
std::uint8_t keyQueue[kKeyQueueSize];
int keyHead = 0, keyCount = 0;

// The named buttons on the screen, few at a time.
struct NamedButton {
  std::string name;
  int x, y, width, height;
};
std::vector<NamedButton> namedButtons;

void ClampPointer() {
  pointer.x = std::clamp(pointer.x, pointer.xLow, pointer.xHigh);
  pointer.y = std::clamp(pointer.y, pointer.yLow, pointer.yHigh);
}

}  // namespace

void PlatformStart(const PlatformOptions& options) {
  CatchEndSignals(true);
  started = options;
  // Parsed below; the steps are all the run needs of it.
  started.scriptText.reset();
  headless = options.headless;
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) != nullptr) startDirectory = buffer;
  pointer.yHigh = (options.ega ? kScreenHeightEga : kScreenHeightVga) - 1;
  pointer.y = pointer.tickY = (pointer.yHigh + 1) / 2;
  PrinterStart(options.printerPath);
  if (headless) {
    HeadlessLoad(options.scriptText ? std::string_view(*options.scriptText) : std::string_view());
  }
  std::string reason;
  if (options.modbusPort > 0 &&
      !ModbusListen(options.modbusHost, options.modbusPort, options.modbusIdleSeconds, reason)) {
    const bool v6 = options.modbusHost.find(':') != std::string::npos;
    std::fprintf(stderr, "korvidaz: --modbus %s%s%s:%d: %s\n", v6 ? "[" : "",
                 options.modbusHost.c_str(), v6 ? "]" : "", options.modbusPort, reason.c_str());
    std::exit(2);
  }
}

void PlatformReset() {
  if (graphicsOpen && !headless) WindowClose();
  headless = false;
  graphicsOpen = false;
  started = PlatformOptions{};
  pointer = Pointer{};
  headlessSchedule = PassSchedule{};
  keyHead = keyCount = 0;
  drawingDepth = 0;
  endHook = nullptr;
  endStatus = 0;
  CatchEndSignals(false);
  PrinterReset();
  ReturnToStartDirectory();
  startDirectory.clear();
  namedButtons.clear();
}

void PlatformShowButton(std::string_view name, int x, int y, int width, int height) {
  PlatformHideButton(name);
  namedButtons.push_back({std::string(name), x, y, width, height});
}

void PlatformHideButton(std::string_view name) {
  namedButtons.erase(std::remove_if(namedButtons.begin(), namedButtons.end(),
                                    [&](const NamedButton& b) { return b.name == name; }),
                     namedButtons.end());
}

bool PlatformButtonMiddle(std::string_view name, int& x, int& y) {
  for (const NamedButton& b : namedButtons) {
    if (b.name == name) {
      x = b.x + b.width / 2;
      y = b.y + b.height / 2;
      return true;
    }
  }
  return false;
}
const std::string& PlatformStartDirectory() { return startDirectory; }

bool PlatformOpenGraphics(std::string& reason) {
  const int height = started.ega ? kScreenHeightEga : kScreenHeightVga;
  if (!headless && !WindowOpen(height, started.scale, reason)) return false;
  InitScreen(height);
  graphicsOpen = true;
  return true;
}

void PlatformCloseGraphics() {
  if (graphicsOpen && !headless) WindowClose();
  graphicsOpen = false;
}

void PlatformPrint(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if ((std::fflush(stdout) != 0 || !written) && outputError == 0) outputError = errno;
}

int PlatformFinishOutput(int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout) && outputError == 0) return code;
  // A failed write that is not ours to see leaves only the stream's flag.
  int reason = outputError != 0 ? outputError : errno;
  if (reason == 0) reason = EIO;
  std::fprintf(stderr, "korvidaz: cannot write standard output: %s\n", std::strerror(reason));
  return 2;
}

namespace {

// Every way out: the end hook once, standard output checked, every stream
// flushed, the window closed and the start directory current again.
int FinishRun(int code) {
  RunEndHook(graphicsOpen && !headless);
  endHook = nullptr;
  if (code == 0) code = endStatus;
  code = PlatformFinishOutput(code);
  std::fflush(nullptr);
  PlatformCloseGraphics();
  ReturnToStartDirectory();
  return code;
}

}  // namespace

void PlatformQuit(int code) { std::exit(FinishRun(code)); }

void PlatformAtEnd(EndHook hook) { endHook = hook; }

void PlatformRunEndHook() { RunEndHook(false); }

void PlatformEndStatus(int code) { endStatus = code; }

void PlatformHoldEndSignals(bool hold) {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : kEndSignals) sigaddset(&signals, number);
  pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

void PlatformCheckSignals() {
  const int number = pendingSignal;
  if (number == 0 || endHookRunning) return;
  FinishRun(0);  // a standard output that failed is named all the same
  // The default action now (SA_RESETHAND): the parent sees the signal.
  std::signal(number, SIG_DFL);
  std::raise(number);
  std::_Exit(128 + number);
}

std::string PlatformEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void PrintPathLine(std::string_view path) {
  // The start-up messages leave their last line open (the mouse line has no
  // line end), so the first path of a run starts a line of its own.
  static bool pathShown = false;
  std::string line(pathShown ? "" : "\n");
  line.append(path);
  line += '\n';
  PlatformPrint(line);
  pathShown = true;
}

bool PointerPresent() { return true; }

void PointerShow() {
  if (pointer.hideCount < 0) ++pointer.hideCount;
}

void PointerHide() { --pointer.hideCount; }

bool PointerVisible() { return pointer.hideCount == 0; }

void PointerRead(int& buttons, int& x, int& y) {
  buttons = pointer.tickButtons;
  x = pointer.tickX;
  y = pointer.tickY;
}

void PointerMoveTo(int x, int y) {
  pointer.x = x;
  pointer.y = y;
  ClampPointer();
  pointer.tickX = pointer.x;
  pointer.tickY = pointer.y;
  if (graphicsOpen && !headless) WindowWarpPointer(pointer.x, pointer.y);
}

void PointerXRange(int low, int high) {
  pointer.xLow = std::min(low, high);
  pointer.xHigh = std::max(low, high);
  ClampPointer();
}

void PointerYRange(int low, int high) {
  pointer.yLow = std::min(low, high);
  pointer.yHigh = std::max(low, high);
  ClampPointer();
}

void FeedPointerPosition(int x, int y) {
  pointer.x = x;
  pointer.y = y;
  ClampPointer();
}

void FeedPointerButtons(int mask) {
  pointer.latched |= mask & ~pointer.buttons;
  pointer.buttons = mask;
}

void FeedKey(std::uint8_t code) {
  if (keyCount == kKeyQueueSize) return;  // a full buffer drops the key, as a PC's does
  keyQueue[(keyHead + keyCount) % kKeyQueueSize] = code;
  ++keyCount;
}

bool KeyWaiting() { return keyCount > 0; }

std::uint8_t KeyRead() {
  if (keyCount == 0) return 0;
  const std::uint8_t code = keyQueue[keyHead];
  keyHead = (keyHead + 1) % kKeyQueueSize;
  --keyCount;
  return code;
}

double WallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TimeOfDay ClockRead() {
  TimeOfDay t;
  if (headless && HeadlessClock(t)) return t;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.hundredth = static_cast<int>(now.tv_nsec / 10000000);
  return t;
}

void SpeakerBeep() {
  if (graphicsOpen && !headless) WindowBeep();
}

void NextTick() {
  PlatformCheckSignals();
  ++ticks;
  if (headless) {
    // Paced, a controller outside sees the plant in real time; unpaced,
    // scripts and tests run as fast as they can.
    if (started.passRateGiven || started.modbusPort > 0) {
      PaceWait(NextPassDeadline(headlessSchedule, started.passRate), LinkShare(started.passRate));
    }
    HeadlessTick();
  } else if (graphicsOpen) {
    WindowTick(started.passRate);
  } else {
    ModbusServeUntil(PaceClock::now());  // before the screen: what has arrived
  }
  pointer.tickButtons = pointer.buttons | pointer.latched;
  pointer.latched = 0;
  pointer.tickX = pointer.x;
  pointer.tickY = pointer.y;
}

void PlatformDelay(int milliseconds) {
  PlatformCheckSignals();
  if (graphicsOpen && !headless) WindowDelay(milliseconds);
}

void DrawingBegin() { drawingDepth = 1; }
void DrawingEnd() { drawingDepth = 0; }
bool PlatformDrawing() { return drawingDepth != 0; }

std::uint64_t TickCount() { return ticks; }

void PlatformCheckIncomingFiles(IncomingFileCheck check) { incomingFileCheck = check; }

IncomingVerdict PlatformIncomingFile(std::string_view name, std::size_t length,
                                     const std::string_view* bytes) {
  return incomingFileCheck == nullptr ? IncomingVerdict{} : incomingFileCheck(name, length, bytes);
}
