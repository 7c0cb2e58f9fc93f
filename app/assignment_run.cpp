/*
 * Starts a run under an assignment in two steps that share one file-local assignment.
 * ReadRunAssignment loads it; StartAssignment, called once the project name is chosen, replaces
 * the shared constants and characteristic with that student's plant, applies the start values,
 * sets the panel guard and passes task and goal lines to HELP and the report.
 */
#include "app/assignment_run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "app/help_about.h"
#include "app/settings.h"
#include "archive/file_archive.h"
#include "assignment/assignment.h"
#include "assignment/grade_report.h"
#include "assignment/grading.h"
#include "datalogger/logger.h"
#include "datalogger/report.h"
#include "panels/system_panel.h"

namespace {

// Set only after a successful read; until then StartAssignment does nothing.
bool active = false;
Assignment RunAssignment;

// The task lines fit the HELP box on the screen.
constexpr std::size_t kTaskColumns = 60;

// The first index is ignored: grading depends on last alone. When no response is found, the reason
// follows the title in place of the goals.
std::vector<std::string> GoalLinesOfTape(int /*first*/, int last) {
  const ResponseFigures f =
      GradedResponse(RunAssignment, LogBuffer, last, SecondsPerSample(Constants));
  std::vector<std::string> lines{Utf8ToCp437Lossy(RunAssignment.title)};
  if (!f.found) {
    lines.push_back(f.why);
    return lines;
  }
  for (const std::string& line : GoalLines(RunAssignment, f)) lines.push_back(line);
  return lines;
}

// Entries keep the file's order within each pass; a name that is not found is skipped.
void ApplyStartValues() {
  // The numbers first: OUT is refused once AUTO is on.
  for (const bool flags : {false, true}) {
    for (const StartValue& v : RunAssignment.start) {
      if (v.isFlag != flags) continue;
      if (v.isFlag) {
        if (const auto which = FindSwitch(v.stateName)) ApplySwitch(*which, v.flag);
      } else if (const auto setting = FindSetting(v.stateName)) {
        ApplySetting(*setting, v.number);
      }
    }
  }
}

}  // namespace

bool ReadRunAssignment(const std::string& path) {
  if (path.empty()) return true;
  std::string error;
  if (!ReadAssignment(path, RunAssignment, error)) {
    std::fprintf(stderr, "korvidaz: %s\n", error.c_str());
    return false;
  }
  active = true;
  return true;
}

void StartAssignment() {
  if (!active) return;
  // The plant is derived from the UTF-8 form of the name, so the code page 437 text is converted
  // first.
  const StudentPlant plant = PlantOf(RunAssignment, Cp437ToUtf8(ProjectName.View()));
  Constants = plant.constants;
  Characteristic = plant.characteristic;
  ShowSystemConstants(SystemPanel);
  ApplyStartValues();
  SystemGuard.hidden = RunAssignment.hidden;
  SystemGuard.locked = RunAssignment.locked;
  HelpTaskLines = TaskLines(RunAssignment, kTaskColumns);
  ReportGoalLines = GoalLinesOfTape;
  TaskBox(HelpTaskLines);
}
