/*
 * Turns a tape of counts and its constants into text, either a CSV table or a labelled summary.
 * Both outputs scan back for the recorded length, then derive sample times from the number of main
 * loop passes between samples. That number is whole, so times and values are formatted with
 * integer arithmetic and carry no rounding error down the tape. Everything is computed from the
 * arguments on each call; nothing is kept between calls.
 */
#include "analysis/recording.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// A limit of 10 gives 11 passes, and so does 10.5. The negated comparison also sends NaN to the
// int maximum instead of into the cast.
int PassesOver(double limit) {
  // The counter is whole, so the first count above the limit is floor + 1.
  // A file may hold a limit no int reaches (up to 2^127): the loop's counter
  // never gets there either, so the most an int holds stands for it.
  if (!(limit < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  // The floor is at most one below the int maximum here, so adding 1 cannot overflow.
  return static_cast<int>(std::floor(limit)) + 1;
}

// A pass lasts 3/100 s at the default rate, so every sample's time is whole
// hundredths.
long long HundredthsPerSample(const SystemConstants& constants) {
  // The long long factor widens the product, since the pass count may be the int maximum. 11
  // passes give 33, that is 0.33 s.
  return 3LL * PassesPerSample(constants);
}

// counts / 3 to four decimals, exactly as the thirds fall: .0000, .3333, .6667.
void AppendThirds(std::string& out, int counts) {
  static const char* const kThirds[] = {".0000", ".3333", ".6667"};
  const int magnitude = std::abs(counts);
  // The sign is written separately because integer division would lose it: -1 / 3 is 0, yet the
  // text must be -0.3333.
  if (counts < 0) out += '-';
  out += std::to_string(magnitude / 3);
  out += kThirds[magnitude % 3];
}

// Expects zero or more; 1205 becomes 12.05.
void AppendHundredths(std::string& out, long long hundredths) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%02lld", hundredths / 100, hundredths % 100);
  out += buffer;
}

const char* CharacteristicName(const ValveCharacteristic& c) {
  const int set = c.CharLinear + c.CharEqualPercent + c.CharQuickOpening;
  // Null for no flag or several lets RecordingInfo print the raw flags instead of a name.
  if (set != 1) return nullptr;
  if (c.CharLinear) return "linear";
  if (c.CharEqualPercent) return "equal-percentage";
  return "quick-opening";
}

void AppendLine(std::string& out, const char* label, const std::string& value) {
  char buffer[64];
  // Only the label passes through the buffer, so a long value such as a project name is not cut.
  std::snprintf(buffer, sizeof buffer, "%-26s", label);
  out += buffer;
  out += value;
  out += '\n';
}

std::string Number(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

std::string Lag(double steps) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.10g steps (%.10g s on the panel)", steps, steps / 10.0);
  return buffer;
}

}  // namespace

int RecordedLength(const SampleBlock& samples) {
  // Scanning from the end keeps all-zero samples that lie between recorded ones.
  for (int k = kTapeLength; k >= 1; --k) {
    for (int c = 0; c < kChannels; ++c) {
      if (samples[c][k - 1] != 0) return k;
    }
  }
  return 0;
}

int PassesPerSample(const SystemConstants& constants) {
  // The limits are multiplied before rounding, so a sample need not fall on a whole number of
  // steps: SampleTime 5 and StepDivider 2 give 11 passes per sample but 3 per step.
  return PassesOver(AtLeastOne(constants.SampleTime) * AtLeastOne(constants.StepDivider));
}

int PassesPerStep(const SystemConstants& constants) {
  return PassesOver(AtLeastOne(constants.StepDivider));
}

std::string RecordingCsv(const SampleBlock& samples, const SystemConstants& constants) {
  std::string out =
      "sample,time_s,setpoint_pct,level_pct,gauge_pct,error_pct,controller_out_pct,"
      "inflow_lpm,outlet_valve_pct,outflow_lpm\n";
  const int length = RecordedLength(samples);
  out.reserve(out.size() + static_cast<std::size_t>(length) * 96);
  const long long hundredthsPerSample = HundredthsPerSample(constants);
  for (int k = 1; k <= length; ++k) {
    out += std::to_string(k);
    out += ',';
    // Computed from the sample number, so the first row is at 0.00.
    AppendHundredths(out, (k - 1) * hundredthsPerSample);
    for (int c = 0; c < kChannels; ++c) {
      out += ',';
      AppendThirds(out, samples[c][k - 1]);
    }
    out += '\n';
  }
  return out;
}

std::string RecordingInfo(const std::string& name, const SampleBlock& samples,
                          const SystemConstants& constants,
                          const ValveCharacteristic& characteristic) {
  std::string out;
  AppendLine(out, "Project file:", name);
  const char* curve = CharacteristicName(characteristic);
  if (curve != nullptr) {
    AppendLine(out, "Valve characteristic:", curve);
  } else {
    AppendLine(out, "Valve characteristic:",
               std::string("flags ") + (characteristic.CharLinear ? "1 " : "0 ") +
                   (characteristic.CharEqualPercent ? "1 " : "0 ") +
                   (characteristic.CharQuickOpening ? "1" : "0") +
                   " (damaged: the program takes it as linear)");
  }
  AppendLine(out, "Tank volume:", Number(constants.TankVolume));
  AppendLine(out, "Valve time constant:", Lag(constants.ValveTimeConstant));
  AppendLine(out, "Gauge time constant:", Lag(constants.GaugeTimeConstant));
  AppendLine(out, "Controller time constant:", Lag(constants.ControllerTimeConstant));
  AppendLine(out, "Simulation speed:", Number(constants.SimSpeed) + " %");
  AppendLine(out, "Step divider:", Number(constants.StepDivider));
  AppendLine(out, "Sampling time:", Number(constants.SampleTime));

  const int passes = PassesPerSample(constants);
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "one every %d passes = %.2f s at the default pass rate",
                passes, SecondsPerSample(constants));
  AppendLine(out, "Samples:", buffer);
  const int passesPerStep = PassesPerStep(constants);
  // 12 passes at 3 per step print as 4 steps; 11 at 3 take the other branch and print 3.67.
  if (passes % passesPerStep == 0) {
    const int steps = passes / passesPerStep;
    std::snprintf(buffer, sizeof buffer, "%d simulation step%s between samples", steps,
                  steps == 1 ? "" : "s");
  } else {
    std::snprintf(buffer, sizeof buffer, "%.3g simulation steps between samples",
                  StepsPerSample(constants));
  }
  // The empty label indents this line as a continuation of "Samples:".
  AppendLine(out, "", buffer);

  const int length = RecordedLength(samples);
  // Returning here also keeps the duration below from going negative.
  if (length == 0) {
    AppendLine(out, "Recorded:", "nothing: every sample of the tape is 0");
    return out;
  }
  std::snprintf(buffer, sizeof buffer, "%d of %d samples", length, kTapeLength);
  AppendLine(out, "Recorded:", buffer);
  std::string duration;
  // Counts intervals, not samples: 101 samples 0.33 s apart last 33.00 s.
  AppendHundredths(duration, (length - 1) * HundredthsPerSample(constants));
  AppendLine(out, "Duration:", duration + " s from the first sample to the last");
  return out;
}
