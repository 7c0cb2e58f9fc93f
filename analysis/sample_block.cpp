#include "analysis/sample_block.h"

#include <cmath>

namespace {

constexpr double kCountsPerUnit = 3.0;  // 300 counts are 100 %, one plot pixel each

}  // namespace

std::int16_t SampleFor(double value) {
  const double counts = value * kCountsPerUnit;
  if (std::isnan(counts)) return 0;
  if (counts >= 32766.5) return 32767;
  if (counts <= -32767.5) return -32768;
  // Halves away from zero as std::round does, without its library call on
  // every channel of every tick: in this range counts minus its whole part is
  // exact.
  int whole = static_cast<int>(counts);
  const double fraction = counts - whole;
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  return static_cast<std::int16_t>(whole);
}
