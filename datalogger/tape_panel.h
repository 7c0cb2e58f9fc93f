// The tape transport panel: the data logger's face, with PAUSE, RUN,
// REWIND, FFORW and RESET, the RUN and END lamps and the POS readout, in the
// lower left corner of either screen.
//
// Owned here: the program-wide TapePanel record, its panel's open flag the
// state file's TapePanelOpen. The tape
// itself is the logger's (datalogger/logger.h); this panel drives it and carries
// out its indications, which are drawn only while the panel is open.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/controls.h"
#include "ui/services.h"

// Fields in the record's fixed order.
struct TapeTransportPanel {
  Text<30> title;
  Panel panel;  // the corner (x, y), the face 200 × 110
  Button pauseButton;
  Button runButton;
  Button resetButton;
  Button fforwButton;
  Button rewindButton;
  Lamp runLamp;
  Lamp endLamp;
  NumericReadout posReadout;
};

extern TapeTransportPanel TapePanel;

// Once at start-up, after the colour table, with (15, GetMaxY - 120) and the
// catalogue's "DATALOGGER": title (cut to 30 characters), position, every
// control's place relative to (x, y); hands the logger its indications.
void InitTapePanel(TapeTransportPanel& panel, int x, int y, std::string_view title);

// Opens the panel (BeginOpenPanel, ui/controls.h) with the lamps and the
// position as the tape stands and clears MenuSelection; does nothing while it
// is open.
void OpenTapePanel();
// ClosePanel, and MenuSelection 0.
void CloseTapePanel();
// Main loop, once per pass, open or not: while the panel is open, the left
// button alone on a button runs its transport command on every pass it is
// held (FFORW and REWIND wind one position per pass). Polls the mouse itself.
void TapePanelHandler();
// The POS readout shows position, while the panel is open (after a project
// load, for one).
void ShowTapePosition(int position);

// TapePanelOpen, after the system panel's flag.
void BindTapePanelValue();
