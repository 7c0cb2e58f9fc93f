// The project-file loader on any bytes: a record decoded, encoded and decoded
// again gives the same bytes, the encoding keeps every byte of the input but
// a real whose exponent is 0, and what the load and --info make of the
// values stays defined (huge values included) and within the panel's limits
// where they pace the loop.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/recording.h"
#include "archive/project_file.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "simulation/model.h"

namespace {

// The offsets of the seven reals, in file order.
constexpr std::size_t kRealOffsets[] = {3, 9, 15, 21, 27, 33, 39};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FillEnglishTexts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static ProjectRecord first, second;
  std::string error;
  first = ProjectRecord{};
  const std::string untouched = EncodeProjectRecord(first);
  if (!DecodeProjectRecord(input, first, error)) {
    // Refused: a sentence, and the record as it was.
    if (size >= kProjectRecordSize || error.empty()) std::abort();
    if (EncodeProjectRecord(first) != untouched) std::abort();
    return 0;
  }
  const std::string saved = EncodeProjectRecord(first);
  if (saved.size() != kProjectRecordSize) std::abort();
  // Every byte as it came, but a real of exponent 0, which is 0 whatever
  // follows it and is written as six zero bytes.
  std::string expected(input.substr(0, kProjectRecordSize));
  for (const std::size_t at : kRealOffsets) {
    if (expected[at] == 0) std::memset(expected.data() + at, 0, kReal48Size);
  }
  if (saved != expected) std::abort();
  if (!DecodeProjectRecord(saved, second, error)) std::abort();
  if (EncodeProjectRecord(second) != saved) std::abort();

  // The load mends what the panels would never allow; what stays is finite.
  RecordToState(second);
  for (const double c : {Constants.SampleTime, Constants.SimSpeed, Constants.StepDivider,
                         Constants.ControllerTimeConstant, Constants.GaugeTimeConstant,
                         Constants.ValveTimeConstant, Constants.TankVolume}) {
    if (!std::isfinite(c) || c < 1.0) std::abort();
  }
  // Nor can a loaded file pace the loop beyond the panel's limits.
  if (Constants.SampleTime > kMaxSampleTime || Constants.StepDivider > kMaxStepDivider)
    std::abort();
  if (int{Characteristic.CharLinear} + int{Characteristic.CharEqualPercent} +
          int{Characteristic.CharQuickOpening} !=
      1) {
    std::abort();
  }
  if (std::memcmp(LogBuffer, second.LogBuffer, sizeof LogBuffer) != 0) std::abort();

  // --info takes the values as stored. (The step analysis behind --analyse
  // is left out: at some 200 runs a second it would starve the rest; the
  // overflow it once showed is kept as a test of its own.)
  const SystemConstants stored = RecordConstants(second);
  if (PassesPerSample(stored) < 1 || PassesPerStep(stored) < 1) std::abort();
  if (RecordingInfo("F.KDZ", second.LogBuffer, stored, RecordCharacteristic(second)).empty())
    std::abort();
  return 0;
}
