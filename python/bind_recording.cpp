// Recordings, project files and the analysis: what the logger and the
// archive make of a simulation, and what --analyse makes of a tape.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "app/file_commands.h"
#include "archive/project_file.h"
#include "config/colours.h"
#include "python/binding.h"
#include "ui/files.h"
#include "ui/services.h"

namespace {

// Passes per slice of a recording: a few hundredths of a second of work.
constexpr std::uint64_t kPassSlice = std::uint64_t{1} << 19;

// What one sample costs in the arrays record() returns.
constexpr std::uint64_t kBytesPerSample =
    kChannels * (sizeof(std::int16_t) + sizeof(double)) + sizeof(double);

// When sysconf cannot tell (it returns -1), the result is the largest 64-bit value, so the check
// in Record then refuses next to nothing instead of refusing each count.
std::uint64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0
             ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size)
             : ~std::uint64_t{0};
}

// Decimal gigabytes, 1e9 bytes each: 17179869184 bytes read "17.2 GB".
std::string Gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

// Runs the simulation itself forward until n samples are logged, so the state afterwards is that
// of the last pass run and a second call goes on from there. With n = 0 no pass runs and the
// arrays have no columns.
py::dict Record(PySimulation& sim, const IntArg& nObject) {
  const std::uint64_t n = Count(nObject.object, "n");
  // Checked before anything is allocated or run: a mistyped count must not
  // take the machine's memory.
  const std::uint64_t memory = PhysicalMemory();
  // Divided, not multiplied: n * kBytesPerSample could wrap around 64 bits and pass. With 8
  // channels a sample costs 8 * (2 + 8) + 8 = 88 bytes, so 8.8 GB of memory admits 100 million
  // samples.
  if (n > memory / kBytesPerSample) {
    PyErr_SetString(
        PyExc_MemoryError,
        ("record(" + std::to_string(n) + ") needs " +
         Gigabytes(static_cast<double>(n) * kBytesPerSample) + " and this machine has " +
         Gigabytes(static_cast<double>(memory)) + "; record in parts")
            .c_str());
    // The MemoryError is already set in the interpreter; this exception picks it up and carries it
    // through the C++ frames.
    throw py::error_already_set();
  }
  const auto count = static_cast<py::ssize_t>(n);
  py::array_t<std::int16_t> counts({static_cast<py::ssize_t>(kChannels), count});
  py::array_t<double> values({static_cast<py::ssize_t>(kChannels), count});
  py::array_t<double> time(count);
  // Plain pointers, so that the loop below fills the arrays without a Python call for each
  // element.
  std::int16_t* c = counts.mutable_data();
  double* v = values.mutable_data();
  double* t = time.mutable_data();
  // k counts the samples stored, passes the passes run by this call, and first is the pass number
  // of the first logged sample.
  std::uint64_t k = 0, passes = 0, first = 0;
  // Slices of passes, as many as it takes: the number of passes per sample
  // is the simulation's to decide.
  while (k < n) {
    InSlices(sim, kPassSlice, kPassSlice, [&](std::uint64_t slice) {
      CoreState& s = *sim.state;
      // The test of k stops the run within a slice, right after the pass that gave the last
      // sample, so the simulation does not run on to the slice's end.
      for (std::uint64_t i = 0; i < slice && k < n; ++i) {
        const PassOutcome pass = CountPass(s);
        ++s.passes;
        if (pass.logTick) {
          if (k == 0) first = passes;
          for (int ch = 0; ch < kChannels; ++ch) {
            const std::int16_t sample = SampleFor(pass.logged[ch]);
            // One row per channel, n samples long: with n = 100, sample 5 of channel 2 goes to
            // element 205.
            c[ch * n + k] = sample;
            // Three counts make one unit of the value: a count of 150 gives 50.0.
            v[ch * n + k] = sample / 3.0;
          }
          // Time is measured from the first logged sample, which is therefore at 0 however many
          // passes went before it.
          t[k] = static_cast<double>(passes - first) / kDefaultPassRate;
          ++k;
        }
        ++passes;
      }
    });
  }
  py::dict out;
  out["counts"] = counts;
  out["values"] = values;
  out["time"] = time;
  // Read after the passes, under the hold: these are the characteristic and constants at the end
  // of the recording.
  const Hold busy(*sim.busy);
  const ValveCharacteristic& ch = sim.state->characteristic;
  out["characteristic"] = py::make_tuple(ch.CharLinear, ch.CharEqualPercent, ch.CharQuickOpening);
  out["constants"] = ConstantsTuple(sim.state->constants);
  return out;
}

// None stands for the fallback. Sample numbers start at 1 and include kTapeLength; whether first
// and last are in order is left to the callers.
int Index(const MaybeIntArg& index, int fallback, const char* what) {
  if (index.object.is_none()) return fallback;
  const std::uint64_t value = Count(index.object, what);
  if (value < 1 || value > kTapeLength) {
    throw py::value_error(std::string(what) + " must be within 1 .. 3000");
  }
  // Only after the range check: narrowing first could turn a huge number into a valid index.
  return static_cast<int>(value);
}

// Checks the two numbers and bundles them with the switches. Both range tests are written as a
// negated "inside", so that NaN, which fails each comparison, is refused as well. A step may be
// negative; only its size is limited.
AnalysisRequest Request(const ValveCharacteristic& characteristic, const FloatArg& stepObject,
                        bool simulate, bool refine, const FloatArg& overshootObject) {
  const double step = RealOf(stepObject.object, "step");
  // The command line's --step, either way.
  if (!(std::fabs(step) >= kLeastAnalysisStep && std::fabs(step) <= kMostAnalysisStep)) {
    char text[128];
    std::snprintf(text, sizeof text, "step %g is outside %g .. %g (or %g .. %g)", step,
                  kLeastAnalysisStep, kMostAnalysisStep, -kLeastAnalysisStep, -kMostAnalysisStep);
    throw py::value_error(text);
  }
  const double overshoot = RealOf(overshootObject.object, "overshoot");
  // The command line's --overshoot.
  if (!(overshoot >= 0.0 && overshoot <= 50.0)) {
    char text[96];
    std::snprintf(text, sizeof text, "overshoot %g is outside 0 .. 50", overshoot);
    throw py::value_error(text);
  }
  AnalysisRequest request;
  request.characteristic = characteristic;
  request.step = step;
  request.overshoot = overshoot;
  request.simulate = simulate;
  request.refine = refine;
  return request;
}

// The analysis on a thread of its own, its inputs its own, while this thread
// waits with the interpreter lock released and runs Python's signal
// handlers every few hundredths of a second: Ctrl-C raises KeyboardInterrupt
// at once and the abandoned analysis ends by itself, touching nothing of
// Python's.
struct AnalysisJob {
  // Zeroed, because AnalyseCounts may fill only the start of each channel.
  SampleBlock samples = {};
  SystemConstants constants;
  int first = 1, last = kTapeLength;
  AnalysisRequest request;
  StepAnalysis result;
  // Written and read under lock, and set after result, so a waiter that sees done also sees the
  // whole result.
  bool done = false;
  std::mutex lock;
  std::condition_variable finished;
};

// Analyses still running, abandoned or not: the interpreter's exit waits for
// them, so none outlives the data it reads.
struct RunningAnalyses {
  // Guards count; none is signalled whenever an analysis ends, and AwaitAnalyses looks for itself
  // whether count has reached 0.
  std::mutex lock;
  std::condition_variable none;
  int count = 0;
};
RunningAnalyses& Running() {
  static RunningAnalyses running;
  return running;
}

// The thread and this function share the job, so it lives until the later of the two lets go. That
// is what allows this function to leave by an exception while the analysis still reads its
// samples.
StepAnalysis RunAnalysis(std::shared_ptr<AnalysisJob> job) {
  {
    // Counted before the thread starts: if the thread counted itself, AwaitAnalyses could see 0 in
    // between and let the interpreter exit.
    const std::lock_guard<std::mutex> hold(Running().lock);
    ++Running().count;
  }
  std::thread([job] {
    StepAnalysis result =
        AnalyseSteps(job->samples, job->constants, job->first, job->last, job->request);
    {
      // The analysis runs outside the lock and only the hand-over is inside it, so the waiting
      // side can wake and look at done at any time.
      const std::lock_guard<std::mutex> hold(job->lock);
      job->result = std::move(result);
      job->done = true;
      job->finished.notify_all();
    }
    // The job's lock is already released here, so the two locks are not held together. The caller
    // may have its result a moment before the count goes down.
    const std::lock_guard<std::mutex> hold(Running().lock);
    --Running().count;
    Running().none.notify_all();
  }).detach();
  for (;;) {
    {
      // Declared before hold and so destroyed after it: the job's lock is free before this thread
      // queues for the interpreter lock, and the worker is not held up by that.
      const py::gil_scoped_release release;
      std::unique_lock<std::mutex> hold(job->lock);
      // The predicate is tested before the first wait too, so an analysis that ended early is not
      // missed. The 50 ms bound how long a signal waits for its handler.
      if (job->finished.wait_for(hold, std::chrono::milliseconds(50), [&] { return job->done; })) {
        return job->result;
      }
    }
    // Needs the interpreter lock, hence outside the block above. Nonzero means that a handler
    // raised; that exception goes on to the caller.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
}

// Registered with atexit by BindRecording. The interpreter lock is released, so other Python
// threads can run during the wait.
void AwaitAnalyses() {
  const py::gil_scoped_release release;
  std::unique_lock<std::mutex> hold(Running().lock);
  Running().none.wait(hold, [] { return Running().count == 0; });
}

// The array type converts other number types and layouts to contiguous int16 rows, which the copy
// of each channel below relies on.
StepAnalysis AnalyseCounts(py::array_t<std::int16_t, py::array::c_style | py::array::forcecast> a,
                           py::tuple constants, py::tuple characteristic, const MaybeIntArg& first,
                           const MaybeIntArg& last, const FloatArg& step, bool simulate,
                           bool refine, const FloatArg& overshoot) {
  if (a.ndim() != 2 || a.shape(0) != kChannels || a.shape(1) > kTapeLength) {
    throw py::value_error("counts must have the shape (8, n) with n at most 3000");
  }
  auto job = std::make_shared<AnalysisJob>();
  const py::ssize_t n = a.shape(1);
  for (int ch = 0; ch < kChannels; ++ch) {
    // A shorter recording leaves the rest of the channel at zero: with n = 1000, elements 1000 and
    // up stay 0.
    std::memcpy(job->samples[ch], a.data(ch, 0),
                static_cast<std::size_t>(n) * sizeof(std::int16_t));
  }
  job->first = Index(first, 1, "first");
  job->last = Index(last, kTapeLength, "last");
  if (job->first > job->last) throw py::value_error("first must not lie after last");
  // The same order of flags as in the tuple that Record returns under "characteristic".
  const ValveCharacteristic c{characteristic[0].cast<bool>(), characteristic[1].cast<bool>(),
                              characteristic[2].cast<bool>()};
  job->request = Request(c, step, simulate, refine, overshoot);
  job->constants = ConstantsFrom(constants);
  return RunAnalysis(job);
}

// Works on a copy of the simulation's tape; from there on it is the same path as AnalyseCounts.
StepAnalysis AnalyseTape(PySimulation& s, const MaybeIntArg& first, const MaybeIntArg& last,
                         const FloatArg& step, bool simulate, bool refine,
                         const FloatArg& overshoot) {
  auto job = std::make_shared<AnalysisJob>();
  job->first = Index(first, 1, "first");
  job->last = Index(last, kTapeLength, "last");
  if (job->first > job->last) throw py::value_error("first must not lie after last");
  ValveCharacteristic characteristic;
  {
    // One hold for all three copies, so that tape, constants and characteristic belong to the same
    // moment. It ends before the analysis starts.
    const Hold busy(*s.busy);
    std::memcpy(job->samples, s.state->logBuffer, sizeof job->samples);
    job->constants = s.state->constants;
    characteristic = s.state->characteristic;
  }
  job->request = Request(characteristic, step, simulate, refine, overshoot);
  return RunAnalysis(job);
}

// The path comes as bytes, since a file name need not be valid UTF-8; shown is the readable form
// for the messages.
PySimulation Load(const py::bytes& pathBytes, const std::string& shown) {
  const std::string path = pathBytes;
  auto record = std::make_unique<ProjectRecord>();
  std::string error;
  if (!ReadRecording(path, *record, error)) {
    // Unreadable is the system's doing; a wrong size is the file's.
    if (error.rfind("cannot read", 0) == 0) RaiseOsError(shown + ": " + error);
    throw py::value_error(shown + ": " + error);
  }
  PySimulation s;
  {
    // RecordToState is given no state: it works on the one installed for this scope. The
    // simulation is still local, so it needs no hold.
    const Installed installed(*s.state);
    RecordToState(*record);
  }
  return s;
}

// Encodes under the hold but writes after it, with the interpreter lock released, so a slow disk
// stops neither the simulation nor Python.
void Save(PySimulation& s, const py::bytes& pathBytes, const std::string& shown) {
  const std::string path = pathBytes;
  std::string bytes;
  {
    const Hold busy(*s.busy);
    const Installed installed(*s.state);
    ProjectRecord record;
    RecordFromState(record);
    bytes = EncodeProjectRecord(record);
  }
  std::string error;
  bool written = false;
  {
    const py::gil_scoped_release release;
    written = WriteBytesToFile(path, bytes, error);
  }
  if (!written) RaiseOsError("cannot write " + shown + ": " + error);
}

// Room for "#", six digits and the terminator, so rgb must fit 24 bits. 0x00FF80 gives "#00FF80".
std::string Hex(std::uint32_t rgb) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%06X", rgb);
  return hex;
}

}  // namespace

void BindRecording(py::module_& m) {
  m.attr("CHANNELS") = kChannels;
  m.attr("TAPE_LENGTH") = kTapeLength;
  m.attr("DEFAULT_PASS_RATE") = kDefaultPassRate;
  m.attr("ANALYSIS_STEP_RANGE") = py::make_tuple(kLeastAnalysisStep, kMostAnalysisStep);
  py::list names;
  for (const ConstantField& c : kConstantFields) names.append(c.python);
  m.attr("_CONSTANT_NAMES") = py::tuple(names);

  // Adds methods to a class that must already be in the module: BindRecording has to run after
  // Simulation is bound, or attr throws.
  auto sim = py::reinterpret_borrow<py::class_<PySimulation>>(m.attr("Simulation"));
  sim.def("_record", &Record, py::arg("n"));
  sim.def("_analyse_tape", &AnalyseTape, py::arg("first") = py::none(),
          py::arg("last") = py::none(), py::arg("step") = 10.0, py::arg("simulate") = true,
          py::arg("refine") = true, py::arg("overshoot") = 10.0);
  sim.def("_save", &Save, py::arg("path"), py::arg("shown"));
  m.def("_load", &Load, py::arg("path"), py::arg("shown"));
  py::module_::import("atexit").attr("register")(py::cpp_function(&AwaitAnalyses));
  m.def(
      "_seconds_per_sample",
      [](py::tuple constants) { return SecondsPerSample(ConstantsFrom(constants)); },
      "Seconds from one sample to the next with these constants at the default pass rate.");
  m.def("_analyse_counts", &AnalyseCounts, py::arg("counts"), py::arg("constants"),
        py::arg("characteristic"), py::arg("first") = py::none(), py::arg("last") = py::none(),
        py::arg("step") = 10.0, py::arg("simulate") = true, py::arg("refine") = true,
        py::arg("overshoot") = 10.0);
  m.def(
      "_csv_columns",
      [] {
        static SampleBlock empty = {};
        // A blank tape is exported just for its first line, so the column names come from the
        // exporter itself.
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
          colours.push_back(Hex(PaletteRgb(static_cast<std::uint8_t>(ChannelSetup.colour[c]))));
        }
        return colours;
      },
      "The plotter's channel colours with the default colour table, as #RRGGBB.");
  m.def(
      "_plotter_colours",
      [] {
        // The plot area, its grid and its axes, as DrawLoggerGrid fills and draws them.
        std::vector<std::string> colours;
        for (const int slot : {29, 30, 31}) colours.push_back(Hex(PaletteRgb(DefaultColour(slot))));
        return colours;
      },
      "The plotter's background, grid and axes colours with the default colour table.");
  m.def(
      "_channel_captions",
      [] {
        InitialCoreState();
        std::vector<std::string> captions;
        for (int c = 0; c < kChannels; ++c) {
          // Captions lose their trailing blanks; one of blanks alone becomes an empty string.
          std::string text(ChannelSetup.caption[c]);
          while (!text.empty() && text.back() == ' ') text.pop_back();
          captions.push_back(text);
        }
        return captions;
      },
      "The logger's channel captions.");
}
