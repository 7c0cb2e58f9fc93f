// A Modbus TCP server served from the ticks: non-blocking sockets, at most
// eight clients, a bounded number of requests per tick, so that a slow,
// silent or flooding client never holds up the loop or the other clients.
//
// It knows the four Modbus tables as bits and 16-bit words and nothing of
// what they mean: the program hands it a map that reads and writes them.
// Headless, each tick serves what has arrived without waiting; the window
// serves while it sleeps to the pass rate. The browser has no sockets.
#pragma once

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

constexpr int kModbusMostClients = 8;
constexpr int kModbusRequestsPerTick = 128;

// Opens the listening socket on host (a numeric address or a name) and port
// (0: any free one). False with the system's reason.
bool ModbusListen(const std::string& host, int port, std::string& reason);
bool ModbusListening();
int ModbusPort();  // the port bound, 0 when not listening
int ModbusClientCount();
// A new tick: its budget of requests starts afresh.
void ModbusNewTick();
// Takes in new clients and answers the requests that have arrived, within
// the tick's budget; waits up to timeoutMs for more (0: only what is there).
// Returns after timeoutMs when nothing comes.
void ModbusServe(int timeoutMs);
// Closes every client and the listening socket.
void ModbusClose();

// Requests answered since the server opened (benchmarks).
std::uint64_t ModbusRequestsServed();
