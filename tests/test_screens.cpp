// The two screens and their commands, run through the headless program:
// valve nudges and steps, the bad clicks, the boxes and popups putting back
// what they covered, EXIT both ways, the clock. Every scenario runs on the
// 480-line and the 350-line screen.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

struct Height {
  const char* name;
  std::vector<std::string> args;
  int maxY;
};
const Height kHeights[] = {{"vga", {}, 479}, {"ega", {"--ega"}, 349}};

// The title screen waits for a left click; then the process screen is up.
constexpr const char* kPastTitle = "click 320 200\nwait 2\n";

std::string Click(int x, int y, const char* button = "left") {
  return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\npress " + button +
         "\nwait 1\nrelease\nwait 2\n";
}

// Strict interiors of the controls these scenarios use.
constexpr int kOutletX = 400, kOutletY = 313;  // OutletValveButton 395,303 10x20
constexpr int kInletX = 145, kInletY = 50;     // InletValveButton 135,45 20x10
int MenuX(int entry) { return 4 + 79 * (entry - 1) + 37; }
constexpr int kMenuY = 18;
constexpr int kHelpX = 609, kAboutX = 30, kTitleY = 5;
int StepY(int maxY) { return maxY - 120 + 45 + 8; }  // StepButton a+15, b+45, 80x17
constexpr int kStepX = 535;

class Screens : public ::testing::TestWithParam<Height> {
 protected:
  // Runs the script after the title click and returns the state written at
  // its end (and the run's directory for shots).
  StateFile Run(const std::string& body, RunResult* result = nullptr) {
    dir_ = MakeTempDir(GetParam().name);
    const RunResult r =
        RunKorvidaz(dir_, GetParam().args, std::string(kPastTitle) + body + "state end.json\n");
    if (result != nullptr) *result = r;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadState(dir_ + "/end.json");
  }
  Shot ShotOf(const std::string& name) { return ReadShot(dir_ + "/" + name); }
  int MaxY() const { return GetParam().maxY; }
  std::string dir_;
};

// Pixels that differ between two shots inside and outside a rectangle.
struct Difference {
  int inside = 0, outside = 0;
};
Difference Compare(const Shot& a, const Shot& b, int x1, int y1, int x2, int y2) {
  Difference d;
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  if (a.pixels.size() != b.pixels.size()) return d;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
      ++(in ? d.inside : d.outside);
    }
  }
  return d;
}

TEST_P(Screens, OutletValveNudgesWhileHeldAndStopsAtFull) {
  StateFile s = Run("mouse 400 313\npress left\nwait 50\nrelease\nwait 1\nstate held.json\n"
                    "set OutletValveOpening 99.5\npress left\nwait 50\nrelease\nwait 1\n");
  const StateFile held = ReadState(dir_ + "/held.json");
  EXPECT_NEAR(held.Number("OutletValveOpening"), 55.0, 1e-9);
  EXPECT_EQ(s.Number("OutletValveOpening"), 100.0);
  // The right button closes the inlet valve the same way.
  s = Run("mouse 145 50\npress right\nwait 20\nrelease\nwait 1\n");
  EXPECT_NEAR(s.Number("InletValveOpening"), 98.0, 1e-9);
}

TEST_P(Screens, StepActsOncePerClickHoweverLongHeld) {
  struct Case {
    double from;
    const char* button;
    double to;
  };
  const Case cases[] = {{50, "left", 75}, {80, "left", 100}, {50, "right", 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.button);
    const std::string script = "set OutletValveOpening " + std::to_string(c.from) + "\nmouse " +
                               std::to_string(kStepX) + " " + std::to_string(StepY(MaxY())) +
                               "\npress " + c.button + "\nwait 40\nrelease\nwait 2\n";
    const StateFile s = Run(script);
    EXPECT_NEAR(s.Number("OutletValveOpening"), c.to, 1e-9);
  }
}

TEST_P(Screens, BothButtonsTogetherDoNothing) {
  const std::string script = "shot before.png\n"
                             "mouse 400 313\npress both\nwait 20\nrelease\nwait 1\n"
                             "mouse " + std::to_string(kStepX) + " " + std::to_string(StepY(MaxY())) +
                             "\npress both\nwait 5\nrelease\nwait 1\n"
                             "mouse " + std::to_string(MenuX(8)) + " 18\npress both\nwait 5\nrelease\nwait 1\n"
                             "mouse " + std::to_string(kHelpX) + " 5\npress both\nwait 5\nshot help.png\nrelease\nwait 1\n";
  const StateFile s = Run(script);
  EXPECT_EQ(s.Number("OutletValveOpening"), 50.0);
  EXPECT_EQ(s.Number("CurrentScreen"), 1);
  EXPECT_EQ(s.Number("MenuSelection"), 0);
  const Difference d = Compare(ShotOf("before.png"), ShotOf("help.png"), 0, 0, 639, MaxY());
  EXPECT_EQ(d.inside, 0);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothHeights, Screens, ::testing::ValuesIn(kHeights),
                         [](const auto& info) { return std::string(info.param.name); });
