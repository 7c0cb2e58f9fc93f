// Costs of the platform itself: an idle headless tick and presenting a
// changed screen in the window (skipped where no display is available).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

void BM_HeadlessIdleTick(benchmark::State& state) {
  static bool started = false;
  if (!started) {
    const auto script = std::filesystem::temp_directory_path() / "korvidaz-bench-idle.kzs";
    std::ofstream(script) << "wait 2000000000\n";
    char arg0[] = "korvidaz", arg1[] = "--headless", arg2[] = "--script";
    std::string path = script.string();
    char* argv[] = {arg0, arg1, arg2, path.data(), nullptr};
    PlatformStart(ParsePlatformOptions(4, argv));
    std::string reason;
    PlatformOpenGraphics(reason);
    started = true;
  }
  for (auto _ : state) NextTick();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadlessIdleTick);

void BM_PresentChangedScreen(benchmark::State& state) {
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
