// The window's cost: presenting a changed screen, events included, with no
// sleep (skipped where no display is available). The headless platform's
// costs are in bench_headless.cpp.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/screen/graphics.h"
#include "platform/window.h"

namespace {

void BM_PresentChangedScreen(benchmark::State& state) {
  state.SetLabel("a changed screen presented in the window");
  std::string reason;
  if (!WindowOpen(kScreenHeightVga, 1, reason)) {
    state.SkipWithError(("no window: " + reason).c_str());
    return;
  }
  InitScreen(kScreenHeightVga);
  int colour = 0;
  for (auto _ : state) {
    SetFillStyle(1, ++colour & 15);
    Bar(0, 0, 639, 479);
    WindowTick(1e9);  // no sleep: the cost of events and presenting alone
  }
  WindowClose();
}
BENCHMARK(BM_PresentChangedScreen)->Unit(benchmark::kMillisecond);

}  // namespace
