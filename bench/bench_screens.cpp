// Costs of the screens: a whole-screen redraw (GRAPH, PROCESS), the empty
// plot grid (CLEAN), and the refresh after a step when nothing visible
// changed, which is what most steps cost.

#include <benchmark/benchmark.h>

#include "app/program.h"
#include "app/readout_refresh.h"
#include "app/screens.h"
#include "config/colours.h"
#include "config/texts.h"
#include "datalogger/plotter.h"

namespace {

void Screen() {
  InitScreen(kScreenHeightVga);
  for (int slot = 1; slot <= kColourSlots; ++slot) ColourTable[slot - 1] = DefaultColour(slot);
  FillEnglishTexts();
  InitProcessReadouts();
  InitProcessTank();
  InitMenus();
  InitProcessWidgets();
}

void BM_DrawProcessScreen(benchmark::State& state) {
  state.SetLabel("the process screen redrawn whole");
  Screen();
  for (auto _ : state) DrawProcessScreen();
  benchmark::DoNotOptimize(ScreenPixels()[300 * kScreenWidth + 400]);
}
BENCHMARK(BM_DrawProcessScreen);

void BM_DrawLoggerGrid(benchmark::State& state) {
  state.SetLabel("the logger's empty plot grid");
  Screen();
  for (auto _ : state) DrawLoggerGrid();
  benchmark::DoNotOptimize(ScreenPixels()[100 * kScreenWidth + 100]);
}
BENCHMARK(BM_DrawLoggerGrid);

void BM_ReadoutRefreshUnchanged(benchmark::State& state) {
  state.SetLabel("the refresh after a step, nothing changed");
  Screen();
  CurrentScreen = kProcessScreen;
  OpenStatusPanel();
  ReadoutRefresh();
  for (auto _ : state) ReadoutRefresh();
  CloseStatusPanel();
}
BENCHMARK(BM_ReadoutRefreshUnchanged);

}  // namespace
