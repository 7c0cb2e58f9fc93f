// The headless input script: read and checked whole before the program draws
// or writes anything, so a fault in line 90 never shows up halfway through a
// run. The commands and their words are a fixed interface (docs/headless.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ScriptOp : std::uint8_t {
  kMouse,
  kPress,
  kRelease,
  kClick,
  kClickNamed,
  kWait,
  kKeys,
  kClock,
  kShot,
  kState,
  kLog,
  kSet,
  kQuit
};

// One step of the script, kept small (a script may hold a million of them);
// its text, if it has one, lies in Script::texts. `click` is one step, which
// the driver plays as mouse, press, wait 1, release, wait 1; `click NAME`
// (kClickNamed, the name its text) finds the place when it is played; `type`
// and `key` both arrive as kKeys.
struct ScriptCommand {
  ScriptOp op = ScriptOp::kQuit;
  std::uint8_t buttons = 0;  // kPress, kClick, kClickNamed: mask 1, 2 or 3
  std::int16_t x = 0;        // kMouse, kClick; kClock: the hour; kSet: the name's length
  std::int32_t line = 0;     // in the script file, for messages
  union {
    std::int32_t ticks = 0;  // kWait: >= 1
    std::uint32_t textAt;    // the commands with a text: where it starts in Script::texts
  };
  union {
    std::int32_t y = 0;        // kMouse, kClick; kClock: the minute
    std::uint32_t textLength;  // the commands with a text
  };
};

// A parsed script: its steps and, one after another, their texts: kKeys's
// code page 437 codes, the FILE of kShot, kState and kLog as written,
// kClickNamed's button name, and kSet's name followed by its value (a
// number, true or false).
struct Script {
  std::vector<ScriptCommand> commands;
  std::string texts;

  std::string_view Text(const ScriptCommand& c) const {
    return std::string_view(texts).substr(c.textAt, c.textLength);
  }
  std::string_view SetName(const ScriptCommand& c) const {
    return Text(c).substr(0, static_cast<std::size_t>(c.x));
  }
  std::string_view SetValue(const ScriptCommand& c) const {
    return Text(c).substr(static_cast<std::size_t>(c.x));
  }
};

// Parses a whole script. False with "script line N: what is wrong" at the
// first bad line; script then holds the lines before it. `set` may name only
// a value the state table has bound settable, so the program's modules bind
// theirs before the script is read.
bool ParseScript(std::string_view text, Script& script, std::string& error);

// The most a script file may hold (the README names it).
constexpr std::size_t kScriptLimit = 16 * 1024 * 1024;

// Reads a whole script file: a regular file of at most kScriptLimit bytes.
// False with the system's reason, "not a regular file" (a FIFO, a device, a
// directory) or "longer than 16 MiB", and text empty.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& reason);
