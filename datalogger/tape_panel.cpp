/*
 * Draws the tape transport panel and turns a held left button into the logger's transport
 * commands. InitTapePanel places the controls and hands the logger callbacks through
 * TapeIndication, so it has to run before the panel is opened or polled. From then on control goes
 * two ways: TapePanelHandler calls a command, and lamp and position changes come back through
 * those callbacks. Both directions test the open flag in TapePanel, and OpenTapePanel paints
 * whatever changed while the panel was closed.
 */
#include "datalogger/tape_panel.h"

#include <array>
#include <string_view>
#include <utility>

#include "datalogger/logger.h"

TapeTransportPanel TapePanel;

namespace {

constexpr int kFaceWidth = 200, kFaceHeight = 110;
// Shared by the readout's frame and its values, which must agree; four digits hold positions up to
// 3000.
constexpr std::int16_t kPosWidth = 4, kPosDecimals = 0;

void PlaceButton(Button& b, std::string_view caption, int x, int y, int width) {
  InitButton(b, caption, x, y, width, 17);
}

// The logger's indications. The transport commands give theirs always, but
// they are reached only from the open panel; nothing is drawn on a closed one.
bool PanelIsOpen() { return TapePanel.panel.open; }
void RunLampIndication(bool lit) {
  if (TapePanel.panel.open) ShowLamp(TapePanel.runLamp, lit);
}
void EndLampIndication(bool lit) {
  if (TapePanel.panel.open) ShowLamp(TapePanel.endLamp, lit);
}

}  // namespace

// The callbacks and the handler work on TapePanel, not on p, so p has to be that record.
void InitTapePanel(TapeTransportPanel& p, int x, int y, std::string_view title) {
  p.title = title;
  PlacePanel(p.panel, x, y, kFaceWidth, kFaceHeight);
  // The captions are the same in both languages.
  PlaceButton(p.pauseButton, "PAUSE", x + 15, y + 25, 60);
  PlaceButton(p.runButton, "RUN", x + 15, y + 45, 60);
  // Runs from x + 95 to x + 175, inside the tape box that OpenTapePanel draws from x + 88 to x +
  // 185.
  PlaceButton(p.resetButton, "RESET", x + 95, y + 80, 80);
  PlaceButton(p.fforwButton, "FFORW", x + 15, y + 85, 60);
  PlaceButton(p.rewindButton, "REWIND", x + 15, y + 65, 60);
  InitLamp(p.runLamp, x + 100, y + 50, Slot(19), "RUN");
  InitLamp(p.endLamp, x + 145, y + 50, Slot(19), "END");
  InitReadout(p.posReadout, x + 100, y + 73, "POS", "");
  TapeIndication.panelOpen = PanelIsOpen;
  TapeIndication.runLamp = RunLampIndication;
  TapeIndication.endLamp = EndLampIndication;
  TapeIndication.position = ShowTapePosition;
}

namespace {

// The buttons as they are drawn, each with the name a script clicks it by.
std::array<std::pair<const Button*, std::string_view>, 5> NamedButtons(
    const TapeTransportPanel& p) {
  // The entries point into p, so the array must not outlive it.
  return {{{&p.pauseButton, "PAUSE"},
           {&p.runButton, "RUN"},
           {&p.resetButton, "TAPE-RESET"},
           {&p.fforwButton, "FFORW"},
           {&p.rewindButton, "REWIND"}}};
}

}  // namespace

void OpenTapePanel() {
  TapeTransportPanel& p = TapePanel;
  if (!BeginOpenPanel(p.panel)) return;
  DrawPanelFace(p.panel, 16, 17, p.title);
  const int x = p.panel.x, y = p.panel.y;
  SetColor(Slot(17));
  Rectangle(x + 88, y + 25, x + 185, y + 100);  // the tape box
  SetTextJustify(kCenterText, kCenterText);
  SetColor(Slot(1));
  OutTextXY(x + 135, y + 35, "TAPE");
  SetTextJustify(kLeftText, kBottomText);
  for (const auto& [b, name] : NamedButtons(p)) {
    DrawButton(*b);
    ShowButtonName(*b, name);
  }
  DrawLamp(p.runLamp);
  DrawLamp(p.endLamp);
  // Indications were dropped while the panel was closed, so the lamps are lit from the logger's
  // present state.
  if (RecordingOn) LampOn(p.runLamp);
  if (TapeAtEnd) LampOn(p.endLamp);
  DrawReadoutFrame(p.posReadout, kPosWidth, kPosDecimals);
  ShowReadoutValue(p.posReadout, TapePosition, kPosWidth, kPosDecimals);
  SetColor(Slot(1));
  MenuSelection = 0;
  EndOpenPanel();
}

void CloseTapePanel() {
  for (const auto& [b, name] : NamedButtons(TapePanel)) HideButtonName(name);
  if (ClosePanel(TapePanel.panel)) MenuSelection = 0;
}

void TapePanelHandler() {
  struct TapeAction {
    Button TapeTransportPanel::*button;
    void (*command)();
  };
  using T = TapeTransportPanel;
  // A new button needs a row here and one in NamedButtons.
  static const TapeAction kActions[] = {
      {&T::pauseButton, TapePause},   {&T::runButton, TapeRun},       {&T::resetButton, TapeReset},
      {&T::fforwButton, TapeForward}, {&T::rewindButton, TapeRewind},
  };
  PollMouse();
  // An exact match: left and right held together run nothing.
  if (!TapePanel.panel.open || Mouse.buttons != kLeft) return;
  void (*chosen)() = nullptr;
  for (const TapeAction& row : kActions) {
    // Commands run after the loop, so one pass runs at most one.
    if (ButtonHit(TapePanel.*row.button)) chosen = row.command;
  }
  if (chosen != nullptr) chosen();
}

void ShowTapePosition(int position) {
  if (!TapePanel.panel.open) return;
  ShowReadoutValue(TapePanel.posReadout, position, kPosWidth, kPosDecimals);
}

void BindTapePanelValue() { BindFlag("TapePanelOpen", &TapePanel.panel.open); }
