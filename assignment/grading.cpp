/*
 * Turns student folders into graded rows: the hand-in is found, read, matched to the student's
 * plant, checked as a recording of it, then measured and held against the goals. GradeClass lists
 * the folders and has workers call GradeStudent, which stops at the first check that fails and
 * leaves its status and reason in the row. Past those checks GradedResponse picks the measurement
 * by the kind of task, and its figures feed both GoalsMet and TraceOf. Channels and samples are
 * numbered from 1 while the block is indexed from 0, and a stored count is a third of a percent.
 */
#include "assignment/grading.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/channel_changes.h"
#include "analysis/step_figures.h"
#include "archive/project_file.h"
#include "assignment/genuine.h"
#include "ui/files.h"
#include "ui/services.h"
#include "ui/workers.h"

namespace {

// After the step the figures need this many samples; as the step figures.
constexpr int kMinSamplesAfter = 10;
// A setpoint step of the task's size: within a count of it.
constexpr int kSizeCounts = 1;
// A STEP of the outlet valve changes it from one sample to the next; a held
// nudge walks it over many.
constexpr int kStepSamples = 2;
// OUT must move this soon after the step for the loop to count as in AUTO.
constexpr int kAutoWithin = 5;
// At most so many points in a thumbnail.
constexpr int kTracePoints = 240;

// %g drops trailing zeros, so a step of 10.0 reads "10" in a reason and 12.5 stays "12.5".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Counts to percent: a stored 150 is 50 %.
double Value(const SampleBlock& s, int channel, int k) { return s[channel - 1][k - 1] / 3.0; }

// Compares with the sample at from, not with the neighbour, so a slow drift counts as soon as it
// is one count away. An empty range gives false.
bool OutputMoves(const SampleBlock& s, int from, int to) {
  for (int k = from + 1; k <= to; ++k) {
    if (s[kOutputChannel - 1][k - 1] != s[kOutputChannel - 1][from - 1]) return true;
  }
  return false;
}

// The next sample after `after` where the channel changes, or length + 1.
int NextChange(const SampleBlock& s, int channel, int after, int length) {
  // after must be at least 1, since the first pass reads the sample at after itself for
  // comparison.
  for (int k = after + 1; k <= length; ++k) {
    if (s[channel - 1][k - 1] != s[channel - 1][k - 2]) return k;
  }
  return length + 1;
}

// Searches the events from the newest back and judges the first of the right size; when that one
// turns out unusable, the reason is returned and no older step is tried.
ResponseFigures SetpointStep(const Assignment& a, const SampleBlock& s, int length,
                             double seconds) {
  ResponseFigures r;
  const std::vector<Event> events = ChannelEvents(s, kSetpointChannel, 2, length);
  // A 10 % step is 30 counts, so changes of 29 to 31 counts match, up or down.
  const int wanted = static_cast<int>(std::lround(a.step * 3.0));
  int chosen = -1;
  for (int i = static_cast<int>(events.size()) - 1; i >= 0 && chosen < 0; --i) {
    if (std::abs(std::abs(events[i].after - events[i].before) - wanted) <= kSizeCounts) chosen = i;
  }
  if (chosen < 0) {
    r.why = "no setpoint step of " + Number(a.step) + " % in the recording";
    return r;
  }
  const Event& e = events[chosen];
  // The stretch stops one sample before the next setpoint event, so a later move cannot enter this
  // step's figures.
  const int end =
      chosen + 1 < static_cast<int>(events.size()) ? events[chosen + 1].start - 1 : length;
  if (!OutputMoves(s, e.start - 1, std::min(end, e.end + kAutoWithin))) {
    r.why = "the setpoint step of " + Number(a.step) + " % was made in MANUAL";
    return r;
  }
  // Starts after the previous setpoint event, so the rest before this step holds no part of an
  // older one.
  const int first = chosen > 0 ? events[chosen - 1].end + 1 : 1;
  const StepFigures f = FindStepFigures(s, first, end, seconds);
  if (!f.found) {
    r.why = f.why;
    return r;
  }
  r.found = true;
  r.stepIndex = f.stepIndex;
  r.endIndex = f.endIndex;
  r.setpoint = f.setpointAfter;
  r.band = f.band;
  r.hasRise = true;
  r.rise = f.riseTime;
  r.overshoot = f.overshoot;
  r.settled = f.settledToSetpoint;
  r.settling = f.settlingToSetpoint;
  // The sign is dropped because goals are upper limits: an offset of -3 % must not pass a limit of
  // 1 %.
  r.offset = std::fabs(f.offset);
  r.iae = f.iae;
  return r;
}

// Measures the level's deviation from a setpoint that stands still, summing the figures here
// instead of through FindStepFigures. Unlike the setpoint task, a larger step than the task's also
// counts.
ResponseFigures OutletStep(const Assignment& a, const SampleBlock& s, int length, double seconds) {
  ResponseFigures r;
  const std::vector<Event> events = ChannelEvents(s, kOutletChannel, 2, length);
  const int least = static_cast<int>(std::lround(a.step * 3.0));
  int chosen = -1;
  for (int i = static_cast<int>(events.size()) - 1; i >= 0 && chosen < 0; --i) {
    const Event& e = events[i];
    // Quick and large enough: the event may span a difference of at most one sample between start
    // and end, in either direction.
    if (e.end - e.start < kStepSamples && std::abs(e.after - e.before) >= least) chosen = i;
  }
  if (chosen < 0) {
    r.why = "no step of the outlet valve of " + Number(a.step) + " % or more in the recording";
    return r;
  }
  const Event& e = events[chosen];
  int end = chosen + 1 < static_cast<int>(events.size()) ? events[chosen + 1].start - 1 : length;
  // The setpoint must hold over the stretch: a disturbance, not a step.
  const int setpointMoves = NextChange(s, kSetpointChannel, e.start - 1, length);
  if (setpointMoves <= e.end) {
    r.why = "the setpoint moved with the outlet valve's step";
    return r;
  }
  // With no setpoint move, NextChange gave length + 1, so this leaves end as it was.
  end = std::min(end, setpointMoves - 1);
  // Also guarantees at least 11 samples from start to end, so the final window below, never
  // shorter than 5, always fits inside the stretch.
  if (end - e.end < kMinSamplesAfter) {
    r.why = "the recording ends too soon after the outlet valve's step";
    return r;
  }
  // Looks over the whole stretch, not just a few samples, because the controller reacts to a
  // disturbance only once the measured level has shifted.
  if (!OutputMoves(s, e.start - 1, end)) {
    r.why = "the outlet valve was stepped in MANUAL";
    return r;
  }
  const double sp = Value(s, kSetpointChannel, e.start);
  // The last tenth of the stretch, within 5 to 20 samples: 11 samples give 5, 120 give 12, 300
  // give 20.
  const int finalSamples = std::clamp((end - e.start + 1) / 10, 5, 20);
  r.stepIndex = e.start;
  r.endIndex = end;
  r.setpoint = sp;
  r.band = SettlingBand(a.step);
  double peak = 0.0, area = 0.0, finalSum = 0.0;
  // Starting one before the step makes the settling time 0 when the level never leaves the band.
  int lastOutside = e.start - 1;
  for (int k = e.start; k <= end; ++k) {
    const double dev = sp - Value(s, kLevelChannel, k);
    peak = std::max(peak, std::fabs(dev));
    // The small margin keeps a level exactly on the band's edge inside it despite rounding of the
    // thirds.
    if (std::fabs(dev) > r.band + 1e-9) lastOutside = k;
    if (k > e.start) {
      // Trapezoid between neighbouring samples, in units of one sample; the sample time is
      // multiplied in at the end.
      area += 0.5 * (std::fabs(dev) + std::fabs(sp - Value(s, kLevelChannel, k - 1)));
    }
    if (k > end - finalSamples) finalSum += dev;
  }
  r.found = true;
  r.overshoot = peak;
  // Settled means that the whole final window lies in the band. With the step at 100, the last
  // sample outside at 129 and 0.5 s a sample, settling is 30 * 0.5 = 15 s.
  r.settled = lastOutside <= end - finalSamples;
  r.settling = r.settled ? std::max(0, lastOutside + 1 - e.start) * seconds : 0.0;
  // The mean is taken with signs first, so a swing evenly about the setpoint cancels and a lasting
  // error remains.
  r.offset = std::fabs(finalSum / finalSamples);
  r.iae = area * seconds;
  return r;
}

ResponseTrace TraceOf(const SampleBlock& s, const ResponseFigures& f, double seconds) {
  ResponseTrace t;
  // A little of the rest before the step, then the stretch.
  const int from = std::max(1, f.stepIndex - (f.endIndex - f.stepIndex) / 10 - 1);
  const int count = f.endIndex - from + 1;
  // Rounded up to stay within kTracePoints. A step at 300 measured to 1299 starts the trace at
  // 200: 1100 samples, stride 5, 220 points.
  const int stride = std::max(1, (count + kTracePoints - 1) / kTracePoints);
  for (int k = from; k <= f.endIndex; k += stride) {
    t.level.push_back(s[kLevelChannel - 1][k - 1]);
    t.setpoint.push_back(s[kSetpointChannel - 1][k - 1]);
  }
  t.seconds = stride * seconds;
  return t;
}

// The file's value as a project file holds the drawn one.
bool SameStored(double file, double drawn) { return file == FromReal48(ToReal48(drawn)); }

// An empty string means the same plant; GradeStudent relies on that.
std::string OtherPlantReason(const StudentPlant& mine, const ProjectRecord& record) {
  const SystemConstants c = RecordConstants(record);
  const ValveCharacteristic ch = RecordCharacteristic(record);
  // The sum also turns away a record with no characteristic flag set, or several, whatever key it
  // maps to.
  if (CharacteristicKey(ch) != CharacteristicKey(mine.characteristic) ||
      ch.CharLinear + ch.CharEqualPercent + ch.CharQuickOpening != 1) {
    return "made on another plant: characteristic " + std::string(CharacteristicKey(ch)) +
           ", this student's " + std::string(CharacteristicKey(mine.characteristic));
  }
  const struct {
    const char* name;
    double SystemConstants::*member;
  } plantKeys[] = {{"tank_volume", &SystemConstants::TankVolume},
                   {"valve_time_constant", &SystemConstants::ValveTimeConstant},
                   {"gauge_time_constant", &SystemConstants::GaugeTimeConstant}};
  for (const auto& key : plantKeys) {
    // Exact equality works because the drawn value is first put through the same Real48 rounding
    // as the stored one.
    if (!SameStored(c.*key.member, mine.constants.*key.member)) {
      return std::string("made on another plant: ") + key.name + " " + Number(c.*key.member) +
             ", this student's " + Number(mine.constants.*key.member);
    }
  }
  return {};
}

std::string HandInName(const Assignment& a) { return a.handIn + std::string(kProjectExtension); }

}  // namespace

const char* StatusWord(GradeStatus status) {
  // Indexed by the enum's value, so the words must keep GradeStatus's order and a new status needs
  // its word here.
  static const char* const kWords[] = {"graded",      "missing",     "unreadable",
                                       "other-plant", "not-genuine", "no-step"};
  return kWords[static_cast<int>(status)];
}

ResponseFigures GradedResponse(const Assignment& a, const SampleBlock& samples, int length,
                               double seconds) {
  // A step is a change between two samples, so fewer than two cannot hold one.
  if (length < 2) {
    ResponseFigures r;
    r.why = "nothing was recorded";
    return r;
  }
  return a.kind == TaskKind::kDisturbance ? OutletStep(a, samples, length, seconds)
                                          : SetpointStep(a, samples, length, seconds);
}

// value may be written even when the result is false, as with the settling time of a response that
// did not settle; callers must test the result first.
bool GoalFigure(const ResponseFigures& f, GoalKind kind, double& value) {
  switch (kind) {
    case GoalKind::kRiseTime:
      value = f.rise;
      return f.found && f.hasRise;
    case GoalKind::kOvershoot:
    case GoalKind::kPeakDeviation:
      value = f.overshoot;
      return f.found;
    case GoalKind::kSettlingTime:
    case GoalKind::kRecoveryTime:
      value = f.settling;
      return f.found && f.settled;
    case GoalKind::kOffset:
      value = f.offset;
      return f.found;
    case GoalKind::kIae:
      value = f.iae;
      return f.found;
  }
  return false;
}

std::vector<bool> GoalsMet(const Assignment& a, const ResponseFigures& f) {
  std::vector<bool> met;
  for (const Goal& g : a.goals) {
    double value = 0.0;
    // A figure equal to the limit meets the goal, and one the response does not give counts as
    // missed.
    met.push_back(GoalFigure(f, g.kind, value) && value <= g.limit);
  }
  return met;
}

GradeRow GradeStudent(const Assignment& a, const std::string& folder, const std::string& student) {
  GradeRow row;
  row.student = student;
  row.file = HandInName(a);
  std::vector<DirectoryEntry> entries;
  std::string error;
  if (!SearchDirectoryIn(folder, "*.*", entries, error)) {
    row.status = GradeStatus::kUnreadable;
    row.reason = "cannot read the folder: " + error;
    return row;
  }
  const DirectoryEntry* found = nullptr;
  for (const DirectoryEntry& e : entries) {
    // Should several names differ only in case, the last one listed is taken. found points into
    // entries, which must stay unchanged while it is used.
    if (!(e.attributes & kAttributeDirectory) && SameNameAnyCase(e.name, row.file)) found = &e;
  }
  if (!found) {
    row.status = GradeStatus::kMissing;
    row.reason = "no " + row.file + " in the folder";
    return row;
  }
  row.file = found->name;
  // Held on the heap to keep the record off the worker thread's stack.
  auto record = std::make_unique<ProjectRecord>();
  if (!ReadRecording(folder + "/" + found->name, *record, error)) {
    row.status = GradeStatus::kUnreadable;
    row.reason = error;
    return row;
  }
  const StudentPlant plant = PlantOf(a, student);
  row.reason = OtherPlantReason(plant, *record);
  if (!row.reason.empty()) {
    row.status = GradeStatus::kOtherPlant;
    return row;
  }
  const SystemConstants constants = RecordConstants(*record);
  const SampleBlock& samples = record->LogBuffer;
  const int length = RecordedLength(samples);
  // The recording is checked with the file's own constants, which by now are known to match this
  // student's plant.
  const GenuineCheck check = CheckRecording(samples, length, constants);
  if (!check.genuine) {
    row.status = GradeStatus::kNotGenuine;
    row.reason = "recording does not match the plant: " + check.reason;
    return row;
  }
  const double seconds = SecondsPerSample(constants);
  row.figures = GradedResponse(a, samples, length, seconds);
  // Filled before the test for a step, so a row without one still has an entry for each goal, all
  // false.
  row.met = GoalsMet(a, row.figures);
  if (!row.figures.found) {
    row.status = GradeStatus::kNoStep;
    row.reason = row.figures.why;
    return row;
  }
  row.status = GradeStatus::kGraded;
  row.metCount = static_cast<int>(std::count(row.met.begin(), row.met.end(), true));
  row.trace = TraceOf(samples, row.figures, seconds);
  return row;
}

bool GradeClass(const Assignment& a, const std::string& dir, const std::string& skip,
                std::vector<GradeRow>& rows, std::string& error, unsigned threads) {
  // A pattern with a full stop matches only names with one.
  std::vector<DirectoryEntry> entries, dotted;
  if (!SearchDirectoryIn(dir, "*", entries, error) ||
      !SearchDirectoryIn(dir, "*.*", dotted, error)) {
    return false;
  }
  entries.insert(entries.end(), dotted.begin(), dotted.end());
  FileIdentity skipped;
  // Folders are compared by identity, so another spelling of the same path is still skipped. A
  // skip path that cannot be identified excludes nothing.
  const bool skipKnown = !skip.empty() && IdentifyFile(skip, skipped);
  std::vector<std::string> students;
  for (const DirectoryEntry& e : entries) {
    if (!(e.attributes & kAttributeDirectory) || e.name.empty() || e.name[0] == '.') continue;
    FileIdentity id;
    if (skipKnown && IdentifyFile(dir + "/" + e.name, id) && id == skipped) continue;
    students.push_back(e.name);
  }
  std::sort(students.begin(), students.end());
  // Sized before the workers start: the vector never grows under them, and each writes to its own
  // elements without a lock.
  rows.assign(students.size(), GradeRow{});
  const int n = static_cast<int>(students.size());
  std::atomic<int> next{0};
  // Workers draw the next index from the shared counter, so a slow hand-in does not hold up a
  // fixed share of the class. Rows keep the sorted order whichever worker finishes first.
  RunOnWorkers(n, threads, [&] {
    for (int i = next++; i < n; i = next++)
      rows[i] = GradeStudent(a, dir + "/" + students[i], students[i]);
  });
  return true;
}
