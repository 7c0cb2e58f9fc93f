#include "assignment/genuine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/recording.h"

namespace {

constexpr int kOutflowChannel = 8;
// Half a count: the most a recorded value differs from the value it stands for.
constexpr double kHalfCount = 0.5 / 3.0;
// The outflow law's coefficient (simulation/plant.cpp's equation).
constexpr double kOutflowCoefficient = 0.0002;
// A level or valve nudge moves its value by this much per pass.
constexpr double kNudge = 0.1;

// What a genuine recording shows at most (found on recordings of varied
// plants, settings and disturbances, with room to spare): the gauge's
// residual, sample by sample and as a mean over kWindow samples, and the
// gauge's jump beyond its law that marks a seam of the tape.
constexpr double kGaugeLimit = 0.75;
constexpr double kGaugeMeanLimit = 0.4;
constexpr int kWindow = 20;
constexpr double kSeamStep = 0.5;
constexpr int kMostSeams = 8;
constexpr int kNudgeWindow = 5;
// The level limits hold the level whatever the flows (plant.cpp).
constexpr double kLevelTop = 99.9, kLevelFloor = 1.1;
// The tank volume the level fits must be the claimed one within this share,
// and the difference must stand out of the fit's own scatter.
constexpr double kCapacityShare = 0.06;
constexpr double kCapacitySpread = 5.0;
// A stretch must move the level this much to say anything of the tank.
constexpr double kCapacityMove = 3.0;

struct Samples {
  const SampleBlock& block;
  int Count(int channel, int k) const { return block[channel - 1][k - 1]; }
  double Value(int channel, int k) const { return block[channel - 1][k - 1] / 3.0; }
};

std::string At(const char* law, int k) {
  char text[160];
  std::snprintf(text, sizeof text, "%s at sample %d", law, k);
  return text;
}

}  // namespace

GenuineCheck CheckRecording(const SampleBlock& block, int length,
                            const SystemConstants& constants) {
  GenuineCheck check;
  const Samples s{block};
  if (length < 2) return check;
  const int pS = PassesPerSample(constants), pT = PassesPerStep(constants);
  const double capacity = 10.0 * AtLeastOne(constants.TankVolume);
  const double tg = AtLeastOne(constants.GaugeTimeConstant);
  auto stepsBefore = [&](int k, int phase) {
    return static_cast<int>((static_cast<long long>(k) * pS + phase) / pT);
  };
  auto fail = [&](const std::string& why) {
    if (check.genuine) check.reason = why;
    check.genuine = false;
  };

  // The error channel, to a count either way of the difference of two
  // rounded values, with the setpoint of this sample or the one before (a
  // step may fall between the controller's step and the sample). In MANUAL
  // the controller leaves the error as it was.
  for (int k = 2; k <= length; ++k) {
    const int e = s.Count(kErrorChannel, k), g = s.Count(kGaugeChannel, k);
    if (e == s.Count(kErrorChannel, k - 1)) continue;
    if (std::abs(e - (s.Count(kSetpointChannel, k) - g)) > 1 &&
        std::abs(e - (s.Count(kSetpointChannel, k - 1) - g)) > 1) {
      fail(At("the error is not the setpoint minus the gauge", k));
      break;
    }
  }

  // The gauge, simulated from the recorded level through the steps of each
  // interval (the level moving evenly within it). Its residual moves by
  // less than a count and a little from one sample to the next; where it
  // jumps, the tape was rewound or reset and older samples go on: the
  // simulation starts again there.
  // The loop's two pass counters run from wherever they stood when the tape
  // started, so the steps of an interval (when a sample is not a whole
  // number of steps) follow a phase the file does not hold, and a rewind
  // shifts it: from each seam on, the phase the gauge follows longest is
  // the one it was.
  std::vector<double> residual(length + 1, 0.0);
  std::vector<bool> seam(length + 1, false);
  std::vector<int> phaseAt(length + 1, 0);
  int seams = 0;
  const int phases = pS % pT == 0 ? 1 : pT;
  // Simulates from sample `from` (the gauge taken as recorded there) to the
  // first seam or the end; returns the sample after the last one it follows.
  auto follow = [&](int from, int p, std::vector<double>* out, double& squares) {
    double g = s.Value(kGaugeChannel, from), previous = 0.0;
    squares = 0.0;
    for (int k = from + 1; k <= length; ++k) {
      const int n = stepsBefore(k, p) - stepsBefore(k - 1, p);
      const double l0 = s.Value(kLevelChannel, k - 1), l1 = s.Value(kLevelChannel, k);
      for (int j = 1; j <= n; ++j) g += (l0 + (l1 - l0) * j / n - g) / tg;
      const double r = g - s.Value(kGaugeChannel, k);
      if (std::fabs(r - previous) > kSeamStep) return k;
      previous = r;
      squares += r * r;
      if (out) (*out)[k] = r;
    }
    return length + 1;
  };
  for (int from = 1; from < length;) {
    int best = 0, bestEnd = 0;
    double bestSquares = 0.0;
    for (int p = 0; p < phases; ++p) {
      double squares = 0.0;
      const int end = follow(from, p, nullptr, squares);
      if (end > bestEnd || (end == bestEnd && squares < bestSquares)) {
        best = p;
        bestEnd = end;
        bestSquares = squares;
      }
    }
    double squares = 0.0;
    follow(from, best, &residual, squares);
    for (int k = from; k < bestEnd && k <= length; ++k) phaseAt[k] = best;
    if (bestEnd > length) break;
    seam[bestEnd] = true;
    phaseAt[bestEnd] = best;
    ++seams;
    from = bestEnd;
  }
  for (int k = 2; k <= length; ++k) {
    check.worstGauge = std::max(check.worstGauge, std::fabs(residual[k]));
  }
  if (seams > kMostSeams) {
    char text[120];
    std::snprintf(text, sizeof text, "the gauge jumps where it cannot, %d times", seams);
    fail(text);
  }
  // The outflow from the level one step earlier, with the outlet as it
  // stood at either sample (a STEP may fall between the step and the
  // sample), wherever the flows move (a stopped plant keeps them).
  std::vector<double> flowSum(length + 1, 0.0);   // the flows over the interval's steps, / 10
  std::vector<bool> balanced(length + 1, false);  // the interval says something of the tank
  for (int k = 2; k <= length; ++k) {
    const int qin0 = s.Count(kInflowChannel, k - 1), qin1 = s.Count(kInflowChannel, k);
    const int qout0 = s.Count(kOutflowChannel, k - 1), qout1 = s.Count(kOutflowChannel, k);
    if (seam[k] || (qin0 == qin1 && qout0 == qout1)) continue;
    const double l1 = s.Value(kLevelChannel, k);
    const double f1 = (qin1 - qout1) / 3.0, f0 = (qin0 - qout0) / 3.0;
    const int n = stepsBefore(k, phaseAt[k]) - stepsBefore(k - 1, phaseAt[k]);
    const double drift = std::fabs(f1) / capacity + kNudge * pT + kHalfCount;
    const double lLow = std::max(0.0, l1 - f1 / capacity - drift);
    const double lHigh = l1 - f1 / capacity + drift;
    const double q = qout1 / 3.0;
    bool explained = false;
    for (const double o : {s.Value(kOutletChannel, k), s.Value(kOutletChannel, k - 1)}) {
      const double oLow = std::max(0.0, o - kHalfCount - kNudge * pT);
      const double oHigh = o + kHalfCount + kNudge * pT;
      const double qLow = oLow * kOutflowCoefficient * lLow * lLow - kHalfCount;
      const double qHigh = oHigh * kOutflowCoefficient * lHigh * lHigh + kHalfCount;
      if (q >= qLow && q <= qHigh) explained = true;
    }
    if (!explained) {
      ++check.outflowMisses;
      fail(At("the outflow does not follow the level and the outlet valve", k));
    }
    flowSum[k] = (n * f0 + (f1 - f0) * (n + 1) / 2.0) / 10.0;
    // The level at a limit is held there, whatever the flows.
    balanced[k] = l1 < kLevelTop && s.Value(kLevelChannel, k - 1) < kLevelTop && l1 > kLevelFloor;
  }
  // A held LEVEL+/- moves the level against the balance at up to a nudge per
  // pass: what moves the level faster than half of that, over a few
  // samples, says nothing of the tank.
  const double volume = capacity / 10.0;
  std::vector<bool> nudged(length + 1, false);
  for (int k = 2 + kNudgeWindow; k <= length; ++k) {
    double off = 0.0;
    bool all = true;
    for (int i = k - kNudgeWindow + 1; i <= k; ++i) {
      all = all && balanced[i];
      off += s.Value(kLevelChannel, i) - s.Value(kLevelChannel, i - 1) - flowSum[i] / volume;
    }
    if (all && std::fabs(off) > 0.5 * kNudge * pS * kNudgeWindow) {
      for (int i = k - kNudgeWindow + 1; i <= k; ++i) {
        balanced[i] = false;
        nudged[i] = true;
      }
    }
  }

  // The gauge sees the level at each step, the sample the level some passes
  // later: while LEVEL+/- is held the two differ by up to a nudge a pass,
  // so the mean is not held against the gauge then, nor while the gauge
  // still carries it.
  const int carry = static_cast<int>(std::ceil(3.0 * tg * pT / pS));
  int since = 0;  // samples since the last seam
  double windowSum = 0.0;
  for (int k = 2, lastNudge = -carry - 1; k <= length; ++k) {
    if (nudged[k]) lastNudge = k;
    if (seam[k] || k - lastNudge <= carry) {
      windowSum = 0.0;
      since = 0;
      continue;
    }
    if (std::fabs(residual[k]) > kGaugeLimit) {
      fail(At("the gauge does not follow the level through its lag", k));
    }
    windowSum += residual[k];
    if (++since > kWindow) windowSum -= residual[k - kWindow];
    if (since >= kWindow) {
      const double mean = std::fabs(windowSum / kWindow);
      check.worstGaugeMean = std::max(check.worstGaugeMean, mean);
      if (mean > kGaugeMeanLimit)
        fail(At("the gauge lags the level by another time than its own", k));
    }
  }

  // The tank: the slope 1/V of the level against the flows' sum, over the
  // stretches of balanced intervals that move the level enough, each with
  // an intercept of its own.
  double sxx = 0.0, sxy = 0.0, syy = 0.0, points = 0.0;
  for (int k = 2; k <= length;) {
    if (!balanced[k]) {
      ++k;
      continue;
    }
    double x = 0.0, m = 0.0, sx = 0.0, sy = 0.0, fxx = 0.0, fxy = 0.0, fyy = 0.0;
    double low = 1e9, high = -1e9;
    for (; k <= length && balanced[k]; ++k) {
      x += flowSum[k];
      const double y = s.Value(kLevelChannel, k);
      m += 1;
      sx += x;
      sy += y;
      fxx += x * x;
      fxy += x * y;
      fyy += y * y;
      low = std::min(low, y);
      high = std::max(high, y);
    }
    if (m < 3 || high - low < kCapacityMove) continue;
    sxx += fxx - sx * sx / m;
    sxy += fxy - sx * sy / m;
    syy += fyy - sy * sy / m;
    points += m;
  }
  if (sxx > 0.0 && points > 10) {
    const double slope = sxy / sxx;
    const double claimed = 1.0 / volume;
    const double scatter = std::max(0.0, (syy - slope * sxy) / (points - 2));
    const double spread = std::sqrt(scatter / sxx);
    if (slope > 0.0) check.capacityEstimate = 1.0 / slope;
    if (std::fabs(slope - claimed) > kCapacityShare * claimed &&
        std::fabs(slope - claimed) > kCapacitySpread * spread) {
      char text[160];
      std::snprintf(text, sizeof text, "the level fits a tank volume of %.3g, not the file's %.3g",
                    slope > 0.0 ? 1.0 / slope : 0.0, volume);
      fail(text);
    }
  }
  return check;
}
