// The recovery file: a recording nobody saved outlives the program.
//
// While samples recorded since the last SAVE or GET are unsaved, the
// experiment (the record SAVE writes, archive/project_file.h) is kept in
// AUTOn.KDZ, an ordinary project file: the first n of 1..99 whose name is
// free (in any case) in the directory current when it is first written, the
// project's. The name is chosen once per run and only
// ever replaces what this run wrote there itself: a file found in its place
// that holds anything else (the user's, another run's) is left alone and
// the next free name taken. A name is claimed by creating the file
// exclusively, so two programs never take the same one.
//
// It is written through the atomic writer when the program ends
// (RecoveryAtEnd, the platform's end hook), and by the main loop once
// samples that are in no file have waited kRecoveryInterval seconds of wall
// clock, so a crash loses at most that much recording. A SAVE removes it.
//
// Owned here: the recovery file's path and what was last written to it, and
// the sample counts (datalogger/logger.h's SamplesRecorded) at the last SAVE or
// GET and at the last write.
#pragma once

#include <string>
#include <string_view>

constexpr double kRecoveryInterval = 60.0;  // seconds
constexpr int kRecoveryNames = 99;

// After each main-loop pass, with the platform's wall clock in seconds:
// writes once unwritten samples have waited the interval. A failure shows
// its message box once, and again only after a write has worked since.
void RecoveryCheckpoint(double now);
// When the program ends: writes if samples are unsaved, then its path on
// standard output; a failure is one line on standard error. Never waits for
// input.
void RecoveryAtEnd();
// After SaveProject wrote the experiment to path (UTF-8, in the current
// directory): nothing is unsaved any more, and this run's recovery file goes.
// When path is the recovery file's own name (the user erased it and saved
// under it), the file is the user's from now on.
void RecoverySaved(const std::string& path);
// After LoadProject: the loaded experiment is in a file. The recovery file
// stays: it may hold the only copy of what was there before.
void RecoveryLoaded();

// This run's recovery file, empty before the first write (tests).
const std::string& RecoveryPath();
// As at the start of a run, with what was recorded so far counted as saved
// (tests).
void RecoveryReset();
// The name for n, "AUTOn.KDZ".
std::string RecoveryName(int n);
