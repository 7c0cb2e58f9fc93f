/*
 * Puts a small tape transport panel on the logger screen and turns clicks on it into the logger's
 * transport commands. Control runs both ways: the handler calls the commands, and the commands
 * report back through the TapeIndication callbacks installed at initialisation. TapePanelOpen
 * gates both directions, so initialisation has to come first and drawing happens between opening
 * and closing.
 */
#include "logging/tape_panel.h"

#include "logging/logger.h"

TapeTransportPanel TapePanel;
bool TapePanelOpen = false;

namespace {

SaveUnder TapeSaveUnder;
constexpr int kFaceWidth = 200, kFaceHeight = 110;
constexpr std::int16_t kPosWidth = 4, kPosDecimals = 0;

void PlaceButton(Button& b, std::string_view caption, int x, int y, int width) {
  InitButton(b, caption, x, y, width, 17);
}

// The logger's indications. The transport commands give theirs always, but
// they are reached only from the open panel; nothing is drawn on a closed one.
bool PanelIsOpen() { return TapePanelOpen; }
void RunLampIndication(bool lit) {
  if (TapePanelOpen) ShowLamp(TapePanel.runLamp, lit);
}
void EndLampIndication(bool lit) {
  if (TapePanelOpen) ShowLamp(TapePanel.endLamp, lit);
}

}  // namespace

// Slot(19) is read here for both lamps, so the colour table must be filled before this runs.
void InitTapePanel(TapeTransportPanel& p, int x, int y, std::string_view title) {
  p.title = title;
  p.x = static_cast<std::int16_t>(x);
  p.y = static_cast<std::int16_t>(y);
  // The captions are the same in both languages.
  PlaceButton(p.pauseButton, "PAUSE", x + 15, y + 25, 60);
  PlaceButton(p.runButton, "RUN", x + 15, y + 45, 60);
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

void OpenTapePanel() {
  if (TapePanelOpen) return;
  const TapeTransportPanel& p = TapePanel;
  HideMouse();
  InterruptsOff();
  OpenPanelFace(TapeSaveUnder, p.x, p.y, kFaceWidth, kFaceHeight, 16, 17, p.title);
  TapePanelOpen = true;
  SetColor(Slot(17));
  Rectangle(p.x + 88, p.y + 25, p.x + 185, p.y + 100);  // the tape box
  SetTextJustify(kCenterText, kCenterText);
  SetColor(Slot(1));
  OutTextXY(p.x + 135, p.y + 35, "TAPE");
  SetTextJustify(kLeftText, kBottomText);
  for (const Button* b :
       {&p.pauseButton, &p.runButton, &p.resetButton, &p.fforwButton, &p.rewindButton}) {
    DrawButton(*b);
  }
  DrawLamp(p.runLamp);
  DrawLamp(p.endLamp);
  // A lamp change or a tape movement while the panel was closed was not drawn, so the lamps and
  // the position are taken afresh from the logger's own state.
  if (RecordingOn) LampOn(p.runLamp);
  if (TapeAtEnd) LampOn(p.endLamp);
  DrawReadoutFrame(p.posReadout, kPosWidth, kPosDecimals);
  ShowReadoutValue(p.posReadout, TapePosition, kPosWidth, kPosDecimals);
  SetColor(Slot(1));
  MenuSelection = 0;
  InterruptsOn();
  ShowMouse();
}

void CloseTapePanel() {
  // The guard pairs each restore with an earlier opening; without it a second close would put back
  // an old piece of screen.
  if (!TapePanelOpen) return;
  HideMouse();
  InterruptsOff();
  RestoreSaveUnder(TapeSaveUnder);
  TapePanelOpen = false;
  MenuSelection = 0;
  InterruptsOn();
  ShowMouse();
}

void TapePanelHandler() {
  struct TapeAction {
    Button TapeTransportPanel::*button;
    void (*command)();
  };
  using T = TapeTransportPanel;
  static const TapeAction kActions[] = {
      {&T::pauseButton, TapePause},   {&T::runButton, TapeRun},       {&T::resetButton, TapeReset},
      {&T::fforwButton, TapeForward}, {&T::rewindButton, TapeRewind},
  };
  PollMouse();
  // The mouse is polled before this test, so Mouse is fresh even when the panel is closed. The
  // left button must be down alone.
  if (!TapePanelOpen || Mouse.buttons != kLeft) return;
  void (*chosen)() = nullptr;
  for (const TapeAction& row : kActions) {
    if (ButtonHit(TapePanel.*row.button)) chosen = row.command;
  }
  // The command runs after the search, so one pass gives at most one command.
  if (chosen != nullptr) chosen();
}

void ShowTapePosition(int position) {
  if (!TapePanelOpen) return;
  ShowReadoutValue(TapePanel.posReadout, position, kPosWidth, kPosDecimals);
}

void BindTapePanelValue() { BindFlag("TapePanelOpen", &TapePanelOpen); }
