// Simulation steps per second on one core: plant and controller alone, beside
// a bare loop of the same arithmetic on local numbers (its floor), and the
// same with a logging tick with recording on (the tape is reset when it
// reaches its end).
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/floors.h"
#include "bench/recording_run.h"
#include "simulation/step.h"

namespace {

void LoggingTickNow() {
  ChannelValues values;
  CurrentChannelValues(values);
  LoggingTick(values);
}

void StepsPerSecond(benchmark::State& state) {
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SimulationStep(benchmark::State& state) {
  state.SetLabel("plant, controller and a logging tick");
  StartRecordingRun(state.range(0) != 0);
  for (auto _ : state) {
    SimulationStep();
    LoggingTickNow();
    KeepRecording();
  }
  benchmark::DoNotOptimize(Simulation);
  StepsPerSecond(state);
}
BENCHMARK(BM_SimulationStep)->ArgName("fullPid")->Arg(0)->Arg(1);

// The floor of BM_ModelStep: the plant's and the controller's equations for
// the start-up settings (linear valve, no derivative) on local numbers, with
// no record, no call and no divisor check. Kept apart from the model on
// purpose: it is what the arithmetic costs when nothing else does.
void BM_BareModelStep(benchmark::State& state) {
  state.SetLabel("floor: the same equations on local numbers");
  StartRecordingRun(false);
  const double capacity = Constants.TankVolume * 10.0, valveLag = Constants.ValveTimeConstant;
  const double gaugeLag = Constants.GaugeTimeConstant, outLag = Constants.ControllerTimeConstant;
  const double inlet = Simulation.InletValveOpening, outlet = Simulation.OutletValveOpening;
  const double setpoint = Controller.Setpoint, gain = 100.0 / Controller.XpValue;
  const double reset = Controller.ResetTime, bias = Controller.ControllerBias;
  double valve = Simulation.ValvePosition, level = Simulation.TankLevel;
  double gauge = Simulation.GaugeOutput, out = Simulation.ControllerOutput;
  double integral = Controller.IntegralSum;
  TimedLoop(state, "bare", "", [&] {
    valve += (out - valve) / valveLag;
    double inflow = 0.02 * inlet * valve;
    inflow = inflow > 200.0 ? 200.0 : inflow < 0.0 ? 0.0 : inflow;
    const double outflow = outlet * 0.0002 * level * level;
    level += (inflow - outflow) / capacity;
    level = level > 100.0 ? 100.0 : level < 0.0 ? 1.0 : level;
    gauge += (level - gauge) / gaugeLag;
    const double e = setpoint - gauge, p = gain * e;
    const double i = integral + std::fabs(p) * (0.006 * e / reset);
    integral = reset >= 200.0 ? 0.0 : i > 1000.0 ? 1000.0 : i < -1000.0 ? -1000.0 : i;
    out += (bias + p + i - out) / outLag;
    out = out > 100.0 ? 100.0 : out < 0.0 ? 0.0 : out;
    benchmark::DoNotOptimize(out);
  });
  StepsPerSecond(state);
}
BENCHMARK(BM_BareModelStep);

// The plant and the controller alone: what the Python module's step() runs.
void BM_ModelStep(benchmark::State& state) {
  state.SetLabel("plant and controller on the program's records");
  StartRecordingRun(false);
  TimedLoop(state, "", "bare", [] { SimulationStep(); });
  benchmark::DoNotOptimize(Simulation);
  StepsPerSecond(state);
}
BENCHMARK(BM_ModelStep);

}  // namespace
