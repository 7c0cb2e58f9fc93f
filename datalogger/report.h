// The experiment report: the parameters of the run as 29 printed lines, the
// newest stretch of the recorded curves as a screen copy, and the figures of
// that stretch's step response (analysis/step_response.h).
//
// No state of its own. Reads LogBuffer, TapePosition, ChannelSetup's zero and
// enabled fields and ZoomFactor (datalogger/logger.h), the system constants and
// the controller settings (simulation/model.h) and the report texts of the
// catalogue. The PRINT command runs DrawReportGrid and PrintReport, then
// waits for the user and redraws the logger screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/printer.h"
#include "ui/services.h"

// Clears the whole screen and draws the report's grid: the plotter's grid
// lines in light grey (7), axes and labels in white (15), the plot area
// left black. Hides the cursor while it draws.
void DrawReportGrid();

// The tape ends where logging/logger.h's TapeEnd says (a loaded recording at
// its recorded end). With fewer than 600 × ZoomFactor samples on the tape shows "tape to short"
// and prints nothing. Otherwise draws the newest 600 columns of the enabled
// channels in white, sends the text lines, writes the picture's title and
// the prompt on the screen and sends the screen copy and the figures of the
// stretch drawn, each part followed by a form feed and CR LF; the printer
// writes the PDF (its path on standard output) and the --printer stream,
// which ends with the second form feed (the figures are the PDF's alone). A
// part that cannot be written is named in a message box; the program goes on
// either way. Draws without hiding the cursor. projectName is code page 437.
void PrintReport(std::string_view projectName);

// The 29 printed lines for the state as it stands, each ending in CR LF,
// code page 437.
std::string ReportText(std::string_view projectName);

// "<project>-report-<YYYYMMDD-HHMMSS>.pdf", code page 437.
std::string ReportDocumentName(std::string_view projectName, const CalendarTime& when);

// The first sample of the report picture for a tape position and zoom, or 0
// when the tape is too short for it.
int ReportFirstSample(int tapePosition, int zoom);
// The last sample the picture from first reaches (its last column), not
// beyond the recorded part before tapePosition.
int ReportLastSample(int first, int tapePosition, int zoom);

// The third page: a title line with projectName (code page 437), a blank
// line and the figures of samples first..last, each line ending in CR LF.
// Then, when ReportGoalLines is set (the program sets it while an
// assignment's goals apply), a blank line and the lines it gives for the
// same samples.
std::string ReportFiguresText(std::string_view projectName, int first, int last);
extern std::vector<std::string> (*ReportGoalLines)(int first, int last);
