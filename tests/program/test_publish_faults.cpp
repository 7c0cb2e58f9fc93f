// The real program with strace holding one of its writes just before the
// finished file is published: another program's file made at that moment is
// never replaced, a kill leaves no file that is less than whole (and its
// temporary goes at the next start), a second end signal waits for the last
// write. And the faults strace makes for the report: a font that cannot be
// opened, a printer file whose close fails.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/project_file.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;

namespace {

enum { kPrint = 5, kGraph = 8 };

const std::string kRecording = "set RecordingOn true\nwait 40\nset RecordingOn false\n";

struct Script : DialogScript {
  int MaxY() const override { return 479; }
};

std::vector<std::string> TemporariesIn(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code missing;
  if (!fs::is_directory(dir, missing)) return found;  // not made yet
  for (const std::string& name : DirectoryNames(dir)) {
    if (name.starts_with(".korvidaz-")) found.push_back(name);
  }
  return found;
}

// Runs script in dir with the program's nth fsync held for a while: the
// temporary of that write is whole and not yet published. meanwhile runs
// then, with the program's pid. The exit code.
int RunWithHeldWrite(const std::string& dir, const std::string& project, int nth,
                     const std::string& script, const std::function<void(pid_t)>& meanwhile) {
  const RunLimits held{.runUnder = Strace({"trace=fsync", "inject=fsync:delay_enter=1500000:when=" +
                                                              std::to_string(nth)})};
  const pid_t pid = StartKorvidaz(dir, {}, script, true, held);
  bool seen = false;
  for (int i = 0; i < 20000 && !(seen = !TemporariesIn(project).empty()); ++i) usleep(1000);
  EXPECT_TRUE(seen) << "no write was held";
  if (seen) meanwhile(ProgramOf(pid));
  return WaitForKorvidaz(pid);
}

std::string ReportName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "NOBODY-report-%Y%m%d-090500.pdf", &local);
  return name;
}

class PublishFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = StraceUnavailable(); !why.empty()) GTEST_SKIP() << why;
    dir_ = MakeTempDir("publish");
  }
  std::string Nobody() const { return dir_ + "/NOBODY"; }
  std::string dir_;
  Script s_;
};

// Another program takes the name while the write is held: its file stays,
// and the write says so or takes the next name.
TEST_F(PublishFaults, ANameTakenMeanwhileIsNeverReplaced) {
  struct Case {
    const char* name;
    std::string script;
    std::string taken;     // the name the other program makes
    std::string expected;  // where the program's file lands instead ("" none)
    int box;               // the length of the message shown, 0 none
  };
  const Case cases[] = {
      {"SAVE",
       kRecording + s_.OpenArchive() + s_.Save("S1") + "shot box.png\n" + s_.MessageOk() +
           s_.Press(Script::kOk) + "quit\n",
       "S1.KDZ", "", 38},  // "A file with that name already exists !"
      {"PRINT",
       "set TapePosition 700\n" + Menu(kGraph) + Menu(kPrint) + "shot box.png\nkey enter\nwait 3\n",
       ReportName(), ReportName().substr(0, ReportName().size() - 4) + "-2.pdf", 0},
      {"recovery file", kRecording + "quit\n", "AUTO1.KDZ", "AUTO2.KDZ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_ = MakeTempDir(c.name);
    const std::string theirs = "the other program's " + c.taken;
    const int code = RunWithHeldWrite(dir_, Nobody(), 1, kToProcessScreen + c.script,
                                      [&](pid_t) { WriteFile(Nobody() + "/" + c.taken, theirs); });
    EXPECT_EQ(code, 0) << ReadFile(dir_ + "/stderr.txt");
    EXPECT_EQ(ReadFile(Nobody() + "/" + c.taken), theirs);
    if (!c.expected.empty()) {
      EXPECT_TRUE(fs::file_size(Nobody() + "/" + c.expected) > 0);
      EXPECT_NE(ReadFile(dir_ + "/stdout.txt").find("/NOBODY/" + c.expected + "\n"),
                std::string::npos)
          << ReadFile(dir_ + "/stdout.txt");
    }
    if (fs::exists(dir_ + "/box.png")) {
      EXPECT_EQ(s_.BoxTextLength(ReadShot(dir_ + "/box.png")), c.box);
    }
    EXPECT_EQ(TemporariesIn(Nobody()), std::vector<std::string>{});
  }
}

// SIGTERM, and while its recovery file is being written a second signal:
// a SIGKILL leaves no AUTO file at all (not an empty one that GET refuses
// and that holds its name for good), only the temporary; a second SIGTERM
// waits until the file is whole. The temporary of the killed run goes at the
// next start; those of a live run and of another machine stay.
TEST_F(PublishFaults, ASecondSignalInTheLastWriteLeavesNoPartOfAnAutoFile) {
  const std::string script =
      std::string(kToProcessScreen) + kRecording + "log rec.bin\nwait 1000000000\n";
  std::string left;
  for (const int second : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(second);
    dir_ = MakeTempDir("second-signal");
    // The third fsync: the `log` file's, its directory's, then the recovery
    // file's temporary.
    const RunLimits held{.runUnder =
                             Strace({"trace=fsync", "inject=fsync:delay_enter=1500000:when=3"})};
    const pid_t pid = StartKorvidaz(dir_, {}, script, true, held);
    for (int i = 0; i < 20000 && !fs::exists(dir_ + "/rec.bin"); ++i) usleep(1000);
    const pid_t program = ProgramOf(pid);
    ASSERT_GT(program, 0);
    kill(program, SIGTERM);
    for (int i = 0; i < 20000 && TemporariesIn(Nobody()).empty(); ++i) usleep(1000);
    ASSERT_FALSE(TemporariesIn(Nobody()).empty()) << "the last write was not held";
    left = TemporariesIn(Nobody()).front();
    kill(program, second);
    EXPECT_EQ(WaitForKorvidaz(pid), 128 + second);
    const bool whole = second == SIGTERM;
    EXPECT_EQ(DirectoryNames(Nobody()), std::vector<std::string>{whole ? "AUTO1.KDZ" : left});
    if (whole) {
      EXPECT_TRUE(ReadFile(Nobody() + "/AUTO1.KDZ").substr(45) == ReadFile(dir_ + "/rec.bin"));
      EXPECT_NE(ReadFile(dir_ + "/stdout.txt").find("/NOBODY/AUTO1.KDZ\n"), std::string::npos);
    }
  }

  // ".korvidaz-PID-HOST-RANDOM.tmp": the same with a pid that lives (this
  // test's), and with another machine's mark.
  const std::size_t pidEnd = left.find('-', 10), hostEnd = left.find('-', pidEnd + 1);
  ASSERT_NE(hostEnd, std::string::npos) << left;
  const std::string live = ".korvidaz-" + std::to_string(getpid()) + left.substr(pidEnd);
  std::string elsewhere = left;
  elsewhere[hostEnd - 1] = elsewhere[hostEnd - 1] == '0' ? '1' : '0';
  WriteFile(Nobody() + "/" + live, "a write in progress");
  WriteFile(Nobody() + "/" + elsewhere, "another machine's write in progress");
  const RunResult r = RunKorvidaz(dir_, {}, s_.StartIn() + "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> kept = {live, elsewhere};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(DirectoryNames(Nobody()), kept);
}

// What the report cannot do is said as it is: the font that cannot be
// opened (cairo would say "out of memory"), and a printer file that holds
// the whole append although its close failed.
TEST_F(PublishFaults, TheReportSaysWhatWentWrong) {
  std::string font;
  if (FILE* match = popen("fc-match -f '%{file}' monospace 2>/dev/null", "r")) {
    char path[4096] = {};
    if (fgets(path, sizeof path, match) != nullptr) font = path;
    pclose(match);
  }
  if (font.empty()) GTEST_SKIP() << "fc-match cannot name the monospace font";
  const std::string fontName = font.substr(font.rfind('/') + 1);
  // The most characters a message box shows inside the screen.
  const auto room = [](std::size_t length) {
    return static_cast<int>(std::min<std::size_t>(length, 73));
  };
  const std::string printer = dir_ + "/printer.txt";
  struct Case {
    const char* name;
    std::vector<std::string> fault;
    int box;
    bool report, appended;
  };
  const Case cases[] = {
      // "Report NOT written: NOBODY-report-YYYYMMDD-090500.pdf (font F:
      // Permission denied)", the name shortened to make room for the reason.
      {"font",
       {"-P", font, "-e", "trace=openat", "-e", "inject=openat:error=EACCES"},
       room(20 + 33 + 3 + 5 + fontName.size() + 19),
       false,
       true},
      // "Report appended whole, close failed: PATH (Input/output error)"
      {"printer close",
       {"-P", printer, "-e", "trace=close", "-e", "inject=close:error=EIO"},
       room(37 + printer.size() + 21),
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Nobody());
    fs::remove(printer);
    RunLimits limits{.runUnder = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null"}};
    limits.runUnder.insert(limits.runUnder.end(), c.fault.begin(), c.fault.end());
    limits.runUnder.push_back("--");
    const RunResult r =
        RunKorvidaz(dir_, {"--printer", printer},
                    kToProcessScreen + std::string("set TapePosition 700\n") + Menu(kGraph) +
                        Menu(kPrint) + "shot box.png\n" + s_.MessageOk() + "key enter\nwait 3\n",
                    true, limits);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const Shot box = ReadShot(dir_ + "/box.png");
    EXPECT_EQ(s_.BoxTextLength(box), c.box);
    EXPECT_EQ(r.out.find("-report-") != std::string::npos, c.report) << r.out;
    // The whole append: the 29 lines and two form feeds.
    EXPECT_EQ(fs::exists(printer) && ReadFile(printer).ends_with("\f\r\n\f\r\n"), c.appended);
  }
}

}  // namespace
