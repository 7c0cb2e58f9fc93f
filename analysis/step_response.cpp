/*
 * Analyses a stretch of samples and words the result as lines of text. The setpoint step's figures
 * and the model of an OUT step test are both taken from the same clipped stretch. They come first
 * because they decide what is simulated: the rule's settings on the plant at the end of a step
 * test, or else a better answer to the recorded setpoint step. Everything found travels in one
 * StepAnalysis, where a why or refusal text stands in for a missing result. The text half works
 * from that struct without the samples, so the order of its early returns decides what the reader
 * gets to see.
 */
#include "analysis/step_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/channel_changes.h"
#include "analysis/figure_text.h"

namespace {

// Compared with the model's residualShare by a strict greater-than: a residual of exactly 5 % of
// the change still goes without the poor-fit note.
constexpr double kPoorFitShare = 5.0;  // % of the change

// One figure: name, value, and its definition on the same line.
std::string Figure(const Text<78>& name, const std::string& value, const std::string& definition) {
  // The widths in the format are minimums: a longer name or value pushes the rest to the right and
  // is not cut. What snprintf does cut is the whole line, at 319 bytes.
  char buffer[320];
  std::snprintf(buffer, sizeof buffer, "  %-16s %-15s %s", name.Str().c_str(), value.c_str(),
                definition.c_str());
  return buffer;
}

// exact: the value to the hundredth, a refined value being a click's. BIAS
// beside them: the predictions are for it.
std::string Settings(const char* name, const FaceplateSettings& s, double bias,
                     bool exact = false) {
  char buffer[200];
  const std::string off = " " + TxtFigOff.Str();
  // 200 is also where ToFaceplate clamps RESET, so a rule asking for 350 arrives here as 200 and
  // prints as integral off.
  const std::string reset =
      s.reset >= 200.0 ? "200" + off : Number(exact ? "%.2f" : "%.1f", s.reset);
  // Below 1 the derivative is off, so a RATE of 0.7 prints as 0 with the off text, not as a number
  // that would seem to act.
  const std::string rate = s.rate < 1.0 ? "0" + off : Number(exact ? "%.2f" : "%.1f", s.rate);
  const std::string xp = Number(exact ? "%.2f" : "%.0f", s.xp);
  std::snprintf(buffer, sizeof buffer, "  %-4s Xp %-7s RESET %-10s RATE %-8s %s", name, xp.c_str(),
                reset.c_str(), rate.c_str(), Format(TxtFigBias, bias).c_str());
  return buffer;
}

// A setting step below the tape's resolution gives figures of the counts,
// not of the loop.
bool Resolvable(double step) { return std::fabs(step) >= kMinStepCounts / 3.0; }

// Runs the same search twice on a.plant, which the caller must have filled in first: once without
// the derivative, for refined, and once with it, for refinedPid. The step is a parameter of its
// own because a recorded setpoint step is refined for its own size, not for request.step.
void Refine(const AnalysisRequest& request, double step, StepAnalysis& a) {
  a.refined = RefineSettings(a.plant, step, request.overshoot, false, request.threads);
  a.refinedPid = RefineSettings(a.plant, step, request.overshoot, true, request.threads);
}

// The rule's settings checked on the plant at rest at the end of the step
// test, and the best settings for the requested step found there.
void CheckSettings(const SampleBlock& samples, const SystemConstants& constants,
                   const AnalysisRequest& request, StepAnalysis& a) {
  const StepModel& m = a.model;
  // The tape counts in thirds of a percent, hence the division by 3. A refusal leaves the rule's
  // settings standing, since they come from the model and not from the requested step;
  // AnalysisLines prints them and then the refusal.
  if (!Resolvable(request.step)) {
    a.refusal = Format(TxtFigStepTooSmall, request.step, kMinStepCounts / 3.0);
    return;
  }
  // A tenth of the samples since the step, but 5 to 50 of them, is taken as the plant at rest.
  // With the step at sample 101 and the end at 400, 299 / 10 gives 29, so samples 372 to 400 are
  // used. The end is a.lastIndex and not m.endIndex, because the fit may have stopped at an
  // earlier window.
  const int rest = std::clamp((a.lastIndex - m.stepIndex) / 10, 5, 50);
  a.plant = FindPlantAtRest(samples, constants, request.characteristic, a.lastIndex - rest + 1,
                            a.lastIndex);
  a.piPredicted = PredictStep(a.plant, m.pi, request.step);
  // A PID row that was left out gets no prediction either; its RATE below 1 would run with the
  // derivative off.
  if (!m.pidLeftOut) a.pidPredicted = PredictStep(a.plant, m.pid, request.step);
  // The PI prediction decides whether the search goes on; a failed PID prediction does not stop
  // it.
  if (!a.piPredicted.found || !request.refine) return;
  Refine(request, request.step, a);
}

// What the best settings found on the plant at rest before a recorded
// setpoint step would have made of that step.
void RefineRecordedStep(const SampleBlock& samples, const SystemConstants& constants,
                        const AnalysisRequest& request, StepAnalysis& a) {
  const StepFigures& f = a.figures;
  // The window ends on the sample before the step and is as long as the one behind finalLevel, cut
  // off at the start of the stretch. With the step at 50 and 20 final samples it is 30 to 49; if
  // the stretch starts at 40, it is 40 to 49.
  a.plant = FindPlantAtRest(samples, constants, request.characteristic,
                            std::max(a.firstIndex, f.stepIndex - f.finalSamples), f.stepIndex - 1);
  if (!a.plant.found || !request.refine) return;
  // The difference keeps its sign: a setpoint taken from 60 to 50 is refined as a step of -10.
  Refine(request, f.setpointAfter - f.setpointBefore, a);
}

}  // namespace

StepAnalysis AnalyseSteps(const SampleBlock& samples, const SystemConstants& constants, int first,
                          int last, const AnalysisRequest& request) {
  StepAnalysis a;
  a.secondsPerSample = SecondsPerSample(constants);
  // Samples count from 1, so both ends are clipped to what was recorded before anything indexes by
  // them. wholeRecording is judged on the clipped ends: a request for 1 to far past the end still
  // counts as the whole recording.
  a.firstIndex = std::max(first, 1);
  const int recorded = RecordedLength(samples);
  a.lastIndex = std::min(last, recorded);
  a.wholeRecording = a.firstIndex == 1 && a.lastIndex == recorded;
  if (a.lastIndex - a.firstIndex + 1 < kMinSamplesForFit) {
    // Both reasons get the same text on purpose: AnalysisLines prints the model's reason only
    // where it differs, so it appears once.
    a.figures.why = a.model.why =
        a.lastIndex < a.firstIndex ? TxtFigNothingRecorded.Str() : TxtFigTooShort.Str();
    return a;
  }
  a.figures =
      FindStepFigures(samples, a.firstIndex, a.lastIndex, a.secondsPerSample, a.wholeRecording);
  a.model = FitStepTest(samples, constants, a.firstIndex, a.lastIndex, a.wholeRecording);
  if (!request.simulate || !std::isfinite(request.step)) return a;
  // A loop that swings, runs away or sits at a limit is reported as such, and nothing is simulated
  // on top of it.
  if (a.figures.diagnosis != Diagnosis::kNone) return a;
  // A usable model goes before a recorded setpoint step: with both found, the simulation is for
  // request.step and the recorded step is not refined.
  if (a.model.found && a.model.tunable) {
    CheckSettings(samples, constants, request, a);
  } else if (a.figures.found) {
    RefineRecordedStep(samples, constants, request, a);
  }
  return a;
}

// A recorded length of 0 makes the last sample lie before the first, which AnalyseSteps answers
// with the nothing-recorded reason.
StepAnalysis AnalyseRecording(const SampleBlock& samples, const SystemConstants& constants,
                              const AnalysisRequest& request) {
  return AnalyseSteps(samples, constants, 1, RecordedLength(samples), request);
}

namespace {

// An offset that prints as nothing prints without a sign.
double Printed(double value, double precision) {
  // At a precision of 0.01, -0.004 becomes 0 and does not print as -0.00, while -0.006 is kept and
  // prints as -0.01.
  return std::fabs(value) < 0.5 * precision ? 0.0 : value;
}

// The diagnosis is looked at before found, because a diagnosed response has found false too and
// would otherwise get the general no-figures text. An unsettled response takes a wording without a
// settling time, as there is none to give.
std::string PredictedLine(const Prediction& p) {
  const StepFigures& f = p.figures;
  if (!p.found) return p.why;
  switch (f.diagnosis) {
    case Diagnosis::kOscillation:
      return TxtFigPredOscillates.Str();
    case Diagnosis::kMovingAway:
      return TxtFigPredAway.Str();
    case Diagnosis::kOutputAtLimit:
      return TxtFigPredAtLimit.Str();
    case Diagnosis::kNone:
      break;
  }
  if (!f.found) return TxtFigPredNone.Str();
  return f.settledToSetpoint
             ? Format(TxtFigPredicted, f.riseTime, f.overshoot, f.settlingToSetpoint,
                      Printed(f.offset, 0.01))
             : Format(TxtFigPredictedUnsettled, f.riseTime, f.overshoot, Printed(f.offset, 0.01));
}

// The derivative is worth its button where it settles sooner than the PI
// does, by more than the printed tenth of a second.
bool DerivativeHelps(const Refinement& pi, const Refinement& pid) {
  // A PID that misses the overshoot goal never wins, and one that meets it wins outright over a PI
  // that does not. With both meeting it, a PI settling in 12.0 s is kept against a PID at 11.95 s
  // but gives way to one at 11.8 s.
  if (!pid.found || !pid.meetsGoal) return false;
  if (!pi.found || !pi.meetsGoal) return true;
  return pid.prediction.figures.settlingToSetpoint < pi.prediction.figures.settlingToSetpoint - 0.1;
}

// How long to hold a button from its start value: it steps once a pass.
std::string Hold(const char* name, int clicks) {
  // The sign of clicks gives the direction to press and its size the time: one click a pass, so
  // the count divided by the passes per second.
  if (clicks == 0) return std::string(name) + " " + TxtFigHoldNone.Str();
  return std::string(name) + (clicks > 0 ? " + " : " - ") +
         Format(TxtFigHoldFor, std::abs(clicks) / kDefaultPassRate, std::abs(clicks));
}

void AddRefinedRow(const char* name, const Refinement& r, std::vector<std::string>& lines) {
  if (!r.meetsGoal) {
    lines.push_back(Format(TxtFigGoalMissed, r.prediction.figures.overshoot));
  }
  // The settings printed are those the prediction was run with, so the row and the line below it
  // belong together. The seven blanks of that line match the 2 + 4 + 1 characters that Settings
  // puts before Xp.
  lines.push_back(Settings(name, r.prediction.settings, r.prediction.bias, true));
  lines.push_back("       " + PredictedLine(r.prediction));
}

void AddRefined(const StepAnalysis& a, std::vector<std::string>& lines) {
  const Refinement &pi = a.refined, &pid = a.refinedPid;
  // Nothing tried means that no search was run. Returning without a line lets AnalysisLines call
  // this whether or not refinement was asked for.
  if (pi.tried == 0 && pid.tried == 0) return;
  lines.push_back(Format(TxtFigRefined, pi.tried + pid.tried));
  lines.push_back(TxtFigRefined2.Str());
  lines.push_back(Format(TxtFigRefined3, pi.overshootTarget));
  // With neither search successful, the PI's reason speaks for both.
  if (!pi.found && !pid.found) {
    lines.push_back(pi.why);
    return;
  }
  const bool withPid = DerivativeHelps(pi, pid);
  if (pi.found) AddRefinedRow("PI", pi, lines);
  if (withPid) {
    AddRefinedRow("PID", pid, lines);
  } else {
    lines.push_back(TxtFigNoDerivative.Str());
  }
  lines.push_back(Format(TxtFigHold, 1.0 / kDefaultPassRate));
  // The loop goes over addresses because r == &pi and r == &pid pick the label and the skipped
  // row; copies would break that test. A PID that does not help is skipped here as well, so no
  // clicks are given for a row that was not printed.
  for (const Refinement* r : {&pi, &pid}) {
    if (!r->found || (r == &pid && !withPid)) continue;
    lines.push_back(std::string(r == &pi ? "  PI   " : "  PID  ") + Hold("Xp", r->xpClicks) +
                    "   " + Hold("RESET", r->resetClicks) + "   " + Hold("RATE", r->rateClicks));
  }
  lines.push_back(TxtFigHold2.Str());
}

// The band of the settling to the setpoint is the tape's half count: say so.
void AddResolutionNote(const StepFigures& f, std::vector<std::string>& lines) {
  // Half a count is 1/6 %, which is wider than 2 % of the step for steps below about 8.3 %. A step
  // of 5 % would have a band of 0.1 % and gets 0.17 % instead.
  if (!f.found || !f.bandAtResolution) return;
  lines.push_back(Format(TxtFigBandAtResolution, f.band));
  lines.push_back(TxtFigBandAtResolution2.Str());
}

}  // namespace

std::vector<std::string> AnalysisLines(const StepAnalysis& a) {
  std::vector<std::string> lines;
  const double s = a.secondsPerSample;
  // Sample 1 is time 0: at 0.5 s a sample, sample 21 lies at 10 s.
  auto at = [&](int index) { return (index - 1) * s; };
  const StepFigures& f = a.figures;
  // This has to come before the Usable test, since a diagnosed step has found false and could end
  // up reported as no step at all.
  if (f.diagnosis != Diagnosis::kNone) {
    // What the loop does instead of answering the step: no figures at all.
    lines.push_back(Format(TxtFigSetpointStep, at(f.stepIndex), f.stepIndex, f.setpointBefore,
                           f.setpointAfter));
    lines.push_back(f.why);
    lines.push_back((f.diagnosis == Diagnosis::kOscillation  ? TxtFigOscillation2
                     : f.diagnosis == Diagnosis::kMovingAway ? TxtFigMovingAway2
                                                             : TxtFigOutAtLimit2)
                        .Str());
    return lines;
  }
  if (!a.Usable()) {
    lines.push_back(TxtFigNoStep.Str());
    lines.push_back(f.why);
    if (a.model.why != f.why) lines.push_back(a.model.why);
    return lines;
  }
  lines.push_back(Format(TxtFigSamples, a.firstIndex, a.lastIndex, s));

  lines.emplace_back();
  if (f.found) {
    lines.push_back(Format(TxtFigSetpointStep, at(f.stepIndex), f.stepIndex, f.setpointBefore,
                           f.setpointAfter));
    lines.push_back(Format(TxtFigLevelWent, f.levelBefore, f.finalLevel, f.finalSamples));
    lines.push_back(Figure(TxtFigRiseTime, Seconds(f.riseTime), TxtFigRiseTimeDef.Str()));
    lines.push_back(
        Figure(TxtFigOvershoot, Number("%.1f %%", f.overshoot), TxtFigOvershootDef.Str()));
    lines.push_back(Figure(TxtFigSettling,
                           f.settled ? Seconds(f.settlingTime) : TxtFigNotSettled.Str(),
                           TxtFigSettlingDef.Str()));
    lines.push_back(
        Figure(TxtFigOffset, Number("%.2f %%", Printed(f.offset, 0.01)), TxtFigOffsetDef.Str()));
    lines.push_back(
        Figure(TxtFigSettlingSp,
               f.settledToSetpoint ? Seconds(f.settlingToSetpoint) : TxtFigNotSettledSp.Str(),
               Format(TxtFigSettlingSpDef, f.band)));
    lines.push_back(Figure(TxtFigIae, Number("%.1f %% s", f.iae), TxtFigIaeDef.Str()));
    if (f.movingBefore) lines.push_back(TxtFigMovingBefore.Str());
    if (f.atTop) lines.push_back(TxtFigFullResponse.Str());
    AddResolutionNote(f, lines);
    if (a.refined.tried > 0) {
      lines.emplace_back();
      lines.push_back(TxtFigWouldHave.Str());
      AddRefined(a, lines);
      AddResolutionNote(a.refined.prediction.figures, lines);
    } else if (!a.model.found && !a.plant.found && !a.plant.why.empty()) {
      lines.emplace_back();
      lines.push_back(a.plant.why);
    }
  }

  // Usable means one of the two was found: the other goes without a word,
  // unless it was a step test that gives no model.
  const StepModel& m = a.model;
  if (!m.found) {
    if (m.unusable) {
      lines.emplace_back();
      lines.push_back(m.why);
    }
    return lines;
  }
  // The blank line parts the model from the figures above it. Without figures, the one after the
  // samples line already does.
  if (f.found) lines.emplace_back();
  lines.push_back(Format(TxtFigStepTest, at(m.stepIndex), m.stepIndex, m.outBefore, m.outAfter));
  lines.push_back(TxtFigModelHeading.Str());
  lines.push_back(Figure(TxtFigGain, Number("%.3f", m.gain), TxtFigGainDef.Str()));
  lines.push_back(Figure(TxtFigTimeConstant,
                         Seconds(m.timeConstant) + Number(" %.0f st", m.timeConstantSteps),
                         TxtFigTimeConstantDef.Str()));
  lines.push_back(Figure(TxtFigDeadTime, Seconds(m.deadTime) + Number(" %.0f st", m.deadTimeSteps),
                         TxtFigDeadTimeDef.Str()));
  lines.push_back(Figure(TxtFigResidual, Number("%.3f %%", m.residual),
                         Format(TxtFigResidualDef, m.residualShare)));
  lines.push_back(TxtFigStepsNote.Str());
  if (m.residualShare > kPoorFitShare) lines.push_back(TxtFigPoorFit.Str());
  lines.push_back(Format(TxtFigRule, m.tauC));
  lines.push_back(Format(TxtFigRuleLag, m.controllerLagSteps));
  // tauC is the larger of the dead time and the floor, so being above the dead time means the
  // floor was used. A dead time of 3 steps with a floor of 10 gives tauC 10 and this note.
  if (m.tauC > m.deadTimeSteps) lines.push_back(Format(TxtFigTauCFloor, m.deadTimeSteps));
  // Predicted or not, the rows are for BIAS at OUT as the test left it.
  const double bias = a.plant.found ? BiasFor(a.plant) : std::round(m.outAfter * 10.0) / 10.0;
  lines.push_back(Settings("PI", m.pi, bias));
  if (m.pidLeftOut) {
    lines.push_back(Format(TxtFigPidLeftOut, m.pidRateWanted));
    lines.push_back(TxtFigPidLeftOut2.Str());
  } else {
    lines.push_back(Settings("PID", m.pid, bias));
  }
  // A clamped PID counts only if its row was printed, or the note would speak of a value that is
  // not there.
  if (m.pi.clamped || (!m.pidLeftOut && m.pid.clamped)) lines.push_back(TxtFigKeptInRange.Str());
  lines.push_back(Format(TxtFigResetNote, m.referenceError));
  lines.push_back(TxtFigResetNote2.Str());
  if (!a.refusal.empty()) {
    lines.emplace_back();
    lines.push_back(a.refusal);
    return lines;
  }
  if (!a.piPredicted.found) {
    // An empty reason means no prediction was attempted, for example with simulation turned off,
    // and the text then ends with the rule's settings.
    if (!a.piPredicted.why.empty()) {
      lines.emplace_back();
      lines.push_back(a.piPredicted.why);
    }
    return lines;
  }
  lines.emplace_back();
  lines.push_back(Format(TxtFigPredictedHeading, a.piPredicted.step, a.plant.level));
  lines.push_back(TxtFigPredictedHeading2.Str());
  lines.push_back("  PI   " + PredictedLine(a.piPredicted));
  if (a.pidPredicted.found) lines.push_back("  PID  " + PredictedLine(a.pidPredicted));
  AddRefined(a, lines);
  // The band follows from the size of the step alone, so one note taken from the PI's figures
  // serves the PID rows as well.
  AddResolutionNote(a.piPredicted.figures, lines);
  return lines;
}
