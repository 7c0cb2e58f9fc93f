// The plotter's curves and the report's text, drawn and formatted in
// process on a fresh screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/plotter.h"
#include "datalogger/report.h"
#include "simulation/model.h"
#include "tests/support/ui_test_support.h"
#include "ui/printer.h"

namespace {

// Keeps the second point apart from the last because the sample spacing is uneven at the start of
// a curve: the first point sits at the start sample, the later ones at start + column × zoom.
struct Walk {
  int points = 0;
  int lastColumn = 0, lastSample = 0;
  int secondColumn = 0, secondSample = 0;
};

Walk WalkCurve(int tapePosition, int zoom, int start) {
  Walk w;
  ForEachCurvePoint(tapePosition, zoom, start, [&](int column, int sample) {
    // The count goes up before the comparison, so this branch catches the second call and no
    // other.
    if (++w.points == 2) {
      w.secondColumn = column;
      w.secondSample = sample;
    }
    w.lastColumn = column;
    w.lastSample = sample;
  });
  return w;
}

// The tape position bounds the last column at tapePosition - 1, and the end of the store can stop
// the walk earlier. The plot's width does not: a full tape at zoom 1 runs on to column 2997, far
// past column 599.
TEST(CurvePoints, ColumnsFollowTheTapeAndStopAtTheEndOfTheStore) {
  struct Case {
    int tapePosition, zoom, start;
    int lastColumn, lastSample, points;
  };
  const Case cases[] = {
      {1, 1, 2, 1, 2, 1},               // the first point is always moved to
      {2, 1, 2, 1, 2, 1},               // one sample: no segment
      {3, 1, 2, 2, 4, 2},               // the second point skips a sample
      {600, 1, 2, 599, 601, 599},       // the last column of the plot area
      {3000, 1, 2, 2997, 2999, 2997},   // stops after the first sample past 2998
      {3000, 5, 2001, 199, 2996, 199},  // 3001 is never read
      {3000, 5, 2000, 200, 3000, 200},  // 3000 is drawn, then it stops
      {3001, 1, 2999, 1, 2999, 1},      // 3001 would be the second point
      {3000, 5, 2, 599, 2997, 599},     // the report's zoom 5 stretch
      {100, 5, 2, 99, 497, 99},         // zoom does not change the columns
  };
  for (const Case& c : cases) {
    const Walk w = WalkCurve(c.tapePosition, c.zoom, c.start);
    SCOPED_TRACE(testing::Message()
                 << "tape " << c.tapePosition << " zoom " << c.zoom << " start " << c.start);
    EXPECT_EQ(w.lastColumn, c.lastColumn);
    EXPECT_EQ(w.lastSample, c.lastSample);
    EXPECT_EQ(w.points, c.points);
  }
  // Column 2 reads 2 + 2 × 1 = 4, so sample 3 is passed over.
  const Walk w = WalkCurve(3000, 1, 2);
  EXPECT_EQ(w.secondColumn, 2);
  EXPECT_EQ(w.secondSample, 4);
}

// Tries each zoom with each start position. The tape position is the largest 16-bit value, so it
// never ends a walk and the store's own bound has to.
TEST(CurvePoints, NeverReadOutsideTheStore) {
  for (int zoom = 1; zoom <= kMaxZoom; ++zoom) {
    for (int start = 1; start <= kLastStartPosition; ++start) {
      // Both begin outside 1..kTapeLength on the far side, so the first sample visited replaces
      // them.
      int lowest = kTapeLength + 1, highest = 0;
      ForEachCurvePoint(32767, zoom, start, [&](int, int sample) {
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
      });
      // ASSERT rather than EXPECT: the first bad combination ends the test instead of reporting
      // thousands of them.
      ASSERT_GE(lowest, 1) << zoom << " " << start;
      ASSERT_LE(highest, kTapeLength) << zoom << " " << start;
    }
  }
}

// Gives each test a fresh VGA-height screen with the logger initialised and its grid drawn, so
// that a test can compare pixels from before and after DrawCurves.
class Curves : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshScreen(kScreenHeightVga);
    FillEnglishTexts();
    InitLogger();
    DrawLoggerGrid();
  }
  // Channels and samples count from 1 in LogSample, and the whole store is filled so that the
  // curve is a flat line at any start position or zoom.
  static void Fill(int channel, std::int16_t value) {
    for (int k = 1; k <= kTapeLength; ++k) LogSample(channel, k) = value;
  }
  // ChannelSetup's arrays count from 0, hence the shift from the channel number.
  static int Colour(int channel) { return ChannelSetup.colour[channel - 1]; }
};

// One count of a sample is one pixel row, measured upwards from the channel's zero line. With the
// zero line at row 300, a sample of 150 lands on row 150 and 300 on row 0; channel 4 has its zero
// at row 150, so -30 lands on row 180.
TEST_F(Curves, EachEnabledChannelInItsColourAboveItsZeroLine) {
  Fill(1, 150);  // 50 %: row 150
  Fill(2, 60);   // disabled below
  Fill(4, -30);  // zero 150: row 180
  // The remaining channels are switched off so that their curves cannot cover the pixels checked
  // below.
  for (int c = 5; c <= kChannels; ++c) ChannelSetup.enabled[c - 1] = false;
  ChannelSetup.enabled[1] = false;
  Fill(3, 300);  // 100 %: the top row
  TapePosition = 3000;
  // Must be read before DrawCurves, as it stands for the untouched grid at the plot's left edge.
  const int before = PixelAt(31, 190);
  DrawCurves();

  EXPECT_EQ(PixelAt(kPlotLeft + 1, kPlotTop + 150), Colour(1));  // column 1
  EXPECT_EQ(PixelAt(kPlotRight, kPlotTop + 150), Colour(1));     // column 599
  EXPECT_EQ(PixelAt(kPlotLeft, kPlotTop + 150), before);         // column 0 is never drawn
  EXPECT_EQ(PixelAt(300, kPlotTop + 180), Colour(4));
  EXPECT_EQ(PixelAt(300, kPlotTop), Colour(3));
  // Row 240 is where channel 2's value of 60 would be drawn if it were enabled.
  EXPECT_NE(PixelAt(300, kPlotTop + 240), Colour(2));
  // The drawing leaves the full-screen viewport and slot 1 behind.
  EXPECT_EQ(GetColor(), Slot(1));
  // A line from a point to itself sets one pixel. It reaches the screen's corner only if the
  // plot's viewport is no longer in force, and it takes whatever colour the drawing left current.
  MoveTo(0, 0);
  LineTo(0, 0);
  EXPECT_EQ(PixelAt(0, 0), Slot(1));
}

// Neighbouring samples jump between the 16-bit limits, which gives steep segments running far
// beyond the plot on both sides. Channel 4 uses a period of three, so its pattern differs from
// channel 1's.
TEST_F(Curves, ExtremeSamplesStayInsideThePlotArea) {
  for (int k = 1; k <= kTapeLength; ++k) {
    LogSample(1, k) = k % 2 ? 32767 : -32768;
    LogSample(4, k) = k % 3 ? -32768 : 32767;
  }
  TapePosition = 3000;
  // A copy, not a pointer, because DrawCurves changes the screen in place. There is one byte per
  // pixel, row after row.
  std::vector<std::uint8_t> before(ScreenPixels(), ScreenPixels() + kScreenWidth * ScreenHeight());
  DrawCurves();
  int inside = 0, outside = 0;
  for (int y = 0; y < ScreenHeight(); ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (ScreenPixels()[y * kScreenWidth + x] == before[y * kScreenWidth + x]) continue;
      const bool in = x >= kPlotLeft && x <= kPlotRight && y >= kPlotTop && y <= kPlotBottom;
      (in ? inside : outside)++;
    }
  }
  // Without this, a DrawCurves that drew nothing would pass the check on the outside.
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

// DrawCurves writes the clamped values back to the globals: zoom into 1..5 and start into 1..2999.
// The third case shows that values in range are left alone.
TEST_F(Curves, SettingsFromOutsideTheirRangesAreClamped) {
  const struct {
    int zoom, start, wantZoom, wantStart;
  } cases[] = {{0, -7, 1, 1}, {9, 5000, 5, 2999}, {3, 100, 3, 100}};
  TapePosition = 3000;
  for (const auto& c : cases) {
    ZoomFactor = static_cast<std::int16_t>(c.zoom);
    StartPosition = static_cast<std::int16_t>(c.start);
    DrawCurves();
    EXPECT_EQ(ZoomFactor, c.wantZoom);
    EXPECT_EQ(StartPosition, c.wantStart);
  }
}

// ---- the report ----

TEST(ReportPicture, NewestStretchOfTheTape) {
  const struct {
    int tapePosition, zoom, first;
  } cases[] = {
      {599, 1, 0},       // too short
      {600, 1, 2},       // 0 is raised to 2
      {3000, 1, 2400},   // ends with sample 2999 in column 599
      {2999, 5, 0},      // zoom 5 needs a full tape
      {3000, 5, 2},      // samples 2 .. 2997
      {3001, 1, 2401},   // after a load and one more sample: ends with 3000
      {32000, 1, 2401},  // nothing lies past the store
      {1, 1, 0},
  };
  // The result is the tape position, held to at most 3001, minus 600 × zoom and raised to at least
  // 2. For 32000 at zoom 1 that is 3001 - 600 = 2401. A result of 0 means that the tape is too
  // short.
  for (const auto& c : cases) {
    EXPECT_EQ(ReportFirstSample(c.tapePosition, c.zoom), c.first)
        << c.tapePosition << " " << c.zoom;
    if (c.first != 0) {
      // The sample in the last column must still lie in the store: 2 + 5 × 599 = 2997 at zoom 5.
      EXPECT_LE(c.first + c.zoom * (kPlotColumns - 1), kTapeLength);
    }
  }
}

class ReportLines : public ::testing::Test {
 protected:
  void SetUp() override {
    Constants = SystemConstants{};
    Controller.ControllerBias = -1.5;
    Controller.Setpoint = 55.0;
    // Numbers are set to two decimals in at least five places; 100.00 needs six and pushes the
    // line one longer.
    Controller.XpValue = 100.0;
    // The third decimal is there to show the rounding to 7.25.
    Controller.ResetTime = 7.254;
    Controller.RateTime = 0.0;
    Constants.SampleTime = 2.5;
    // The gauge's time constant is printed as a tenth of its value, 15.00, while the sample time
    // of 2.5 is printed as it stands.
    Constants.GaugeTimeConstant = 150.0;
  }
  // The texts are global, so the Swedish ones would otherwise stay in place for later tests.
  void TearDown() override { FillEnglishTexts(); }
};

// The last line gets its line end too, so a closing empty entry stands for one more blank line in
// the report.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The parentheses matter: with braces, 52 and '-' would become the two characters of the string.
const std::string kRule(52, '-');

TEST_F(ReportLines, EveryLineInEnglish) {
  FillEnglishTexts();
  EXPECT_EQ(ReportText("NOBODY"), Crlf({
                                      kRule,
                                      "",
                                      "    REPORT FROM EXPERIMENT NOBODY",
                                      "",
                                      kRule,
                                      "",
                                      "Tankvolume                : 15.00",
                                      "",
                                      "Controller   timeconstant :  2.50",
                                      "",
                                      "Gauge        timeconstant : 15.00",
                                      "",
                                      "Controlvalve timeconstant :  2.50",
                                      "",
                                      "Sampling        time      :  2.50",
                                      "",
                                      kRule,
                                      "",
                                      "Controller      BIAS      : -1.50",
                                      "",
                                      "Controller     Setpoint   : 55.00",
                                      "",
                                      "Xp-value        gain      : 100.00",
                                      "",
                                      "Reset          time      :  7.25",
                                      "",
                                      "Rate           time      :  0.00",
                                      kRule,
                                      "",
                                  }));
}

// The code page has one byte per letter, unlike UTF-8, so the padding after a Swedish label still
// lines up the colons. The values are those of the English test; only the texts change.
TEST_F(ReportLines, EveryLineInSwedishInCodePage437) {
  FillSwedishTexts();
  const std::string project =
      "\x8F"
      "sa";  // Åsa
  EXPECT_EQ(ReportText(project), Crlf({
                                     kRule,
                                     "",
                                     "      RAPPORT FR\x8FN F\x99RS\x99K  \x8F"
                                     "sa",
                                     "",
                                     kRule,
                                     "",
                                     "Tankvolym                  : 15.00",
                                     "",
                                     "Regulatorns tidskonstant   :  2.50",
                                     "",
                                     "Givarens tidskonstant      : 15.00",
                                     "",
                                     "Styrventilens tidskonstant :  2.50",
                                     "",
                                     "Samplingstid               :  2.50",
                                     "",
                                     kRule,
                                     "",
                                     "Regulatorns BIAS           : -1.50",
                                     "",
                                     "Regulatorns Setpoint       : 55.00",
                                     "",
                                     "Xp-v\x84rde                   : 100.00",
                                     "",
                                     "Integreringstid            :  7.25",
                                     "",
                                     "Deriveringstid             :  0.00",
                                     kRule,
                                     "",
                                 }));
}

// Single-digit parts are padded with a zero, which keeps the date at eight digits and the time at
// six: 9:05:00 becomes 090500. Months count from 1, so 3 gives 03.
TEST(ReportDocument, NamedAfterTheProjectAndTheTime) {
  CalendarTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 7;
  t.hour = 9;
  t.minute = 5;
  t.second = 0;
  EXPECT_EQ(ReportDocumentName("NOBODY", t), "NOBODY-report-20260307-090500.pdf");
}

}  // namespace
