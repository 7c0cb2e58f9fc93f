// The browser display backend (emscripten): stands in for the SDL window
// behind window.h. The 8-bit screen goes into the page's canvas through the
// palette, the page's pointer and keys come back through the exported
// WebFeed functions, and each tick yields to the browser with
// emscripten_sleep, so every loop of the program blocks as on the desktop.
// The page's side (canvas scaling, events, storage, audio) is web/glue.js.

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/screen_png.h"
#include "platform/window.h"

namespace {

int screenHeight = kScreenHeightVga;
std::uint64_t presentedVersion = ~0ull;
int cursorShown = -1;  // unknown until the first tick
double nextTick = 0;   // milliseconds of emscripten_get_now
std::vector<std::uint32_t> rgba;

// clang-format off
EM_JS(int, JsOpen, (int height), { return Module.korvidazOpen(height); });
EM_JS(void, JsPresent, (const void* pixels, int height), { Module.korvidazPresent(pixels, height); });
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

void PresentIfChanged() {
  const int visible = PointerVisible() ? 1 : 0;
  if (visible != cursorShown) {
    JsCursor(visible);
    cursorShown = visible;
  }
  if (PlatformDrawing() || ScreenVersion() == presentedVersion) return;
  const std::uint8_t* pixels = ScreenPixels();
  const std::size_t count = rgba.size();
  for (std::size_t i = 0; i < count; ++i) rgba[i] = CanvasColour(pixels[i]);
  JsPresent(rgba.data(), screenHeight);
  presentedVersion = ScreenVersion();
}

void SleepMs(double ms) { emscripten_sleep(static_cast<unsigned>(std::max(0.0, std::floor(ms)))); }

}  // namespace

bool WindowOpen(int height, int /*scale: the page fits the canvas*/, std::string& reason) {
  screenHeight = height;
  if (JsOpen(height) == 0) {
    reason = "the page has no canvas to draw in";
    return false;
  }
  rgba.assign(static_cast<std::size_t>(kScreenWidth) * height, 0xFF000000u);
  presentedVersion = ~0ull;
  cursorShown = -1;
  nextTick = emscripten_get_now();
  return true;
}

// The page scales the canvas itself; no --scale is too large for it.
int WindowLargestScale(int /*height*/) { return 0; }

void WindowClose() { JsClose(); }

void WindowTick(double passRate) {
  if (TickCount() == 1) JsFirstTick();  // the title is up and waits for its click
  const double period = 1000.0 / std::max(passRate, 0.001);
  PresentIfChanged();
  nextTick += period;
  const double now = emscripten_get_now();
  // After a long wait (a hidden tab runs its timers seldom), count afresh
  // rather than racing to catch up.
  if (nextTick < now - period) nextTick = now;
  // Always yield, even when late: the browser delivers input only then.
  SleepMs(nextTick - now);
}

void WindowDelay(int milliseconds) {
  PresentIfChanged();
  SleepMs(milliseconds);
  nextTick = emscripten_get_now();
}

// A page cannot move the user's pointer; the driver's position moves, and
// the next movement of the real pointer takes over again.
void WindowWarpPointer(int, int) {}

void WindowBeep() { JsBeep(); }

// The headless driver is part of the build (the state bindings live there),
// but a page has no script to run and no PNG encoder.
bool ScreenPng(std::string&, std::string& error) {
  error = "the browser build writes no PNG";
  return false;
}

// ---- called by the page (web/glue.js) ----

extern "C" {

// Position in screen pixels, buttons bit 0 left, bit 1 right.
EMSCRIPTEN_KEEPALIVE void WebFeedPointer(int x, int y, int buttons) {
  FeedPointerPosition(x, y);
  FeedPointerButtons(buttons & 3);
}

// A plain key code (Enter 13, Backspace 8, Escape 27, Tab 9), or an extended
// key as 256 + its scan code.
EMSCRIPTEN_KEEPALIVE void WebFeedKey(int code) {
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

// A file the page is about to store: 1 when the program takes it as a
// project file; otherwise 0, with the reason in the page's reason buffer
// (256 bytes, UTF-8).
EMSCRIPTEN_KEEPALIVE int WebCheckIncomingFile(const char* bytes, int length, char* reasonOut) {
  std::string reason;
  if (PlatformIncomingFileAccepted(std::string_view(bytes, static_cast<std::size_t>(length)),
                                   reason))
    return 1;
  const std::string text = Cp437ToUtf8(reason).substr(0, 255);
  std::memcpy(reasonOut, text.c_str(), text.size() + 1);
  return 0;
}

// A typed character; one code page 437 lacks is dropped, as on the desktop.
EMSCRIPTEN_KEEPALIVE void WebFeedText(int codePoint) {
  std::uint8_t byte = 0;
  if (codePoint >= 32 && UnicodeToCp437(static_cast<char32_t>(codePoint), byte)) FeedKey(byte);
}

}  // extern "C"
