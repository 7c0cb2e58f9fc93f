#include <gtest/gtest.h>

#include "tests/support/ui_test_support.h"
#include "ui/controls.h"

namespace {

void MouseAt(int x, int y) {
  Mouse.x = static_cast<std::uint16_t>(x);
  Mouse.y = static_cast<std::uint16_t>(y);
}

TEST(ButtonHit, StrictlyInsideTheFace) {
  const Button b{"", 4, 11, 75, 15};
  struct Case {
    int x, y;
    bool hit;
  };
  const Case cases[] = {
      {5, 12, true},   {78, 25, true}, {5, 25, true},   {78, 12, true},
      {40, 18, true},  {4, 18, false}, {79, 18, false}, {40, 11, false},
      {40, 26, false}, {4, 11, false}, {79, 26, false}, {0, 0, false},
  };
  for (const Case& c : cases) {
    MouseAt(c.x, c.y);
    EXPECT_EQ(ButtonHit(b), c.hit) << c.x << "," << c.y;
  }
}

TEST(ButtonHit, NegativeCornerLiesBelowEveryMousePosition) {
  const Button b{"", -5, -5, 10, 10};
  MouseAt(2, 2);
  EXPECT_TRUE(ButtonHit(b));
  // 65533 read as signed would be -3, inside the face.
  MouseAt(65533, 2);
  EXPECT_FALSE(ButtonHit(b));
  MouseAt(2, 65533);
  EXPECT_FALSE(ButtonHit(b));
}

TEST(MenuHitTest, LeftButtonAloneOnAZoneSelectsIt) {
  struct Case {
    int x, buttons;
    int expected;  // 99: the previous value kept
  };
  const Case cases[] = {
      {40, 1, 1},   {120, 1, 2},  {600, 1, 8},  {556, 1, 8},
      {629, 1, 8},  {79, 1, 99},  {81, 1, 99},  {83, 1, 99},
      {553, 1, 99}, {554, 1, 99}, {555, 1, 99}, {120, 3, 99},  // both buttons: no click
      {120, 2, 99},  // right button alone is no menu click
      {120, 0, 99},
  };
  for (const Case& c : cases) {
    ResetInput();
    PointerAt(c.x, 18, c.buttons);
    NextTick();
    std::int16_t selection = 99;
    MenuHitTest(selection);
    EXPECT_EQ(selection, c.expected) << "x " << c.x << " buttons " << c.buttons;
  }
  ResetInput();
}

TEST(MenuHitTest, RowsOutsideTheStripSelectNothing) {
  for (int y : {11, 26, 40}) {
    ResetInput();
    PointerAt(120, y, 1);
    NextTick();
    std::int16_t selection = 0;
    MenuHitTest(selection);
    EXPECT_EQ(selection, 0) << "y " << y;
  }
  ResetInput();
}

TEST(Controls, TextsAreCutToTheirCapacity) {
  NumericReadout r;
  InitReadout(r, 1, 2, "Q  inlet", "litres/m");
  EXPECT_EQ(r.label, "Q  in");
  EXPECT_EQ(r.unit, "litre");
  MenuBar bar;
  InitMenuBar("EXIT", "CONTROLLERS", "", "", "", "", "", "GRAPH", bar);
  EXPECT_EQ(bar.captions[0], "EXIT");
  EXPECT_EQ(bar.captions[1], "CONTROLLER");
  EXPECT_EQ(bar.captions[7], "GRAPH");
}

TEST(NumericReadout, NewValueErasesItselfAndEightPixelsMore) {
  FreshScreen(480);
  NumericReadout r;
  InitReadout(r, 486, 100, "Q  in", "l/m");
  DrawReadoutFrame(r, 3, 1);
  EXPECT_EQ(GetColor(), Slot(39));  // the value text uses it next
  // "Q  in:0.0 l/m" is 13 characters: the field 486..590, the frame one further out.
  EXPECT_EQ(PixelAt(590, 91), Slot(38));
  EXPECT_EQ(PixelAt(591, 95), Slot(40));
  EXPECT_EQ(PixelAt(485, 95), Slot(40));
  EXPECT_EQ(PixelAt(540, 89), Slot(40));
  EXPECT_EQ(PixelAt(540, 101), Slot(40));

  // Paint a marker over the field to see exactly what the value rewrites.
  constexpr int kMarker = 13;
  SetFillStyle(1, kMarker);
  Bar(520, 90, 590, 100);
  ShowReadoutValue(r, 7.34, 3, 1);
  // "7.3" at 486 + 40 + 8 = 534, three cells wide; the erase bar runs 8 pixels
  // further, to 565, and leaves the unit's first column alone.
  int textPixels = 0;
  for (int y = 90; y <= 100; ++y) {
    EXPECT_EQ(PixelAt(533, y), kMarker) << y;
    EXPECT_EQ(PixelAt(566, y), kMarker) << y;  // the unit is not redrawn
    for (int x = 558; x <= 565; ++x) EXPECT_EQ(PixelAt(x, y), Slot(38)) << x << "," << y;
    for (int x = 534; x <= 557; ++x) {
      const int p = PixelAt(x, y);
      EXPECT_TRUE(p == Slot(38) || p == Slot(39)) << x << "," << y;
      textPixels += p == Slot(39);
    }
  }
  EXPECT_GT(textPixels, 0);
  EXPECT_EQ(PixelAt(540, 89), Slot(40));
}

TEST(TankGauge, LevelFillsRoundedRowsAndSparesTheWalls) {
  struct Case {
    double level;
    int firstLiquidRow;
  };
  const Case cases[] = {{99.5, 170}, {99.4, 171}, {0.0, 270}, {0.5, 269}, {200.0, 70}};
  for (const Case& c : cases) {
    FreshScreen(480);
    TankGauge g;
    InitTankGauge(g, 350, 70, 100, 200, static_cast<std::int16_t>(Slot(27)),
                  static_cast<std::int16_t>(Slot(28)));
    constexpr int kMarker = 13;
    SetFillStyle(1, kMarker);
    Bar(340, 60, 460, 280);
    ShowTankLevel(g, c.level);
    EXPECT_EQ(GetColor(), Slot(1));
    for (int y = 70; y <= 270; ++y) {
      const int expected = y < c.firstLiquidRow ? Slot(28) : Slot(27);
      for (int x : {351, 400, 449}) {
        ASSERT_EQ(PixelAt(x, y), expected) << "level " << c.level << " at " << x << "," << y;
      }
      ASSERT_EQ(PixelAt(350, y), kMarker);
      ASSERT_EQ(PixelAt(450, y), kMarker);
    }
    EXPECT_EQ(PixelAt(400, 69), kMarker);
    EXPECT_EQ(PixelAt(400, 271), kMarker);
  }
}

TEST(TankGauge, DrawnEmptyWithWallsAndRims) {
  FreshScreen(480);
  TankGauge g;
  InitTankGauge(g, 350, 70, 100, 200, 9, 7);
  DrawTankGauge(g);
  EXPECT_EQ(PixelAt(400, 150), 7);  // empty inside
  EXPECT_EQ(PixelAt(400, 270), 9);  // the bottom row alone is liquid
  EXPECT_EQ(PixelAt(400, 275), 9);  // inside the bottom rim
  EXPECT_EQ(PixelAt(350, 150), Slot(1));
  EXPECT_EQ(PixelAt(450, 150), Slot(1));
  EXPECT_EQ(PixelAt(452, 150), Slot(3));  // shadow, 2 to the right
  EXPECT_EQ(GetColor(), Slot(1));
}

TEST(Lamp, OffIsAlwaysTheBackgroundSlot) {
  FreshScreen(480);
  const Lamp lamp{100, 100, 14, "RUN"};
  DrawLamp(lamp);
  EXPECT_EQ(PixelAt(100, 100), Slot(2));
  LampOn(lamp);
  EXPECT_EQ(PixelAt(100, 100), 14);
  EXPECT_EQ(PixelAt(103, 100), 14);
  LampOff(lamp);
  EXPECT_EQ(PixelAt(100, 100), Slot(2));
  EXPECT_EQ(PixelAt(103, 100), Slot(2));
}

TEST(Button, FaceAndOutline) {
  FreshScreen(480);
  const Button b{"", 100, 100, 50, 20};
  DrawButton(b);
  EXPECT_EQ(PixelAt(125, 110), Slot(9));
  EXPECT_EQ(PixelAt(100, 110), Slot(10));
  EXPECT_EQ(PixelAt(150, 110), Slot(10));
  EXPECT_EQ(PixelAt(125, 120), Slot(10));
  EXPECT_EQ(GetColor(), Slot(1));
}

// The areas include the 5-pixel shadow: the tape panel's corner just under
// the faceplate's shadow meets it, one pixel further does not.
TEST(Panel, OverlapCountsTheShadows) {
  Panel face, other;
  PlacePanel(face, 20, 100, 200, 170);
  const struct {
    int x, y;
    bool meets;
  } kCases[] = {
      {15, 275, true},   {15, 276, false},   {225, 100, true}, {226, 100, false},
      {-185, 100, true}, {-186, 100, false}, {100, -15, true}, {100, -16, false},
  };
  for (const auto& c : kCases) {
    PlacePanel(other, c.x, c.y, 200, 110);
    EXPECT_EQ(PanelsOverlap(face, other), c.meets) << c.x << "," << c.y;
    EXPECT_EQ(PanelsOverlap(other, face), c.meets) << c.x << "," << c.y;
  }
}

// Opening an open panel or closing a closed one does nothing: the save-under
// taken first is the one put back.
TEST(Panel, OpensAndClosesOnceAndPutsBackWhatItCovered) {
  FreshScreen(480);
  SetFillStyle(1, 4);
  Bar(0, 0, 639, 479);
  const bool pointerShown = PointerVisible();
  Panel panel;
  PlacePanel(panel, 100, 100, 200, 110);
  ASSERT_TRUE(BeginOpenPanel(panel));
  DrawPanelFace(panel, 16, 17, "TITLE");
  EndOpenPanel();
  EXPECT_TRUE(panel.open);
  EXPECT_EQ(PixelAt(305, 215), Slot(3));  // the shadow's far corner
  EXPECT_EQ(PixelAt(306, 216), 4);
  EXPECT_FALSE(BeginOpenPanel(panel));
  EXPECT_TRUE(ClosePanel(panel));
  EXPECT_FALSE(panel.open);
  for (int y = 95; y <= 220; ++y) {
    for (int x = 95; x <= 310; ++x) ASSERT_EQ(PixelAt(x, y), 4) << x << "," << y;
  }
  EXPECT_FALSE(ClosePanel(panel));
  EXPECT_EQ(PointerVisible(), pointerShown);
}

TEST(MenuBar, StripFrameAndClippedRightEdge) {
  FreshScreen(480);
  MenuBar bar;
  InitMenuBar("EXIT", "CONTROLLER", "RUN/STOP", "PROJECT", "SYSTEM", "LOGGER", "STATUS", "GRAPH",
              bar);
  DrawMenuBar(bar);
  EXPECT_EQ(PixelAt(70, 12), Slot(6));
  EXPECT_EQ(PixelAt(639, 20), Slot(6));  // the frame's right edge is off the screen
  EXPECT_EQ(PixelAt(0, 20), Slot(7));
  EXPECT_EQ(PixelAt(300, 10), Slot(7));
  EXPECT_EQ(PixelAt(300, 26), Slot(7));
  EXPECT_EQ(PixelAt(300, 27), 0);
  EXPECT_EQ(GetColor(), Slot(1));
}

}  // namespace
