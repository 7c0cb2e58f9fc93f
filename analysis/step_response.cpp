#include "analysis/step_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/closed_loop.h"
#include "config/texts.h"

namespace {

// A change of a channel: consecutive changes no more than kEventGap samples
// apart make one event, so a setpoint or OUT walked by a held faceplate
// button counts as one step.
constexpr int kEventGap = 3;
constexpr int kMinStepCounts = 3;  // 1 %
constexpr int kMinSamplesAfterStep = 10;
constexpr int kMinSamplesForFit = 20;
constexpr double kSettlingBand = 0.02;
constexpr double kPoorFitShare = 5.0;  // % of the change

struct Event {
  int start = 0;              // first sample with a changed value
  int end = 0;                // last sample that changed
  int before = 0, after = 0;  // counts
};

std::vector<Event> ChannelEvents(const SampleBlock& samples, int channel, int first, int last) {
  std::vector<Event> events;
  const std::int16_t* s = samples[channel - 1];
  for (int k = first + 1; k <= last; ++k) {
    if (s[k - 1] == s[k - 2]) continue;
    if (!events.empty() && k - events.back().end <= kEventGap) {
      events.back().end = k;
    } else {
      events.push_back({k, k, s[k - 2], 0});
    }
    events.back().after = s[k - 1];
  }
  return events;
}

bool IsStep(const Event& e) { return std::abs(e.after - e.before) >= kMinStepCounts; }

// The tank is full: the plant holds the level at 100 %, so the response
// there is the limit's, not the loop's.
bool LevelAtTop(const SampleBlock& samples, int first, int last) {
  for (int k = first; k <= last; ++k) {
    if (samples[kLevelChannel - 1][k - 1] >= 300) return true;
  }
  return false;
}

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

std::string Seconds(double s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, s < 10 ? "%.2f s" : "%.1f s", s);
  return buffer;
}

// A catalogue text that formats numbers (%.Nf conversions only).
template <typename... Numbers>
std::string Format(const Text<78>& format, Numbers... numbers) {
  static_assert(sizeof...(Numbers) > 0, "a text without numbers is taken as it is");
  char buffer[256];
  const std::string f = format.Str();
  std::snprintf(buffer, sizeof buffer, f.c_str(), static_cast<double>(numbers)...);
  return buffer;
}

std::string Number(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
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

bool AllFinite(std::initializer_list<double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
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
  if (!AllFinite({f.riseTime, f.overshoot, f.settlingTime, f.offset, f.iae})) {
    f.found = false;
    f.why = TxtFigEndsTooSoon.Str();
  }
}

// ---- the open-loop fit ----

struct FitData {
  std::vector<double> v;  // OUT minus its first value
  std::vector<double> y;  // gauge output
  std::vector<double> x;  // scratch: the model's unit-gain response
};

struct FitResult {
  double sse = INFINITY;
  double offset = 0.0, gain = 0.0;
};

// The first-order lag tau behind OUT delayed by theta (both in samples), OUT
// held between samples; exact at the sample instants. Then the gain and the
// starting level by least squares.
FitResult Fit(FitData& d, double tau, double theta) {
  const int n = static_cast<int>(d.y.size());
  const int m = static_cast<int>(std::floor(theta));
  const double f = theta - m;
  const double a1 = std::exp(-f / tau), a2 = std::exp(-(1.0 - f) / tau);
  auto v = [&](int j) { return j < 0 ? 0.0 : d.v[j]; };
  double x = 0.0;
  d.x[0] = 0.0;
  for (int k = 0; k + 1 < n; ++k) {
    const double ua = v(k - m - 1), ub = v(k - m);
    x = ua + (x - ua) * a1;
    x = ub + (x - ub) * a2;
    d.x[k + 1] = x;
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (int k = 0; k < n; ++k) {
    sx += d.x[k];
    sy += d.y[k];
    sxx += d.x[k] * d.x[k];
    sxy += d.x[k] * d.y[k];
    syy += d.y[k] * d.y[k];
  }
  FitResult r;
  const double det = n * sxx - sx * sx;
  if (!(det > 1e-12 * n * sxx)) return r;
  r.gain = (n * sxy - sx * sy) / det;
  r.offset = (sy - r.gain * sx) / n;
  // sum (y - offset - gain x)^2, expanded
  r.sse = syy - 2 * r.offset * sy - 2 * r.gain * sxy + n * r.offset * r.offset +
          2 * r.offset * r.gain * sx + r.gain * r.gain * sxx;
  r.sse = std::max(r.sse, 0.0);
  return r;
}

struct Model {
  double tau = 0.0, theta = 0.0;  // samples
  FitResult r;
};

// A pattern search from start: steps of the dead time and factors of the time
// constant, halved whenever no neighbour fits better.
Model RefineModel(FitData& d, Model best, double thetaMax, double dTheta, double tauStep) {
  constexpr double kTauMin = 0.15;
  while (dTheta > 0.01 || tauStep > 1.001) {  // a hundredth of a sample, a thousandth of tau
    bool moved = false;
    const Model tries[4] = {{best.tau, best.theta + dTheta, {}},
                            {best.tau, best.theta - dTheta, {}},
                            {best.tau * tauStep, best.theta, {}},
                            {best.tau / tauStep, best.theta, {}}};
    for (Model t : tries) {
      if (t.theta < 0.0 || t.theta > thetaMax || t.tau < kTauMin) continue;
      t.r = Fit(d, t.tau, t.theta);
      if (t.r.sse < best.r.sse) {
        best = t;
        moved = true;
      }
    }
    if (!moved) {
      dTheta *= 0.5;
      tauStep = std::sqrt(tauStep);
    }
  }
  return best;
}

// A coarse grid over the dead time (0..thetaMax) and, logarithmically, the
// time constant (0.3..tauMax), then the pattern search from its best point.
Model SearchModel(FitData& d, double thetaMax, double tauMax) {
  constexpr double kTauMin = 0.3;
  constexpr int kGrid = 12;
  const double tauRatio = std::pow(tauMax / kTauMin, 1.0 / (kGrid - 1));
  Model best;
  for (int i = 0; i < kGrid; ++i) {
    const double theta = thetaMax * i / (kGrid - 1);
    for (int j = 0; j < kGrid; ++j) {
      const double tau = kTauMin * std::pow(tauRatio, j);
      const FitResult r = Fit(d, tau, theta);
      if (r.sse < best.r.sse) best = {tau, theta, r};
    }
  }
  if (!std::isfinite(best.r.sse)) return best;
  return RefineModel(d, best, thetaMax, thetaMax / (kGrid - 1), tauRatio);
}

void FindModel(const SampleBlock& samples, const SystemConstants& constants, int first, int last,
               double seconds, bool whole, StepModel& m) {
  const std::vector<Event> events = ChannelEvents(samples, kOutputChannel, first, last);
  if (events.empty()) {
    m.why = (whole ? TxtFigNoOutChange : TxtFigStretchNoOutChange).Str();
    return;
  }
  if (events.size() > 1 || !IsStep(events[0])) {
    m.why = TxtFigNoCleanOutStep.Str();
    return;
  }
  const Event& e = events[0];
  const int after = last - e.end;
  if (after < kMinSamplesForFit) {
    m.why = TxtFigOutEndsTooSoon.Str();
    return;
  }
  // Some samples before the step fix the starting level.
  const int before = std::min(e.start - first, std::max(kMinSamplesForFit, after / 5));
  if (before < 1) {
    m.why = TxtFigOutAtFirst.Str();
    return;
  }
  m.stepIndex = e.start;
  m.firstIndex = e.start - before;
  m.endIndex = last;
  m.outBefore = e.before / 3.0;
  m.outAfter = e.after / 3.0;

  FitData d;
  const int n = last - m.firstIndex + 1;
  d.v.resize(n);
  d.y.resize(n);
  d.x.resize(n);
  for (int j = 0; j < n; ++j) {
    d.v[j] = SampleValue(samples, kOutputChannel, m.firstIndex + j) - m.outBefore;
    d.y[j] = SampleValue(samples, kGaugeChannel, m.firstIndex + j);
  }

  Model best = SearchModel(d, std::max(1.0, after / 2.0), 4.0 * after);
  // Once settled, the gauge stands on the count its final value rounds to: a
  // long flat tail pins the fit to that count and bends the time constant.
  // So fit once more over the first five time constants.
  // tau is unbounded above (a ramp fits ever slower lags), so the window is
  // worked out in double first.
  const double reach = std::ceil(best.theta + 5.0 * best.tau);
  const int window = reach < n ? before + static_cast<int>(reach) : n;
  if (std::isfinite(best.r.sse) && window < n && window - before >= kMinSamplesForFit) {
    d.v.resize(window);
    d.y.resize(window);
    d.x.resize(window);
    best.r = Fit(d, best.tau, best.theta);
    best = RefineModel(d, best, std::max(1.0, (window - before) / 2.0),
                       std::max(1.0, best.theta / 4.0), 1.2);
    m.endIndex = m.firstIndex + window - 1;
  }
  if (!std::isfinite(best.r.sse)) {
    m.why = TxtFigNoFit.Str();
    m.unusable = true;
    return;
  }
  const double du = m.outAfter - m.outBefore;
  m.found = true;
  m.gain = best.r.gain;
  m.timeConstant = best.tau * seconds;
  m.deadTime = best.theta * seconds;
  const double steps = StepsPerSample(constants);
  m.timeConstantSteps = best.tau * steps;
  m.deadTimeSteps = best.theta * steps;
  m.residual = std::sqrt(best.r.sse / static_cast<double>(d.y.size()));
  const double response = std::fabs(best.r.gain * du);
  m.residualShare = response > 0 ? 100.0 * m.residual / response : INFINITY;
  m.unsettled = best.tau > after / 2.0;
  m.atTop = LevelAtTop(samples, e.start, last);
  m.controllerLagSteps = AtLeastOne(constants.ControllerTimeConstant);
  m.referenceError = std::max(1.0, response);
  SuggestSettings(m);

  // A gauge that stays within a count of where it was gives a gain of
  // nothing and settings of anything: no model.
  double low = d.y[0], high = d.y[0];
  for (const double y : d.y) {
    low = std::min(low, y);
    high = std::max(high, y);
  }
  const double count = 1.0 / 3.0;
  const bool flat = high - low <= count || response < 0.5 * count;
  const bool finite = AllFinite({m.gain, m.timeConstant, m.deadTime, m.timeConstantSteps,
                                 m.deadTimeSteps, m.residual, m.residualShare, m.referenceError}) &&
                      (!m.tunable || AllFinite({m.pi.xp, m.pi.reset, m.pi.rate, m.pid.xp,
                                                m.pid.reset, m.pid.rate, m.pidRateWanted}));
  if (flat || !finite) {
    m.found = m.tunable = false;
    m.unusable = true;
    m.why = (flat ? TxtFigFlatGauge : TxtFigNotFinite).Str();
  }
}

// A lag that takes 1/T of the difference per step, as a continuous time
// constant in steps.
double LagSteps(double t) { return t <= 1.0 ? 0.0 : -1.0 / std::log(1.0 - 1.0 / t); }

// From the ideal PID (gain kc, integral ti and derivative td in steps) to the
// faceplate: P is 100/Xp × e; the integral grows by |P| × 0.006 e / RESET a
// step, which is kc e / ti at |e| = referenceError; the derivative comes to
// Xp × RATE / 6 × de a step.
FaceplateSettings ToFaceplate(double kc, double ti, double td, double referenceError) {
  FaceplateSettings s;
  const double xp = 100.0 / kc, reset = 0.006 * referenceError * ti;
  s.xp = std::clamp(xp, 1.0, 999.0);
  s.reset = std::clamp(reset, 1.0, 200.0);
  const double rate = 6.0 * kc * td / s.xp;  // on the Xp actually set
  s.rate = std::clamp(rate, 0.0, 100.0);
  s.clamped = s.xp != xp || s.reset != reset || s.rate != rate;
  return s;
}

// One figure: name, value, and its definition on the same line.
std::string Figure(const Text<78>& name, const std::string& value, const std::string& definition) {
  char buffer[320];
  std::snprintf(buffer, sizeof buffer, "  %-16s %-15s %s", name.Str().c_str(), value.c_str(),
                definition.c_str());
  return buffer;
}

// exact: the value to the hundredth, a refined value being a click's.
std::string Settings(const char* name, const FaceplateSettings& s, bool exact = false) {
  char buffer[200];
  const std::string off = " " + TxtFigOff.Str();
  const std::string reset =
      s.reset >= 200.0 ? "200" + off : Number(exact ? "%.2f" : "%.1f", s.reset);
  const std::string rate = s.rate < 1.0 ? "0" + off : Number(exact ? "%.2f" : "%.1f", s.rate);
  const std::string xp = Number(exact ? "%.2f" : "%.0f", s.xp);
  std::snprintf(buffer, sizeof buffer, "  %-4s Xp %-7s RESET %-10s RATE %s%s", name, xp.c_str(),
                reset.c_str(), rate.c_str(),
                s.clamped ? ("  " + TxtFigKeptInRange.Str()).c_str() : "");
  return buffer;
}

}  // namespace

void SuggestSettings(StepModel& m) {
  m.tunable = m.gain > 0 && std::isfinite(m.gain) && m.timeConstantSteps > 0;
  if (!m.tunable) return;
  const double k = m.gain, tau = m.timeConstantSteps;
  const double theta = std::max(m.deadTimeSteps, 1.0);  // tau_c = theta needs some delay
  const double lag = LagSteps(m.controllerLagSteps);

  // PI: the controller's output lag folded into the model by the half rule.
  const double big = std::max(tau, lag), small = std::min(tau, lag);
  const double tauPi = big + small / 2.0, thetaPi = theta + small / 2.0;
  const double kcPi = tauPi / (k * 2.0 * thetaPi);
  const double tiPi = std::min(tauPi, 8.0 * thetaPi);
  m.pi = ToFaceplate(kcPi, tiPi, 0.0, m.referenceError);
  m.pi.rate = 0.0;

  // PID: the output lag is the second lag, which the derivative cancels;
  // the series settings turned into the ideal form the controller sums.
  const double kc = big / (k * 2.0 * theta);
  const double ti = std::min(big, 8.0 * theta), td = small;
  m.pid = ToFaceplate(kc * (1.0 + td / ti), ti + td, ti * td / (ti + td), m.referenceError);
  m.pidLeftOut = m.pid.rate < 1.0;
  m.pidRateWanted = m.pid.rate;
}

StepFigures FindStepFigures(const SampleBlock& samples, int first, int last, double seconds,
                            bool wholeRecording) {
  StepFigures f;
  FindFigures(samples, first, last, seconds, wholeRecording, f);
  return f;
}

StepModel FitStepTest(const SampleBlock& samples, const SystemConstants& constants, int first,
                      int last, bool wholeRecording) {
  StepModel m;
  FindModel(samples, constants, first, last, SecondsPerSample(constants), wholeRecording, m);
  return m;
}

namespace {

// The rule's settings checked on the plant at rest at the end of the step
// test, and refined there from the rule's.
// Where the search starts: the rule's PI settings, with the PID row's RATE
// where the derivative can be had.
FaceplateSettings SeedFrom(const StepModel& m) {
  FaceplateSettings seed = m.pi;
  if (!m.pidLeftOut) seed.rate = m.pid.rate;
  return seed;
}

void CheckSettings(const SampleBlock& samples, const SystemConstants& constants,
                   const AnalysisRequest& request, StepAnalysis& a) {
  const StepModel& m = a.model;
  const int rest = std::clamp((a.lastIndex - m.stepIndex) / 10, 5, 50);
  a.plant = FindPlantAtRest(samples, constants, request.characteristic, a.lastIndex - rest + 1,
                            a.lastIndex);
  a.piPredicted = PredictStep(a.plant, m.pi, request.step);
  if (!m.pidLeftOut) a.pidPredicted = PredictStep(a.plant, m.pid, request.step);
  if (!a.piPredicted.found || !request.refine) return;
  a.refined = RefineSettings(a.plant, SeedFrom(m), request.step);
}

// What settings found on the plant at rest before a recorded setpoint step
// would have made of that step.
void RefineRecordedStep(const SampleBlock& samples, const SystemConstants& constants,
                        const AnalysisRequest& request, StepAnalysis& a) {
  const StepFigures& f = a.figures;
  a.plant = FindPlantAtRest(samples, constants, request.characteristic,
                            std::max(a.firstIndex, f.stepIndex - f.finalSamples), f.stepIndex - 1);
  if (!a.plant.found || !request.refine) return;
  const StepModel test = SimulatedStepTest(a.plant);
  const FaceplateSettings seed =
      test.tunable ? SeedFrom(test) : FaceplateSettings{100.0, 10.0, 0.0, false};
  a.refined = RefineSettings(a.plant, seed, f.setpointAfter - f.setpointBefore);
}

}  // namespace

StepAnalysis AnalyseSteps(const SampleBlock& samples, const SystemConstants& constants, int first,
                          int last, const AnalysisRequest& request) {
  StepAnalysis a;
  a.secondsPerSample = SecondsPerSample(constants);
  a.firstIndex = std::max(first, 1);
  const int recorded = RecordedLength(samples);
  a.lastIndex = std::min(last, recorded);
  a.wholeRecording = a.firstIndex == 1 && a.lastIndex == recorded;
  if (a.lastIndex - a.firstIndex + 1 < kMinSamplesForFit) {
    a.figures.why = a.model.why =
        a.lastIndex < a.firstIndex ? TxtFigNothingRecorded.Str() : TxtFigTooShort.Str();
    return a;
  }
  FindFigures(samples, a.firstIndex, a.lastIndex, a.secondsPerSample, a.wholeRecording, a.figures);
  FindModel(samples, constants, a.firstIndex, a.lastIndex, a.secondsPerSample, a.wholeRecording,
            a.model);
  if (!request.simulate || !std::isfinite(request.step)) return a;
  if (a.figures.diagnosis != Diagnosis::kNone) return a;
  if (a.model.found && a.model.tunable) {
    CheckSettings(samples, constants, request, a);
  } else if (a.figures.found) {
    RefineRecordedStep(samples, constants, request, a);
  }
  return a;
}

StepAnalysis AnalyseRecording(const SampleBlock& samples, const SystemConstants& constants,
                              const AnalysisRequest& request) {
  return AnalyseSteps(samples, constants, 1, RecordedLength(samples), request);
}

namespace {

std::string PredictedLine(const Prediction& p) {
  const StepFigures& f = p.figures;
  std::string text;
  if (!p.found) return p.why;
  switch (f.diagnosis) {
    case Diagnosis::kOscillation:
      return TxtFigPredOscillates.Str();
    case Diagnosis::kMovingAway:
      return TxtFigPredAway.Str();
    case Diagnosis::kOutputAtLimit:
      return TxtFigPredAtLimit.Str();
    case Diagnosis::kNone:
      break;
  }
  if (!f.found) return TxtFigPredNone.Str();
  return f.settled ? Format(TxtFigPredicted, f.riseTime, f.overshoot, f.settlingTime)
                   : Format(TxtFigPredictedUnsettled, f.riseTime, f.overshoot);
}

void AddRefined(const Refinement& r, std::vector<std::string>& lines) {
  if (r.tried == 0) return;
  lines.push_back(Format(TxtFigRefined, r.tried));
  lines.push_back(Format(TxtFigRefined2, r.overshootTarget));
  if (!r.found) {
    lines.push_back(r.why);
    return;
  }
  lines.push_back(Settings("New", r.prediction.settings, true));
  lines.push_back("       " + PredictedLine(r.prediction));
  lines.push_back(Format(TxtFigClicks, r.xpClicks, r.resetClicks, r.rateClicks));
  lines.push_back(TxtFigClicks2.Str());
}

}  // namespace

std::vector<std::string> AnalysisLines(const StepAnalysis& a) {
  std::vector<std::string> lines;
  const double s = a.secondsPerSample;
  auto at = [&](int index) { return (index - 1) * s; };
  const StepFigures& f = a.figures;
  if (f.diagnosis != Diagnosis::kNone) {
    // What the loop does instead of answering the step: no figures at all.
    lines.push_back(Format(TxtFigSetpointStep, at(f.stepIndex), f.stepIndex, f.setpointBefore,
                           f.setpointAfter));
    lines.push_back(f.why);
    lines.push_back((f.diagnosis == Diagnosis::kOscillation  ? TxtFigOscillation2
                     : f.diagnosis == Diagnosis::kMovingAway ? TxtFigMovingAway2
                                                             : TxtFigOutAtLimit2)
                        .Str());
    return lines;
  }
  if (!a.Usable()) {
    lines.push_back(TxtFigNoStep.Str());
    lines.push_back(f.why);
    if (a.model.why != f.why) lines.push_back(a.model.why);
    return lines;
  }
  lines.push_back(Format(TxtFigSamples, a.firstIndex, a.lastIndex, s));

  lines.emplace_back();
  if (f.found) {
    lines.push_back(Format(TxtFigSetpointStep, at(f.stepIndex), f.stepIndex, f.setpointBefore,
                           f.setpointAfter));
    lines.push_back(Format(TxtFigLevelWent, f.levelBefore, f.finalLevel, f.finalSamples));
    lines.push_back(Figure(TxtFigRiseTime, Seconds(f.riseTime), TxtFigRiseTimeDef.Str()));
    lines.push_back(
        Figure(TxtFigOvershoot, Number("%.1f %%", f.overshoot), TxtFigOvershootDef.Str()));
    lines.push_back(Figure(TxtFigSettling,
                           f.settled ? Seconds(f.settlingTime) : TxtFigNotSettled.Str(),
                           TxtFigSettlingDef.Str()));
    lines.push_back(Figure(TxtFigOffset, Number("%.2f %%", f.offset), TxtFigOffsetDef.Str()));
    lines.push_back(Figure(TxtFigIae, Number("%.1f %% s", f.iae), TxtFigIaeDef.Str()));
    if (f.movingBefore) lines.push_back(TxtFigMovingBefore.Str());
    if (f.atTop) lines.push_back(TxtFigFullResponse.Str());
    if (a.refined.tried > 0) {
      lines.emplace_back();
      lines.push_back(TxtFigWouldHave.Str());
      AddRefined(a.refined, lines);
    } else if (!a.model.found && !a.plant.found && !a.plant.why.empty()) {
      lines.emplace_back();
      lines.push_back(a.plant.why);
    }
  }

  // Usable means one of the two was found: the other goes without a word,
  // unless it was a step test that gives no model.
  const StepModel& m = a.model;
  if (!m.found) {
    if (m.unusable) {
      lines.emplace_back();
      lines.push_back(m.why);
    }
    return lines;
  }
  if (f.found) lines.emplace_back();
  lines.push_back(Format(TxtFigStepTest, at(m.stepIndex), m.stepIndex, m.outBefore, m.outAfter));
  lines.push_back(TxtFigModelHeading.Str());
  lines.push_back(Figure(TxtFigGain, Number("%.3f", m.gain), TxtFigGainDef.Str()));
  lines.push_back(Figure(TxtFigTimeConstant,
                         Seconds(m.timeConstant) + Number(" %.0f st", m.timeConstantSteps),
                         TxtFigTimeConstantDef.Str()));
  lines.push_back(Figure(TxtFigDeadTime, Seconds(m.deadTime) + Number(" %.0f st", m.deadTimeSteps),
                         TxtFigDeadTimeDef.Str()));
  lines.push_back(Figure(TxtFigResidual, Number("%.3f %%", m.residual),
                         Format(TxtFigResidualDef, m.residualShare)));
  lines.push_back(TxtFigStepsNote.Str());
  if (m.residualShare > kPoorFitShare) lines.push_back(TxtFigPoorFit.Str());
  if (m.atTop) lines.push_back(TxtFigFullModel.Str());
  if (m.unsettled) lines.push_back(TxtFigUnsettled.Str());
  if (!m.tunable) {
    lines.push_back(TxtFigFellAsRose.Str());
    return lines;
  }
  lines.push_back(TxtFigRule.Str());
  lines.push_back(Format(TxtFigRuleLag, m.controllerLagSteps));
  lines.push_back(Settings("PI", m.pi));
  if (m.pidLeftOut) {
    lines.push_back(Format(TxtFigPidLeftOut, m.pidRateWanted));
    lines.push_back(TxtFigPidLeftOut2.Str());
  } else {
    lines.push_back(Settings("PID", m.pid));
  }
  lines.push_back(Format(TxtFigResetNote, m.referenceError));
  lines.push_back(TxtFigResetNote2.Str());
  if (!a.piPredicted.found) {
    if (!a.piPredicted.why.empty()) {
      lines.emplace_back();
      lines.push_back(a.piPredicted.why);
    }
    return lines;
  }
  lines.emplace_back();
  lines.push_back(Format(TxtFigPredictedHeading, a.piPredicted.step, a.plant.level));
  lines.push_back(TxtFigPredictedHeading2.Str());
  lines.push_back("  PI   " + PredictedLine(a.piPredicted));
  if (a.pidPredicted.found) lines.push_back("  PID  " + PredictedLine(a.pidPredicted));
  AddRefined(a.refined, lines);
  return lines;
}
