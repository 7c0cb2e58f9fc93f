#include "archive/recovery.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "archive/project_file.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "ui/dialogs.h"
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
  bool ended = false;  // the end ran, for endedAt samples
  std::uint64_t endedAt = 0;
  std::set<std::string> ours;       // every file this run kept
  std::set<std::string> announced;  // the directories told of a kept one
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

std::string DirectoryOf(const std::string& path) {
  const std::string directory = path.substr(0, path.rfind('/'));
  return directory.empty() ? "/" : directory;
}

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

// The n of a recovery file's name, 0 for any other name.
int RecoveryNumber(std::string_view name) {
  for (int n = 1; n <= kRecoveryNames; ++n) {
    if (SameNameAnyCase(name, RecoveryName(n))) return n;
  }
  return 0;
}

// Publishes bytes under the first free name of directory. False with the
// reason, and in path the name that failed (the pattern when every name is
// taken). A directory that cannot be listed (write-only) still refuses a
// name that is there when the file is published.
bool PublishIn(const std::string& directory, const std::string& bytes, std::string& path,
               std::string& error) {
  std::vector<DirectoryEntry> entries;
  std::string unlisted;
  SearchDirectoryIn(directory, "*.*", entries, unlisted);
  std::vector<std::string> names;
  for (int n = 1; n <= kRecoveryNames; ++n) {
    const std::string name = RecoveryName(n);
    // Never beside a name that differs only in case, as SAVE.
    bool listed = false;
    for (const DirectoryEntry& entry : entries)
      listed = listed || SameNameAnyCase(entry.name, name);
    if (!listed) names.push_back(Join(directory, name));
  }
  std::size_t chosen = 0;
  switch (WriteNewFile(names, {bytes}, chosen, error)) {
    case NewFile::kCreated:
      path = names[chosen];
      return true;
    case NewFile::kFailed:
      path = names.front();
      return false;
    case NewFile::kExists:
      break;
  }
  path = Join(directory, kRecoveryPattern);
  error =
      "every name from " + RecoveryName(1) + " to " + RecoveryName(kRecoveryNames) + " is taken";
  return false;
}

// The experiment into this run's recovery file: the name held, else the
// first free one of the project directory, and when that fails a free one
// of the start directory. False with what failed first and why.
bool WriteRecovery(std::string& failed, std::string& error) {
  Recovery& r = recovery;
  ProjectRecord record;
  RecordFromState(record);
  const std::string bytes = EncodeProjectRecord(record);
  std::string tried;  // the directory that failed
  bool ok = false;
  if (!r.path.empty()) {
    switch (Inspect(r.path)) {
      case Place::kOurs:
        ok = WriteBytesToFile(r.path, bytes, error);
        break;
      case Place::kAbsent:  // erased, or removed by a SAVE: the name is still ours
        switch (WriteNewFile(r.path, bytes, error)) {
          case NewFile::kCreated:
            ok = true;
            break;
          case NewFile::kExists:
            r.path.clear();
            break;
          case NewFile::kFailed:
            break;
        }
        break;
      case Place::kTaken:
        r.path.clear();
        break;
    }
    if (!ok && !r.path.empty()) {
      failed = r.path;
      tried = DirectoryOf(r.path);
    }
  }
  if (!ok && tried.empty()) {
    std::string directory = r.directory;
    if (directory.empty() && !ReadCurrentDirectory(directory, error)) {
      failed = RecoveryName(1);
      tried = "?";  // gone: no directory of that name
    } else {
      ok = PublishIn(directory, bytes, r.path, error);
      if (!ok) {
        failed = r.path;
        tried = directory;
      }
    }
  }
  const std::string& start = PlatformStartDirectory();
  if (!ok && !start.empty() && tried != start) {
    std::string path, ignored;
    if (PublishIn(start, bytes, path, ignored)) {
      r.path = path;
      ok = true;
    }
  }
  if (!ok) {
    if (r.directory.empty()) r.path.clear();  // the next try may be in another project
    return false;
  }
  r.directory = DirectoryOf(r.path);
  r.written = bytes;
  r.writtenAt = SamplesRecorded;
  r.ours.insert(r.path);
  return true;
}

void ShowNotKept(const std::string& error) {
  MessageBox(NamingText(TxtRecordingNotKept, Utf8ToCp437Lossy(error)));
}

}  // namespace

std::string RecoveryName(int n) {
  std::string name = "AUTO" + std::to_string(n);
  name.append(kProjectExtension);
  return name;
}

double RecoveryInterval() {
  static const double interval = [] {
    const std::string value = PlatformEnvironment(kRecoveryIntervalVariable);
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    const bool usable = !value.empty() && *end == '\0' && seconds > 0.0;
    return usable && seconds < kRecoveryInterval ? seconds : kRecoveryInterval;
  }();
  return interval;
}

bool RecoveryPending() { return Unsaved() && SamplesRecorded != recovery.writtenAt; }

void RecoveryCheckpoint(double now) {
  Recovery& r = recovery;
  if (!RecoveryPending()) {
    r.waiting = false;
    return;
  }
  if (!r.waiting) {
    r.waiting = true;
    r.waitingSince = now;
    return;
  }
  if (now - r.waitingSince < RecoveryInterval()) return;
  r.waitingSince = now;  // whatever comes of this one, the next try is an interval away
  std::string failed, error;
  if (WriteRecovery(failed, error)) {
    r.failureShown = false;
    r.waiting = false;
    return;
  }
  if (r.failureShown) return;
  r.failureShown = true;
  ShowNotKept(error);
}

void RecoveryAtEnd(bool userSees) {
  Recovery& r = recovery;
  if (!Unsaved() || (r.ended && r.endedAt == SamplesRecorded)) return;
  r.ended = true;
  r.endedAt = SamplesRecorded;
  std::string failed, error;
  // A second signal waits until the file is whole and its path is out.
  PlatformHoldEndSignals(true);
  const bool kept = WriteRecovery(failed, error);
  if (kept) {
    PrintPathLine(r.path);
  } else {
    // Its name in the project directory: a whole path would be cut short.
    std::fprintf(stderr, "korvidaz: recovery file %s not written: %s\n",
                 EchoText(BaseName(failed)).c_str(), error.c_str());
    PlatformEndStatus(kExitRecordingNotKept);
  }
  PlatformHoldEndSignals(false);
  if (!kept && userSees) ShowNotKept(error);
}

bool RecoveryBeforeLoad() {
  if (!Unsaved()) return true;
  std::string failed, error;
  if (WriteRecovery(failed, error)) {
    PrintPathLine(recovery.path);
    return true;
  }
  ShowNotKept(error);
  return ConfirmBox(TxtAreYouSure);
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
  Recovery& r = recovery;
  r.savedAt = SamplesRecorded;
  r.waiting = false;
  // What it holds now is kept for good: a later recording takes another name.
  r.path.clear();
}

void RecoveryAnnounce() {
  Recovery& r = recovery;
  std::string here, error;
  if (!ReadCurrentDirectory(here, error) || !r.announced.insert(here).second) return;
  std::vector<DirectoryEntry> entries;
  if (!SearchDirectory(kRecoveryPattern, entries, error)) return;
  std::string newest;
  std::int64_t newestTime = 0;
  for (const DirectoryEntry& entry : entries) {
    if ((entry.attributes & kAttributeDirectory) != 0 || RecoveryNumber(entry.name) == 0) continue;
    // Only a recording: a file of that name that holds no record is not one.
    std::string bytes, reason;
    std::int64_t modified = 0;
    if (r.ours.count(Join(here, entry.name)) != 0 ||
        ReadRegularFile(entry.name, kProjectRecordSize + 1, bytes, reason) != FileRead::kRead ||
        bytes.size() != kProjectRecordSize || !FileModified(entry.name, modified))
      continue;
    if (newest.empty() || modified > newestTime) {
      newest = entry.name;
      newestTime = modified;
    }
  }
  if (!newest.empty()) MessageBox(NamingText(TxtRecordingKept, Utf8ToCp437Lossy(newest)));
}
const std::string& RecoveryPath() { return recovery.path; }

void RecoveryReset() {
  recovery = Recovery{};
  recovery.savedAt = recovery.writtenAt = SamplesRecorded;
}
