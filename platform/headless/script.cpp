/*
 * Turns the text of a headless script into a flat list of steps, stopping at the first faulty
 * line, so that syntax errors show before any step runs. ReadScriptFile fetches the text;
 * ParseScript cuts it into lines and words and picks each line's parser from the command table. A
 * parser that accepts its line appends one step to the Script, with any strings copied into the
 * script's shared texts; otherwise it only fills the error. What depends on the running program,
 * such as whether a named button is on the screen or a file can be written, comes out later, when
 * headless.cpp plays the step.
 */
#include "platform/headless/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/files/read_file.h"
#include "platform/headless/state_table.h"
#include "platform/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/echo_text.h"

// A script of 16 MiB may hold over three million steps.
static_assert(sizeof(ScriptCommand) == 16);

namespace {

using Words = std::vector<std::string_view>;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks count as one separator, and a line of blanks gives no words. The words are views
// into line, not copies: ParseScript relies on that when it works out from the first word's
// address where the rest of the line begins.
Words SplitWords(std::string_view line) {
  Words words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string Quoted(std::string_view s) { return "\"" + EchoText(s) + "\""; }

// The whole text must be the number: "12a" stops short of the end and is refused, as are a leading
// blank and a leading plus sign. The type of value sets the range, since from_chars reports an
// overflow as an error and then leaves value unchanged.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseCoordinate(std::string_view text, std::int16_t& value, std::string& error) {
  if (!ParseNumber(text, value)) {
    error = Quoted(text) + " is not a coordinate (a whole number from -32768 to 32767)";
    return false;
  }
  return true;
}

// What one line hands to its command's parser.
struct Line {
  int number = 0;
  Words words;            // words[0] is the command
  std::string_view rest;  // everything after the command and one blank
};

// Reads words 1 and 2, so callers check the word count first. Y passes through a local because
// ParseCoordinate fills a std::int16_t, the type that sets the accepted range.
bool ParseCoordinates(const Line& line, ScriptCommand& c, std::string& error) {
  std::int16_t y = 0;
  if (!ParseCoordinate(line.words[1], c.x, error) || !ParseCoordinate(line.words[2], y, error))
    return false;
  c.y = y;
  return true;
}

using CommandParser = bool (*)(const Line& line, Script& out, std::string& error);

// The line number travels with the step so that a failure while the script runs can still name its
// line.
ScriptCommand Make(ScriptOp op, const Line& line) {
  ScriptCommand c;
  c.op = op;
  c.line = line.number;
  return c;
}

// A step whose text goes into the script's texts.
void AddWithText(Script& out, ScriptCommand c, std::string_view text) {
  // The offset must be taken before the append, as it is the old end of texts. An offset is kept
  // rather than a view because later appends may move the characters.
  c.textAt = static_cast<std::uint32_t>(out.texts.size());
  c.textLength = static_cast<std::uint32_t>(text.size());
  out.texts.append(text);
  out.commands.push_back(c);
}

bool ParseMouse(const Line& line, Script& out, std::string& error) {
  if (line.words.size() != 3) {
    error = "mouse takes X Y";
    return false;
  }
  ScriptCommand c = Make(ScriptOp::kMouse, line);
  if (!ParseCoordinates(line, c, error)) return false;
  out.commands.push_back(c);
  return true;
}

struct ButtonName {
  const char* name;
  int mask;
};
// The masks are bits, 1 for left and 2 for right, so both is 1 + 2 = 3. ParseClick uses the same
// values.
constexpr ButtonName kButtons[] = {{"left", 1}, {"right", 2}, {"both", 3}};

bool ParsePress(const Line& line, Script& out, std::string& error) {
  if (line.words.size() != 2) {
    error = "press takes left, right or both";
    return false;
  }
  for (const ButtonName& b : kButtons) {
    if (line.words[1] == b.name) {
      ScriptCommand c = Make(ScriptOp::kPress, line);
      c.buttons = static_cast<std::uint8_t>(b.mask);
      out.commands.push_back(c);
      return true;
    }
  }
  error = Quoted(line.words[1]) + " is not a button (left, right or both)";
  return false;
}

// Shared by the commands that stand alone; the message takes the command's name from the line
// itself.
bool ParseNoArguments(const Line& line, ScriptOp op, Script& out, std::string& error) {
  if (line.words.size() != 1) {
    error = std::string(line.words[0]) + " takes no arguments";
    return false;
  }
  out.commands.push_back(Make(op, line));
  return true;
}

bool ParseRelease(const Line& line, Script& out, std::string& error) {
  return ParseNoArguments(line, ScriptOp::kRelease, out, error);
}

bool ParseQuit(const Line& line, Script& out, std::string& error) {
  return ParseNoArguments(line, ScriptOp::kQuit, out, error);
}

// A button's name: capital letters, digits and + - /, beginning with a
// letter (so that it is never taken for X).
bool IsButtonName(std::string_view word) {
  if (word.empty() || word[0] < 'A' || word[0] > 'Z') return false;
  return std::all_of(word.begin(), word.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' ||
           ch == '/';
  });
}

// The named form is tried first. "click OK right" has three words, as "click 10 20" has, but OK
// passes IsButtonName and 10 does not, so the second falls through to the coordinates. "click 10
// right" falls through too and is refused because right is not a coordinate. Only the form of a
// name is checked here; HeadlessTick looks the button up when the click is played.
bool ParseClick(const Line& line, Script& out, std::string& error) {
  const std::size_t n = line.words.size();
  if ((n == 2 || (n == 3 && line.words[2] == "right")) && IsButtonName(line.words[1])) {
    ScriptCommand c = Make(ScriptOp::kClickNamed, line);
    c.buttons = n == 3 ? 2 : 1;
    AddWithText(out, c, line.words[1]);
    return true;
  }
  if ((n != 3 && n != 4) || (n == 4 && line.words[3] != "right")) {
    error = "click takes X Y, X Y right, NAME or NAME right";
    return false;
  }
  ScriptCommand c = Make(ScriptOp::kClick, line);
  if (!ParseCoordinates(line, c, error)) return false;
  c.buttons = n == 4 ? 2 : 1;
  out.commands.push_back(c);
  return true;
}

bool ParseWait(const Line& line, Script& out, std::string& error) {
  int ticks = 0;
  if (line.words.size() != 2) {
    error = "wait takes N, a number of ticks";
    return false;
  }
  // At least 1, because HeadlessTick counts the tick in which the wait begins: wait 3 sits out two
  // more ticks after it, wait 1 none.
  if (!ParseNumber(line.words[1], ticks) || ticks < 1) {
    error =
        Quoted(line.words[1]) + " is not a number of ticks (a whole number from 1 to 2147483647)";
    return false;
  }
  ScriptCommand c = Make(ScriptOp::kWait, line);
  c.ticks = ticks;
  out.commands.push_back(c);
  return true;
}

// Bytes of the UTF-8 sequence a lead byte starts (1 for a stray byte, which
// the conversion then refuses).
std::size_t Utf8Length(unsigned char lead) {
  // Tested from the highest bound down, so the first match decides: 0xE2 is below 0xF0 but not
  // below 0xE0 and gives 3.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Why one character of a `type` text cannot be typed: not UTF-8, or a
// character that code page 437 lacks.
std::string TypeFault(std::string_view ch) {
  const auto lead = static_cast<unsigned char>(ch[0]);
  const std::size_t length = ch.size();
  // ParseType cuts a character short where the line ends, so a lead byte of 0xC3 at the very end
  // arrives with length 1 instead of 2 and is reported here.
  if (length < 2 || length != Utf8Length(lead)) return "the text is not valid UTF-8";
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(ch[k]) & 0xC0) != 0x80) return "the text is not valid UTF-8";
  }
  return Quoted(ch) + " has no code page 437 form";
}

// Works on the rest of the line, not on its words, so that blanks in the text are typed as they
// stand: after "type" one blank separates and a second one is already text. Each character must
// become exactly one code; é, two bytes in UTF-8, becomes the single code 130.
bool ParseType(const Line& line, Script& out, std::string& error) {
  if (line.rest.empty()) {
    error = "type takes a text";
    return false;
  }
  std::string keys;
  // One character at a time, so that a fault names the character.
  for (std::size_t i = 0; i < line.rest.size();) {
    // Capped at what is left of the line, so that i never passes its end.
    const std::size_t length =
        std::min(Utf8Length(static_cast<unsigned char>(line.rest[i])), line.rest.size() - i);
    const std::string_view ch = line.rest.substr(i, length);
    std::string code;
    if (!Utf8ToCp437(ch, code) || code.size() != 1) {
      error = TypeFault(ch);
      return false;
    }
    // Code 0 would read as the start of an extended key.
    if (code[0] == '\0') {
      error = "the text holds a NUL character";
      return false;
    }
    keys += code;
    i += length;
  }
  AddWithText(out, Make(ScriptOp::kKeys, line), keys);
  return true;
}

// A key is sent either as one code or, when code is 0, as two: the 0 and then the scan code.
struct KeyName {
  const char* name;
  std::uint8_t code;  // 0 for none
  std::uint8_t scan;  // extended keys: the scan code after the 0
};
constexpr KeyName kKeys[] = {
    {"enter", kEnterKey, 0}, {"backspace", kBackspaceKey, 0},
    {"escape", 27, 0},       {"tab", 9, 0},
    {"up", 0, 72},           {"down", 0, 80},
    {"left", 0, 75},         {"right", 0, 77},
    {"home", 0, 71},         {"end", 0, 79},
    {"f1", 0, 59},           {"f2", 0, 60},
    {"f3", 0, 61},           {"f4", 0, 62},
    {"f5", 0, 63},           {"f6", 0, 64},
    {"f7", 0, 65},           {"f8", 0, 66},
    {"f9", 0, 67},           {"f10", 0, 68},
};

bool ParseKey(const Line& line, Script& out, std::string& error) {
  if (line.words.size() != 2) {
    error =
        "key takes NAME: enter, backspace, escape, tab, "
        "up, down, left, right, home, end, f1 ... f10";
    return false;
  }
  for (const KeyName& k : kKeys) {
    if (line.words[1] == k.name) {
      const char codes[] = {static_cast<char>(k.code), static_cast<char>(k.scan)};
      // The length is given explicitly because an extended key begins with a zero byte, which
      // would end a C string: up is stored as 0, 72, while tab is the single byte 9. AddWithText
      // copies the bytes, so the local array may go.
      AddWithText(out, Make(ScriptOp::kKeys, line), std::string_view(codes, k.code != 0 ? 1 : 2));
      return true;
    }
  }
  error = "unknown key " + Quoted(line.words[1]);
  return false;
}

bool ParseClock(const Line& line, Script& out, std::string& error) {
  if (line.words.size() != 2) {
    error = "clock takes HH:MM";
    return false;
  }
  const std::string_view t = line.words[1];
  const std::size_t colon = t.find(':');
  ScriptCommand c = Make(ScriptOp::kClock, line);
  // The order matters: the position of the colon is checked before it is used in arithmetic, and
  // the ranges are tested only once both numbers are read. The hour may have one digit but the
  // minute part needs two characters: "9:05" gives x = 9 and y = 5, "9:5" is refused.
  const bool good = colon != std::string_view::npos && colon >= 1 && colon <= 2 &&
                    t.size() - colon - 1 == 2 && ParseNumber(t.substr(0, colon), c.x) &&
                    ParseNumber(t.substr(colon + 1), c.y) && c.x >= 0 && c.x <= 23 && c.y >= 0 &&
                    c.y <= 59;
  if (!good) {
    error = Quoted(t) + " is not a time of day (HH:MM, 00:00 to 23:59)";
    return false;
  }
  out.commands.push_back(c);
  return true;
}

// The path is one word, so it cannot hold a blank. It is stored as written; the start directory is
// put before a relative one only when the step runs.
bool ParseFileCommand(const Line& line, ScriptOp op, Script& out, std::string& error) {
  if (line.words.size() != 2) {
    error = std::string(line.words[0]) + " takes FILE (one word)";
    return false;
  }
  AddWithText(out, Make(op, line), line.words[1]);
  return true;
}

bool ParseShot(const Line& line, Script& out, std::string& error) {
  return ParseFileCommand(line, ScriptOp::kShot, out, error);
}

bool ParseState(const Line& line, Script& out, std::string& error) {
  return ParseFileCommand(line, ScriptOp::kState, out, error);
}

bool ParseLog(const Line& line, Script& out, std::string& error) {
  return ParseFileCommand(line, ScriptOp::kLog, out, error);
}

bool IsNumber(std::string_view text) {
  double value = 0;
  // from_chars also reads "inf" and "nan" as doubles, hence the test for a finite value.
  return ParseNumber(text, value) && std::isfinite(value);
}

// The number is parsed only to check its form. The step keeps the text itself, which SetStateValue
// receives when the step runs and may still refuse.
bool ParseSet(const Line& line, Script& out, std::string& error) {
  if (line.words.size() != 3) {
    error = "set takes NAME VALUE";
    return false;
  }
  // The bindings exist before the script is read: the program's own list.
  if (!StateValueSettable(line.words[1])) {
    error = Quoted(line.words[1]) + " is not a value set may write";
    return false;
  }
  const std::string_view value = line.words[2];
  if (value != "true" && value != "false" && !IsNumber(value)) {
    error = Quoted(value) + " is not a number, true or false";
    return false;
  }
  ScriptCommand c = Make(ScriptOp::kSet, line);
  // Name and value are stored joined with no separator, so the length of the name in x is the only
  // mark of where to cut: a six-letter name with the value 42 is stored as eight characters with x
  // = 6.
  c.x = static_cast<std::int16_t>(line.words[1].size());  // a bound name is short
  AddWithText(out, c, std::string(line.words[1]) + std::string(value));
  return true;
}

struct CommandEntry {
  const char* word;
  CommandParser parse;
};
// Words match exactly, lower case included. A new command needs its entry here and also its
// handling in headless.cpp, in RunCommand or HeadlessTick.
constexpr CommandEntry kCommands[] = {
    {"mouse", ParseMouse}, {"press", ParsePress}, {"release", ParseRelease}, {"click", ParseClick},
    {"wait", ParseWait},   {"type", ParseType},   {"key", ParseKey},         {"clock", ParseClock},
    {"shot", ParseShot},   {"state", ParseState}, {"log", ParseLog},         {"set", ParseSet},
    {"quit", ParseQuit},
};

// The lines that hold a command: neither blank nor a comment.
std::size_t CommandLines(std::string_view text) {
  std::size_t count = 0;
  bool lineStart = true, counted = false;
  for (char c : text) {
    if (c == '\n') {
      lineStart = true;
      counted = false;
    } else if (lineStart && !IsBlank(c) && c != '\r') {
      lineStart = false;
      if (c != '#' && !counted) ++count;
      counted = true;
    }
  }
  return count;
}

}  // namespace

// On failure script still holds the steps before the bad line, so a caller must not run it. On
// success it no longer needs text, since every string a step uses has been copied.
bool ParseScript(std::string_view text, Script& script, std::string& error) {
  script = Script{};
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
  // One step per command line, reserved exactly: growing by doubling would
  // hold up to three times the steps for a moment.
  script.commands.reserve(CommandLines(text));
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a final newline end is npos, and substr then takes all that is left, so the last
    // line is read as well.
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // SplitWords does not treat a carriage return as a blank; left in place, it would cling to the
    // last word and "quit" would be an unknown command.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line;
    line.number = number;
    line.words = SplitWords(raw);
    // The number was raised before this skip, so blank lines and comments count and messages agree
    // with an editor's line numbers.
    if (line.words.empty() || line.words[0][0] == '#') continue;
    // The index in raw just past the command word, leading blanks included. For "  type hi" the
    // word starts at 2 and is 4 long, so after is 6, the blank there is dropped and rest is "hi".
    // A command that ends its line leaves rest empty.
    const std::size_t after =
        static_cast<std::size_t>(line.words[0].data() - raw.data()) + line.words[0].size();
    if (after < raw.size()) line.rest = raw.substr(after + 1);
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& e : kCommands) {
      if (line.words[0] == e.word) entry = &e;
    }
    std::string what;
    if (entry == nullptr) what = "unknown command " + Quoted(line.words[0]);
    if (entry == nullptr || !entry->parse(line, script, what)) {
      // The parsers report only the fault; the line number is put before it here, for all of them
      // alike.
      error = "script line " + std::to_string(number) + ": " + what;
      return false;
    }
  }
  return true;
}

// For a missing or unreadable file the reason stays as ReadRegularFile left it; the other two
// failures get their wording here. Any failure empties text, so no part of a file is taken for a
// script.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& reason) {
  switch (ReadRegularFile(path, kScriptLimit, text, reason)) {
    case FileRead::kRead:
      return true;
    case FileRead::kTooLong:
      reason = "longer than 16 MiB";
      break;
    case FileRead::kNotRegular:
      reason = "not a regular file";
      break;
    case FileRead::kNoFile:
    case FileRead::kCannotRead:
      break;
  }
  text.clear();
  return false;
}
