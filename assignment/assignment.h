// An assignment: what a teacher hands a class in one TOML file (the plant,
// the start values, the task and its goals), and the plant each student gets
// from it.
//
// The file's keys are the Python module's attribute names. ReadAssignment
// refuses an unknown key, a value of the wrong type or out of its range, and
// a file without `hand_in` or `[task]`, with "FILE:LINE: reason"; nothing of
// a refused file is used. Reads no program-wide state: the program above
// applies the plant and the start values, the grader reads the goals.
//
// A student's plant. Each varied constant (tank_volume, valve_time_constant,
// gauge_time_constant) is the assignment's value times a factor in
// [1 - vary, 1 + vary], drawn from the student's name by FNV-1a 64 of
//   title "\n" hand_in "\n" student "\n" key
// (UTF-8 bytes, the key the constant's name): u = (hash >> 11) / 2^53,
// factor = 1 - vary + 2 vary u, and the value floor(100 value + 0.5) / 100
// kept within the constant's limits. The browser page and the Python module
// compute the same; docs/teaching.md states it for anyone who writes it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/model.h"

enum class TaskKind { kSetpointStep, kDisturbance };

// The goals a task may set, in the file's order of description; a goal is
// met when its figure is at most its value.
enum class GoalKind {
  kRiseTime,       // s
  kOvershoot,      // % of the step; a disturbance's peak deviation, %
  kSettlingTime,   // s; a disturbance's recovery time
  kOffset,         // |%|
  kIae,            // % s
  kPeakDeviation,  // disturbance, %
  kRecoveryTime,   // disturbance, s
};
constexpr int kGoalKinds = 7;

struct Goal {
  GoalKind kind;
  double limit;
};

// The file's name for a goal ("settling_time").
std::string_view GoalName(GoalKind kind);

// A start value, applied through the panels' own setting of that name (the
// state file's: "Setpoint", "AutoMode").
struct StartValue {
  std::string stateName;
  double number = 0.0;
  bool flag = false;
  bool isFlag = false;
};

struct Assignment {
  std::string path;  // as given, for messages
  std::string title, handIn;
  bool swedish = false;  // `language`: the feedback's and the report's
  // The plant as the file sets it; the unset constants keep the start values.
  SystemConstants plant = kStartConstants;
  ValveCharacteristic characteristic;
  double vary = 0.0;
  bool hidden = false, locked = false;
  std::vector<StartValue> start;  // in the file's order
  TaskKind kind = TaskKind::kSetpointStep;
  double step = 10.0;       // %: the setpoint step; a disturbance's outlet change, at least
  std::vector<Goal> goals;  // in the file's order
};

// Reads and checks the file. False with "FILE:LINE: reason" (FILE as given,
// echoed for a terminal) and assignment untouched.
bool ReadAssignment(const std::string& path, Assignment& assignment, std::string& error);
// The same on the file's text; name stands for the file in the messages.
bool ParseAssignment(std::string_view text, const std::string& name, Assignment& assignment,
                     std::string& error);

// The varied constants, in the order the hash draws them.
constexpr int kVariedConstants = 3;
struct StudentPlant {
  SystemConstants constants;
  ValveCharacteristic characteristic;
  double factors[kVariedConstants] = {1.0, 1.0, 1.0};
};
// The key of each varied constant ("tank_volume", ...).
std::string_view VariedConstantName(int i);

std::uint64_t Fnv1a64(std::string_view bytes);
// The factor of varied constant i for student (1.0 when vary is 0).
double PlantFactor(const Assignment& assignment, std::string_view student, int i);
StudentPlant PlantOf(const Assignment& assignment, std::string_view student);

// The plant as the teacher reads it (--plant-of): one item a line, saying it
// is that student's and not to be handed out.
std::string PlantText(const Assignment& assignment, std::string_view student);
// The characteristic's file name ("equal-percentage").
std::string_view CharacteristicKey(const ValveCharacteristic& characteristic);
