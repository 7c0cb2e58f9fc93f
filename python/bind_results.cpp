// The analysis's results as Python reads them: each a record of its own,
// read-only, with times in seconds and IAE in % x s.
#include <pybind11/stl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/step_response.h"
#include "python/binding.h"

namespace {

// A result type whose fields are read-only attributes and whose pickle is a
// versioned record of them by name, like a simulation's.
template <typename T>
class Record {
 public:
  // The class is in the module from here on. The tag, such as "korvidaz.StepModel", marks its
  // pickles, so giving a type another name makes its earlier pickles unreadable.
  Record(py::module_& m, const char* name, const char* doc)
      : cls_(m, name, doc), tag_(std::string("korvidaz.") + name) {}

  // Makes one member both an attribute and a part of the pickle, under the same name, so the two
  // cannot drift apart. M is deduced from the member pointer and gives the type the value is cast
  // back to when a pickle is read.
  template <typename M>
  Record& field(const char* name, M T::*member, const char* doc) {
    cls_.def_readonly(name, member, doc);
    // The lambdas hold the member pointer by value and refer to nothing in this Record, so they
    // can be called long after it is gone.
    return keep(
        name, [member](const T& t) { return py::cast(t.*member); },
        [member](T& t, py::handle v) { t.*member = v.cast<M>(); });
  }
  // A part of the pickle that the attributes show in another form.
  Record& keep(const char* name, std::function<py::object(const T&)> get,
               std::function<void(T&, py::handle)> set) {
    // The name becomes a key of the pickled dict, so keep each name once per type: a second part
    // of that name would overwrite the first one's value, and both setters would then read it.
    parts_->push_back({name, std::move(get), std::move(set)});
    return *this;
  }
  template <typename... A>
  Record& def(A&&... a) {
    // Passed on to pybind11, but returns this Record and not the py::class_, so that the chain can
    // go on with field and Pickled.
    cls_.def(std::forward<A>(a)...);
    return *this;
  }
  template <typename... A>
  Record& def_property_readonly(A&&... a) {
    // Adds an attribute only, nothing to the pickle. A property that shows stored data needs a
    // keep beside it, or the data is lost in a pickle; one worked out from other fields needs
    // none.
    cls_.def_property_readonly(std::forward<A>(a)...);
    return *this;
  }
  // Ends the chain, and without it the type has no pickle support. The reading side undoes the
  // writing side: tag and version are checked first, then each part is set in the order in which
  // it was added.
  void Pickled() {
    // A copy of the shared pointer, not of this: the Record is a temporary that dies at the end of
    // its statement, while Python calls these two functions at any later time.
    auto parts = parts_;
    const std::string tag = tag_;
    cls_.def(py::pickle(
        [parts, tag](const T& t) {
          py::dict values;
          // Members that are bound types themselves go in as Python objects, and pickle then
          // stores each by its own record, with its own tag.
          for (const Part& p : *parts) values[p.name.c_str()] = p.get(t);
          return py::make_tuple(tag, kRecordVersion, values);
        },
        [parts, tag](const py::tuple& record) {
          // The order matters: the size before any element is touched, the types before the casts.
          // A foreign tuple thus ends in the ValueError below and not in an index or cast error.
          if (record.size() != 3 || !py::isinstance<py::str>(record[0]) ||
              record[0].cast<std::string>() != tag || !py::isinstance<py::int_>(record[1])) {
            throw py::value_error("not a " + tag + " record");
          }
          const long version = record[1].cast<long>();
          // An exact match: older and newer records are both refused, with both versions named in
          // the message.
          if (version != kRecordVersion) {
            throw py::value_error("a " + tag + " pickled with record version " +
                                  std::to_string(version) +
                                  "; this korvidaz " KORVIDAZ_VERSION " reads version " +
                                  std::to_string(kRecordVersion));
          }
          const auto values = record[2].cast<py::dict>();
          // Needs a default constructor. A member without a part keeps the value that constructor
          // gives it.
          T t;
          for (const Part& p : *parts) {
            // Missing names are refused, unknown ones ignored. So a field added to a type makes
            // its earlier pickles fail here even with the version unchanged, while a field removed
            // does not.
            if (!values.contains(p.name)) throw py::value_error(tag + " record has no " + p.name);
            p.set(t, values[p.name.c_str()]);
          }
          return t;
        }));
  }

 private:
  // One number for all result types: raising it refuses the earlier pickles of each of them. The
  // name check cannot notice a value that keeps its name but changes its form or meaning; only a
  // new version can.
  static constexpr int kRecordVersion = 1;
  // get and set are a pair: set has to accept just what get returned, after its trip through
  // pickle.
  struct Part {
    std::string name;
    std::function<py::object(const T&)> get;
    std::function<void(T&, py::handle)> set;
  };
  py::class_<T> cls_;
  std::string tag_;
  // Shared with the two pickle functions, which keep the list alive after the Record itself is
  // gone.
  std::shared_ptr<std::vector<Part>> parts_ = std::make_shared<std::vector<Part>>();
};

}  // namespace

// Types are bound before those that hold them: Diagnosis before StepFigures, FaceplateSettings
// before StepModel and Prediction, StepAnalysis last. pybind11 puts a type's Python name into a
// signature only if it is registered by then; otherwise the raw C++ name shows up in the help
// text.
void BindResults(py::module_& m) {
  // NONE in capitals, since None is a keyword and Diagnosis.None would be a syntax error in
  // Python. The enum brings pickling of its own, so StepFigures can store it like a number.
  py::enum_<Diagnosis>(m, "Diagnosis", "What makes a closed-loop response no step response.")
      .value("NONE", Diagnosis::kNone, "A step response.")
      .value("OSCILLATION", Diagnosis::kOscillation,
             "The level keeps swinging in the second half after the step.")
      .value("MOVING_AWAY", Diagnosis::kMovingAway,
             "The level ends farther from the setpoint than it started.")
      .value("OUTPUT_AT_LIMIT", Diagnosis::kOutputAtLimit,
             "OUT sits at 0 or 100 % for much of the second half.");
  // The fields from swing on belong to single diagnoses, so read diagnosis before them. On the
  // band: with three counts to a percent, half a count is about 0.17 %. A step of 10 % gets 2 % of
  // itself, 0.2 %; a step of 5 % would get 0.1 % and takes the half count instead, with
  // band_at_resolution set.
  Record<StepFigures>(m, "StepFigures", R"doc(
Figures of the level's response to the last setpoint step of at least 1 %:
found (False with the reason in why), the sample indices, the setpoint before
and after, rise time (s, 10 % to 90 %), overshoot (% of the change), settled
and settling time (s, 2 % band), offset and IAE (% x s).
)doc")
      .field("found", &StepFigures::found, "True when a setpoint step of at least 1 % was found.")
      .field("why", &StepFigures::why, "Why nothing was found (one sentence), else empty.")
      .field("step_index", &StepFigures::stepIndex, "First sample that shows the new setpoint.")
      .field("end_index", &StepFigures::endIndex, "Last sample of the stretch looked at.")
      .field("setpoint_before", &StepFigures::setpointBefore, "Setpoint before the step, %.")
      .field("setpoint_after", &StepFigures::setpointAfter, "Setpoint after the step, %.")
      .field("level_before", &StepFigures::levelBefore, "Level of the sample before the step, %.")
      .field("final_level", &StepFigures::finalLevel,
             "Mean level of the stretch's last samples, %.")
      .field("final_samples", &StepFigures::finalSamples,
             "How many samples final_level is the mean of.")
      .field("rise_time", &StepFigures::riseTime,
             "Seconds from 10 % to 90 % of the level's change.")
      .field("overshoot", &StepFigures::overshoot,
             "% of the level's change beyond the final level.")
      .field("settled", &StepFigures::settled,
             "False when still outside the 2 % band near the end.")
      .field("settling_time", &StepFigures::settlingTime,
             "Seconds from the step to the last exit from the 2 % band.")
      .field("offset", &StepFigures::offset, "Setpoint after the step minus the final level, %.")
      .field("iae", &StepFigures::iae,
             "Integral of |setpoint - level| from the step to the end, % x s.")
      .field("band", &StepFigures::band,
             "The settling band around the setpoint, % either side: 2 % of the step, never "
             "narrower than half a count.")
      .field("band_at_resolution", &StepFigures::bandAtResolution,
             "The band is the half count, not 2 % of the step.")
      .field("settled_to_setpoint", &StepFigures::settledToSetpoint,
             "True when the level stays within the band around the setpoint to the end.")
      .field("settling_to_setpoint", &StepFigures::settlingToSetpoint,
             "Seconds from the step until the level stays within the band around the setpoint.")
      .field("moving_before", &StepFigures::movingBefore,
             "The level was not at rest before the step.")
      .field("at_top", &StepFigures::atTop, "The level reached 100 % after the step.")
      .field("diagnosis", &StepFigures::diagnosis,
             "What makes the response no step response (Diagnosis); found is False then.")
      .field("swing", &StepFigures::swing, "Oscillation: % peak to peak.")
      .field("period", &StepFigures::period, "Oscillation: its period, s.")
      .field("end_error", &StepFigures::endError, "Moving away: |setpoint - level| at the end, %.")
      .field("limit", &StepFigures::limit, "OUT at a limit: the limit, 0 or 100 %.")
      .field("limit_share", &StepFigures::limitShare,
             "OUT at a limit: % of the time it sits there.")
      .Pickled();
  // Held by value in StepModel (pi and pid) and in Prediction (settings), so their pickles contain
  // this record too.
  Record<FaceplateSettings>(m, "FaceplateSettings", R"doc(
Controller settings as typed on the faceplate: xp (%), reset (200 = integral
off), rate (below 1 = derivative off); clamped when a value was brought into
the faceplate's range.
)doc")
      .field("xp", &FaceplateSettings::xp, "Proportional band Xp, %.")
      .field("reset", &FaceplateSettings::reset, "RESET time; 200 switches the integral off.")
      .field("rate", &FaceplateSettings::rate, "RATE time; below 1 switches the derivative off.")
      .field("clamped", &FaceplateSettings::clamped,
             "A value was brought into the faceplate's range.")
      .def("__repr__",
           [](const FaceplateSettings& f) {
             // Leaves out clamped: two settings that differ only in that flag print alike, though
             // the pickle keeps them apart.
             return "FaceplateSettings(xp=" + std::to_string(f.xp) +
                    ", reset=" + std::to_string(f.reset) + ", rate=" + std::to_string(f.rate) + ")";
           })
      .Pickled();
  // The flags build on one another. found says that there is a fit, unusable that it is not to be
  // relied on, tunable that pi and pid hold settings, and pid_left_out takes pid away again. Code
  // that reads pid has to look at all four, because every field can be read whatever the flags
  // say.
  Record<StepModel>(m, "StepModel", R"doc(
First order plus dead time of the gauge output against OUT from one step of OUT
in manual: found (False with the reason in why), gain (% level per % OUT), time
constant and dead time (s, and in steps), the residual, and when tunable the
suggested settings pi and pid (FaceplateSettings).
)doc")
      .field("found", &StepModel::found, "True when a step of OUT in manual was found and fitted.")
      .field("why", &StepModel::why, "Why nothing was fitted (one sentence), else empty.")
      .field("step_index", &StepModel::stepIndex, "First sample with OUT changed.")
      .field("first_index", &StepModel::firstIndex, "First sample fitted.")
      .field("end_index", &StepModel::endIndex, "Last sample fitted.")
      .field("out_before", &StepModel::outBefore, "OUT before the step, %.")
      .field("out_after", &StepModel::outAfter, "OUT after the step, %.")
      .field("gain", &StepModel::gain, "% of level per % of OUT.")
      .field("time_constant", &StepModel::timeConstant, "Time constant, s.")
      .field("dead_time", &StepModel::deadTime, "Dead time, s.")
      .field("time_constant_steps", &StepModel::timeConstantSteps,
             "Time constant in simulation steps.")
      .field("dead_time_steps", &StepModel::deadTimeSteps, "Dead time in simulation steps.")
      .field("residual", &StepModel::residual, "RMS of gauge minus model, %.")
      .field("residual_share", &StepModel::residualShare,
             "The residual in % of the model's change.")
      .field("unsettled", &StepModel::unsettled, "The time constant is long against the recording.")
      .field("at_top", &StepModel::atTop, "The level reached 100 % after the step.")
      .field("unusable", &StepModel::unusable, "A step test, but no model to go by (why says it).")
      .field("pid_left_out", &StepModel::pidLeftOut,
             "The rule's PID asks for a RATE below 1 (off): pid is left out.")
      .field("pid_rate_wanted", &StepModel::pidRateWanted,
             "The RATE the rule's PID asked for when it was left out.")
      .field("tunable", &StepModel::tunable,
             "The gain is positive: pi and pid hold suggested settings.")
      .field("controller_lag_steps", &StepModel::controllerLagSteps,
             "The controller's output lag counted into the settings, steps.")
      .field("reference_error", &StepModel::referenceError,
             "The error (%) the RESET values are worked out for.")
      .field("tau_c", &StepModel::tauC, "The rule's closed-loop time constant, steps.")
      .field("tau_c_floor", &StepModel::tauCFloor,
             "The floor of tau_c (the controller's lag or a sample), steps.")
      .field("pi", &StepModel::pi, "Suggested PI settings (FaceplateSettings).")
      .field("pid", &StepModel::pid, "Suggested PID settings (FaceplateSettings).")
      .Pickled();
  // Two members are shown in another form than they are stored: the characteristic as a curve's
  // name, the constants as a dict. Neither property reaches the pickle, so each has a keep of the
  // same name. Without those, an unpickled plant would come back with default values for both.
  Record<PlantAtRest>(m, "PlantAtRest", R"doc(
The recording's plant at rest, from which its copies are simulated: found
(False with the reason in why), its characteristic and system constants, the
valve openings, OUT and the level at rest.
)doc")
      .field("found", &PlantAtRest::found, "True when the plant at rest was found.")
      .field("why", &PlantAtRest::why, "Why it was not found, else empty.")
      .def_property_readonly(
          "characteristic", [](const PlantAtRest& p) { return CurveName(p.characteristic); },
          "The valve characteristic simulated.")
      .def_property_readonly(
          "constants",
          [](const PlantAtRest& p) {
            // A new dict at each access: changing it in Python leaves the plant as it is.
            py::dict d;
            // Read as (p.constants).*(c.member). The table supplies both name and member, so a
            // constant added to kConstantFields appears here, and in _CONSTANT_NAMES, without a
            // change to this code.
            for (const ConstantField& c : kConstantFields) d[c.python] = p.constants.*c.member;
            return d;
          },
          "The system constants simulated, by attribute name.")
      .keep(
          "characteristic",
          [](const PlantAtRest& p) {
            // Stored as the three flags, not as the name that the property shows, so that reading
            // back needs no search by name.
            const ValveCharacteristic& c = p.characteristic;
            return py::object(py::make_tuple(c.CharLinear, c.CharEqualPercent, c.CharQuickOpening));
          },
          [](PlantAtRest& p, py::handle v) {
            const auto t = v.cast<py::tuple>();
            // Filled by position, so the order must be that of the tuple above and of the struct's
            // own members. Swapping two of them would compile and silently give another valve
            // curve.
            p.characteristic = {t[0].cast<bool>(), t[1].cast<bool>(), t[2].cast<bool>()};
          })
      .keep(
          "constants", [](const PlantAtRest& p) { return py::object(ConstantsTuple(p.constants)); },
          [](PlantAtRest& p, py::handle v) { p.constants = ConstantsFrom(v); })
      .field("inlet", &PlantAtRest::inlet, "The inlet valve's opening, %.")
      .field("outlet", &PlantAtRest::outlet, "The outlet valve's opening, %.")
      .field("out", &PlantAtRest::out, "OUT at rest, %.")
      .field("level", &PlantAtRest::level, "The level at rest with that OUT, %.")
      .Pickled();
  // Two different flags called found meet here: this one says that the simulation was made,
  // figures.found that a step response could be read from it. A prediction can have the first
  // without the second.
  Record<Prediction>(m, "Prediction", R"doc(
A setpoint step simulated on the plant from rest with some settings, looked at
as a recording would be: found (simulated), settings, step (%), figures.
)doc")
      .field("found", &Prediction::found, "True when it was simulated.")
      .field("why", &Prediction::why, "Why it was not, else empty.")
      .field("settings", &Prediction::settings, "The settings simulated (FaceplateSettings).")
      .field("step", &Prediction::step, "The setpoint step, %.")
      .field("bias", &Prediction::bias, "The BIAS simulated with: OUT at rest, %.")
      .field("figures", &Prediction::figures, "The simulated response's figures (StepFigures).")
      .Pickled();
  // found and meets_goal are separate answers: settings may be found whose overshoot still lies
  // above overshoot_target. The response is in prediction, which has a found and a why of its own.
  Record<Refinement>(m, "Refinement", R"doc(
Settings found by simulating the plant, as the faceplate's +/- buttons reach
them from its start values (the clicks, negative for the right button), and
their simulated response (prediction).
)doc")
      .field("found", &Refinement::found, "True when settings were found.")
      .field("why", &Refinement::why, "Why none were, else empty.")
      .field("tried", &Refinement::tried, "Simulated responses tried.")
      .field("overshoot_target", &Refinement::overshootTarget, "The overshoot aimed at, %.")
      .field("derivative", &Refinement::derivative, "True when RATE was searched (PID).")
      .field("meets_goal", &Refinement::meetsGoal, "True when the overshoot is at most the target.")
      .field("xp_clicks", &Refinement::xpClicks, "Clicks on Xp's +/- (negative: right).")
      .field("reset_clicks", &Refinement::resetClicks, "Clicks on RESET's +/-.")
      .field("rate_clicks", &Refinement::rateClicks, "Clicks on RATE's +/-.")
      .field("prediction", &Refinement::prediction,
             "The refined settings' simulated response (Prediction).")
      .Pickled();
  // The outermost record: it holds figures, model, plant, predictions and refinements by value, so
  // one pickle carries the whole analysis. usable, trouble and lines are worked out from these at
  // each call, hence they have no keep and still work after unpickling.
  Record<StepAnalysis>(m, "StepAnalysis", R"doc(
The analysis of a recording as ``korvidaz --analyse`` makes it: figures
(StepFigures), model (StepModel), the samples looked at and the seconds per
sample; usable when either was found; and its checks by simulation: the plant
at rest, the rule's settings simulated, the refined settings.
)doc")
      .field("seconds_per_sample", &StepAnalysis::secondsPerSample,
             "Seconds from one sample to the next at the default pass rate.")
      .field("first_index", &StepAnalysis::firstIndex, "First sample analysed.")
      .field("last_index", &StepAnalysis::lastIndex, "Last sample analysed.")
      .field("figures", &StepAnalysis::figures, "The step response's figures (StepFigures).")
      .field("model", &StepAnalysis::model, "The fitted model and its settings (StepModel).")
      .field("whole_recording", &StepAnalysis::wholeRecording,
             "False when a stretch of the recording was analysed.")
      .field("plant", &StepAnalysis::plant, "The simulated plant at rest (PlantAtRest).")
      .field("pi_predicted", &StepAnalysis::piPredicted,
             "The rule's PI settings simulated (Prediction).")
      .field("pid_predicted", &StepAnalysis::pidPredicted,
             "The rule's PID settings simulated (Prediction).")
      .field("refined", &StepAnalysis::refined, "Settings refined by simulation (Refinement).")
      .field("refined_pid", &StepAnalysis::refinedPid,
             "PID settings refined by simulation, RATE on (Refinement).")
      .field("refusal", &StepAnalysis::refusal,
             "Why the step asked for cannot be checked, else empty.")
      .def_property_readonly("usable", &StepAnalysis::Usable,
                             "True when the figures or the model were found.")
      .def_property_readonly("trouble", &StepAnalysis::Trouble,
                             "True when --analyse ends with 1: no settings to type in.")
      .def(
          "lines",
          [](const StepAnalysis& a) {
            // Built anew at each call, so the caller may change the list freely.
            py::list lines;
            for (const std::string& line : AnalysisLines(a)) {
              // The lines are in code page 437. Handed over as std::string they would be decoded
              // as UTF-8, which fails on most bytes above 127: the degree sign, for one, is the
              // single byte 0xF8 here. So they go through bytes and Python's own cp437 codec.
              lines.append(py::bytes(line).attr("decode")("cp437"));
            }
            return lines;
          },
          "The analysis as the text lines --analyse prints.")
      .Pickled();
}
