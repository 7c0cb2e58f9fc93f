// What the grader writes for the teacher: grades.csv (one row a student,
// RFC 4180), report.html (one self-contained page: the class table, a
// thumbnail of each graded response, the spread of overshoot and settling
// time) and feedback/<student>.txt (the figures against the goals, with
// advice for each goal missed, in the assignment's language).
//
// The texts of the CSV and the status words are English (scripts read
// them); the feedback and the report's headings follow the assignment's
// `language`, from the text catalogue, which these calls fill for it.
#pragma once

#include <string>
#include <vector>

#include "assignment/assignment.h"
#include "assignment/grading.h"

// The CSV's header: the fixed columns, met_<goal> for each goal, met, goals.
std::string GradesCsv(const Assignment& assignment, const std::vector<GradeRow>& rows);
std::string ReportHtml(const Assignment& assignment, const std::vector<GradeRow>& rows);
// UTF-8 text.
std::string FeedbackText(const Assignment& assignment, const GradeRow& row);

// The figures of a response against the goals, one line a goal, in the
// catalogue's language (code page 437): "overshoot 4.2 % (at most 10 %): met".
// The report's figures page and --analyse --assignment print these.
std::vector<std::string> GoalLines(const Assignment& assignment, const ResponseFigures& figures);
// The task and its goals as the student reads them at the start and in
// HELP (code page 437, lines of at most width characters): the title as
// written, the task, each goal, the hand-in's name.
std::vector<std::string> TaskLines(const Assignment& assignment, std::size_t width);

// Writes the three into dir (made when missing; feedback/ inside it).
// False with the reason naming what could not be written.
bool WriteGradeOutputs(const Assignment& assignment, const std::vector<GradeRow>& rows,
                       const std::string& dir, std::string& error);
