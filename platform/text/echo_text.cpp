/*
 * Makes input fit to quote in an error line by walking it one character at a time, copying what
 * prints, escaping the rest and stopping at a fixed count.
 */
#include "platform/text/echo_text.h"

#include <cstdio>

#include "platform/text/cp437.h"

namespace {

// U+0080..U+009F: a terminal acts on these as on the C0 controls.
bool IsC1Control(std::string_view utf8) {
  // The second byte is read only after a C2 lead, and the caller has already checked that the
  // sequence is whole.
  return static_cast<unsigned char>(utf8[0]) == 0xC2 && static_cast<unsigned char>(utf8[1]) < 0xA0;
}

}  // namespace

std::string EchoText(std::string_view text) {
  std::string out;
  std::size_t shown = 0;
  while (!text.empty()) {
    if (shown == kEchoedChars) {
      out += "...";
      break;
    }
    const auto b = static_cast<unsigned char>(text[0]);
    std::size_t used = 1;
    if (b == '\t') {
      out += "\\t";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b >= 0x20 && b < 0x7F) {
      out += text[0];
    } else if (const std::size_t length = b >= 0x80 ? Utf8SequenceLength(text) : 0;
               length > 0 && !IsC1Control(text)) {
      out.append(text.substr(0, length));
      used = length;
    } else {
      // A C1 character loses only its first byte here; the next round escapes the second, so C2 9B
      // shows as \xC2\x9B and counts twice.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    }
    text.remove_prefix(used);
    ++shown;
  }
  return out;
}
