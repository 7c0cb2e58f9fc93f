/*
 * Drives a process-wide table that ties names to program variables, checked through real files and
 * the error strings callers see. A test binds variables by address, or a function that returns
 * text, then has the table written as JSON, sets values from text, or dumps one bound block of
 * bytes. Because the table outlives a test, the fixture empties it on both sides and gives the
 * test its own directory. A bound local must not be reached through the table once it is gone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/headless/state_table.h"

namespace {

namespace fs = std::filesystem;

class StateTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStateTable();
    // Unique per test and process: test runs go in parallel.
    dir = fs::temp_directory_path() /
          ("korvidaz-test-state-table-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(getpid()));
    // A killed run can leave its directory behind and process ids are reused, so start from an
    // empty one.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    ClearStateTable();
    fs::remove_all(dir);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // Returns the state file's exact bytes: binary mode keeps line ends as written. A failed write
  // is an EXPECT, since ASSERT needs a void function.
  std::string Written() {
    std::string error;
    EXPECT_TRUE(WriteStateFile(Path("state.json"), error)) << error;
    std::ifstream in(Path("state.json"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
};

// Shared by the tests in the process, so a test that counts sets it to zero first.
int hookCalls = 0;
void CountHook() { ++hookCalls; }

bool flagA = true, flagB = false;
std::int16_t smallInt = -32768;
std::int64_t signedCount = -5;
// The largest 64-bit unsigned value; passing through a double or a signed type would change its
// digits.
std::uint64_t count = 18446744073709551615u;
double real = 0.1;
bool channels[3] = {true, false, true};
std::uint8_t colours[4] = {0, 7, 15, 255};

}  // namespace

TEST_F(StateTable, WritesOneObjectInBindingOrder) {
  BindFlag("FlagA", &flagA);
  BindFlag("FlagB", &flagB);
  BindInt16("Small", &smallInt);
  BindInt64("Signed", &signedCount);
  BindUInt64("Count", &count);
  BindReal("Real", &real);
  BindText("Name", [] { return std::string("NOBODY"); });
  BindFlagArray("Channels", channels, 3);
  BindByteArray("Colours", colours, 4);
  EXPECT_EQ(Written(),
            "{\n"
            "  \"FlagA\": true,\n"
            "  \"FlagB\": false,\n"
            "  \"Small\": -32768,\n"
            "  \"Signed\": -5,\n"
            "  \"Count\": 18446744073709551615,\n"
            "  \"Real\": 0.10000000000000001,\n"
            "  \"Name\": \"NOBODY\",\n"
            "  \"Channels\": [true, false, true],\n"
            "  \"Colours\": [0, 7, 15, 255]\n"
            "}\n");
}

TEST_F(StateTable, EmptyTableIsAnEmptyObject) { EXPECT_EQ(Written(), "{\n}\n"); }

// Rebinding A swaps both its kind and its variable, from a real to a flag, yet A still comes
// before B.
TEST_F(StateTable, BindingANameAgainKeepsItsPlace) {
  double other = 2;
  BindReal("A", &real);
  BindReal("B", &other);
  BindFlag("A", &flagA);
  EXPECT_EQ(Written(), "{\n  \"A\": true,\n  \"B\": 2\n}\n");
}

// Seventeen significant digits identify any double, while JSON has no form for NaN or infinity,
// hence null.
TEST_F(StateTable, RealsRoundTripWithSeventeenDigits) {
  struct Case {
    double value;
    const char* json;
  };
  const Case cases[] = {
      {1.0, "1"},
      {-0.0, "-0"},
      {100.0 / 3.0, "33.333333333333336"},
      {1e-300, "1e-300"},
      {-0.3, "-0.29999999999999999"},
      {2.5e20, "2.5e+20"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& k : cases) {
    // Drops the binding to the previous round's v, which no longer exists.
    ClearStateTable();
    double v = k.value;
    BindReal("V", &v);
    EXPECT_EQ(Written(), std::string("{\n  \"V\": ") + k.json + "\n}\n") << k.json;
    if (std::isfinite(k.value)) {
      // Checks the expected text itself. Zero equals minus zero here, so the sign of -0 is covered
      // only by the string comparison above.
      EXPECT_EQ(std::strtod(k.json, nullptr), k.value);
    }
  }
}

TEST_F(StateTable, TextsAreCodePage437AsUtf8JsonStrings) {
  // å ä ö, a box corner, a quote, a backslash, a tab and a control byte.
  BindText("T", [] { return std::string("\x86\x84\x94\xC9\"\\\t\x01\x1B"); });
  // JSON has a short escape for the tab, but 0x01 and 0x1B need the four-digit form.
  EXPECT_EQ(Written(), "{\n  \"T\": \"åäö╔\\\"\\\\\\t\\u0001\\u001b\"\n}\n");
}

TEST_F(StateTable, SetWritesEachKindAndRunsTheHook) {
  bool flag = false;
  std::int16_t whole = 0;
  double value = 0;
  // The third argument makes a binding settable and the fourth is run by a successful set.
  BindFlag("Flag", &flag, true, CountHook);
  BindInt16("Whole", &whole, true, CountHook);
  BindReal("Value", &value, true, CountHook);
  hookCalls = 0;
  std::string error;
  ASSERT_TRUE(SetStateValue("Flag", "true", error)) << error;
  EXPECT_TRUE(flag);
  ASSERT_TRUE(SetStateValue("Flag", "false", error)) << error;
  EXPECT_FALSE(flag);
  ASSERT_TRUE(SetStateValue("Whole", "-32768", error)) << error;
  EXPECT_EQ(whole, -32768);
  ASSERT_TRUE(SetStateValue("Value", "-12.5e1", error)) << error;
  EXPECT_EQ(value, -125.0);
  ASSERT_TRUE(SetStateValue("Value", "7", error)) << error;
  EXPECT_EQ(value, 7.0);
  EXPECT_EQ(hookCalls, 5);
}

TEST_F(StateTable, SetRefusesAndLeavesTheValueAsItWas) {
  bool flag = true;
  std::int16_t whole = 3;
  double value = 1.5, readOnly = 2;
  BindFlag("Flag", &flag, true, CountHook);
  BindInt16("Whole", &whole, true, CountHook);
  BindReal("Value", &value, true, CountHook);
  BindReal("ReadOnly", &readOnly);
  BindUInt64("Count", &count);
  BindText("Name", [] { return std::string("x"); });
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  // Refusals by name come first, then by text: 32768 is one past the 16-bit maximum and 1e999
  // overflows a double.
  const Case cases[] = {
      {"Missing", "1", "Missing does not exist in this program"},
      {"ReadOnly", "1", "ReadOnly cannot be set"},
      {"Count", "1", "Count cannot be set"},
      {"Name", "1", "Name cannot be set"},
      {"Flag", "1", "Flag takes true or false, not \"1\""},
      {"Flag", "True", "Flag takes true or false, not \"True\""},
      {"Whole", "32768", "Whole takes a whole number from -32768 to 32767, not \"32768\""},
      {"Whole", "2.5", "Whole takes a whole number from -32768 to 32767, not \"2.5\""},
      {"Whole", "true", "Whole takes a whole number from -32768 to 32767, not \"true\""},
      {"Value", "abc", "Value takes a number, not \"abc\""},
      {"Value", "inf", "Value takes a number, not \"inf\""},
      {"Value", "1e999", "Value takes a number, not \"1e999\""},
      {"Value", "", "Value takes a number, not \"\""},
      {"Value", "1.5x", "Value takes a number, not \"1.5x\""},
  };
  hookCalls = 0;
  for (const Case& k : cases) {
    std::string error;
    EXPECT_FALSE(SetStateValue(k.name, k.text, error)) << k.name << " " << k.text;
    EXPECT_EQ(error, k.error);
  }
  EXPECT_TRUE(flag);
  EXPECT_EQ(whole, 3);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(readOnly, 2);
  EXPECT_EQ(hookCalls, 0);
}

TEST_F(StateTable, LogBlockIsWrittenByteForByte) {
  std::string error;
  // With no block bound the call fails before it makes a file.
  EXPECT_FALSE(WriteLogBlock(Path("log.bin"), error));
  EXPECT_EQ(error, "the program has no sample store");
  EXPECT_FALSE(fs::exists(Path("log.bin")));

  std::uint8_t block[48000];
  // Since 7 is odd, the low byte takes all 256 values before repeating, zero and line ends
  // included, so text handling would show; i = 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  BindLogBlock(block, sizeof block);
  ASSERT_TRUE(WriteLogBlock(Path("log.bin"), error)) << error;
  std::ifstream in(Path("log.bin"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Stops here on a short file, as memcmp below reads the full block's length.
  ASSERT_EQ(bytes.size(), sizeof block);
  EXPECT_EQ(0, std::memcmp(bytes.data(), block, sizeof block));
}

TEST_F(StateTable, AFileThatCannotBeWrittenGivesTheReason) {
  std::uint8_t block[2] = {1, 2};
  BindLogBlock(block, sizeof block);
  std::string error;
  EXPECT_FALSE(WriteStateFile(Path("no/such/dir/state.json"), error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(WriteLogBlock(dir.string(), error));
  EXPECT_EQ(error, "Is a directory");
  // A device is never replaced by a file.
  if (fs::exists("/dev/full")) {
    // Writing to this device fails for lack of space, so this message shows the refusal came from
    // the file type instead.
    EXPECT_FALSE(WriteLogBlock("/dev/full", error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}
