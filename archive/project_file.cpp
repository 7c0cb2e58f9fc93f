/*
 * Turns an experiment into the bytes of a project file and back, and moves such records between
 * the current directory and the program state. Saving goes from the state through RecordFromState
 * and EncodeProjectRecord to a new file; loading takes two calls, OpenProjectFile to find and read
 * the file and LoadProject to decode it and replace the state. One table of fields drives both
 * directions, so reading and writing cannot disagree on the layout. Callbacks set with
 * WatchProjectFiles hear of loads and saves, and one of them can stop a load.
 */
#include "archive/project_file.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "config/texts.h"
#include "datalogger/logger.h"
#include "simulation/model.h"
#include "ui/dialogs.h"
#include "ui/files.h"
#include "ui/services.h"

// The samples are copied with memcpy between the record and the logger's buffer, so both arrays
// must have the same shape and size.
static_assert(kProjectChannels == kChannels && kProjectSamples == kTapeLength,
              "the record holds the logger's whole buffer");
static_assert(sizeof(ProjectRecord::LogBuffer) == sizeof(LogBuffer));

namespace {

constexpr int kExponentBias = 129;
constexpr std::uint64_t kFractionOne = std::uint64_t{1} << 39;
// The samples are little-endian in the file, as LogBuffer holds them on
// every host we build for (datalogger/logger.h insists): copied as they stand.
constexpr std::size_t kLogBufferOffset = 45;

// The reals of the record, in file order, and the system constants they hold:
// the one place that lays them out.
struct RealField {
  std::size_t offset;
  double ProjectRecord::*member;
  double SystemConstants::*constant;
};
constexpr RealField kRealFields[] = {
    {3, &ProjectRecord::SampleTime, &SystemConstants::SampleTime},
    {9, &ProjectRecord::SimSpeed, &SystemConstants::SimSpeed},
    {15, &ProjectRecord::StepDivider, &SystemConstants::StepDivider},
    {21, &ProjectRecord::ControllerTimeConstant, &SystemConstants::ControllerTimeConstant},
    {27, &ProjectRecord::GaugeTimeConstant, &SystemConstants::GaugeTimeConstant},
    {33, &ProjectRecord::ValveTimeConstant, &SystemConstants::ValveTimeConstant},
    {39, &ProjectRecord::TankVolume, &SystemConstants::TankVolume},
};
static_assert(kRealFields[6].offset + kReal48Size == kLogBufferOffset);
static_assert(kLogBufferOffset + sizeof(ProjectRecord::LogBuffer) == kProjectRecordSize);

// Needs an exponent from 0 to 255 and a fraction below 2^39. Byte 1 takes the lowest 8 bits and
// byte 5 the top 7, whose free bit 7 then receives the sign. The largest fraction, 2^39 - 1, gives
// FF FF FF FF 7F when positive.
Real48 Pack(int exponent, std::uint64_t fraction, bool negative) {
  Real48 bytes{};
  bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i) bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  bytes[5] = static_cast<std::uint8_t>((bytes[5] & 0x7F) | (negative ? 0x80 : 0));
  return bytes;
}

}  // namespace

Real48 ToReal48(double value) {
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // The bound is 2^-128, the value of exponent byte 1 with fraction 0. Exponent byte 0 is kept for
  // zero, so nothing smaller can be stored.
  if (std::isnan(value) || magnitude < std::ldexp(1.0, 1 - kExponentBias)) return Real48{};
  // Handled before frexp, which gives no defined exponent for an infinity.
  if (std::isinf(value)) return Pack(255, kFractionOne - 1, negative);
  int exponent = 0;
  const double mantissa = std::frexp(magnitude, &exponent);  // magnitude = mantissa 2^exponent
  // (1 + f / 2^39) = 2 mantissa, so e - 129 = exponent - 1.
  int e = exponent - 1 + kExponentBias;
  auto fraction = static_cast<std::uint64_t>(std::round((2.0 * mantissa - 1.0) * 0x1p39));
  // Rounding can carry the fraction up to a full 2^39, which does not fit in 39 bits. A value just
  // below 2 then becomes exponent 130 with fraction 0, which is exactly 2.
  if (fraction == kFractionOne) {
    fraction = 0;
    ++e;
  }
  // Tested after the carry, which can itself raise the exponent from 255 to 256.
  if (e > 255) return Pack(255, kFractionOne - 1, negative);
  return Pack(e, fraction, negative);
}

double FromReal48(const Real48& bytes) {
  if (bytes[0] == 0) return 0.0;
  // Byte 5 holds the highest bits, so the fraction is built from there down to byte 1, with the
  // sign bit masked off. The bytes 84 00 00 00 00 20 give 2^37, and 2^3 * 1.25 = 10.
  std::uint64_t fraction = bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  const double magnitude =
      std::ldexp(1.0 + static_cast<double>(fraction) / 0x1p39, bytes[0] - kExponentBias);
  return (bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

std::string EncodeProjectRecord(const ProjectRecord& record) {
  std::string bytes(kProjectRecordSize, '\0');
  bytes[0] = static_cast<char>(record.CharLinear);
  bytes[1] = static_cast<char>(record.CharEqualPercent);
  bytes[2] = static_cast<char>(record.CharQuickOpening);
  for (const RealField& field : kRealFields) {
    const Real48 real = ToReal48(record.*field.member);
    std::memcpy(bytes.data() + field.offset, real.data(), kReal48Size);
  }
  std::memcpy(bytes.data() + kLogBufferOffset, record.LogBuffer, sizeof record.LogBuffer);
  return bytes;
}

bool DecodeProjectRecord(std::string_view bytes, ProjectRecord& record, std::string& error) {
  // Checked before the first assignment, so a short input leaves record as it was.
  if (bytes.size() < kProjectRecordSize) {
    error = "holds " + std::to_string(bytes.size()) + " bytes, less than one record of " +
            std::to_string(kProjectRecordSize);
    return false;
  }
  // The cast keeps bytes from 128 up positive where char is signed.
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
  record.CharLinear = byte(0);
  record.CharEqualPercent = byte(1);
  record.CharQuickOpening = byte(2);
  for (const RealField& field : kRealFields) {
    Real48 real{};
    for (std::size_t i = 0; i < kReal48Size; ++i) real[i] = byte(field.offset + i);
    record.*field.member = FromReal48(real);
  }
  std::memcpy(record.LogBuffer, bytes.data() + kLogBufferOffset, sizeof record.LogBuffer);
  return true;
}

void RecordFromState(ProjectRecord& record) {
  // Mended as a load would mend it (`set` can clear every characteristic
  // flag), so that every file written holds exactly one 1.
  SystemConstants constants = Constants;
  ValveCharacteristic characteristic = Characteristic;
  MendSystemConstants(constants, characteristic);
  record.CharLinear = characteristic.CharLinear ? 1 : 0;
  record.CharEqualPercent = characteristic.CharEqualPercent ? 1 : 0;
  record.CharQuickOpening = characteristic.CharQuickOpening ? 1 : 0;
  for (const RealField& field : kRealFields) record.*field.member = constants.*field.constant;
  std::memcpy(record.LogBuffer, LogBuffer, sizeof LogBuffer);
}

SystemConstants RecordConstants(const ProjectRecord& record) {
  SystemConstants constants;
  for (const RealField& field : kRealFields) constants.*field.constant = record.*field.member;
  return constants;
}

ValveCharacteristic RecordCharacteristic(const ProjectRecord& record) {
  // Any nonzero byte counts as set, so several flags, or none, can come out of a foreign file;
  // RecordToState has them mended afterwards.
  return {record.CharLinear != 0, record.CharEqualPercent != 0, record.CharQuickOpening != 0};
}

bool RecordToState(const ProjectRecord& record) {
  std::memcpy(LogBuffer, record.LogBuffer, sizeof LogBuffer);
  Characteristic = RecordCharacteristic(record);
  Constants = RecordConstants(record);
  TapeLoaded();
  // Comes last because it mends the constants and characteristic just stored; its result tells
  // LoadProject whether to warn.
  return SanitiseSystemConstants();
}

void ReportFileFailure(std::string_view what, std::string_view name) {
  MessageBox(NamingText(what, name));
}

EntrySearch FindEntry(const std::string& name, bool filesOnly, DirectoryEntry& found) {
  std::vector<DirectoryEntry> entries;
  std::string error;
  if (!SearchDirectory(name, entries, error)) return EntrySearch::kFailed;
  const DirectoryEntry* chosen = nullptr;
  for (const DirectoryEntry& entry : entries) {
    if (filesOnly && (entry.attributes & kAttributeDirectory) != 0) continue;
    // An exact match ends the search. The first other entry is only remembered, because the exact
    // one may still follow: with TEST.kdz listed before TEST.KDZ, a search for TEST.KDZ gives the
    // second.
    if (entry.name == name) {
      chosen = &entry;
      break;
    }
    if (chosen == nullptr) chosen = &entry;
  }
  if (chosen == nullptr) return EntrySearch::kNone;
  found = *chosen;
  return EntrySearch::kFound;
}

EntrySearch FindEntryAnyCase(const std::string& name, DirectoryEntry& found) {
  std::vector<DirectoryEntry> entries;
  std::string error;
  // Every name with a full stop: a name without one cannot be this one.
  if (!SearchDirectory("*.*", entries, error)) return EntrySearch::kFailed;
  for (const DirectoryEntry& entry : entries) {
    if (SameNameAnyCase(entry.name, name)) {
      found = entry;
      return EntrySearch::kFound;
    }
  }
  return EntrySearch::kNone;
}

bool OpenProjectFile(ProjectFile& file, std::string_view name) {
  // Clears what an earlier open left, above all readFailed, which would make LoadProject refuse a
  // good file.
  file = ProjectFile{};
  file.name = name;
  file.path = Cp437ToUtf8(name);
  DirectoryEntry entry;
  std::string error;
  switch (FindEntry(file.path, true, entry)) {
    case EntrySearch::kNone:
      return false;
    case EntrySearch::kFailed:  // the directory cannot be read, so neither can the file
      file.readFailed = true;
      return true;
    case EntrySearch::kFound:
      break;
  }
  // From here on the path has the spelling found on disk, whose extension may differ in case from
  // the one asked for.
  file.path = entry.name;
  // A FIFO or a device of that name is no project file and is never opened:
  // reading one would wait for ever or never end.
  switch (ReadRegularFile(file.path, kProjectRecordSize, file.bytes, error)) {
    case FileRead::kRead:
    // A longer file is accepted, since decoding takes the first record and ignores the rest;
    // ReadRecording is stricter.
    case FileRead::kTooLong:
      break;
    case FileRead::kNoFile:  // gone since the search
      return false;
    case FileRead::kNotRegular:
    case FileRead::kCannotRead:
      file.readFailed = true;
      break;
  }
  return true;
}

namespace {
// All its pointers start as null, so loads and saves work without anyone listening.
ProjectFileWatch watch;
}  // namespace

void WatchProjectFiles(const ProjectFileWatch& w) { watch = w; }

// Everything that can refuse the load comes before RecordToState: the read failure, the length and
// the watcher's answer. The record is decoded into a local, so a refusal leaves the program state
// untouched.
bool LoadProject(ProjectFile& file) {
  ProjectRecord record;
  std::string error;
  if (file.readFailed) {
    ReportFileFailure(TxtCannotReadFile, file.name);
    return false;
  }
  if (!DecodeProjectRecord(file.bytes, record, error)) {
    ReportFileFailure(TxtFileTooShort, file.name);
    return false;
  }
  // Samples in no file are kept before the load replaces them.
  if (watch.beforeLoad != nullptr && !watch.beforeLoad()) return false;
  // The bytes are no longer needed once decoded. A ProjectFile therefore loads once; a second call
  // with it would find 0 bytes and report it as too short.
  file.bytes.clear();
  const bool mended = RecordToState(record);
  ShowTapePositionIfOpen();
  // Told of the load even when values were mended; the message about them comes after.
  if (watch.loaded != nullptr) watch.loaded();
  if (mended) ReportFileFailure(TxtValuesMended, file.name);
  return true;
}

bool SaveProject(std::string_view name) {
  ProjectRecord record;
  RecordFromState(record);
  std::string error;
  const std::string path = Cp437ToUtf8(name);
  // The write itself refuses an existing name, because a check made earlier by the caller cannot
  // rule out a file that appeared in between.
  switch (WriteNewFile(path, EncodeProjectRecord(record), error)) {
    case NewFile::kCreated:
      break;
    case NewFile::kExists:  // made by someone else since the name was checked
      MessageBox(TxtFileExists);
      return false;
    case NewFile::kFailed:
      MessageBox(NamingText(TxtCannotSaveFile, name, " (" + error + ")"));
      return false;
  }
  // Reached only when the file was created, so the watcher never hears of a save that failed.
  if (watch.saved != nullptr) watch.saved(path);
  return true;
}

// The whole file must be one record: a longer one is no project file either.
bool ReadRecording(const std::string& path, ProjectRecord& record, std::string& error) {
  std::string bytes, reason;
  const FileRead read = ReadRegularFile(path, kProjectRecordSize, bytes, reason);
  if (read == FileRead::kNotRegular) reason = "not a regular file";
  // A file that is too long was still readable, so it passes here and gets the message about its
  // size below.
  if (read != FileRead::kRead && read != FileRead::kTooLong) {
    error = "cannot read it: " + reason;
    return false;
  }
  // A file of 100 bytes gives "not a project file: 100 bytes, not 48045 bytes"; for a longer one
  // the exact size is not known, so the text says "more than 48045 bytes".
  if (read == FileRead::kTooLong || bytes.size() != kProjectRecordSize) {
    error = "not a project file: " +
            (read == FileRead::kTooLong ? std::string("more than")
                                        : std::to_string(bytes.size()) + " bytes, not") +
            " " + std::to_string(kProjectRecordSize) + " bytes";
    return false;
  }
  return DecodeProjectRecord(bytes, record, error);
}
