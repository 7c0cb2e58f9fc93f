// Costs of the platform itself: an idle headless tick and presenting a
// changed screen in the window (skipped where no display is available).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/screen/graphics.h"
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

// The whole program headless: the title and the project NOBODY, then 100 000
// main-loop passes with the simulation running and the recorder on.
void BM_Headless100000Passes(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "korvidaz-bench-run";
  std::filesystem::create_directories(dir);
  // (305, 259) is OK both of "Create Directory ?" on the first run and of the
  // message naming the project on the later ones.
  std::ofstream(dir / "run.kzs") << "wait 2\nclick 320 300\nkey enter\nwait 2\nclick 305 259\n"
                                    "set Running true\nset AutoMode true\nset RecordingOn true\n"
                                    "wait 100000\nquit\n";
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
      execl(KORVIDAZ_BINARY, KORVIDAZ_BINARY, "--headless", "--script", "run.kzs", nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
}
BENCHMARK(BM_Headless100000Passes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
