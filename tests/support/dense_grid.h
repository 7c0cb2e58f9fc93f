// A check on the search for settings that shares none of its code: every
// PI setting of a dense logarithmic grid over the faceplate's Xp and RESET
// simulated, and the shortest settling to the setpoint among those whose
// overshoot is at most the target. A setting counts by the worst of itself
// and its four neighbours 0.5 % off in Xp and RESET, as the search's do: a
// best on the edge of a cliff of the settling time is none a student can
// type in. The tests run a small case, the benchmarks the whole table.
#pragma once

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "analysis/closed_loop.h"

struct GridBest {
  bool found = false;  // some grid point meets the goal
  FaceplateSettings settings;
  double settling = 0.0;  // s, to the setpoint, of the setting itself
  double overshoot = 0.0;
  double worst = 0.0;  // s, the worst of the five, by which it was chosen
};

inline GridBest DenseGridBest(const PlantAtRest& plant, double step, double target, int n) {
  constexpr int kAround = 5;
  auto at = [&](int k) {
    const int point = k / kAround, v = k % kAround;
    FaceplateSettings s;
    s.xp = std::pow(999.0, static_cast<double>(point / n) / (n - 1));
    s.reset = std::pow(199.0, static_cast<double>(point % n) / (n - 1));
    if (v > 0) {
      s.xp *= v == 1 || v == 2 ? 0.995 : 1.005;
      s.reset *= v == 1 || v == 3 ? 0.995 : 1.005;
    }
    return s;
  };
  std::vector<Prediction> results(static_cast<std::size_t>(n) * n * kAround);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::size_t k = t; k < results.size(); k += threads)
        results[k] = PredictStep(plant, at(static_cast<int>(k)), step);
    });
  }
  for (std::thread& t : pool) t.join();
  GridBest best;
  for (std::size_t k = 0; k < results.size(); k += kAround) {
    double settling = 0.0;
    bool meets = true;
    for (int v = 0; v < kAround && meets; ++v) {
      const Prediction& r = results[k + v];
      const StepFigures& f = r.figures;
      meets = r.found && f.found && f.settledToSetpoint &&
              std::round(f.overshoot * 10.0) / 10.0 <= target;
      settling = std::max(settling, f.settlingToSetpoint);
    }
    if (!meets || (best.found && settling >= best.worst)) continue;
    const StepFigures& f = results[k].figures;
    best = {true, results[k].settings, f.settlingToSetpoint, f.overshoot, settling};
  }
  return best;
}
