// A check on the search for settings that shares none of its code: every
// PI setting of a dense logarithmic grid over the faceplate's Xp and RESET
// simulated, and the shortest settling to the setpoint among those whose
// overshoot is at most the target. The tests run a small case, the
// benchmarks the whole table.
#pragma once

#include <cmath>
#include <thread>
#include <vector>

#include "analysis/closed_loop.h"

struct GridBest {
  bool found = false;  // some grid point meets the goal
  FaceplateSettings settings;
  double settling = 0.0;  // s, to the setpoint
  double overshoot = 0.0;
};

inline GridBest DenseGridBest(const PlantAtRest& plant, double step, double target, int n) {
  std::vector<Prediction> results(static_cast<std::size_t>(n) * n);
  auto at = [&](int i, int j) {
    FaceplateSettings s;
    s.xp = std::pow(999.0, static_cast<double>(i) / (n - 1));
    s.reset = std::pow(199.0, static_cast<double>(j) / (n - 1));
    return s;
  };
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::size_t k = t; k < results.size(); k += threads)
        results[k] = PredictStep(plant, at(static_cast<int>(k) / n, static_cast<int>(k) % n), step);
    });
  }
  for (std::thread& t : pool) t.join();
  GridBest best;
  for (std::size_t k = 0; k < results.size(); ++k) {
    const StepFigures& f = results[k].figures;
    if (!results[k].found || !f.found || !f.settledToSetpoint) continue;
    if (std::round(f.overshoot * 10.0) / 10.0 > target) continue;
    if (best.found && f.settlingToSetpoint >= best.settling) continue;
    best = {true, results[k].settings, f.settlingToSetpoint, f.overshoot};
  }
  return best;
}
