// Scenario tests: the real program run headless on a script from the process
// screen, on both screen heights, with the default colours, read back through
// its state files and shots.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/colours.h"
#include "tests/harness.h"

struct Height {
  const char* name;
  std::vector<std::string> args;
  int maxY;
};
inline const Height kHeights[] = {{"vga", {}, 479}, {"ega", {"--ega"}, 349}};
inline void PrintTo(const Height& h, std::ostream* out) { *out << h.name; }

inline std::string Num(int v) { return std::to_string(v); }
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

class Scenario : public ::testing::TestWithParam<Height> {
 protected:
  // Runs kToProcessScreen + body in a fresh directory and reads the state
  // written at the end.
  StateFile Run(const std::string& body) {
    dir_ = MakeTempDir(std::string(GetParam().name) + Num(++runs_));
    const RunResult r = RunKorvidaz(dir_, GetParam().args,
                                    std::string(kToProcessScreen) + body + "state end.json\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadState(dir_ + "/end.json");
  }
  Shot ShotOf(const std::string& name) {
    Shot s = ReadShot(dir_ + "/" + name);
    EXPECT_EQ(s.height, MaxY() + 1) << name;
    return s;
  }
  StateFile StateOf(const std::string& name) { return ReadState(dir_ + "/" + name); }
  int MaxY() const { return GetParam().maxY; }
  std::string dir_;
  int runs_ = 0;
};

#define INSTANTIATE_BOTH_HEIGHTS(suite)                  \
  INSTANTIATE_TEST_SUITE_P(                              \
      BothHeights, suite, ::testing::ValuesIn(kHeights), \
      [](const ::testing::TestParamInfo<Height>& p) { return std::string(p.param.name); })
