// The recovery file: a recording nobody saved outlives the program.
//
// While samples recorded since the last SAVE or GET are unsaved, the
// experiment (the record SAVE writes, archive/project_file.h) is kept in
// AUTOn.KDZ, an ordinary project file: the first n of 1..99 whose name is
// free (in any case) in the directory current when it is first written, the
// project's, or in the start directory when that one cannot take it. The
// name is chosen once per run and only ever replaces what this run wrote
// there itself: a file found in its place that holds anything else (the
// user's, another run's) is left alone and the next free name taken. A
// finished file takes a new name only while nothing stands there
// (WriteNewFile), so two programs never take the same one and no AUTOn.KDZ
// is ever less than whole.
//
// It is written when the program ends (RecoveryAtEnd, the platform's end
// hook; the end signals are held during that write), by the main loop once
// samples that are in no file have waited the interval of wall clock, so a
// crash loses at most that much recording, and before a GET replaces
// samples that are in no file. A SAVE removes it. A recording that cannot
// be kept anywhere says so in a message box (the first time the main loop's
// write fails, and at the end where a window shows it) and makes the run
// end with exit status 3.
//
// Owned here: the recovery file's path and what was last written to it, and
// the sample counts (datalogger/logger.h's SamplesRecorded) at the last SAVE or
// GET and at the last write.
#pragma once

#include <string>
#include <string_view>

constexpr double kRecoveryInterval = 60.0;  // seconds
constexpr int kRecoveryNames = 99;
// The exit status of a run whose recording could not be kept.
constexpr int kExitRecordingNotKept = 3;
// Names the environment variable that shortens the interval to its value in
// seconds (tests; docs/headless.md).
constexpr const char* kRecoveryIntervalVariable = "KORVIDAZ_RECOVERY_SECONDS";

// The interval in force: kRecoveryInterval unless the environment shortens it.
double RecoveryInterval();

// True while samples are in no file: the main loop reads the clock for
// RecoveryCheckpoint only then.
bool RecoveryPending();
// After each main-loop pass, with the platform's wall clock in seconds:
// writes once unwritten samples have waited the interval. A failure shows
// its message box once, and again only after a write has worked since.
void RecoveryCheckpoint(double now);
// When the program ends: writes if samples are unsaved, then its path on
// standard output. A recording that cannot be kept is one line on standard
// error, exit status 3, and a message box first when userSees (waiting for
// its OK). Runs once for the samples it found; a later call writes only what
// was recorded since.
void RecoveryAtEnd(bool userSees);
// Before a GET replaces the samples: keeps unsaved ones in the recovery
// file (its path on standard output), which stays as it is from then on (a
// later recording takes the next free name). True when the GET may go on:
// nothing was unsaved, they were kept, or, when they could not be, the
// message box said so and the user answered the question with OK.
bool RecoveryBeforeLoad();
// After SaveProject wrote the experiment to path (UTF-8, in the current
// directory): nothing is unsaved any more, and this run's recovery file goes.
// When path is the recovery file's own name (the user erased it and saved
// under it), the file is the user's from now on.
void RecoverySaved(const std::string& path);
// After LoadProject: the loaded experiment is in a file.
void RecoveryLoaded();
// After a project directory was entered: when it holds a recovery file that
// this run did not write, a message names the newest one, the first time
// this run enters that directory.
void RecoveryAnnounce();

// This run's recovery file, empty before the first write (tests).
const std::string& RecoveryPath();
// As at the start of a run, with what was recorded so far counted as saved
// (tests).
void RecoveryReset();
// The name for n, "AUTOn.KDZ".
std::string RecoveryName(int n);
