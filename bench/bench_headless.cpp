// The headless program's pass, from its parts to the whole process. In one
// process: a headless tick alone (the script's wait counted down), the wall
// clock read that the recovery checkpoint makes every pass, the program's
// pass without the platform, and the whole turn of the main loop as the
// headless program runs it (tick, checkpoint, pass), with its ratio to the
// pass alone. Then the real program started from its binary, once with no
// passes and once with 100 000, so that the difference gives the pass as
// the program runs it; the CPU counted is the child's, not this process's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/floors.h"
#include "bench/recording_run.h"
#include "platform/platform.h"

namespace {

// The headless platform on a script that waits far longer than any
// benchmark runs, in a folder of its own (a recovery write would land
// there), started once for the benchmarks of this file.
void StartHeadless() {
  static bool started = false;
  if (started) return;
  const auto dir = std::filesystem::temp_directory_path() / "korvidaz-bench-headless";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream("idle.kzs") << "wait 2000000000\n";
  char arg0[] = "korvidaz", arg1[] = "--headless", arg2[] = "--script", arg3[] = "idle.kzs";
  char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
  PlatformStart(ParsePlatformOptions(4, argv));
  std::string reason;
  PlatformOpenGraphics(reason);
  started = true;
}

void PassesPerSecond(benchmark::State& state) {
  state.counters["passes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HeadlessIdleTick(benchmark::State& state) {
  state.SetLabel("NextTick alone, headless");
  StartHeadless();
  for (auto _ : state) NextTick();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadlessIdleTick);

void BM_WallClockRead(benchmark::State& state) {
  state.SetLabel("the wall clock read of each pass");
  for (auto _ : state) benchmark::DoNotOptimize(WallClockSeconds());
}
BENCHMARK(BM_WallClockRead);

void BM_MainLoopPass(benchmark::State& state) {
  state.SetLabel("MainLoopPass: handlers, command, logging, step; no tick");
  StartHeadless();
  StartRecordingRun(false);
  TimedLoop(state, "MainLoopPass", "", [] {
    MainLoopPass();
    KeepRecording();
  });
  benchmark::DoNotOptimize(Simulation);
  PassesPerSecond(state);
}
BENCHMARK(BM_MainLoopPass);

void BM_HeadlessPass(benchmark::State& state) {
  state.SetLabel("the main loop's whole turn, headless: tick, checkpoint, pass");
  StartHeadless();
  StartRecordingRun(false);
  TimedLoop(state, "", "MainLoopPass", [] {
    MainLoopTurn();
    KeepRecording();
  });
  benchmark::DoNotOptimize(Simulation);
  PassesPerSecond(state);
}
BENCHMARK(BM_HeadlessPass);

// The binary itself: the title, the project NOBODY, then N passes running
// and recording, standard output to /dev/null. Real time per run; the child's
// CPU in ms; with N passes, the time per pass beyond the run without them.
void BM_HeadlessRun(benchmark::State& state) {
  const long passes = state.range(0);
  state.SetLabel(passes ? "the program's process: start-up, then the passes"
                        : "the program's process: start-up and end alone");
  const auto dir = std::filesystem::temp_directory_path() / "korvidaz-bench-run";
  std::filesystem::create_directories(dir);
  // (305, 259) is OK both of "Create Directory ?" on the first run and of the
  // message naming the project on the later ones.
  std::ofstream(dir / "run.kzs") << "wait 2\nclick 320 300\nkey enter\nwait 2\nclick 305 259\n"
                                    "set Running true\nset AutoMode true\nset RecordingOn true\n"
                                 << (passes ? "wait " + std::to_string(passes) + "\n" : "")
                                 << "quit\n";
  double childCpu = 0.0;
  const double ns = TimedLoop(state, passes ? "" : "start-up", "", [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
      execl(KORVIDAZ_BINARY, KORVIDAZ_BINARY, "--headless", "--script", "run.kzs", nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the run failed");
    childCpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e9 +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e3;
  });
  const double cpu = childCpu / static_cast<double>(state.iterations());
  state.counters["child_cpu_ms"] = cpu / 1e6;
  if (passes == 0) FloorTimes()["start-up cpu"] = cpu;
  const auto& floors = FloorTimes();
  if (passes && floors.count("start-up") && floors.count("start-up cpu")) {
    state.counters["ns/pass"] = (ns - floors.at("start-up")) / static_cast<double>(passes);
    state.counters["cpu_ns/pass"] = (cpu - floors.at("start-up cpu")) / static_cast<double>(passes);
  }
}
BENCHMARK(BM_HeadlessRun)
    ->ArgName("passes")
    ->Arg(0)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
