// Simulation steps per second on one core: plant and controller alone, the
// same with a logging tick with recording on (the tape is reset when it
// reaches its end), and whole main-loop passes without the platform's tick.
#include <benchmark/benchmark.h>

#include "app/program.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "panels/faceplate.h"
#include "simulation/controller.h"
#include "simulation/plant.h"

namespace {

// The start-up settings in AUTO, running and recording; with full PID the
// equal-percentage valve, the integral and the derivative all work as well.
void StartRecordingRun(bool fullPid) {
  FillEnglishTexts();
  InitialState();
  if (fullPid) {
    SelectValveCharacteristic(ValveCurve::kEqualPercent);
    Controller.ResetTime = 40.0;
    Controller.RateTime = 5.0;
  }
  Controller.AutoMode = true;
  Simulation.Running = true;
  RecordingOn = true;
}

void LoggingTickNow() {
  ChannelValues values;
  CurrentChannelValues(values);
  LoggingTick(values);
}

void KeepRecording() {
  if (TapeAtEnd) {
    TapeReset();
    TapeRun();
  }
}

void BM_SimulationStep(benchmark::State& state) {
  StartRecordingRun(state.range(0) != 0);
  for (auto _ : state) {
    PlantStep();
    ControllerStep(Controller, Simulation.ControllerOutput, Simulation.GaugeOutput);
    LoggingTickNow();
    KeepRecording();
  }
  benchmark::DoNotOptimize(Simulation);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulationStep)->ArgName("fullPid")->Arg(0)->Arg(1);

// The plant and the controller alone: what the Python module's step() runs.
void BM_ModelStep(benchmark::State& state) {
  StartRecordingRun(false);
  for (auto _ : state) {
    PlantStep();
    ControllerStep(Controller, Simulation.ControllerOutput, Simulation.GaugeOutput);
  }
  benchmark::DoNotOptimize(Simulation);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelStep);

void BM_MainLoopPass(benchmark::State& state) {
  StartRecordingRun(false);
  for (auto _ : state) {
    MainLoopPass();
    KeepRecording();
  }
  benchmark::DoNotOptimize(Simulation);
  state.counters["passes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainLoopPass);

}  // namespace
