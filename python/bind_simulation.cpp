// The Simulation class: its attributes (one per state-file value), steps and
// passes, keyword construction, the plant at rest, copies, pickles and
// equality.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "app/settings.h"
#include "python/binding.h"
#include "simulation/controller.h"
#include "simulation/plant.h"

namespace {

// Steps and passes per slice between two looks for Ctrl-C: a few hundredths
// of a second of work.
constexpr std::uint64_t kStepSlice = std::uint64_t{1} << 20;
constexpr std::uint64_t kPassSlice = std::uint64_t{1} << 19;

// The pickle's state record. A later version reads this one's (it names
// every value); a record of another version than these is refused.
constexpr int kStateVersion = 1;
// FromStateRecord compares this text before it looks at the version, so changing it makes every
// pickle written so far unreadable.
constexpr const char* kStateTag = "korvidaz.Simulation state";

// Names are checked and values gathered first, then applied in a fixed order, so the order the
// caller wrote the keywords in has no effect. The state is changed step by step and a refusal
// leaves it half changed, which is why ApplyKeywordsWhole passes a scratch copy.
void ApplyKeywords(CoreState& state, const py::dict& keywords) {
  std::vector<std::pair<const Field*, py::handle>> fields;
  for (const auto& [key, value] : keywords) {
    const std::string name = py::str(key);
    // The characteristic is applied at once, while the fields wait for the loop at the end, so the
    // curve is in place before any field is set.
    if (name == "characteristic") {
      if (!py::isinstance<py::str>(value)) {
        throw py::type_error("characteristic must be a string");
      }
      const ValveCurve curve = CurveNamed(value.cast<std::string>());
      // ApplyCharacteristic takes no state argument, so the Installed object for this state has to
      // be alive during the call; it goes when this branch ends.
      const Installed installed(state, false);
      ApplyCharacteristic(curve);
      continue;
    }
    const Field* f = FieldNamed(name);
    if (f == nullptr) throw py::type_error("Simulation has no value named " + name);
    if (!f->Settable()) throw py::attribute_error(name + " is read-only");
    // The handle holds no reference of its own; the keywords dict keeps the value alive until it
    // is applied below.
    fields.emplace_back(f, value);
  }
  // Rank decides first and the place in the table breaks ties, which gives one order for any set
  // of keywords. Comparing the pointers is meaningful because they all point into the one table.
  std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
    if (ApplyRank(*a.first) != ApplyRank(*b.first)) {
      return ApplyRank(*a.first) < ApplyRank(*b.first);
    }
    return a.first < b.first;  // the table is in the state file's order
  });
  // No lock is taken here, since the only caller passes a scratch state no other thread can reach.
  for (const auto& [f, value] : fields) SetLocked(state, *f, value);
}

// Applied to a copy, kept only when every keyword was accepted.
void ApplyKeywordsWhole(PySimulation& sim, const py::dict& keywords) {
  if (keywords.empty()) return;
  auto scratch = std::make_unique<CoreState>();
  {
    // The lock covers the copy out and, further down, the copy back, but not the time between.
    // Both callers pass a simulation they have just built, so nothing else can change it
    // meanwhile.
    const Hold busy(*sim.busy);
    *scratch = *sim.state;
  }
  // An exception here skips the copy back: the scratch state is dropped and the simulation stays
  // as it was.
  ApplyKeywords(*scratch, keywords);
  const Hold busy(*sim.busy);
  *sim.state = *scratch;
}

// Six significant digits, for messages and docs only: 100.0 gives "100", but so does 99.99999999.
// The longest results, such as -1.23457e-308, fit easily in 32 characters.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// OUT that holds the valve at the opening that lets in `inflow`: the valve's
// target grows with OUT (the quick-opening curve nearly so up to its cut-off),
// so halving finds it.
double OutputFor(double inflow, double inlet, const ValveCharacteristic& c) {
  // The answer stays between low and high. A hundred halvings shrink the range to about 8e-29, or
  // until the two are neighbouring doubles, so the fixed count is enough and the loop needs no
  // test for convergence. An inflow beyond the valve's reach is not reported: the search just ends
  // at 100, or at 0, and SettleAt has to check the flow it gets.
  double low = 0.0, high = 100.0;
  for (int i = 0; i < 100; ++i) {
    // A flow equal to the wanted one moves high down, so where several openings give the same flow
    // the search ends at the lowest of them.
    const double mid = 0.5 * (low + high);
    (InflowFor(inlet, ValveTarget(mid, c)) < inflow ? low : high) = mid;
  }
  const double out = 0.5 * (low + high);
  // For an inflow of 0 low never moves and high ends near 8e-29. SettleAt tests u > 0.0 to tell a
  // shut valve from an open one, so the remainder has to become an exact 0.
  return out < 1e-12 ? 0.0 : out;  // the halving's last crumb above a closed valve
}

// The plant and the controller at rest at `level`, their settings as they
// stand: the level, the gauge, the flows and the valve where the outflow
// meets the inflow, OUT holding the valve there, and in AUTO the controller's
// sums and the setpoint that keep OUT where it is.
void SettleAt(CoreState& s, double level, bool automatic) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The
  // checks that throw all come before the first write to the state.
  if (!(level >= 0.0 && level <= 100.0)) {
    throw py::value_error("level " + Number(level) + " is outside 0 .. 100");
  }
  SimulationState& p = s.simulation;
  ControllerSettings& f = s.controller;
  // At rest the inflow has to equal this outflow, so the level and the outlet opening alone fix
  // the flow that OUT must produce.
  const double inflow = OutflowFor(level, p.OutletValveOpening);
  const double u = OutputFor(inflow, p.InletValveOpening, s.characteristic);
  const double valve = ValveTarget(u, s.characteristic);
  // The flow is worked out again from the OUT that was found, because OutputFor returns an end of
  // its range when the wanted flow cannot be reached.
  const double given = InflowFor(p.InletValveOpening, valve);
  // Relative for flows above 1 l/m and absolute below: an outflow of 50 allows a difference of
  // 5e-8, one of 0.2 allows 1e-9.
  const double tolerance = 1e-9 * std::max(1.0, inflow);
  if (std::fabs(given - inflow) > tolerance) {
    throw py::value_error("level " + Number(level) + " cannot be held: its outflow " +
                          Number(inflow) + " l/m is " +
                          (given < inflow ? "more than the inlet gives with OUT at 100 %"
                                          : "less than the inlet gives with OUT at 0 %") +
                          " (inlet_valve_opening " + Number(p.InletValveOpening) +
                          ", outlet_valve_opening " + Number(p.OutletValveOpening) + ")");
  }
  // In manual both values stay as they are here, so the setpoint is written back unchanged with an
  // error of 0. In AUTO with the integral on, the error stays 0 and the setpoint becomes the
  // level.
  double setpoint = f.Setpoint, error = 0.0;
  if (automatic) {
    // The same limit of 200 decides below whether IntegralSum is filled; the two tests have to
    // agree, or OUT would be held twice or not at all.
    if (f.ResetTime >= 200.0) {
      // No integral to hold OUT: the proportional action does, with an
      // offset, and the step's own integral term (stored as 0 afterwards)
      // adds to it. OUT grows with the error, so halving finds it, each try
      // one step of the controller itself with no lag.
      auto outFor = [&](double e) {
        // Each try works on copies of the settings and the plant, so one controller step leaves
        // nothing behind for the next try or for the real state.
        ControllerSettings trial = f;
        trial.AutoMode = true;
        trial.Setpoint = level + e;
        // With the previous error equal to the present one, the step sees no change in the error,
        // as is the case at rest.
        trial.PreviousError = e;
        trial.IntegralSum = 0.0;
        SimulationState scratch = p;
        scratch.DerivativeSum = 0.0;
        double out = u;
        ControllerStep(trial, out, level, scratch, 1.0);
        return out;
      };
      // The setpoint and the level both lie in 0 .. 100, so their difference cannot leave -100 ..
      // 100.
      double low = -100.0, high = 100.0;
      for (int i = 0; i < 100; ++i) {
        // For an open valve the search ends at the smallest error whose OUT reaches u. With u at 0
        // a strict comparison would not be true for any error that leaves OUT shut, and the search
        // would run down to -100; accepting equality makes it climb to the largest such error
        // instead.
        const double mid = 0.5 * (low + high);
        // OUT shut holds for every error below some: the one nearest 0.
        ((u > 0.0 ? outFor(mid) < u : outFor(mid) <= u) ? low : high) = mid;
      }
      error = 0.5 * (low + high);
    }
    setpoint = level + error;
    // Only the proportional offset can push the setpoint out of range, as the level was checked
    // above: level 95 with an error of 8 would need 103 and is refused.
    if (!(setpoint >= 0.0 && setpoint <= 100.0)) {
      throw py::value_error("level " + Number(level) + " cannot be held in AUTO: OUT " + Number(u) +
                            " % with the integral off needs the setpoint at " + Number(setpoint) +
                            ", outside 0 .. 100");
    }
  }
  p.Running = true;
  p.TankLevel = p.GaugeOutput = level;
  p.ValvePosition = valve;
  // This is the flow the valve gives at the OUT found; it may differ from the outflow stored next
  // by no more than the tolerance above.
  p.InflowRate = given;
  p.OutflowRate = inflow;
  p.ControllerOutput = u;
  p.TankCapacity = TankCapacityFor(s.constants.TankVolume);
  p.ControlError = error;
  p.DerivativeSum = 0.0;
  f.AutoMode = automatic;
  // Set in AUTO as well, so the manual output agrees with the OUT that holds the level.
  f.ManualOutput = u;
  f.Setpoint = setpoint;
  // Matches ControlError, so the first step after this finds no jump in the error.
  f.PreviousError = error;
  // With no error, the bias and the sum together make up OUT: for an OUT of 42 and a bias of 10
  // the sum is 32. In manual, or with the integral off, it is 0.
  f.IntegralSum = automatic && f.ResetTime < 200.0 ? u - f.ControllerBias : 0.0;
}

// The state is copied under the lock and the Python objects are built after the lock is released,
// so the record shows a single moment and holds up a running thread only for the copy.
py::tuple StateRecord(const PySimulation& sim) {
  auto copy = std::make_unique<CoreState>();
  {
    const Hold busy(*sim.busy);
    *copy = *sim.state;
  }
  py::dict values;
  // Values are stored under their Python names, so the table may be reordered freely, but renaming
  // a field makes records written before unreadable.
  for (const Field& f : Fields()) values[f.python] = Get(*copy, f);
  py::tuple enabled(kChannels);
  for (int c = 0; c < kChannels; ++c) enabled[c] = py::bool_(copy->channelEnabled[c]);
  values["channel_enabled"] = enabled;
  // The raw memory of the tape, 8 channels of 3000 two-byte counts, 48000 bytes in the machine's
  // own byte order.
  values["tape"] =
      py::bytes(reinterpret_cast<const char*>(copy->logBuffer), sizeof copy->logBuffer);
  return py::make_tuple(kStateTag, kStateVersion, values);
}

// Fills a new simulation that nobody else can reach yet, so no lock is needed, and an exception
// part way simply discards it.
PySimulation FromStateRecord(const py::tuple& record) {
  // The order of these tests matters: the size is checked before any element is read, and each
  // type before the value is used.
  if (record.size() != 3 || !py::isinstance<py::str>(record[0]) ||
      record[0].cast<std::string>() != kStateTag || !py::isinstance<py::int_>(record[1])) {
    throw py::value_error("not a korvidaz.Simulation state record");
  }
  const long version = record[1].cast<long>();
  if (version != kStateVersion) {
    throw py::value_error("a simulation pickled with state version " + std::to_string(version) +
                          "; this korvidaz " KORVIDAZ_VERSION " reads version " +
                          std::to_string(kStateVersion));
  }
  const auto values = record[2].cast<py::dict>();
  PySimulation sim;
  CoreState& s = *sim.state;
  // A missing name becomes a ValueError that says which one. Names in the record that nothing asks
  // for are ignored.
  auto value = [&](const char* name) {
    if (!values.contains(name))
      throw py::value_error(std::string("the state record has no ") + name);
    return values[name];
  };
  // Written straight into the state rather than through SetLocked, because the record also holds
  // the read-only counts and flows, which are not settable.
  for (const Field& f : Fields()) {
    const py::object v = value(f.python);
    switch (f.kind) {
      case FieldKind::kReal:
        *f.real(s) = v.cast<double>();
        break;
      case FieldKind::kFlag:
        *f.flag(s) = v.cast<bool>();
        break;
      case FieldKind::kInt16:
        *f.int16(s) = v.cast<std::int16_t>();
        break;
      case FieldKind::kCount:
        *f.count(s) = v.cast<std::uint64_t>();
        break;
    }
  }
  const auto enabled = value("channel_enabled").cast<std::vector<bool>>();
  if (enabled.size() != kChannels) throw py::value_error("channel_enabled must hold 8 flags");
  std::copy(enabled.begin(), enabled.end(), s.channelEnabled);
  const std::string tape = value("tape").cast<std::string>();
  // The copy below takes its length from the record, so this test is what keeps it inside the
  // buffer.
  if (tape.size() != sizeof s.logBuffer) throw py::value_error("the tape must hold 48000 bytes");
  std::memcpy(s.logBuffer, tape.data(), tape.size());
  return sim;
}

// NaN counts as equal to NaN; otherwise a simulation holding one would differ from its own copy.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameState(const CoreState& a, const CoreState& b) {
  // The field accessors want a state they could modify, hence the casts; nothing is written
  // through them here.
  auto& x = const_cast<CoreState&>(a);
  auto& y = const_cast<CoreState&>(b);
  for (const Field& f : Fields()) {
    switch (f.kind) {
      case FieldKind::kReal:
        if (!Same(*f.real(x), *f.real(y))) return false;
        break;
      case FieldKind::kFlag:
        if (*f.flag(x) != *f.flag(y)) return false;
        break;
      case FieldKind::kInt16:
        if (*f.int16(x) != *f.int16(y)) return false;
        break;
      case FieldKind::kCount:
        if (*f.count(x) != *f.count(y)) return false;
        break;
    }
  }
  return std::equal(std::begin(a.channelEnabled), std::end(a.channelEnabled),
                    std::begin(b.channelEnabled)) &&
         std::memcmp(a.logBuffer, b.logBuffer, sizeof a.logBuffer) == 0;
}

// Only the state is copied. The new simulation keeps the lock it was built with, so the two never
// wait for each other.
PySimulation Copy(const PySimulation& s) {
  PySimulation c;
  const Hold busy(*s.busy);
  *c.state = *s.state;
  return c;
}

// The floor of step(), run() and record(): the same arithmetic in a bare
// loop, on a copy of the state, with no call, no lock and no slices around
// it; "record" keeps each sample as record() does, in arrays of its own.
double FloorSeconds(const std::string& what, const IntArg& nObject) {
  const std::uint64_t n = Count(nObject.object, "n");
  if (what != "step" && what != "pass" && what != "record") {
    throw py::value_error("what is \"step\", \"pass\" or \"record\"");
  }
  auto state = std::make_unique<CoreState>(InitialCoreState());
  state->simulation.Running = state->controller.AutoMode = true;
  // The arrays are allocated and zeroed before the clock starts, so that this work is not timed.
  // For "step" and "pass" all three stay empty.
  std::vector<std::int16_t> counts(what == "record" ? n * kChannels : 0);
  std::vector<double> values(counts.size()), time(counts.size() / kChannels);
  const py::gil_scoped_release release;
  const auto start = std::chrono::steady_clock::now();
  if (what == "step") {
    for (std::uint64_t i = 0; i < n; ++i) StepRecords(*state, 1);
  } else if (what == "pass") {
    for (std::uint64_t i = 0; i < n; ++i) CountPass(*state);
  } else {
    // Here n counts samples, not passes: k moves on only when a pass brings a logger tick, while
    // passes grows each time round, also after the continue.
    for (std::uint64_t k = 0, passes = 0; k < n; ++passes) {
      const PassOutcome pass = CountPass(*state);
      if (!pass.logTick) continue;
      for (int ch = 0; ch < kChannels; ++ch) {
        // Each channel's samples lie together: with n = 1000, sample 5 of channel index 2 is at
        // 2005. Dividing by 3 turns a count back into a value, so 150 becomes 50.0.
        counts[ch * n + k] = SampleFor(pass.logged[ch]);
        values[ch * n + k] = counts[ch * n + k] / 3.0;
      }
      // passes does not include the present pass yet, so a tick on the very first one is stamped
      // 0.
      time[k++] = static_cast<double>(passes) / kDefaultPassRate;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The level in the result keeps the loop from being left out.
  return took.count() + (state->simulation.TankLevel > 1e300 ? 1.0 : 0.0);
}

}  // namespace

// Most attributes come from one loop over the field table, so a new row there appears in Python
// with no change here. The properties and methods written out below are those that need handling
// of their own.
void BindSimulation(py::module_& m) {
  m.def("_floor_seconds", &FloorSeconds, py::arg("what"), py::arg("n"),
        "Seconds of n steps (\"step\"), passes (\"pass\") or samples recorded (\"record\") in "
        "a bare C++ loop: the floor step(), run() and record() are measured against.");
  py::class_<PySimulation> sim(m, "Simulation", R"doc(
A simulation of the level-control loop, in the program's initial state with
the keywords given applied (Simulation(running=True, auto_mode=True)).

Every value of the headless state file that belongs to the simulation (the
model, the system constants, the controller, the counts, the logger and the
plotter) is an attribute, named in snake_case (TankLevel is tank_level).
What a user sets on the panels is writable through the panels' own checks
and limits; what the headless `set` writes besides (the level, the gauge,
the valve, OUT, the controller's sums, the tape's position) is writable
within its physical range, as a scenario's starting point. A value outside
raises ValueError naming the range, one of the wrong type TypeError, and a
call that raises changes nothing. The counts and the flows are read-only.

Each simulation is independent of every other and has a lock of its own:
threads stepping separate simulations run in parallel. Long calls release
the interpreter lock and stop at Ctrl-C with KeyboardInterrupt, the
simulation left at the work already done. A simulation pickles as its state
record, copies with copy.copy and copy.deepcopy, and equals another with the
same whole state.
)doc");
  sim.def(py::init([](const py::kwargs& keywords) {
            PySimulation s;
            ApplyKeywordsWhole(s, keywords);
            return s;
          }),
          "A new simulation in the program's initial state, with the keywords applied as "
          "assignments (the switches ahead of the settings).");
  for (const Field& f : Fields()) {
    // The getter and setter keep this pointer for as long as the class exists, so the table must
    // not move or be rebuilt.
    const Field* field = &f;
    py::cpp_function get(
        [field](const PySimulation& s) {
          const Hold busy(*s.busy);
          return Get(*s.state, *field);
        },
        py::is_method(sim));
    if (f.Settable()) {
      py::cpp_function put(
          [field](PySimulation& s, py::handle value) {
            const Hold busy(*s.busy);
            // SetLocked is given the bare state and cannot reach the simulation's lock, so the
            // lock has to be taken before the call.
            SetLocked(*s.state, *field, value);
          },
          py::is_method(sim));
      // A deque leaves its existing elements where they are when it grows. In a vector the strings
      // would move, and the pointers already handed to pybind would dangle.
      static std::deque<std::string> docs;  // pybind keeps the pointer
      if (f.setting) {
        const SettingRange r = RangeOf(*f.setting);
        docs.push_back(std::string(f.doc) + " Within " + Number(r.low) + " .. " + Number(r.high) +
                       ".");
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
        // The name is resolved before the lock is taken. The lock is then declared ahead of
        // Installed, so it is released last, after the state is no longer installed.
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
        const Hold busy(*s.busy);
        py::tuple t(kChannels);
        for (int c = 0; c < kChannels; ++c) t[c] = py::bool_(s.state->channelEnabled[c]);
        return t;
      },
      "The plotter's eight channel switches, channel 1 first (read-only).");
  sim.def_property_readonly(
      "tape",
      [](const PySimulation& s) {
        // The array is allocated before the lock is taken, so the lock covers only the copying of
        // the 48000 bytes.
        py::array_t<std::int16_t> a({kChannels, kTapeLength});
        const Hold busy(*s.busy);
        std::memcpy(a.mutable_data(), s.state->logBuffer, sizeof s.state->logBuffer);
        return a;
      },
      "A copy of the logger's tape, taken between two passes: counts (value x 3) of shape "
      "(8, 3000), as a project file holds them.");
  sim.def_property_readonly(
      "passes_per_step",
      [](const PySimulation& s) {
        const Hold busy(*s.busy);
        return PassesPerStep(s.state->constants);
      },
      "Main-loop passes per simulation step with these constants (step_divider + 1).");
  sim.def_property_readonly(
      "seconds_per_step",
      [](const PySimulation& s) {
        const Hold busy(*s.busy);
        return PassesPerStep(s.state->constants) / kDefaultPassRate;
      },
      "Seconds of the program's time per simulation step at the default pass rate.");
  sim.def(
      "step",
      [](PySimulation& s, const IntArg& n) {
        // The work arrives in slices of at most kStepSlice steps. The callback touches only C++
        // state, so it can run without the interpreter lock.
        InSlices(s, Count(n.object, "n"), kStepSlice,
                 [&s](std::uint64_t k) { StepCoreState(*s.state, k); });
      },
      py::arg("n") = 1, R"doc(
Runs n simulation steps as the main loop runs them: the plant, then the
controller. No pass is counted and nothing is logged; steps grows by n.
)doc");
  sim.def(
      "run",
      [](PySimulation& s, const IntArg& n) {
        InSlices(s, Count(n.object, "n"), kPassSlice, [&s](std::uint64_t k) {
          CoreState& state = *s.state;
          for (std::uint64_t i = 0; i < k; ++i) {
            // The outcome of the pass is not needed here, as the tape is kept in the state. This
            // loop adds to the pass count itself; the bare loops of FloorSeconds leave that out.
            CountPass(state);
            ++state.passes;
          }
        });
      },
      py::arg("n"), R"doc(
Runs n main-loop passes with no input: each counts towards the logger's next
sample and the model's next step as the main loop counts them, so the
sampling time and the speed decide what happens; the tape records while
recording_on is set.
)doc");
  sim.def("copy", &Copy, "An independent simulation in this one's state, tape included.");
  sim.def("__copy__", &Copy);
  sim.def(
      "__deepcopy__", [](const PySimulation& s, const py::dict&) { return Copy(s); },
      py::arg("memo"));
  sim.def(
      "reset",
      [](PySimulation& s) {
        const Hold busy(*s.busy);
        *s.state = InitialCoreState();
      },
      "Back to the program's initial state, tape and counts included.");
  sim.def_static(
      "at_rest",
      [](const FloatArg& level, bool automatic, const py::kwargs& settings) {
        const double at = RealOf(level.object, "level");
        // SettleAt writes these four itself, so a value given for one would be lost without a
        // word; refusing it tells the caller.
        for (const char* given : {"setpoint", "manual_output", "auto_mode", "running"}) {
          if (settings.contains(given)) {
            throw py::type_error(std::string("at_rest() sets ") + given + " itself");
          }
        }
        PySimulation s;
        // The settings must go in before SettleAt, which reads the valve openings, the curve, the
        // bias and the reset time from the state to find OUT.
        ApplyKeywordsWhole(s, settings);
        SettleAt(*s.state, at, automatic);
        return s;
      },
      py::arg("level"), py::arg("auto") = true, R"doc(
A new simulation running at rest at level (%), in AUTO (auto=True) or in
manual, with the settings given as keywords applied first (xp_value=...,
outlet_valve_opening=..., characteristic=...): OUT holds the valve where the
inflow equals the outflow at that level, the gauge reads the level, and in
AUTO the setpoint is the level (with the integral off, the level plus the
offset the proportional action needs) and the integral sum holds OUT. A
level the valves cannot hold raises ValueError with the reason.
)doc");
  sim.def(
      "__eq__",
      [](const PySimulation& a, const py::object& other) -> py::object {
        // NotImplemented lets Python ask the other operand and then fall back on identity, so
        // comparing with a number gives False instead of raising. It is a shared object, hence the
        // borrowed reference.
        if (!py::isinstance<PySimulation>(other))
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        const PySimulation& b = other.cast<const PySimulation&>();
        if (&a == &b) return py::bool_(true);
        // The states are copied one after the other and never with both locks held, so a == b in
        // one thread and b == a in another cannot deadlock. The comparison itself then runs on
        // private copies.
        auto x = std::make_unique<CoreState>(), y = std::make_unique<CoreState>();
        {
          const Hold busy(*a.busy);
          *x = *a.state;
        }
        {
          const Hold busy(*b.busy);
          *y = *b.state;
        }
        return py::bool_(SameState(*x, *y));
      },
      py::is_operator());
  // Equality follows a state that changes with every step, so a hash could not stay valid;
  // simulations cannot be dict keys or set members.
  sim.attr("__hash__") = py::none();
  sim.def(py::pickle([](const PySimulation& s) { return StateRecord(s); },
                     [](const py::tuple& record) { return FromStateRecord(record); }));
}
