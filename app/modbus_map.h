// The register map the Modbus TCP server answers from (addresses from 0):
//
//   input registers 0-10: TankLevel, GaugeOutput, ControlError,
//     ControllerOutput, InflowRate, OutflowRate, ValvePosition,
//     OutletValveOpening, InletValveOpening, Setpoint in signed hundredths,
//     TapePosition as it is; from 100 the same as IEEE-754 floats in
//     register pairs, high word first (100-101 TankLevel, ... 120-121);
//   holding registers 0-7: Setpoint, ManualOutput, ControllerBias, XpValue
//     (in tenths), ResetTime, RateTime, OutletValveOpening,
//     InletValveOpening in hundredths; from 100 the same as float pairs;
//   coils 0-2: RUN, AUTO, recording; discrete input 0: the tape at its end.
//
// A write goes through app/settings, as the faceplate's or the panels'
// buttons would make it, and only from the main loop's own tick: while a
// modal command runs (or before the main loop) writes are refused as busy
// and reads answered. Exceptions: 02 for an address outside the map (and a
// float written by halves), 03 for a value its setting refuses, 06 busy.
#pragma once

#include <cstdint>

#include "ui/link.h"
#include "ui/services.h"

// Hands the map to the server; once at start-up, before the first tick.
void InstallModbusMap();

// The main loop's own tick is running: writes are applied. Set by the main
// loop around its NextTick.
void OpenModbusWrites(bool open);

// The map itself, as the server calls it.
int ReadModbusMap(ModbusTable table, int address, int count, std::uint16_t* values);
int WriteModbusMap(ModbusTable table, int address, int count, const std::uint16_t* values);
