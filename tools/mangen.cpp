// mangen: turns the manual's one source into the man page and the text of
// --help at build time, so that the two never disagree.
//
//   mangen <korvidaz.txt> <version> <korvidaz.1> <help_text.cpp>
//
// The source format is described at the top of docs/korvidaz.txt. A fault in
// the source (a non-ASCII byte, an unclosed *bold* or _italic_, text before
// the first heading, no SYNOPSIS or OPTIONS) ends the run with the line
// number and exit code 1. Each output is written under a temporary name and
// renamed only when complete, so a failed run leaves no partial file behind.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/read_file.h"
#include "platform/files/write_file.h"

namespace {

// The manual is a few pages; more than this is not it.
constexpr std::size_t kLongestSource = 1024 * 1024;
constexpr int kTextWidth = 79;
constexpr int kIndent = 2;          // paragraphs and terms
constexpr int kTermColumn = 18;     // a term's description
constexpr int kVerbatimIndent = 6;  // example lines

enum class Kind { kTerm, kText, kVerbatim, kBlank };

struct Line {
  Kind kind;
  std::string text;
  int number;
};

struct Section {
  std::string name;
  std::vector<Line> lines;
};

bool Fail(const std::string& message) {
  std::fprintf(stderr, "mangen: %s\n", message.c_str());
  return false;
}

bool ReadSource(const std::string& path, std::vector<Section>& sections) {
  std::string all, reason;
  switch (ReadRegularFile(path, kLongestSource, all, reason)) {
    case FileRead::kRead:
      break;
    case FileRead::kTooLong:
      return Fail("cannot read " + path + ": longer than 1 MiB");
    case FileRead::kNotRegular:
      return Fail("cannot read " + path + ": not a regular file");
    case FileRead::kNoFile:
    case FileRead::kCannotRead:
      return Fail("cannot read " + path + ": " + reason);
  }

  int number = 0;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string text = all.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    for (unsigned char c : text) {
      if (c < 32 || c > 126) return Fail(where + "only printable ASCII is allowed");
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text[0] == '#') continue;
    Line line{Kind::kText, text, number};
    if (text.empty()) {
      line.kind = Kind::kBlank;
    } else if (text.rfind("= ", 0) == 0) {
      sections.push_back({text.substr(2), {}});
      continue;
    } else if (text.rfind(": ", 0) == 0) {
      line = {Kind::kTerm, text.substr(2), number};
    } else if (text[0] == '|') {
      line = {Kind::kVerbatim, text.size() > 2 ? text.substr(2) : "", number};
    }
    if (sections.empty()) {
      if (line.kind == Kind::kBlank) continue;
      return Fail(where + "text before the first heading");
    }
    sections.back().lines.push_back(line);
  }
  return true;
}

// The markup of one line: *bold* and _italic_, neither nested nor left open.
// Inside *bold* an underscore is a letter (*SDL_VIDEODRIVER*).
struct Span {
  char style;  // 0, '*' or '_'
  std::string text;
};

bool Spans(const std::string& text, std::vector<Span>& spans, std::string& error) {
  spans.assign(1, Span{0, ""});
  for (char c : text) {
    const char open = spans.back().style;
    const bool marker = c == '*' || (c == '_' && open != '*');
    if (!marker) {
      spans.back().text += c;
    } else if (open == 0) {
      spans.push_back({c, ""});
    } else if (open == c) {
      spans.push_back({0, ""});
    } else {
      error = "* inside _italic_";
      return false;
    }
  }
  if (spans.back().style != 0) {
    error = std::string("unclosed ") + spans.back().style;
    return false;
  }
  return true;
}

bool CheckMarkup(const Line& line, const std::string& path) {
  std::vector<Span> spans;
  std::string error;
  if (Spans(line.text, spans, error)) return true;
  return Fail(path + ":" + std::to_string(line.number) + ": " + error);
}

std::string Plain(const std::string& text) {
  std::vector<Span> spans;
  std::string error, out;
  Spans(text, spans, error);  // checked before
  for (const Span& span : spans) out += span.text;
  return out;
}

std::string RoffEscaped(const std::string& text, bool markup) {
  std::string out;
  for (char c : text) {
    if (markup && c == '~') {
      out += "\\ ";
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Roff(const std::string& text, bool markup) {
  std::string out;
  if (!markup) {
    out = RoffEscaped(text, false);
  } else {
    std::vector<Span> spans;
    std::string error;
    Spans(text, spans, error);  // checked before
    for (const Span& span : spans) {
      if (span.text.empty()) continue;
      const char* font = span.style == '*' ? "\\fB" : span.style == '_' ? "\\fI" : "";
      out += font + RoffEscaped(span.text, true) + (span.style != 0 ? "\\fR" : "");
    }
  }
  // A line starting with . or ' would be a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Fills words into lines of kTextWidth, the first starting at column
// `column` (text already on it up to there), the rest at `indent`.
std::string Fill(const std::string& words, int column, int indent) {
  std::string out;
  int at = column;
  bool first = true;
  std::size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && words[i] == ' ') ++i;
    std::size_t j = i;
    while (j < words.size() && words[j] != ' ') ++j;
    if (j == i) break;
    const std::string word = words.substr(i, j - i);
    i = j;
    const int length = static_cast<int>(word.size());
    if (!first && at + 1 + length > kTextWidth) {
      out += "\n" + std::string(indent, ' ');
      at = indent;
      first = true;
    }
    if (!first) {
      out += ' ';
      ++at;
    }
    out += word;
    at += length;
    first = false;
  }
  return out + "\n";
}

// One section's body as terminal text: paragraphs at kIndent, terms at kIndent
// with their description at kTermColumn, examples at kVerbatimIndent.
std::string TextBody(const Section& section) {
  std::string out;
  std::size_t i = 0;
  const std::vector<Line>& lines = section.lines;
  while (i < lines.size()) {
    const Line& line = lines[i];
    if (line.kind == Kind::kBlank) {
      out += "\n";
      ++i;
    } else if (line.kind == Kind::kVerbatim) {
      out += std::string(kVerbatimIndent, ' ') + line.text + "\n";
      ++i;
    } else {
      std::string words;
      std::string lead(kIndent, ' ');
      int column = kIndent, indent = kIndent;
      if (line.kind == Kind::kTerm) {
        lead += Plain(line.text);
        indent = kTermColumn;
        column = static_cast<int>(lead.size());
        if (column + 2 <= kTermColumn) {
          lead += std::string(kTermColumn - column, ' ');
        } else {
          lead += "\n" + std::string(kTermColumn, ' ');
        }
        column = kTermColumn;
        ++i;
      }
      while (i < lines.size() && lines[i].kind == Kind::kText)
        words += " " + Plain(lines[i++].text);
      std::string filled = Fill(words, column, indent);
      std::replace(filled.begin(), filled.end(), '~', ' ');
      out += lead + filled;
    }
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out;
}

std::string RoffBody(const Section& section) {
  std::string out;
  bool atStart = true, verbatim = false;
  for (const Line& line : section.lines) {
    if (verbatim && line.kind != Kind::kVerbatim) {
      out += ".fi\n.RE\n";
      verbatim = false;
    }
    switch (line.kind) {
      case Kind::kBlank:
        if (!atStart) out += ".PP\n";
        atStart = true;
        continue;
      case Kind::kTerm:
        out += ".TP\n" + Roff(line.text, true) + "\n";
        break;
      case Kind::kText:
        out += Roff(line.text, true) + "\n";
        break;
      case Kind::kVerbatim:
        if (!verbatim) out += ".RS 4\n.nf\n";
        verbatim = true;
        out += Roff(line.text, false) + "\n";
        break;
    }
    atStart = false;
  }
  if (verbatim) out += ".fi\n.RE\n";
  // A paragraph break right before the next heading adds nothing.
  while (out.size() >= 4 && out.compare(out.size() - 4, 4, ".PP\n") == 0)
    out.resize(out.size() - 4);
  return out;
}

std::string CString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n\"\n    \"";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::string error;
  return WriteBytesToFile(path, text, error) || Fail("cannot write " + path + ": " + error);
}

const Section* Find(const std::vector<Section>& sections, const std::string& name) {
  for (const Section& s : sections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: mangen <source.txt> <version> <page.1> <help_text.cpp>\n");
    return 1;
  }
  const std::string source = argv[1], version = argv[2];
  std::vector<Section> sections;
  if (!ReadSource(source, sections)) return 1;
  for (const Section& s : sections) {
    for (const Line& line : s.lines) {
      if (line.kind != Kind::kVerbatim && !CheckMarkup(line, source)) return 1;
    }
  }
  const Section* synopsis = Find(sections, "SYNOPSIS");
  const Section* options = Find(sections, "OPTIONS");
  if (synopsis == nullptr || synopsis->lines.empty() || options == nullptr) {
    Fail(source + ": needs a SYNOPSIS line and an OPTIONS section");
    return 1;
  }

  std::string page = ".\\\" Generated by tools/mangen from docs/korvidaz.txt; edit that file.\n";
  page += ".TH KORVIDAZ 1 \"\" \"korvidaz " + version + "\" \"User Commands\"\n";
  std::string help;
  for (const Section& s : sections) {
    page += ".SH " + s.name + "\n" + RoffBody(s);
    if (&s == synopsis || s.name == "NAME") continue;
    help += "\n" + s.name + "\n" + TextBody(s);
  }

  std::string code = "// Generated by tools/mangen from docs/korvidaz.txt; edit that file.\n";
  code += "#include \"platform/help_text.h\"\n\n";
  code +=
      "const char kUsageLine[] = " + CString("usage: " + Plain(synopsis->lines[0].text) + "\n") +
      ";\n";
  code += "const char kOptionsText[] =\n    " + CString(TextBody(*options)) + ";\n";
  code += "const char kHelpText[] =\n    " + CString(help) + ";\n";
  return WriteWhole(argv[3], page) && WriteWhole(argv[4], code) ? 0 : 1;
}
