// What every fuzz target asks of an error line.
#pragma once

#include <cstdlib>
#include <string_view>

// One line, bounded, with no control character in it: whatever the input
// held went through EchoText. Generous bound: the longest fixed text plus
// three echoed words of at most 40 characters, each up to 4 bytes.
inline void CheckErrorLine(std::string_view error) {
  if (error.empty() || error.size() > 800) std::abort();
  for (char c : error) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) std::abort();
  }
}
