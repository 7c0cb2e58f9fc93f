/*
 * Keeps a table of named pointers and getters into the program's own variables, and turns it into
 * a JSON file or writes single values back through it. The binders all go through one function
 * that appends or replaces a record; nothing is read at that point. Values are fetched when the
 * state is written, so the file shows what the variables hold at that moment. Setting a value
 * finds its record, parses the text by the record's kind, stores the result and then runs the
 * hook. The raw log block is kept apart from the records and is written out byte for byte.
 */
#include "platform/headless/state_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/files/write_file.h"
#include "platform/text/cp437.h"

namespace {

// kPath: UTF-8 as the file system holds it, written without conversion.
enum class StateKind {
  kFlag,
  kInt16,
  kInt64,
  kUInt64,
  kReal,
  kText,
  kPath,
  kFlagArray,
  kByteArray
};

// Flags, numbers and arrays use address and leave text null; kText and kPath use text and leave
// address null. The kind decides which cast is applied to address, so it must match the type of
// the bound variable.
struct StateRecord {
  std::string name;
  StateKind kind = StateKind::kFlag;
  const void* address = nullptr;  // written through only when settable
  StateTextGetter text = nullptr;
  int count = 0;  // arrays
  bool settable = false;
  StateSetHook onSet = nullptr;
};

// The order here is the order of the keys in the file. The table holds addresses and no copies, so
// whatever is bound must outlive its binding.
std::vector<StateRecord> records;
const void* logBlock = nullptr;
std::size_t logBytes = 0;

// A name bound twice keeps its first place and takes the new binding, so a
// module that binds again after a restart does not duplicate its keys.
void Bind(StateRecord record) {
  for (StateRecord& r : records) {
    if (r.name == record.name) {
      r = std::move(record);
      return;
    }
  }
  records.push_back(std::move(record));
}

// The pointer leads into the vector: a later Bind or ClearStateTable can leave it dangling, so it
// is used at once and not kept.
StateRecord* Find(std::string_view name) {
  for (StateRecord& r : records) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

// A path as the file system holds it: UTF-8 passes as it is; a byte that is
// not part of UTF-8 becomes U+FFFD, so the state file stays JSON.
std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    // Dropping a single byte lets the loop pick up again at the next valid sequence, and
    // guarantees that it ends.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return out;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    // Plain char may be signed; without the cast the bytes of a multi-byte character would be
    // negative, pass the test for control codes and be escaped.
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", b);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// 17 significant digits give the double back exactly; to_chars ignores the
// locale, so the decimal point is always a point. JSON has no NaN or
// infinity: such a value (a fault upstream) is written as null.
void AppendReal(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The longest result has 24 characters, as in -2.2250738585072014e-308. A value of 0.1 is
  // written as 0.10000000000000001.
  char buffer[32];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

// A std::uint8_t is written as a number too: 65 gives 65, not the letter A. The longest 64-bit
// values take 20 characters.
template <typename T>
void AppendWhole(std::string& out, T value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

void AppendValue(std::string& out, const StateRecord& r) {
  switch (r.kind) {
    case StateKind::kFlag:
      out += *static_cast<const bool*>(r.address) ? "true" : "false";
      break;
    case StateKind::kInt16:
      AppendWhole(out, *static_cast<const std::int16_t*>(r.address));
      break;
    case StateKind::kInt64:
      AppendWhole(out, *static_cast<const std::int64_t*>(r.address));
      break;
    case StateKind::kUInt64:
      AppendWhole(out, *static_cast<const std::uint64_t*>(r.address));
      break;
    case StateKind::kReal:
      AppendReal(out, *static_cast<const double*>(r.address));
      break;
    case StateKind::kText:
      AppendJsonString(out, Cp437ToUtf8(r.text()));
      break;
    case StateKind::kPath:
      AppendJsonString(out, ValidUtf8(r.text()));
      break;
    case StateKind::kFlagArray:
    case StateKind::kByteArray:
      out += '[';
      for (int i = 0; i < r.count; ++i) {
        if (i > 0) out += ", ";
        if (r.kind == StateKind::kFlagArray) {
          out += static_cast<const bool*>(r.address)[i] ? "true" : "false";
        } else {
          AppendWhole(out, static_cast<const std::uint8_t*>(r.address)[i]);
        }
      }
      out += ']';
      break;
  }
}

// The whole text must be the number: "12x", " 12" and "+12" all fail, and so does 40000 for a
// 16-bit value, since from_chars reports it as out of range.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// With nothing bound the result is still a valid, empty object.
std::string StateJson() {
  std::string out = "{";
  for (std::size_t i = 0; i < records.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    AppendJsonString(out, records[i].name);
    out += ": ";
    AppendValue(out, records[i]);
  }
  out += "\n}\n";
  return out;
}

}  // namespace

void BindFlag(const char* name, bool* value, bool settable, StateSetHook onSet) {
  Bind({name, StateKind::kFlag, value, nullptr, 0, settable, onSet});
}

void BindInt16(const char* name, std::int16_t* value, bool settable, StateSetHook onSet) {
  Bind({name, StateKind::kInt16, value, nullptr, 0, settable, onSet});
}

void BindInt64(const char* name, const std::int64_t* value) {
  Bind({name, StateKind::kInt64, value, nullptr, 0, false, nullptr});
}

void BindUInt64(const char* name, const std::uint64_t* value) {
  Bind({name, StateKind::kUInt64, value, nullptr, 0, false, nullptr});
}

void BindReal(const char* name, double* value, bool settable, StateSetHook onSet) {
  Bind({name, StateKind::kReal, value, nullptr, 0, settable, onSet});
}

void BindText(const char* name, StateTextGetter get) {
  Bind({name, StateKind::kText, nullptr, get, 0, false, nullptr});
}

void BindPathText(const char* name, StateTextGetter get) {
  Bind({name, StateKind::kPath, nullptr, get, 0, false, nullptr});
}

void BindFlagArray(const char* name, const bool* first, int count) {
  Bind({name, StateKind::kFlagArray, first, nullptr, count, false, nullptr});
}

void BindByteArray(const char* name, const std::uint8_t* first, int count) {
  Bind({name, StateKind::kByteArray, first, nullptr, count, false, nullptr});
}

// There is one block at a time; a second call replaces the first.
void BindLogBlock(const void* block, std::size_t bytes) {
  logBlock = block;
  logBytes = bytes;
}

bool WriteStateFile(const std::string& path, std::string& error) {
  return WriteBytesToFile(path, StateJson(), error);
}

bool SetStateValue(const std::string& name, const std::string& text, std::string& error) {
  StateRecord* r = Find(name);
  if (r == nullptr) {
    error = name + " does not exist in this program";
    return false;
  }
  if (!r->settable) {
    error = name + " cannot be set";
    return false;
  }
  // Only flags, 16-bit integers and reals are ever bound settable.
  void* address = const_cast<void*>(r->address);
  // Each case checks the text before it stores anything, so a refused text leaves the variable as
  // it was and the hook does not run.
  switch (r->kind) {
    case StateKind::kFlag:
      if (text != "true" && text != "false") {
        error = name + " takes true or false, not \"" + text + "\"";
        return false;
      }
      *static_cast<bool*>(address) = text == "true";
      break;
    case StateKind::kInt16: {
      std::int16_t value = 0;
      if (!ParseNumber(text, value)) {
        error = name + " takes a whole number from -32768 to 32767, not \"" + text + "\"";
        return false;
      }
      *static_cast<std::int16_t*>(address) = value;
      break;
    }
    case StateKind::kReal: {
      double value = 0;
      // from_chars accepts "inf" and "nan" for a double, hence the further test.
      if (!ParseNumber(text, value) || !std::isfinite(value)) {
        error = name + " takes a number, not \"" + text + "\"";
        return false;
      }
      *static_cast<double*>(address) = value;
      break;
    }
    default:
      error = name + " cannot be set";
      return false;
  }
  // The hook runs after the store, so it sees the new value, and it runs even when that equals the
  // old one.
  if (r->onSet != nullptr) r->onSet();
  return true;
}

bool StateValueSettable(std::string_view name) {
  const StateRecord* r = Find(name);
  return r != nullptr && r->settable;
}

bool WriteLogBlock(const std::string& path, std::string& error) {
  if (logBlock == nullptr) {
    error = "the program has no sample store";
    return false;
  }
  return WriteBytesToFile(path, {static_cast<const char*>(logBlock), logBytes}, error);
}

void ClearStateTable() {
  records.clear();
  logBlock = nullptr;
  logBytes = 0;
}
