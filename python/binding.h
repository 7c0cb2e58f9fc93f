// What the module's binding files share: the simulation Python owns, its
// lock, the checks of Python's arguments and long work cut into slices that
// Ctrl-C can stop between.
//
// Each binding file adds its part to the module with one BindX(m), called in
// order by korvidaz_module.cpp.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "python/core_state.h"
#include "python/settings_access.h"

namespace py = pybind11;

// A simulation's lock, and how many threads wait for it: long work hands it
// over to them between its slices.
struct SimulationLock {
  std::mutex mutex;
  std::atomic<int> waiting{0};
};

// A simulation owned by Python, with a lock of its own: a thread stepping it
// holds that lock only, so separate simulations run in parallel.
struct PySimulation {
  std::unique_ptr<CoreState> state = std::make_unique<CoreState>(InitialCoreState());
  std::unique_ptr<SimulationLock> busy = std::make_unique<SimulationLock>();
};

// A lock taken without stalling Python: while another thread holds it, the
// wait gives up the interpreter lock, so other Python threads run meanwhile.
class Hold {
 public:
  explicit Hold(std::mutex& m);
  explicit Hold(SimulationLock& lock);

 private:
  std::unique_lock<std::mutex> lock_;
};

// A copy of the simulation's state in the globals, read back at the end, for
// the program's own functions that work on the globals.
class Installed {
 public:
  explicit Installed(CoreState& state, bool withTape = true);
  ~Installed();
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  Hold hold_;
  CoreState& state_;
  bool withTape_;
};

// Arguments that take any object and check it themselves (with the argument's
// name in the message); the type here is what the signature shows.
struct IntArg {
  py::object object;
};
struct FloatArg {
  py::object object;
};
struct MaybeIntArg {
  py::object object;
};

// A whole number of 0 or more: int, NumPy's integers, anything with
// __index__, but no bool. TypeError or ValueError naming `what`.
std::uint64_t Count(py::handle n, const char* what);
// Python's bool and NumPy's.
bool IsFlag(py::handle v);
// A real number: int, float, NumPy's and anything else with __float__, but no
// flag and no text.
bool IsReal(py::handle v);
double RealOf(py::handle v, const char* what);

// The field's value as Python sees it.
py::object Get(const CoreState& state, const Field& field);
// Type first, then the range and rule, all before anything changes: an
// assignment to the attribute. The caller holds the simulation's lock.
void SetLocked(CoreState& state, const Field& field, py::handle value);

ValveCurve CurveNamed(const std::string& name);
std::string CurveName(const ValveCharacteristic& characteristic);

[[noreturn]] void RaiseOsError(const std::string& message);

// The system constants in the one order every tuple and name list of the
// module holds them.
struct ConstantField {
  const char* python;
  double SystemConstants::*member;
};
extern const ConstantField kConstantFields[7];
py::tuple ConstantsTuple(const SystemConstants& constants);
SystemConstants ConstantsFrom(py::handle tuple);

// Runs work(k) for k summing to n, at most `slice` at a time, each slice with
// the interpreter lock released and the simulation's lock held. Between
// slices Python's signal handlers run: Ctrl-C raises KeyboardInterrupt there,
// the simulation left at the work already done. A short call (n <= slice)
// (a thousandth of a slice) keeps the interpreter lock: releasing it would
// cost more than the work.
template <typename Work>
void InSlices(PySimulation& sim, std::uint64_t n, std::uint64_t slice, Work work) {
  if (n <= slice / 1024) {
    const Hold busy(*sim.busy);
    work(n);
    return;
  }
  for (std::uint64_t done = 0; done < n;) {
    const std::uint64_t k = n - done < slice ? n - done : slice;
    {
      const py::gil_scoped_release release;
      {
        const std::lock_guard<std::mutex> busy(sim.busy->mutex);
        work(k);
      }
      // A reader waiting (an attribute, the tape) goes first, or the
      // lock taken again at once would keep it out until the end.
      while (sim.busy->waiting.load() > 0) std::this_thread::yield();
    }
    done += k;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
}

void BindSimulation(py::module_& m);
void BindRecording(py::module_& m);
void BindResults(py::module_& m);
void BindSweep(py::module_& m);
void BindAssignment(py::module_& m);

namespace pybind11::detail {

template <>
struct type_caster<IntArg> {
  PYBIND11_TYPE_CASTER(IntArg, const_name("int"));
  bool load(handle src, bool) {
    value.object = reinterpret_borrow<object>(src);
    return true;
  }
};
template <>
struct type_caster<FloatArg> {
  PYBIND11_TYPE_CASTER(FloatArg, const_name("float"));
  bool load(handle src, bool) {
    value.object = reinterpret_borrow<object>(src);
    return true;
  }
};

template <>
struct type_caster<MaybeIntArg> {
  PYBIND11_TYPE_CASTER(MaybeIntArg, const_name("int | None"));
  bool load(handle src, bool) {
    value.object = reinterpret_borrow<object>(src);
    return true;
  }
};

}  // namespace pybind11::detail
