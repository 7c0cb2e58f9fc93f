// A run under an assignment (--assignment FILE): the file read before the
// screen opens, then, once the project name is chosen, the student's plant
// and the start values applied, the system panel guarded as the file says,
// and the task shown (a box at the start, and in HELP); PRINT's figures
// page adds the graded figures against the goals.
//
// Owns the run's assignment. The panels learn only "hidden" and "locked"
// (SystemGuard, panels/system_panel.h); the task's texts go to HELP through
// HelpTaskLines (app/screens.h).
#pragma once

#include <string>

// Reads the --assignment file, if path is not empty. False (the line
// printed on standard error) for a file that cannot be used: the program
// then ends with exit code 2 before anything is drawn.
bool ReadRunAssignment(const std::string& path);

// After the project selection: the plant of ProjectName (the name as the
// file system holds it), the start values as the panels' buttons would set
// them, the guard, the task box. Does nothing without an assignment.
void StartAssignment();
