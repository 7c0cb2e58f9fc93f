/*
 * Checks Python arguments, converts them to C++ values and back, and takes the locks that long
 * calls need. An assignment enters SetLocked with the simulation's lock already held. The value is
 * converted by the field's kind, then either written to the simulation's own copy or applied to
 * the globals through Installed. Refusals leave as Python exceptions, so the calling thread must
 * hold the interpreter lock there.
 */
#include "python/binding.h"

#include <cstring>
#include <iterator>
#include <string>

Hold::Hold(std::mutex& m) : lock_(m, std::defer_lock) {
  if (lock_.try_lock()) return;
  if (PyGILState_Check() != 0) {
    // Waiting with the interpreter lock held could deadlock, because the mutex's holder may need
    // that lock before it can let go.
    const py::gil_scoped_release release;
    lock_.lock();
  } else {
    lock_.lock();
  }
}

Hold::Hold(SimulationLock& lock) : lock_(lock.mutex, std::defer_lock) {
  if (lock_.try_lock()) return;
  // InSlices yields between slices while this count is above zero. It drops only once the mutex is
  // held, so the slicing thread cannot slip back in first.
  ++lock.waiting;
  if (PyGILState_Check() != 0) {
    const py::gil_scoped_release release;
    lock_.lock();
  } else {
    lock_.lock();
  }
  --lock.waiting;
}

// hold_ is declared first, so CoreLock is taken before the globals are overwritten and released
// only after the destructor has copied them back.
Installed::Installed(CoreState& state, bool withTape)
    : hold_(CoreLock()), state_(state), withTape_(withTape) {
  InstallCoreState(state_, withTape_);
}

Installed::~Installed() { CaptureCoreState(state_, withTape_); }

std::uint64_t Count(py::handle n, const char* what) {
  // Python's bool has __index__ too, so flags are turned away first; otherwise True would count as
  // 1.
  if (IsFlag(n) || PyIndex_Check(n.ptr()) == 0) {
    throw py::type_error(std::string(what) + " must be a whole number");
  }
  const py::int_ whole = py::reinterpret_steal<py::int_>(PyNumber_Index(n.ptr()));
  if (!whole) throw py::error_already_set();
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
  // On overflow the value is -1, so this test comes first: 2**63 is reported as too large, not as
  // negative.
  if (overflow > 0) throw py::value_error(std::string(what) + " is too large");
  if (value < 0 || overflow < 0) throw py::value_error(std::string(what) + " must be 0 or more");
  return static_cast<std::uint64_t>(value);
}

bool IsFlag(py::handle v) {
  if (PyBool_Check(v.ptr()) != 0) return true;
  const char* type = Py_TYPE(v.ptr())->tp_name;
  return std::strcmp(type, "numpy.bool_") == 0 || std::strcmp(type, "numpy.bool") == 0;
}

bool IsReal(py::handle v) {
  return !IsFlag(v) && PyNumber_Check(v.ptr()) != 0 && PyComplex_Check(v.ptr()) == 0 &&
         (PyFloat_Check(v.ptr()) != 0 || PyIndex_Check(v.ptr()) != 0 ||
          py::hasattr(v, "__float__"));
}

double RealOf(py::handle v, const char* what) {
  if (!IsReal(v)) throw py::type_error(std::string(what) + " must be a number");
  const double d = PyFloat_AsDouble(v.ptr());
  // -1.0 is both a valid result and the error mark, so only the error indicator tells them apart.
  // NaN and infinity pass here.
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  return d;
}

py::object Get(const CoreState& s, const Field& f) {
  auto& state = const_cast<CoreState&>(s);
  switch (f.kind) {
    case FieldKind::kReal:
      return py::float_(*f.real(state));
    case FieldKind::kFlag:
      return py::bool_(*f.flag(state));
    case FieldKind::kInt16:
      return py::int_(*f.int16(state));
    case FieldKind::kCount:
      return py::int_(*f.count(state));
  }
  return py::none();
}

void SetLocked(CoreState& state, const Field& f, py::handle value) {
  if (!f.Settable()) throw py::attribute_error(std::string(f.python) + " is read-only");
  AttributeValue v;
  switch (f.kind) {
    case FieldKind::kFlag:
      if (!IsFlag(value)) throw py::type_error(std::string(f.python) + " must be True or False");
      v.flag = PyObject_IsTrue(value.ptr()) == 1;
      break;
    case FieldKind::kInt16:
      v.number = static_cast<double>(Count(value, f.python));
      // Count refuses 2.5 instead of truncating it; the range is checked later, before the value
      // is narrowed to 16 bits.
      break;
    default:
      v.number = RealOf(value, f.python);
      break;
  }
  std::string error;
  if (f.direct) {
    if (!ApplyDirect(f, v, state, error)) throw py::value_error(error);
    return;
  }
  // CoreLock is taken second, inside the simulation's lock. If the setting is refused, the throw
  // still runs the destructor, which copies the globals back.
  const Installed installed(state, false);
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

// ConstantsFrom reads by position, so a reordered table would put an older tuple's values into the
// wrong constants.
const ConstantField kConstantFields[7] = {
    {"tank_volume", &SystemConstants::TankVolume},
    {"controller_time_constant", &SystemConstants::ControllerTimeConstant},
    {"gauge_time_constant", &SystemConstants::GaugeTimeConstant},
    {"valve_time_constant", &SystemConstants::ValveTimeConstant},
    {"sample_time", &SystemConstants::SampleTime},
    {"sim_speed", &SystemConstants::SimSpeed},
    {"step_divider", &SystemConstants::StepDivider},
};

py::tuple ConstantsTuple(const SystemConstants& c) {
  py::tuple t(std::size(kConstantFields));
  for (std::size_t i = 0; i < std::size(kConstantFields); ++i) t[i] = c.*kConstantFields[i].member;
  return t;
}

SystemConstants ConstantsFrom(py::handle tuple) {
  const auto t = py::reinterpret_borrow<py::sequence>(tuple);
  if (t.size() != std::size(kConstantFields)) {
    throw py::value_error("constants must hold the 7 system constants");
  }
  SystemConstants c;
  for (std::size_t i = 0; i < std::size(kConstantFields); ++i) {
    c.*kConstantFields[i].member = t[i].cast<double>();
  }
  return c;
}
