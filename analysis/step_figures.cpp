#include "analysis/step_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "analysis/channel_changes.h"
#include "analysis/figure_text.h"

namespace {

constexpr int kMinSamplesAfterStep = 10;
constexpr double kSettlingBand = 0.02;
constexpr double kHalfCount = 0.5 / 3.0;  // %

// Sample position (fractional) where z crosses level between k - 1 and k.
double Crossing(double z0, double z1, int k, double level) {
  return z1 == z0 ? k : (k - 1) + (level - z0) / (z1 - z0);
}

// When a channel first reaches target (% or l/m) from sample start on, going
// up (or down), as a fractional sample index. A recorded value moves in whole
// counts: between two samples that differ, the true value passed the middle
// of their counts. The curve through those middles, not through the samples,
// finds a crossing on a slow stretch without the bias of a whole count held
// for many samples. Beyond the last change the first sample at target counts.
double ReachTime(const SampleBlock& samples, int channel, int start, int end, double target,
                 bool up) {
  const std::int16_t* s = samples[channel - 1];
  const double sign = up ? 1.0 : -1.0, goal = sign * target * 3.0;
  double anchorTime = start - 1, anchorValue = sign * s[start - 2];
  int firstAt = -1;
  for (int k = start; k <= end; ++k) {
    const double now = sign * s[k - 1], before = sign * s[k - 2];
    if (firstAt < 0 && now >= goal) firstAt = k;
    if (now == before) continue;
    const double middleTime = k - 0.5, middleValue = 0.5 * (now + before);
    if (middleValue >= goal && anchorValue < goal) {
      return anchorTime +
             (goal - anchorValue) / (middleValue - anchorValue) * (middleTime - anchorTime);
    }
    anchorTime = middleTime;
    anchorValue = middleValue;
  }
  return firstAt;
}

// The part of the stretch after the step that shows how the loop ends up:
// its second half.
struct Tail {
  int from = 0, to = 0;
};

double LevelAt(const SampleBlock& samples, int k) { return SampleValue(samples, kLevelChannel, k); }

// Judged on the second half of the stretch from the step to its end, where a
// response that is a response has long come to rest.
Diagnosis Diagnose(const SampleBlock& samples, int start, int end, double setpoint, double change,
                   double seconds, StepFigures& f) {
  const Tail tail{start + (end - start + 1) / 2, end};
  const int n = tail.to - tail.from + 1;
  if (n < kMinSamplesAfterStep) return Diagnosis::kNone;

  // OUT at 0 or 100 % for a third of the time or more: wind-up, or a
  // setpoint the valve cannot reach.
  int low = 0, high = 0;
  for (int k = tail.from; k <= tail.to; ++k) {
    const std::int16_t out = samples[kOutputChannel - 1][k - 1];
    if (out <= 0) ++low;
    if (out >= 300) ++high;
  }
  // (An OUT that never moves is a controller in manual, not one held at a limit.)
  bool outMoved = false;
  for (int k = start + 1; k <= end && !outMoved; ++k) {
    outMoved = samples[kOutputChannel - 1][k - 1] != samples[kOutputChannel - 1][k - 2];
  }
  if (outMoved && 3 * std::max(low, high) >= n) {
    f.limit = high >= low ? 100.0 : 0.0;
    f.limitShare = 100.0 * std::max(low, high) / n;
    return Diagnosis::kOutputAtLimit;
  }

  // A swing of 1 % or more that crosses its middle at least four times, and
  // as large in the last quarter as in the one before.
  auto swing = [&](int from, int to) {
    double lo = LevelAt(samples, from), hi = lo;
    for (int k = from; k <= to; ++k) {
      lo = std::min(lo, LevelAt(samples, k));
      hi = std::max(hi, LevelAt(samples, k));
    }
    return std::pair{lo, hi};
  };
  const auto [lo, hi] = swing(tail.from, tail.to);
  const double middle = 0.5 * (lo + hi), margin = 0.25 * (hi - lo);
  int crossings = 0, side = 0, firstCrossing = 0, lastCrossing = 0;
  for (int k = tail.from; k <= tail.to; ++k) {
    const double y = LevelAt(samples, k);
    const int now = y > middle + margin ? 1 : y < middle - margin ? -1 : 0;
    if (now == 0 || now == side) continue;
    if (side != 0) {
      if (crossings == 0) firstCrossing = k;
      lastCrossing = k;
      ++crossings;
    }
    side = now;
  }
  const int lastQuarter = tail.from + n / 2;
  const auto [lo3, hi3] = swing(tail.from, lastQuarter - 1);
  const auto [lo4, hi4] = swing(lastQuarter, tail.to);
  if (hi - lo >= 1.0 && crossings >= 4 && hi4 - lo4 >= 0.5 * (hi3 - lo3)) {
    f.swing = hi - lo;
    f.period = 2.0 * (lastCrossing - firstCrossing) / (crossings - 1) * seconds;
    return Diagnosis::kOscillation;
  }

  // Farther from the setpoint at the end than the step put it.
  const int w = std::max(5, n / 10);
  double atEnd = 0.0;
  for (int k = tail.to - w + 1; k <= tail.to; ++k)
    atEnd += std::fabs(setpoint - LevelAt(samples, k));
  atEnd /= w;
  if (atEnd > std::fabs(change) + 1.0) {
    f.endError = atEnd;
    return Diagnosis::kMovingAway;
  }
  return Diagnosis::kNone;
}

std::string DiagnosisLine(const StepFigures& f) {
  switch (f.diagnosis) {
    case Diagnosis::kOscillation:
      return Format(TxtFigOscillation, f.swing, f.period);
    case Diagnosis::kMovingAway:
      return Format(TxtFigMovingAway, f.endError);
    case Diagnosis::kOutputAtLimit:
      return Format(TxtFigOutAtLimit, f.limit, f.limitShare);
    case Diagnosis::kNone:
      break;
  }
  return {};
}

// From the step, the last sample outside band % of target, or e.start - 1
// when there is none; at: where the level left the band for good, as a
// fractional sample position.
int LastOutside(const SampleBlock& samples, int start, int end, double target, double band,
                double& at) {
  int last = start - 1;
  for (int k = start; k <= end; ++k) {
    if (std::fabs(LevelAt(samples, k) - target) > band) last = k;
  }
  at = start;
  if (last >= start && last < end) {
    const double yo = LevelAt(samples, last), yn = LevelAt(samples, last + 1);
    at = Crossing(yo, yn, last + 1, yo > target ? target + band : target - band);
  }
  return last;
}

void FindFigures(const SampleBlock& samples, int first, int last, double seconds, bool whole,
                 StepFigures& f) {
  const std::vector<Event> events = ChannelEvents(samples, kSetpointChannel, first, last);
  int chosen = -1;
  for (int i = static_cast<int>(events.size()) - 1; i >= 0; --i) {
    if (IsStep(events[i])) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    f.why = events.empty()
                ? (whole ? TxtFigNoSetpointChange : TxtFigStretchNoSetpointChange).Str()
                : (whole ? TxtFigSmallSetpointChange : TxtFigStretchSmallSetpointChange).Str();
    return;
  }
  const Event& e = events[chosen];
  // The stretch ends where the setpoint moves again, if it does.
  const int end =
      chosen + 1 < static_cast<int>(events.size()) ? events[chosen + 1].start - 1 : last;
  if (end - e.end < kMinSamplesAfterStep) {
    f.why = TxtFigEndsTooSoon.Str();
    return;
  }
  f.stepIndex = e.start;
  f.endIndex = end;
  f.setpointBefore = e.before / 3.0;
  f.setpointAfter = e.after / 3.0;
  f.levelBefore = SampleValue(samples, kLevelChannel, e.start - 1);
  const int length = end - e.start + 1;
  f.finalSamples = std::clamp(length / 10, 5, 20);
  f.finalLevel = MeanValue(samples, kLevelChannel, end - f.finalSamples + 1, end);
  const double change = f.finalLevel - f.levelBefore;
  const double setpointChange = f.setpointAfter - f.setpointBefore;
  // An unstable or limited loop gives no step response: say what it does.
  f.diagnosis = Diagnose(samples, e.start, end, f.setpointAfter, setpointChange, seconds, f);
  if (f.diagnosis != Diagnosis::kNone) {
    f.why = DiagnosisLine(f);
    return;
  }
  if (std::fabs(change) < 0.1 * std::fabs(setpointChange) || std::fabs(change) * 3.0 < 1.0) {
    f.why = TxtFigLevelStands.Str();
    return;
  }
  f.found = true;
  // At rest: the level kept within a tenth of its change over the samples
  // before the step (as many as the final level is taken from).
  double low = f.levelBefore, high = f.levelBefore;
  for (int k = std::max(first, e.start - f.finalSamples); k < e.start; ++k) {
    low = std::min(low, SampleValue(samples, kLevelChannel, k));
    high = std::max(high, SampleValue(samples, kLevelChannel, k));
  }
  f.movingBefore = high - low > 0.1 * std::fabs(change);
  f.atTop = LevelAtTop(samples, e.start, end);

  // z: the level's way from before the step to its final value, 0 to 1.
  auto z = [&](int k) { return (SampleValue(samples, kLevelChannel, k) - f.levelBefore) / change; };
  double peak = 0.0;
  for (int k = e.start; k <= end; ++k) peak = std::max(peak, z(k));
  const double t10 =
      ReachTime(samples, kLevelChannel, e.start, end, f.levelBefore + 0.1 * change, change > 0);
  const double t90 =
      ReachTime(samples, kLevelChannel, e.start, end, f.levelBefore + 0.9 * change, change > 0);
  f.riseTime = (t90 - t10) * seconds;
  f.overshoot = std::max(0.0, peak - 1.0) * 100.0;

  // The band is 2 % of the change, but never narrower than half a count:
  // a level standing still on one count has settled.
  const double band = std::max(kSettlingBand, (0.5 / 3.0) / std::fabs(change));
  int lastOutside = e.start - 1;
  for (int k = e.start; k <= end; ++k) {
    if (std::fabs(z(k) - 1.0) > band) lastOutside = k;
  }
  f.settled = lastOutside <= end - f.finalSamples;
  if (f.settled) {
    const double zo = z(lastOutside), zn = z(lastOutside + 1);
    const double edge = zo > 1.0 ? 1.0 + band : 1.0 - band;
    const double at = Crossing(zo, zn, lastOutside + 1, edge);
    f.settlingTime = std::max(0.0, at - e.start) * seconds;
  }
  f.offset = f.setpointAfter - f.finalLevel;

  // The same rule on the setpoint: a level that settles beside it, short
  // of the band, has not settled there.
  f.band = SettlingBand(setpointChange);
  f.bandAtResolution = f.band > kSettlingBand * std::fabs(setpointChange);
  double leftAt = 0.0;
  const int outside = LastOutside(samples, e.start, end, f.setpointAfter, f.band, leftAt);
  f.settledToSetpoint = outside <= end - f.finalSamples;
  if (f.settledToSetpoint) f.settlingToSetpoint = std::max(0.0, leftAt - e.start) * seconds;

  double area = 0.0;  // |e| integrated piecewise linearly, split where e changes sign
  for (int k = e.start + 1; k <= end; ++k) {
    const double e0 =
        SampleValue(samples, kSetpointChannel, k - 1) - SampleValue(samples, kLevelChannel, k - 1);
    const double e1 =
        SampleValue(samples, kSetpointChannel, k) - SampleValue(samples, kLevelChannel, k);
    if ((e0 >= 0) == (e1 >= 0) || e0 == 0 || e1 == 0) {
      area += 0.5 * (std::fabs(e0) + std::fabs(e1));
    } else {
      area += 0.5 * (e0 * e0 + e1 * e1) / (std::fabs(e0) + std::fabs(e1));
    }
  }
  f.iae = area * seconds;
  // Counts and a time base of whole passes keep these finite; a time base
  // beyond every int would not.
  if (!AllFinite(
          {f.riseTime, f.overshoot, f.settlingTime, f.settlingToSetpoint, f.offset, f.iae})) {
    f.found = false;
    f.why = TxtFigEndsTooSoon.Str();
  }
}

}  // namespace

double SettlingBand(double step) { return std::max(kSettlingBand * std::fabs(step), kHalfCount); }

StepFigures FindStepFigures(const SampleBlock& samples, int first, int last, double seconds,
                            bool wholeRecording) {
  StepFigures f;
  FindFigures(samples, first, last, seconds, wholeRecording, f);
  return f;
}
