#include "analysis/closed_loop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "config/texts.h"
#include "simulation/controller_limits.h"
#include "simulation/plant.h"
#include "simulation/step.h"
#include "ui/workers.h"

namespace {

constexpr int kSamplesBefore = 50;           // at rest before the step
constexpr long long kMostSteps = 60000;      // a simulated tape costs at most this
constexpr int kFewestSamples = 400;          // a tape shorter than this shows too little
constexpr double kOvershootTolerance = 2.0;  // % either side of the target
constexpr double kMissedPenalty = 1e6;       // a response that is no step response
constexpr double kOvershootPenalty = 100.0;  // s of settling per % beyond the tolerance

struct Tape {
  SampleBlock block;
};

// Steps of the main loop done before the logger takes sample k (1-based):
// the loop takes a sample before that pass's step, on every passesPerSample
// pass, and steps on every passesPerStep pass.
long long StepsBeforeSample(long long k, int passesPerSample, int passesPerStep) {
  return (k * passesPerSample - 1) / passesPerStep;
}

int SimulatedSamples(const SystemConstants& c) {
  const int ps = PassesPerSample(c), pt = PassesPerStep(c);
  int n = kTapeLength;
  while (n > kFewestSamples && StepsBeforeSample(n, ps, pt) > kMostSteps) n -= 100;
  return StepsBeforeSample(n, ps, pt) > kMostSteps ? 0 : n;
}

// A copy of the plant at rest, in AUTO (or in manual) at OUT.
void StartAtRest(const PlantAtRest& p, SimulationState& s, ControllerSettings& f) {
  s = SimulationState{};
  s.Running = true;
  s.InletValveOpening = p.inlet;
  s.OutletValveOpening = p.outlet;
  s.ValvePosition = ValveTarget(p.out, p.characteristic);
  s.InflowRate = s.OutflowRate = InflowFor(p.inlet, s.ValvePosition);
  s.TankLevel = s.GaugeOutput = p.level;
  s.ControllerOutput = p.out;
  f = ControllerSettings{};
  f.ControllerBias = f.ManualOutput = p.out;
  f.Setpoint = p.level;
  f.XpValue = 100.0;
  f.ResetTime = 200.0;
}

// Runs the copy for samples 1..n as the main loop does, recording setpoint,
// level, gauge and OUT as the logger would; change(k, f) may change the
// controller's settings after sample k is taken.
template <typename Change>
void RunTape(const PlantAtRest& p, SimulationState& s, ControllerSettings& f, int n, Tape& tape,
             Change change) {
  const int ps = PassesPerSample(p.constants), pt = PassesPerStep(p.constants);
  long long done = 0;
  for (int k = 1; k <= n; ++k) {
    for (const long long steps = StepsBeforeSample(k, ps, pt); done < steps; ++done) {
      SimulationStep(s, f, p.constants, p.characteristic);
    }
    tape.block[kSetpointChannel - 1][k - 1] = SampleFor(f.Setpoint);
    tape.block[kLevelChannel - 1][k - 1] = SampleFor(s.TankLevel);
    tape.block[kGaugeChannel - 1][k - 1] = SampleFor(s.GaugeOutput);
    tape.block[kOutputChannel - 1][k - 1] = SampleFor(s.ControllerOutput);
    change(k, f);
  }
}

Prediction Predict(const PlantAtRest& p, const FaceplateSettings& settings, double step,
                   Tape& tape) {
  Prediction r;
  r.settings = settings;
  r.step = step;
  if (!p.found) {
    r.why = p.why;
    return r;
  }
  const double target = p.level + step;
  if (!(target >= 1.0 && target <= 99.0)) {
    r.why = TxtFigStepOutside.Str();
    return r;
  }
  const int n = SimulatedSamples(p.constants);
  if (n == 0) {
    r.why = TxtFigTooSparse.Str();
    return r;
  }
  SimulationState s;
  ControllerSettings f;
  StartAtRest(p, s, f);
  f.XpValue = settings.xp;
  f.ResetTime = settings.reset;
  f.RateTime = settings.rate;
  f.AutoMode = true;
  RunTape(p, s, f, n, tape, [&](int k, ControllerSettings& c) {
    if (k == kSamplesBefore) c.Setpoint = target;
  });
  r.found = true;
  r.figures = FindStepFigures(tape.block, 1, n, SecondsPerSample(p.constants));
  return r;
}

// ---- the search ----

// The values a +/- button reaches from its start value, in order, with the
// clicks that reach each one (negative: the right button).
struct Lattice {
  std::vector<double> values;
  std::vector<int> clicks;
  int Nearest(double v) const {
    const auto at = std::lower_bound(values.begin(), values.end(), v);
    if (at == values.end()) return static_cast<int>(values.size()) - 1;
    const int i = static_cast<int>(at - values.begin());
    return i > 0 && v - values[i - 1] < *at - v ? i - 1 : i;
  }
  int Size() const { return static_cast<int>(values.size()); }
};

Lattice Walk(double start, double (*down)(double), double (*up)(double), double low, double high) {
  std::vector<std::pair<double, int>> points{{start, 0}};
  int n = 0;
  for (double v = start; down != nullptr && v > low;) points.emplace_back(v = down(v), --n);
  n = 0;
  for (double v = start; up != nullptr && v < high;) points.emplace_back(v = up(v), ++n);
  std::sort(points.begin(), points.end());
  Lattice l;
  for (const auto& [value, clicks] : points) {
    if (!l.values.empty() && l.values.back() == value) continue;
    l.values.push_back(value);
    l.clicks.push_back(clicks);
  }
  return l;
}

const Lattice& XpLattice() {
  static const Lattice l = Walk(100.0, XpDown, XpUp, 1.0, 999.0);
  return l;
}
// Below 200: the integral on.
const Lattice& ResetLattice() {
  static const Lattice l = [] {
    Lattice w = Walk(200.0, ResetTimeDown, nullptr, 1.0, 200.0);
    w.values.pop_back();
    w.clicks.pop_back();
    return w;
  }();
  return l;
}
// Index 0 is the derivative off (RATE 0); the rest are the values of 1 and
// more that the + button reaches from 0.
const Lattice& RateLattice() {
  static const Lattice l = [] {
    Lattice w = Walk(0.0, nullptr, StepUp, 0.0, 100.0);
    Lattice r;
    r.values.push_back(0.0);
    r.clicks.push_back(0);
    for (int i = 0; i < w.Size(); ++i) {
      if (w.values[i] < 1.0) continue;
      r.values.push_back(w.values[i]);
      r.clicks.push_back(w.clicks[i]);
    }
    return r;
  }();
  return l;
}

using Point = std::tuple<int, int, int>;  // lattice indices of Xp, RESET, RATE

FaceplateSettings SettingsAt(const Point& p) {
  FaceplateSettings s;
  s.xp = XpLattice().values[std::get<0>(p)];
  s.reset = ResetLattice().values[std::get<1>(p)];
  s.rate = RateLattice().values[std::get<2>(p)];
  return s;
}

double Cost(const Prediction& r, double target) {
  const StepFigures& f = r.figures;
  if (!r.found || !f.found || !f.settled) return kMissedPenalty;
  const double miss = std::max(0.0, std::fabs(f.overshoot - target) - kOvershootTolerance);
  const double offset = std::max(0.0, std::fabs(f.offset) - 0.02 * std::fabs(r.step));
  return f.settlingTime + kOvershootPenalty * (miss + offset);
}

// Runs job(i, tape) for i in 0..n-1, each with a tape of its own thread.
template <typename Job>
void ForEach(int n, unsigned threads, Job job) {
  if (threads == 0) threads = WorkerCount();
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(n, 1)));
  std::atomic<int> next{0};
  auto work = [&] {
    auto tape = std::make_unique<Tape>();
    for (int i = next++; i < n; i = next++) job(i, *tape);
  };
  std::vector<std::thread> pool;
  // A thread the system will not give is work the others do.
  try {
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& t : pool) t.join();
}

// A setting typed in to the printed precision, or reached from another
// start, is a little off the lattice: a candidate counts by the worst of
// itself and the four corners of Xp and RESET that far off, so that no
// setting is chosen on the edge of a cliff of the settling time.
constexpr double kNearby = 0.005;
constexpr int kVariants = 5;

FaceplateSettings Variant(FaceplateSettings s, int v) {
  if (v == 0) return s;
  s.xp *= (v & 1) != 0 ? 1.0 + kNearby : 1.0 - kNearby;
  s.reset *= (v & 2) != 0 ? 1.0 + kNearby : 1.0 - kNearby;
  return s;
}

class Search {
 public:
  Search(const PlantAtRest& plant, double step, double target, unsigned threads)
      : plant_(plant), step_(step), target_(target), threads_(threads) {}

  // Evaluates the points not yet tried; returns the best of them all, the
  // first in the given order on a tie.
  Point Best(const std::vector<Point>& points) {
    std::vector<Point> fresh;
    for (const Point& p : points) {
      if (tried_.count(p) == 0 && std::find(fresh.begin(), fresh.end(), p) == fresh.end())
        fresh.push_back(p);
    }
    std::vector<Prediction> results(fresh.size() * kVariants);
    ForEach(static_cast<int>(results.size()), threads_, [&](int i, Tape& tape) {
      results[i] =
          Predict(plant_, Variant(SettingsAt(fresh[i / kVariants]), i % kVariants), step_, tape);
    });
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      Tried& t = tried_[fresh[i]];
      t.prediction = results[i * kVariants];
      for (int v = 0; v < kVariants; ++v)
        t.cost = std::max(t.cost, Cost(results[i * kVariants + v], target_));
    }
    simulated_ += static_cast<int>(results.size());
    Point best = points.front();
    for (const Point& p : points) {
      if (CostOf(p) < CostOf(best)) best = p;
    }
    return best;
  }
  double CostOf(const Point& p) const { return tried_.at(p).cost; }
  const Prediction& At(const Point& p) const { return tried_.at(p).prediction; }
  int Simulated() const { return simulated_; }

 private:
  struct Tried {
    Prediction prediction;
    double cost = 0.0;
  };
  const PlantAtRest& plant_;
  double step_, target_;
  unsigned threads_;
  std::map<Point, Tried> tried_;
  int simulated_ = 0;
};

}  // namespace

PlantAtRest FindPlantAtRest(const SampleBlock& samples, const SystemConstants& constants,
                            const ValveCharacteristic& characteristic, int first, int last) {
  PlantAtRest p;
  p.constants = constants;
  p.characteristic = characteristic;
  p.why = TxtFigNoRest.Str();
  if (last < first) return p;
  auto mean = [&](int channel) { return MeanValue(samples, channel, first, last); };
  p.out = std::clamp(mean(kOutputChannel), 0.0, 100.0);
  p.outlet = mean(kOutletChannel);
  const double inflow = mean(kInflowChannel), level = mean(kLevelChannel);
  const double valve = ValveTarget(p.out, characteristic);
  if (!(valve > 0.0 && inflow > 1.0 && p.outlet > 0.0 && p.outlet <= 100.0)) return p;
  p.inlet = std::min(InletOpeningFor(inflow, valve), 100.0);
  p.level = RestingLevel(InflowFor(p.inlet, valve), p.outlet);
  // At rest: the recorded level stands where that OUT holds it.
  const bool atRest = std::isfinite(p.level) && p.level > 1.0 && p.level < 100.0 &&
                      std::fabs(p.level - level) <= std::max(1.0, 0.02 * level);
  p.found = atRest;
  if (p.found) p.why.clear();
  return p;
}

Prediction PredictStep(const PlantAtRest& plant, const FaceplateSettings& settings, double step) {
  auto tape = std::make_unique<Tape>();
  return Predict(plant, settings, step, *tape);
}

StepModel SimulatedStepTest(const PlantAtRest& p) {
  StepModel m;
  const int n = SimulatedSamples(p.constants);
  if (!p.found || n == 0) {
    m.why = p.found ? TxtFigTooSparse.Str() : p.why;
    return m;
  }
  auto tape = std::make_unique<Tape>();
  SimulationState s;
  ControllerSettings f;
  StartAtRest(p, s, f);
  // A step of 5 % towards the middle of OUT's range.
  const double to = p.out + (p.out < 50.0 ? 5.0 : -5.0);
  RunTape(p, s, f, n, *tape, [&](int k, ControllerSettings& c) {
    if (k == kSamplesBefore) c.ManualOutput = to;
  });
  return FitStepTest(tape->block, p.constants, 1, n);
}

Refinement RefineSettings(const PlantAtRest& plant, const FaceplateSettings& seed, double step,
                          double overshootTarget, unsigned threads) {
  Refinement r;
  r.overshootTarget = overshootTarget;
  Search search(plant, step, overshootTarget, threads);
  const Lattice &xp = XpLattice(), &reset = ResetLattice(), &rate = RateLattice();
  const double seedReset = std::min(seed.reset, 100.0);
  const double seedRate = std::max(seed.rate, 2.0);

  // A coarse grid around the seed: Xp within factors of 4, RESET within
  // factors of 9, RATE off or around the seed's.
  std::vector<Point> grid;
  for (int i = -6; i <= 6; ++i) {
    for (int j = -6; j <= 6; ++j) {
      for (const double d : {0.0, 0.5, 1.0, 2.0, 4.0}) {
        grid.emplace_back(xp.Nearest(seed.xp * std::pow(2.0, i / 3.0)),
                          reset.Nearest(seedReset * std::pow(3.0, j / 3.0)),
                          d == 0.0 ? 0 : std::max(1, rate.Nearest(seedRate * d)));
      }
    }
  }
  Point best = search.Best(grid);

  // Then a pattern search on the lattices, the steps halved whenever no
  // neighbour does better.
  int steps[3] = {16, 16, 8};
  const int sizes[3] = {xp.Size(), reset.Size(), rate.Size()};
  for (int round = 0; round < 200; ++round) {
    std::vector<Point> around{best};
    for (int axis = 0; axis < 3; ++axis) {
      for (const int sign : {-1, 1}) {
        int at[3] = {std::get<0>(best), std::get<1>(best), std::get<2>(best)};
        at[axis] = std::clamp(at[axis] + sign * steps[axis], 0, sizes[axis] - 1);
        around.emplace_back(at[0], at[1], at[2]);
      }
    }
    const Point next = search.Best(around);
    if (next != best) {
      best = next;
      continue;
    }
    if (steps[0] == 1 && steps[1] == 1 && steps[2] == 1) break;
    for (int& s : steps) s = std::max(1, s / 2);
  }

  r.tried = search.Simulated();
  r.prediction = search.At(best);
  r.found = search.CostOf(best) < kMissedPenalty;
  if (!r.found) {
    r.why = TxtFigNoRefined.Str();
    return r;
  }
  r.xpClicks = xp.clicks[std::get<0>(best)];
  r.resetClicks = reset.clicks[std::get<1>(best)];
  r.rateClicks = rate.clicks[std::get<2>(best)];
  return r;
}
