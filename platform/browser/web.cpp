// The browser display backend (emscripten): stands in for the SDL window
// behind window.h. The 8-bit screen goes into the page's canvas through the
// palette, the page's pointer and keys come back through the exported
// WebFeed functions, and each tick yields to the browser with
// a timer (web/library.js), so every loop of the program blocks as on the desktop.
// The page's side (canvas scaling, events, storage, audio) is web/glue.js.

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files/directory.h"
#include "platform/platform.h"
#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"
#include "platform/text/cp437.h"
#include "platform/window.h"

extern "C" void korvidaz_sleep(double milliseconds, int wakeable);  // web/library.js

namespace {

int screenHeight = kScreenHeightVga;
std::uint64_t presentedVersion = ~0ull;
int cursorShown = -1;  // unknown until the first tick
double nextTick = 0;   // milliseconds of emscripten_get_now
double lastYield = 0;
std::vector<std::uint32_t> rgba;
std::vector<std::uint8_t> shown;  // the screen memory as last presented

// Behind the pass rate, passes run back to back, but the browser gets a turn
// at least this often (its input, its frames).
constexpr double kLongestRunMs = 12;
// Further behind than this (a hidden tab runs its timers seldom), the count
// starts afresh rather than racing to catch up.
constexpr double kGiveUpMs = 500;
// Once the picture has stood still for a few passes with no input, the
// browser wakes the program about this seldom and the passes due run back
// to back: the same passes at the same average rate, far fewer wake-ups.
// A press or a key cuts the wait short (web/library.js).
constexpr int kQuietPassesBeforeBatching = 3;
constexpr double kLongestQuietWaitMs = 200;
constexpr int kMostPassesInABatch = 8;
int quietPasses = 0;
bool inputArrived = false;

// clang-format off
EM_JS(int, JsOpen, (int height), { return Module.korvidazOpen(height); });
EM_JS(void, JsPresent, (const void* pixels, int height, int x, int y, int w, int h), {
  Module.korvidazPresent(pixels, height, x, y, w, h);
});
EM_JS(void, JsCursor, (int visible), { Module.korvidazCursor(visible); });
EM_JS(void, JsBeep, (), { Module.korvidazBeep(); });
EM_JS(void, JsClose, (), { Module.korvidazClose(); });
EM_JS(void, JsFirstTick, (), { Module.korvidazFirstTick(); });
// clang-format on

// The palette as canvas bytes: R, G, B, A in memory order.
std::uint32_t CanvasColour(std::uint8_t value) {
  const std::uint32_t rgb = PaletteRgb(value);
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Only the rectangle of pixels that differ from the picture shown goes to
// the canvas, and nothing at all when a redraw left the picture as it was:
// the browser composites a new frame for every change of the canvas.
// True when something on the page changed.
bool PresentIfChanged() {
  const int visible = PointerVisible() ? 1 : 0;
  const bool cursor = visible != cursorShown;
  if (cursor) {
    JsCursor(visible);
    cursorShown = visible;
  }
  if (PlatformDrawing() || ScreenVersion() == presentedVersion) return cursor;
  presentedVersion = ScreenVersion();
  const std::uint8_t* pixels = ScreenPixels();
  int top = screenHeight, bottom = -1, left = kScreenWidth, right = -1;
  for (int y = 0; y < screenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
    if (std::memcmp(pixels + row, shown.data() + row, kScreenWidth) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    int x1 = 0, x2 = kScreenWidth - 1;
    while (pixels[row + x1] == shown[row + x1]) ++x1;
    while (pixels[row + x2] == shown[row + x2]) --x2;
    left = std::min(left, x1);
    right = std::max(right, x2);
  }
  if (bottom < 0) return cursor;
  for (int y = top; y <= bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
    for (int x = left; x <= right; ++x) rgba[row + x] = CanvasColour(pixels[row + x]);
    std::memcpy(shown.data() + row + left, pixels + row + left,
                static_cast<std::size_t>(right - left + 1));
  }
  JsPresent(rgba.data(), screenHeight, left, top, right - left + 1, bottom - top + 1);
  return true;
}

// Waits in the browser's event loop. The page cuts a tick's wait short when
// the user presses a button or a key, so the answer comes at once.
void SleepMs(double ms, bool wakeable) {
  korvidaz_sleep(std::max(0.0, ms), wakeable ? 1 : 0);
  lastYield = emscripten_get_now();
}

}  // namespace

bool WindowOpen(int height, int /*scale: the page fits the canvas*/, std::string& reason) {
  screenHeight = height;
  if (JsOpen(height) == 0) {
    reason = "the page has no canvas to draw in";
    return false;
  }
  rgba.assign(static_cast<std::size_t>(kScreenWidth) * height, 0xFF000000u);
  // Nothing shown yet: every pixel differs from this.
  shown.assign(static_cast<std::size_t>(kScreenWidth) * height, 0xFF);
  presentedVersion = ~0ull;
  cursorShown = -1;
  nextTick = lastYield = emscripten_get_now();
  return true;
}

// The page scales the canvas itself; no --scale is too large for it.
int WindowLargestScale(int /*height*/) { return 0; }

void WindowClose() { JsClose(); }

// A browser wakes a page's timer no sooner than about 4 ms after the last
// one, so a pass rate above about 240 is reached by running the passes that
// are due back to back between two turns of the browser.
void WindowTick(double passRate) {
  if (TickCount() == 1) JsFirstTick();  // the title is up and waits for its click
  const double period = 1000.0 / std::max(passRate, 0.001);
  nextTick += period;
  const double now = emscripten_get_now();
  if (nextTick < now - kGiveUpMs) nextTick = now;
  const double ahead = nextTick - now;
  if (ahead < 1 && now - lastYield < kLongestRunMs) return;
  const bool changed = PresentIfChanged() || inputArrived;
  inputArrived = false;
  quietPasses = changed ? 0 : quietPasses + 1;
  double wait = ahead;
  if (quietPasses >= kQuietPassesBeforeBatching && ahead > 0) {
    const double passes = std::min<double>(kMostPassesInABatch, kLongestQuietWaitMs / period);
    wait += std::max(0.0, std::floor(passes) - 1) * period;
  }
  SleepMs(wait, true);
}

void WindowDelay(int milliseconds) {
  PresentIfChanged();
  SleepMs(milliseconds, false);
  nextTick = emscripten_get_now();
}

// A page cannot move the user's pointer; the driver's position moves, and
// the next movement of the real pointer takes over again.
void WindowWarpPointer(int, int) {}

void WindowBeep() { JsBeep(); }

// ---- called by the page (web/glue.js) ----

extern "C" {

// Position in screen pixels, buttons bit 0 left, bit 1 right.
EMSCRIPTEN_KEEPALIVE void WebFeedPointer(int x, int y, int buttons) {
  inputArrived = true;
  FeedPointerPosition(x, y);
  FeedPointerButtons(buttons & 3);
}

// A plain key code (Enter 13, Backspace 8, Escape 27, Tab 9), or an extended
// key as 256 + its scan code.
EMSCRIPTEN_KEEPALIVE void WebFeedKey(int code) {
  inputArrived = true;
  if (code >= 256) {
    FeedKey(0);
    FeedKey(static_cast<std::uint8_t>(code - 256));
  } else if (code > 0) {
    FeedKey(static_cast<std::uint8_t>(code));
  }
}

// The page is going away (or into the browser's cache): the program's end
// hook runs now, as at any other end; a page that comes back goes on.
EMSCRIPTEN_KEEPALIVE void WebPageClosing() { PlatformRunEndHook(); }

// Passes so far, for the page's tests.
EMSCRIPTEN_KEEPALIVE double WebTicks() { return static_cast<double>(TickCount()); }

// A file the page is about to store (name UTF-8, without its directory),
// before it is read (bytes null) and once it is: 0 when the program takes
// it, otherwise the IncomingRefusal, with its limit in limitOut.
EMSCRIPTEN_KEEPALIVE int WebIncomingFile(const char* name, double length, const char* bytes,
                                         double* limitOut) {
  const auto size = static_cast<std::size_t>(length);
  const std::string_view read(bytes == nullptr ? "" : bytes, bytes == nullptr ? 0 : size);
  const IncomingVerdict verdict =
      PlatformIncomingFile(name, size, bytes == nullptr ? nullptr : &read);
  *limitOut = static_cast<double>(verdict.limit);
  return static_cast<int>(verdict.refusal);
}

// The entry of the current directory that has name in other letters (or
// the same), by the rule that keeps SAVE from writing beside it: 1 and its
// name (UTF-8) in out, else 0.
EMSCRIPTEN_KEEPALIVE int WebNameTaken(const char* name, char* out, int size) {
  std::vector<DirectoryEntry> entries;
  std::string error;
  if (size <= 0 || !SearchDirectory("*.*", entries, error)) return 0;
  for (const DirectoryEntry& entry : entries) {
    if (!SameNameAnyCase(entry.name, name)) continue;
    const std::size_t length = std::min(entry.name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, entry.name.data(), length);
    out[length] = '\0';
    return 1;
  }
  return 0;
}

// A typed character; one code page 437 lacks is dropped, as on the desktop.
EMSCRIPTEN_KEEPALIVE void WebFeedText(int codePoint) {
  std::uint8_t byte = 0;
  inputArrived = true;
  if (codePoint >= 32 && UnicodeToCp437(static_cast<char32_t>(codePoint), byte)) FeedKey(byte);
}

}  // extern "C"
