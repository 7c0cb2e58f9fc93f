// Writes a file whole, for the headless driver's `shot`, `state` and `log`.
#pragma once

#include <string>
#include <string_view>

// Creates or truncates path and writes bytes. False with the system's reason
// (no path in it) when the file cannot be opened, written or closed.
bool WriteBytesToFile(const std::string& path, std::string_view bytes, std::string& error);
