/*
 * Checks the eight-channel sample store and the tape that moves through it: reset values,
 * conversion to 16-bit counts, byte layout, transport commands and the order of the panel's
 * indications. A value is multiplied by three, rounded and clamped, then stored at the current
 * tape position, which then moves on by one. The commands and the logging tick share RecordingOn,
 * TapeAtEnd and TapePosition, so most tests put these into a chosen state, run one operation and
 * compare. Positions count from 1, and a recording started at 1 ends when the position reaches
 * 3000.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datalogger/logger.h"
#include "tests/support/simulation_support.h"

namespace {

// What the tape panel was told, in order.
std::vector<std::string> shown;
// Kept at namespace scope because the panelOpen hook is a lambda without captures and reads it at
// the time of each call.
bool panelOpen = true;

// Installs hooks that turn each indication into a string, so a test can compare content and order
// in one go. The hooks stay installed after the call, so the test that uses them must empty
// TapeIndication when it is done.
void ListenToTheTape(bool open) {
  shown.clear();
  panelOpen = open;
  TapeIndication.panelOpen = [] { return panelOpen; };
  TapeIndication.runLamp = [](bool lit) { shown.push_back(lit ? "RUN lit" : "RUN dark"); };
  TapeIndication.endLamp = [](bool lit) { shown.push_back(lit ? "END lit" : "END dark"); };
  TapeIndication.position = [](int p) { shown.push_back("POS " + std::to_string(p)); };
}

// Writes the three state variables directly instead of through the commands, so no indication is
// given and states such as recording at 3000 can be set up. The position must fit 16 bits; 32767
// is the largest the tests pass.
void Tape(bool recording, bool atEnd, int position) {
  RecordingOn = recording;
  TapeAtEnd = atEnd;
  TapePosition = static_cast<std::int16_t>(position);
}

}  // namespace

// Everything is first set to something other than its default, so a value InitLogger leaves alone
// shows up as a failure.
TEST(InitLogger, StartsStoppedWithTheChannelDefaults) {
  FreshStart();
  LogSample(3, 17) = 99;
  Tape(true, true, 1234);
  ZoomFactor = 4;
  StartPosition = 100;
  ChannelSetup.enabled[5] = false;
  InitLogger();

  EXPECT_FALSE(RecordingOn);
  EXPECT_FALSE(TapeAtEnd);
  EXPECT_EQ(TapePosition, 1);
  EXPECT_EQ(LogSample(3, 17), 0);
  EXPECT_EQ(ZoomFactor, 1);
  EXPECT_EQ(StartPosition, 2);
  const int zero[kChannels] = {0, 0, 0, 150, 0, 0, 0, 0};
  // Slots count from 1, so slot 33 is read from ColourTable[32]. Channels 5 to 8 repeat the four
  // colours of channels 1 to 4.
  const int slot[kChannels] = {33, 34, 35, 36, 33, 34, 35, 36};
  for (int c = 0; c < kChannels; ++c) {
    EXPECT_EQ(ChannelSetup.caption[c].Length(), 19);
    EXPECT_EQ(ChannelSetup.zero[c], zero[c]);
    EXPECT_EQ(ChannelSetup.span[c], 100);
    EXPECT_EQ(ChannelSetup.colour[c], ColourTable[slot[c] - 1]);
    EXPECT_TRUE(ChannelSetup.enabled[c]);
  }
  // Captions are padded with blanks to a fixed 19 characters: 15 of text here and 4 blanks.
  EXPECT_EQ(ChannelSetup.caption[1].View(), "PROCESS (level)    ");
}

TEST(RecordSample, StoresThreeCountsPerUnitRoundedAndClamped) {
  struct Row {
    double value;
    int sample;
  };
  // Halves round away from zero: 12.5 × 3 = 37.5 gives 38, and -37.5 gives -38. Clamping comes
  // after the scaling, so 10922.5, which makes 32767.5, stays at 32767 instead of wrapping to a
  // negative sample. NaN has no nearest count and is stored as 0.
  const Row rows[] = {
      {12.5, 38},
      {-12.5, -38},
      {0.1, 0},
      {200.0, 600},
      {-20.0, -60},
      {1e6, 32767},
      {-1e6, -32768},
      {10922.5, 32767},
      {-10923.0, -32768},
      {std::numeric_limits<double>::infinity(), 32767},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Row& r : rows) EXPECT_EQ(SampleFor(r.value), r.sample) << r.value;
}

TEST(RecordSample, RoundsExactlyAsRoundDoes) {
  // Around every half count of the range and its ends, one ulp either side.
  for (int twice = -65540; twice <= 65540; ++twice) {
    // Dividing by 6 makes value × 3 equal twice / 2, so odd steps land on half counts: 75 gives
    // 12.5 and thus 37.5 counts. The loop reaches ±32770 counts, just beyond both ends of the
    // 16-bit range.
    const double half = twice / 6.0;
    for (double v : {std::nextafter(half, -1e9), half, std::nextafter(half, 1e9)}) {
      const double rounded = std::min(32767.0, std::max(-32768.0, std::round(v * 3.0)));
      ASSERT_EQ(SampleFor(v), static_cast<int>(rounded)) << v;
    }
  }
}

TEST(RecordSample, WritesTheChannelsInOrderInTheFileLayout) {
  FreshStart();
  Tape(true, false, 7);
  RecordSample({1, 2, 3, -4, 5, 6, 7, 8});
  EXPECT_EQ(TapePosition, 8);
  // Read as raw bytes because the memory layout is also the file layout: 6000 bytes per channel,
  // two per sample, low byte first. Channel 4 at position 7 starts at 6000 × 3 + 12 = 18012, and
  // its -12 must appear there as F4 FF.
  const auto* bytes = reinterpret_cast<const unsigned char*>(LogBuffer);
  for (int c = 1; c <= kChannels; ++c) {
    const int offset = 6000 * (c - 1) + 2 * (7 - 1);
    const int expect = (c == 4 ? -12 : 3 * c) & 0xFFFF;
    EXPECT_EQ(bytes[offset] | bytes[offset + 1] << 8, expect) << c;
  }
}

TEST(LoggingTick, RecordsTheCurrentValuesWhileRecording) {
  FreshStart();
  Controller.Setpoint = 60.0;
  Simulation.TankLevel = 10.0;
  Simulation.GaugeOutput = 9.0;
  Simulation.ControlError = -51.0;
  Simulation.ControllerOutput = 40.0;
  Simulation.InflowRate = 80.0;
  Simulation.OutletValveOpening = 50.0;
  Simulation.OutflowRate = 1.0;
  LoggingTickNow();
  EXPECT_EQ(TapePosition, 1);  // stopped: nothing recorded
  TapeRun();
  LoggingTickNow();
  // Three times the values above, in channel order: setpoint, level, gauge, error, controller
  // output, inflow, outlet opening, outflow. The error keeps its sign, so -51 becomes -153.
  const int expect[kChannels] = {180, 30, 27, -153, 120, 240, 150, 3};
  for (int c = 1; c <= kChannels; ++c) EXPECT_EQ(LogSample(c, 1), expect[c - 1]) << c;
  EXPECT_EQ(TapePosition, 2);
}

// Every cell of the tape's state table: state, command, resulting state.
TEST(TapeTransport, FollowsTheStateTable) {
  enum Op { kRun, kPause, kReset, kForward, kRewind, kTick };
  struct Row {
    const char* what;
    bool recording, atEnd;
    int position;
    Op op;
    bool expectRecording, expectAtEnd;
    int expectPosition;
  };
  // Reset and rewind keep a running recording on, while reaching 3000 switches it off. At the end
  // run and forward do nothing, and only reset or rewind leads out. A tick at 3000 sets the end
  // flag even when nothing is being recorded.
  const Row rows[] = {
      {"stopped run", false, false, 10, kRun, true, false, 10},
      {"stopped pause", false, false, 10, kPause, false, false, 10},
      {"stopped reset", false, false, 10, kReset, false, false, 1},
      {"stopped forward", false, false, 10, kForward, false, false, 11},
      {"stopped forward to the end", false, false, 2999, kForward, false, true, 3000},
      {"stopped rewind", false, false, 10, kRewind, false, false, 9},
      {"stopped rewind at 1", false, false, 1, kRewind, false, false, 1},
      {"stopped tick at 3000", false, false, 3000, kTick, false, true, 3000},
      {"recording run", true, false, 10, kRun, true, false, 10},
      {"recording pause", true, false, 10, kPause, false, false, 10},
      {"recording reset", true, false, 10, kReset, true, false, 1},
      {"recording forward", true, false, 10, kForward, true, false, 11},
      {"recording forward to the end", true, false, 2999, kForward, false, true, 3000},
      {"recording rewind", true, false, 10, kRewind, true, false, 9},
      {"recording tick at 2999", true, false, 2999, kTick, false, true, 3000},
      {"at end run", false, true, 3000, kRun, false, true, 3000},
      {"at end pause", false, true, 3000, kPause, false, true, 3000},
      {"at end reset", false, true, 3000, kReset, false, false, 1},
      {"at end forward", false, true, 3000, kForward, false, true, 3000},
      {"at end rewind", false, true, 3000, kRewind, false, false, 2999},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FreshStart();
    Tape(r.recording, r.atEnd, r.position);
    switch (r.op) {
      case kRun:
        TapeRun();
        break;
      case kPause:
        TapePause();
        break;
      case kReset:
        TapeReset();
        break;
      case kForward:
        TapeForward();
        break;
      case kRewind:
        TapeRewind();
        break;
      case kTick:
        LoggingTickNow();
        break;
    }
    EXPECT_EQ(RecordingOn, r.expectRecording);
    EXPECT_EQ(TapeAtEnd, r.expectAtEnd);
    EXPECT_EQ(TapePosition, r.expectPosition);
  }
}

TEST(TapeTransport, WindingNeverTouchesTheSamples) {
  FreshStart();
  LogSample(1, 5) = 42;
  Tape(true, false, 5);
  // The position goes 5, 6, 5, 4 and then 1 on the reset, passing the marked sample on the way.
  TapeForward();
  TapeRewind();
  TapeRewind();
  TapeReset();
  EXPECT_EQ(LogSample(1, 5), 42);
  LoggingTickNow();  // recording carries on from index 1
  EXPECT_EQ(TapePosition, 2);
  EXPECT_EQ(LogSample(1, 5), 42);
}

TEST(TapeEnd, AFreshRecordingFillsIndicesUpTo2999) {
  FreshStart();
  Simulation.TankLevel = 50.0;
  TapeRun();
  // Tick k stores at index k and moves to k + 1. The 2999th tick therefore fills index 2999,
  // arrives at 3000 and ends the tape, leaving index 3000 at zero.
  for (int i = 0; i < 2999; ++i) LoggingTickNow();
  EXPECT_EQ(TapePosition, 3000);
  EXPECT_TRUE(TapeAtEnd);
  EXPECT_FALSE(RecordingOn);
  EXPECT_EQ(LogSample(2, 2999), 150);
  EXPECT_EQ(LogSample(2, 3000), 0);
  LoggingTickNow();
  TapeRun();  // refused at the end
  EXPECT_FALSE(RecordingOn);
  // The rewind to 2999 also clears the end flag; without that the run would be refused again.
  TapeRewind();
  TapeRun();
  LoggingTickNow();  // records at 2999 again and ends the tape
  EXPECT_EQ(TapePosition, 3000);
  EXPECT_TRUE(TapeAtEnd);
}

TEST(TapeEnd, AfterALoadAtPosition3000) {
  struct Row {
    bool recording;
    int expectPosition;
    int expectSample;
  };
  // A load leaves the flags and puts the position at 3000.
  const Row rows[] = {{true, 3001, 150}, {false, 3000, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.recording);
    FreshStart();
    Simulation.TankLevel = 50.0;
    Tape(r.recording, false, 3000);
    LoggingTickNow();
    EXPECT_EQ(TapePosition, r.expectPosition);
    EXPECT_EQ(LogSample(2, 3000), r.expectSample);
    EXPECT_TRUE(TapeAtEnd);
    EXPECT_FALSE(RecordingOn);
  }
  // From 3001 a rewind clears the end, and the next tick ends it again.
  TapePosition = 3001;
  // Carries on from the stopped row above, so recording is off and index 3000 still holds 0.
  TapeAtEnd = true;
  TapeRewind();
  EXPECT_EQ(TapePosition, 3000);
  EXPECT_FALSE(TapeAtEnd);
  LoggingTickNow();  // recording is off since the end: the tick only ends the tape
  EXPECT_TRUE(TapeAtEnd);
  EXPECT_EQ(TapePosition, 3000);
  EXPECT_EQ(LogSample(2, 3000), 0);
}

TEST(TapeEnd, APositionOutsideTheTapeRecordsNothing) {
  for (int position : {0, -5, 3001, 32767}) {
    SCOPED_TRACE(position);
    FreshStart();
    Simulation.TankLevel = 50.0;
    Tape(true, false, position);
    // The whole block is compared, not one channel, because a bad index can land in a neighbour:
    // position 0 of channel 2 would be the last sample of channel 1.
    std::vector<std::int16_t> before(&LogBuffer[0][0], &LogBuffer[0][0] + kChannels * kTapeLength);
    LoggingTickNow();
    EXPECT_EQ(std::memcmp(before.data(), LogBuffer, sizeof(LogBuffer)), 0);
  }
}

TEST(TapeIndications, AreGivenInOrderAndTicksOnlyWhileThePanelIsOpen) {
  struct Row {
    const char* what;
    bool open;
    bool recording, atEnd;
    int position;
    void (*op)();
    std::vector<std::string> expect;
  };
  // Commands report even with the panel closed; only the tick asks panelOpen first. The lamps are
  // reported without checking for a change, so reset gives END dark on a tape that was not at its
  // end. A refused run reports nothing.
  const Row rows[] = {
      {"tick at the end, open",
       true,
       true,
       false,
       2999,
       LoggingTickNow,
       {"POS 3000", "END lit", "RUN dark"}},
      {"tick at the end, closed", false, true, false, 2999, LoggingTickNow, {}},
      {"forward from a loaded 3000",
       true,
       false,
       false,
       3000,
       TapeForward,
       {"POS 3001", "END lit", "RUN dark"}},
      {"forward, closed", false, false, false, 10, TapeForward, {"POS 11"}},
      {"rewind at the end", true, false, true, 3000, TapeRewind, {"POS 2999", "END dark"}},
      {"reset", true, true, false, 50, TapeReset, {"END dark", "POS 1"}},
      {"run", true, false, false, 50, TapeRun, {"RUN lit"}},
      {"run refused", true, false, true, 3000, TapeRun, {}},
      {"pause", true, true, false, 50, TapePause, {"RUN dark"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FreshStart();
    ListenToTheTape(r.open);
    Tape(r.recording, r.atEnd, r.position);
    r.op();
    EXPECT_EQ(shown, r.expect);
  }
  // Takes the recording hooks out again, so that later tests do not add to the list.
  TapeIndication = {};
}
