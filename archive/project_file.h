// Project files: one experiment in one 48045-byte record, no header, no
// version, no checksum, so files move between machines as they are.
//
// The record (all multi-byte values little-endian):
//   0     1  CharLinear        1 = linear valve characteristic, else 0
//   1     1  CharEqualPercent
//   2     1  CharQuickOpening
//   3     6  SampleTime             Real48
//   9     6  SimSpeed               Real48, %
//   15    6  StepDivider            Real48, stored, not recomputed
//   21    6  ControllerTimeConstant Real48, simulation steps
//   27    6  GaugeTimeConstant      Real48
//   33    6  ValveTimeConstant      Real48
//   39    6  TankVolume             Real48
//   45 48000 LogBuffer, channel-major: sample k of channel c at
//            45 + 6000 (c - 1) + 2 (k - 1), signed 16 bits
// It holds neither the controller's settings nor the plant's state, the tape
// position, the plotter settings or any name.
//
// Two layers. The format (Real48, ProjectRecord, Encode/Decode) touches no
// program state and no screen: tools and tests use it on bytes. The operations (OpenProjectFile,
// LoadProject, SaveProject) move a record between a file in the current
// directory and the program state; the file archive calls them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "simulation/model.h"
#include "ui/files.h"
#include "ui/text.h"

struct DirectoryEntry;  // ui/services.h

// ---- Real48: the file's 6-byte real ----
// Byte 0 the exponent e with bias 129; bytes 1..5 the 39-bit fraction f, least
// significant byte first, its top 7 bits in byte 5 under the sign bit (bit 7
// of byte 5, 1 = negative). Value (-1)^s 2^(e - 129) (1 + f / 2^39), and 0
// whenever e is 0, whatever the other bytes hold. No infinities, no NaN.
constexpr std::size_t kReal48Size = 6;
using Real48 = std::array<std::uint8_t, kReal48Size>;

// Exact for every value a Real48 holds, rounded to nearest (halves away from
// zero) otherwise. 0, NaN and anything smaller in magnitude than the smallest
// Real48 (2^-128) become six zero bytes; beyond the largest (just under
// 2^127), infinities included, the largest of that sign.
Real48 ToReal48(double value);
// Exact: a double holds every Real48.
double FromReal48(const Real48& bytes);

// ---- the record ----
// A project file's name ends in this, matched in any case.
constexpr std::string_view kProjectExtension = ".KDZ";
constexpr std::size_t kProjectRecordSize = 48045;
constexpr int kProjectChannels = 8;
constexpr int kProjectSamples = 3000;

struct ProjectRecord {
  // The three flag bytes as stored; the program writes exactly one 1.
  std::uint8_t CharLinear = 1;
  std::uint8_t CharEqualPercent = 0;
  std::uint8_t CharQuickOpening = 0;
  double SampleTime = kStartConstants.SampleTime;
  double SimSpeed = kStartConstants.SimSpeed;
  double StepDivider = kStartConstants.StepDivider;
  double ControllerTimeConstant = kStartConstants.ControllerTimeConstant;
  double GaugeTimeConstant = kStartConstants.GaugeTimeConstant;
  double ValveTimeConstant = kStartConstants.ValveTimeConstant;
  double TankVolume = kStartConstants.TankVolume;
  // Channel c's sample k at [c - 1][k - 1]; the channels are Setpoint,
  // TankLevel, GaugeOutput, ControlError, ControllerOutput, InflowRate,
  // OutletValveOpening, OutflowRate, each value × 3.
  std::int16_t LogBuffer[kProjectChannels][kProjectSamples] = {};
};

// The 48045 bytes of the record.
std::string EncodeProjectRecord(const ProjectRecord& record);
// Fills record from the first 48045 bytes; bytes beyond one record are
// ignored. False, with record unchanged and a sentence in error, when bytes
// hold less than one record.
bool DecodeProjectRecord(std::string_view bytes, ProjectRecord& record, std::string& error);

// The record from the program state (the logger's buffer, the system
// constants and the characteristic), and back. Both mend what the panels
// would never allow (MendSystemConstants: a divisor below 1.0, a SampleTime
// or StepDivider beyond the panel's limits, no characteristic or several),
// so that a file written holds exactly one characteristic flag and a loaded
// one cannot stall the loop. RecordToState also sets TapePosition to 3000
// and is true when it mended a value.
void RecordFromState(ProjectRecord& record);
bool RecordToState(const ProjectRecord& record);
// The system constants and characteristic flags of a record as stored, not
// mended (the command-line tools show a file as it is).
SystemConstants RecordConstants(const ProjectRecord& record);
ValveCharacteristic RecordCharacteristic(const ProjectRecord& record);

// A whole file as one project record, or false with the reason ("cannot read
// it: ...", "not a project file: ..."): the classroom commands, the grader
// and the Python module's load read a file given by path this way.
bool ReadRecording(const std::string& path, ProjectRecord& record, std::string& error);

// ---- the operations on the current directory ----
enum class EntrySearch { kFound, kNone, kFailed };
// Looks up name (UTF-8, no wildcards) in the current directory, its
// extension in any case: the exact spelling first, else the first the search
// returns; directories are skipped when filesOnly. kFailed when the directory
// cannot be read.
EntrySearch FindEntry(const std::string& name, bool filesOnly, DirectoryEntry& found);
// Looks for an entry of any kind whose whole name is name (UTF-8, with its
// extension) when case is ignored, as a file system that ignores case would
// take it: SAVE never writes beside such an entry.
EntrySearch FindEntryAnyCase(const std::string& name, DirectoryEntry& found);
// The MessageBox of a failing file or directory operation: what failed (a
// catalogue text ending in " : ") followed by the name (code page 437),
// a long name (a path) shortened in its middle to fit the screen.
void ReportFileFailure(std::string_view what, std::string_view name);

// A project file from its open to its load. Only the open fills it.
struct ProjectFile {
  Text<255> name;     // as typed, with its extension: code page 437, for messages
  std::string path;   // the entry found, UTF-8 as the file system holds it
  std::string bytes;  // the first record's worth of the file
  bool readFailed = false;
};

// Looks up name (code page 437, with its extension, no directory; already
// cleaned, so it holds no search wildcards) in the current directory, the
// extension in any case, an exact match first; reads up to one record of
// it. False only when there is no such file (or it is a directory, or it
// went between the search and the read): the caller says so. A file that is
// there but cannot be read, or is no regular file (a FIFO, a device: never
// opened), gives true, and LoadProject reports it.
bool OpenProjectFile(ProjectFile& file, std::string_view name);
// Puts the opened record into the program state: the logger's buffer, the
// characteristic and the system constants, TapePosition 3000 and the tape
// panel's POS readout when that panel is open. Nothing else is redrawn.
// Samples that are in no file are kept in the recovery file first
// (archive/recovery.h); when they cannot be and the user does not go on,
// nothing changes and the result is false. A
// value the load had to mend is said in a MessageBox naming the file. A
// file that could not be read, or is shorter than one record, changes
// nothing and is reported in a MessageBox naming it; false then.
bool LoadProject(ProjectFile& file);
// Writes the record of the program state to name (code page 437, with its
// extension) in the current directory, through the atomic writer, as a new
// file: what stands at that name by then (another program's save) is never
// replaced but answered "A file with that name already exists !". A failure
// is reported in a MessageBox naming the file and the system's reason, and
// leaves no partial file; false then.
bool SaveProject(std::string_view name);

// Who hears of each load and save that worked: the recovery file
// (archive/recovery.h's RecoveryLoaded and RecoverySaved), wired in by the
// program, so that this module need not know it. Either may be null.
struct ProjectFileWatch {
  // Before a load replaces the samples; false: the load does not go on.
  bool (*beforeLoad)() = nullptr;
  void (*loaded)() = nullptr;                        // after LoadProject
  void (*saved)(const std::string& path) = nullptr;  // after SaveProject, its UTF-8 path
};
void WatchProjectFiles(const ProjectFileWatch& watch);
