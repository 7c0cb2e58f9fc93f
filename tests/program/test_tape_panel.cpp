// The tape transport panel driven through the headless program on both
// screen heights: opening on either screen, the transport buttons with their
// lamps and POS readout, and what it puts back when it closes.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scenario.h"

namespace {

// The panel at (15, GetMaxY - 120): PAUSE, RUN, REWIND, FFORW 60 x 17 at
// x 30 from 25 rows down every 20; RESET 80 x 17 at (110, 80 down); the
// lamps at (115, 50 down) and (160, 50 down); POS at (115, 73 down).
constexpr int kColumnX = 60, kResetX = 150;
constexpr int kRunLampX = 115, kEndLampX = 160;
enum { kPause, kRun, kRewind, kForward };
constexpr int kControllerMenu = 2, kLoggerMenu = 6, kGraphMenu = 8, kProcessMenu = 8;
const std::string kToggle = Click(MenuX(kLoggerMenu), kMenuY);

class TapePanelScenario : public Scenario {
 protected:
  int Top() const { return MaxY() - 120; }
  int ButtonY(int row) const { return Top() + 25 + 20 * row + 8; }
  int ResetY() const { return Top() + 88; }
  int LampY() const { return Top() + 50; }
  // The pixels of the panel's rectangle that differ between two shots.
  int PanelDifferences(const Shot& a, const Shot& b) const {
    return Differences(a, b, 15, Top(), 220, Top() + 115);
  }
  bool Vga() const { return MaxY() == 479; }
};

TEST_P(TapePanelScenario, LoggerOpensAndClosesItOnBothScreens) {
  StateFile s = Run("shot before.png\n" + kToggle + "shot open.png\nstate open.json\n" + kToggle +
                    "shot after.png\n");
  const StateFile open = StateOf("open.json");
  EXPECT_TRUE(open.Flag("TapePanelOpen"));
  EXPECT_EQ(open.Number("MenuSelection"), 0);
  EXPECT_FALSE(s.Flag("TapePanelOpen"));
  const Shot shown = ShotOf("open.png");
  EXPECT_EQ(shown.At(20, Top() + 105), Colour(16));  // face (15, y)-(215, y+110)
  EXPECT_EQ(shown.At(15, Top() + 60), Colour(17));   // outer frame
  EXPECT_EQ(shown.At(103, Top() + 60), Colour(17));  // the tape box at x 103
  EXPECT_EQ(shown.At(218, Top() + 113), Colour(3));  // shadow to (220, y+115)
  EXPECT_EQ(shown.At(kRunLampX, LampY()), Colour(2));
  EXPECT_EQ(shown.At(kEndLampX, LampY()), Colour(2));
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);

  // The logger screen opens it by itself on the 480-line screen only; the
  // screen changes close it first.
  s = Run(Click(MenuX(kGraphMenu), kMenuY) + "state graph.json\n" + "shot logger.png\n" + kToggle +
          "state toggled.json\n" + "shot toggled.png\n" + kToggle + "shot again.png\n" +
          Click(MenuX(kProcessMenu), kMenuY));
  EXPECT_EQ(StateOf("graph.json").Flag("TapePanelOpen"), Vga());
  EXPECT_EQ(StateOf("toggled.json").Flag("TapePanelOpen"), !Vga());
  EXPECT_EQ(Differences(ShotOf("logger.png"), ShotOf("again.png")), 0);
  EXPECT_FALSE(s.Flag("TapePanelOpen"));
  EXPECT_EQ(s.Number("CurrentScreen"), 1);
}

TEST_P(TapePanelScenario, ForwardHeldAt2998EndsTheTapeAndIgnoresFurtherPasses) {
  // Recording, with no logging tick in reach to move the tape as well.
  const StateFile s =
      Run(std::string("set SampleTime 100\nset RecordingOn true\nset TapePosition 2998\n") +
          "state start.json\n" + kToggle + Hold(kColumnX, ButtonY(kForward), "left", 1) +
          "state one.json\n" + Hold(kColumnX, ButtonY(kForward), "left", 1) + "state two.json\n" +
          "shot end.png\n" + Hold(kColumnX, ButtonY(kForward), "left", 20) +
          Hold(kColumnX, ButtonY(kRun), "left", 5) + "shot still.png\n");
  const StateFile one = StateOf("one.json");
  EXPECT_EQ(one.Number("TapePosition"), 2999);
  EXPECT_FALSE(one.Flag("TapeAtEnd"));
  EXPECT_TRUE(one.Flag("RecordingOn"));
  const StateFile two = StateOf("two.json");
  EXPECT_EQ(two.Number("TapePosition"), 3000);
  EXPECT_TRUE(two.Flag("TapeAtEnd"));
  EXPECT_FALSE(two.Flag("RecordingOn"));
  EXPECT_EQ(s.Number("TapePosition"), 3000);
  EXPECT_FALSE(s.Flag("RecordingOn"));  // RUN is refused at the end
  EXPECT_LT(s.Number("LoggingTicks") - StateOf("start.json").Number("LoggingTicks"), 2);
  const Shot end = ShotOf("end.png");
  EXPECT_EQ(end.At(kEndLampX, LampY()), Colour(19));
  EXPECT_EQ(end.At(kRunLampX, LampY()), Colour(2));
  EXPECT_EQ(Differences(end, ShotOf("still.png")), 0);

  // The panel opened at the end of the tape shows 3000 and the END lamp as a
  // fresh drawing does.
  Run("set TapePosition 3000\nset TapeAtEnd true\n" + kToggle + "shot fresh.png\n");
  EXPECT_EQ(PanelDifferences(end, ShotOf("fresh.png")), 0);
}

TEST_P(TapePanelScenario, RewindHeldAtOneKeepsShowingOne) {
  const StateFile s = Run("set TapePosition 5\n" + kToggle + "shot five.png\n" +
                          Hold(kColumnX, ButtonY(kRewind), "left", 4) + "state four.json\n" +
                          Hold(kColumnX, ButtonY(kRewind), "left", 30) + "shot one.png\n");
  EXPECT_EQ(StateOf("four.json").Number("TapePosition"), 1);
  EXPECT_EQ(s.Number("TapePosition"), 1);
  const Shot one = ShotOf("one.png");
  EXPECT_GT(PanelDifferences(ShotOf("five.png"), one), 0);
  Run(kToggle + "shot fresh.png\n");
  EXPECT_EQ(PanelDifferences(one, ShotOf("fresh.png")), 0);
}

TEST_P(TapePanelScenario, RecordingCountsOnThePosReadoutAndResetGoesBackToOne) {
  StateFile s =
      Run(kToggle + Click(kColumnX, ButtonY(kRun)) + "wait 40\n" +
          Click(kColumnX, ButtonY(kPause)) + "shot paused.png\nstate paused.json\n" + "wait 20\n" +
          "state still.json\n" + Click(kResetX, ResetY()) + "shot reset.png\n");
  const StateFile paused = StateOf("paused.json");
  EXPECT_GT(paused.Number("TapePosition"), 15);
  EXPECT_FALSE(paused.Flag("RecordingOn"));
  EXPECT_EQ(StateOf("still.json").Number("TapePosition"), paused.Number("TapePosition"));
  EXPECT_EQ(s.Number("TapePosition"), 1);

  const Shot pausedShot = ShotOf("paused.png");
  const Shot reset = ShotOf("reset.png");
  const int position = static_cast<int>(paused.Number("TapePosition"));
  Run("set TapePosition " + Num(position) + "\n" + kToggle + "shot fresh.png\n");
  EXPECT_EQ(PanelDifferences(pausedShot, ShotOf("fresh.png")), 0);
  Run(kToggle + "shot fresh1.png\n");
  EXPECT_EQ(PanelDifferences(reset, ShotOf("fresh1.png")), 0);

  // Opened while recording, the RUN lamp is lit; the ticks that end the tape
  // light END and darken RUN, and POS stops at 3000.
  s = Run("set RecordingOn true\nset TapePosition 2990\n" + kToggle + "shot recording.png\n" +
          "wait 40\nshot ended.png\n");
  EXPECT_TRUE(s.Flag("TapeAtEnd"));
  EXPECT_EQ(ShotOf("recording.png").At(kRunLampX, LampY()), Colour(19));
  const Shot ended = ShotOf("ended.png");
  EXPECT_EQ(ended.At(kRunLampX, LampY()), Colour(2));
  EXPECT_EQ(ended.At(kEndLampX, LampY()), Colour(19));
  Run("set TapePosition 3000\nset TapeAtEnd true\n" + kToggle + "shot fresh.png\n");
  EXPECT_EQ(PanelDifferences(ended, ShotOf("fresh.png")), 0);
}

TEST_P(TapePanelScenario, OnlyTheLeftButtonOnAnOpenPanelDrivesTheTape) {
  const std::string onButtons[] = {"right", "both"};
  std::string script = "set TapePosition 10\n" + kToggle + "shot before.png\n";
  for (const std::string& button : onButtons) {
    for (int row : {kPause, kRun, kRewind, kForward}) {
      script += Hold(kColumnX, ButtonY(row), button, 5);
    }
    script += Hold(kResetX, ResetY(), button, 5);
  }
  StateFile s = Run(script + "shot after.png\n");
  EXPECT_EQ(s.Number("TapePosition"), 10);
  EXPECT_FALSE(s.Flag("RecordingOn"));
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);

  // Closed, its area takes no clicks, and the logger's ticks draw nothing
  // there: the tape runs to its end unseen.
  s = Run("set TapePosition 2990\nset RecordingOn true\nshot before.png\n" +
          Hold(kColumnX, ButtonY(kRewind), "left", 5) + Click(kResetX, ResetY()) + "wait 40\n" +
          "shot after.png\n");
  EXPECT_EQ(s.Number("TapePosition"), 3000);
  EXPECT_TRUE(s.Flag("TapeAtEnd"));
  EXPECT_EQ(PanelDifferences(ShotOf("before.png"), ShotOf("after.png")), 0);
}

TEST_P(TapePanelScenario, FaceplateAndTapePanelNeverLieOverEachOther) {
  // They overlap on the 350-line screen only: there, opening one closes the
  // other, and closing the last leaves the schematic as it was.
  const StateFile s =
      Run("shot before.png\n" + Click(MenuX(kControllerMenu), kMenuY) + kToggle +
          "state both.json\n" + Click(MenuX(kControllerMenu), kMenuY) + "state swapped.json\n" +
          (Vga() ? kToggle : Click(MenuX(kControllerMenu), kMenuY)) + "shot after.png\n");
  const StateFile both = StateOf("both.json");
  EXPECT_TRUE(both.Flag("TapePanelOpen"));
  EXPECT_EQ(both.Flag("ControllerPanelOpen"), Vga());
  const StateFile swapped = StateOf("swapped.json");
  EXPECT_EQ(swapped.Flag("ControllerPanelOpen"), !Vga());
  EXPECT_EQ(swapped.Flag("TapePanelOpen"), Vga());
  EXPECT_FALSE(s.Flag("ControllerPanelOpen"));
  EXPECT_FALSE(s.Flag("TapePanelOpen"));
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
}

}  // namespace

INSTANTIATE_BOTH_HEIGHTS(TapePanelScenario);
