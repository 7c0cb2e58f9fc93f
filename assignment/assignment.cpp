/*
 * Turns an assignment written in TOML into a checked Assignment and derives from it the plant a
 * given student gets. ParseAssignment walks the root table, then the plant, start, task and goals
 * sections, passing one Reader along so that the first refusal ends the parse and names its line.
 * The key tables tie each name in the file to a field and its permitted range, and the same
 * constants table later serves PlantOf and PlantText. The plant is not stored per student: it is
 * computed from a hash of title, hand-in name, student and constant name, so the same inputs give
 * the same plant again.
 */
#include "assignment/assignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

// The parser reports errors as values, as the rest of the program does.
#define TOML_EXCEPTIONS 0
// toml++ looks at these macros while it is being included, so they must stay above its include.
#define TOML_HEADER_ONLY 1
// TOML is only read here, so the library's output code is left out.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "panels/system_panel.h"
#include "simulation/controller_limits.h"
#include "simulation/plant.h"
#include "ui/files.h"
#include "ui/services.h"

namespace {

// An assignment is a few lines; a larger file is no assignment.
constexpr std::size_t kAssignmentLimit = 64 * 1024;

// Both ends are permitted values: a number is refused only when below low or above high.
struct Range {
  double low, high;
};
constexpr Range kPercent{kPercentLow, kPercentHigh};
constexpr Range Within(ConstantLimits l) { return {l.low, l.high}; }
// Beyond this no student's plant keeps the assignment's character.
constexpr Range kVary{0.0, 0.9};
// A goal is a figure's upper bound: zero or more.
constexpr Range kGoalRange{0.0, 1.0e6};

// The member pointer lets one row serve three uses: parsing into a.plant, varying the constant in
// PlantOf and printing it in PlantText.
struct ConstantKey {
  const char* name;
  double SystemConstants::*member;
  Range range;
};
// tank_volume, then the lags the hash varies, in VariedConstantName's order.
const ConstantKey kConstantKeys[] = {
    {"tank_volume", &SystemConstants::TankVolume, Within(kTankVolumeLimits)},
    {"valve_time_constant", &SystemConstants::ValveTimeConstant, Within(kValveTimeLimits)},
    {"gauge_time_constant", &SystemConstants::GaugeTimeConstant, Within(kGaugeTimeLimits)},
    {"controller_time_constant", &SystemConstants::ControllerTimeConstant,
     Within(kControllerTimeLimits)},
    {"sim_speed", &SystemConstants::SimSpeed, Within(kSimSpeedLimits)},
    {"sample_time", &SystemConstants::SampleTime, Within(kSampleTimeLimits)},
};

// Ties a key of [start] to the state name that goes into the StartValue; isFlag decides whether
// the value is read by Flag or by Number.
struct StartKey {
  const char* name;
  const char* stateName;
  Range range;  // unused for a flag
  bool isFlag;
};
const StartKey kStartKeys[] = {
    {"setpoint", "Setpoint", kPercent, false},
    {"manual_output", "ManualOutput", kPercent, false},
    {"controller_bias", "ControllerBias", kPercent, false},
    {"xp_value", "XpValue", {kXpLow, kXpHigh}, false},
    {"reset_time", "ResetTime", {kResetTimeLow, kResetTimeHigh}, false},
    {"rate_time", "RateTime", kPercent, false},
    {"outlet_valve_opening", "OutletValveOpening", {kInputLow, kInputHigh}, false},
    {"inlet_valve_opening", "InletValveOpening", {kInputLow, kInputHigh}, false},
    {"auto_mode", "AutoMode", {}, true},
    {"running", "Running", {}, true},
};

// Indexed by GoalKind: ReadGoals casts the index back to the enum and GoalName goes the other way,
// so the order here, the enum and the columns of kGoalOfTask must change together.
const char* const kGoalNames[kGoalKinds] = {
    "rise_time", "overshoot", "settling_time", "offset", "iae", "peak_deviation", "recovery_time"};
// Which goals each kind of task measures.
constexpr bool kGoalOfTask[2][kGoalKinds] = {
    {true, true, true, true, true, false, false},   // setpoint-step
    {false, false, false, true, true, true, true},  // disturbance
};

struct CurveKey {
  const char* name;
  ValveCurve curve;
};
const CurveKey kCurves[] = {
    {"linear", ValveCurve::kLinear},
    {"equal-percentage", ValveCurve::kEqualPercent},
    {"quick-opening", ValveCurve::kQuickOpening},
};

// Sets one of the three flags and clears the others; CharacteristicKey is the way back to the
// file's word.
ValveCharacteristic CharacteristicOf(ValveCurve curve) {
  ValveCharacteristic c;
  c.CharLinear = curve == ValveCurve::kLinear;
  c.CharEqualPercent = curve == ValveCurve::kEqualPercent;
  c.CharQuickOpening = curve == ValveCurve::kQuickOpening;
  return c;
}

// Six significant digits at most, enough for messages: the upper goal limit 1.0e6 appears as
// 1e+06.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Collects the first refusal with the line it stands on.
struct Reader {
  // The prefix of each message, as in name:12: reason.
  std::string name;
  // Empty until something is refused; Fail relies on this to keep the first reason.
  std::string error;

  // Returns false in every case, so a caller can record the reason and give up in one return
  // statement. A later call leaves the first message standing.
  bool Fail(const toml::source_region& where, const std::string& reason) {
    if (error.empty()) {
      error = name + ":" + std::to_string(where.begin.line) + ": " + reason;
    }
    return false;
  }

  // Writes out only when the value is accepted, so a refused key leaves the field as it was.
  bool Number(const toml::node& node, const std::string& key, Range range, double& out) {
    const std::optional<double> v = node.value<double>();  // an integer converts too
    if (!v || node.is_boolean()) return Fail(node.source(), key + " must be a number");
    // TOML can spell inf and nan. The finite test is needed for nan, which compares false with
    // both bounds and would otherwise pass as in range.
    if (!std::isfinite(*v) || *v < range.low || *v > range.high) {
      // The leading :: reaches the formatting function, which the member of the same name hides
      // here.
      return Fail(node.source(), key + " " + ::Number(*v) + " is outside " + ::Number(range.low) +
                                     " .. " + ::Number(range.high));
    }
    out = *v;
    return true;
  }

  // The exact form accepts a TOML boolean alone, so running = 1 is refused.
  bool Flag(const toml::node& node, const std::string& key, bool& out) {
    const std::optional<bool> v = node.value_exact<bool>();
    if (!v) return Fail(node.source(), key + " must be true or false");
    out = *v;
    return true;
  }

  bool String(const toml::node& node, const std::string& key, std::string& out) {
    const std::optional<std::string> v = node.value_exact<std::string>();
    if (!v) return Fail(node.source(), key + " must be a text in quotes");
    out = *v;
    return true;
  }

  // Each key of table handed to handle; a key it does not know is refused.
  bool EachKey(const toml::table& table, const std::string& section,
               const std::function<bool(const std::string&, const toml::node&, bool&)>& handle) {
    // The table is sorted by key; the file's order is what the teacher wrote.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, node] : table) entries.push_back({&key, &node});
    // Ordering by line and then column makes the topmost mistake the one reported, and fills
    // a.start and a.goals in the order they were written. The column decides for keys of an inline
    // table, which share a line.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      const toml::source_position pa = a.first->source().begin, pb = b.first->source().begin;
      return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    for (const auto& [key, node] : entries) {
      bool known = false;
      // The handler reports in two ways: false means it has already called Fail, while true with
      // known still false means no branch took the key, which is refused below.
      if (!handle(std::string(key->str()), *node, known)) return false;
      if (!known) {
        return Fail(key->source(), "unknown key " + std::string(key->str()) +
                                       (section.empty() ? "" : " in [" + section + "]"));
      }
    }
    return true;
  }

  // Null means either that the section is absent or that the key is no table; an absent one counts
  // as an error only when required. ParseAssignment can read null as absent for optional sections,
  // since its root pass has already refused a key of that name that is no table.
  const toml::table* Section(const toml::table& root, const char* section, bool required) {
    const toml::node* node = root.get(section);
    if (!node) {
      if (required) Fail(root.source(), std::string("no [") + section + "] section");
      return nullptr;
    }
    if (!node->is_table()) {
      Fail(node->source(), std::string(section) + " must be a [" + section + "] section");
      return nullptr;
    }
    return node->as_table();
  }
};

// Fields whose keys are absent keep the values Assignment starts with.
bool ReadPlant(Reader& r, const toml::table& table, Assignment& a) {
  return r.EachKey(
      table, "plant", [&](const std::string& key, const toml::node& node, bool& known) {
        for (const ConstantKey& c : kConstantKeys) {
          if (key == c.name) {
            known = true;
            // The row's member pointer selects the field: sim_speed lands in a.plant.SimSpeed,
            // checked against that row's range.
            return r.Number(node, key, c.range, a.plant.*c.member);
          }
        }
        if (key == "characteristic") {
          known = true;
          std::string name;
          if (!r.String(node, key, name)) return false;
          for (const CurveKey& curve : kCurves) {
            if (name == curve.name) {
              a.characteristic = CharacteristicOf(curve.curve);
              return true;
            }
          }
          return r.Fail(node.source(), "characteristic \"" + name +
                                           "\" is none of linear, equal-percentage, quick-opening");
        }
        if (key == "vary") {
          known = true;
          return r.Number(node, key, kVary, a.vary);
        }
        if (key == "hidden") {
          known = true;
          return r.Flag(node, key, a.hidden);
        }
        if (key == "locked") {
          known = true;
          return r.Flag(node, key, a.locked);
        }
        // Leaves known false, which makes EachKey refuse the key.
        return true;
      });
}

// Collects only the keys that are present, as a list of state names with values, instead of
// filling fixed fields.
bool ReadStart(Reader& r, const toml::table& table, Assignment& a) {
  return r.EachKey(
      table, "start", [&](const std::string& key, const toml::node& node, bool& known) {
        for (const StartKey& s : kStartKeys) {
          if (key != s.name) continue;
          known = true;
          StartValue value;
          value.stateName = s.stateName;
          value.isFlag = s.isFlag;
          const bool ok =
              s.isFlag ? r.Flag(node, key, value.flag) : r.Number(node, key, s.range, value.number);
          // A refused value never enters the list.
          if (ok) a.start.push_back(value);
          return ok;
        }
        return true;
      });
}

// The kind is mandatory and can be checked only after the whole section is read, since it may
// stand on any line of it. A missing step leaves a.step at its initial value.
bool ReadTask(Reader& r, const toml::table& table, Assignment& a) {
  bool hasKind = false;
  const bool ok =
      r.EachKey(table, "task", [&](const std::string& key, const toml::node& node, bool& known) {
        if (key == "kind") {
          known = hasKind = true;
          std::string kind;
          if (!r.String(node, key, kind)) return false;
          if (kind == "setpoint-step") {
            a.kind = TaskKind::kSetpointStep;
          } else if (kind == "disturbance") {
            a.kind = TaskKind::kDisturbance;
          } else {
            return r.Fail(node.source(),
                          "kind \"" + kind + "\" is neither setpoint-step nor disturbance");
          }
          return true;
        }
        if (key == "step") {
          known = true;
          return r.Number(node, key, {1.0, 100.0}, a.step);
        }
        return true;
      });
  // Skipped when EachKey already failed, so that an earlier mistake keeps its own message.
  if (ok && !hasKind) return r.Fail(table.source(), "[task] has no kind");
  return ok;
}

// Needs a.kind, so it must run after ReadTask.
bool ReadGoals(Reader& r, const toml::table& table, Assignment& a) {
  return r.EachKey(
      table, "goals", [&](const std::string& key, const toml::node& node, bool& known) {
        for (int g = 0; g < kGoalKinds; ++g) {
          if (key != kGoalNames[g]) continue;
          known = true;
          // The row is the task and the column the goal: overshoot under a disturbance finds row
          // 1, column 1, which is false, and is refused.
          if (!kGoalOfTask[static_cast<int>(a.kind)][g]) {
            return r.Fail(node.source(),
                          key + " is no goal of a " +
                              (a.kind == TaskKind::kDisturbance ? "disturbance" : "setpoint-step") +
                              " task");
          }
          Goal goal{static_cast<GoalKind>(g), 0.0};
          if (!r.Number(node, key, kGoalRange, goal.limit)) return false;
          a.goals.push_back(goal);
          return true;
        }
        return true;
      });
}

// The newlines separate the fields, so that student AB with key C and student A with key BC give
// different texts. Title and hand-in name are part of the text: editing either one in a varied
// assignment deals out new plants to the students.
std::uint64_t HashOf(const Assignment& a, std::string_view student, std::string_view key) {
  std::string text;
  text.reserve(a.title.size() + a.handIn.size() + student.size() + key.size() + 3);
  text.append(a.title).append("\n").append(a.handIn).append("\n");
  text.append(student).append("\n").append(key);
  return Fnv1a64(text);
}

}  // namespace

std::string_view GoalName(GoalKind kind) { return kGoalNames[static_cast<int>(kind)]; }

// There is no range check: i must be a valid row of kConstantKeys. The name is also hashed by
// PlantFactor, so renaming a key changes the factors drawn for it.
std::string_view VariedConstantName(int i) { return kConstantKeys[i].name; }

// Linear is the answer when neither of the other two flags is set.
std::string_view CharacteristicKey(const ValveCharacteristic& c) {
  if (c.CharEqualPercent) return "equal-percentage";
  if (c.CharQuickOpening) return "quick-opening";
  return "linear";
}

// Works on a local Assignment and moves it out at the end, so on failure the caller's assignment
// is untouched and only error is written.
bool ParseAssignment(std::string_view text, const std::string& name, Assignment& assignment,
                     std::string& error) {
  Reader r{name, {}};
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    r.Fail(e.source(), std::string(e.description()));
    error = r.error;
    return false;
  }
  const toml::table& root = parsed.table();
  Assignment a;
  bool hasHandIn = false, hasTask = false;
  // For the four sections this pass checks only that they are tables. Their contents are read
  // afterwards in a fixed order, whatever their order in the file.
  bool ok = r.EachKey(root, "", [&](const std::string& key, const toml::node& node, bool& known) {
    if (key == "title") {
      known = true;
      return r.String(node, key, a.title);
    }
    if (key == "hand_in") {
      // Set before the value is checked: a bad hand_in gets its own message, not the one for a
      // missing key.
      known = hasHandIn = true;
      if (!r.String(node, key, a.handIn)) return false;
      // The name the student types in SAVE: no path, no extension.
      if (a.handIn.empty() || a.handIn.size() > 8 ||
          a.handIn.find_first_of("/\\.:*? ") != std::string::npos) {
        return r.Fail(node.source(), "hand_in \"" + a.handIn +
                                         "\" is no file name (1 to 8 letters or digits, "
                                         "without .KDZ)");
      }
      return true;
    }
    if (key == "language") {
      known = true;
      std::string language;
      if (!r.String(node, key, language)) return false;
      if (language != "English" && language != "Swedish") {
        return r.Fail(node.source(),
                      "language \"" + language + "\" is neither English nor Swedish");
      }
      a.swedish = language == "Swedish";
      return true;
    }
    if (key == "plant" || key == "start" || key == "task" || key == "goals") {
      known = true;
      if (!node.is_table()) return r.Fail(node.source(), key + " must be a [" + key + "] section");
      return true;
    }
    return true;
  });
  // Asked only after the root pass succeeded, so a misspelt key such as handin is reported as
  // unknown, with its line, before the missing one is.
  if (ok && !hasHandIn) ok = r.Fail(root.source(), "no hand_in (the file the student saves)");
  if (ok) {
    if (const toml::table* t = r.Section(root, "plant", false)) ok = ReadPlant(r, *t, a);
  }
  if (ok) {
    if (const toml::table* t = r.Section(root, "start", false)) ok = ReadStart(r, *t, a);
  }
  if (ok) {
    const toml::table* t = r.Section(root, "task", true);
    hasTask = t != nullptr;
    // When the section is missing, Section has already recorded the reason, so error is not empty.
    ok = hasTask && ReadTask(r, *t, a);
  }
  if (ok) {
    if (const toml::table* t = r.Section(root, "goals", false)) ok = ReadGoals(r, *t, a);
  }
  if (!ok) {
    error = r.error;
    return false;
  }
  // Done before any hashing, so leaving the title out gives the same plants as writing the hand-in
  // name as the title.
  if (a.title.empty()) a.title = a.handIn;
  a.path = name;
  // Derived from the speed, so it has to wait until [plant] has been read; without that section it
  // follows from the initial SimSpeed.
  a.plant.StepDivider = StepDividerFor(a.plant.SimSpeed);
  assignment = std::move(a);
  return true;
}

// Reads the file under the size limit and parses it. Messages carry the path as EchoText renders
// it, while the assignment keeps the real one.
bool ReadAssignment(const std::string& path, Assignment& assignment, std::string& error) {
  std::string text, reason;
  const std::string shown = EchoText(path);
  switch (ReadRegularFile(path, kAssignmentLimit, text, reason)) {
    case FileRead::kRead:
      break;
    case FileRead::kTooLong:
      error = shown + ": more than " + std::to_string(kAssignmentLimit) + " bytes";
      return false;
    case FileRead::kNotRegular:
      error = shown + ": not a regular file";
      return false;
    default:
      error = shown + ": " + reason;
      return false;
  }
  if (!ParseAssignment(text, shown, assignment, error)) return false;
  // ParseAssignment stored the rendered name here; later file access needs the path itself.
  assignment.path = path;
  return true;
}

// 64-bit FNV-1a: xor the byte in first, then multiply, with overflow wrapping as unsigned
// arithmetic does. A change to the steps or constants would alter the plants of all varied
// assignments.
std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    // Without the cast a char above 127 could be negative and sign-extend, flipping the upper bits
    // too, so names with non-ASCII letters would hash differently between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Maps the hash evenly onto 1 - vary up to 1 + vary. With vary 0.2 and u 0.75 the factor is 1 -
// 0.2 + 0.4 * 0.75 = 1.1.
double PlantFactor(const Assignment& a, std::string_view student, int i) {
  if (a.vary == 0.0) return 1.0;
  // The shift keeps the top 53 bits, as many as a double holds exactly, and the divisor is 2 to
  // the 53rd, so u is at least 0 and below 1.
  const double u =
      static_cast<double>(HashOf(a, student, VariedConstantName(i)) >> 11) / 9007199254740992.0;
  return 1.0 - a.vary + 2.0 * a.vary * u;
}

// Starts from the assignment's own constants and replaces the varied ones; the characteristic is
// the same for each student.
StudentPlant PlantOf(const Assignment& a, std::string_view student) {
  StudentPlant p;
  p.constants = a.plant;
  p.characteristic = a.characteristic;
  for (int i = 0; i < kVariedConstants; ++i) {
    const ConstantKey& c = kConstantKeys[i];
    p.factors[i] = PlantFactor(a, student, i);
    // Skips the rounding below as well: a constant of 1.125 stays as written instead of becoming
    // 1.13.
    if (a.vary == 0.0) continue;
    // Rounds to two decimals: 2.0 with factor 1.1234 gives 224.68, plus 0.5 and floored 225, so
    // 2.25.
    const double drawn = std::floor(100.0 * (a.plant.*c.member) * p.factors[i] + 0.5) / 100.0;
    // The factor can push a permitted constant past its limits, so it is clamped to the range the
    // parser enforces. Clamping after rounding keeps the final value inside.
    p.constants.*c.member = std::min(std::max(drawn, c.range.low), c.range.high);
  }
  return p;
}

// Computes the plant anew through PlantOf, so it shows the values that function gives for this
// spelling of the student's name; another spelling hashes to another plant when vary is not zero.
std::string PlantText(const Assignment& a, std::string_view student) {
  const StudentPlant p = PlantOf(a, student);
  std::string out = "The plant of " + std::string(student) + " in " + a.title +
                    " (for the teacher: the student is not to see it)\n";
  char line[160];
  std::snprintf(line, sizeof line, "%-32s%s\n", "characteristic",
                std::string(CharacteristicKey(p.characteristic)).c_str());
  out += line;
  for (const ConstantKey& c : kConstantKeys) {
    std::snprintf(line, sizeof line, "%-32s%g\n", c.name, p.constants.*c.member);
    out += line;
  }
  // These are the factors before rounding and clamping, so a constant above may differ slightly
  // from its base value times the factor, or more where a limit held it.
  for (int i = 0; i < kVariedConstants; ++i) {
    std::snprintf(line, sizeof line, "%-26s%.4f\n",
                  (std::string("factor of ") + kConstantKeys[i].name).c_str(), p.factors[i]);
    out += line;
  }
  return out;
}
