// A Modbus TCP server served from the ticks: non-blocking sockets, at most
// eight clients, answered as their requests arrive during each pass's wait,
// so that a slow, silent or flooding client never holds up the loop or the
// other clients.
//
// It knows the four Modbus tables as bits and 16-bit words and nothing of
// what they mean: the program hands it a map that reads and writes them.
// Every pass serves the link at least once, whatever its wait: a pass with
// no time left still answers what has arrived, for up to the share of the
// pass it is given. The browser has no sockets.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

enum class ModbusTable { kCoils, kDiscreteInputs, kHoldingRegisters, kInputRegisters };

// The exception codes a map answers with; 0 is success.
constexpr int kModbusIllegalFunction = 1;
constexpr int kModbusIllegalAddress = 2;
constexpr int kModbusIllegalValue = 3;
constexpr int kModbusBusy = 6;

struct ModbusMap {
  // count values from address on (bits as 0 or 1): 0, or an exception code.
  int (*read)(ModbusTable table, int address, int count, std::uint16_t* values) = nullptr;
  // Coils and holding registers only; all of them or none: 0, or an
  // exception code and nothing written.
  int (*write)(ModbusTable table, int address, int count, const std::uint16_t* values) = nullptr;
};
void ModbusSetMap(const ModbusMap& map);

// When all slots are taken, the client that has been silent longest gives
// its slot to the newcomer.
constexpr int kModbusMostClients = 8;

using ModbusClock = std::chrono::steady_clock;

// Opens the listening socket on host (a numeric address or a name) and port
// (0: any free one). A client that sends nothing for idleSeconds is closed
// (0: never). False with the system's reason.
bool ModbusListen(const std::string& host, int port, double idleSeconds, std::string& reason);
bool ModbusListening();
int ModbusPort();  // the port bound, 0 when not listening
int ModbusClientCount();
// Takes in new clients, answers requests as they arrive and closes the idle
// ones until deadline. Past the deadline (a pass with no wait left) it
// still answers what has come, and what keeps coming for up to least after
// it began; it returns as soon as nothing more is there.
void ModbusServeUntil(ModbusClock::time_point deadline, ModbusClock::duration least = {});
// Closes every client and the listening socket.
void ModbusClose();

// Requests answered since the server opened (benchmarks).
std::uint64_t ModbusRequestsServed();
