/*
 * Feeds colour files to the loader and checks both the 40-slot table it leaves and the exact text
 * it prints. The fixture changes into a directory of its own, because the loader takes
 * korvidaz.cfg relative to the current one; each case then writes the file, loads it and compares.
 * Expected tables are put together from the defaults and a run of replaced slots, as whatever was
 * read before a fault stays and the rest falls back. The last test starts the whole program
 * instead and reads the table from a state file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/colours.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using Table = std::array<int, kColourSlots>;

// The eleven lines hold 5, 3, 3, 4, 4, 4, 3, 2, 8, 1 and 3 values, 40 in all. The running totals
// 5, 8, 11, 15, 19 and so on give the counts expected in the messages below.
const std::vector<std::string> kDefaultLines = {
    "1 11 5 14 1", "15 1 1", "15 1 1",           "4 1 14 15", "7 1 1 14", "7 1 1 14",
    "15 1 1",      "9 7",    "15 7 1 4 1 4 9 5", "14",        "10 1 4"};

std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const std::string& line : lines) s += line + end;
  return s;
}

Table Defaults() {
  Table t{};
  // DefaultColour counts slots from 1, the array from 0.
  for (int i = 0; i < kColourSlots; ++i) t[i] = DefaultColour(i + 1);
  return t;
}

// Slots first..last (1-based) from `from`, the others from `rest`.
Table Mix(const Table& from, int first, int last, const Table& rest) {
  Table t = rest;
  // Mix(three, 1, 5, d) replaces indexes 0 to 4 and leaves 5 to 39 as in d.
  for (int i = first - 1; i < last; ++i) t[i] = from[i];
  return t;
}

Table Filled(int value) {
  Table t{};
  t.fill(value);
  return t;
}

constexpr const char* kMissingLines =
    "NO (korvidaz.cfg) file found !\nUsing D E F A U L T  Values !\n";

// Runs the loader in a fresh directory of its own, as the program does in the
// start directory.
class ColourFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    // The process id keeps test processes that run at the same time out of each other's directory;
    // remove_all clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("korvidaz-colours-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    ColourFileName = "korvidaz.cfg";
    // 77 is not among the default colours, so a slot the loader failed to set would show.
    for (auto& v : ColourTable) v = 77;
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so that later tests do not start in one that is
    // gone.
    fs::current_path(start_);
    fs::remove_all(dir_);
  }
  static void Write(const std::string& bytes) {
    // Binary mode keeps CR, LF and Ctrl-Z as given. The temporary stream closes at the end of the
    // statement, so the bytes are on file before the loader opens it, and an earlier file is
    // replaced.
    std::ofstream("korvidaz.cfg", std::ios::binary) << bytes;
  }
  // The table and what went to standard output.
  static std::string Load(Table& table) {
    testing::internal::CaptureStdout();
    LoadColourFile();
    std::string out = testing::internal::GetCapturedStdout();
    for (int i = 0; i < kColourSlots; ++i) table[i] = ColourTable[i];
    return out;
  }
  fs::path start_, dir_;
};

struct ReaderCase {
  const char* what;
  std::string file;
  Table expected;
  std::string output;
};

TEST_F(ColourFileTest, ReadsFilesAsTheTablesSay) {
  const Table d = Defaults();
  // Every value 3, so that a default shows where it comes in.
  const std::vector<std::string> allThree = {"3 3 3 3 3",       "3 3 3",   "3 3 3", "3 3 3 3",
                                             "3 3 3 3",         "3 3 3 3", "3 3 3", "3 3",
                                             "3 3 3 3 3 3 3 3", "3",       "3 3 3"};
  std::vector<std::string> badOnLine3 = allThree;
  badOnLine3[2] = "3 red 3";
  std::vector<std::string> commented = kDefaultLines;
  commented[0] = "1 11 5 14 1 99 frame, background, shadow, caption, caption shadow";
  std::vector<std::string> special = kDefaultLines;
  // Values keep their low 8 bits: 257 becomes 1 and -1 becomes 255. A $ marks hexadecimal, so $0E
  // is 14.
  special[0] = "17 257 $0E -1 +3";
  std::vector<std::string> hex = kDefaultLines;
  // In either letter case: $ff is 255, $100 wraps to 0 and $A is 10.
  hex[1] = "$ff $100 $A";
  std::vector<std::string> shortFirst = kDefaultLines;
  // Three of the five values stand here; 14 and 1 come from the inserted line, whose remaining
  // words are skipped. The next line then starts at slot 6 as usual.
  shortFirst[0] = "1 11 5";
  shortFirst.insert(shortFirst.begin() + 1, "14 1 the rest of this line is skipped");
  std::vector<std::string> longToken = kDefaultLines;
  longToken[0] = std::string(5000, '0') + "17 11 5 14 1";
  std::string noLastEnd = Lines(kDefaultLines, "\r\n");
  noLastEnd.resize(noLastEnd.size() - 2);
  std::string threeOnOneLine;
  // Only the first five count, as the rest of the line is skipped and the file then ends.
  for (const std::string& line : allThree) threeOnOneLine += line + " ";
  const Table three = Filled(3);

  Table special1 = d;
  special1[0] = 17, special1[1] = 1, special1[2] = 14, special1[3] = 255, special1[4] = 3;
  Table hex1 = d;
  hex1[5] = 255, hex1[6] = 0, hex1[7] = 10;
  Table longToken1 = d;
  longToken1[0] = 17;

  // The block case puts 64 KiB - 8 line ends before "3 3 3 3 3". Eight of those nine characters
  // fit, so four values are read and the fifth is lost. In the garbage case the bytes 1 and 2 are
  // missing from the message because they separate tokens like blanks; the bytes from 0x7F up are
  // shown as escapes.
  const std::vector<ReaderCase> cases = {
      {"defaults, CR LF", Lines(kDefaultLines, "\r\n"), d, ""},
      {"defaults, CR alone", Lines(kDefaultLines, "\r"), d, ""},
      {"defaults, LF alone", Lines(kDefaultLines, "\n"), d, ""},
      {"defaults, no line end after the last line", noLastEnd, d, ""},
      {"comment after the values", Lines(commented, "\r\n"), d, ""},
      {"all 40 values on one line", threeOnOneLine + "\r\n", Mix(three, 1, 5, d),
       "korvidaz.cfg ended after 5 of 40 values, using defaults for the rest\n"},
      {"only the first five lines", Lines({allThree.begin(), allThree.begin() + 5}, "\r\n"),
       Mix(three, 1, 19, d),
       "korvidaz.cfg ended after 19 of 40 values, using defaults for the rest\n"},
      {"17 257 $0E -1 +3", Lines(special, "\r\n"), special1, ""},
      {"hexadecimal", Lines(hex, "\r\n"), hex1, ""},
      {"a short line borrows from the next", Lines(shortFirst, "\r\n"), d, ""},
      {"a very long number keeps its low 8 bits", Lines(longToken, "\n"), longToken1, ""},
      {"Ctrl-Z after line 3",
       Lines({allThree.begin(), allThree.begin() + 3}, "\r\n") + "\x1a" +
           Lines(kDefaultLines, "\r\n"),
       Mix(three, 1, 11, d),
       "korvidaz.cfg ended after 11 of 40 values, using defaults for the rest\n"},
      {"Ctrl-Z inside line 1", "3 3 3\x1a 14 1\r\n" + Lines(kDefaultLines, "\r\n"),
       Mix(three, 1, 3, d),
       "korvidaz.cfg ended after 3 of 40 values, using defaults for the rest\n"},
      {"empty file", "", d,
       "korvidaz.cfg ended after 0 of 40 values, using defaults for the rest\n"},
      {"only blanks and line ends", " \t\r\n\r\n  \n", d,
       "korvidaz.cfg ended after 0 of 40 values, using defaults for the rest\n"},
      {"only the first 64 KiB are read", std::string(64 * 1024, ' ') + Lines(allThree, "\n"), d,
       "korvidaz.cfg ended after 0 of 40 values, using defaults for the rest\n"},
      {"the 64 KiB end a value like the end of the file",
       std::string(64 * 1024 - 8, '\n') + "3 3 3 3 3", Mix(three, 1, 4, d),
       "korvidaz.cfg ended after 4 of 40 values, using defaults for the rest\n"},
      {"lines beyond the eleventh are not read",
       Lines(kDefaultLines, "\r\n") + Lines(std::vector<std::string>(20000, "junk"), "\r\n"), d,
       ""},
      {"a word on line 3", Lines(badOnLine3, "\r\n"), Mix(Filled(3), 1, 9, d),
       "korvidaz.cfg line 3: \"red\" is not a number, using defaults for the rest\n"},
      {"a word on line 3, LF alone", Lines(badOnLine3, "\n"), Mix(Filled(3), 1, 9, d),
       "korvidaz.cfg line 3: \"red\" is not a number, using defaults for the rest\n"},
      {"a word on line 3, CR alone", Lines(badOnLine3, "\r"), Mix(Filled(3), 1, 9, d),
       "korvidaz.cfg line 3: \"red\" is not a number, using defaults for the rest\n"},
      {"a bad token is shown cut", std::string(100, 'x') + "\r\n", d,
       "korvidaz.cfg line 1: \"" + std::string(40, 'x') +
           "...\" is not a number, using defaults for the rest\n"},
      {"binary garbage is shown escaped", std::string("\x01\x02\xff\xfe\x80\x7f[2J\r\n", 12), d,
       "korvidaz.cfg line 1: \"\\xFF\\xFE\\x80\\x7F[2J\" is not a number, using defaults for the "
       "rest\n"},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.file);
    Table got{};
    // Load fills the table as well, so it must run before the comparison below.
    EXPECT_EQ(Load(got), c.output);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ColourFileTest, TokensThatAreNotNumbersFallBackToTheDefaults) {
  for (const char* token : {"$", "+", "-", "$G1", "12abc", "1-2", "--1", "+$1", "0x1F"}) {
    SCOPED_TRACE(token);
    // The token stands third, so slots 1 and 2 keep 1 and 2. The valid 4 and 5 behind it must not
    // be used: slots 4 and 5 get their defaults 14 and 1.
    Write(std::string("1 2 ") + token + " 4 5\r\n" + Lines(kDefaultLines, "\r\n"));
    Table got{};
    EXPECT_EQ(Load(got), std::string("korvidaz.cfg line 1: \"") + token +
                             "\" is not a number, using defaults for the rest\n");
    Table expected = Defaults();
    expected[0] = 1, expected[1] = 2;
    EXPECT_EQ(got, expected);
  }
}

TEST_F(ColourFileTest, MissingOrUnopenableFileGivesTheDefaultsAndSaysSo) {
  Table got{};
  EXPECT_EQ(Load(got), kMissingLines);
  EXPECT_EQ(got, Defaults());
  // Literal values, since the comparison above takes both sides from the same defaults and would
  // not notice a change in them.
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 11);
  EXPECT_EQ(got[2], 5);
  EXPECT_EQ(got[11], 4);
  EXPECT_EQ(got[37], 10);
  EXPECT_EQ(got[39], 4);

  fs::create_directory("korvidaz.cfg");
  EXPECT_EQ(Load(got), kMissingLines);
  EXPECT_EQ(got, Defaults());
  fs::remove("korvidaz.cfg");

  // Only a regular file counts; none of these may block or loop.
  ASSERT_EQ(mkfifo("korvidaz.cfg", 0600), 0);
  EXPECT_EQ(Load(got), kMissingLines);
  fs::remove("korvidaz.cfg");
  // Reading /dev/zero never reaches an end of file. The remove below deletes the link, not the
  // device.
  fs::create_symlink("/dev/zero", "korvidaz.cfg");
  EXPECT_EQ(Load(got), kMissingLines);
  EXPECT_EQ(got, Defaults());
  fs::remove("korvidaz.cfg");
}

TEST(ColourFile, AFileThatCannotBeReadSaysWhyAndGivesTheDefaults) {
  const std::string why = OtherUserUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string dir = MakeTempDir("unreadable");
  std::ofstream(dir + "/korvidaz.cfg") << Lines(kDefaultLines, "\r\n");
  fs::permissions(dir + "/korvidaz.cfg", fs::perms::none);
  fs::create_directory(dir + "/out");
  // Lets whichever user the program runs as write the state file here.
  fs::permissions(dir + "/out", fs::perms::all);
  const RunResult r = RunKorvidaz(dir, {}, "state out/s.json\n", true, RunLimits{-1, true});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The first line with its line end. Without any line end, npos + 1 wraps to 0 and the comparison
  // sees an empty string.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "korvidaz.cfg cannot be read: Permission denied, using defaults\n");
  const std::vector<double> table = ReadState(dir + "/out/s.json").Array("ColourTable");
  ASSERT_EQ(table.size(), 40u);
  for (int slot = 1; slot <= kColourSlots; ++slot) EXPECT_EQ(table[slot - 1], DefaultColour(slot));
  fs::remove_all(dir);
}

}  // namespace
