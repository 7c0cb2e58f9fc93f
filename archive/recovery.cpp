#include "archive/recovery.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/project_file.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "ui/files.h"
#include "ui/services.h"

namespace {

constexpr std::string_view kRecoveryPattern = "AUTO*.KDZ";

struct Recovery {
  std::string directory;        // fixed by the first write that worked
  std::string path;             // empty while no name is this run's
  std::string written;          // what this run last put there
  std::uint64_t savedAt = 0;    // SamplesRecorded at the last SAVE or GET
  std::uint64_t writtenAt = 0;  // and at the last write here
  bool waiting = false;         // unwritten samples, since waitingSince
  double waitingSince = 0.0;
  bool failureShown = false;
};
Recovery recovery;

bool Unsaved() { return SamplesRecorded != recovery.savedAt; }

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

enum class Place { kAbsent, kOurs, kTaken };

// What stands at path now, against what this run last wrote there. What
// cannot be read cannot be told from a user's file, and is left alone.
Place Inspect(const std::string& path) {
  std::string bytes, reason;
  switch (ReadRegularFile(path, kProjectRecordSize + 1, bytes, reason)) {
    case FileRead::kNoFile:
      return Place::kAbsent;
    case FileRead::kRead:
      return bytes == recovery.written ? Place::kOurs : Place::kTaken;
    case FileRead::kTooLong:
    case FileRead::kNotRegular:
    case FileRead::kCannotRead:
      break;
  }
  return Place::kTaken;
}

// Creates the first free name of directory as an empty file of this run.
// False with the reason, and in path the name that failed (the pattern when
// every name is taken). A directory that cannot be listed (write-only) still
// refuses a name that is there through the exclusive creation.
bool ClaimName(const std::string& directory, std::string& path, std::string& error) {
  std::vector<DirectoryEntry> entries;
  std::string unlisted;
  SearchDirectoryIn(directory, "*.*", entries, unlisted);
  for (int n = 1; n <= kRecoveryNames; ++n) {
    const std::string name = RecoveryName(n);
    // Never beside a name that differs only in case, as SAVE.
    bool listed = false;
    for (const DirectoryEntry& entry : entries)
      listed = listed || SameNameAnyCase(entry.name, name);
    if (listed) continue;
    path = Join(directory, name);
    switch (CreateNewFile(path, error)) {
      case NewFile::kCreated:
        return true;
      case NewFile::kExists:
        continue;
      case NewFile::kFailed:
        return false;
    }
  }
  path = Join(directory, kRecoveryPattern);
  error =
      "every name from " + RecoveryName(1) + " to " + RecoveryName(kRecoveryNames) + " is taken";
  return false;
}

// The experiment into this run's recovery file, a name claimed first when
// none is held or the one held has been taken over. False with what failed.
bool WriteRecovery(std::string& failed, std::string& error) {
  Recovery& r = recovery;
  ProjectRecord record;
  RecordFromState(record);
  const std::string bytes = EncodeProjectRecord(record);
  bool claimed = false;
  if (!r.path.empty()) {
    switch (Inspect(r.path)) {
      case Place::kOurs:
        break;
      case Place::kTaken:
        r.path.clear();
        break;
      case Place::kAbsent:  // erased, or removed by a SAVE: the name is still ours
        switch (CreateNewFile(r.path, error)) {
          case NewFile::kCreated:
            claimed = true;
            break;
          case NewFile::kExists:
            r.path.clear();
            break;
          case NewFile::kFailed:
            failed = r.path;
            return false;
        }
        break;
    }
  }
  if (r.path.empty()) {
    std::string directory = r.directory;
    if (directory.empty() && !ReadCurrentDirectory(directory, error)) {
      failed = RecoveryName(1);
      return false;
    }
    if (!ClaimName(directory, r.path, error)) {
      failed = r.path;
      r.path.clear();
      return false;
    }
    claimed = true;
  }
  if (!WriteBytesToFile(r.path, bytes, error)) {
    failed = r.path;
    std::string ignored;
    if (claimed) DeleteFile(r.path, ignored);  // nothing of ours left half-made
    if (r.directory.empty()) r.path.clear();   // the next try may be in another project
    return false;
  }
  r.directory = r.path.substr(0, r.path.rfind('/'));
  if (r.directory.empty()) r.directory = "/";
  r.written = bytes;
  r.writtenAt = SamplesRecorded;
  return true;
}

}  // namespace

std::string RecoveryName(int n) {
  std::string name = "AUTO" + std::to_string(n);
  name.append(kProjectExtension);
  return name;
}

void RecoveryCheckpoint(double now) {
  Recovery& r = recovery;
  if (!Unsaved() || SamplesRecorded == r.writtenAt) {
    r.waiting = false;
    return;
  }
  if (!r.waiting) {
    r.waiting = true;
    r.waitingSince = now;
    return;
  }
  if (now - r.waitingSince < kRecoveryInterval) return;
  r.waitingSince = now;  // whatever comes of this one, the next try is an interval away
  std::string failed, error;
  if (WriteRecovery(failed, error)) {
    r.failureShown = false;
    r.waiting = false;
    return;
  }
  if (r.failureShown) return;
  r.failureShown = true;
  ReportFileFailure(TxtRecoveryNotWritten, Utf8ToCp437Lossy(BaseName(failed)));
}

void RecoveryAtEnd() {
  if (!Unsaved()) return;
  std::string failed, error;
  if (WriteRecovery(failed, error)) {
    PrintPathLine(recovery.path);
  } else {
    // Its name in the project directory: a whole path would be cut short.
    std::fprintf(stderr, "korvidaz: recovery file %s not written: %s\n",
                 EchoText(BaseName(failed)).c_str(), error.c_str());
  }
}

void RecoverySaved(const std::string& path) {
  Recovery& r = recovery;
  r.savedAt = SamplesRecorded;
  r.waiting = false;
  if (r.path.empty()) return;
  std::string here, error;
  if (ReadCurrentDirectory(here, error) && Join(here, path) == r.path) {
    r.path.clear();  // saved under the recovery file's name: the user's file now
    return;
  }
  if (Inspect(r.path) != Place::kOurs) return;
  if (!DeleteFile(r.path, error)) {
    ReportFileFailure(TxtCannotEraseFile, Utf8ToCp437Lossy(BaseName(r.path)));
  }
}

void RecoveryLoaded() {
  recovery.savedAt = SamplesRecorded;
  recovery.waiting = false;
}

const std::string& RecoveryPath() { return recovery.path; }

void RecoveryReset() {
  recovery = Recovery{};
  recovery.savedAt = recovery.writtenAt = SamplesRecorded;
}
