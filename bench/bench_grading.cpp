// Grading a class of 500 student folders, each with a genuine hand-in made
// on the student's own plant, on all cores: the whole of `--grade` but the
// writing of its outputs, and the writing. A class is graded in under 2 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assignment/assignment.h"
#include "assignment/grade_report.h"
#include "assignment/grading.h"
#include "tests/support/assignment_support.h"

namespace fs = std::filesystem;
using namespace assignment_test;

namespace {

constexpr int kClassSize = 500;

const Assignment& TunePi() {
  static Assignment a = [] {
    Assignment read;
    std::string error;
    ParseAssignment(R"(title = "Lab 3"
hand_in = "TUNED"
[plant]
characteristic = "equal-percentage"
tank_volume = 8
valve_time_constant = 20
gauge_time_constant = 40
vary = 0.25
[task]
kind = "setpoint-step"
step = 10
[goals]
overshoot = 10
settling_time = 60
)",
                    "bench.toml", read, error);
    return read;
  }();
  return a;
}

// The class, made once: each student's step response on their own plant.
const std::string& ClassDirectory() {
  static const std::string dir = [] {
    const std::string d = (fs::temp_directory_path() / "korvidaz-bench-class").string();
    fs::remove_all(d);
    static ProjectRecord record;
    for (int i = 0; i < kClassSize; ++i) {
      const std::string student = "S" + std::to_string(1000 + i);
      Scenario s;
      s.constants = PlantOf(TunePi(), student).constants;
      s.curve = ValveCurve::kEqualPercent;
      s.xp = 80;
      s.reset = 60;
      s.settlePasses = 6000;
      s.actions = {{1000, Act::kSetpoint, 50}};
      Record(s, record);
      fs::create_directories(d + "/" + student);
      std::ofstream(d + "/" + student + "/TUNED.KDZ", std::ios::binary)
          << EncodeProjectRecord(record);
    }
    return d;
  }();
  return dir;
}

void BM_GradeClass(benchmark::State& state) {
  const std::string& dir = ClassDirectory();
  std::vector<GradeRow> rows;
  std::string error;
  for (auto _ : state) {
    GradeClass(TunePi(), dir, "", rows, error);
    benchmark::DoNotOptimize(rows.data());
  }
  int graded = 0;
  for (const GradeRow& r : rows) graded += r.status == GradeStatus::kGraded;
  state.counters["graded"] = graded;
}
BENCHMARK(BM_GradeClass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteGrades(benchmark::State& state) {
  const std::string& dir = ClassDirectory();
  std::vector<GradeRow> rows;
  std::string error;
  GradeClass(TunePi(), dir, "", rows, error);
  for (auto _ : state) WriteGradeOutputs(TunePi(), rows, dir + "-grades", error);
}
BENCHMARK(BM_WriteGrades)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
