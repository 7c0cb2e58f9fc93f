// The SDL2 window: presents the 8-bit screen through the palette with square
// pixels (a window by whole multiples, full screen as large as the display
// holds), and feeds the desktop's mouse and keyboard to the driver state of
// platform.cpp.

#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
// The screen enlarged by a whole multiple with nearest pixels, drawn from
// there with smooth scaling: a scale that is not whole keeps text crisp and
// every line as thick as its neighbours (sharp bilinear).
SDL_Texture* enlarged = nullptr;
int enlargedBy = 0;
// Where the picture lies in the renderer's output, in its pixels.
SDL_Rect picture{0, 0, kScreenWidth, kScreenHeightVga};
bool pictureWhole = true;
bool fullScreen = false;
// Full screen without a window manager: a borderless window over the
// display, and the window it replaced.
bool coveringWindow = false;
SDL_Rect windowBefore{};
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

// The picture's place: in full screen the largest scale at which it fits,
// in a window the largest whole one (a window smaller than the screen
// shrinks it).
void Layout() {
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0) return;
  const double fit =
      std::min(static_cast<double>(outW) / kScreenWidth, static_cast<double>(outH) / screenHeight);
  double scale = fit;
  if (!fullScreen && fit >= 1) scale = std::floor(fit + 1e-9);
  pictureWhole = std::abs(scale - std::round(scale)) < 1e-9;
  picture.w = std::min(outW, static_cast<int>(std::lround(kScreenWidth * scale)));
  picture.h = std::min(outH, static_cast<int>(std::lround(screenHeight * scale)));
  picture.x = (outW - picture.w) / 2;
  picture.y = (outH - picture.h) / 2;
}

// The enlarged copy for a scale that is not whole; null when the renderer
// cannot draw into a texture (the picture is then drawn smoothly at once).
SDL_Texture* Enlarged() {
  const int by =
      std::max(2, static_cast<int>(std::ceil(static_cast<double>(picture.w) / kScreenWidth)));
  if (enlarged != nullptr && enlargedBy == by) return enlarged;
  if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
  enlarged = nullptr;
  enlargedBy = by;
  if (SDL_RenderTargetSupported(renderer) != SDL_TRUE) return nullptr;
  enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               kScreenWidth * by, screenHeight * by);
  if (enlarged != nullptr) SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
  return enlarged;
}

void Present() {
  const std::uint8_t* pixels = ScreenPixels();
  const int count = kScreenWidth * screenHeight;
  for (int i = 0; i < count; ++i) argb[i] = 0xFF000000u | PaletteRgb(pixels[i]);
  SDL_UpdateTexture(texture, nullptr, argb.data(), kScreenWidth * 4);
  Layout();
  SDL_Texture* large = pictureWhole ? nullptr : Enlarged();
  if (large != nullptr) {
    SDL_SetRenderTarget(renderer, large);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (large != nullptr) {
    SDL_RenderCopy(renderer, large, nullptr, &picture);
  } else {
    SDL_SetTextureScaleMode(texture, pictureWhole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
  }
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

// The renderer's output pixels per window coordinate (more than one on a
// high-density display).
void OutputPerWindow(double& sx, double& sy) {
  int winW = 0, winH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(window, &winW, &winH);
  SDL_GetRendererOutputSize(renderer, &outW, &outH);
  sx = winW > 0 && outW > 0 ? static_cast<double>(outW) / winW : 1.0;
  sy = winH > 0 && outH > 0 ? static_cast<double>(outH) / winH : 1.0;
}

// A position in the window to the screen pixel drawn there.
void FeedMouse(int x, int y) {
  Layout();
  double sx = 1, sy = 1;
  OutputPerWindow(sx, sy);
  const double px = (x + 0.5) * sx - picture.x, py = (y + 0.5) * sy - picture.y;
  const int screenX = static_cast<int>(std::floor(px * kScreenWidth / picture.w));
  const int screenY = static_cast<int>(std::floor(py * screenHeight / picture.h));
  FeedPointerPosition(std::clamp(screenX, 0, kScreenWidth - 1),
                      std::clamp(screenY, 0, screenHeight - 1));
}

// Whether an X window manager runs (one that would carry out a request for
// full screen); any other video system has its compositor.
bool HasWindowManager() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  // The manager's own window names itself, so a property left behind by
  // a manager that has ended does not count.
  auto checkWindow = [&](::Window on, ::Window& found) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format,
                                       &items, &after, &data) == Success &&
                    type == XA_WINDOW && format == 32 && items == 1;
    if (ok) found = *reinterpret_cast<::Window*>(data);
    if (data != nullptr) XFree(data);
    return ok;
  };
  ::Window manager = 0, itself = 0;
  return checkWindow(DefaultRootWindow(display), manager) && checkWindow(manager, itself) &&
         itself == manager;
#else
  return true;
#endif
}

void ToggleFullScreen() {
  if (!fullScreen) {
    if (HasWindowManager()) {
      if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    } else {
      // Nobody would carry out the request, and SDL would draw for a size
      // the window never gets: the window itself covers the display.
      SDL_Rect display{};
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0)
        return;
      SDL_GetWindowPosition(window, &windowBefore.x, &windowBefore.y);
      SDL_GetWindowSize(window, &windowBefore.w, &windowBefore.h);
      SDL_SetWindowBordered(window, SDL_FALSE);
      SDL_SetWindowPosition(window, display.x, display.y);
      SDL_SetWindowSize(window, display.w, display.h);
      coveringWindow = true;
    }
    fullScreen = true;
  } else {
    if (coveringWindow) {
      SDL_SetWindowSize(window, windowBefore.w, windowBefore.h);
      SDL_SetWindowPosition(window, windowBefore.x, windowBefore.y);
      SDL_SetWindowBordered(window, SDL_TRUE);
      coveringWindow = false;
    } else {
      SDL_SetWindowFullscreen(window, 0);
    }
    fullScreen = false;
  }
  exposed = true;
}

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
    if (!event.repeat) ToggleFullScreen();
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
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              kScreenWidth, height);
  if (texture == nullptr) {
    reason = SDL_GetError();
    WindowClose();
    return false;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  fullScreen = coveringWindow = false;
  argb.assign(static_cast<std::size_t>(kScreenWidth) * height, 0xFF000000u);
  SDL_StartTextInput();
  exposed = true;
  schedule.next = Clock::now();
  return true;
}

void WindowClose() {
  if (audio != 0) SDL_CloseAudioDevice(audio);
  if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
  if (texture != nullptr) SDL_DestroyTexture(texture);
  enlarged = nullptr;
  enlargedBy = 0;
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
  Layout();
  double sx = 1, sy = 1;
  OutputPerWindow(sx, sy);
  const int wx = static_cast<int>((picture.x + (x + 0.5) * picture.w / kScreenWidth) / sx);
  const int wy = static_cast<int>((picture.y + (y + 0.5) * picture.h / screenHeight) / sy);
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
