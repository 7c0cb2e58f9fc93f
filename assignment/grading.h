// Grading a hand-in: the file found in the student's folder, made on that
// student's plant, a real experiment on it, and the task's response measured
// with the program's own step figures against the goals.
//
// Reads no program-wide state and writes nothing: a class is graded on all
// cores (GradeClass), and the outputs are written by assignment/grade_report.
// Reasons are English, whatever the program's language: scripts read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/sample_block.h"
#include "assignment/assignment.h"

enum class GradeStatus { kGraded, kMissing, kUnreadable, kOtherPlant, kNotGenuine, kNoStep };
// grades.csv's word for it ("other-plant").
const char* StatusWord(GradeStatus status);

// The graded response's figures. For a disturbance, overshoot holds the
// peak deviation and settling the recovery time to the band; rise is unset.
struct ResponseFigures {
  bool found = false;
  std::string why;                  // when not found
  int stepIndex = 0, endIndex = 0;  // the stretch measured
  double setpoint = 0.0;            // after the step, %
  double band = 0.0;                // % either side of the setpoint
  bool hasRise = false, settled = false;
  double rise = 0.0, overshoot = 0.0, settling = 0.0, offset = 0.0, iae = 0.0;
};

// The task's response in samples 1..length, seconds apart: the last setpoint
// step of the task's size (or the last step of the outlet valve) made in AUTO.
ResponseFigures GradedResponse(const Assignment& assignment, const SampleBlock& samples, int length,
                               double seconds);

// A goal's figure; false when the response gives none (not settled).
bool GoalFigure(const ResponseFigures& figures, GoalKind kind, double& value);
// Each goal of the assignment met, in its order.
std::vector<bool> GoalsMet(const Assignment& assignment, const ResponseFigures& figures);

// The stretch drawn in the report's thumbnail: level and setpoint counts.
struct ResponseTrace {
  std::vector<std::int16_t> level, setpoint;
  double seconds = 0.0;  // between two points
};

struct GradeRow {
  std::string student;  // the folder's name (UTF-8)
  std::string file;     // the hand-in's name as found, or as expected when missing
  GradeStatus status = GradeStatus::kMissing;
  std::string reason;
  ResponseFigures figures;
  std::vector<bool> met;
  int metCount = 0;
  ResponseTrace trace;
};

// One student's folder (a path) under the student's name.
GradeRow GradeStudent(const Assignment& assignment, const std::string& folder,
                      const std::string& student);

// Every folder of dir but skip (a path naming the report's folder, or
// empty) and hidden ones, graded on threads (0: every core), sorted by
// student (bytewise). False with the reason when dir cannot be read.
bool GradeClass(const Assignment& assignment, const std::string& dir, const std::string& skip,
                std::vector<GradeRow>& rows, std::string& error, unsigned threads = 0);
