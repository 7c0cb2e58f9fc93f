// Code page 437, the program's single-byte character set, and UTF-8, which it
// meets only at the edges (window, terminal, script, JSON, PDF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a code page 437 byte (0 is U+0000; 1..31 and 127
// are the PC's graphic symbols).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte for a code point; false when code page 437 has none.
bool UnicodeToCp437(char32_t code, std::uint8_t& byte);

// Bytes below 32 stay themselves (line ends, tabs); every other byte,
// 127 (⌂) included, becomes its character.
std::string Cp437ToUtf8(std::string_view bytes);
// False (out unchanged past the point reached) on bad UTF-8 or a character
// code page 437 lacks. Control characters below 32 map to themselves.
bool Utf8ToCp437(std::string_view utf8, std::string& out);
// The same, with '?' for each character code page 437 lacks and each byte
// that is not UTF-8.
std::string Utf8ToCp437Lossy(std::string_view utf8);

// The length of the well-formed UTF-8 sequence at the start of s (1 for
// ASCII), 0 when it is none: overlong forms, surrogates and code points past
// U+10FFFF are none. s must not be empty.
std::size_t Utf8SequenceLength(std::string_view s);
