/*
 * Turns bytes into a short printable form for display: printable ASCII and well-formed UTF-8 pass
 * through, other bytes become escapes. EchoText takes one unit at a time from the front, asking
 * Utf8Sequence how long a non-ASCII one is.
 */
#include "platform/echo_text.h"

#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at the start of s, or 0.
std::size_t Utf8Sequence(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
  // starts with 2 and ends as 0x20AC.
  char32_t code = lead & (0x7F >> length);
  if (s.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool invalid = code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF);
  const bool control = code >= 0x80 && code <= 0x9F;
  return overlong || invalid || control ? 0 : length;
}

}  // namespace

std::string EchoText(std::string_view text) {
  std::string out;
  std::size_t shown = 0;
  while (!text.empty()) {
    // Tested only while text remains, so exactly kEchoedChars units get no dots. An escape counts
    // as one unit.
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
    } else if (const std::size_t length = b >= 0x80 ? Utf8Sequence(text) : 0; length > 0) {
      out.append(text.substr(0, length));
      used = length;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    }
    text.remove_prefix(used);
    ++shown;
  }
  return out;
}
