#include "ui/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Powers of ten that a double holds exactly.
constexpr int kExactPowers = 23;
constexpr double kPowersOfTen[kExactPowers] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Writes the digits of value with `decimals` places into out. printf rounds
// the exact binary value correctly but sends exact ties to even; an exact tie
// is only possible when value * 10^decimals is computed without error, so
// that case is caught here and rounded away from zero.
int FormatDigits(char* out, int size, double value, int decimals) {
  if (decimals < kExactPowers) {
    const double scale = kPowersOfTen[decimals];
    const double scaled = value * scale;
    const double whole = std::trunc(scaled);
    if (std::fabs(scaled) < 0x1p52 && std::fma(value, scale, -scaled) == 0.0 &&
        std::fabs(scaled - whole) == 0.5) {
      char digits[32];
      int n = std::snprintf(digits, sizeof digits, "%.0f", std::fabs(whole) + 1.0);
      // Leading zeros so that there is one digit before the point.
      char padded[64];
      const int zeros = std::max(0, decimals + 1 - n);
      std::memset(padded, '0', static_cast<std::size_t>(zeros));
      std::memcpy(padded + zeros, digits, static_cast<std::size_t>(n));
      n += zeros;
      const int point = n - decimals;
      int len = 0;
      if (value < 0) out[len++] = '-';
      std::memcpy(out + len, padded, static_cast<std::size_t>(point));
      len += point;
      if (decimals > 0) {
        out[len++] = '.';
        std::memcpy(out + len, padded + point, static_cast<std::size_t>(decimals));
        len += decimals;
      }
      out[len] = '\0';
      return len;
    }
  }
  // Adding 0.0 turns a negative zero into zero: it is not a negative value.
  const int len = std::snprintf(out, static_cast<std::size_t>(size), "%.*f", decimals, value + 0.0);
  return std::min(len, size - 1);
}

}  // namespace

Text<kFormattedCapacity> FormatFixed(double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  // Sign, 309 digits of the largest double, point and the decimals.
  char digits[512];
  const int len = FormatDigits(digits, sizeof digits, value, decimals);
  const int field = std::clamp(width, 0, kFormattedCapacity);
  const int blanks = std::max(0, field - len);
  char line[kFormattedCapacity];
  std::memset(line, ' ', static_cast<std::size_t>(blanks));
  const int kept = std::min(len, kFormattedCapacity - blanks);
  std::memcpy(line + blanks, digits, static_cast<std::size_t>(kept));
  return Text<kFormattedCapacity>(std::string_view(line, static_cast<std::size_t>(blanks + kept)));
}
