#include "analysis/step_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/channel_changes.h"
#include "analysis/figure_text.h"

namespace {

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
  // A step test that tells nothing of the loop: OUT at a limit, where the
  // valve cannot follow a controller; the outlet moved, so the level
  // answers two changes at once.
  for (const double out : {m.outBefore, m.outAfter}) {
    if (out <= 0.0 || out >= 100.0) {
      m.why = Format(TxtFigTestAtLimit, out);
      m.unusable = true;
      return;
    }
  }
  const std::vector<Event> outlet = ChannelEvents(samples, kOutletChannel, m.firstIndex, last);
  if (!outlet.empty()) {
    m.why = Format(TxtFigTestDisturbed, (outlet[0].start - 1) * seconds);
    m.unusable = true;
    return;
  }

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
  m.atTop = LevelAtTop(samples, e.start, last);
  m.controllerLagSteps = AtLeastOne(constants.ControllerTimeConstant);
  m.stepsPerSample = steps;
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
  // A fit over less than the dead time and four time constants guesses the
  // end it never saw: the gain and the time constant are anything.
  const double stretch = after * seconds, needs = m.deadTime + 4.0 * m.timeConstant;
  const bool tooShort = finite && !flat && (best.tau > after || stretch < needs);
  m.unsettled = tooShort;
  if (flat || !finite) {
    m.why = (flat ? TxtFigFlatGauge : TxtFigNotFinite).Str();
  } else if (tooShort) {
    m.why = best.tau > after ? Format(TxtFigTestTooShortMore, stretch, 4.0 * stretch)
                             : Format(TxtFigTestTooShort, stretch, needs);
  } else if (m.atTop) {
    m.why = TxtFigTestFull.Str();
  } else if (!m.tunable) {
    m.why = TxtFigFellAsRose.Str();
  } else {
    return;
  }
  m.found = m.tunable = false;
  m.unusable = true;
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

}  // namespace

void SuggestSettings(StepModel& m) {
  m.tunable = m.gain > 0 && std::isfinite(m.gain) && m.timeConstantSteps > 0;
  if (!m.tunable) return;
  const double k = m.gain, tau = m.timeConstantSteps, theta = m.deadTimeSteps;
  const double lag = LagSteps(m.controllerLagSteps);
  // tau_c = theta, but never below what the loop can follow: the
  // controller's own lag, or a sample. A dead time fitted as nothing would
  // ask for a gain without end.
  m.tauCFloor = std::max(lag, m.stepsPerSample);
  m.tauC = std::max(theta, m.tauCFloor);

  // PI: the controller's output lag folded into the model by the half rule.
  const double big = std::max(tau, lag), small = std::min(tau, lag);
  const double tauPi = big + small / 2.0, thetaPi = theta + small / 2.0;
  const double tauCPi = std::max(thetaPi, m.tauCFloor);
  const double kcPi = tauPi / (k * (tauCPi + thetaPi));
  const double tiPi = std::min(tauPi, 4.0 * (tauCPi + thetaPi));
  m.pi = ToFaceplate(kcPi, tiPi, 0.0, m.referenceError);
  m.pi.rate = 0.0;

  // PID: the output lag is the second lag, which the derivative cancels;
  // the series settings turned into the ideal form the controller sums.
  const double kc = big / (k * (m.tauC + theta));
  const double ti = std::min(big, 4.0 * (m.tauC + theta)), td = small;
  m.pid = ToFaceplate(kc * (1.0 + td / ti), ti + td, ti * td / (ti + td), m.referenceError);
  m.pidLeftOut = m.pid.rate < 1.0;
  m.pidRateWanted = m.pid.rate;
}

StepModel FitStepTest(const SampleBlock& samples, const SystemConstants& constants, int first,
                      int last, bool wholeRecording) {
  StepModel m;
  FindModel(samples, constants, first, last, SecondsPerSample(constants), wholeRecording, m);
  return m;
}
