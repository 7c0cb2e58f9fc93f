// The script parser on any bytes: every command it accepts is well formed,
// and every error is one short line with nothing raw from the input in it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!ParseScript({reinterpret_cast<const char*>(data), size}, commands, error)) {
    if (error.rfind("script line ", 0) != 0) std::abort();
    CheckErrorLine(error);
  }
  for (const ScriptCommand& c : commands) {
    if (c.line < 1) std::abort();
    if (c.op == ScriptOp::kWait && c.ticks < 1) std::abort();
    if (c.op == ScriptOp::kPress && (c.buttons < 1 || c.buttons > 3)) std::abort();
    if (c.op == ScriptOp::kKeys && c.keys.empty()) std::abort();
    if (c.op == ScriptOp::kClock && (c.hour > 23 || c.minute > 59 || c.hour < 0 || c.minute < 0))
      std::abort();
  }
  return 0;
}
