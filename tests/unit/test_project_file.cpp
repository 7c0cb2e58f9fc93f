// The project file's format: Real48 both ways and the 48045-byte record.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "archive/project_file.h"
#include "tests/support/harness.h"
#include "tests/support/simulation_support.h"
#include "ui/files.h"

namespace {

Real48 Bytes(std::initializer_list<int> b) {
  Real48 r{};
  int i = 0;
  for (int v : b) r[i++] = static_cast<std::uint8_t>(v);
  return r;
}

std::string Hex(const Real48& r) {
  std::string s;
  char buf[4];
  for (std::uint8_t b : r) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  return s;
}

TEST(Real48, TheTableBothWays) {
  const struct {
    double value;
    Real48 bytes;
  } table[] = {
      {0.0, Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {0.5, Bytes({0x80, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {1.0, Bytes({0x81, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {-2.5, Bytes({0x82, 0x00, 0x00, 0x00, 0x00, 0xA0})},
      {15.0, Bytes({0x84, 0x00, 0x00, 0x00, 0x00, 0x70})},
      {25.0, Bytes({0x85, 0x00, 0x00, 0x00, 0x00, 0x48})},
      {100.0, Bytes({0x87, 0x00, 0x00, 0x00, 0x00, 0x48})},
      {0.1, Bytes({0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C})},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Hex(ToReal48(row.value)), Hex(row.bytes)) << row.value;
    // 0.1 is not a Real48: it reads back as the nearest one.
    EXPECT_NEAR(FromReal48(row.bytes), row.value, 1e-12) << row.value;
  }
}

TEST(Real48, EdgesOfTheRange) {
  const double smallest = std::ldexp(1.0, -128);
  const double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  const Real48 largestBytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  const Real48 zero{};
  EXPECT_EQ(Hex(ToReal48(smallest)), Hex(Bytes({0x01, 0, 0, 0, 0, 0})));
  EXPECT_EQ(FromReal48(Bytes({0x01, 0, 0, 0, 0, 0})), smallest);
  EXPECT_EQ(FromReal48(largestBytes), largest);
  EXPECT_EQ(Hex(ToReal48(largest)), Hex(largestBytes));
  // Beyond the largest: clamped, with the sign kept.
  for (double big : {1e39, 1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(Hex(ToReal48(big)), Hex(largestBytes)) << big;
    EXPECT_EQ(FromReal48(ToReal48(-big)), -largest) << big;
  }
  // Rounding up past the largest fraction clamps too.
  EXPECT_EQ(Hex(ToReal48(std::nextafter(largest, 1e300))), Hex(largestBytes));
  // Below the smallest, negative zero and NaN: six zero bytes.
  for (double tiny : {smallest / 2, std::nextafter(smallest, 0.0), 1e-300, -1e-300, -0.0,
                      std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(Hex(ToReal48(tiny)), Hex(zero)) << tiny;
  }
  // Exponent 0 reads as 0 whatever follows it.
  EXPECT_EQ(FromReal48(Bytes({0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF})), 0.0);
  // A fraction that rounds up to the next power of two carries into the exponent.
  EXPECT_EQ(Hex(ToReal48(std::nextafter(2.0, 0.0))), Hex(Bytes({0x82, 0, 0, 0, 0, 0})));
}

TEST(Real48, RoundTripsOfRandomValues) {
  std::mt19937_64 random(20261224);
  std::uniform_int_distribution<int> exponent(1, 255);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> scale(-128, 126);
  for (int i = 0; i < 100000; ++i) {
    // Every Real48 survives the trip to a double and back, bit for bit.
    Real48 r{};
    r[0] = static_cast<std::uint8_t>(exponent(random));
    for (int k = 1; k < 6; ++k) r[k] = static_cast<std::uint8_t>(byte(random));
    ASSERT_EQ(Hex(ToReal48(FromReal48(r))), Hex(r));
    // Any double in range comes back within half a unit of the 39-bit fraction.
    const double v =
        std::ldexp(byte(random) < 128 ? mantissa(random) : -mantissa(random), scale(random));
    const double back = FromReal48(ToReal48(v));
    ASSERT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -40)) << v;
    ASSERT_EQ(std::signbit(back), std::signbit(v));
  }
}

TEST(ProjectRecord, TheDefaultRecordByteForByte) {
  ProjectRecord record;
  record.LogBuffer[0][0] = 300;     // channel 1, sample 1
  record.LogBuffer[7][2999] = -2;   // channel 8, sample 3000
  record.LogBuffer[1][4] = -32768;  // channel 2, sample 5
  const std::string bytes = EncodeProjectRecord(record);
  ASSERT_EQ(bytes.size(), 48045u);
  const std::string head = std::string("\x01\x00\x00", 3) + std::string("\x81\0\0\0\0\0", 6) +
                           std::string("\x87\0\0\0\0\x48", 6) + std::string("\x81\0\0\0\0\0", 6) +
                           std::string("\x85\0\0\0\0\x48", 6) + std::string("\x85\0\0\0\0\x48", 6) +
                           std::string("\x85\0\0\0\0\x48", 6) + std::string("\x84\0\0\0\0\x70", 6);
  EXPECT_EQ(bytes.substr(0, 45), head);
  EXPECT_EQ(bytes.substr(45, 2), std::string("\x2C\x01", 2));
  EXPECT_EQ(bytes.substr(45 + 6000 + 8, 2), std::string("\x00\x80", 2));
  EXPECT_EQ(bytes.substr(48043, 2), std::string("\xFE\xFF", 2));
  EXPECT_EQ(std::count(bytes.begin() + 45, bytes.end(), '\0'), 48000 - 5);
}

TEST(ProjectRecord, DecodeTakesOneRecordAndRefusesLess) {
  std::mt19937 random(7);
  std::string bytes(48045, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  bytes[3] = 0;  // SampleTime: exponent 0 with garbage behind it
  ProjectRecord record;
  std::string error;
  ASSERT_TRUE(DecodeProjectRecord(bytes + "tail beyond one record", record, error)) << error;
  EXPECT_EQ(record.SampleTime, 0.0);
  EXPECT_EQ(record.CharLinear, static_cast<std::uint8_t>(bytes[0]));
  // Decoded and encoded again, the bytes come back, but for the zeroed real.
  std::string again = EncodeProjectRecord(record);
  std::string expected = bytes;
  std::fill(expected.begin() + 3, expected.begin() + 9, '\0');
  EXPECT_EQ(again, expected);
  // And from there the trip is stable.
  ProjectRecord second;
  ASSERT_TRUE(DecodeProjectRecord(again, second, error));
  EXPECT_EQ(EncodeProjectRecord(second), again);

  for (std::size_t size : {std::size_t{0}, std::size_t{44}, std::size_t{48044}}) {
    ProjectRecord untouched;
    untouched.TankVolume = 42.0;
    error.clear();
    EXPECT_FALSE(DecodeProjectRecord(bytes.substr(0, size), untouched, error)) << size;
    EXPECT_EQ(untouched.TankVolume, 42.0);
    EXPECT_NE(error.find(std::to_string(size) + " bytes"), std::string::npos) << error;
  }
}

// Loading in the program: the state takes the record, the tape counts as full,
// and the tape panel's POS readout shows it only while the panel is open.
TEST(ProjectFile, LoadPutsTheRecordIntoTheStateAndShowsThePosition) {
  const std::string dir = MakeTempDir("load");
  const std::string back = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ProjectRecord record;
  record.CharLinear = 0;
  record.CharQuickOpening = 1;
  record.TankVolume = 40.0;
  record.LogBuffer[2][10] = 123;
  {
    std::string error;
    ASSERT_TRUE(WriteBytesToFile("P.kdz", EncodeProjectRecord(record), error)) << error;
  }
  static int shown;
  static bool open;
  for (const bool panelOpen : {false, true}) {
    FreshStart();
    shown = -1;
    open = panelOpen;
    TapeIndication.panelOpen = [] { return open; };
    TapeIndication.position = [](int position) { shown = position; };
    ProjectFile file;
    EXPECT_FALSE(OpenProjectFile(file, "NONE.KDZ"));
    EXPECT_FALSE(OpenProjectFile(file, "p.KDZ"));  // the name part is matched exactly
    ASSERT_TRUE(OpenProjectFile(file, "P.KDZ"));
    EXPECT_EQ(file.path, "P.kdz");
    ASSERT_TRUE(LoadProject(file));
    EXPECT_EQ(TapePosition, 3000);
    EXPECT_EQ(shown, panelOpen ? 3000 : -1);
    EXPECT_TRUE(Characteristic.CharQuickOpening);
    EXPECT_FALSE(Characteristic.CharLinear);
    EXPECT_EQ(Constants.TankVolume, 40.0);
    EXPECT_EQ(LogSample(3, 11), 123);
  }
  FreshStart();
  ASSERT_EQ(chdir(back.c_str()), 0);
}

}  // namespace
