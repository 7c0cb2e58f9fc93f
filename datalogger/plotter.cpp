/*
 * Draws the logger's plot area, with grid, axes, labels and curves, and runs the panel that sets
 * which channels are drawn, the zoom and the start position. The panel handler changes those
 * settings and what shows them, but not the curves, which follow when DrawCurves is next called.
 * InitPlotterPanel must place the controls before OpenPlotterPanel draws them.
 */
#include "datalogger/plotter.h"

#include <algorithm>
#include <string>

#include "config/texts.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/services.h"

PlotterPanelRecord PlotterPanel;
Button ChannelButton[kChannels];
Lamp ChannelLamp[kChannels];

namespace {

// The readouts show whole numbers.
constexpr int kZoomWidth = 1, kPositionWidth = 4;

}  // namespace

void DrawGridLines() {
  for (int i = 1; i <= 12; ++i) Line(30 + 50 * i, 40, 30 + 50 * i, 339);
  // Rows are 30 pixels apart for 10 %, so one percent is 3 pixels, the scale the samples are
  // stored in.
  for (int k = 0; k <= 10; ++k) Line(30, 40 + 30 * k, 630, 40 + 30 * k);
  // Five time ticks inside each 50-pixel division.
  constexpr int kTickOffsets[] = {8, 17, 25, 33, 42};
  for (int j = 0; j <= 11; ++j) {
    for (int dx : kTickOffsets) Line(30 + 50 * j + dx, 338, 30 + 50 * j + dx, 340);
  }
  for (int k = 3; k <= 22; ++k) Line(30, 10 + 15 * k, 32, 10 + 15 * k);
}

void DrawAxes() {
  Line(30, 40, 30, 340);
  Line(30, 340, 630, 340);
}

void DrawValueLabels() {
  for (int k = 10; k >= 0; --k) OutTextXY(5, 345 - 30 * k, std::to_string(10 * k));
}

void WriteTimeLabels() {
  ClampPlotterSettings();
  // At zoom 2 the fourth label reads 24. Each label starts 10 pixels left of its grid line.
  for (int i = 1; i <= 11; ++i) OutTextXY(20 + 50 * i, 350, std::to_string(3 * i * ZoomFactor));
}

void DrawLoggerGrid() {
  // The pointer stays hidden and interrupts off for the whole redraw, and both are restored in
  // reverse order. The fill comes first because it would cover the rest; the axes follow the grid
  // so that the line at 340 ends in the axis colour.
  HideMouse();
  InterruptsOff();
  SetFillStyle(1, Slot(29));
  Bar(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);
  SetColor(Slot(30));
  DrawGridLines();
  SetColor(Slot(31));
  DrawAxes();
  SetColor(Slot(32));
  DrawValueLabels();
  DrawTimeLabels();
  InterruptsOn();
  ShowMouse();
}

void DrawTimeLabels() {
  SetColor(Slot(32));
  SetFillStyle(1, Slot(2));
  // Clears the old labels, which the new ones may not cover. The bar starts at 341 to spare the
  // axis at 340.
  Bar(30, 341, 638, 350);
  WriteTimeLabels();
  SetColor(Slot(1));
}

void ClampPlotterSettings() {
  ZoomFactor = std::clamp<std::int16_t>(ZoomFactor, 1, kMaxZoom);
  StartPosition = std::clamp<std::int16_t>(StartPosition, 1, kLastStartPosition);
}

void DrawCurves() {
  ClampPlotterSettings();
  const int n = TapePosition;
  // The position is the index of the next sample, so below 2 no sample precedes it. Returning
  // here, before the viewport and interrupts change, leaves nothing to restore.
  if (n < 2) {
    MessageBox(TxtTooFewPoints);
    return;
  }
  InterruptsOff();
  SetViewPort(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, true);
  for (int c = 1; c <= kChannels; ++c) {
    if (!ChannelSetup.enabled[c - 1]) continue;
    SetColor(ChannelSetup.colour[c - 1]);
    const int base = kPlotRows - ChannelSetup.zero[c - 1];
    ForEachCurvePoint(n, ZoomFactor, StartPosition, [&](int column, int sample) {
      // Rows grow downward, so the sample is subtracted. The error channel's zero of 150 lifts its
      // base by 150 rows, and an error of -10 %, stored as -30, is drawn 30 rows below that.
      const int row = base - LogSample(c, sample);
      // Moving without drawing at the first column keeps this curve from being joined to the end
      // of the previous channel's.
      if (column == 1) {
        MoveTo(column, row);
      } else {
        LineTo(column, row);
      }
    });
  }
  // Without this, later drawing would be offset and clipped to the plot.
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  SetColor(Slot(1));
  InterruptsOn();
}

// ---- the plotter panel ----

void InitPlotterPanel(int x, int y, std::string_view title) {
  PlotterPanelRecord& p = PlotterPanel;
  p.title = title;
  PlacePanel(p.panel, x, y, 400, 230);
  // The captions and labels are the same in both languages.
  InitButton(p.zoomButton, "ZOOM", x + 200, y + 200, 45, 16);
  InitButton(p.startButton, "STARTPOS", x + 10, y + 200, 70, 16);
  InitReadout(p.zoomReadout, x + 270, y + 212, "X ", "");
  InitReadout(p.positionReadout, x + 100, y + 212, "POS", "");
  for (int i = 1; i <= kChannels; ++i) {
    InitButton(ChannelButton[i - 1], std::to_string(i), x + 10, y + 15 + 20 * i, 45, 16);
    InitLamp(ChannelLamp[i - 1], x + 80, y + 20 + 20 * i, Slot(19), "ON");
  }
}

namespace {

// Caption, zero in percent and span, the numbers right-aligned in three.
std::string ChannelListLine(int c) {
  std::string line(ChannelSetup.caption[c - 1].View());
  line += ' ';
  // The zero is held in plot pixels, 3 per percent: 150 is shown as 50.
  line += FormatFixed(ChannelSetup.zero[c - 1] / 3, 3, 0).View();
  line += ' ';
  line += FormatFixed(ChannelSetup.span[c - 1], 3, 0).View();
  return line;
}

void ShowZoom() { ShowReadoutValue(PlotterPanel.zoomReadout, ZoomFactor, kZoomWidth, 0); }
void ShowStartPosition() {
  ShowReadoutValue(PlotterPanel.positionReadout, StartPosition, kPositionWidth, 0);
}

}  // namespace

namespace {

// The channel buttons' names in a script's `click NAME`.
constexpr std::string_view kChannelNames[kChannels] = {"CH1", "CH2", "CH3", "CH4",
                                                       "CH5", "CH6", "CH7", "CH8"};

}  // namespace

void OpenPlotterPanel() {
  ClampPlotterSettings();
  PlotterPanelRecord& p = PlotterPanel;
  if (!BeginOpenPanel(p.panel)) return;
  DrawPanelFace(p.panel, 16, 17, p.title);
  const int x = p.panel.x, y = p.panel.y;
  SetTextJustify(kCenterText, kCenterText);
  OutTextXY(x + 180, y + 22, TxtPlotterHeading);
  // The texts below are placed by their left and bottom, so the centring must not outlast the
  // heading.
  SetTextJustify(kLeftText, kBottomText);

  // The strip has the plot's background colour, so each channel's colour appears as it does in the
  // plot.
  SetFillStyle(1, Slot(29));
  Bar(x + 370, y + 30, x + 390, y + 190);
  for (int i = 1; i <= kChannels; ++i) {
    SetFillStyle(1, ChannelSetup.colour[i - 1]);
    Bar(x + 375, y + 15 + 20 * i, x + 385, y + 25 + 20 * i);
  }
  for (int i = 1; i <= kChannels; ++i) {
    DrawLamp(ChannelLamp[i - 1]);
    SetColor(Slot(1));
    OutTextXY(x + 120, y + 25 + 20 * i, ChannelListLine(i));
    if (ChannelSetup.enabled[i - 1]) LampOn(ChannelLamp[i - 1]);
  }
  for (int i = 1; i <= kChannels; ++i) {
    DrawButton(ChannelButton[i - 1]);
    ShowButtonName(ChannelButton[i - 1], kChannelNames[i - 1]);
  }
  DrawButton(p.zoomButton);
  ShowButtonName(p.zoomButton, "ZOOM");
  DrawReadoutFrame(p.zoomReadout, kZoomWidth, 0);
  ShowZoom();
  DrawButton(p.startButton);
  ShowButtonName(p.startButton, "STARTPOS");
  DrawReadoutFrame(p.positionReadout, kPositionWidth, 0);
  ShowStartPosition();
  SetColor(Slot(1));
  MenuSelection = 0;
  EndOpenPanel();
}

void ClosePlotterPanel() {
  for (const std::string_view name : kChannelNames) HideButtonName(name);
  HideButtonName("ZOOM");
  HideButtonName("STARTPOS");
  if (ClosePanel(PlotterPanel.panel)) MenuSelection = 0;
}

namespace {

void ToggleChannel(int c) {
  bool& enabled = ChannelSetup.enabled[c - 1];
  enabled = !enabled;
  ShowLamp(ChannelLamp[c - 1], enabled);
  // Without the wait, a button held over several handler calls would switch the channel back and
  // forth.
  WaitForRelease();
}

void ChangeZoom(int step) {
  ZoomFactor = static_cast<std::int16_t>(std::clamp(ZoomFactor + step, 1, kMaxZoom));
  ShowZoom();
  DrawTimeLabels();
  WaitForRelease();
}

// Unlike the zoom, this does not wait for release: a held button moves one sample on each handler
// call until the limit.
void MoveStartPosition(int step) {
  StartPosition =
      static_cast<std::int16_t>(std::clamp(StartPosition + step, 1, kLastStartPosition));
  ShowStartPosition();
}

}  // namespace

void PlotterPanelHandler() {
  if (!PlotterPanel.panel.open) return;
  PollMouse();
  ClampPlotterSettings();
  for (int c = 1; c <= kChannels; ++c) {
    if (Mouse.buttons == kLeft && ButtonHit(ChannelButton[c - 1])) {
      ToggleChannel(c);
      return;
    }
  }
  const PlotterPanelRecord& p = PlotterPanel;
  if (Mouse.buttons == kLeft && ButtonHit(p.zoomButton)) {
    ChangeZoom(+1);
  } else if (Mouse.buttons == kRight && ButtonHit(p.zoomButton)) {
    ChangeZoom(-1);
  } else if (Mouse.buttons == kLeft && ButtonHit(p.startButton)) {
    MoveStartPosition(+1);
  } else if (Mouse.buttons == kRight && ButtonHit(p.startButton)) {
    MoveStartPosition(-1);
  }
}

void BindPlotterPanelValue() { BindFlag("PlotterPanelOpen", &PlotterPanel.panel.open); }
