// The headless display backend: the script stands in for the mouse, the
// keyboard and the clock, and `shot`, `state`, `log` and `set` look into the
// program through the screen memory and the state table.

#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/backend.h"
#include "platform/files/write_file.h"
#include "platform/headless/script.h"
#include "platform/headless/state_table.h"
#include "platform/print/screen_png.h"
#include "platform/screen/graphics.h"
#include "platform/text/echo_text.h"

namespace {

Script script;
std::size_t nextCommand = 0;
int ticksToWait = 0;          // after the tick a wait began in
bool releasePending = false;  // a click's release, due on the next tick
bool clockSet = false;
TimeOfDay scriptClock;

// Mirrors of the platform's own values, refreshed before each state file.
std::uint64_t ticksValue = 0;
bool mouseVisibleValue = false;
std::int16_t mouseXValue = 0, mouseYValue = 0;

[[noreturn]] void Fail(const ScriptCommand& c, const std::string& what) {
  std::fprintf(stderr, "script line %d: %s\n", c.line, what.c_str());
  PlatformQuit(2);
}

[[noreturn]] void FailToWrite(const ScriptCommand& c, const std::string& reason) {
  Fail(c, "cannot write " + EchoText(script.Text(c)) + ": " + reason);
}

// Relative paths belong to the start directory, not to whichever project
// directory is current when the command runs.
std::string Resolve(std::string_view file) {
  const std::string& start = PlatformStartDirectory();
  if (start.empty()) return std::string(file);
  return (std::filesystem::path(start) / file).string();
}

std::int16_t ToInt16(int v) {
  return static_cast<std::int16_t>(std::clamp<int>(v, std::numeric_limits<std::int16_t>::min(),
                                                   std::numeric_limits<std::int16_t>::max()));
}

void RefreshPlatformValues() {
  ticksValue = TickCount();
  mouseVisibleValue = PointerVisible();
  int buttons = 0, x = 0, y = 0;
  PointerRead(buttons, x, y);
  mouseXValue = ToInt16(x);
  mouseYValue = ToInt16(y);
}

void RunCommand(const ScriptCommand& c) {
  std::string error;
  switch (c.op) {
    case ScriptOp::kMouse:
      FeedPointerPosition(c.x, c.y);
      return;
    case ScriptOp::kPress:
      FeedPointerButtons(c.buttons);
      return;
    case ScriptOp::kRelease:
      FeedPointerButtons(0);
      return;
    case ScriptOp::kKeys:
      for (char k : script.Text(c)) FeedKey(static_cast<std::uint8_t>(k));
      return;
    case ScriptOp::kClock:
      scriptClock = TimeOfDay{c.x, c.y, 0, 0};
      clockSet = true;
      return;
    case ScriptOp::kShot: {
      std::string png;
      if (!ScreenPng(png, error) || !WriteBytesToFile(Resolve(script.Text(c)), png, error))
        FailToWrite(c, error);
      return;
    }
    case ScriptOp::kState:
      RefreshPlatformValues();
      if (!WriteStateFile(Resolve(script.Text(c)), error)) FailToWrite(c, error);
      return;
    case ScriptOp::kLog:
      if (!WriteLogBlock(Resolve(script.Text(c)), error)) FailToWrite(c, error);
      return;
    case ScriptOp::kSet:
      if (!SetStateValue(std::string(script.SetName(c)), std::string(script.SetValue(c)), error))
        Fail(c, error);
      return;
    case ScriptOp::kQuit:
      PlatformQuit(0);
    case ScriptOp::kWait:
    case ScriptOp::kClick:
    case ScriptOp::kClickNamed:
      return;  // HeadlessTick plays them out over the ticks
  }
}

}  // namespace

void HeadlessLoad(std::string_view text) {
  std::string error;
  if (!ParseScript(text, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(2);
  }
  nextCommand = 0;
  ticksToWait = 0;
  releasePending = false;
  clockSet = false;
}

void HeadlessTick() {
  if (ticksToWait > 0) {
    --ticksToWait;
    return;
  }
  // A click: mouse and press, wait 1; release, wait 1.
  if (releasePending) {
    FeedPointerButtons(0);
    releasePending = false;
    return;
  }
  while (nextCommand < script.commands.size()) {
    const ScriptCommand& c = script.commands[nextCommand++];
    if (c.op == ScriptOp::kWait) {
      ticksToWait = c.ticks - 1;  // this tick is the first of the wait
      return;
    }
    if (c.op == ScriptOp::kClick || c.op == ScriptOp::kClickNamed) {
      int x = c.x, y = c.y;
      if (c.op == ScriptOp::kClickNamed && !PlatformButtonMiddle(script.Text(c), x, y))
        Fail(c, "no button " + EchoText(script.Text(c)) + " on the screen");
      FeedPointerPosition(x, y);
      FeedPointerButtons(c.buttons);
      releasePending = true;
      return;
    }
    RunCommand(c);
  }
  PlatformQuit(0);
}

bool HeadlessClock(TimeOfDay& time) {
  if (clockSet) time = scriptClock;
  return clockSet;
}

void BindPlatformValues() {
  BindFlag("MouseVisible", &mouseVisibleValue);
  BindInt16("MouseX", &mouseXValue);
  BindInt16("MouseY", &mouseYValue);
  BindUInt64("Ticks", &ticksValue);
}
