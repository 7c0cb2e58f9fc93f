// The parts of the PC that both display backends share: the mouse driver's
// state, the keyboard queue, the clock, pacing and leaving the program.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/window.h"

namespace {

// Holds the one set of input and run state that the window and headless backends feed and the
// program reads. Backends push positions, buttons and keys in through the Feed functions; NextTick
// runs the active backend and then freezes the pointer into the copy that PointerRead returns.
// Keys skip that copy and can be read as soon as they are queued. PlatformStart has to come before
// PlatformOpenGraphics, which takes its height and scale from the stored options. Window calls are
// guarded by the headless and graphicsOpen flags, so a headless run never touches a window.
bool headless = false;
PlatformOptions started;  // as PlatformStart got them, less the script's text
bool graphicsOpen = false;
std::string startDirectory;
std::uint64_t ticks = 0;
int drawingDepth = 0;
IncomingFileCheck incomingFileCheck = nullptr;
int outputError = 0;  // the first failure of PlatformPrint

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

// Runs after every change of position or range, so the position lies within both ranges at all
// times.
void ClampPointer() {
  pointer.x = std::clamp(pointer.x, pointer.xLow, pointer.xHigh);
  pointer.y = std::clamp(pointer.y, pointer.yLow, pointer.yHigh);
}

}  // namespace

void PlatformStart(const PlatformOptions& options) {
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
    // Reads the caller's options, since the stored copy has just lost its script.
    HeadlessLoad(options.scriptText ? std::string_view(*options.scriptText) : std::string_view());
  }
}

void PlatformReset() {
  // Must come before the flags are cleared, as they tell whether a window is open. The tick count
  // is not reset and runs on.
  if (graphicsOpen && !headless) WindowClose();
  headless = false;
  graphicsOpen = false;
  started = PlatformOptions{};
  pointer = Pointer{};
  keyHead = keyCount = 0;
  drawingDepth = 0;
  PrinterReset();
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
  // The flush is tested first, so it runs even after a short write. Only the first failure's errno
  // is kept; later ones do not replace it.
  if ((std::fflush(stdout) != 0 || !written) && outputError == 0) outputError = errno;
}

int PlatformFinishOutput(int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout) && outputError == 0) return code;
  // A failed write that is not ours to see leaves only the stream's flag.
  int reason = outputError != 0 ? outputError : errno;
  // With no errno to report, a generic I/O error stands in, so the message still names a cause.
  if (reason == 0) reason = EIO;
  std::fprintf(stderr, "korvidaz: cannot write standard output: %s\n", std::strerror(reason));
  return 2;
}

void PlatformQuit(int code) {
  code = PlatformFinishOutput(code);
  PlatformCloseGraphics();
  // An empty path means getcwd failed at the start, and the directory is then left alone.
  if (!startDirectory.empty() && chdir(startDirectory.c_str()) != 0) {
    std::perror("korvidaz: cannot return to the start directory");
    std::_Exit(1);
  }
  std::exit(code);
}

bool PointerPresent() { return true; }

void PointerShow() {
  // Extra shows have no effect at 0, but hides add up: after two hides from 0 it takes two shows
  // to be visible again.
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
  // Updates the tick's copy too, so a read in the same tick already sees the new place; a fed
  // position waits for NextTick.
  pointer.tickX = pointer.x;
  pointer.tickY = pointer.y;
  if (graphicsOpen && !headless) WindowWarpPointer(pointer.x, pointer.y);
}

void PointerXRange(int low, int high) {
  // Ends given in reverse are swapped, because std::clamp requires low not to exceed high.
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
  // Latches only buttons that were up: with 1 held, a mask of 3 latches 2. If all are released
  // before the tick, NextTick still reports 2 once.
  pointer.latched |= mask & ~pointer.buttons;
  pointer.buttons = mask;
}

void FeedKey(std::uint8_t code) {
  if (keyCount == kKeyQueueSize) return;  // a full buffer drops the key, as a PC's does
  // The free slot wraps round: head 250 with 10 keys waiting gives 260 % 256 = 4.
  keyQueue[(keyHead + keyCount) % kKeyQueueSize] = code;
  ++keyCount;
}

bool KeyWaiting() { return keyCount > 0; }

std::uint8_t KeyRead() {
  // 0 is also the first byte of an extended key, so only KeyWaiting tells an empty queue from one.
  if (keyCount == 0) return 0;
  const std::uint8_t code = keyQueue[keyHead];
  keyHead = (keyHead + 1) % kKeyQueueSize;
  --keyCount;
  return code;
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
  // Nanoseconds to whole hundredths, cut off: 987654321 gives 98.
  t.hundredth = static_cast<int>(now.tv_nsec / 10000000);
  return t;
}

void SpeakerBeep() {
  if (graphicsOpen && !headless) WindowBeep();
}

void NextTick() {
  ++ticks;
  if (headless) {
    HeadlessTick();
  } else if (graphicsOpen) {
    WindowTick(started.passRate);
  }
  // Taken after the backend has run, so input fed during its wait counts in this tick.
  pointer.tickButtons = pointer.buttons | pointer.latched;
  pointer.latched = 0;
  pointer.tickX = pointer.x;
  pointer.tickY = pointer.y;
}

void PlatformDelay(int milliseconds) {
  if (graphicsOpen && !headless) WindowDelay(milliseconds);
}

// Set, not counted: a single DrawingEnd ends the drawing however many begins came before.
void DrawingBegin() { drawingDepth = 1; }
void DrawingEnd() { drawingDepth = 0; }
bool PlatformDrawing() { return drawingDepth != 0; }

std::uint64_t TickCount() { return ticks; }

void PlatformCheckIncomingFiles(IncomingFileCheck check) { incomingFileCheck = check; }

IncomingVerdict PlatformIncomingFile(std::string_view name, std::size_t length,
                                     const std::string_view* bytes) {
  // Without a registered check the default verdict is the answer.
  return incomingFileCheck == nullptr ? IncomingVerdict{} : incomingFileCheck(name, length, bytes);
}
