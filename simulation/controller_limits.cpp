#include "simulation/controller_limits.h"

double StepUp(double v) {
  v += 0.1;
  return v > kPercentHigh ? kPercentHigh : v;
}

double StepDown(double v) {
  v -= 0.1;
  return v < kPercentLow ? kPercentLow : v;
}

// Each test sees the value the one before it left, so a value just above 300
// going down takes both factors.
double XpUp(double xp) {
  if (xp > 300.0) xp *= 1.001;
  if (xp <= 300.0) xp *= 1.01;
  if (xp <= 5.0) xp *= 1.1;
  if (xp > kXpHigh) xp = kXpHigh;
  return xp;
}

double XpDown(double xp) {
  if (xp > 300.0) xp *= 0.999;
  if (xp <= 300.0) xp *= 0.99;
  if (xp <= 5.0) xp *= 0.9;
  if (xp < kXpLow) xp = kXpLow;
  return xp;
}

double ResetTimeUp(double t) {
  t *= 1.01;
  return t > kResetTimeHigh ? kResetTimeHigh : t;
}

double ResetTimeDown(double t) {
  t *= 0.99;
  return t < kResetTimeLow ? kResetTimeLow : t;
}
