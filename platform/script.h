// The headless input script: read and checked whole before the program draws
// or writes anything, so a fault in line 90 never shows up halfway through a
// run. The commands and their words are a fixed interface (docs/headless.md).
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class ScriptOp {
  kMouse,
  kPress,
  kRelease,
  kWait,
  kKeys,
  kClock,
  kShot,
  kState,
  kLog,
  kSet,
  kQuit
};

// One step of the script. `click` arrives as its five steps (mouse, press,
// wait 1, release, wait 1); `type` and `key` both arrive as kKeys.
struct ScriptCommand {
  ScriptOp op = ScriptOp::kQuit;
  int line = 0;              // in the script file, for messages
  int x = 0, y = 0;          // kMouse
  int buttons = 0;           // kPress: mask 1, 2 or 3
  int ticks = 0;             // kWait: >= 1
  std::string keys;          // kKeys: code page 437 codes, queued in order
  int hour = 0, minute = 0;  // kClock
  std::string file;          // kShot, kState, kLog: as written in the script
  std::string name;          // kSet
  std::string value;         // kSet: a number, true or false
};

// Parses a whole script. False with "script line N: what is wrong" at the
// first bad line; commands then holds the lines before it.
bool ParseScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error);

// The most a script file may hold (the README names it).
constexpr std::size_t kScriptLimit = 16 * 1024 * 1024;

// Reads a whole script file: a regular file of at most kScriptLimit bytes.
// False with the system's reason, "not a regular file" (a FIFO, a device, a
// directory) or "longer than 16 MiB", and text empty.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& reason);
