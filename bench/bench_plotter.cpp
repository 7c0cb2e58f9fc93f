// Costs of the plotter and the report: DRAW of a full tape of eight channels
// at each zoom (goal: under 1 ms at zoom 1), and the report's PDF made and
// written whole (goal: under 100 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "config/colours.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/plotter.h"
#include "datalogger/report.h"
#include "platform/files/write_file.h"
#include "ui/printer.h"
#include "ui/services.h"

namespace {

// A full tape of eight wavy channels, all enabled, on the logger grid.
void FullTape() {
  InitScreen(kScreenHeightVga);
  for (int slot = 1; slot <= kColourSlots; ++slot) ColourTable[slot - 1] = DefaultColour(slot);
  FillEnglishTexts();
  InitLogger();
  for (int c = 1; c <= kChannels; ++c) {
    for (int k = 1; k <= kTapeLength; ++k) {
      LogSample(c, k) = static_cast<std::int16_t>(150 + 120 * std::sin(k / (40.0 + 7 * c)));
    }
  }
  TapePosition = kTapeLength;
  DrawLoggerGrid();
}

void BM_DrawCurvesFullTape(benchmark::State& state) {
  state.SetLabel("DRAW of a full tape, 8 channels");
  FullTape();
  ZoomFactor = static_cast<std::int16_t>(state.range(0));
  StartPosition = 2;
  for (auto _ : state) DrawCurves();
  benchmark::DoNotOptimize(ScreenPixels()[200 * kScreenWidth + 300]);
}
BENCHMARK(BM_DrawCurvesFullTape)->DenseRange(1, kMaxZoom)->Unit(benchmark::kMicrosecond);

// What PRINT sends after the picture is drawn: the text part and the screen
// copy, made into the PDF with cairo and written through the atomic writer.
void BM_ReportPdfWritten(benchmark::State& state) {
  state.SetLabel("PRINT's PDF made and written");
  FullTape();
  DrawReportGrid();
  const std::string path =
      (std::filesystem::temp_directory_path() / "korvidaz-bench-report.pdf").string();
  std::size_t bytes = 0;
  for (auto _ : state) {
    PrinterBegin();
    PrinterText(ReportText("NOBODY"));
    PrinterText("\f\r\n");
    PrinterScreenCopy();
    PrinterText("\f\r\n");
    std::string pdf, error;
    if (!PrinterDocument(pdf, error) || !WriteBytesToFile(path, pdf, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    bytes = pdf.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReportPdfWritten)->Unit(benchmark::kMillisecond);

}  // namespace
