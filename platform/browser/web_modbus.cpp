// The browser has no sockets: --modbus is refused at start-up there.

#include "platform/modbus_server.h"

void ModbusSetMap(const ModbusMap&) {}
bool ModbusListen(const std::string&, int, double, std::string& reason) {
  reason = "the browser has no network sockets to serve Modbus TCP on";
  return false;
}
bool ModbusListening() { return false; }
int ModbusPort() { return 0; }
int ModbusClientCount() { return 0; }
void ModbusServeUntil(ModbusClock::time_point, ModbusClock::duration) {}
void ModbusClose() {}
std::uint64_t ModbusRequestsServed() { return 0; }
