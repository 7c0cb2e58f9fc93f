#include "datalogger/report.h"

#include <algorithm>
#include <cstdio>

#include "analysis/step_response.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/plotter.h"
#include "simulation/model.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/printer.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kFormFeed = "\f\r\n";
constexpr const char* kTapeTooShort = "tape to short";  // the same in both languages
constexpr int kValueWidth = 5, kValueDecimals = 2;
// The time constants are held in simulation steps and shown in seconds.
constexpr double kStepsPerSecond = 10.0;

const std::string kRule(52, '-');

std::string Value(double v) {
  return std::string(FormatFixed(v, kValueWidth, kValueDecimals).View());
}

// A failed write, named, with the system's reason; a long name gives way
// in its middle, never the reason.
void ShowNotWritten(std::string_view what, const std::string& name, const std::string& reason) {
  MessageBox(NamingText(what, name, " (" + reason + ")"));
  // The click on OK must not also answer the report's own prompt.
  WaitForRelease();
}

}  // namespace

void DrawReportGrid() {
  ClampPlotterSettings();
  HideMouse();
  InterruptsOff();
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  ClearViewPort();
  SetColor(7);
  DrawGridLines();
  SetColor(15);
  DrawAxes();
  DrawValueLabels();
  WriteTimeLabels();
  SetColor(Slot(1));
  InterruptsOn();
  ShowMouse();
}

int ReportFirstSample(int tapePosition, int zoom) {
  // Beyond the last index only `set` can put the tape; no sample lies there.
  const int n = std::min(tapePosition, kTapeLength + 1);
  const int w = kPlotColumns * zoom;
  if (w > n) return 0;
  return std::max(n - w, 2);
}

std::string ReportText(std::string_view projectName) {
  const SystemConstants& k = Constants;
  const ControllerSettings& c = Controller;
  std::string heading(TxtReportHeading.View());
  heading += projectName;
  const std::string lines[] = {
      kRule,
      "",
      heading,
      "",
      kRule,
      "",
      std::string(TxtReportTankVolume.View()) + Value(k.TankVolume),
      "",
      std::string(TxtReportControllerTc.View()) + Value(k.ControllerTimeConstant / kStepsPerSecond),
      "",
      std::string(TxtReportGaugeTc.View()) + Value(k.GaugeTimeConstant / kStepsPerSecond),
      "",
      std::string(TxtReportValveTc.View()) + Value(k.ValveTimeConstant / kStepsPerSecond),
      "",
      std::string(TxtReportSampleTime.View()) + Value(k.SampleTime),
      "",
      kRule,
      "",
      std::string(TxtReportBias.View()) + Value(c.ControllerBias),
      "",
      std::string(TxtReportSetpoint.View()) + Value(c.Setpoint),
      "",
      std::string(TxtReportXp.View()) + Value(c.XpValue),
      "",
      std::string(TxtReportReset.View()) + Value(c.ResetTime),
      "",
      std::string(TxtReportRate.View()) + Value(c.RateTime),
      kRule,
      "",
  };
  static_assert(std::size(lines) == 29, "the report has 29 printed lines");
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

int ReportLastSample(int first, int tapePosition, int zoom) {
  return std::min(first + zoom * (kPlotColumns - 1), std::min(tapePosition, kTapeLength + 1) - 1);
}

std::vector<std::string> (*ReportGoalLines)(int first, int last) = nullptr;

std::string ReportFiguresText(std::string_view projectName, int first, int last) {
  std::string text = "*** ";
  text += TxtFiguresFor.View();
  text += projectName;
  text += " ***";
  text += kLineEnd;
  text += kLineEnd;
  // The plant as it stands: its characteristic is the program's own.
  AnalysisRequest request;
  request.characteristic = Characteristic;
  for (const std::string& line :
       AnalysisLines(AnalyseSteps(LogBuffer, Constants, first, last, request))) {
    text += line;
    text += kLineEnd;
  }
  if (ReportGoalLines != nullptr) {
    text += kLineEnd;
    for (const std::string& line : ReportGoalLines(first, last)) {
      text += line;
      text += kLineEnd;
    }
  }
  return text;
}

std::string ReportDocumentName(std::string_view projectName, const CalendarTime& t) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-report-%04d%02d%02d-%02d%02d%02d.pdf", t.year % 10000,
                t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::string name(projectName);
  name += stamp;
  return name;
}

void PrintReport(std::string_view projectName) {
  ClampPlotterSettings();
  const int zoom = ZoomFactor;
  // A loaded recording pictured up to its own end, not the full tape's.
  const int end = TapeEnd();
  const int s = ReportFirstSample(end, zoom);
  if (s == 0) {
    MessageBox(kTapeTooShort);
    // The click on OK must not also answer the report's own prompt.
    WaitForRelease();
    return;
  }

  InterruptsOff();
  SetViewPort(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, true);
  SetColor(15);
  for (int c = 1; c <= kChannels; ++c) {
    if (!ChannelSetup.enabled[c - 1]) continue;
    const int base = kPlotRows - ChannelSetup.zero[c - 1];
    MoveTo(1, base - LogSample(c, s));
    for (int x = 2; x < kPlotColumns; ++x) LineTo(x, base - LogSample(c, s + zoom * x));
  }
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  InterruptsOn();

  PrinterBegin();
  PrinterText(ReportText(projectName));

  std::string title = "*** ";
  title += TxtCurvesFor.View();
  title += projectName;
  title += "***";
  InterruptsOff();
  SetColor(15);
  OutTextXY(10, 10, title);
  OutTextXY(10, GetMaxY() - 20, TxtPressReturn);
  SetColor(Slot(1));
  InterruptsOn();

  PrinterText(kFormFeed);
  PrinterScreenCopy();
  PrinterText(kFormFeed);
  // The figures are the PDF's alone: the raw stream ends with the second feed.
  PrinterDocumentText(ReportFiguresText(projectName, s, ReportLastSample(s, end, zoom)));
  PrinterDocumentText(kFormFeed);
  const PrinterResult result = PrinterFinish(ReportDocumentName(projectName, CalendarRead()));
  if (!result.documentWritten)
    ShowNotWritten(TxtReportNotWritten, result.documentName, result.documentError);
  if (result.streamUsed && !result.streamWritten)
    ShowNotWritten(TxtPrinterNotWritten, result.streamName, result.streamError);
  if (result.streamUsed && result.streamCloseFailed)
    ShowNotWritten(TxtPrinterClosedBadly, result.streamName, result.streamError);
}
