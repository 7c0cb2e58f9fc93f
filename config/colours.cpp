#include "config/colours.h"

#include <cstdio>
#include <string>

#include "ui/files.h"

Text<12> ColourFileName;
std::int16_t GraphMode = 0;
std::int16_t MaxX = 0;
std::int16_t MaxY = 0;

namespace {

constexpr std::uint8_t kDefaultColours[kColourSlots] = {1,  11, 5,  14, 1,           // line 1
                                                        15, 1,  1,                   // line 2
                                                        15, 1,  1,                   // line 3
                                                        4,  1,  14, 15,              // line 4
                                                        7,  1,  1,  14,              // line 5
                                                        7,  1,  1,  14,              // line 6
                                                        15, 1,  1,                   // line 7
                                                        9,  7,                       // line 8
                                                        15, 7,  1,  4,  1, 4, 9, 5,  // line 9
                                                        14,                          // line 10
                                                        10, 1,  4};                  // line 11

constexpr int kLines = 11;
constexpr int kValuesOnLine[kLines] = {5, 3, 3, 4, 4, 4, 3, 2, 8, 1, 3};

constexpr int kCtrlZ = 26;
constexpr int kLineEnd = '\n';  // what Next returns for CR, CR LF and LF
constexpr int kEnd = -1;
constexpr int kNothing = -2;
// What lies beyond counts as the end of the file.
constexpr std::size_t kColourFileLimit = 64 * 1024;
// Enough bytes of a bad token for EchoText to show all it may.
constexpr std::size_t kKeptTokenBytes = 4 * kEchoedChars + 4;

// What OpenColourFile read, and why not when it could not.
std::string ColourFileText;
bool ColourFileOpen = false;
std::string UnreadableReason;

struct ColourReader {
  std::string_view text;
  std::size_t at = 0;
  int line = 1;  // the line of the file the next character is on
  bool ended = false;
  int pushedBack = kNothing;
};

// One character, with every line end folded into kLineEnd; kEnd once the
// file or a Ctrl-Z has ended the reading.
int Next(ColourReader& r) {
  if (r.pushedBack != kNothing) {
    const int c = r.pushedBack;
    r.pushedBack = kNothing;
    return c;
  }
  if (r.ended || r.at == r.text.size()) {
    r.ended = true;
    return kEnd;
  }
  int c = static_cast<unsigned char>(r.text[r.at++]);
  if (c == kCtrlZ) {
    r.ended = true;
    return kEnd;
  }
  if (c == '\r') {
    if (r.at < r.text.size() && r.text[r.at] == '\n') ++r.at;
    c = kLineEnd;
  }
  if (c == kLineEnd) ++r.line;
  return c;
}

enum class ValueRead { kValue, kEnded, kNotANumber };

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Skips everything up to the next character above the blank, then takes the
// token up to the next character at or below it. The number is kept modulo
// 256 as it is read, so a token of any length needs no storage; only the
// start of a bad one is kept for the message.
ValueRead ReadValue(ColourReader& r, std::uint8_t& value, std::string& token, int& tokenLine) {
  int c = Next(r);
  while (c != kEnd && c <= ' ') c = Next(r);
  if (c == kEnd) return ValueRead::kEnded;

  tokenLine = r.line;
  token.clear();
  unsigned number = 0;
  int digits = 0;
  bool negative = false;
  bool hex = false;
  bool valid = true;
  bool first = true;
  for (; c != kEnd && c > ' '; c = Next(r), first = false) {
    if (token.size() < kKeptTokenBytes) token.push_back(static_cast<char>(c));
    if (!valid) continue;
    if (first && c == '$') {
      hex = true;
    } else if (first && (c == '+' || c == '-')) {
      negative = c == '-';
    } else if (hex && HexDigit(c) >= 0) {
      number = (number * 16 + static_cast<unsigned>(HexDigit(c))) & 0xFF;
      ++digits;
    } else if (!hex && c >= '0' && c <= '9') {
      number = (number * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
      ++digits;
    } else {
      valid = false;
    }
  }
  r.pushedBack = c;  // the character that ended the token is the next one read
  if (!valid || digits == 0) return ValueRead::kNotANumber;
  value = static_cast<std::uint8_t>(negative ? (256 - number) & 0xFF : number);
  return ValueRead::kValue;
}

// Up to and including the line end the reader stands on.
void SkipRestOfLine(ColourReader& r) {
  int c = 0;
  do {
    c = Next(r);
  } while (c != kEnd && c != kLineEnd);
}

void WriteOut(std::string_view s) { PlatformPrint(s); }

void UseDefaultsFrom(int slot) {
  for (int i = slot; i < kColourSlots; ++i) ColourTable[i] = kDefaultColours[i];
}

void ReportBadLine(int line, std::string_view what) {
  WriteOut(std::string(ColourFileName.View()) + " line " + std::to_string(line) + ": " +
           std::string(what) + ", using defaults for the rest\n");
}

}  // namespace

std::uint8_t DefaultColour(int slot) { return kDefaultColours[slot - 1]; }

bool OpenColourFile() {
  ColourFileOpen = false;
  UnreadableReason.clear();
  const std::string name = ColourFileName.Str();
  if (name.empty()) return false;
  std::string reason;
  switch (ReadRegularFile(name, kColourFileLimit, ColourFileText, reason)) {
    case FileRead::kRead:
    case FileRead::kTooLong:
      ColourFileOpen = true;
      break;
    case FileRead::kCannotRead:
      UnreadableReason = reason;
      break;
    case FileRead::kNoFile:
    case FileRead::kNotRegular:
      break;
  }
  return ColourFileOpen;
}

void ReadColourFile() {
  if (!ColourFileOpen) return;
  ReadColourValues(ColourFileText);
  ColourFileText.clear();
  ColourFileOpen = false;
}

void ReadColourValues(std::string_view text) {
  ColourReader r;
  r.text = text;
  std::string token;
  int slot = 0;
  for (int line = 0; line < kLines && slot < kColourSlots; ++line) {
    for (int k = 0; k < kValuesOnLine[line] && slot < kColourSlots; ++k) {
      std::uint8_t value = 0;
      int tokenLine = r.line;
      const ValueRead got = ReadValue(r, value, token, tokenLine);
      if (got == ValueRead::kValue) {
        ColourTable[slot++] = value;
        continue;
      }
      if (got == ValueRead::kEnded) {
        WriteOut(std::string(ColourFileName.View()) + " ended after " + std::to_string(slot) +
                 " of 40 values, using defaults for the rest\n");
      } else {
        ReportBadLine(tokenLine, "\"" + EchoText(token) + "\" is not a number");
      }
      UseDefaultsFrom(slot);
      slot = kColourSlots;
    }
    SkipRestOfLine(r);
  }
}

void SetDefaultColours() {
  WriteOut("NO (" + ColourFileName.Str() + ") file found !\n");
  WriteOut("Using D E F A U L T  Values !\n");
  UseDefaultsFrom(0);
}

void LoadColourFile() {
  if (OpenColourFile()) {
    ReadColourFile();
  } else if (!UnreadableReason.empty()) {
    WriteOut(ColourFileName.Str() + " cannot be read: " + UnreadableReason + ", using defaults\n");
    UseDefaultsFrom(0);
  } else {
    SetDefaultColours();
  }
}

void ReportMouse() {
  WriteOut(MouseInstalled() ? "Microsoft Mouse INSTALLERAD !" : "Microsoft Mouse EJ installerad !");
}

void ReportGraphError(std::string_view item, std::string_view reason) {
  WriteOut(std::string(item) + ": " + std::string(reason) + "\n");
  PlatformQuit(1);
}

// Ctrl+C stays with the terminal while the screen opens: there is no break
// check to switch off, and nothing to register, the driver and the six fonts
// being part of the program.
void StartGraphics() {
  std::string reason;
  if (!PlatformOpenGraphics(reason)) ReportGraphError("Graphics init error", reason);
  GraphMode = static_cast<std::int16_t>(GetGraphMode());
  MaxX = static_cast<std::int16_t>(GetMaxX());
  MaxY = static_cast<std::int16_t>(GetMaxY());
}

void GraphicsStartup() {
  LoadColourFile();
  ReportMouse();
  StartGraphics();
  SetMouseXRange(1, static_cast<std::int16_t>(GetMaxX() - 5));
  SetMouseYRange(1, static_cast<std::int16_t>(GetMaxY() - 5));
  SetColor(15);
  SetBkColor(0);
  ClearDevice();
}

void BindScreenValues() {
  BindInt16("GraphMode", &GraphMode);
  BindInt16("MaxX", &MaxX);
  BindInt16("MaxY", &MaxY);
}

void BindColourTableValue() { BindByteArray("ColourTable", ColourTable, kColourSlots); }
