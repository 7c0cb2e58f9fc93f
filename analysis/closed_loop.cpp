#include "analysis/closed_loop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "config/texts.h"
#include "simulation/controller_limits.h"
#include "simulation/plant.h"
#include "simulation/step.h"
#include "ui/workers.h"

namespace {

constexpr int kSamplesBefore = 50;       // at rest before the step
constexpr long long kMostSteps = 60000;  // a simulated tape costs at most this
constexpr int kFewestSamples = 400;      // a tape shorter than this shows too little
// Scores of the search, lowest best: a response that meets the goal scores
// its settling time to the setpoint; one that settles with more overshoot
// than the target scores above every such one, by its overshoot; one that
// never settles on the setpoint is never chosen.
constexpr double kOverTarget = 1e6;
constexpr double kOverTargetPerPercent = 1e3;
constexpr double kMissed = 1e12;
// Settling times this close print alike: among them, the fewest clicks.
constexpr double kSameSettling = 0.05;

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

}  // namespace

double BiasFor(const PlantAtRest& p) { return std::round(p.out * 10.0) / 10.0; }

namespace {

// A copy of the plant at rest, in AUTO (or in manual) at OUT, BIAS as the
// student sets it.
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
  f.ManualOutput = p.out;
  f.ControllerBias = BiasFor(p);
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
  r.bias = BiasFor(p);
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

double Score(const Prediction& r, double target) {
  const StepFigures& f = r.figures;
  if (!r.found || !f.found || !f.settledToSetpoint) return kMissed;
  // To the printed tenth: an overshoot printed as the target meets it.
  const double over = std::round(f.overshoot * 10.0) / 10.0 - target;
  if (over <= 1e-9) return f.settlingToSetpoint;
  return kOverTarget + kOverTargetPerPercent * over + f.settlingToSetpoint;
}

int Clicks(const Point& p) {
  return std::abs(XpLattice().clicks[std::get<0>(p)]) +
         std::abs(ResetLattice().clicks[std::get<1>(p)]) +
         std::abs(RateLattice().clicks[std::get<2>(p)]);
}

// Runs job(i, tape) for i in 0..n-1, each with a tape of its own thread.
template <typename Job>
void ForEach(int n, unsigned threads, Job job) {
  std::atomic<int> next{0};
  RunOnWorkers(n, threads, [&] {
    auto tape = std::make_unique<Tape>();
    for (int i = next++; i < n; i = next++) job(i, *tape);
  });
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

  // Scores the points not yet scored so (robust: by the worst of the
  // variants, else by the point alone), all of them at once.
  void Score(const std::vector<Point>& points, bool robust) {
    std::vector<Point> fresh;
    for (const Point& p : points) {
      const auto at = tried_.find(p);
      if ((at == tried_.end() || (robust && !at->second.robust)) &&
          std::find(fresh.begin(), fresh.end(), p) == fresh.end())
        fresh.push_back(p);
    }
    const int variants = robust ? kVariants : 1;
    std::vector<Prediction> results(fresh.size() * variants);
    ForEach(static_cast<int>(results.size()), threads_, [&](int i, Tape& tape) {
      results[i] =
          Predict(plant_, Variant(SettingsAt(fresh[i / variants]), i % variants), step_, tape);
    });
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      Tried& t = tried_[fresh[i]];
      t.prediction = results[i * variants];
      t.robust = robust;
      t.score = 0.0;
      for (int v = 0; v < variants; ++v)
        t.score = std::max(t.score, ::Score(results[i * variants + v], target_));
    }
    simulated_ += static_cast<int>(results.size());
  }
  // The best of the points, scored robustly; the first in the given order
  // on a tie.
  Point Best(const std::vector<Point>& points) {
    Score(points, true);
    Point best = points.front();
    for (const Point& p : points) {
      if (ScoreOf(p) < ScoreOf(best)) best = p;
    }
    return best;
  }
  // Among the robustly scored points of the derivative's kind (RATE off or
  // on) that score as the best does to the printed precision, the one the
  // fewest clicks reach.
  std::optional<Point> Chosen(bool derivative) const {
    const Point* best = nullptr;
    for (const auto& [p, t] : tried_) {
      if (!t.robust || (std::get<2>(p) > 0) != derivative) continue;
      if (best == nullptr || t.score < ScoreOf(*best)) best = &p;
    }
    if (best == nullptr) return std::nullopt;
    if (ScoreOf(*best) >= kOverTarget) return *best;
    const Point* chosen = best;
    for (const auto& [p, t] : tried_) {
      if (!t.robust || (std::get<2>(p) > 0) != derivative) continue;
      if (t.score <= ScoreOf(*best) + kSameSettling && Clicks(p) < Clicks(*chosen)) chosen = &p;
    }
    return *chosen;
  }
  double ScoreOf(const Point& p) const { return tried_.at(p).score; }
  const Prediction& At(const Point& p) const { return tried_.at(p).prediction; }
  int Simulated() const { return simulated_; }

 private:
  struct Tried {
    Prediction prediction;
    double score = 0.0;
    bool robust = false;
  };
  const PlantAtRest& plant_;
  double step_, target_;
  unsigned threads_;
  std::map<Point, Tried> tried_;
  int simulated_ = 0;
};

// Lattice indices of a logarithmic grid over low..high, perDecade points a
// decade, both ends included.
std::vector<int> LogGrid(const Lattice& l, double low, double high, int perDecade) {
  const int n = static_cast<int>(std::ceil(std::log10(high / low) * perDecade));
  std::vector<int> grid;
  for (int i = 0; i <= n; ++i) {
    const int at = l.Nearest(low * std::pow(high / low, static_cast<double>(i) / n));
    if (grid.empty() || grid.back() != at) grid.push_back(at);
  }
  return grid;
}

// A pattern search on the lattices from start, the steps halved whenever
// no neighbour does better; RATE stays off, or stays on.
Point PatternSearch(Search& search, Point best, bool derivative) {
  const Lattice &xp = XpLattice(), &reset = ResetLattice(), &rate = RateLattice();
  int steps[3] = {32, 32, derivative ? 32 : 0};
  const int lowest[3] = {0, 0, derivative ? 1 : 0};
  const int sizes[3] = {xp.Size(), reset.Size(), derivative ? rate.Size() : 1};
  for (int round = 0; round < 400; ++round) {
    std::vector<Point> around{best};
    for (int axis = 0; axis < 3; ++axis) {
      if (steps[axis] == 0) continue;
      for (const int sign : {-1, 1}) {
        int at[3] = {std::get<0>(best), std::get<1>(best), std::get<2>(best)};
        at[axis] = std::clamp(at[axis] + sign * steps[axis], lowest[axis], sizes[axis] - 1);
        around.emplace_back(at[0], at[1], at[2]);
      }
    }
    const Point next = search.Best(around);
    if (next != best) {
      best = next;
      continue;
    }
    if (std::max({steps[0], steps[1], steps[2]}) <= 1) break;
    for (int& s : steps) s = s == 0 ? 0 : std::max(1, s / 2);
  }
  return best;
}

// The whole range the faceplate sets: a coarse logarithmic grid over every
// decade of Xp, RESET and (with the derivative) RATE, each point alone;
// then the pattern search from the few best, each scored robustly.
// PI's grid is twice as fine: it is a plane, not a space.
constexpr int kGridPerDecade = 6;
constexpr int kStarts = 6;

std::optional<Point> GlobalSearch(Search& search, bool derivative) {
  const Lattice &xp = XpLattice(), &reset = ResetLattice(), &rate = RateLattice();
  const int perDecade = derivative ? kGridPerDecade : 2 * kGridPerDecade;
  const std::vector<int> xps = LogGrid(xp, kXpLow, kXpHigh, perDecade);
  const std::vector<int> resets = LogGrid(reset, kResetTimeLow, reset.values.back(), perDecade);
  const std::vector<int> rates =
      derivative ? LogGrid(rate, 1.0, kPercentHigh, kGridPerDecade) : std::vector<int>{0};
  std::vector<Point> grid;
  for (const int i : xps) {
    for (const int j : resets) {
      for (const int k : rates) grid.emplace_back(i, j, k);
    }
  }
  search.Score(grid, false);
  std::stable_sort(grid.begin(), grid.end(), [&](const Point& a, const Point& b) {
    return search.ScoreOf(a) < search.ScoreOf(b);
  });
  for (int s = 0; s < kStarts && s < static_cast<int>(grid.size()); ++s) {
    if (search.ScoreOf(grid[s]) >= kMissed) break;
    PatternSearch(search, grid[s], derivative);
  }
  return search.Chosen(derivative);
}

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

Refinement RefineSettings(const PlantAtRest& plant, double step, double overshootTarget,
                          bool derivative, unsigned threads) {
  Refinement r;
  r.overshootTarget = overshootTarget;
  r.derivative = derivative;
  Search search(plant, step, overshootTarget, threads);
  const std::optional<Point> chosen = GlobalSearch(search, derivative);
  r.tried = search.Simulated();
  if (!chosen || search.ScoreOf(*chosen) >= kMissed) {
    r.why = TxtFigNoRefined.Str();
    return r;
  }
  const Point& best = *chosen;
  r.found = true;
  r.prediction = search.At(best);
  r.meetsGoal = search.ScoreOf(best) < kOverTarget;
  r.xpClicks = XpLattice().clicks[std::get<0>(best)];
  r.resetClicks = ResetLattice().clicks[std::get<1>(best)];
  r.rateClicks = RateLattice().clicks[std::get<2>(best)];
  return r;
}
