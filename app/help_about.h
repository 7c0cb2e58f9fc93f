// The help box and the about box, which ABOUT and HELP on the title bar open
// on either screen: modal boxes over the middle of the screen, closed by a
// left click; what they covered is put back.
#pragma once

#include <string>
#include <vector>

// HELP shows HelpTaskLines below its own lines.
void HelpBox();
void AboutBox();
// The assignment's task (code page 437 lines) under its title, at the start.
void TaskBox(const std::vector<std::string>& lines);
// The task as HELP shows it; empty without an assignment (app/assignment_run).
extern std::vector<std::string> HelpTaskLines;
// The about box's two tones.
void Beep();
