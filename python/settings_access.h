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
  const char* doc = "";

  bool Settable() const { return setting.has_value() || toggle.has_value(); }
};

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
