// Costs of what the main loop may redo on every pass: a readout's number and
// the tank's level, and the formatting behind the readouts.

#include <benchmark/benchmark.h>

#include "config/colours.h"
#include "ui/controls.h"
#include "ui/format.h"

namespace {

void Screen() {
  // The screen must be set up before a control is drawn; colour slots count from 1, the table from
  // 0.
  InitScreen(kScreenHeightVga);
  for (int slot = 1; slot <= kColourSlots; ++slot) ColourTable[slot - 1] = DefaultColour(slot);
}

void BM_FormatFixed(benchmark::State& state) {
  state.SetLabel("a number formatted as value:5:1");
  double value = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFixed(value, 5, 1));
    // Moves on each pass so that the same text is not formatted over and over.
    value += 0.37;
  }
}
BENCHMARK(BM_FormatFixed);

void BM_ShowReadoutValue(benchmark::State& state) {
  state.SetLabel("a readout redrawn with a new value");
  Screen();
  NumericReadout readout;
  InitReadout(readout, 486, 100, "Q  in", "l/m");
  DrawReadoutFrame(readout, 5, 1);
  double value = 0.0;
  for (auto _ : state) {
    ShowReadoutValue(readout, value, 5, 1);
    value += 0.37;
  }
  // Reading back a pixel of the readout's row after the loop gives the drawing a visible use.
  benchmark::DoNotOptimize(ScreenPixels()[100 * kScreenWidth + 540]);
}
BENCHMARK(BM_ShowReadoutValue);

void BM_ShowTankLevel(benchmark::State& state) {
  state.SetLabel("the tank gauge redrawn at a new level");
  Screen();
  TankGauge gauge;
  InitTankGauge(gauge, 350, 70, 100, 200, 9, 7);
  DrawTankGauge(gauge);
  double level = 0.0;
  for (auto _ : state) {
    ShowTankLevel(gauge, level);
    // Climbs in steps of 1.3 and restarts once it reaches 200: after 154 steps the level is 200.2,
    // which is still drawn, then 0.
    level = level >= 200.0 ? 0.0 : level + 1.3;
  }
  benchmark::DoNotOptimize(ScreenPixels()[170 * kScreenWidth + 400]);
}
BENCHMARK(BM_ShowTankLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
