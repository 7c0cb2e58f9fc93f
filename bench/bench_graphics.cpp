// Costs of the drawing operations the program leans on most: clearing the
// work area, plotter curves, text, and a popup's save-under.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/screen/graphics.h"

namespace {

// Times one drawing operation per benchmark. Each benchmark calls InitScreen before its loop, so
// the cost of preparing the screen is not counted. The drawing calls take no screen argument: they
// work on one shared screen with the current fill, line and text styles, so a style has to be set
// before the call that uses it. Where a result is handed to DoNotOptimize, the drawing counts as
// used and cannot be dropped as dead work.
void BM_FullScreenBar(benchmark::State& state) {
  state.SetLabel("Bar over the whole screen");
  InitScreen(kScreenHeightVga);
  int colour = 0;
  for (auto _ : state) {
    // The mask keeps the colour in 0 to 15: the passes run 1, 2, ... 15, 0, 1, so each bar differs
    // from the one before.
    SetFillStyle(1, ++colour & 15);
    Bar(0, 0, 639, 479);
  }
  benchmark::DoNotOptimize(ScreenPixels()[1000]);
}
BENCHMARK(BM_FullScreenBar)->Unit(benchmark::kMicrosecond);

struct Segment {
  int x1, y1, x2, y2;
};

// Plotter-like short segments and long lines across the screen, a tenth of
// them reaching past its edges.
std::vector<Segment> SomeLines() {
  // The fixed seed gives the solid and the dotted run the same segments, so their times can be
  // compared.
  std::mt19937 random(1);
  std::uniform_int_distribution<int> x(0, 639), y(0, 479), step(-4, 4), far(-2000, 2600);
  std::vector<Segment> lines;
  for (int i = 0; i < 1000; ++i) {
    const int x1 = x(random), y1 = y(random);
    // Multiples of 10 are even too, so this test must come first. Of 1000 segments, 100 are far,
    // 400 short and 500 long.
    if (i % 10 == 0) {
      lines.push_back({far(random), far(random), far(random), far(random)});
    } else if (i % 2 == 0) {
      lines.push_back({x1, y1, x1 + step(random), y1 + step(random)});
    } else {
      lines.push_back({x1, y1, x(random), y(random)});
    }
  }
  return lines;
}

void BM_ThousandLines(benchmark::State& state) {
  state.SetLabel("1000 lines, a tenth past the edges");
  InitScreen(kScreenHeightVga);
  SetLineStyle(static_cast<int>(state.range(0)), 0, 1);
  const std::vector<Segment> lines = SomeLines();
  for (auto _ : state) {
    for (const Segment& s : lines) Line(s.x1, s.y1, s.x2, s.y2);
  }
  // The factor must match the number of segments SomeLines makes.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandLines)->Arg(kSolidLine)->Arg(kDottedLine)->Unit(benchmark::kMicrosecond);

void BM_ExtremeLine(benchmark::State& state) {
  state.SetLabel("a line from -32768 to 32767, clipped");
  InitScreen(kScreenHeightVga);
  // Each axis spans 65535, more than a signed 16-bit difference holds; only the diagonal from (0,
  // 0) to (479, 479) is on the screen.
  for (auto _ : state) Line(-32768, -32768, 32767, 32767);
}
BENCHMARK(BM_ExtremeLine);

constexpr const char* kTextLine = "Level  42.5 %   Inflow  12.25 l/s   Setpoint  50.0 %";

// A hundred lines of text: (font, size).
void BM_HundredTextLines(benchmark::State& state) {
  state.SetLabel("100 lines of text");
  InitScreen(kScreenHeightVga);
  SetTextStyle(static_cast<int>(state.range(0)), 0, static_cast<int>(state.range(1)));
  SetTextJustify(kLeftText, kBottomText);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) OutTextXY(8, 20 + (i * 9) % 450, kTextLine);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HundredTextLines)
    ->Args({kDefaultFont, 1})
    ->Args({kTriplexFont, 1})
    ->Args({kSansSerifFont, 3})
    ->Unit(benchmark::kMicrosecond);

void BM_LampFillEllipse(benchmark::State& state) {
  state.SetLabel("a lamp's filled ellipse");
  InitScreen(kScreenHeightVga);
  for (auto _ : state) FillEllipse(300, 200, 6, 6);
}
BENCHMARK(BM_LampFillEllipse);

// The plotter panel, the largest area a popup saves.
constexpr int kPanelX = 117, kPanelY = 103, kPanelW = 406, kPanelH = 236;

void BM_GetImagePlotterPanel(benchmark::State& state) {
  state.SetLabel("the plotter panel's save-under taken");
  InitScreen(kScreenHeightVga);
  std::vector<std::uint8_t> block(
      ImageSize(kPanelX, kPanelY, kPanelX + kPanelW - 1, kPanelY + kPanelH - 1));
  for (auto _ : state) {
    // The corners are inclusive, here (522, 338), and must match those given to ImageSize, or the
    // block has the wrong size.
    GetImage(kPanelX, kPanelY, kPanelX + kPanelW - 1, kPanelY + kPanelH - 1, block.data());
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_GetImagePlotterPanel)->Unit(benchmark::kMicrosecond);

void BM_PutImagePlotterPanel(benchmark::State& state) {
  state.SetLabel("the plotter panel's save-under put back");
  InitScreen(kScreenHeightVga);
  std::vector<std::uint8_t> block(
      ImageSize(kPanelX, kPanelY, kPanelX + kPanelW - 1, kPanelY + kPanelH - 1));
  // Taken once, untimed, so that PutImage has a filled block to draw.
  GetImage(kPanelX, kPanelY, kPanelX + kPanelW - 1, kPanelY + kPanelH - 1, block.data());
  for (auto _ : state) PutImage(kPanelX, kPanelY, block.data(), 0);
  benchmark::DoNotOptimize(ScreenPixels()[kPanelY * 640 + kPanelX]);
}
BENCHMARK(BM_PutImagePlotterPanel)->Unit(benchmark::kMicrosecond);

}  // namespace
