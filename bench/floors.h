// Floors for the benchmarks: what the same work costs at the least (a bare
// loop of the same arithmetic, `cat` of the same file), run beside the
// program's own code so that its ratio to the floor is printed with it.
//
// TimedLoop runs the benchmark's loop and times it itself, since the
// library's figures are not known inside a benchmark. A floor records its
// time per iteration under its name; a benchmark that names a floor which has
// run gets the counter "x_<floor>", its time over the floor's. A floor is
// registered before what stands on it, in the same file, so it runs first
// (benchmarks run in the order they are registered).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

inline std::map<std::string, double>& FloorTimes() {
  static std::map<std::string, double> times;
  return times;
}

// Runs body once per iteration and returns its time in ns. record: the name to
// keep this time under (a floor), or empty; floor: the floor to print the
// ratio to, or empty.
template <typename Body>
double TimedLoop(benchmark::State& state, const std::string& record, const std::string& floor,
                 Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (state.iterations() == 0) return 0.0;
  const double ns = std::chrono::duration<double, std::nano>(elapsed).count() /
                    static_cast<double>(state.iterations());
  // Each run overwrites the last: the library's final, longest run is the last.
  if (!record.empty()) FloorTimes()[record] = ns;
  const auto found = FloorTimes().find(floor);
  if (!floor.empty() && found != FloorTimes().end() && found->second > 0.0) {
    state.counters["x_" + floor] = ns / found->second;
  }
  return ns;
}
