// Scenario tests: the real program run headless on a script from the process
// screen, on both screen heights, with the default colours, read back through
// its state files and shots.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "config/colours.h"
#include "tests/support/harness.h"

struct Height {
  const char* name;
  std::vector<std::string> args;
  int maxY;
};
inline const Height kHeights[] = {{"vga", {}, 479}, {"ega", {"--ega"}, 349}};
inline void PrintTo(const Height& h, std::ostream* out) { *out << h.name; }

inline std::string Num(int v) { return std::to_string(v); }
// A file laid down for the program to find, byte for byte.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string MouseTo(int x, int y) { return "mouse " + Num(x) + " " + Num(y) + "\n"; }
// One press of one tick, then two ticks with no button down.
inline std::string Click(int x, int y, const std::string& button = "left") {
  return MouseTo(x, y) + "press " + button + "\nwait 1\nrelease\nwait 2\n";
}
// The button down for exactly `passes` main-loop passes.
inline std::string Hold(int x, int y, const std::string& button, int passes) {
  return MouseTo(x, y) + "press " + button + "\nwait " + Num(passes) + "\nrelease\nwait 2\n";
}

// Menu zone k lies at 4 + 79 (k - 1), 75 wide.
inline int MenuX(int entry) { return 4 + 79 * (entry - 1) + 37; }
constexpr int kMenuY = 18;
inline std::string Menu(int entry) { return Click(MenuX(entry), kMenuY); }

inline int Colour(int slot) { return DefaultColour(slot) % 16; }

// Pixels that differ in rows 0..lastRow; -1 when the sizes differ.
inline int Differences(const Shot& a, const Shot& b, int lastRow) {
  if (a.pixels.size() != b.pixels.size()) return -1;
  int n = 0;
  for (int y = 0; y <= lastRow; ++y) {
    for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
  }
  return n;
}
inline int Differences(const Shot& a, const Shot& b) { return Differences(a, b, a.height - 1); }
// Pixels that differ inside (x1, y1)-(x2, y2), corners included.
inline int Differences(const Shot& a, const Shot& b, int x1, int y1, int x2, int y2) {
  if (a.pixels.size() != b.pixels.size()) return -1;
  int n = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) n += a.At(x, y) != b.At(x, y);
  }
  return n;
}

// Script pieces for the dialogs of the project selection and the file
// archive, placed for the screen height a test runs on (MaxY()).
class DialogScript {
 public:
  virtual ~DialogScript() = default;
  virtual int MaxY() const = 0;
  // The dialogs stand 65 pixels higher on the 350-line screen.
  int Dy() const { return MaxY() == 479 ? 0 : -65; }

  // From the title into an existing project: its name typed (or NOBODY kept)
  // and the message naming it answered.
  std::string StartIn(const std::string& project = "") const {
    return "clock 09:05\nwait 2\nclick 320 200\nwait 2\n" + Name(project) + MessageOk();
  }
  // A name typed into the open entry and Enter; Enter alone keeps the name.
  // The entry takes one key a pass.
  static std::string Name(const std::string& name) {
    return (name.empty() ? "" : "type " + name + "\n") + "key enter\nwait " +
           Num(static_cast<int>(name.size()) + 2) + "\n";
  }
  // A dialog's button by name, and the ticks Click takes.
  static std::string EntryCancel() { return "click CANCEL\nwait 1\n"; }
  static std::string ConfirmOk() { return "click OK\nwait 1\n"; }
  static std::string ConfirmCancel() { return "click CANCEL\nwait 1\n"; }
  static std::string MessageOk() { return "click OK\nwait 1\n"; }

  // GRAPH, then ARCHIVE on the logger screen.
  static std::string OpenArchive() { return Click(MenuX(8), kMenuY) + Click(MenuX(4), kMenuY); }
  enum ArchiveButton { kGet, kSave, kErase, kProject, kOk };
  static std::string Press(ArchiveButton b) {
    static const char* const name[] = {"GET", "SAVE", "ERASE", "PROJECT", "ARCHIVE-OK"};
    return std::string("click ") + name[b] + "\nwait 1\n";
  }
  std::string Save(const std::string& name) const { return Press(kSave) + Name(name); }
  std::string Get(const std::string& name) const { return Press(kGet) + Name(name); }

  // The length of the text a message or confirmation box on the shot was
  // sized for, read from where its left edge stands (the body, then the
  // frame one pixel in); 0 when none is open.
  int BoxTextLength(const Shot& s) const {
    const int row = MaxY() / 2 - 15 + 3;
    for (int x = 0; x < 320; ++x) {
      if (s.At(x, row) == Colour(12) && s.At(x + 1, row) == Colour(14) &&
          s.At(x + 2, row) == Colour(12)) {
        return (319 - 15 - x) * 2 / 8;
      }
    }
    return 0;
  }
};

// A fixture for any parameter with a name, the program's arguments and the
// screen's maxY.
template <class Param>
class ScenarioWith : public ::testing::TestWithParam<Param> {
 protected:
  // Runs kToProcessScreen + body, then `state end.json`, in a fresh directory
  // with the parameter's arguments and then extra.
  RunResult RunScript(const std::string& body, const std::vector<std::string>& extra = {}) {
    dir_ = MakeTempDir(std::string(this->GetParam().name) + Num(++runs_));
    std::vector<std::string> args = this->GetParam().args;
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r =
        RunKorvidaz(dir_, args, std::string(kToProcessScreen) + body + "state end.json\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  }
  Shot ShotOf(const std::string& name) {
    Shot s = ReadShot(dir_ + "/" + name);
    EXPECT_EQ(s.height, MaxY() + 1) << name;
    return s;
  }
  StateFile StateOf(const std::string& name) { return ReadState(dir_ + "/" + name); }
  int MaxY() const { return this->GetParam().maxY; }
  std::string dir_;
  int runs_ = 0;
};

class Scenario : public ScenarioWith<Height> {
 protected:
  // RunScript, then the state written at the end.
  StateFile Run(const std::string& body) {
    RunScript(body);
    return StateOf("end.json");
  }
};

#define INSTANTIATE_BOTH_HEIGHTS(suite)                  \
  INSTANTIATE_TEST_SUITE_P(                              \
      BothHeights, suite, ::testing::ValuesIn(kHeights), \
      [](const ::testing::TestParamInfo<Height>& p) { return std::string(p.param.name); })
