// Sweeps: many independent runs from one base, each with some settings
// changed, spread over threads with the interpreter lock released. The
// pure-Python half cuts a sweep into chunks for an executor; each chunk comes
// here.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/recording.h"
#include "python/binding.h"
#include "ui/workers.h"

namespace {

// Steps of one run between two looks at the stop flag.
constexpr std::uint64_t kStopCheck = std::uint64_t{1} << 16;

py::dict Sweep(PySimulation& base, const std::vector<std::string>& names,
               py::array_t<double, py::array::c_style | py::array::forcecast> settings,
               const IntArg& stepsObject, const IntArg& everyObject, const IntArg& threadsObject) {
  const std::uint64_t steps = Count(stepsObject.object, "steps");
  const std::uint64_t every = Count(everyObject.object, "every");
  std::uint64_t threads = Count(threadsObject.object, "threads");
  if (settings.ndim() != 2 || settings.shape(1) != static_cast<py::ssize_t>(names.size())) {
    throw py::value_error("settings must have one column per name");
  }
  const py::ssize_t runs = settings.shape(0);
  std::vector<std::pair<const Field*, py::ssize_t>> fields;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Field* f = FieldNamed(names[i]);
    if (f == nullptr) throw py::value_error("no such setting: " + names[i]);
    if (!f->Settable()) throw py::value_error(names[i] + " is read-only");
    fields.emplace_back(f, static_cast<py::ssize_t>(i));
  }
  std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
    if (ApplyRank(*a.first) != ApplyRank(*b.first)) {
      return ApplyRank(*a.first) < ApplyRank(*b.first);
    }
    return a.first < b.first;
  });
  // Every run's start, each setting applied as an assignment would, before
  // any run: a value out of range stops the sweep before it starts.
  std::vector<ModelRecords> starts;
  starts.reserve(static_cast<std::size_t>(runs));
  auto scratch = std::make_unique<CoreState>();
  {
    auto origin = std::make_unique<CoreState>();
    {
      const Hold busy(*base.busy);
      *origin = *base.state;
    }
    for (py::ssize_t r = 0; r < runs; ++r) {
      CopyAllButTape(*scratch, *origin);
      for (const auto& [f, column] : fields) {
        AttributeValue v;
        v.number = settings.at(r, column);
        v.flag = v.number != 0.0;
        std::string error;
        const bool applied = f->direct ? ApplyDirect(*f, v, *scratch, error) : [&] {
          const Installed installed(*scratch, false);
          return ApplySetting(*f, v, error);
        }();
        if (!applied) throw py::value_error("run " + std::to_string(r) + ": " + error);
      }
      starts.push_back(*scratch);
    }
  }
  const std::uint64_t frames = every == 0 ? 0 : steps / every;
  py::array_t<double> trace({py::ssize_t(runs), py::ssize_t(kChannels), py::ssize_t(frames)});
  py::array_t<double> iae(runs), seconds(runs), final({py::ssize_t(runs), py::ssize_t(kChannels)});
  double* traceData = trace.mutable_data();
  double* iaeData = iae.mutable_data();
  double* secondsData = seconds.mutable_data();
  double* finalData = final.mutable_data();
  if (threads == 0) threads = WorkerCount();

  std::atomic<bool> stop{false};
  auto runOne = [&](py::ssize_t r) {
    // A copy of its own on the worker's stack: runs side by side in the
    // vector would share cache lines on every step.
    ModelRecords s = starts[static_cast<std::size_t>(r)];
    const double perStep = PassesPerStep(s.constants) / kDefaultPassRate;
    double sum = 0.0;
    std::uint64_t frame = 0;
    for (std::uint64_t k = 1; k <= steps; ++k) {
      StepRecords(s, 1);
      sum += std::fabs(s.controller.Setpoint - s.simulation.TankLevel);
      if (every != 0 && k % every == 0) {
        ChannelValues values;
        ChannelValuesOf(s.simulation, s.controller, values);
        for (int ch = 0; ch < kChannels; ++ch) {
          traceData[(r * kChannels + ch) * frames + frame] = values[ch];
        }
        ++frame;
      }
      if (k % kStopCheck == 0 && stop.load(std::memory_order_relaxed)) return;
    }
    iaeData[r] = sum * perStep;
    secondsData[r] = perStep;
    ChannelValues values;
    ChannelValuesOf(s.simulation, s.controller, values);
    std::copy(std::begin(values), std::end(values), finalData + r * kChannels);
  };
  std::atomic<py::ssize_t> next{0};
  std::mutex doneLock;
  std::condition_variable doneSignal;
  std::uint64_t running = 0;
  auto worker = [&] {
    for (py::ssize_t r = next++; r < runs && !stop.load(); r = next++) runOne(r);
    const std::lock_guard<std::mutex> hold(doneLock);
    --running;
    doneSignal.notify_all();
  };
  std::vector<std::thread> pool;
  {
    const py::gil_scoped_release release;
    const std::uint64_t wanted = std::min<std::uint64_t>(threads, std::uint64_t(runs));
    for (std::uint64_t i = 0; i < wanted; ++i) {
      try {
        {
          const std::lock_guard<std::mutex> hold(doneLock);
          ++running;
        }
        pool.emplace_back(worker);
      } catch (const std::system_error&) {
        const std::lock_guard<std::mutex> hold(doneLock);
        --running;
        break;  // no more threads to be had: those there share the runs
      }
    }
    if (pool.empty() && runs > 0) {
      ++running;
      worker();
    }
  }
  // This thread waits and runs Python's signal handlers meanwhile: Ctrl-C
  // stops every run and raises, with no partial result.
  bool interrupted = false;
  for (;;) {
    {
      const py::gil_scoped_release release;
      std::unique_lock<std::mutex> hold(doneLock);
      if (doneSignal.wait_for(hold, std::chrono::milliseconds(50), [&] { return running == 0; })) {
        break;
      }
    }
    if (PyErr_CheckSignals() != 0) {
      interrupted = true;
      stop = true;
      break;
    }
  }
  {
    const py::gil_scoped_release release;
    for (std::thread& t : pool) t.join();
  }
  if (interrupted) throw py::error_already_set();
  py::dict out;
  out["trace"] = trace;
  out["iae"] = iae;
  out["final"] = final;
  out["seconds_per_step"] = seconds;
  return out;
}

}  // namespace

void BindSweep(py::module_& m) {
  m.def("_sweep", &Sweep, py::arg("base"), py::arg("names"), py::arg("settings"), py::arg("steps"),
        py::arg("every"), py::arg("threads"));
}
