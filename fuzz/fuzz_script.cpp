// The script parser on any bytes: every command it accepts is well formed,
// and every error is one short line with nothing raw from the input in it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "platform/headless/script.h"
#include "platform/headless/state_table.h"

namespace {

// `set` names are checked against the bindings: two of the kinds set writes.
bool BindSome() {
  static double setpoint = 0;
  static bool running = false;
  BindReal("Setpoint", &setpoint, true);
  BindFlag("Running", &running, true);
  BindReal("SimSpeed", &setpoint);  // bound, but not for set
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool bound = BindSome();
  (void)bound;
  Script script;
  std::string error;
  if (!ParseScript({reinterpret_cast<const char*>(data), size}, script, error)) {
    if (error.rfind("script line ", 0) != 0) std::abort();
    CheckErrorLine(error);
  }
  for (const ScriptCommand& c : script.commands) {
    if (c.line < 1) std::abort();
    if (c.op == ScriptOp::kWait && c.ticks < 1) std::abort();
    if ((c.op == ScriptOp::kPress || c.op == ScriptOp::kClick || c.op == ScriptOp::kClickNamed) &&
        (c.buttons < 1 || c.buttons > 3))
      std::abort();
    const bool hasText = c.op == ScriptOp::kKeys || c.op == ScriptOp::kShot ||
                         c.op == ScriptOp::kState || c.op == ScriptOp::kLog ||
                         c.op == ScriptOp::kSet || c.op == ScriptOp::kClickNamed;
    if (hasText &&
        (c.textLength == 0 || c.textAt + std::size_t{c.textLength} > script.texts.size()))
      std::abort();
    if (c.op == ScriptOp::kSet &&
        (!StateValueSettable(script.SetName(c)) || script.SetValue(c).empty()))
      std::abort();
    if (c.op == ScriptOp::kClock && (c.x > 23 || c.y > 59 || c.x < 0 || c.y < 0)) std::abort();
  }
  return 0;
}
