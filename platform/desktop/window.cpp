// The SDL2 window: presents the 8-bit screen through the palette, scaled by a
// whole number with square pixels, and feeds the desktop's mouse and keyboard
// to the driver state of platform.cpp.

#include "platform/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/modbus_server.h"
#include "platform/pace.h"
#include "platform/platform.h"
#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"
#include "platform/text/cp437.h"

namespace {

using Clock = std::chrono::steady_clock;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
SDL_AudioDeviceID audio = 0;
bool audioFailed = false;
int screenHeight = kScreenHeightVga;
std::uint64_t presentedVersion = ~0ull;
bool cursorShown = true;
bool exposed = false;
int buttons = 0;
PassSchedule schedule;
std::vector<std::uint32_t> argb;

int LargestScale(int height) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  // Leave room for the window's own decorations.
  const int byWidth = (usable.w - 16) / kScreenWidth;
  const int byHeight = (usable.h - 48) / height;
  return std::max(1, std::min(byWidth, byHeight));
}

void Present() {
  const std::uint8_t* pixels = ScreenPixels();
  const int count = kScreenWidth * screenHeight;
  for (int i = 0; i < count; ++i) argb[i] = 0xFF000000u | PaletteRgb(pixels[i]);
  SDL_UpdateTexture(texture, nullptr, argb.data(), kScreenWidth * 4);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  presentedVersion = ScreenVersion();
  exposed = false;
}

void PresentIfChanged() {
  const bool visible = PointerVisible();
  if (visible != cursorShown) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    cursorShown = visible;
  }
  if (PlatformDrawing()) return;
  if (exposed || ScreenVersion() != presentedVersion) Present();
}

// The renderer has already turned the event's position into screen pixels
// (it has a logical size).
void FeedMouse(int x, int y) { FeedPointerPosition(x, y); }

int ButtonBit(std::uint8_t sdlButton) {
  if (sdlButton == SDL_BUTTON_LEFT) return 1;
  if (sdlButton == SDL_BUTTON_RIGHT) return 2;
  return 0;
}

// Keys that arrive as 0 and a scan code, as on a PC keyboard.
struct ExtendedKey {
  SDL_Keycode key;
  std::uint8_t scan;
};
// Four to a row, as the keys stand together on the keyboard.
// clang-format off
constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, 72},     {SDLK_DOWN, 80},     {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},
    {SDLK_HOME, 71},   {SDLK_END, 79},      {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81},
    {SDLK_INSERT, 82}, {SDLK_DELETE, 83},   {SDLK_F1, 59},     {SDLK_F2, 60},
    {SDLK_F3, 61},     {SDLK_F4, 62},       {SDLK_F5, 63},     {SDLK_F6, 64},
    {SDLK_F7, 65},     {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
};
// clang-format on

void KeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keycode key = event.keysym.sym;
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) {
    if (event.repeat) return;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    exposed = true;
    return;
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      FeedKey(kEnterKey);
      return;
    case SDLK_BACKSPACE:
      FeedKey(kBackspaceKey);
      return;
    case SDLK_ESCAPE:
      FeedKey(27);
      return;
    case SDLK_TAB:
      FeedKey(9);
      return;
    default:
      break;
  }
  for (const ExtendedKey& k : kExtendedKeys) {
    if (k.key == key) {
      FeedKey(0);
      FeedKey(k.scan);
      return;
    }
  }
}

void TextInput(const char* utf8) {
  std::string bytes;
  if (!Utf8ToCp437(utf8, bytes)) return;  // a character the PC cannot type
  for (char c : bytes) FeedKey(static_cast<std::uint8_t>(c));
}

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        PlatformQuit(0);
      case SDL_MOUSEMOTION:
        FeedMouse(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        FeedMouse(event.button.x, event.button.y);
        const int bit = ButtonBit(event.button.button);
        buttons = event.type == SDL_MOUSEBUTTONDOWN ? (buttons | bit) : (buttons & ~bit);
        FeedPointerButtons(buttons);
        break;
      }
      case SDL_KEYDOWN:
        KeyDown(event.key);
        break;
      case SDL_TEXTINPUT:
        TextInput(event.text.text);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          exposed = true;
        }
        break;
      default:
        break;
    }
  }
}

// Sleeps until t, waking for events so that the window stays responsive;
// with the Modbus link, serves it meanwhile, at least once (with least of
// its share) even when t has passed.
void SleepUntil(Clock::time_point t, Clock::duration least = {}) {
  for (bool first = true;; first = false) {
    const auto now = Clock::now();
    if (ModbusListening()) {
      if (!first && now >= t) return;
      // The window's events wait for the tick, which reads the input anyway.
      ModbusServeUntil(std::min(t, now + std::chrono::milliseconds(50)),
                       first ? least : Clock::duration::zero());
    } else {
      if (now >= t) return;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count();
      if (left <= 1) {
        std::this_thread::sleep_until(t);
        return;
      }
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<long long>(left - 1, 50)));
    }
    PumpEvents();
    PlatformCheckSignals();  // a slow pass rate must not hold back SIGTERM
  }
}

}  // namespace

namespace {

// SDL's video, on a display the user can see.
bool VideoStart(std::string& reason) {
  // With no display SDL would quietly choose an invisible driver and the
  // program would wait for a click that can never come.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    reason = "no display available";
    return false;
  }
  // The platform handles SIGINT and SIGTERM itself (platform.cpp).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                               std::strcmp(driver, "dummy") == 0);
  if (invisible && (asked == nullptr || std::strcmp(asked, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    reason = "no display available";
    return false;
  }
  return true;
}

}  // namespace

int WindowLargestScale(int height) {
  std::string reason;
  if (!VideoStart(reason)) return 0;
  const int most = LargestScale(height);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return most;
}

bool WindowOpen(int height, int scale, std::string& reason) {
  screenHeight = height;
  if (!VideoStart(reason)) return false;
  if (scale <= 0) scale = LargestScale(height);
  window = SDL_CreateWindow("KORVIDA-Z", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kScreenWidth * scale, height * scale, SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    reason = SDL_GetError();
    WindowClose();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer, kScreenWidth, height);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              kScreenWidth, height);
  if (texture == nullptr) {
    reason = SDL_GetError();
    WindowClose();
    return false;
  }
  argb.assign(static_cast<std::size_t>(kScreenWidth) * height, 0xFF000000u);
  SDL_StartTextInput();
  exposed = true;
  schedule.next = Clock::now();
  return true;
}

void WindowClose() {
  if (audio != 0) SDL_CloseAudioDevice(audio);
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  audio = 0;
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}

void WindowTick(double passRate) {
  SleepUntil(NextPassDeadline(schedule, passRate), LinkShare(passRate));
  PumpEvents();
  PresentIfChanged();
}

void WindowDelay(int milliseconds) {
  PumpEvents();
  PresentIfChanged();
  SleepUntil(Clock::now() + std::chrono::milliseconds(milliseconds));
  schedule.next = Clock::now();
}

void WindowWarpPointer(int x, int y) {
  int wx = 0, wy = 0;
  SDL_RenderLogicalToWindow(renderer, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                            &wx, &wy);
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MOUSE_FOCUS) != 0)
    SDL_WarpMouseInWindow(window, wx, wy);
}

void WindowBeep() {
  if (audio == 0) {
    if (audioFailed) return;
    // Sound libraries complain on standard error when there is no sound card;
    // no device means silence, not an error.
    const int savedErr = dup(2);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, 2);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = 22050;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    if (savedErr >= 0) {
      dup2(savedErr, 2);
      close(savedErr);
    }
    if (devNull >= 0) close(devNull);
    if (audio == 0) {
      audioFailed = true;
      return;
    }
    SDL_PauseAudioDevice(audio, 0);
  }
  std::vector<std::int16_t> wave;
  for (int hz : {220, 110}) {
    const int samples = 22050 / 10;
    const int half = 22050 / (2 * hz);
    for (int i = 0; i < samples; ++i)
      wave.push_back(static_cast<std::int16_t>((i / half) % 2 ? -6000 : 6000));
  }
  SDL_QueueAudio(audio, wave.data(), static_cast<Uint32>(wave.size() * sizeof(std::int16_t)));
}
