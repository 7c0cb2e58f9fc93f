#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/title_screens.h"
#include "config/colours.h"
#include "config/texts.h"
#include "ui/services.h"

namespace {

int Pixel(int x, int y) { return ScreenPixels()[y * kScreenWidth + x]; }

// The colours found in the rectangle, both corners included.
std::set<int> ColoursIn(int x1, int y1, int x2, int y2) {
  std::set<int> found;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) found.insert(Pixel(x, y));
  }
  return found;
}

class TitleScreensTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    InitScreen(GetParam());
    for (int slot = 1; slot <= kColourSlots; ++slot) ColourTable[slot - 1] = DefaultColour(slot);
    FillEnglishTexts();
    TitleLines[kTitleProduct] = "D U Z O D O V - A , Level Control";
    TitleLines[kTitleCredit] = TxtDesignerCredit.View();
    TitleLines[kTitleVersion] = TxtVersionLine.View();
    TitleLines[kTitleMaker] = TxtMakerSpaced.View();
    TitleLines[kTitleMakerSuffix] = TxtMakerSuffix.View();
  }
  int MaxY() const { return GetParam() - 1; }

  // Blue, green, cyan, red from the outside in, with the background between
  // them and on row 0.
  void ExpectFrame() {
    const int maxY = MaxY();
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(Pixel(x, 0), 11) << "row 0, column " << x;
    const int frame[] = {1, 11, 2, 11, 3, 11, 4};
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Pixel(i, maxY / 2), frame[i]);        // left side
      EXPECT_EQ(Pixel(639 - i, maxY / 2), frame[i]);  // right side
      EXPECT_EQ(Pixel(100, maxY - i), frame[i]);      // bottom
      EXPECT_EQ(Pixel(100, i + 1), frame[i]);         // top, from row 1
    }
    EXPECT_EQ(Pixel(0, 1), 1);
    EXPECT_EQ(Pixel(639, maxY), 1);
    EXPECT_EQ(Pixel(7, maxY / 2), 11);
  }
};

TEST_P(TitleScreensTest, TitleScreenLaysOutFrameAndTextsOnBothHeights) {
  TitleScreen();
  ExpectFrame();
  // The growing text is erased again; only the settled layers remain.
  for (int colour : ColoursIn(0, 0, 639, MaxY())) {
    EXPECT_TRUE(colour == 1 || colour == 2 || colour == 3 || colour == 4 || colour == 5 ||
                colour == 11 || colour == 14)
        << "colour " << colour << " left on the title screen";
  }
  // The maker: yellow on red and blue shadows, around row 130.
  const std::set<int> maker = ColoursIn(200, 100, 440, 160);
  EXPECT_TRUE(maker.count(14) && maker.count(4) && maker.count(1));
  // "software" around row 190, "presents" around row 225.
  EXPECT_TRUE(ColoursIn(250, 180, 390, 200).count(14));
  EXPECT_TRUE(ColoursIn(250, 215, 410, 235).count(1));
  // The product title: slot 1 over its slot 3 shadow, around row 260.
  const std::set<int> product = ColoursIn(20, 245, 620, 275);
  EXPECT_TRUE(product.count(1) && product.count(5));
  // The version line in the 8 x 8 font centred on (322, 300).
  EXPECT_TRUE(ColoursIn(250, 296, 400, 303).count(1));
  EXPECT_FALSE(ColoursIn(20, 285, 620, 292).count(1));
  // The credit line 30 rows above the bottom, whatever the height; the rows
  // above it stay empty down to the version line.
  EXPECT_TRUE(ColoursIn(200, MaxY() - 40, 440, MaxY() - 22).count(1));
  if (MaxY() - 50 > 310) {
    EXPECT_FALSE(ColoursIn(20, 310, 620, MaxY() - 50).count(1));
  }
  EXPECT_EQ(GetColor(), 1);
}

TEST_P(TitleScreensTest, FarewellScreenSettlesItsTextInTheMiddleRow) {
  FarewellScreen();
  ExpectFrame();
  EXPECT_EQ(TitleLines[kTitleProduct].View(), "See You again soon ...!");
  for (int colour : ColoursIn(0, 0, 639, MaxY())) {
    EXPECT_TRUE(colour == 1 || colour == 2 || colour == 3 || colour == 4 || colour == 11 ||
                colour == 12 || colour == 14)
        << "colour " << colour << " left on the farewell screen";
  }
  const int y = MaxY() / 2;  // 239 or 174
  const std::set<int> text = ColoursIn(20, y - 20, 620, y + 20);
  EXPECT_TRUE(text.count(14) && text.count(12) && text.count(1));
  // Nothing of it far above or below the middle row.
  EXPECT_EQ(ColoursIn(20, 20, 620, y - 50), std::set<int>{11});
  EXPECT_EQ(ColoursIn(20, y + 50, 620, MaxY() - 20), std::set<int>{11});
}

INSTANTIATE_TEST_SUITE_P(BothHeights, TitleScreensTest,
                         ::testing::Values(kScreenHeightVga, kScreenHeightEga),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == kScreenHeightVga ? "Vga" : "Ega";
                         });

}  // namespace
