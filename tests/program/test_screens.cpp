// The two screens and their commands, run through the headless program with
// pixel probes at the screens' fixed coordinates. Every scenario runs on the
// 480-line and on the 350-line screen, with the default colours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/colours.h"
#include "tests/support/harness.h"
#include "tests/support/scenario.h"
#include "ui/services.h"

namespace {

const char* const kPastTitle = kToProcessScreen;

// Points strictly inside the controls.
constexpr int kOutletX = 400, kOutletY = 313;  // OutletValveButton 395,303 10x20
constexpr int kInletX = 145, kInletY = 50;     // InletValveButton 135,45 20x10
constexpr int kDisturbX = 535;                 // LevelButton, StepButton at a+15, 80 wide
int LevelY(int maxY) { return maxY - 120 + 25 + 8; }
int StepY(int maxY) { return maxY - 120 + 45 + 8; }
constexpr int kHelpX = 609, kAboutX = 30, kTitleY = 5;
enum { kExit = 1, kRunStop = 3, kStatus = 7, kGraph = 8, kProcess = 8 };

class Screens : public Scenario {
 protected:
  int BoxTop() const { return MaxY() / 2 - 50; }  // help and about boxes
};

TEST_P(Screens, ValveNudgesRepeatWhileHeldWithinZeroToHundred) {
  StateFile s = Run(Hold(kOutletX, kOutletY, "left", 50) + "state held.json\nshot held.png\n" +
                    "set OutletValveOpening 99.5\n" + Hold(kOutletX, kOutletY, "left", 50) +
                    "state full.json\n" + Hold(kInletX, kInletY, "right", 20) +
                    "set InletValveOpening 0.05\n" + Hold(kInletX, kInletY, "right", 5));
  EXPECT_NEAR(StateOf("held.json").Number("OutletValveOpening"), 55.0, 1e-9);
  EXPECT_EQ(StateOf("full.json").Number("OutletValveOpening"), 100.0);
  EXPECT_EQ(s.Number("InletValveOpening"), 0.0);

  // The readout beside the valve shows 55 exactly as a fresh drawing of the
  // screen with that value does.
  const Shot held = ShotOf("held.png");
  Run("set OutletValveOpening 55\n" + Click(MenuX(kGraph), kMenuY) +
      Click(MenuX(kProcess), kMenuY) + "shot fresh.png\n");
  EXPECT_EQ(Differences(held, ShotOf("fresh.png")), 0);
}

TEST_P(Screens, LevelNudgeShowsInTheTankAfterTheNextStep) {
  const StateFile s = Run(Hold(kDisturbX, LevelY(MaxY()), "left", 20) + "shot tank.png\n");
  EXPECT_NEAR(s.Number("TankLevel"), 3.0, 1e-9);  // 1 + 20 x 0.1; the plant is stopped
  // Drawn at the step where the rounded level became 3, at 2.5 or 2.6 %: the
  // liquid reaches 5 pixels above the bottom row 270.
  const Shot tank = ShotOf("tank.png");
  EXPECT_EQ(tank.At(400, 265), Colour(27));
  EXPECT_EQ(tank.At(400, 264), Colour(28));
}

TEST_P(Screens, StepActsOncePerClickHoweverLongHeld) {
  const struct {
    double from;
    const char* button;
    double to;
  } cases[] = {{50, "left", 75}, {80, "left", 100}, {50, "right", 25}, {0, "left", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.button);
    const StateFile s = Run("set OutletValveOpening " + std::to_string(c.from) + "\n" +
                            Hold(kDisturbX, StepY(MaxY()), c.button, 40));
    EXPECT_NEAR(s.Number("OutletValveOpening"), c.to, 1e-9);
  }
}

TEST_P(Screens, BadClicksDoNothing) {
  // Both buttons on every kind of control; a click on a border or between
  // controls; process controls on the logger screen.
  const std::string both =
      Hold(kOutletX, kOutletY, "both", 20) + Hold(kDisturbX, StepY(MaxY()), "both", 5) +
      Hold(kDisturbX, LevelY(MaxY()), "both", 5) + Hold(MenuX(kGraph), kMenuY, "both", 5) +
      Hold(kHelpX, kTitleY, "both", 5) + Hold(kAboutX, kTitleY, "both", 5);
  const std::string between = Click(81, kMenuY) + Click(555, kMenuY) + Click(400, 303) +
                              Click(395, 313) + Click(200, 200) + Click(60, kTitleY);
  StateFile s = Run("shot before.png\n" + both + between + "shot after.png\n");
  EXPECT_EQ(s.Number("OutletValveOpening"), 50.0);
  EXPECT_EQ(s.Number("TankLevel"), 1.0);
  EXPECT_EQ(s.Number("CurrentScreen"), 1);
  EXPECT_EQ(s.Number("MenuSelection"), 0);
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);

  s = Run(Click(MenuX(kGraph), kMenuY) + "shot before.png\n" +
          Hold(kOutletX, kOutletY, "left", 20) + Hold(kInletX, kInletY, "right", 20) +
          Hold(kDisturbX, StepY(MaxY()), "left", 5) + Hold(kDisturbX, LevelY(MaxY()), "left", 20) +
          "shot after.png\n");
  EXPECT_EQ(s.Number("CurrentScreen"), 2);
  EXPECT_EQ(s.Number("OutletValveOpening"), 50.0);
  EXPECT_EQ(s.Number("InletValveOpening"), 100.0);
  EXPECT_EQ(s.Number("TankLevel"), 1.0);
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
}

TEST_P(Screens, HeldMenuButtonActsOnceAcrossTheScreenChange) {
  // GRAPH and PROCESS share menu cell 8: a held button must not flip back.
  StateFile s = Run(Hold(MenuX(kGraph), kMenuY, "left", 30));
  EXPECT_EQ(s.Number("CurrentScreen"), 2);
  EXPECT_EQ(s.Number("MenuSelection"), 0);
  s = Run(Hold(MenuX(kStatus), kMenuY, "left", 30) + Hold(MenuX(kRunStop), kMenuY, "left", 30));
  EXPECT_TRUE(s.Flag("StatusPanelOpen"));
  EXPECT_TRUE(s.Flag("Running"));
}

TEST_P(Screens, EachScreenRunsItsOwnMenuCommands) {
  // CLEAN on the empty grid changes nothing. Every other entry has its own
  // tests (the plotter's cover DRAW, PLOTTER and PRINT).
  std::string process, logger;
  logger += Click(MenuX(1), kMenuY);
  const StateFile s =
      Run("shot process.png\n" + process + "shot process2.png\n" + Click(MenuX(kGraph), kMenuY) +
          "shot logger.png\n" + logger + "shot logger2.png\n");
  EXPECT_EQ(Differences(ShotOf("process.png"), ShotOf("process2.png")), 0);
  EXPECT_EQ(Differences(ShotOf("logger.png"), ShotOf("logger2.png")), 0);
  EXPECT_FALSE(s.Flag("Running"));
  EXPECT_FALSE(s.Flag("QuitRequested"));
  EXPECT_EQ(s.Number("CurrentScreen"), 2);
  EXPECT_EQ(s.Number("MenuSelection"), 0);
}

TEST_P(Screens, GraphAndProcessRedrawTheScreens) {
  Run("shot process.png\n" + Click(MenuX(kGraph), kMenuY) + "shot logger.png\n" +
      Click(MenuX(kProcess), kMenuY) + "shot again.png\n");
  const Shot logger = ShotOf("logger.png");
  EXPECT_EQ(logger.At(55, 55), Colour(29));    // plot area
  EXPECT_EQ(logger.At(80, 100), Colour(30));   // grid line x = 80
  EXPECT_EQ(logger.At(55, 70), Colour(30));    // grid line y = 70
  EXPECT_EQ(logger.At(30, 200), Colour(31));   // value axis
  EXPECT_EQ(logger.At(300, 340), Colour(31));  // time axis
  EXPECT_EQ(logger.At(100, 5), Colour(12));    // the title bar stays
  EXPECT_EQ(logger.At(400, 313), Colour(29));  // no outlet valve
  // Whole screens: on the short one the logger's time labels reach the two
  // rows below the work area, which go back as they were.
  EXPECT_EQ(Differences(ShotOf("process.png"), ShotOf("again.png")), 0);
}

TEST_P(Screens, RunStopLightsTheRunningLamp) {
  Run(Click(MenuX(kRunStop), kMenuY) + "state on.json\nshot on.png\n" +
      Click(MenuX(kRunStop), kMenuY) + "shot off.png\n");
  EXPECT_TRUE(StateOf("on.json").Flag("Running"));
  EXPECT_EQ(ShotOf("on.png").At(500, 73), Colour(37));
  EXPECT_EQ(ShotOf("off.png").At(500, 73), Colour(2));
}

TEST_P(Screens, HelpAndAboutOpenOnBothScreensAndPutBackWhatTheyCovered) {
  const struct {
    const char* name;
    int x, height;
  } boxes[] = {{"help", kHelpX, 100}, {"about", kAboutX, 120}};
  for (const char* screen : {"process", "logger"}) {
    for (const auto& box : boxes) {
      SCOPED_TRACE(testing::Message() << screen << " " << box.name);
      const std::string toScreen =
          std::string(screen) == "logger" ? Click(MenuX(kGraph), kMenuY) : "";
      // The box is closed by a click held on GRAPH: the click belongs to the
      // box and must not switch the screen too.
      const StateFile s =
          Run(toScreen + "shot before.png\n" + Click(box.x, kTitleY) + "shot box.png\n" +
              Hold(MenuX(kGraph), kMenuY, "left", 10) + "shot after.png\n");
      const Shot shown = ShotOf("box.png");
      const int top = BoxTop(), bottom = top + box.height;
      EXPECT_EQ(shown.At(315, top), Colour(14));        // frame (slot 4 and slot 14 alike)
      EXPECT_EQ(shown.At(315, top + 1), Colour(12));    // body
      EXPECT_EQ(shown.At(315, bottom + 3), Colour(3));  // shadow
      EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
      EXPECT_EQ(s.Number("CurrentScreen"), std::string(screen) == "logger" ? 2 : 1);
    }
  }
}

TEST_P(Screens, StatusPopupRestoresExactlyWhatItCovered) {
  for (const bool logger : {false, true}) {
    SCOPED_TRACE(logger ? "logger" : "process");
    // The gauge output climbs towards the level while the popup is open, so
    // its readout is redrawn live; nothing else on either screen moves.
    const StateFile s = Run((logger ? Click(MenuX(kGraph), kMenuY) : "") + "shot before.png\n" +
                            Click(MenuX(kStatus), kMenuY) + "shot opened.png\nwait 40\n" +
                            "shot open.png\nstate open.json\n" + Click(MenuX(kStatus), kMenuY) +
                            "shot after.png\n");
    EXPECT_TRUE(StateOf("open.json").Flag("StatusPanelOpen"));
    EXPECT_FALSE(s.Flag("StatusPanelOpen"));
    const Shot open = ShotOf("open.png");
    EXPECT_EQ(open.At(590, 185), Colour(20));  // body (480, 50)-(600, 190)
    EXPECT_EQ(open.At(480, 120), Colour(1));   // outer frame
    EXPECT_EQ(open.At(603, 193), Colour(3));   // shadow to (605, 195)
    EXPECT_EQ(open.At(488, 95), Colour(38));   // Q in readout field at (486, 100)
    EXPECT_GT(Differences(ShotOf("opened.png"), open), 0);
    EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
  }
}

TEST_P(Screens, StatusPopupClosingShowsTheRunningLampAsItIsNow) {
  // RUN/STOP while the popup is open; what it covered goes back with the
  // lamp as it stands, on both screens.
  Run("shot stopped.png\n" + Click(MenuX(kRunStop), kMenuY) + "shot running.png\n" +
      Click(MenuX(kStatus), kMenuY) + Click(MenuX(kRunStop), kMenuY) +
      Click(MenuX(kStatus), kMenuY) + "shot closed.png\n" + Click(MenuX(kStatus), kMenuY) +
      Click(MenuX(kRunStop), kMenuY) + Click(MenuX(kStatus), kMenuY) + "shot again.png\n");
  const Shot closed = ShotOf("closed.png");
  EXPECT_EQ(closed.At(500, 73), Colour(2));
  EXPECT_EQ(Differences(closed, ShotOf("stopped.png"), 240), 0);  // above the moving tank level
  EXPECT_EQ(ShotOf("again.png").At(500, 73), Colour(37));

  // The logger screen has no lamp under the popup to redraw.
  const StateFile s =
      Run(Click(MenuX(kGraph), kMenuY) + "shot before.png\n" + Click(MenuX(kStatus), kMenuY) +
          "set Running true\n" + Click(MenuX(kStatus), kMenuY) + "shot after.png\n");
  EXPECT_TRUE(s.Flag("Running"));
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
}

TEST_P(Screens, ExitAnsweredWithCancelGoesBackToTheLoop) {
  const int buttonsY = MaxY() / 2 - 15 + 50 - 25 + 10;  // the dialog's buttons, 20 high
  const StateFile s =
      Run(Click(MenuX(kExit), kMenuY) + "shot asked.png\n" + Click(344 + 25, buttonsY) +
          "state cancelled.json\n" + Click(MenuX(kRunStop), kMenuY));
  const StateFile cancelled = StateOf("cancelled.json");
  EXPECT_EQ(cancelled.Number("MenuSelection"), 0);
  EXPECT_FALSE(cancelled.Flag("QuitRequested"));
  EXPECT_TRUE(s.Flag("Running"));                                           // the loop goes on
  EXPECT_EQ(ShotOf("asked.png").At(319, MaxY() / 2 - 15 + 3), Colour(12));  // the question's box
}

TEST_P(Screens, ExitAnsweredWithOkShowsTheFarewellAndEndsOnAClick) {
  dir_ = MakeTempDir(GetParam().name);
  const int buttonsY = MaxY() / 2 - 15 + 50 - 25 + 10;
  const RunResult r = RunKorvidaz(
      dir_, GetParam().args,
      std::string(kPastTitle) + Click(MenuX(kExit), kMenuY) + Click(264 + 25, buttonsY) +
          "state quitting.json\nshot farewell.png\nwait 20\nstate waiting.json\n" +
          Click(320, 200) + "state never.json\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(StateOf("quitting.json").Flag("QuitRequested"));
  EXPECT_TRUE(StateOf("waiting.json").Has("QuitRequested"));  // still waiting for the click
  EXPECT_FALSE(StateOf("never.json").Has("QuitRequested"));   // ended at the click
  const Shot farewell = ShotOf("farewell.png");
  EXPECT_EQ(farewell.At(100, 30), Colour(2));  // the menu bar is gone
  EXPECT_EQ(farewell.At(320, 100), Colour(2));
}

// The clock region as the default font writes the time there.
std::vector<int> ExpectedClock(const std::string& text) {
  InitScreen(kScreenHeightVga);
  SetFillStyle(1, Colour(12));
  Bar(530, 0, 580, 9);
  SetColor(Colour(15));
  OutTextXY(530, 9, text);
  std::vector<int> pixels;
  for (int y = 0; y <= 9; ++y) {
    for (int x = 530; x <= 580; ++x) pixels.push_back(ScreenPixels()[y * kScreenWidth + x]);
  }
  return pixels;
}
std::vector<int> ClockOf(const Shot& shot) {
  std::vector<int> pixels;
  for (int y = 0; y <= 9; ++y) {
    for (int x = 530; x <= 580; ++x) pixels.push_back(shot.At(x, y));
  }
  return pixels;
}

TEST_P(Screens, ClockShowsTheTimeOfTheLastScreenDrawing) {
  Run("clock 10:07\nwait 5\nshot start.png\n" + Click(MenuX(kGraph), kMenuY) + "shot graph.png\n" +
      "clock 10:08\n" + Click(MenuX(kProcess), kMenuY) + "shot process.png\nclock 23:59\n" +
      Click(MenuX(kGraph), kMenuY) + "clock 00:00\n" + Click(MenuX(kProcess), kMenuY) +
      "shot midnight.png\n");
  EXPECT_EQ(ClockOf(ShotOf("start.png")), ExpectedClock("9:5"));  // not kept current
  EXPECT_EQ(ClockOf(ShotOf("graph.png")), ExpectedClock("10:7"));
  EXPECT_EQ(ClockOf(ShotOf("process.png")), ExpectedClock("10:8"));
  EXPECT_EQ(ClockOf(ShotOf("midnight.png")), ExpectedClock("0:0"));
}

}  // namespace

INSTANTIATE_BOTH_HEIGHTS(Screens);
