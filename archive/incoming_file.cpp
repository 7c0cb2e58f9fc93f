/*
 * Decides whether a file from outside may join a project, testing the name first, then the length,
 * then the content, and answering with the first rule broken. It can run before the content is
 * there, with a null bytes pointer, and again once it has been read.
 */
#include "archive/incoming_file.h"

#include <algorithm>
#include <string>

#include "archive/file_archive.h"
#include "archive/project_file.h"

namespace {

// limit carries the bound that was broken, where there is one.
IncomingVerdict Refused(IncomingRefusal refusal, std::size_t limit = 0) { return {refusal, limit}; }

}  // namespace

IncomingVerdict CheckIncomingFile(std::string_view name, std::size_t length,
                                  const std::string_view* bytes) {
  // The size test comes first, because stepping back four characters in a shorter name would leave
  // it. Only the letters a to z are folded.
  const bool extension = name.size() >= kProjectExtension.size() &&
                         std::equal(kProjectExtension.begin(), kProjectExtension.end(),
                                    name.end() - kProjectExtension.size(), [](char a, char b) {
                                      return a == (b >= 'a' && b <= 'z' ? b - 32 : b);
                                    });
  if (!extension) return Refused(IncomingRefusal::kWrongExtension);
  const std::string_view stem = name.substr(0, name.size() - kProjectExtension.size());
  if (stem.empty()) return Refused(IncomingRefusal::kNoName);
  std::string cp437;
  if (!Utf8ToCp437(stem, cp437)) return Refused(IncomingRefusal::kNameCharacters);
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    // The full stop is among the forbidden characters, so A.B.KDZ is refused for its stem A.B.
    if (byte < 32 || byte == 127 || kForbiddenNameChars.find(c) != std::string_view::npos)
      return Refused(IncomingRefusal::kNameCharacters);
  }
  // Counted after conversion, where a character is one byte; an accented letter that takes two
  // bytes in UTF-8 counts once.
  if (cp437.size() > static_cast<std::size_t>(kNameLength))
    return Refused(IncomingRefusal::kLongName, kNameLength);
  if (length < kProjectRecordSize) return Refused(IncomingRefusal::kShort, kProjectRecordSize);
  if (length > kProjectRecordSize + kIncomingSlack)
    return Refused(IncomingRefusal::kLong, kProjectRecordSize + kIncomingSlack);
  if (bytes != nullptr) {
    ProjectRecord record;
    std::string reason;
    // A file announced with 50000 bytes of which 49000 arrived is refused here, although 49000
    // would hold a record.
    if (bytes->size() != length || !DecodeProjectRecord(*bytes, record, reason))
      return Refused(IncomingRefusal::kNotRecord);
  }
  return {};
}
