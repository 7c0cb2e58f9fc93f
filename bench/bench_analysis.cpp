// The classroom commands on a full tape (2999 samples): the CSV export with
// its write, and the analysis of a closed-loop step response and of an
// open-loop step test; then the commands whole, from reading the project
// file to the last line printed, the export beside `cat` of the same file.
// The export and the analysis without its simulations should stay well under
// 20 ms; with the search for refined settings, which simulates thousands of
// closed-loop responses on all cores (the counter "responses"), under 1 s for
// any step.
//
// BM_TuningTable is a check more than a timing: on five plants and steps of
// 3, 10 and 30 %, the search's PI settling to the setpoint against the best
// of a dense grid over Xp and RESET with the same goal, printed as a table;
// the counter "worst" is the largest ratio, to stay under 1.1.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "analysis/step_response.h"
#include "app/file_commands.h"
#include "app/program.h"
#include "archive/project_file.h"
#include "bench/floors.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "platform/files/write_file.h"
#include "tests/support/dense_grid.h"
#include "tests/support/tuning_plants.h"

namespace {

// A full tape made by the simulator: a setpoint step in AUTO, or a step of OUT
// in manual, 300 samples in.
void RecordFullTape(bool stepTest) {
  FillEnglishTexts();
  InitialState();
  Simulation.Running = true;
  Controller.AutoMode = !stepTest;
  Controller.ManualOutput = Simulation.ControllerOutput = Simulation.ValvePosition = 25.0;
  Simulation.TankLevel = Simulation.GaugeOutput = std::sqrt(50.0 / 0.01);
  // At rest (BIAS at OUT, no integral), so the closed-loop step can be
  // simulated from where it stood.
  Controller.Setpoint = Simulation.TankLevel;
  Controller.ControllerBias = 25.0;
  Controller.IntegralSum = 0.0;
  Controller.ResetTime = 5.0;
  RecordingOn = true;
  for (int pass = 0; !TapeAtEnd; ++pass) {
    if (pass == 600) (stepTest ? Controller.ManualOutput : Controller.Setpoint) += 5.0;
    CountPass();
  }
}

void BM_ExportCsv(benchmark::State& state) {
  state.SetLabel("the CSV of a full tape made and written");
  RecordFullTape(false);
  const std::string path = "/tmp/korvidaz-bench-export.csv";
  std::string error;
  for (auto _ : state) {
    if (!WriteBytesToFile(path, RecordingCsv(LogBuffer, Constants), error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

// Times the analysis of the tape as it stands, counting the responses the
// search simulated.
void TimeAnalysis(benchmark::State& state, const AnalysisRequest& request) {
  int responses = 0;
  for (auto _ : state) {
    const StepAnalysis a = AnalyseRecording(LogBuffer, Constants, request);
    responses = a.refined.tried + a.refinedPid.tried;
    benchmark::DoNotOptimize(AnalysisLines(a));
  }
  state.counters["responses"] = responses;
}

void BM_Analyse(benchmark::State& state) {
  state.SetLabel("the analysis of a full tape");
  RecordFullTape(state.range(0) != 0);
  AnalysisRequest request;
  request.simulate = state.range(1) != 0;
  TimeAnalysis(state, request);
}
BENCHMARK(BM_Analyse)
    ->ArgNames({"stepTest", "simulate"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The step test analysed and refined for a setpoint step of S % (the
// argument is S), with RATE and without, on all cores.
void BM_AnalyseStep(benchmark::State& state) {
  state.SetLabel("the advice for a step of S %");
  RecordFullTape(true);
  AnalysisRequest request;
  request.step = static_cast<double>(state.range(0));
  TimeAnalysis(state, request);
}
BENCHMARK(BM_AnalyseStep)
    ->ArgName("S")
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->Arg(30)
    ->Arg(50)
    ->Arg(-10)
    ->Arg(-30)
    ->Unit(benchmark::kMillisecond);

void BM_TuningTable(benchmark::State& state) {
  state.SetLabel("the search against a dense grid, five plants");
  double worst = 0.0;
  for (auto _ : state) {
    std::printf("%-24s %5s %9s %9s %9s %7s\n", "plant", "step", "search s", "grid s", "ratio",
                "os %");
    for (const Plant& plant : kPlants) {
      const PlantAtRest rest = RestAfterStepTest(plant);
      for (const double step : {3.0, 10.0, 30.0}) {
        const Refinement r = RefineSettings(rest, step, 10.0);
        const GridBest grid = DenseGridBest(rest, step, 10.0, 80);
        const double settling = r.prediction.figures.settlingToSetpoint;
        const double ratio = grid.found && r.meetsGoal ? settling / grid.settling : INFINITY;
        worst = std::max(worst, ratio);
        std::printf("%-24s %5.0f %9.2f %9.2f %9.3f %7.1f\n", plant.name, step, settling,
                    grid.settling, ratio, r.prediction.figures.overshoot);
      }
    }
  }
  state.counters["worst"] = worst;
}
BENCHMARK(BM_TuningTable)->Iterations(1)->Unit(benchmark::kSecond);

const char kTapeFile[] = "/tmp/korvidaz-bench-tape.KDZ";
const char kTapeCsv[] = "/tmp/korvidaz-bench-tape.csv";  // --export-csv's own choice

// The project file of a full tape, for the commands to read.
bool WriteTapeFile(bool stepTest, std::string& error) {
  RecordFullTape(stepTest);
  ProjectRecord record;
  RecordFromState(record);
  return WriteBytesToFile(kTapeFile, EncodeProjectRecord(record), error);
}

// The floor of --export-csv: `cat` of the same project file into the CSV's
// place, a plain read and write with no flush to the disk.
void BM_CatProjectFile(benchmark::State& state) {
  state.SetLabel("floor: cat of the project file");
  std::string error;
  if (!WriteTapeFile(false, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<char> buffer(1 << 16);
  TimedLoop(state, "cat", "", [&] {
    const int in = open(kTapeFile, O_RDONLY);
    const int out = open(kTapeCsv, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n = 0;
    while ((n = read(in, buffer.data(), buffer.size())) > 0) {
      if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n) break;
    }
    close(in);
    close(out);
  });
  std::remove(kTapeFile);
  std::remove(kTapeCsv);
}
BENCHMARK(BM_CatProjectFile)->Unit(benchmark::kMillisecond);

// The command as the program runs it, from reading the project file to the
// last line, standard output sent to /dev/null.
void BM_FileCommand(benchmark::State& state) {
  const bool analyse = state.range(0) != 0;
  state.SetLabel(analyse ? "--analyse of a full tape" : "--export-csv of a full tape");
  std::string error;
  if (!WriteTapeFile(analyse, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  FileCommandOptions options;
  options.fileCommand = analyse ? FileCommand::kAnalyse : FileCommand::kExportCsv;
  options.commandFile = kTapeFile;
  std::fflush(stdout);
  const int saved = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  TimedLoop(state, "", analyse ? "" : "cat", [&] {
    if (RunFileCommand(options) != 0) state.SkipWithError("the command failed");
    std::fflush(stdout);
  });
  dup2(saved, 1);
  close(null);
  close(saved);
  std::remove(kTapeFile);
  std::remove(kTapeCsv);
}
BENCHMARK(BM_FileCommand)->ArgName("analyse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
