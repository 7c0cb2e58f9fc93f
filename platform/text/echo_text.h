// What an error line may show of the input it complains about: a script
// word, an option value, a colour file token. Raw bytes would reach the
// terminal as they stand, escape sequences included, and at any length.
#pragma once

#include <string>
#include <string_view>

constexpr std::size_t kEchoedChars = 40;

// At most kEchoedChars characters of text, then "..." when there was more.
// UTF-8 characters that print stay as they are; control characters (C0, DEL
// and C1) and bytes that are not UTF-8 are shown as \t, \n, \r or \xNN, each
// counting as one character.
std::string EchoText(std::string_view text);
