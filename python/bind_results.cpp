// The analysis's results as Python reads them: each a record of its own,
// read-only, with times in seconds and IAE in % x s.
#include <pybind11/stl.h>

#include <string>

#include "analysis/step_response.h"
#include "python/binding.h"

void BindResults(py::module_& m) {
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
and settling time (s, 2 % band), offset and IAE (% x s).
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
                    "Integral of |setpoint - level| from the step to the end, % x s.")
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
            py::dict d;
            for (const ConstantField& c : kConstantFields) d[c.python] = p.constants.*c.member;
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
