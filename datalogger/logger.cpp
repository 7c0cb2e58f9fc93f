/*
 * Keeps the eight-channel tape and moves its position, recording flag and end flag together. A
 * tick stores one sample at the current position, steps on, and stops the tape once the position
 * reaches 3000. The tick logic works on references, so it serves the program's tape and a separate
 * one alike; ShowTick then turns the outcome into lamps, readout and sample count for the
 * program's tape. The transport functions change the same state directly.
 */
#include "datalogger/logger.h"

#include <cmath>

#include "analysis/recording.h"
#include "config/texts.h"

std::int16_t LogBuffer[kChannels][kTapeLength];
std::int16_t TapePosition = 1;
bool RecordingOn = false;
bool TapeAtEnd = false;
std::uint64_t SamplesRecorded = 0;
std::int16_t ZoomFactor = 1;
std::int16_t StartPosition = 2;
ChannelSetupTable ChannelSetup;
TapeIndications TapeIndication;

namespace {

struct ChannelDefault {
  std::int16_t zero;
  std::int16_t span;
  int colourSlot;
};
// The error channel's zero line lies at 50 % so negative errors show.
constexpr ChannelDefault kChannelDefaults[kChannels] = {
    {0, 100, 33}, {0, 100, 34}, {0, 100, 35}, {150, 100, 36},
    {0, 100, 33}, {0, 100, 34}, {0, 100, 35}, {0, 100, 36},
};

bool PanelOpen() { return TapeIndication.panelOpen != nullptr && TapeIndication.panelOpen(); }
void ShowRunLamp(bool lit) {
  if (TapeIndication.runLamp != nullptr) TapeIndication.runLamp(lit);
}
void ShowEndLamp(bool lit) {
  if (TapeIndication.endLamp != nullptr) TapeIndication.endLamp(lit);
}
void ShowPosition(int position) {
  if (TapeIndication.position != nullptr) TapeIndication.position(position);
}

// The tape as a load left it, while SamplesRecorded is still loadedAt.
bool loaded = false;
std::uint64_t loadedAt = 0;

}  // namespace

void InitLogger() {
  const std::string_view captions[kChannels] = {TxtChannel1, TxtChannel2, TxtChannel3, TxtChannel4,
                                                TxtChannel5, TxtChannel6, TxtChannel7, TxtChannel8};
  RecordingOn = false;
  TapeAtEnd = false;
  for (auto& channel : LogBuffer) {
    for (std::int16_t& sample : channel) sample = 0;
  }
  TapePosition = 1;
  loaded = false;
  for (int c = 0; c < kChannels; ++c) {
    std::string caption(captions[c]);
    if (caption.size() < kCaptionWidth) caption.resize(kCaptionWidth, ' ');
    ChannelSetup.caption[c] = caption;
    ChannelSetup.zero[c] = kChannelDefaults[c].zero;
    ChannelSetup.span[c] = kChannelDefaults[c].span;
    ChannelSetup.colour[c] = static_cast<std::int16_t>(Slot(kChannelDefaults[c].colourSlot));
    ChannelSetup.enabled[c] = true;
  }
  StartPosition = 2;
  ZoomFactor = 1;
}

TickOutcome LoggingTick(const TapeRecords& tape, const ChannelValues& values) {
  TickOutcome outcome;
  // The range test keeps the index inside the array. In normal recording 2999 is the last index
  // written: the position becomes 3000 and the block below ends the tape. After a load the
  // position is already 3000, so with recording on and the end flag clear one sample goes to index
  // 3000 and leaves 3001.
  if (tape.recordingOn && !tape.atEnd && tape.position >= 1 && tape.position <= kTapeLength) {
    const int k = tape.position - 1;
    for (int c = 0; c < kChannels; ++c) tape.samples[c][k] = SampleFor(values[c]);
    ++tape.position;
    outcome.recorded = true;
  }
  // On every tick, recording or not.
  if (tape.position >= kTapeLength && !tape.atEnd) {
    tape.atEnd = true;
    tape.recordingOn = false;
    outcome.ended = true;
  }
  return outcome;
}

namespace {

TapeRecords ProgramTape() { return {LogBuffer, TapePosition, RecordingOn, TapeAtEnd}; }

void ShowTick(const TickOutcome& outcome) {
  if (outcome.recorded) {
    // Counted here and not in the tick logic, so a tape kept apart does not change the count.
    ++SamplesRecorded;
    if (PanelOpen()) ShowPosition(TapePosition);
  }
  if (outcome.ended && PanelOpen()) {
    ShowEndLamp(true);
    ShowRunLamp(false);
  }
}

}  // namespace

void RecordSample(const ChannelValues& values) {
  // Recording as a tick would, whatever the switches say.
  bool on = true, atEnd = false;
  const TapeRecords tape{LogBuffer, TapePosition, on, atEnd};
  TickOutcome outcome = LoggingTick(tape, values);
  // Without this an open panel would light the end lamp although TapeAtEnd and RecordingOn are
  // untouched: the tick changed only the two locals.
  outcome.ended = false;
  ShowTick(outcome);
}

void LoggingTick(const ChannelValues& values) { ShowTick(LoggingTick(ProgramTape(), values)); }

void TapePause() {
  RecordingOn = false;
  ShowRunLamp(false);
}

void TapeRun() {
  if (TapeAtEnd) return;
  RecordingOn = true;
  ShowRunLamp(true);
}

// Reaching the end has already switched recording off, so after a reset from there TapeRun is
// needed to record again.
void TapeReset() {
  ShowEndLamp(false);
  TapeAtEnd = false;
  TapePosition = 1;
  ShowPosition(1);
}

void TapeForward() {
  if (TapeAtEnd) return;
  // From 3000 (after a load) the readout shows 3001 before the tape ends at 3000.
  const int next = TapePosition + 1;
  TapePosition = static_cast<std::int16_t>(next < kTapeLength ? next : kTapeLength);
  ShowPosition(next);
  if (next >= kTapeLength) {
    TapeAtEnd = true;
    RecordingOn = false;
    ShowEndLamp(true);
    ShowRunLamp(false);
  }
}

void TapeRewind() {
  // Stepping back from 3000 gives 2999, so clearing the end flag holds; left at 3000, the next
  // tick would set it again.
  TapePosition = static_cast<std::int16_t>(TapePosition > 1 ? TapePosition - 1 : 1);
  ShowPosition(TapePosition);
  if (TapeAtEnd) {
    ShowEndLamp(false);
    TapeAtEnd = false;
  }
}

void BindLoggerValues() {
  BindInt16("TapePosition", &TapePosition, true);
  BindFlag("RecordingOn", &RecordingOn, true);
  BindFlag("TapeAtEnd", &TapeAtEnd, true);
  BindInt16("ZoomFactor", &ZoomFactor, true);
  BindInt16("StartPosition", &StartPosition, true);
  BindFlagArray("ChannelEnabled", ChannelSetup.enabled, kChannels);
  BindLogBlock(LogBuffer, sizeof(LogBuffer));
}

void ShowTapePositionIfOpen() {
  if (PanelOpen()) ShowPosition(TapePosition);
}

void TapeLoaded() {
  TapePosition = kTapeLength;
  loaded = true;
  loadedAt = SamplesRecorded;
}

int TapeEnd() {
  // An unchanged sample count means the buffer is still the file's. A loaded recording 120 samples
  // long gives 121, where the position would say 3000. Winding away and back without recording
  // gives the same answer.
  if (loaded && loadedAt == SamplesRecorded && TapePosition == kTapeLength) {
    return RecordedLength(LogBuffer) + 1;
  }
  return TapePosition;
}
