// Numbers into the figures' text lines: catalogue texts with %.Nf
// conversions, seconds, and a check that every printed number is finite.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "config/texts.h"

// A catalogue text that formats numbers (%.Nf conversions only).
template <typename... Numbers>
std::string Format(const Text<78>& format, Numbers... numbers) {
  static_assert(sizeof...(Numbers) > 0, "a text without numbers is taken as it is");
  char buffer[256];
  const std::string f = format.Str();
  std::snprintf(buffer, sizeof buffer, f.c_str(), static_cast<double>(numbers)...);
  return buffer;
}

inline std::string Number(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

inline std::string Seconds(double s) { return Number(s < 10 ? "%.2f s" : "%.1f s", s); }

inline bool AllFinite(std::initializer_list<double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}
