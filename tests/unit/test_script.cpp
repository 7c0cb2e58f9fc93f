/*
 * Feeds script texts to ParseScript and checks either the commands it yields or the exact message
 * it refuses them with, then checks which files ReadScriptFile agrees to read. The parsing tests
 * go through Parse or ParseError, and both first bind a few names in the state table, because a
 * set line is checked against that table while it is being parsed. The text of a command is read
 * back through the Script it came from, so the two have to stay together. No command is played
 * here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless/script.h"
#include "platform/headless/state_table.h"

namespace {

// `set` takes the names the state table binds settable: a flag and a real
// here, and two bound values it may not write.
void BindSome() {
  // The state table is given the addresses of these variables, so they are static and still exist
  // when the parser looks the names up after this function has returned. A repeated call binds the
  // same names to the same addresses.
  static double setpoint = 0, capacity = 0;
  static bool running = false;
  static std::uint64_t ticks = 0;
  BindReal("Setpoint", &setpoint, true);
  BindFlag("Running", &running, true);
  // Left without the third argument, this value and the tick count are bound but not settable; the
  // bad lines for TankCapacity and Ticks rely on that.
  BindReal("TankCapacity", &capacity);
  BindUInt64("Ticks", &ticks);
}

// The steps with their texts, for comparing.
struct Parsed {
  // Kept whole, not just its commands, because Text, SetName and SetValue are asked of the script
  // with the command as argument.
  Script script;
  std::size_t size() const { return script.commands.size(); }
  bool empty() const { return script.commands.empty(); }
  const ScriptCommand& operator[](std::size_t i) const { return script.commands[i]; }
  std::string Text(std::size_t i) const { return std::string(script.Text(script.commands[i])); }
};

// A refusal is reported with its message but does not end the test, so callers that index the
// commands assert the size first.
Parsed Parse(const std::string& text) {
  BindSome();
  Parsed p;
  std::string error;
  EXPECT_TRUE(ParseScript(text, p.script, error)) << error;
  return p;
}

// The reverse of Parse: a text that is accepted fails the test and is printed, and the message is
// returned for an exact comparison.
std::string ParseError(const std::string& text) {
  BindSome();
  Script script;
  std::string error;
  EXPECT_FALSE(ParseScript(text, script, error)) << text;
  return error;
}

}  // namespace

TEST(Script, ReadsEveryCommandSkippingCommentsAndBlankLines) {
  const auto c = Parse(
      "# a scenario\n"
      "\n"
      "mouse 10 -20\n"
      "   \t\n"
      "  press left\r\n"
      "press right\n"
      "\tpress  both\n"
      "release\n"
      "   # indented comment\n"
      "wait 25\n"
      "clock 9:05\n"
      "clock 23:59\n"
      "shot out/a.png\n"
      "state s.json\n"
      "log tape.bin\n"
      "set Setpoint -12.5e1\n"
      "set Running true\n"
      "quit\n");
  // Of the 18 lines two are comments and two are blank, which leaves 14 commands.
  ASSERT_EQ(c.size(), 14u);
  EXPECT_EQ(c[0].op, ScriptOp::kMouse);
  EXPECT_EQ(c[0].x, 10);
  EXPECT_EQ(c[0].y, -20);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].op, ScriptOp::kPress);
  // The buttons are bits: left is 1, right is 2, and both is 1 + 2 = 3.
  EXPECT_EQ(c[1].buttons, 1);
  EXPECT_EQ(c[1].line, 5);
  EXPECT_EQ(c[2].buttons, 2);
  EXPECT_EQ(c[3].buttons, 3);
  EXPECT_EQ(c[4].op, ScriptOp::kRelease);
  EXPECT_EQ(c[5].op, ScriptOp::kWait);
  EXPECT_EQ(c[5].ticks, 25);
  EXPECT_EQ(c[5].line, 10);
  EXPECT_EQ(c[6].op, ScriptOp::kClock);
  // A clock step keeps the hour in x and the minute in y. The hour may have one digit, as in 9:05,
  // but the minute needs two: 12:5 is among the bad lines.
  EXPECT_EQ(c[6].x, 9);
  EXPECT_EQ(c[6].y, 5);
  EXPECT_EQ(c[7].x, 23);
  EXPECT_EQ(c[7].y, 59);
  EXPECT_EQ(c[8].op, ScriptOp::kShot);
  EXPECT_EQ(c.Text(8), "out/a.png");
  EXPECT_EQ(c[9].op, ScriptOp::kState);
  EXPECT_EQ(c.Text(9), "s.json");
  EXPECT_EQ(c[10].op, ScriptOp::kLog);
  EXPECT_EQ(c.Text(10), "tape.bin");
  EXPECT_EQ(c[11].op, ScriptOp::kSet);
  EXPECT_EQ(c.script.SetName(c[11]), "Setpoint");
  // The value stays as it was written; the parser checks that it is a number but does not hand
  // back -125.
  EXPECT_EQ(c.script.SetValue(c[11]), "-12.5e1");
  EXPECT_EQ(c.script.SetName(c[12]), "Running");
  EXPECT_EQ(c.script.SetValue(c[12]), "true");
  EXPECT_EQ(c[13].op, ScriptOp::kQuit);
  EXPECT_EQ(c[13].line, 18);
}

// A name is looked up when the click is played, not when it is read: any
// well-formed name parses.
TEST(Script, ClickByName) {
  // The names cover a slash, a digit, a minus and a plus. A name alone means the left button, and
  // a following "right" gives button 2.
  const Parsed c = Parse("click OK\nclick SETP right\nclick RUN/STOP\nclick X-2+\n");
  ASSERT_EQ(c.size(), 4u);
  const struct {
    const char* name;
    int buttons;
  } expected[] = {{"OK", 1}, {"SETP", 2}, {"RUN/STOP", 1}, {"X-2+", 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i].op, ScriptOp::kClickNamed) << i;
    EXPECT_EQ(c.Text(i), expected[i].name);
    EXPECT_EQ(c[i].buttons, expected[i].buttons) << i;
    EXPECT_EQ(c[i].line, static_cast<int>(i) + 1);
  }
}

TEST(Script, EmptyScriptAndByteOrderMark) {
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("# nothing\n\n").empty());
  // The three bytes are the UTF-8 byte order mark. Left in place they would join the first word,
  // and "quit" would be an unknown command. The hex escape ends before the q, which is no hex
  // digit.
  const auto c = Parse("\xEF\xBB\xBFquit");  // no final line end either
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].op, ScriptOp::kQuit);
}

// One step each, which the driver plays as mouse, press, wait 1, release,
// wait 1 (the scenarios' clicks show that).
TEST(Script, ClickIsOneStepWithItsPlaceAndButton) {
  const auto c = Parse("click 100 200\n\nclick -1 32767 right\n");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].op, ScriptOp::kClick);
  EXPECT_EQ(c[0].line, 1);
  EXPECT_EQ(c[0].x, 100);
  EXPECT_EQ(c[0].y, 200);
  EXPECT_EQ(c[0].buttons, 1);
  EXPECT_EQ(c[1].op, ScriptOp::kClick);
  EXPECT_EQ(c[1].line, 3);
  EXPECT_EQ(c[1].x, -1);
  EXPECT_EQ(c[1].y, 32767);
  EXPECT_EQ(c[1].buttons, 2);
}

TEST(Script, TypeKeepsTheRestOfTheLineInCodePage437) {
  const auto c = Parse(
      "type hello world\n"
      "type  two  \n"        // the blank after "type" separates; the rest is kept
      "type\tå-Ä-ö ½ ≥\r\n"  // a tab separates too; CR of CR LF is not text
      "type a\tb\n"
      "  type #not a comment\n");
  ASSERT_EQ(c.size(), 5u);
  for (const auto& command : c.script.commands) EXPECT_EQ(command.op, ScriptOp::kKeys);
  EXPECT_EQ(c.Text(0), "hello world");
  EXPECT_EQ(c.Text(1), " two  ");
  // Each character becomes one byte, however long its UTF-8 form: å takes two bytes in the script
  // and ≥ three, but here they are 86 and F2 in hex.
  EXPECT_EQ(c.Text(2), "\x86-\x8E-\x94 \xAB \xF2");
  EXPECT_EQ(c.Text(3), "a\tb");
  // Only the first blank or tab after the command separates; a later tab belongs to the text.
  EXPECT_EQ(c.Text(4), "#not a comment");
}

TEST(Script, KeyNamesGiveTheirCodes) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because the cursor and function keys are two bytes of
    // which the first is zero. Up is 0 followed by 72, and a C string would end before the 72.
    std::string keys;
  };
  const Case cases[] = {
      {"enter", "\r"},      {"backspace", "\b"},  {"escape", "\x1B"},   {"tab", "\t"},
      {"up", {'\0', 72}},   {"down", {'\0', 80}}, {"left", {'\0', 75}}, {"right", {'\0', 77}},
      {"home", {'\0', 71}}, {"end", {'\0', 79}},  {"f1", {'\0', 59}},   {"f5", {'\0', 63}},
      {"f10", {'\0', 68}},
  };
  for (const Case& k : cases) {
    const auto c = Parse(std::string("key ") + k.name + "\n");
    ASSERT_EQ(c.size(), 1u) << k.name;
    EXPECT_EQ(c[0].op, ScriptOp::kKeys);
    EXPECT_EQ(c.Text(0), k.keys) << k.name;
  }
}

TEST(Script, BadLinesAreNamedWithTheirNumberAndFault) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Some rows pin down which check comes first. "click OK left" has two words and the second is
  // not "right", so it is read as X Y and fails on OK as a coordinate, while "click 1 2 left" has
  // the wrong form altogether. A # after a command is no comment but one more argument. The UTF-8
  // rows cover a lead byte followed by an ordinary character, a byte that can't occur at all, and
  // a three-byte character cut after two.
  const Case cases[] = {
      {"jump 1 2", "unknown command \"jump\""},
      {"Mouse 1 2", "unknown command \"Mouse\""},
      {"mouse 1", "mouse takes X Y"},
      {"mouse 1 2 3", "mouse takes X Y"},
      {"mouse 1 2 # comment", "mouse takes X Y"},
      {"mouse x 2", "\"x\" is not a coordinate (a whole number from -32768 to 32767)"},
      {"mouse 1 32768", "\"32768\" is not a coordinate (a whole number from -32768 to 32767)"},
      {"mouse 1.5 2", "\"1.5\" is not a coordinate (a whole number from -32768 to 32767)"},
      {"press", "press takes left, right or both"},
      {"press middle", "\"middle\" is not a button (left, right or both)"},
      {"release left", "release takes no arguments"},
      {"click 1", "click takes X Y, X Y right, NAME or NAME right"},
      {"click 1 2 left", "click takes X Y, X Y right, NAME or NAME right"},
      {"click ok", "click takes X Y, X Y right, NAME or NAME right"},  // names are capitals
      {"click OK left", "\"OK\" is not a coordinate (a whole number from -32768 to 32767)"},
      {"click OK right 2", "click takes X Y, X Y right, NAME or NAME right"},
      {"click 9LIVES", "click takes X Y, X Y right, NAME or NAME right"},
      {"click 1 y", "\"y\" is not a coordinate (a whole number from -32768 to 32767)"},
      {"wait", "wait takes N, a number of ticks"},
      {"wait 0", "\"0\" is not a number of ticks (a whole number from 1 to 2147483647)"},
      {"wait -3", "\"-3\" is not a number of ticks (a whole number from 1 to 2147483647)"},
      {"wait 2.5", "\"2.5\" is not a number of ticks (a whole number from 1 to 2147483647)"},
      {"wait 99999999999",
       "\"99999999999\" is not a number of ticks (a whole number from 1 to 2147483647)"},
      {"type", "type takes a text"},
      {"type ", "type takes a text"},
      {"type price 5€", "\"€\" has no code page 437 form"},
      {"type bad \xC3(", "the text is not valid UTF-8"},
      {"type bad \xFF", "the text is not valid UTF-8"},
      {"type cut \xE2\x89", "the text is not valid UTF-8"},
      {"key",
       "key takes NAME: enter, backspace, escape, tab, up, down, left, right, home, end, f1 ... "
       "f10"},
      {"key f11", "unknown key \"f11\""},
      {"key Enter", "unknown key \"Enter\""},
      {"clock", "clock takes HH:MM"},
      {"clock 24:00", "\"24:00\" is not a time of day (HH:MM, 00:00 to 23:59)"},
      {"clock 12:60", "\"12:60\" is not a time of day (HH:MM, 00:00 to 23:59)"},
      {"clock 12:5", "\"12:5\" is not a time of day (HH:MM, 00:00 to 23:59)"},
      {"clock 1230", "\"1230\" is not a time of day (HH:MM, 00:00 to 23:59)"},
      {"clock :30", "\":30\" is not a time of day (HH:MM, 00:00 to 23:59)"},
      {"shot", "shot takes FILE (one word)"},
      {"shot my shot.png", "shot takes FILE (one word)"},
      {"state", "state takes FILE (one word)"},
      {"log a b", "log takes FILE (one word)"},
      {"set Setpoint", "set takes NAME VALUE"},
      {"set TankCapacity 5", "\"TankCapacity\" is not a value set may write"},
      {"set Ticks 5", "\"Ticks\" is not a value set may write"},
      {"set setpoint 5", "\"setpoint\" is not a value set may write"},
      {"set NoSuchValue 5", "\"NoSuchValue\" is not a value set may write"},
      {"set Setpoint high", "\"high\" is not a number, true or false"},
      {"set Setpoint inf", "\"inf\" is not a number, true or false"},
      {"set Setpoint nan", "\"nan\" is not a number, true or false"},
      {"set Running TRUE", "\"TRUE\" is not a number, true or false"},
      {"quit now", "quit takes no arguments"},
  };
  for (const Case& k : cases) {
    // Two good lines first, so the number is that of the bad line.
    const std::string error = ParseError(std::string("mouse 1 1\n# c\n") + k.line + "\nquit\n");
    EXPECT_EQ(error, std::string("script line 3: ") + k.message) << k.line;
  }
}

TEST(Script, ReadsOnlyARegularFileUpToTheLimit) {
  namespace fs = std::filesystem;
  // The process number in the name keeps test processes running at the same time out of each
  // other's directory.
  const fs::path dir =
      fs::temp_directory_path() / ("korvidaz-test-script-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string good = (dir / "s.kzs").string();
  std::FILE* f = std::fopen(good.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("wait 2\nkey enter\n", f);
  std::fclose(f);
  // Sparse, so neither costs the disk anything.
  auto sparse = [&](const char* name, std::uintmax_t size) {
    const std::string path = (dir / name).string();
    // The unnamed stream creates an empty file and closes it at the end of the statement;
    // resize_file needs the file to exist.
    std::ofstream{path};
    fs::resize_file(path, size);
    return path;
  };
  // The limit itself is still allowed: kScriptLimit bytes are read, one byte more is refused.
  const std::string atLimit = sparse("at-limit.kzs", kScriptLimit);
  const std::string overLimit = sparse("over-limit.kzs", kScriptLimit + 1);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    bool read;
    std::string reason;
  };
  const Case cases[] = {
      {good, true, ""},
      {atLimit, true, ""},
      {overLimit, false, "longer than 16 MiB"},
      {(dir / "missing.kzs").string(), false, "No such file or directory"},
      {dir.string(), false, "not a regular file"},
      {fifo, false, "not a regular file"},  // without a writer: must not block
      {"/dev/zero", false, "not a regular file"},
  };
  for (const Case& k : cases) {
    // The text starts out filled, so the check below also shows that a refused read empties it and
    // doesn't leave the old content.
    std::string text = "left over", reason;
    EXPECT_EQ(ReadScriptFile(k.path, text, reason), k.read) << k.path;
    EXPECT_EQ(reason, k.reason) << k.path;
    // This works as a test of success because the readable files here all have content, the sparse
    // one being full of zero bytes.
    EXPECT_EQ(text.empty(), !k.read) << k.path;
  }
  std::string text, reason;
  ASSERT_TRUE(ReadScriptFile(good, text, reason));
  // The content comes back unchanged, with its line ends; splitting it into lines is left to the
  // parser.
  EXPECT_EQ(text, "wait 2\nkey enter\n");
  fs::remove_all(dir);
}
