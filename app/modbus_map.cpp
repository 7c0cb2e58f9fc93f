/*
 * Answers Modbus reads from the live model and settings and passes writes on to them.
 * InstallModbusMap hands the two entry points to the server; a read checks its address range and
 * computes each word on demand, so nothing is cached. A write checks the range, then the
 * writesOpen gate, then its values, and applies them last, so a refused write changes nothing.
 * MainLoopTurn opens the gate around its NextTick.
 */
#include "app/modbus_map.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "app/settings.h"
#include "datalogger/logger.h"
#include "simulation/model.h"
#include "ui/link.h"

namespace {

bool writesOpen = false;

constexpr int kFloatBase = 100;  // the float pairs start here in both register tables

// The input registers in their order; the last one is the tape position.
const double* const kInputValues[] = {
    &Simulation.TankLevel,        &Simulation.GaugeOutput,        &Simulation.ControlError,
    &Simulation.ControllerOutput, &Simulation.InflowRate,         &Simulation.OutflowRate,
    &Simulation.ValvePosition,    &Simulation.OutletValveOpening, &Simulation.InletValveOpening,
    &Controller.Setpoint,
};
// Ten pointers plus TapePosition, which has no entry in the table, make 11; the last index is
// therefore handled apart wherever values are read.
constexpr int kInputCount = static_cast<int>(std::size(kInputValues)) + 1;

// The holding registers: each a setting, held as its value × scale.
struct HoldingRegister {
  Setting setting;
  double scale;
};
// The index is the register address, so reordering the rows moves the registers for clients.
const HoldingRegister kHolding[] = {
    {Setting::kSetpoint, 100},           {Setting::kManualOutput, 100},
    {Setting::kControllerBias, 100},     {Setting::kXpValue, 10},
    {Setting::kResetTime, 100},          {Setting::kRateTime, 100},
    {Setting::kOutletValveOpening, 100}, {Setting::kInletValveOpening, 100},
};
constexpr int kHoldingCount = static_cast<int>(std::size(kHolding));

const Switch kCoils[] = {Switch::kRunning, Switch::kAutoMode, Switch::kRecordingOn};
constexpr int kCoilCount = static_cast<int>(std::size(kCoils));

// The whole run must fit, not just its first address: in a table of 8 from 0, address 6 with count
// 2 passes and with count 3 fails.
bool Within(int address, int count, int base, int size) {
  return address >= base && address + count <= base + size;
}

// Rounded half away from zero into a signed 16-bit word, clamped, NaN as 0.
std::uint16_t Scaled(double value, double scale) {
  const double v = std::round(value * scale);
  // Clamped before the cast, because converting an out-of-range double to an integer is undefined.
  // 400.0 at scale 100 gives 40000 and is held at 32767.
  const double clamped = std::isnan(v) ? 0.0 : v < -32768.0 ? -32768.0 : v > 32767.0 ? 32767.0 : v;
  // Passing through the signed type keeps negatives in two's complement: -1.5 at scale 100 becomes
  // -150, sent as 65386.
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(clamped));
}

// Narrows to single precision before splitting: 1.0 has the bits 0x3F800000, so its high word is
// 0x3F80 and its low word 0.
std::uint16_t FloatWord(double value, bool high) {
  const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
  return static_cast<std::uint16_t>(high ? bits >> 16 : bits & 0xFFFF);
}

// The float a pair holds, as the decimal number it was written for: 55.1f
// becomes 55.1, not 55.099998.
double FloatValue(std::uint16_t high, std::uint16_t low) {
  const float f = std::bit_cast<float>((std::uint32_t{high} << 16) | low);
  // Infinity and NaN have no digits to search for; they go on to CheckSetting as they are.
  if (!std::isfinite(f)) return f;
  // The fewest digits that give the float back (nine always do).
  for (int digits = 1;; ++digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
    const double value = std::strtod(text, nullptr);
    // For 55.1f the tries are 6e+01, 55 and 55.1; the third narrows to the same float and ends the
    // search.
    if (static_cast<float>(value) == f || digits == 9) return value;
  }
}

double InputValue(int index) {
  return index < kInputCount - 1 ? *kInputValues[index] : static_cast<double>(TapePosition);
}

// Reads count words of a table of `size` values, given plainly from 0 and
// as float pairs from 100.
template <class ValueOf, class WordOf>
int ReadWords(int address, int count, int size, std::uint16_t* words, ValueOf value, WordOf word) {
  if (Within(address, count, 0, size)) {
    for (int i = 0; i < count; ++i) words[i] = word(address + i);
    return 0;
  }
  // A run must lie wholly in one range, since the plain registers and the float pairs do not
  // adjoin. Unlike a write, a read may begin or end inside a pair.
  if (!Within(address, count, kFloatBase, 2 * size)) return kModbusIllegalAddress;
  for (int i = 0; i < count; ++i) {
    // Address 103 gives w = 3, which is the low word of value 1.
    const int w = address - kFloatBase + i;
    words[i] = FloatWord(value(w / 2), w % 2 == 0);
  }
  return 0;
}

int WriteHolding(int address, int count, const std::uint16_t* words) {
  // Both branches below pass Within first, which keeps n no larger than this array.
  double values[kHoldingCount];
  int first = 0, n = 0;
  if (Within(address, count, 0, kHoldingCount)) {
    first = address;
    n = count;
    for (int i = 0; i < n; ++i) {
      // The cast restores the sign: 65386 becomes -150, which at scale 100 is -1.5.
      values[i] = static_cast<std::int16_t>(words[i]) / kHolding[first + i].scale;
    }
  } else if (Within(address, count, kFloatBase, 2 * kHoldingCount) &&
             (address - kFloatBase) % 2 == 0 && count % 2 == 0) {
    // Address 102 with count 4 gives first = 1 and n = 2, so ManualOutput and ControllerBias.
    first = (address - kFloatBase) / 2;
    n = count / 2;
    for (int i = 0; i < n; ++i) values[i] = FloatValue(words[2 * i], words[2 * i + 1]);
  } else {
    return kModbusIllegalAddress;  // outside the map, or half a float
  }
  // Tested after the address, so a wrong address is reported as such even while writes are closed.
  if (!writesOpen) return kModbusBusy;
  // Each value is checked against the settings as they stood before the write, since none is
  // applied until the loop is through.
  for (int i = 0; i < n; ++i) {
    if (CheckSetting(kHolding[first + i].setting, values[i]) != SettingCheck::kAccepted) {
      return kModbusIllegalValue;
    }
  }
  for (int i = 0; i < n; ++i) ApplySetting(kHolding[first + i].setting, values[i]);
  return 0;
}

// Keeps WriteHolding's order of checks; a nonzero word switches the coil on.
int WriteCoils(int address, int count, const std::uint16_t* bits) {
  if (!Within(address, count, 0, kCoilCount)) return kModbusIllegalAddress;
  if (!writesOpen) return kModbusBusy;
  for (int i = 0; i < count; ++i) {
    if (CheckSwitch(kCoils[address + i], bits[i] != 0) != SettingCheck::kAccepted) {
      return kModbusIllegalValue;
    }
  }
  for (int i = 0; i < count; ++i) ApplySwitch(kCoils[address + i], bits[i] != 0);
  return 0;
}

}  // namespace

void InstallModbusMap() {
  ModbusMap map;
  map.read = ReadModbusMap;
  map.write = WriteModbusMap;
  ModbusSetMap(map);
}

void OpenModbusWrites(bool open) { writesOpen = open; }

int ReadModbusMap(ModbusTable table, int address, int count, std::uint16_t* values) {
  switch (table) {
    case ModbusTable::kInputRegisters:
      return ReadWords(address, count, kInputCount, values, InputValue, [](int i) {
        // TapePosition goes out unscaled, the other inputs in hundredths.
        return i == kInputCount - 1 ? static_cast<std::uint16_t>(TapePosition)
                                    : Scaled(InputValue(i), 100);
      });
    case ModbusTable::kHoldingRegisters: {
      // Serves both ranges: float pairs carry the setting itself, plain registers the setting
      // times its scale.
      auto value = [](int i) { return SettingValue(kHolding[i].setting); };
      return ReadWords(address, count, kHoldingCount, values, value,
                       [&](int i) { return Scaled(value(i), kHolding[i].scale); });
    }
    case ModbusTable::kCoils:
      if (!Within(address, count, 0, kCoilCount)) return kModbusIllegalAddress;
      for (int i = 0; i < count; ++i) values[i] = SwitchValue(kCoils[address + i]);
      return 0;
    case ModbusTable::kDiscreteInputs:
      if (!Within(address, count, 0, 1)) return kModbusIllegalAddress;
      values[0] = TapeAtEnd;
      return 0;
  }
  return kModbusIllegalAddress;
}

int WriteModbusMap(ModbusTable table, int address, int count, const std::uint16_t* values) {
  switch (table) {
    case ModbusTable::kHoldingRegisters:
      return WriteHolding(address, count, values);
    case ModbusTable::kCoils:
      return WriteCoils(address, count, values);
    default:
      return kModbusIllegalFunction;  // the read-only tables
  }
}
