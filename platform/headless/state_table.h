// The table of program values that the headless driver's `state`, `set` and
// `log` commands see. Each owning module binds its values once at start-up;
// the driver goes through this table and nothing else, so a value is in the
// state file exactly when its module has bound it. Keys are written in the
// order they were bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Called after `set` has written a value (for instance SimSpeed recomputing
// StepDivider, or CharLinear clearing the other two flags).
using StateSetHook = void (*)();
// Texts are read through a getter; code page 437 bytes, converted to UTF-8
// when written.
using StateTextGetter = std::string (*)();

void BindFlag(const char* name, bool* value, bool settable = false, StateSetHook onSet = nullptr);
void BindInt16(const char* name, std::int16_t* value, bool settable = false,
               StateSetHook onSet = nullptr);
void BindInt64(const char* name, const std::int64_t* value);    // counts, read only
void BindUInt64(const char* name, const std::uint64_t* value);  // counts, read only
void BindReal(const char* name, double* value, bool settable = false, StateSetHook onSet = nullptr);
void BindText(const char* name, StateTextGetter get);
// A path: UTF-8 bytes as the file system holds them, written as they are.
void BindPathText(const char* name, StateTextGetter get);
void BindFlagArray(const char* name, const bool* first, int count);
void BindByteArray(const char* name, const std::uint8_t* first, int count);
// The block the `log` command writes.
void BindLogBlock(const void* block, std::size_t bytes);

// For the headless driver (and tests).
bool WriteStateFile(const std::string& path, std::string& error);
// Parses text as the value's type and writes it. False with a reason when the
// name is not bound, not settable, or the text is not a value of its type.
bool SetStateValue(const std::string& name, const std::string& text, std::string& error);
// True when name is bound and `set` may write it.
bool StateValueSettable(std::string_view name);
bool WriteLogBlock(const std::string& path, std::string& error);
// Drops every binding (tests).
void ClearStateTable();
