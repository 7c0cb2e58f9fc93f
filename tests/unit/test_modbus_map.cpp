// The register map behind the Modbus server, called as the server calls it:
// every register and coil read from and written to the program's values,
// and what it refuses with which exception.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/modbus_map.h"
#include "app/program.h"
#include "datalogger/logger.h"
#include "panels/faceplate.h"
#include "simulation/model.h"
#include "ui/link.h"

namespace {

using Words = std::vector<std::uint16_t>;

// The buffer starts as count zero words and the expectation is not fatal, so a caller still gets a
// vector of full length when a read is refused, and may index it.
Words Read(ModbusTable table, int address, int count, int expectedCode = 0) {
  Words w(static_cast<std::size_t>(count));
  EXPECT_EQ(ReadModbusMap(table, address, count, w.data()), expectedCode)
      << "read " << address << " x " << count;
  return w;
}

// The count comes from the words themselves, so length and data cannot disagree. The exception
// code goes back to the caller, 0 meaning accepted.
int Write(ModbusTable table, int address, const Words& w) {
  return WriteModbusMap(table, address, static_cast<int>(w.size()), w.data());
}

// High word first: 50.0f has the bits 0x42480000 and becomes {0x4248, 0x0000}.
Words Pair(float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}
// Undoes Pair. The high word is widened to an unsigned 32-bit value before the shift, so a
// negative float, whose top bit is set, does not overflow a signed int.
float FloatOf(std::uint16_t high, std::uint16_t low) {
  return std::bit_cast<float>((std::uint32_t{high} << 16) | low);
}

class ModbusMapTest : public ::testing::Test {
 protected:
  // The map works on globals, so every test starts by putting them back; otherwise one test's
  // values would reach the next.
  void SetUp() override {
    Simulation = SimulationState{};
    Constants = SystemConstants{};
    Controller = ControllerSettings{};
    Controller.XpValue = 100;
    Controller.ResetTime = 200;
    Faceplate.panel.open = false;  // nothing on screen: the values alone
    CurrentScreen = kLoggerScreen;
    RecordingOn = TapeAtEnd = false;
    TapePosition = 1;
    // Until this call a write is answered with busy, so the tests that write depend on it.
    OpenModbusWrites(true);
  }
  void TearDown() override { OpenModbusWrites(false); }
};

TEST_F(ModbusMapTest, InputRegistersHoldTheProcessInHundredthsAndAsFloats) {
  struct Value {
    double* value;
    double set;
  };
  SimulationState& s = Simulation;
  // The order is the register order: entry i is read as plain word i and as the float pair at 100
  // + 2i. The outflow of 0.004 is 0 in hundredths and survives only in its float.
  const Value values[] = {{&s.TankLevel, 55.555},        {&s.GaugeOutput, 54.0},
                          {&s.ControlError, -1.25},      {&s.ControllerOutput, 100.0},
                          {&s.InflowRate, 200.0},        {&s.OutflowRate, 0.004},
                          {&s.ValvePosition, 12.5},      {&s.OutletValveOpening, 50.0},
                          {&s.InletValveOpening, 99.99}, {&Controller.Setpoint, 60.0}};
  for (const Value& v : values) *v.value = v.set;
  TapePosition = 2999;
  const Words plain = Read(ModbusTable::kInputRegisters, 0, 11);
  // Eleven pairs, the ten values and the tape position, fill addresses 100 to 121.
  const Words floats = Read(ModbusTable::kInputRegisters, 100, 22);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // A word carries its sign in two's complement: -1.25 is -125 hundredths, sent as 65411, so it
    // has to be cast back before comparing.
    EXPECT_EQ(static_cast<std::int16_t>(plain[i]), std::lround(values[i].set * 100));
    EXPECT_EQ(FloatOf(floats[2 * i], floats[2 * i + 1]), static_cast<float>(values[i].set));
  }
  EXPECT_EQ(plain[10], 2999);
  EXPECT_EQ(FloatOf(floats[20], floats[21]), 2999.0f);
  // Any stretch within one block, a pair's halves included; beyond it 02.
  EXPECT_EQ(Read(ModbusTable::kInputRegisters, 101, 2)[0], floats[1]);
  EXPECT_EQ(Read(ModbusTable::kInputRegisters, 9, 2)[1], 2999);
  // In turn: off the end of the plain block, in the gap after it, from the gap into the floats,
  // past the last half, and across both blocks with the gap between.
  for (const auto& [address, count] : {std::pair{10, 2}, {11, 1}, {99, 2}, {121, 2}, {0, 122}}) {
    Read(ModbusTable::kInputRegisters, address, count, kModbusIllegalAddress);
  }
  // Beyond what 16 bits hold the word stays at its end.
  s.InflowRate = 400.0;
  // 400.0 would be 40000 hundredths, more than a signed word's 32767, and must not wrap round to a
  // negative flow.
  EXPECT_EQ(Read(ModbusTable::kInputRegisters, 4, 1)[0], 32767);
}

TEST_F(ModbusMapTest, HoldingRegistersWriteTheSettingsWithinTheirLimits) {
  struct Holding {
    double* value;
    double scale, low, high;
  };
  ControllerSettings& c = Controller;
  // Again in register order, with limits in the value's own unit. XpValue is scaled by 10: its top
  // of 999 makes 9990, while 99900 would not fit in 16 bits.
  const Holding holding[] = {{&c.Setpoint, 100, 0, 100},
                             {&c.ManualOutput, 100, 0, 100},
                             {&c.ControllerBias, 100, 0, 100},
                             {&c.XpValue, 10, 1, 999},
                             {&c.ResetTime, 100, 1, 200},
                             {&c.RateTime, 100, 0, 100},
                             {&Simulation.OutletValveOpening, 100, 0, 100},
                             {&Simulation.InletValveOpening, 100, 0, 100}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 8; ++i) {
    const Holding& h = holding[i];
    SCOPED_TRACE(i);
    // Plain: the scaled word; its limits are allowed, one step past them not.
    const auto word = [&](double v) {
      return static_cast<std::uint16_t>(std::lround(v * h.scale));
    };
    ASSERT_EQ(Write(ModbusTable::kHoldingRegisters, i, {word(h.high)}), 0);
    EXPECT_EQ(*h.value, h.high);
    ASSERT_EQ(Write(ModbusTable::kHoldingRegisters, i, {word(h.low)}), 0);
    EXPECT_EQ(*h.value, h.low);
    // For 0 to 100 in hundredths these are 10001 and -1. The cast turns -1 into 65535, which is
    // out of range whether it is taken as signed or unsigned.
    for (int bad : {std::lround(h.high * h.scale) + 1, std::lround(h.low * h.scale) - 1}) {
      EXPECT_EQ(Write(ModbusTable::kHoldingRegisters, i, {static_cast<std::uint16_t>(bad)}),
                kModbusIllegalValue);
      EXPECT_EQ(*h.value, h.low);
    }
    // Floats: the decimal number meant, not the float's nearest double.
    const double mid = h.low + 12.3;
    // 12.3f widened to double is about 12.3000002, so a plain conversion would fail the exact
    // comparison with 12.3 that follows.
    ASSERT_EQ(Write(ModbusTable::kHoldingRegisters, 100 + 2 * i, Pair(static_cast<float>(mid))), 0);
    EXPECT_EQ(*h.value, mid);
    EXPECT_EQ(Read(ModbusTable::kHoldingRegisters, i, 1)[0], word(mid));
    const Words back = Read(ModbusTable::kHoldingRegisters, 100 + 2 * i, 2);
    EXPECT_EQ(FloatOf(back[0], back[1]), static_cast<float>(mid));
    // NaN is neither below the low limit nor above the high one, so a check made only of those two
    // comparisons would let it in.
    for (float bad : {nan, inf, -inf, static_cast<float>(h.high) + 0.01f}) {
      EXPECT_EQ(Write(ModbusTable::kHoldingRegisters, 100 + 2 * i, Pair(bad)), kModbusIllegalValue);
      EXPECT_EQ(*h.value, mid);
    }
  }
}

TEST_F(ModbusMapTest, ARefusedWriteChangesNothingAtAll) {
  Controller.Setpoint = 55;
  Controller.ControllerBias = 40;
  // In the first case 6000 and 500 are good values and only 10001, a bias of 100.01, is not.
  // Storing word by word would already have moved the setpoint to 60.
  const struct {
    const char* what;
    int address;
    Words words;
    int code;
  } cases[] = {
      {"one bad value of three", 0, {6000, 500, 10001}, kModbusIllegalValue},
      {"past the last register", 7, {5000, 5000}, kModbusIllegalAddress},
      {"between the blocks", 8, {0}, kModbusIllegalAddress},
      {"half a float", 100, {0x4248}, kModbusIllegalAddress},
      {"a float from its low half", 101, {0, 0}, kModbusIllegalAddress},
      {"past the last pair", 114, {0, 0, 0, 0}, kModbusIllegalAddress},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(ModbusTable::kHoldingRegisters, c.address, c.words), c.code) << c.what;
  }
  EXPECT_EQ(Controller.Setpoint, 55);
  EXPECT_EQ(Controller.ControllerBias, 40);

  // OUT in AUTO, as the faceplate ignores it; in manual it goes through.
  Controller.AutoMode = true;
  EXPECT_EQ(Write(ModbusTable::kHoldingRegisters, 0, {6000, 2500}), kModbusIllegalValue);
  EXPECT_EQ(Controller.Setpoint, 55);
  // Still the value from SetUp, so neither this 2500 nor the 500 of the first case got through.
  EXPECT_EQ(Controller.ManualOutput, 0);
  Controller.AutoMode = false;
  EXPECT_EQ(Write(ModbusTable::kHoldingRegisters, 0, {6000, 2500}), 0);
  EXPECT_EQ(Controller.ManualOutput, 25);

  // Outside the main loop's tick: busy, for every table, and reads go on.
  OpenModbusWrites(false);
  // 70.00 is a legal setpoint, so only the closed gate can refuse it.
  EXPECT_EQ(Write(ModbusTable::kHoldingRegisters, 0, {7000}), kModbusBusy);
  EXPECT_EQ(Write(ModbusTable::kCoils, 0, {1}), kModbusBusy);
  // A wrong address is reported as such even while writes are closed; busy is for requests that
  // name real registers.
  EXPECT_EQ(Write(ModbusTable::kHoldingRegisters, 9, {7000}), kModbusIllegalAddress);
  EXPECT_EQ(Read(ModbusTable::kHoldingRegisters, 0, 1)[0], 6000);
  EXPECT_FALSE(Simulation.Running);
}

TEST_F(ModbusMapTest, CoilsSwitchRunAutoAndRecordingAndTheEndOfTapeIsAnInput) {
  // Indexed by coil address. Coil 2 can be switched on here because SetUp leaves TapeAtEnd false.
  bool* const flags[] = {&Simulation.Running, &Controller.AutoMode, &RecordingOn};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Write(ModbusTable::kCoils, i, {1}), 0);
    EXPECT_TRUE(*flags[i]);
    EXPECT_EQ(Read(ModbusTable::kCoils, i, 1)[0], 1);
    ASSERT_EQ(Write(ModbusTable::kCoils, i, {0}), 0);
    EXPECT_FALSE(*flags[i]);
  }
  EXPECT_EQ(Write(ModbusTable::kCoils, 0, {1, 1, 1}), 0);
  EXPECT_EQ(Read(ModbusTable::kCoils, 0, 3), (Words{1, 1, 1}));
  Read(ModbusTable::kCoils, 1, 3, kModbusIllegalAddress);
  EXPECT_EQ(Write(ModbusTable::kCoils, 3, {1}), kModbusIllegalAddress);

  EXPECT_EQ(Read(ModbusTable::kDiscreteInputs, 0, 1)[0], 0);
  TapeAtEnd = true;
  // Off first, so that the last write really asks for recording to start.
  RecordingOn = false;
  EXPECT_EQ(Read(ModbusTable::kDiscreteInputs, 0, 1)[0], 1);
  Read(ModbusTable::kDiscreteInputs, 0, 2, kModbusIllegalAddress);
  // The tape's RUN is refused at its end, and with it the whole request.
  EXPECT_EQ(Write(ModbusTable::kCoils, 0, {0, 0, 1}), kModbusIllegalValue);
  // Running is still true from the write of three ones; applying the request's leading 0 before
  // the refusal would have cleared it.
  EXPECT_TRUE(Simulation.Running);
  EXPECT_FALSE(RecordingOn);
}

}  // namespace
