// The analysis behind --analyse on any project file: every figure it would
// print is a finite number, and the lines say no nan or inf.
//
// The input is compact so that the fuzzer can make steps: the record's first
// 45 bytes as a project file holds them (characteristic flags and the seven
// Real48 constants), one byte choosing the setpoint step of --step, then
// samples as runs: a repeat count byte and the eight channels' counts (16
// bits each, little-endian), repeated that many times, up to the tape's end.
// The rule's rows are simulated as --analyse does; the search for refined
// settings, thousands of the same simulations, runs only when the step
// byte is 255, so that most inputs take milliseconds.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/step_response.h"
#include "archive/project_file.h"
#include "config/texts.h"

namespace {

constexpr std::size_t kHeader = 45;
constexpr std::size_t kRun = 1 + 2 * kChannels;

void CheckFinite(std::initializer_list<double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) std::abort();
  }
}

void CheckFigures(const StepFigures& f) {
  CheckFinite({f.setpointBefore, f.setpointAfter, f.levelBefore, f.finalLevel, f.riseTime,
               f.overshoot, f.settlingTime, f.band, f.settlingToSetpoint, f.offset, f.iae, f.swing,
               f.period, f.endError, f.limit, f.limitShare});
}

void CheckSettings(const FaceplateSettings& s) { CheckFinite({s.xp, s.reset, s.rate}); }

void CheckPrediction(const Prediction& p) {
  if (!p.found) return;
  CheckSettings(p.settings);
  CheckFinite({p.bias});
  CheckFigures(p.figures);
}

// "nan" or "inf" standing alone, as printf writes them, in any case.
bool SaysNotANumber(const std::string& line) {
  std::string lower;
  for (const char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"nan", "inf"}) {
    for (std::size_t at = lower.find(word); at != std::string::npos;
         at = lower.find(word, at + 1)) {
      const bool before = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
      const bool after =
          at + 3 >= lower.size() || !std::isalpha(static_cast<unsigned char>(lower[at + 3]));
      if (before && after) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FillEnglishTexts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader + 1) return 0;
  std::string bytes(kProjectRecordSize, '\0');
  std::memcpy(bytes.data(), data, kHeader);
  const std::uint8_t choice = data[kHeader];
  int k = 0;
  for (std::size_t at = kHeader + 1; at + kRun <= size && k < kTapeLength; at += kRun) {
    for (int r = 0; r < 1 + data[at] && k < kTapeLength; ++r, ++k) {
      for (int c = 0; c < kChannels; ++c) {
        const std::size_t to = kHeader + 2 * (static_cast<std::size_t>(c) * kTapeLength + k);
        bytes[to] = static_cast<char>(data[at + 1 + 2 * c]);
        bytes[to + 1] = static_cast<char>(data[at + 2 + 2 * c]);
      }
    }
  }
  static ProjectRecord record;
  std::string error;
  if (!DecodeProjectRecord(bytes, record, error)) return 0;

  AnalysisRequest request;
  request.characteristic = RecordCharacteristic(record);
  // Steps --step accepts: 0.5 to 32 either way.
  request.refine = choice == 0xff;
  request.step = (choice & 1 ? -1.0 : 1.0) * (0.5 + 0.5 * ((choice >> 1) & 0x3f));
  const StepAnalysis a = AnalyseRecording(record.LogBuffer, RecordConstants(record), request);

  CheckFinite({a.secondsPerSample});
  if (a.figures.found || a.figures.diagnosis != Diagnosis::kNone) CheckFigures(a.figures);
  const StepModel& m = a.model;
  if (m.found) {
    CheckFinite({m.outBefore, m.outAfter, m.gain, m.timeConstant, m.deadTime, m.timeConstantSteps,
                 m.deadTimeSteps, m.residual, m.residualShare, m.controllerLagSteps,
                 m.referenceError, m.pidRateWanted, m.tauC});
    if (m.tunable) {
      CheckSettings(m.pi);
      CheckSettings(m.pid);
    }
  }
  if (a.plant.found) {
    CheckFinite({a.plant.inlet, a.plant.outlet, a.plant.out, a.plant.level});
  }
  CheckPrediction(a.piPredicted);
  CheckPrediction(a.pidPredicted);
  for (const Refinement* r : {&a.refined, &a.refinedPid}) {
    if (r->found) CheckPrediction(r->prediction);
  }
  for (const std::string& line : AnalysisLines(a)) {
    if (SaysNotANumber(line)) std::abort();
  }
  return 0;
}
