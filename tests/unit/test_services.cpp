// The mouse driver's counting and ranges, the drawing bracket, the save-under
// and the work area, as the program sees them through ui/services.h.

#include <gtest/gtest.h>

#include "config/colours.h"
#include "platform/backend.h"
#include "ui/services.h"

namespace {

class Services : public testing::Test {
 protected:
  void SetUp() override { PlatformReset(); }
  void TearDown() override { PlatformReset(); }
  static void Tick() {
    NextTick();
    PollMouse();
  }
};

TEST_F(Services, HideAndShowCountAsTheDriverDoes) {
  EXPECT_FALSE(PointerVisible()) << "hidden until the program shows it";
  ShowMouse();
  EXPECT_TRUE(PointerVisible());
  ShowMouse();  // no further effect while visible
  HideMouse();
  EXPECT_FALSE(PointerVisible());
  HideMouse();
  ShowMouse();
  EXPECT_FALSE(PointerVisible()) << "two hides need two shows";
  ShowMouse();
  EXPECT_TRUE(PointerVisible());
}

TEST_F(Services, PositionIsClampedToTheRanges) {
  SetMouseXRange(1, 634);
  SetMouseYRange(474, 1);  // either order
  struct Case {
    int x, y, seenX, seenY;
  };
  const Case cases[] = {
      {0, 0, 1, 1}, {639, 479, 634, 474}, {-5000, 320, 1, 320}, {300, 200, 300, 200}};
  for (const Case& c : cases) {
    FeedPointerPosition(c.x, c.y);
    Tick();
    EXPECT_EQ(Mouse.x, c.seenX) << c.x;
    EXPECT_EQ(Mouse.y, c.seenY) << c.y;
  }
  // Narrowing the range moves the pointer inside it at once.
  SetMouseXRange(0, 100);
  Tick();
  EXPECT_EQ(Mouse.x, 100);
  // A set position shows in the same tick; the full range reaches the edges.
  SetMouseXRange(0, 639);
  SetMouseYRange(0, 479);
  SetMousePos(320, 200);
  PollMouse();
  EXPECT_EQ(Mouse.x, 320);
  EXPECT_EQ(Mouse.y, 200);
  FeedPointerPosition(0, 479);
  Tick();
  EXPECT_EQ(Mouse.x, 0);
  EXPECT_EQ(Mouse.y, 479);
}

TEST_F(Services, APressIsNeverLostAndEveryPollOfATickAgrees) {
  FeedPointerButtons(1);
  FeedPointerButtons(0);  // pressed and released between two ticks
  Tick();
  EXPECT_EQ(Mouse.buttons, 1);
  FeedPointerButtons(2);
  PollMouse();
  EXPECT_EQ(Mouse.buttons, 1) << "a poll within the tick sees the tick's state";
  Tick();
  EXPECT_EQ(Mouse.buttons, 2);
  FeedPointerButtons(3);
  Tick();
  EXPECT_EQ(Mouse.buttons, 3);
  FeedPointerButtons(0);
  Tick();
  EXPECT_EQ(Mouse.buttons, 0);
  FeedPointerButtons(1);
  FeedPointerButtons(0);
  WaitForRelease();  // the latched press is seen, then the release
  EXPECT_EQ(Mouse.buttons, 0);
}

TEST_F(Services, InterruptsOnEndsTheSequenceWhateverCameBefore) {
  InterruptsOff();
  InterruptsOff();
  EXPECT_TRUE(PlatformDrawing());
  InterruptsOn();
  EXPECT_FALSE(PlatformDrawing());
}

TEST_F(Services, ClearWorkAreaAndSaveUnderOnBothHeights) {
  for (const int height : {480, 350}) {
    InitScreen(height);
    ColourTable[1] = 11;  // colour slot 2
    SetFillStyle(1, 4);
    Bar(0, 0, 639, height - 1);
    ClearWorkArea();
    const auto at = [](int x, int y) { return ScreenPixels()[y * kScreenWidth + x]; };
    const int maxY = height - 1;
    EXPECT_EQ(at(2, 11), 11);
    EXPECT_EQ(at(638, maxY - 2), 11);
    for (const auto& [x, y] : {std::pair{1, 11}, {639, 11}, {2, 10}, {2, maxY - 1}, {0, maxY}}) {
      EXPECT_EQ(at(x, y), 4) << height << ": " << x << "," << y;
    }

    SaveUnder save;
    TakeSaveUnder(save, 100, 100, 505, 335);
    const std::vector<std::uint8_t> before(ScreenPixels(), ScreenPixels() + kScreenWidth * height);
    SetFillStyle(1, 9);
    Bar(100, 100, 505, 335);
    RestoreSaveUnder(save);
    EXPECT_FALSE(save.block);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ScreenPixels()));
    RestoreSaveUnder(save);  // nothing held: nothing happens
  }
}

}  // namespace
