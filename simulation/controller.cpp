/*
 * Computes one controller step and writes the result through the caller's output reference; the
 * short overload supplies the program-wide plant and lag. In AUTO the error feeds the three
 * actions, whose sum with the bias is lagged, limited and copied to ManualOutput. In manual that
 * stored value drives the output while the plant runs.
 */
#include "simulation/controller.h"

#include <cmath>

namespace {

constexpr double kGainNumerator = 100.0;
constexpr double kDerivativeThreshold = 1.0;
constexpr double kDerivativeGain = 0.1, kDerivativeDecay = 0.6;
constexpr double kIntegralGain = 0.006;
constexpr double kIntegralLimit = 1000.0;
constexpr double kIntegralOff = 200.0;
constexpr double kOutputHigh = 100.0, kOutputLow = 0.0;

}  // namespace

void ControllerStep(ControllerSettings& f, double& output, double measurement) {
  ControllerStep(f, output, measurement, Simulation, Constants.ControllerTimeConstant);
}

void ControllerStep(ControllerSettings& f, double& output, double measurement,
                    SimulationState& simulation, double controllerTimeConstant) {
  double d = 0.0;
  if (f.AutoMode) {
    const double e = f.Setpoint - measurement;
    simulation.ControlError = e;
    const double k = kGainNumerator / AtLeastOne(f.XpValue);
    const double p = k * e;

    if (f.RateTime >= kDerivativeThreshold) {
      double sum = simulation.DerivativeSum;
      d = ((e - f.PreviousError) * kDerivativeGain) * f.XpValue;  // Xp itself, not the gain
      f.PreviousError = e;
      sum = sum + d;
      // RateTime is at least 1 in this branch, so a step removes at most 60% of the sum.
      sum = sum - (sum / f.RateTime) * kDerivativeDecay;
      simulation.DerivativeSum = sum;
      d = d + sum;
    }

    // fabs leaves the sign to e. With e 10, Xp 50 and ResetTime 20, p is 20 and the sum grows by
    // 20 * 0.06 / 20 = 0.06.
    double sum = f.IntegralSum + std::fabs(p) * ((kIntegralGain * e) / AtLeastOne(f.ResetTime));
    // The limits and the switch-off act on the stored sum from the next step on.
    const double i = sum;
    if (sum > kIntegralLimit) sum = kIntegralLimit;
    if (sum < -kIntegralLimit) sum = -kIntegralLimit;
    if (f.ResetTime >= kIntegralOff) sum = 0.0;
    f.IntegralSum = sum;

    const double u = ((f.ControllerBias + p) + i) + d;
    // From output 40 towards u 90 with a constant of 25, one step gives 42.
    double lagged = output + (u - output) / AtLeastOne(controllerTimeConstant);
    if (lagged > kOutputHigh) lagged = kOutputHigh;
    if (lagged < kOutputLow) lagged = kOutputLow;
    output = lagged;
    f.ManualOutput = lagged;  // a switch to manual does not jump
  }
  if (simulation.Running && !f.AutoMode) {
    output = f.ManualOutput;
    // Clearing the sum makes a return to AUTO start without old integral action.
    f.IntegralSum = 0.0;
  }
}
