/*
 * Turns a controller output into an unclipped valve target: at 0, quick-opening gives -1.809 and
 * equal-percentage 1.74.
 */
#include "simulation/valve.h"

#include <cmath>

namespace {

constexpr double kQuickA = 2.237, kQuickB = 0.0123, kQuickC = 1.809;
constexpr double kQuickCutOff = 92.0, kQuickFull = 100.0;
constexpr double kEqualExponent = 0.0406, kEqualFactor = 1.74;

}  // namespace

double ValveTarget(double u, const ValveCharacteristic& c) {
  double v = u;
  if (c.CharLinear) v = u;
  if (c.CharQuickOpening) {
    v = (kQuickA * u - (u * u) * kQuickB) - kQuickC;
    // The parabola peaks near 91 and would sink to 98.891 at 100.
    if (u > kQuickCutOff) v = kQuickFull;
  }
  if (c.CharEqualPercent) v = std::exp(kEqualExponent * u) * kEqualFactor;
  return v;
}

double ValveTarget(double u) { return ValveTarget(u, Characteristic); }
