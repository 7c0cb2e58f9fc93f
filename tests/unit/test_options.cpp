/*
 * Checks how a command line becomes settings, and the exact line a user sees when it cannot. Most
 * tests go through ReadArgs, which runs the parser with the file commands' option table added and
 * returns the outcome, both sets of options and the error text together. The parser that ends the
 * process itself is run in death tests, where exit code and standard error are compared. The last
 * test holds the manual's option list against the names the parser knows, so an option added to
 * one has to be added to the other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "platform/help_text.h"
#include "platform/options.h"

namespace {

// Everything one parse left behind, so a test can compare outcome, values and message without
// going back to the parser.
struct Read {
  OptionsOutcome outcome;
  PlatformOptions options;
  FileCommandOptions command;  // the program's options, read with the platform's
  std::string error;
};

// The program's name goes in front because the parser expects a full argument list. The vector is
// taken by value, so the insertion does not touch the case tables the callers pass in.
Read ReadArgs(std::vector<const char*> args) {
  args.insert(args.begin(), "korvidaz");
  Read r;
  r.outcome = ReadPlatformOptions(static_cast<int>(args.size()), args.data(), r.options, r.error,
                                  FileCommandOptionTable());
  // Taken after the parse, which is what fills it. Each parse has to start from the defaults: a
  // later test expects an overshoot of 10 again after an earlier call in it set 0.
  r.command = FileCommandLine();
  return r;
}

// A script file of its own for this process (tests run in parallel).
std::string ScriptFile(const std::string& text) {
  // The process id keeps parallel runs apart, but within one process a second call overwrites the
  // first file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("korvidaz-options-" + std::to_string(getpid()) + ".kzs"))
                               .string();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // path is handed to the parser.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST(Options, DefaultsAndEveryOptionAnywhere) {
  Read r = ReadArgs({});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun);
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.ega);
  // 0 can only mean that no scale was given, since the option itself accepts 1 to 25.
  EXPECT_EQ(r.options.scale, 0);
  EXPECT_DOUBLE_EQ(r.options.passRate, 100.0 / 3.0);
  EXPECT_FALSE(r.options.passRateGiven);  // headless stays unpaced
  EXPECT_TRUE(r.options.printerPath.empty());

  r = ReadArgs({"/S", "--ega", "--scale", "3", "--pass-rate", "12.5", "--printer", "lpt.txt"});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_TRUE(r.options.ega);
  EXPECT_EQ(r.options.scale, 3);
  EXPECT_DOUBLE_EQ(r.options.passRate, 12.5);
  EXPECT_TRUE(r.options.passRateGiven);
  EXPECT_EQ(r.options.printerPath, "lpt.txt");
  r = ReadArgs({"--pass-rate", "0.1"});  // the slowest rate there is
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_DOUBLE_EQ(r.options.passRate, 0.1);

  // Words that are not options are ignored wherever they stand.
  r = ReadArgs({"/s", "-h", "--ega", "extra", "-s", "--scale", "2", "/S"});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_TRUE(r.options.ega);
  EXPECT_EQ(r.options.scale, 2);

  const std::string script = ScriptFile("wait 1\n");
  // --script comes before the --headless it needs, so the parser can judge the pair only once it
  // has read all the words.
  r = ReadArgs({"--script", script.c_str(), "--headless"});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.scriptPath, script);
  // Fatal, because the next line dereferences it. The parse itself has read the file, so the text
  // is there without opening the path again.
  ASSERT_TRUE(r.options.scriptText);
  EXPECT_EQ(*r.options.scriptText, "wait 1\n");
}

TEST(Options, WordsThatAreNotOptionsAreLeftAlone) {
  // The --ega that follows shows that an ignored word neither ends the parse nor swallows its
  // neighbour. A lone dash is ignored as well, while two dashes are refused as an unknown option.
  for (const char* first : {"/S", "/s", "/X", "english", "S", "-s", "-h", "-"}) {
    const Read r = ReadArgs({first, "--ega"});
    EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << first << ": " << r.error;
    EXPECT_TRUE(r.options.ega);
  }
  // Elsewhere too, between options and after them.
  const std::string script = ScriptFile("wait 1\n");
  const Read r =
      ReadArgs({"/S", "extra", "--script", script.c_str(), "/s", "--headless", "-x", "more"});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.scriptPath, script);
}

TEST(Options, ModbusTakesAPortAndAnOptionalHost) {
  // A bare port gets the loopback address as its host, and an IPv6 address loses its brackets. 1
  // and 65535 are the lowest and highest ports accepted.
  const struct {
    const char* value;
    const char* host;
    int port;
  } cases[] = {{"5020", "127.0.0.1", 5020},
               {"0.0.0.0:502", "0.0.0.0", 502},
               {"localhost:65535", "localhost", 65535},
               {"[::1]:1", "::1", 1}};
  for (const auto& c : cases) {
    const Read r = ReadArgs({"--ega", "--modbus", c.value});
    EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << c.value << ": " << r.error;
    EXPECT_EQ(r.options.modbusHost, c.host);
    EXPECT_EQ(r.options.modbusPort, c.port);
  }
  EXPECT_EQ(ReadArgs({}).options.modbusPort, 0);  // no server unless asked for
  EXPECT_EQ(ReadArgs({}).options.modbusIdleSeconds, 60.0);
  for (double idle : {0.0, 0.25, 86400.0}) {
    // to_string writes six decimals, 0.25 as 0.250000, which is exact for these three values, so
    // they can be compared with ==. The first and last are the limits of the range.
    const std::string text = std::to_string(idle);
    EXPECT_EQ(ReadArgs({"--modbus-idle", text.c_str()}).options.modbusIdleSeconds, idle);
  }
  EXPECT_EQ(ReadArgs({"--info", "a.KDZ", "--modbus", "5020"}).error,
            "--info cannot be combined with --modbus");
}

TEST(Options, HelpAndVersionWin) {
  EXPECT_EQ(ReadArgs({"--help"}).outcome, OptionsOutcome::kHelp);
  // --headless without a script is an error on its own, yet --help wins over it. An unknown
  // option, in contrast, wins over --help.
  EXPECT_EQ(ReadArgs({"/S", "--headless", "--help"}).outcome, OptionsOutcome::kHelp);
  EXPECT_EQ(ReadArgs({"--version"}).outcome, OptionsOutcome::kVersion);
  // A bad option is still bad, even next to --help.
  EXPECT_EQ(ReadArgs({"--help", "--bogus"}).outcome, OptionsOutcome::kBad);
}

TEST(Options, BadOptionsAreNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // Many values sit just outside a limit: 0 and 26 for 1 to 25, 0.0999 for 0.1, 65536 for a port.
  // 99999999999 does not even fit a 32-bit int and must not be cut down to something valid. The 43
  // digits are shown as their first 40 and three dots. Of the odd bytes 0xFF is escaped, while the
  // valid UTF-8 pair after it passes unchanged. /dev/zero has to be refused by its type, as
  // reading it would never reach an end.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--"}, "unknown option --"},
      {{"/S", "--Ega"}, "unknown option --Ega"},
      {{"extra", "--", "--ega"}, "unknown option --"},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", ""}, "--scale needs a value"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 25, not \"0\""},
      {{"--scale", "2.5"}, "--scale needs a whole number from 1 to 25, not \"2.5\""},
      {{"--scale", "x"}, "--scale needs a whole number from 1 to 25, not \"x\""},
      {{"--scale", "99999999999"},
       "--scale needs a whole number from 1 to 25, not \"99999999999\""},
      {{"--pass-rate", "0"},
       "--pass-rate needs a number of ticks per second, at least 0.1, not \"0\""},
      {{"--pass-rate", "-5"},
       "--pass-rate needs a number of ticks per second, at least 0.1, not \"-5\""},
      {{"--pass-rate", "inf"},
       "--pass-rate needs a number of ticks per second, at least 0.1, not \"inf\""},
      {{"--pass-rate", "nan"},
       "--pass-rate needs a number of ticks per second, at least 0.1, not \"nan\""},
      {{"--pass-rate", "30hz"},
       "--pass-rate needs a number of ticks per second, at least 0.1, not \"30hz\""},
      {{"--pass-rate", "1e-300"},
       "--pass-rate needs a number of ticks per second, at least 0.1, not \"1e-300\""},
      {{"--pass-rate", "0.0999"},
       "--pass-rate needs a number of ticks per second, at least 0.1, not \"0.0999\""},
      {{"--scale", "26"}, "--scale needs a whole number from 1 to 25, not \"26\""},
      {{"--scale", "2147483647"}, "--scale needs a whole number from 1 to 25, not \"2147483647\""},
      {{"--printer"}, "--printer needs a value"},
      {{"--modbus"}, "--modbus needs a value"},
      {{"--modbus", "0"}, "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \"0\""},
      {{"--modbus", "65536"},
       "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \"65536\""},
      {{"--modbus", "host:"},
       "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \"host:\""},
      {{"--modbus", ":502"},
       "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \":502\""},
      {{"--modbus", "::1:502"},  // an IPv6 address goes in brackets
       "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \"::1:502\""},
      {{"--modbus", "[]:502"},
       "--modbus needs [HOST:]PORT with a PORT from 1 to 65535, not \"[]:502\""},
      {{"--modbus-idle", "-1"},
       "--modbus-idle needs a number of seconds from 0 (never) to 86400, not \"-1\""},
      {{"--modbus-idle", "86401"},
       "--modbus-idle needs a number of seconds from 0 (never) to 86400, not \"86401\""},
      {{"--modbus-idle", "nan"},
       "--modbus-idle needs a number of seconds from 0 (never) to 86400, not \"nan\""},
      {{"--modbus-idle", "1m"},
       "--modbus-idle needs a number of seconds from 0 (never) to 86400, not \"1m\""},
      // What a line shows of its input is bounded and escaped.
      {{"--\x1b[2Jclear"}, "unknown option --\\x1B[2Jclear"},
      {{"--a\tb\xff\xc3\xa5"}, "unknown option --a\\tb\\xFF\xc3\xa5"},
      {{"--scale", "1234567890123456789012345678901234567890123"},
       "--scale needs a whole number from 1 to 25, not "
       "\"1234567890123456789012345678901234567890...\""},
      {{"--headless", "--script", "/nonexistent/s.kzs"},
       "--script \"/nonexistent/s.kzs\": No such file or directory"},
      {{"--headless", "--script", "--ega"}, "--script \"--ega\": No such file or directory"},
      {{"--headless", "--script", "/dev/zero"}, "--script \"/dev/zero\": not a regular file"},
      {{"--headless", "--script", "/tmp"}, "--script \"/tmp\": not a regular file"},
      {{"--script"}, "--script needs a value"},
      {{"--headless"}, "--headless needs --script FILE"},
      {{"--script", "a.kzs"}, "--script is for --headless only"},
  };
  for (const Case& k : cases) {
    const Read r = ReadArgs(k.args);
    EXPECT_EQ(r.outcome, OptionsOutcome::kBad) << k.error;
    // Compared whole, so any change to a message's wording has to be made here too.
    EXPECT_EQ(r.error, k.error);
  }
}

TEST(OptionsDeathTest, ABadOptionExitsTwoWithTheLineAndTheUsage) {
  // The closing null pointer follows the convention for argv and is not included in the count of
  // 3.
  const char* args[] = {"korvidaz", "--scale", "0", nullptr};
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
  // pattern is matched against standard error; its ^ demands that the error line comes first, and
  // the brackets and bars of the usage line are escaped to be taken literally.
  EXPECT_EXIT(ParsePlatformOptions(3, const_cast<char**>(args)), ::testing::ExitedWithCode(2),
              "^korvidaz: --scale needs a whole number from 1 to 25, not \"0\"\n"
              "usage: korvidaz \\[/S \\| /s\\] \\[options\\]\n");
  // A script the run cannot use is a bad value of the same form.
  const char* script[] = {"korvidaz", "--headless", "--script", "missing.kzs", nullptr};
  EXPECT_EXIT(ParsePlatformOptions(4, const_cast<char**>(script)), ::testing::ExitedWithCode(2),
              "^korvidaz: --script \"missing.kzs\": No such file or directory\n"
              "usage: korvidaz \\[/S \\| /s\\] \\[options\\]\n");
  const char* help[] = {"korvidaz", "--help", nullptr};
  // Asking for help is a success: exit code 0 and nothing at all on standard error.
  EXPECT_EXIT(ParsePlatformOptions(2, const_cast<char**>(help)), ::testing::ExitedWithCode(0),
              "^$");
}

TEST(Options, FileCommandsTakeTheirFileAndStandAlone) {
  Read r = ReadArgs({"--export-csv", "RUN1.KDZ"});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_EQ(r.command.fileCommand, FileCommand::kExportCsv);
  EXPECT_EQ(r.command.commandFile, "RUN1.KDZ");
  EXPECT_TRUE(r.command.commandMore.empty());

  r = ReadArgs({"/S", "--export-csv", "RUN1.KDZ", "out.csv"});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_EQ(r.command.commandMore, std::vector<std::string>{"out.csv"});

  r = ReadArgs({"--info", "--ega"});  // the value is the next word, whatever it is
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_EQ(r.command.fileCommand, FileCommand::kInfo);
  EXPECT_EQ(r.command.commandFile, "--ega");
  // Still off, because --ega was used up as the file name and never seen as an option.
  EXPECT_FALSE(r.options.ega);

  // The words after the file up to the next option: the command tells
  // files from --export-csv's OUT. A word after another option is a stray.
  r = ReadArgs({"--analyse", "a.kdz", "b.kdz", "--step", "5", "d.kdz"});
  EXPECT_EQ(r.command.fileCommand, FileCommand::kAnalyse);
  EXPECT_EQ(r.command.commandFile, "a.kdz");
  EXPECT_EQ(r.command.commandMore, std::vector<std::string>{"b.kdz"});
  r = ReadArgs({"--analyse", "a.kdz", "b.kdz", "c.kdz", "--overshoot", "0"});
  EXPECT_EQ(r.command.commandMore, (std::vector<std::string>{"b.kdz", "c.kdz"}));
  // 0 is a real choice here and must not be mistaken for an option left out, which gives 10.
  EXPECT_EQ(r.command.analyseOvershoot, 0.0);
  EXPECT_EQ(ReadArgs({"--analyse", "a.kdz", "--help"}).outcome, OptionsOutcome::kHelp);
  r = ReadArgs({"--analyse", "a.kdz"});
  EXPECT_EQ(r.command.analyseStep, 10.0);
  EXPECT_EQ(r.command.analyseOvershoot, 10.0);
  // A value may begin with a dash, and --step may stand before the command it belongs to, so
  // whether --analyse is present can be decided only at the end.
  r = ReadArgs({"--step", "-2.5", "--analyse", "a.kdz"});
  EXPECT_EQ(r.outcome, OptionsOutcome::kRun) << r.error;
  EXPECT_EQ(r.command.analyseStep, -2.5);

  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // The file command is named first in a conflict, wherever it stood: --info after --script still
  // gives "--info cannot be combined with --script". Of two file commands the later one is named
  // first. 0.2 falls in the gap around zero that a step may not have, since its size must be 0.5
  // to 50 in either direction.
  const Case cases[] = {
      {{"--info"}, "--info needs a value"},
      {{"--export-csv", ""}, "--export-csv needs a value"},
      {{"--info", "a.kdz", "--analyse", "a.kdz"}, "--analyse cannot be combined with --info"},
      {{"--headless", "--script", "s.kzs", "--info", "a.kdz"},
       "--info cannot be combined with --script"},
      {{"--export-csv", "a.kdz", "--ega"}, "--export-csv cannot be combined with --ega"},
      {{"--analyse", "a.kdz", "--bogus"}, "unknown option --bogus"},
      {{"--analyse", "a.kdz", "--step"}, "--step needs a value"},
      {{"--analyse", "a.kdz", "--step", "0.2"},
       "--step needs a setpoint step of 0.5 to 50 % (or -0.5 to -50), not \"0.2\""},
      {{"--analyse", "a.kdz", "--step", "nan"},
       "--step needs a setpoint step of 0.5 to 50 % (or -0.5 to -50), not \"nan\""},
      {{"--analyse", "a.kdz", "--step", "51"},
       "--step needs a setpoint step of 0.5 to 50 % (or -0.5 to -50), not \"51\""},
      {{"--info", "a.kdz", "--step", "5"}, "--step is for --analyse only"},
      {{"--analyse", "a.kdz", "--overshoot", "-1"},
       "--overshoot needs an overshoot of 0 to 50 %, not \"-1\""},
      {{"--analyse", "a.kdz", "--overshoot", "50.5"},
       "--overshoot needs an overshoot of 0 to 50 %, not \"50.5\""},
      {{"--analyse", "a.kdz", "--overshoot", "5x"},
       "--overshoot needs an overshoot of 0 to 50 %, not \"5x\""},
      {{"--info", "a.kdz", "--overshoot", "5"}, "--overshoot is for --analyse only"},
      {{"--step", "5"}, "--step is for --analyse only"},
  };
  for (const Case& k : cases) {
    r = ReadArgs(k.args);
    EXPECT_EQ(r.outcome, OptionsOutcome::kBad) << k.error;
    EXPECT_EQ(r.error, k.error);
  }
}

// The manual (and so --help and the man page) lists exactly the options the
// parser knows.
TEST(Options, TheManualListsEveryOptionAndNoOther) {
  EXPECT_STREQ(kUsageLine, "usage: korvidaz [/S | /s] [options]\n");
  // Sets, because the order in the manual and in the parser's tables does not matter, only that
  // the names are the same.
  std::set<std::string> listed;
  std::istringstream lines{std::string(kOptionsText)};
  for (std::string line; std::getline(lines, line);) {
    // An option's entry starts with exactly two spaces and two dashes; other lines are passed
    // over. In "  --scale N" the next space is at 9, so 9 - 2 = 7 characters from position 2 give
    // "--scale". Without a space the count becomes huge and substr stops at the end of the line.
    if (line.rfind("  --", 0) == 0) listed.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  std::set<std::string> known;
  for (std::string_view option : PlatformOptionNames(FileCommandOptionTable()))
    known.insert(std::string(option));
  // Equality works both ways: it fails for an option the manual leaves out and for one the parser
  // no longer has.
  EXPECT_EQ(listed, known);
  for (const std::string& option : listed) {
    const Read r = ReadArgs({option.c_str()});
    // Given alone, many options fail for another reason, such as a missing value, so only the
    // unknown-option message is ruled out.
    EXPECT_NE(r.error, "unknown option " + option);
  }
  // --help shows the options too, and the rest of the manual.
  const std::string help = kHelpText;
  // The option list must stand in the help word for word, as one unbroken piece.
  EXPECT_NE(help.find(kOptionsText), std::string::npos);
  // The line breaks on both sides make sure the heading has a line of its own and is not just
  // mentioned in a sentence.
  for (const char* heading : {"\nHEADLESS MODE\n", "\nFILES\n", "\nEXIT STATUS\n"}) {
    EXPECT_NE(help.find(heading), std::string::npos) << heading;
  }
}
