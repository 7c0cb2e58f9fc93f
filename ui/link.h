// The door to the platform's Modbus TCP server (platform/modbus_server.h):
// the program hands it the register map.
#pragma once

#include "platform/modbus_server.h"
