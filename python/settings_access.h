// The simulation's attributes: each state-file value of the model, the
// counts and the logger, its snake_case name, where a simulation's copy holds
// it, and, for those a user sets on the panels, the panels' own setting
// (app/settings.h) that checks and applies it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/settings.h"
#include "python/core_state.h"

enum class FieldKind { kReal, kFlag, kInt16, kCount };

struct Field {
  const char* python;  // the state file's name in snake_case: tank_level
  FieldKind kind;
  double* (*real)(CoreState&) = nullptr;
  bool* (*flag)(CoreState&) = nullptr;
  std::int16_t* (*int16)(CoreState&) = nullptr;
  std::uint64_t* (*count)(CoreState&) = nullptr;
  std::optional<Setting> setting;
  std::optional<Switch> toggle;
  // A value of the state that no panel sets, written as it stands within
  // its physical range (both ends allowed; an unbounded one only finite), as
  // a scenario's starting point. A flag of this kind takes either value.
  bool direct = false;
  SettingRange range{0.0, 0.0};
  const char* doc = "";

  bool Settable() const { return setting.has_value() || toggle.has_value() || direct; }
  // Set on the panels, through the program's own functions.
  bool ThroughPanels() const { return setting.has_value() || toggle.has_value(); }
};

// Where a field goes when several are applied at once, whatever order they
// were given in: the state's flags first (the tape's end ahead of its RUN),
// then the switches, as a user flips a switch before typing what it allows
// (OUT only in manual), then the rest in the state file's order (the speed
// ahead of the step divider it sets).
int ApplyRank(const Field& field);

struct AttributeValue {
  double number = 0.0;
  bool flag = false;
};

// In the state file's order.
std::span<const Field> Fields();
// By its Python name; nullptr when there is none.
const Field* FieldNamed(const std::string& python);

// Checks and applies a settable field's value to the program-wide state (a
// simulation's copy installed), as the panel's button would. False with the
// reason, the range named, and nothing changed when it is refused.
bool ApplySetting(const Field& field, const AttributeValue& value, std::string& error);
// The same for a direct field, on a simulation's copy.
bool ApplyDirect(const Field& field, const AttributeValue& value, CoreState& state,
                 std::string& error);
