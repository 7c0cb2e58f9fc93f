// The data logger: eight channels of 3000 samples, handled like a tape.
//
// Owned here: LogBuffer, TapePosition, RecordingOn, TapeAtEnd, ChannelSetup,
// and the plotter's ZoomFactor and StartPosition (set with the logger at
// start-up). The main loop calls LoggingTick; the tape transport panel calls
// the five transport operations and fills TapeIndication; the plotter and the
// report read the samples; the project file copies LogBuffer whole.
#pragma once

#include <bit>
#include <cstdint>

#include "analysis/sample_block.h"
#include "ui/services.h"

constexpr int kCaptionWidth = 19;  // captions are padded to line up the numbers behind them

// Channel-major, 1-based in use: channel c's sample k is LogBuffer[c - 1][k - 1],
// at byte offset 6000 (c - 1) + 2 (k - 1), low byte first. That is the block a
// project file and the `log` command hold, byte for byte.
extern std::int16_t LogBuffer[kChannels][kTapeLength];
static_assert(sizeof(LogBuffer) == 48000, "the block of a project file");
static_assert(std::endian::native == std::endian::little,
              "LogBuffer is the file block itself, low byte first");

inline std::int16_t& LogSample(int channel, int index) { return LogBuffer[channel - 1][index - 1]; }

// Index of the next sample, 1..3000 in use; 3001 only after the last index
// was written following a project load. Signed 16 bits so `set` can reach it.
extern std::int16_t TapePosition;
extern bool RecordingOn;
extern bool TapeAtEnd;
// Samples recorded since the program started, whatever became of them since:
// the recovery file (archive/recovery.h) tells unsaved ones by it.
extern std::uint64_t SamplesRecorded;

// The plotter's settings: sample step per pixel column (1..5) and the first
// sample drawn (1..2999).
extern std::int16_t ZoomFactor;
extern std::int16_t StartPosition;

// One column per field, channel c at [c - 1]. Only enabled changes after start-up
// (the plotter's channel buttons); the enabled flags lie side by side so the
// state file can show them as one array.
struct ChannelSetupTable {
  Text<255> caption[kChannels];
  std::int16_t zero[kChannels];  // plot pixels of the zero line above the bottom
  std::int16_t span[kChannels];  // shown only
  std::int16_t colour[kChannels];
  bool enabled[kChannels];
};
extern ChannelSetupTable ChannelSetup;

// What the tape transport panel shows, carried out by the panel. Any hook
// left empty is skipped. Ticks give their indications only while panelOpen()
// says so; the transport operations (reached from the open panel) always do.
struct TapeIndications {
  bool (*panelOpen)() = nullptr;
  void (*runLamp)(bool lit) = nullptr;
  void (*endLamp)(bool lit) = nullptr;
  void (*position)(int tapePosition) = nullptr;  // the POS readout
};
extern TapeIndications TapeIndication;

// Once at start-up, after the text catalogue (the captions) and the colour
// table: stopped at position 1 with every sample 0, the channel defaults,
// StartPosition 2 and ZoomFactor 1.
void InitLogger();

// The eight values a sample records, in channel order: Setpoint, TankLevel,
// GaugeOutput, ControlError, ControllerOutput, InflowRate,
// OutletValveOpening, OutflowRate.
using ChannelValues = double[kChannels];

// The main loop's logging action, handed the eight values as they stand:
// records one sample while recording, then ends the tape once TapePosition has
// reached 3000.
void LoggingTick(const ChannelValues& values);
// Stores the eight values × 3 at TapePosition and moves on. A position
// outside 1..3000 (only `set` can make one) records nothing.
void RecordSample(const ChannelValues& values);

// A tape kept apart from the program's (the Python module's simulations).
struct TapeRecords {
  std::int16_t (&samples)[kChannels][kTapeLength];
  std::int16_t& position;
  bool& recordingOn;
  bool& atEnd;
};
struct TickOutcome {
  bool recorded = false;
  bool ended = false;  // the tape reached its end on this tick
};
// LoggingTick's recording and end of tape on such a tape, with nothing shown.
TickOutcome LoggingTick(const TapeRecords& tape, const ChannelValues& values);

// The transport commands of the tape panel.
void TapePause();
void TapeRun();      // refused at the end of the tape
void TapeReset();    // back to 1; keeps recording and the old samples
void TapeForward();  // refused at the end of the tape
void TapeRewind();
// The POS readout shows TapePosition while the panel is open; for a load,
// which moves the tape without a transport command.
void ShowTapePositionIfOpen();

// A project load's tape: TapePosition at 3000, the whole buffer the file's.
void TapeLoaded();
// Where what is on the tape ends (the index after its last sample): after a
// load that nothing has recorded over or moved, the recorded part's end
// (analysis/recording.h's RecordedLength, as --info counts it) + 1, since a
// file does not say how far its tape went; otherwise TapePosition.
int TapeEnd();

// TapePosition, RecordingOn, TapeAtEnd, ZoomFactor, StartPosition,
// ChannelEnabled, and the block for `log`.
void BindLoggerValues();
