// ReadoutRefresh's thresholds: which displays it redraws, and that its
// change memory follows the values also while nothing is drawn.

#include <gtest/gtest.h>

#include <cmath>

#include "app/program.h"
#include "app/readout_refresh.h"
#include "app/screens.h"
#include "config/colours.h"
#include "config/texts.h"
#include "panels/faceplate.h"
#include "ui/services.h"

namespace {

constexpr int kMarker = 13;  // a colour none of these displays uses

// Paints one pixel that a redraw of the display under it paints over.
void Mark(int x, int y) {
  SetColor(kMarker);
  Line(x, y, x, y);
  SetColor(Slot(1));  // the resting colour, which the readouts write in
}
bool Marked(int x, int y) { return ScreenPixels()[y * kScreenWidth + x] == kMarker; }

// Inside the tank gauge above any fill these tests reach, a point of the
// closed faceplate, and inside the error readout's erase bar.
constexpr int kGaugeX = 400, kGaugeY = 100;
constexpr int kOutX = 100, kOutY = 200;      // inside the faceplate, which stays closed
constexpr int kErrorX = 536, kErrorY = 155;  // ErrorReadout at (486, 160)

class ReadoutRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitScreen(kScreenHeightVga);
    FillEnglishTexts();  // the readout labels place the numbers
    for (int slot = 1; slot <= kColourSlots; ++slot) ColourTable[slot - 1] = DefaultColour(slot);
    InitProcessReadouts();
    InitProcessTank();
    CurrentScreen = kProcessScreen;
    Faceplate.panel.open = false;
    StatusPanel.open = false;
    Simulation = SimulationState{};
    LastGaugeHeight = LastOutputShown = 0;
    for (double& v : LastStatusShown) v = 0;
    Mark(kGaugeX, kGaugeY);
    Mark(kOutX, kOutY);
    Mark(kErrorX, kErrorY);
  }
};

TEST_F(ReadoutRefreshTest, GaugeRedrawsOnEveryWholePercentOfLevel) {
  struct Case {
    double from, to;
    bool redrawn;
  };
  const Case cases[] = {
      {10.4, 10.6, true},                         // 10 -> 11
      {10.6, 11.4, false},                        // both 11
      {10.4, 10.49, false}, {10.5, 10.49, true},  // halves go up: 11 -> 10
      {0.0, 0.4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    Simulation.TankLevel = c.from;
    ReadoutRefresh();
    Mark(kGaugeX, kGaugeY);
    Simulation.TankLevel = c.to;
    ReadoutRefresh();
    EXPECT_EQ(!Marked(kGaugeX, kGaugeY), c.redrawn);
    EXPECT_EQ(LastGaugeHeight, 2.0 * std::round(c.to));
  }
}

TEST_F(ReadoutRefreshTest, LoggerScreenFollowsLevelWithoutDrawing) {
  CurrentScreen = kLoggerScreen;
  Simulation.TankLevel = 42.3;
  ReadoutRefresh();
  EXPECT_EQ(LastGaugeHeight, 84);
  EXPECT_TRUE(Marked(kGaugeX, kGaugeY));
  // Back on the process screen the same level is no change.
  CurrentScreen = kProcessScreen;
  ReadoutRefresh();
  EXPECT_TRUE(Marked(kGaugeX, kGaugeY));
}

TEST_F(ReadoutRefreshTest, OutputMemoryFollowsTenthsWithFaceplateClosed) {
  const struct {
    double output, remembered;
  } cases[] = {{12.34, 123}, {12.26, 123}, {12.24, 122}, {-0.05, -1}, {100, 1000}};
  for (int screen : {kProcessScreen, kLoggerScreen}) {
    CurrentScreen = screen;
    for (const auto& c : cases) {
      Simulation.ControllerOutput = c.output;
      ReadoutRefresh();
      EXPECT_EQ(LastOutputShown, c.remembered) << c.output;
    }
  }
  EXPECT_TRUE(Marked(kOutX, kOutY));
}

TEST_F(ReadoutRefreshTest, OutReadoutDrawnOnTenthsWhileTheFaceplateIsOpenThere) {
  // The panel's OUT field: the number at 110 + 32 + 8 = 150, on row 175.
  InitFaceplate(Faceplate, 20, 100, TxtControllerTitle);
  Faceplate.panel.open = true;
  constexpr int kFieldX = 155, kFieldY = 170;
  const struct {
    int screen;
    double from, to;
    bool drawn;
  } cases[] = {{kProcessScreen, 12.34, 12.26, false},  // both 123 tenths
               {kProcessScreen, 12.26, 12.24, true},
               {kLoggerScreen, 12.24, 50.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    CurrentScreen = static_cast<std::int16_t>(c.screen);
    Simulation.ControllerOutput = c.from;
    ReadoutRefresh();
    Mark(kFieldX, kFieldY);
    Simulation.ControllerOutput = c.to;
    ReadoutRefresh();
    EXPECT_EQ(!Marked(kFieldX, kFieldY), c.drawn);
  }
  Faceplate.panel.open = false;
}

TEST_F(ReadoutRefreshTest, StatusReadoutsOnTenthsOnlyWhilePanelOpen) {
  // Closed: nothing drawn and the entries keep their values.
  Simulation.ControlError = 7.0;
  ReadoutRefresh();
  EXPECT_TRUE(Marked(kErrorX, kErrorY));
  EXPECT_EQ(LastStatusShown[0], 0);

  StatusPanel.open = true;
  for (int screen : {1, 2}) {
    SCOPED_TRACE(screen);
    CurrentScreen = screen;
    Simulation.ControlError = 0;
    ReadoutRefresh();
    Mark(kErrorX, kErrorY);
    Simulation.ControlError = -0.04;  // rounds to 0 tenths
    ReadoutRefresh();
    EXPECT_TRUE(Marked(kErrorX, kErrorY));
    Simulation.ControlError = -0.05;  // -0.5 tenths round away to -1
    ReadoutRefresh();
    EXPECT_FALSE(Marked(kErrorX, kErrorY));
    EXPECT_EQ(LastStatusShown[0], -1);
  }
}

TEST_F(ReadoutRefreshTest, StatusEntriesFollowTheirOwnValues) {
  StatusPanel.open = true;
  Simulation.ControlError = 1.0;
  Simulation.InflowRate = 2.0;
  Simulation.OutflowRate = 3.0;
  Simulation.TankLevel = 4.0;
  Simulation.GaugeOutput = 5.0;
  ReadoutRefresh();
  EXPECT_EQ(LastStatusShown[0], 10);
  EXPECT_EQ(LastStatusShown[1], 20);
  EXPECT_EQ(LastStatusShown[2], 30);
  EXPECT_EQ(LastStatusShown[3], 40);
  EXPECT_EQ(LastStatusShown[4], 50);
}

}  // namespace
