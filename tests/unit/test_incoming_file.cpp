// A file brought in from outside: the name the archive could not show or a
// GET could not type, and a length far from one record, are refused before
// the bytes are read; the bytes must hold a record.

#include <gtest/gtest.h>

#include <string>

#include "archive/incoming_file.h"
#include "archive/project_file.h"

namespace {

TEST(IncomingFile, NamesAndLengthsAreCheckedBeforeTheBytes) {
  const std::size_t record = kProjectRecordSize;
  struct Case {
    const char* name;
    std::size_t length;
    IncomingRefusal refusal;
    std::size_t limit;
  };
  const Case cases[] = {
      {"LAB1.KDZ", record, IncomingRefusal::kNone, 0},
      {"lab1.kdz", record + kIncomingSlack, IncomingRefusal::kNone, 0},
      {"\xC3\x85sa.KDZ", record, IncomingRefusal::kNone, 0},  // Åsa: code page 437 has Å
      {"12345678.KDZ", record, IncomingRefusal::kNone, 0},
      {"notes.txt", record, IncomingRefusal::kWrongExtension, 0},
      {"KDZ", record, IncomingRefusal::kWrongExtension, 0},
      {".KDZ", record, IncomingRefusal::kNoName, 0},
      {"123456789.KDZ", record, IncomingRefusal::kLongName, 8},
      {"A\tB.KDZ", record, IncomingRefusal::kNameCharacters, 0},
      {"A\x7F"
       "B.KDZ",
       record, IncomingRefusal::kNameCharacters, 0},
      {"\xE2\x80\xAE"
       "ZDK.KDZ",
       record, IncomingRefusal::kNameCharacters, 0},  // right-to-left
      {"A.B.KDZ", record, IncomingRefusal::kNameCharacters, 0},
      {"A*B.KDZ", record, IncomingRefusal::kNameCharacters, 0},
      {"\xFF.KDZ", record, IncomingRefusal::kNameCharacters, 0},  // no UTF-8
      {"SHORT.KDZ", 3, IncomingRefusal::kShort, record},
      {"HUGE.KDZ", record + kIncomingSlack + 1, IncomingRefusal::kLong, record + kIncomingSlack},
      {"HUGE.KDZ", std::size_t{1} << 31, IncomingRefusal::kLong, record + kIncomingSlack},
  };
  for (const Case& c : cases) {
    const IncomingVerdict verdict = CheckIncomingFile(c.name, c.length, nullptr);
    EXPECT_EQ(verdict.refusal, c.refusal) << c.name << " of " << c.length;
    EXPECT_EQ(verdict.limit, c.limit) << c.name;
  }
}

TEST(IncomingFile, TheBytesMustBeTheLengthAnnouncedAndHoldARecord) {
  const std::string record = EncodeProjectRecord(ProjectRecord{});
  const std::string_view whole(record);
  EXPECT_EQ(CheckIncomingFile("A.KDZ", record.size(), &whole).refusal, IncomingRefusal::kNone);
  const std::string_view cut = whole.substr(0, 100);
  EXPECT_EQ(CheckIncomingFile("A.KDZ", record.size(), &cut).refusal, IncomingRefusal::kNotRecord);
}

}  // namespace
