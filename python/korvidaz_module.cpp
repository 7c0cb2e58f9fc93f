// korvidaz._core: the simulator's core library as a Python extension. The
// pure-Python half of the package (python/korvidaz/__init__.py) adds the
// recording's data frame and plot and the sweep's grids on top.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "app/file_commands.h"
#include "app/program.h"
#include "archive/project_file.h"
#include "config/colours.h"
#include "platform/files/write_file.h"
#include "platform/screen/palette.h"
#include "python/core_state.h"
#include "python/settings_access.h"

namespace py = pybind11;

namespace {

// A simulation owned by Python. Its mutex keeps two Python threads from
// stepping one simulation at once while the interpreter lock is released.
struct PySimulation {
  std::unique_ptr<CoreState> state = std::make_unique<CoreState>(InitialCoreState());
  std::unique_ptr<std::mutex> busy = std::make_unique<std::mutex>();
};

// A lock taken without stalling Python: while another thread holds it (a long
// step with the interpreter lock released), the wait gives up the
// interpreter lock, so other Python threads run meanwhile.
class Hold {
 public:
  explicit Hold(std::mutex& m) : lock_(m, std::defer_lock) {
    if (lock_.try_lock()) return;
    if (PyGILState_Check() != 0) {
      const py::gil_scoped_release release;
      lock_.lock();
    } else {
      lock_.lock();
    }
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

// A copy of the simulation's state in the globals, read back at the end.
class Installed {
 public:
  explicit Installed(CoreState& state, bool withTape = true)
      : hold_(CoreLock()), state_(state), withTape_(withTape) {
    InstallCoreState(state_, withTape_);
  }
  ~Installed() { CaptureCoreState(state_, withTape_); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  Hold hold_;
  CoreState& state_;
  bool withTape_;
};

std::uint64_t Count(py::handle n, const char* what) {
  if (py::isinstance<py::bool_>(n) || PyIndex_Check(n.ptr()) == 0) {
    throw py::type_error(std::string(what) + " must be a whole number");
  }
  const py::int_ whole = py::reinterpret_steal<py::int_>(PyNumber_Index(n.ptr()));
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
  if (overflow > 0) throw py::value_error(std::string(what) + " is too large");
  if (value < 0 || overflow < 0) throw py::value_error(std::string(what) + " must be 0 or more");
  return static_cast<std::uint64_t>(value);
}

// Python's bool and NumPy's.
bool IsFlag(py::handle v) {
  const std::string type = Py_TYPE(v.ptr())->tp_name;
  return py::isinstance<py::bool_>(v) || type == "numpy.bool_" || type == "numpy.bool";
}

// A real number: int, float, NumPy's and anything else with __float__, but
// no flag and no text.
bool IsReal(py::handle v) {
  return !IsFlag(v) && PyNumber_Check(v.ptr()) != 0 && PyComplex_Check(v.ptr()) == 0 &&
         (PyFloat_Check(v.ptr()) != 0 || PyIndex_Check(v.ptr()) != 0 ||
          py::hasattr(v, "__float__"));
}

py::object Get(const CoreState& s, const Field& f) {
  switch (f.kind) {
    case FieldKind::kReal:
      return py::float_(*f.real(const_cast<CoreState&>(s)));
    case FieldKind::kFlag:
      return py::bool_(*f.flag(const_cast<CoreState&>(s)));
    case FieldKind::kInt16:
      return py::int_(*f.int16(const_cast<CoreState&>(s)));
    case FieldKind::kCount:
      return py::int_(*f.count(const_cast<CoreState&>(s)));
  }
  return py::none();
}

// Type first, then the setting's range and rule, all before anything changes.
void Set(PySimulation& sim, const Field& f, py::handle value) {
  if (!f.Settable()) throw py::attribute_error(std::string(f.python) + " is read-only");
  AttributeValue v;
  switch (f.kind) {
    case FieldKind::kFlag:
      if (!IsFlag(value)) throw py::type_error(std::string(f.python) + " must be True or False");
      v.flag = PyObject_IsTrue(value.ptr()) == 1;
      break;
    case FieldKind::kInt16:
      v.number = static_cast<double>(Count(value, f.python));
      break;
    default:
      if (!IsReal(value)) throw py::type_error(std::string(f.python) + " must be a number");
      v.number = PyFloat_AsDouble(value.ptr());
      if (PyErr_Occurred() != nullptr) throw py::error_already_set();
      break;
  }
  const Hold busy(*sim.busy);
  std::string error;
  const Installed installed(*sim.state, false);
  if (!ApplySetting(f, v, error)) throw py::value_error(error);
}

ValveCurve CurveNamed(const std::string& name) {
  if (name == "linear") return ValveCurve::kLinear;
  if (name == "equal-percentage") return ValveCurve::kEqualPercent;
  if (name == "quick-opening") return ValveCurve::kQuickOpening;
  throw py::value_error(
      "characteristic must be one of \"linear\", \"equal-percentage\", "
      "\"quick-opening\", not \"" +
      name + "\"");
}

std::string CurveName(const ValveCharacteristic& c) {
  // The plant's own order of precedence when a damaged state holds several.
  if (c.CharEqualPercent) return "equal-percentage";
  if (c.CharQuickOpening) return "quick-opening";
  return "linear";
}

void RaiseOsError(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

// ---- recordings ----

py::dict Record(PySimulation& sim, py::handle nObject) {
  const std::uint64_t n = Count(nObject, "n");
  py::array_t<std::int16_t> counts({static_cast<py::ssize_t>(kChannels), py::ssize_t(n)});
  py::array_t<double> values({static_cast<py::ssize_t>(kChannels), py::ssize_t(n)});
  py::array_t<double> time(static_cast<py::ssize_t>(n));
  std::int16_t* c = counts.mutable_data();
  double* v = values.mutable_data();
  double* t = time.mutable_data();
  SystemConstants constants;
  ValveCharacteristic characteristic;
  {
    const py::gil_scoped_release release;
    const Hold busy(*sim.busy);
    const Installed installed(*sim.state);
    std::uint64_t passes = 0, first = 0;
    for (std::uint64_t k = 0; k < n;) {
      const PassOutcome pass = CountModelPass();
      ++Passes;
      if (pass.logTick) {
        if (k == 0) first = passes;
        for (int ch = 0; ch < kChannels; ++ch) {
          const std::int16_t sample = SampleFor(pass.logged[ch]);
          c[ch * n + k] = sample;
          v[ch * n + k] = sample / 3.0;
        }
        t[k] = static_cast<double>(passes - first) / kDefaultPassRate;
        ++k;
      }
      ++passes;
    }
    constants = Constants;
    characteristic = Characteristic;
  }
  py::dict out;
  out["counts"] = counts;
  out["values"] = values;
  out["time"] = time;
  out["characteristic"] = py::make_tuple(characteristic.CharLinear, characteristic.CharEqualPercent,
                                         characteristic.CharQuickOpening);
  out["constants"] = py::make_tuple(
      constants.TankVolume, constants.ControllerTimeConstant, constants.GaugeTimeConstant,
      constants.ValveTimeConstant, constants.SampleTime, constants.SimSpeed, constants.StepDivider);
  return out;
}

SystemConstants ConstantsFrom(py::tuple t) {
  SystemConstants c;
  c.TankVolume = t[0].cast<double>();
  c.ControllerTimeConstant = t[1].cast<double>();
  c.GaugeTimeConstant = t[2].cast<double>();
  c.ValveTimeConstant = t[3].cast<double>();
  c.SampleTime = t[4].cast<double>();
  c.SimSpeed = t[5].cast<double>();
  c.StepDivider = t[6].cast<double>();
  return c;
}

int Index(py::handle index, int fallback, const char* what) {
  if (index.is_none()) return fallback;
  const std::uint64_t value = Count(index, what);
  if (value < 1 || value > kTapeLength) {
    throw py::value_error(std::string(what) + " must be within 1 .. 3000");
  }
  return static_cast<int>(value);
}

AnalysisRequest Request(const ValveCharacteristic& characteristic, double step, bool simulate,
                        bool refine) {
  if (!std::isfinite(step)) throw py::value_error("step must be a finite number");
  AnalysisRequest request;
  request.characteristic = characteristic;
  request.step = step;
  request.simulate = simulate;
  request.refine = refine;
  return request;
}

// A tape's worth of counts (8 × up to 3000) as the analysis reads them.
StepAnalysis AnalyseCounts(py::array_t<std::int16_t, py::array::c_style | py::array::forcecast> a,
                           py::tuple constants, py::tuple characteristic, py::handle first,
                           py::handle last, double step, bool simulate, bool refine) {
  if (a.ndim() != 2 || a.shape(0) != kChannels || a.shape(1) > kTapeLength) {
    throw py::value_error("counts must have the shape (8, n) with n at most 3000");
  }
  struct Tape {
    SampleBlock samples = {};
  };
  auto tape = std::make_unique<Tape>();
  SampleBlock& block = tape->samples;
  const py::ssize_t n = a.shape(1);
  for (int ch = 0; ch < kChannels; ++ch) {
    std::memcpy(block[ch], a.data(ch, 0), static_cast<std::size_t>(n) * sizeof(std::int16_t));
  }
  const int from = Index(first, 1, "first"), to = Index(last, kTapeLength, "last");
  if (from > to) throw py::value_error("first must not lie after last");
  const ValveCharacteristic c{characteristic[0].cast<bool>(), characteristic[1].cast<bool>(),
                              characteristic[2].cast<bool>()};
  const AnalysisRequest request = Request(c, step, simulate, refine);
  const SystemConstants recorded = ConstantsFrom(constants);
  const py::gil_scoped_release release;
  return AnalyseSteps(block, recorded, from, to, request);
}

// ---- sweeps ----

py::dict Sweep(PySimulation& base, const std::vector<std::string>& names,
               py::array_t<double, py::array::c_style | py::array::forcecast> settings,
               py::handle stepsObject, py::handle everyObject, py::handle threadsObject) {
  const std::uint64_t steps = Count(stepsObject, "steps");
  const std::uint64_t every = Count(everyObject, "every");
  std::uint64_t threads = Count(threadsObject, "threads");
  if (settings.ndim() != 2 || settings.shape(1) != static_cast<py::ssize_t>(names.size())) {
    throw py::value_error("settings must have one column per name");
  }
  const py::ssize_t runs = settings.shape(0);
  std::vector<const Field*> fields;
  for (const std::string& name : names) {
    const Field* f = FieldNamed(name);
    if (f == nullptr) throw py::value_error("no such setting: " + name);
    if (!f->Settable()) throw py::value_error(name + " is read-only");
    fields.push_back(f);
  }
  // Every run's start, each setting applied as a single assignment would,
  // before any run: a value out of range stops the sweep before it starts.
  std::vector<ModelRecords> starts;
  starts.reserve(static_cast<std::size_t>(runs));
  auto scratch = std::make_unique<CoreState>();
  {
    const Hold busy(*base.busy);
    const Hold hold(CoreLock());
    for (py::ssize_t r = 0; r < runs; ++r) {
      InstallCoreState(*base.state, false);
      for (std::size_t i = 0; i < fields.size(); ++i) {
        AttributeValue v;
        v.number = settings.at(r, static_cast<py::ssize_t>(i));
        v.flag = v.number != 0.0;
        std::string error;
        if (!ApplySetting(*fields[i], v, error)) {
          throw py::value_error("run " + std::to_string(r) + ": " + error);
        }
      }
      CaptureCoreState(*scratch, false);
      starts.push_back(*scratch);
    }
  }
  const std::uint64_t frames = every == 0 ? 0 : steps / every;
  py::array_t<double> trace({py::ssize_t(runs), py::ssize_t(kChannels), py::ssize_t(frames)});
  py::array_t<double> iae(runs), final({py::ssize_t(runs), py::ssize_t(kChannels)});
  double* traceData = trace.mutable_data();
  double* iaeData = iae.mutable_data();
  double* finalData = final.mutable_data();
  if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
  {
    const py::gil_scoped_release release;
    auto runOne = [&](py::ssize_t r) {
      // A copy of its own on the worker's stack: runs side by side in the
      // vector would share cache lines on every step.
      ModelRecords s = starts[static_cast<std::size_t>(r)];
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
      }
      iaeData[r] = sum;
      ChannelValues values;
      ChannelValuesOf(s.simulation, s.controller, values);
      std::copy(std::begin(values), std::end(values), finalData + r * kChannels);
    };
    std::atomic<py::ssize_t> next{0};
    auto worker = [&] {
      for (py::ssize_t r = next++; r < runs; r = next++) runOne(r);
    };
    std::vector<std::thread> pool;
    const std::uint64_t extra = std::min<std::uint64_t>(threads, std::uint64_t(runs)) - (runs > 0);
    for (std::uint64_t i = 0; i < extra; ++i) {
      try {
        pool.emplace_back(worker);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those there share the runs
      }
    }
    worker();
    for (std::thread& t : pool) t.join();
  }
  py::dict out;
  out["trace"] = trace;
  out["iae"] = iae;
  out["final"] = final;
  return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The simulator's core library: model, logger, project files and analysis.";
  m.attr("CHANNELS") = kChannels;
  m.attr("TAPE_LENGTH") = kTapeLength;
  m.attr("DEFAULT_PASS_RATE") = kDefaultPassRate;

  py::class_<PySimulation> sim(m, "Simulation", R"doc(
A simulation of the level-control loop, in the program's initial state.

Every value of the headless state file that belongs to the simulation (the
model, the system constants, the controller, the counts, the logger and the
plotter) is an attribute, named in snake_case (TankLevel is tank_level). What
a user sets on the panels and the process screen is writable, through the
panels' own checks and within their limits: a value outside raises ValueError
naming the range, a value of the wrong type raises TypeError, and a call that
raises changes nothing. The rest (the plant's and the controller's inner
state, the counts, the tape's position) is read-only.

Each simulation is independent of every other.
)doc");
  sim.def(py::init<>(), "A new simulation in the program's initial state.");
  for (const Field& f : Fields()) {
    const Field* field = &f;
    py::cpp_function get(
        [field](const PySimulation& s) {
          const Hold busy(*s.busy);
          return Get(*s.state, *field);
        },
        py::is_method(sim));
    if (f.Settable()) {
      py::cpp_function put([field](PySimulation& s, py::handle value) { Set(s, *field, value); },
                           py::is_method(sim));
      static std::deque<std::string> docs;  // pybind keeps the pointer
      if (f.setting) {
        const SettingRange r = RangeOf(*f.setting);
        char range[64];
        std::snprintf(range, sizeof range, " Within %g .. %g.", r.low, r.high);
        docs.push_back(std::string(f.doc) + range);
      } else {
        docs.emplace_back(f.doc);
      }
      sim.def_property(f.python, get, put, docs.back().c_str());
    } else {
      sim.def_property_readonly(f.python, get, f.doc);
    }
  }
  sim.def_property(
      "characteristic", [](const PySimulation& s) { return CurveName(s.state->characteristic); },
      [](PySimulation& s, py::handle value) {
        if (!py::isinstance<py::str>(value)) {
          throw py::type_error("characteristic must be a string");
        }
        const ValveCurve curve = CurveNamed(value.cast<std::string>());
        const Hold busy(*s.busy);
        const Installed installed(*s.state, false);
        ApplyCharacteristic(curve);
      },
      "The control valve's characteristic: \"linear\", \"equal-percentage\" or "
      "\"quick-opening\", as the system panel's lamps select it.");
  sim.def_property_readonly(
      "channel_enabled",
      [](const PySimulation& s) {
        py::tuple t(kChannels);
        for (int c = 0; c < kChannels; ++c) t[c] = py::bool_(s.state->channelEnabled[c]);
        return t;
      },
      "The plotter's eight channel switches, channel 1 first (read-only).");
  sim.def_property_readonly(
      "tape",
      [](const PySimulation& s) {
        py::array_t<std::int16_t> a({kChannels, kTapeLength});
        std::memcpy(a.mutable_data(), s.state->logBuffer, sizeof s.state->logBuffer);
        return a;
      },
      "A copy of the logger's tape: counts (value × 3) of shape (8, 3000), as a project file "
      "holds them.");
  sim.def(
      "step",
      [](PySimulation& s, py::handle n) {
        const std::uint64_t steps = Count(n, "n");
        const py::gil_scoped_release release;
        const Hold busy(*s.busy);
        StepCoreState(*s.state, steps);
      },
      py::arg("n") = 1, R"doc(
Runs n simulation steps as the main loop runs them: the plant, then the
controller. No pass is counted and nothing is logged; ``steps`` grows by n.
The interpreter lock is released meanwhile.
)doc");
  sim.def("_record", &Record, py::arg("n"));
  sim.def(
      "run",
      [](PySimulation& s, py::handle n) {
        const std::uint64_t passes = Count(n, "n");
        const py::gil_scoped_release release;
        const Hold busy(*s.busy);
        const Installed installed(*s.state);
        for (std::uint64_t k = 0; k < passes; ++k) {
          CountModelPass();
          ++Passes;
        }
      },
      py::arg("n"), R"doc(
Runs n main-loop passes with no input: each counts towards the logger's next
sample and the model's next step as the main loop counts them, so the
sampling time and the speed decide what happens; the tape records while
recording_on is set. The interpreter lock is released meanwhile.
)doc");
  sim.def(
      "copy",
      [](const PySimulation& s) {
        PySimulation c;
        const Hold busy(*s.busy);
        *c.state = *s.state;
        return c;
      },
      "An independent simulation in this one's state, tape included.");
  sim.def(
      "_save",
      [](PySimulation& s, const std::string& path) {
        std::string bytes;
        {
          const Hold busy(*s.busy);
          const Installed installed(*s.state);
          ProjectRecord record;
          RecordFromState(record);
          bytes = EncodeProjectRecord(record);
        }
        std::string error;
        const py::gil_scoped_release release;
        if (!WriteBytesToFile(path, bytes, error)) {
          const py::gil_scoped_acquire acquire;
          RaiseOsError("cannot write " + path + ": " + error);
        }
      },
      py::arg("path"));
  sim.def(
      "_analyse_tape",
      [](PySimulation& s, py::handle first, py::handle last, double step, bool simulate,
         bool refine) {
        const int from = Index(first, 1, "first"), to = Index(last, kTapeLength, "last");
        if (from > to) throw py::value_error("first must not lie after last");
        auto tape = std::make_unique<CoreState>();
        {
          const Hold busy(*s.busy);
          *tape = *s.state;
        }
        const AnalysisRequest request = Request(tape->characteristic, step, simulate, refine);
        const py::gil_scoped_release release;
        return AnalyseSteps(tape->logBuffer, tape->constants, from, to, request);
      },
      py::arg("first") = py::none(), py::arg("last") = py::none(), py::arg("step") = 10.0,
      py::arg("simulate") = true, py::arg("refine") = true);

  m.def(
      "_load",
      [](const std::string& path) {
        auto record = std::make_unique<ProjectRecord>();
        std::string error;
        if (!ReadRecording(path, *record, error)) {
          // Unreadable is the system's doing; a wrong size is the file's.
          if (error.rfind("cannot read", 0) == 0) RaiseOsError(path + ": " + error);
          throw py::value_error(path + ": " + error);
        }
        PySimulation s;
        {
          const Installed installed(*s.state);
          RecordToState(*record);
        }
        return s;
      },
      py::arg("path"));

  m.def(
      "_passes_per_step", [](const PySimulation& s) { return PassesPerStep(s.state->constants); },
      "Main-loop passes per simulation step with this simulation's constants.");
  m.def(
      "_seconds_per_sample",
      [](py::tuple constants) { return SecondsPerSample(ConstantsFrom(constants)); },
      "Seconds from one sample to the next with these constants at the default pass rate.");
  m.def("_analyse_counts", &AnalyseCounts, py::arg("counts"), py::arg("constants"),
        py::arg("characteristic"), py::arg("first") = py::none(), py::arg("last") = py::none(),
        py::arg("step") = 10.0, py::arg("simulate") = true, py::arg("refine") = true);
  m.def("_sweep", &Sweep, py::arg("base"), py::arg("names"), py::arg("settings"), py::arg("steps"),
        py::arg("every"), py::arg("threads"));
  m.def(
      "_csv_columns",
      [] {
        static SampleBlock empty = {};
        const std::string csv = RecordingCsv(empty, SystemConstants{});
        return csv.substr(0, csv.find('\n'));
      },
      "The CSV export's header row.");
  m.def(
      "_channel_colours",
      [] {
        InitialCoreState();
        std::vector<std::string> colours;
        for (int c = 0; c < kChannels; ++c) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "#%06X",
                        PaletteRgb(static_cast<std::uint8_t>(ChannelSetup.colour[c])));
          colours.emplace_back(hex);
        }
        return colours;
      },
      "The plotter's channel colours with the default colour table, as #RRGGBB.");
  m.def(
      "_plotter_colours",
      [] {
        // The plot area, its grid and its axes, as DrawLoggerGrid fills and draws them.
        std::vector<std::string> colours;
        for (const int slot : {29, 30, 31}) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "#%06X", PaletteRgb(DefaultColour(slot)));
          colours.emplace_back(hex);
        }
        return colours;
      },
      "The plotter's background, grid and axes colours with the default colour table.");
  m.def(
      "_channel_captions",
      [] {
        InitialCoreState();
        std::vector<std::string> captions;
        for (int c = 0; c < kChannels; ++c) {
          std::string text(ChannelSetup.caption[c]);
          while (!text.empty() && text.back() == ' ') text.pop_back();
          captions.push_back(text);
        }
        return captions;
      },
      "The logger's channel captions.");

  py::enum_<Diagnosis>(m, "Diagnosis", "What makes a closed-loop response no step response.")
      .value("NONE", Diagnosis::kNone, "A step response.")
      .value("OSCILLATION", Diagnosis::kOscillation,
             "The level keeps swinging in the second half after the step.")
      .value("MOVING_AWAY", Diagnosis::kMovingAway,
             "The level ends farther from the setpoint than it started.")
      .value("OUTPUT_AT_LIMIT", Diagnosis::kOutputAtLimit,
             "OUT sits at 0 or 100 % for much of the second half.");
  py::class_<StepFigures>(m, "StepFigures", R"doc(
Figures of the level's response to the last setpoint step of at least 1 %:
found (False with the reason in why), the sample indices, the setpoint before
and after, rise time (s, 10 % to 90 %), overshoot (% of the change), settled
and settling time (s, 2 % band), offset and IAE (% s).
)doc")
      .def_readonly("found", &StepFigures::found,
                    "True when a setpoint step of at least 1 % was found.")
      .def_readonly("why", &StepFigures::why, "Why nothing was found (one sentence), else empty.")
      .def_readonly("step_index", &StepFigures::stepIndex,
                    "First sample that shows the new setpoint.")
      .def_readonly("end_index", &StepFigures::endIndex, "Last sample of the stretch looked at.")
      .def_readonly("setpoint_before", &StepFigures::setpointBefore, "Setpoint before the step, %.")
      .def_readonly("setpoint_after", &StepFigures::setpointAfter, "Setpoint after the step, %.")
      .def_readonly("level_before", &StepFigures::levelBefore,
                    "Level of the sample before the step, %.")
      .def_readonly("final_level", &StepFigures::finalLevel,
                    "Mean level of the stretch's last samples, %.")
      .def_readonly("final_samples", &StepFigures::finalSamples,
                    "How many samples final_level is the mean of.")
      .def_readonly("rise_time", &StepFigures::riseTime,
                    "Seconds from 10 % to 90 % of the level's change.")
      .def_readonly("overshoot", &StepFigures::overshoot,
                    "% of the level's change beyond the final level.")
      .def_readonly("settled", &StepFigures::settled,
                    "False when still outside the 2 % band near the end.")
      .def_readonly("settling_time", &StepFigures::settlingTime,
                    "Seconds from the step to the last exit from the 2 % band.")
      .def_readonly("offset", &StepFigures::offset,
                    "Setpoint after the step minus the final level, %.")
      .def_readonly("iae", &StepFigures::iae,
                    "Integral of |setpoint - level| from the step to the end, % s.")
      .def_readonly("moving_before", &StepFigures::movingBefore,
                    "The level was not at rest before the step.")
      .def_readonly("at_top", &StepFigures::atTop, "The level reached 100 % after the step.")
      .def_readonly("diagnosis", &StepFigures::diagnosis,
                    "What makes the response no step response (Diagnosis); found is False then.")
      .def_readonly("swing", &StepFigures::swing, "Oscillation: % peak to peak.")
      .def_readonly("period", &StepFigures::period, "Oscillation: its period, s.")
      .def_readonly("end_error", &StepFigures::endError,
                    "Moving away: |setpoint - level| at the end, %.")
      .def_readonly("limit", &StepFigures::limit, "OUT at a limit: the limit, 0 or 100 %.")
      .def_readonly("limit_share", &StepFigures::limitShare,
                    "OUT at a limit: % of the time it sits there.");
  py::class_<FaceplateSettings>(m, "FaceplateSettings", R"doc(
Controller settings as typed on the faceplate: xp (%), reset (200 = integral
off), rate (below 1 = derivative off); clamped when a value was brought into
the faceplate's range.
)doc")
      .def_readonly("xp", &FaceplateSettings::xp, "Proportional band Xp, %.")
      .def_readonly("reset", &FaceplateSettings::reset,
                    "RESET time; 200 switches the integral off.")
      .def_readonly("rate", &FaceplateSettings::rate,
                    "RATE time; below 1 switches the derivative off.")
      .def_readonly("clamped", &FaceplateSettings::clamped,
                    "A value was brought into the faceplate's range.")
      .def("__repr__", [](const FaceplateSettings& f) {
        return "FaceplateSettings(xp=" + std::to_string(f.xp) +
               ", reset=" + std::to_string(f.reset) + ", rate=" + std::to_string(f.rate) + ")";
      });
  py::class_<StepModel>(m, "StepModel", R"doc(
First order plus dead time of the gauge output against OUT from one step of OUT
in manual: found (False with the reason in why), gain (% level per % OUT), time
constant and dead time (s, and in steps), the residual, and when tunable the
suggested settings pi and pid (FaceplateSettings).
)doc")
      .def_readonly("found", &StepModel::found,
                    "True when a step of OUT in manual was found and fitted.")
      .def_readonly("why", &StepModel::why, "Why nothing was fitted (one sentence), else empty.")
      .def_readonly("step_index", &StepModel::stepIndex, "First sample with OUT changed.")
      .def_readonly("first_index", &StepModel::firstIndex, "First sample fitted.")
      .def_readonly("end_index", &StepModel::endIndex, "Last sample fitted.")
      .def_readonly("out_before", &StepModel::outBefore, "OUT before the step, %.")
      .def_readonly("out_after", &StepModel::outAfter, "OUT after the step, %.")
      .def_readonly("gain", &StepModel::gain, "% of level per % of OUT.")
      .def_readonly("time_constant", &StepModel::timeConstant, "Time constant, s.")
      .def_readonly("dead_time", &StepModel::deadTime, "Dead time, s.")
      .def_readonly("time_constant_steps", &StepModel::timeConstantSteps,
                    "Time constant in simulation steps.")
      .def_readonly("dead_time_steps", &StepModel::deadTimeSteps, "Dead time in simulation steps.")
      .def_readonly("residual", &StepModel::residual, "RMS of gauge minus model, %.")
      .def_readonly("residual_share", &StepModel::residualShare,
                    "The residual in % of the model's change.")
      .def_readonly("unsettled", &StepModel::unsettled,
                    "The time constant is long against the recording.")
      .def_readonly("at_top", &StepModel::atTop, "The level reached 100 % after the step.")
      .def_readonly("unusable", &StepModel::unusable,
                    "A step test, but no model to go by (why says it).")
      .def_readonly("pid_left_out", &StepModel::pidLeftOut,
                    "The rule's PID asks for a RATE below 1 (off): pid is left out.")
      .def_readonly("pid_rate_wanted", &StepModel::pidRateWanted,
                    "The RATE the rule's PID asked for when it was left out.")
      .def_readonly("tunable", &StepModel::tunable,
                    "The gain is positive: pi and pid hold suggested settings.")
      .def_readonly("controller_lag_steps", &StepModel::controllerLagSteps,
                    "The controller's output lag counted into the settings, steps.")
      .def_readonly("reference_error", &StepModel::referenceError,
                    "The error (%) the RESET values are worked out for.")
      .def_readonly("pi", &StepModel::pi, "Suggested PI settings (FaceplateSettings).")
      .def_readonly("pid", &StepModel::pid, "Suggested PID settings (FaceplateSettings).");
  py::class_<PlantAtRest>(m, "PlantAtRest", R"doc(
The recording's plant at rest, from which its copies are simulated: found
(False with the reason in why), its characteristic and system constants, the
valve openings, OUT and the level at rest.
)doc")
      .def_readonly("found", &PlantAtRest::found, "True when the plant at rest was found.")
      .def_readonly("why", &PlantAtRest::why, "Why it was not found, else empty.")
      .def_property_readonly(
          "characteristic", [](const PlantAtRest& p) { return CurveName(p.characteristic); },
          "The valve characteristic simulated.")
      .def_property_readonly(
          "constants",
          [](const PlantAtRest& p) {
            const SystemConstants& c = p.constants;
            py::dict d;
            d["tank_volume"] = c.TankVolume;
            d["controller_time_constant"] = c.ControllerTimeConstant;
            d["gauge_time_constant"] = c.GaugeTimeConstant;
            d["valve_time_constant"] = c.ValveTimeConstant;
            d["sample_time"] = c.SampleTime;
            d["sim_speed"] = c.SimSpeed;
            d["step_divider"] = c.StepDivider;
            return d;
          },
          "The system constants simulated, by attribute name.")
      .def_readonly("inlet", &PlantAtRest::inlet, "The inlet valve's opening, %.")
      .def_readonly("outlet", &PlantAtRest::outlet, "The outlet valve's opening, %.")
      .def_readonly("out", &PlantAtRest::out, "OUT at rest, %.")
      .def_readonly("level", &PlantAtRest::level, "The level at rest with that OUT, %.");
  py::class_<Prediction>(m, "Prediction", R"doc(
A setpoint step simulated on the plant from rest with some settings, looked at
as a recording would be: found (simulated), settings, step (%), figures.
)doc")
      .def_readonly("found", &Prediction::found, "True when it was simulated.")
      .def_readonly("why", &Prediction::why, "Why it was not, else empty.")
      .def_readonly("settings", &Prediction::settings,
                    "The settings simulated (FaceplateSettings).")
      .def_readonly("step", &Prediction::step, "The setpoint step, %.")
      .def_readonly("figures", &Prediction::figures,
                    "The simulated response's figures (StepFigures).");
  py::class_<Refinement>(m, "Refinement", R"doc(
Settings found by simulating the plant, as the faceplate's +/- buttons reach
them from its start values (the clicks, negative for the right button), and
their simulated response (prediction).
)doc")
      .def_readonly("found", &Refinement::found, "True when settings were found.")
      .def_readonly("why", &Refinement::why, "Why none were, else empty.")
      .def_readonly("tried", &Refinement::tried, "Simulated responses tried.")
      .def_readonly("overshoot_target", &Refinement::overshootTarget, "The overshoot aimed at, %.")
      .def_readonly("xp_clicks", &Refinement::xpClicks, "Clicks on Xp's +/- (negative: right).")
      .def_readonly("reset_clicks", &Refinement::resetClicks, "Clicks on RESET's +/-.")
      .def_readonly("rate_clicks", &Refinement::rateClicks, "Clicks on RATE's +/-.")
      .def_readonly("prediction", &Refinement::prediction,
                    "The refined settings' simulated response (Prediction).");
  py::class_<StepAnalysis>(m, "StepAnalysis", R"doc(
The analysis of a recording as ``korvidaz --analyse`` makes it: figures
(StepFigures), model (StepModel), the samples looked at and the seconds per
sample; usable when either was found; and its checks by simulation: the plant
at rest, the rule's settings simulated, the refined settings.
)doc")
      .def_readonly("seconds_per_sample", &StepAnalysis::secondsPerSample,
                    "Seconds from one sample to the next at the default pass rate.")
      .def_readonly("first_index", &StepAnalysis::firstIndex, "First sample analysed.")
      .def_readonly("last_index", &StepAnalysis::lastIndex, "Last sample analysed.")
      .def_readonly("figures", &StepAnalysis::figures, "The step response's figures (StepFigures).")
      .def_readonly("model", &StepAnalysis::model, "The fitted model and its settings (StepModel).")
      .def_readonly("whole_recording", &StepAnalysis::wholeRecording,
                    "False when a stretch of the recording was analysed.")
      .def_readonly("plant", &StepAnalysis::plant, "The simulated plant at rest (PlantAtRest).")
      .def_readonly("pi_predicted", &StepAnalysis::piPredicted,
                    "The rule's PI settings simulated (Prediction).")
      .def_readonly("pid_predicted", &StepAnalysis::pidPredicted,
                    "The rule's PID settings simulated (Prediction).")
      .def_readonly("refined", &StepAnalysis::refined,
                    "Settings refined by simulation (Refinement).")
      .def_property_readonly("usable", &StepAnalysis::Usable,
                             "True when the figures or the model were found.")
      .def_property_readonly("trouble", &StepAnalysis::Trouble,
                             "True when --analyse ends with 1: nothing usable, a diagnosis, or "
                             "a step test with no model.")
      .def(
          "lines",
          [](const StepAnalysis& a) {
            py::list lines;
            for (const std::string& line : AnalysisLines(a)) {
              lines.append(py::bytes(line).attr("decode")("cp437"));
            }
            return lines;
          },
          "The analysis as the text lines --analyse prints.");
}
