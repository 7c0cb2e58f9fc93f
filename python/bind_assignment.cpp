// Assignments as Python reads them: the program's own checks of the file,
// a recording's graded figures against the goals, and a class graded into
// the rows grades.csv holds. Python reads the file's keys itself (tomllib)
// and draws a student's plant with the same hash; everything that grades
// is the program's.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "assignment/assignment.h"
#include "assignment/genuine.h"
#include "assignment/grading.h"
#include "python/binding.h"

namespace {

Assignment Read(const std::string& path) {
  Assignment a;
  std::string error;
  if (!ReadAssignment(path, a, error)) throw py::value_error(error);
  return a;
}

py::object Figure(const ResponseFigures& f, GoalKind kind) {
  double value = 0.0;
  return GoalFigure(f, kind, value) ? py::cast(value) : py::none();
}

// The figures of the graded response and each goal: its limit, the figure
// (None when the response gives none) and whether it is met.
py::dict Check(const std::string& path,
               py::array_t<std::int16_t, py::array::c_style | py::array::forcecast> counts,
               py::tuple constants) {
  const Assignment a = Read(path);
  if (counts.ndim() != 2 || counts.shape(0) != kChannels || counts.shape(1) > kTapeLength) {
    throw py::value_error("counts must have the shape (8, n) with n at most 3000");
  }
  static thread_local SampleBlock samples;
  std::memset(samples, 0, sizeof samples);
  const py::ssize_t n = counts.shape(1);
  for (int ch = 0; ch < kChannels; ++ch) {
    std::memcpy(samples[ch], counts.data(ch, 0),
                static_cast<std::size_t>(n) * sizeof(std::int16_t));
  }
  const SystemConstants c = ConstantsFrom(constants);
  ResponseFigures f;
  GenuineCheck genuine;
  {
    const py::gil_scoped_release release;
    const int length = RecordedLength(samples);
    f = GradedResponse(a, samples, length, SecondsPerSample(c));
    genuine = CheckRecording(samples, length, c);
  }
  py::dict goals;
  const std::vector<bool> met = GoalsMet(a, f);
  for (std::size_t i = 0; i < a.goals.size(); ++i) {
    py::dict goal;
    goal["limit"] = a.goals[i].limit;
    goal["value"] = Figure(f, a.goals[i].kind);
    goal["met"] = static_cast<bool>(met[i]);
    goals[py::str(std::string(GoalName(a.goals[i].kind)))] = goal;
  }
  py::dict out;
  out["found"] = f.found;
  out["why"] = f.why;
  out["goals"] = goals;
  out["met"] = static_cast<int>(std::count(met.begin(), met.end(), true));
  out["genuine"] = genuine.genuine;
  out["genuine_reason"] = genuine.reason;
  return out;
}

// Each folder's row: the CSV's columns by name, figures None where empty.
py::list Grade(const std::string& path, const std::string& folder) {
  const Assignment a = Read(path);
  std::vector<GradeRow> rows;
  std::string error;
  bool read = false;
  {
    const py::gil_scoped_release release;
    read = GradeClass(a, folder, "", rows, error);
  }
  if (!read) RaiseOsError(folder + ": " + error);
  const bool disturbance = a.kind == TaskKind::kDisturbance;
  py::list out;
  for (const GradeRow& r : rows) {
    const bool graded = r.status == GradeStatus::kGraded;
    auto figure = [&](GoalKind kind) { return graded ? Figure(r.figures, kind) : py::none(); };
    py::dict row;
    row["student"] = r.student;
    row["file"] = r.file;
    row["status"] = StatusWord(r.status);
    row["reason"] = r.reason;
    row["rise_s"] = figure(GoalKind::kRiseTime);
    row["overshoot_pct"] = figure(disturbance ? GoalKind::kPeakDeviation : GoalKind::kOvershoot);
    row["settling_s"] = figure(disturbance ? GoalKind::kRecoveryTime : GoalKind::kSettlingTime);
    row["offset_pct"] = figure(GoalKind::kOffset);
    row["iae_pct_s"] = figure(GoalKind::kIae);
    for (std::size_t i = 0; i < a.goals.size(); ++i) {
      row[py::str("met_" + std::string(GoalName(a.goals[i].kind)))] =
          graded && i < r.met.size() && r.met[i] ? 1 : 0;
    }
    row["met"] = graded ? r.metCount : 0;
    row["goals"] = static_cast<int>(a.goals.size());
    out.append(row);
  }
  return out;
}

}  // namespace

void BindAssignment(py::module_& m) {
  m.def(
      "_read_assignment", [](const std::string& path) { Read(path); }, py::arg("path"),
      "Checks an assignment file as the program does; ValueError with FILE:LINE: reason.");
  m.def(
      "_plant_of",
      [](const std::string& path, const std::string& student) {
        return ConstantsTuple(PlantOf(Read(path), student).constants);
      },
      py::arg("path"), py::arg("student"),
      "The student's system constants, as the program draws them.");
  m.def("_check_assignment", &Check, py::arg("path"), py::arg("counts"), py::arg("constants"));
  m.def("_grade", &Grade, py::arg("path"), py::arg("folder"));
}
