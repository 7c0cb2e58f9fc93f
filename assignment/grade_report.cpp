/*
 * Turns the graded rows of one assignment into what the teacher and the students read: a CSV
 * table, an HTML report with drawings, and a feedback text per student. WriteGradeOutputs drives
 * it, building each output as one string in memory before writing it. GoalLines and TaskLines give
 * the lines that the feedback and the report are built from, in the language in force when they
 * are called. The program's texts are shared state, so FeedbackText and ReportHtml switch them to
 * the assignment's language first and put them back on return. Those texts are CP437 and the
 * outputs UTF-8, so they are converted on the way out.
 */
#include "assignment/grade_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/texts.h"
#include "ui/files.h"
#include "ui/services.h"

namespace {

// The text itself is the printf format, so it may hold one conversion at most, and that for a
// double.
template <int N>
std::string Format(const Text<N>& format, double value) {
  char buffer[256];
  // The view is copied into a string because snprintf needs a terminating zero. A result longer
  // than 255 characters is cut.
  std::snprintf(buffer, sizeof buffer, std::string(format.View()).c_str(), value);
  return buffer;
}

template <int N>
std::string Str(const Text<N>& text) {
  return std::string(text.View());
}

// The goal and figure texts go through Format and take one number each; the advice goes through
// Str and is used as it stands. Pointers are kept, so a lookup reads whatever the text holds at
// that moment, also after a change of language.
struct GoalTexts {
  const Text<60>* goal;
  const Text<40>* figure;
  const Text<78>* advice;
};
// In GoalKind's order.
const GoalTexts kGoalTexts[kGoalKinds] = {
    {&TxtGoalRiseTime, &TxtFigureRiseTime, &TxtAdviceRiseTime},
    {&TxtGoalOvershoot, &TxtFigureOvershoot, &TxtAdviceOvershoot},
    {&TxtGoalSettling, &TxtFigureSettling, &TxtAdviceSettling},
    {&TxtGoalOffset, &TxtFigureOffset, &TxtAdviceOffset},
    {&TxtGoalIae, &TxtFigureIae, &TxtAdviceIae},
    {&TxtGoalPeak, &TxtFigurePeak, &TxtAdvicePeak},
    {&TxtGoalRecovery, &TxtFigureRecovery, &TxtAdviceRecovery},
};

// The kind's number is the index, so a new GoalKind needs its row at the same place in the table.
const GoalTexts& TextsOf(GoalKind kind) { return kGoalTexts[static_cast<int>(kind)]; }

// The assignment's language for the duration of a call, the program's after.
struct LanguageFor {
  // Read in the initialiser list, before the body refills the texts, so the destructor knows which
  // language to return to.
  TextLanguage before;
  explicit LanguageFor(const Assignment& a) : before(Language) {
    a.swedish ? FillSwedishTexts() : FillEnglishTexts();
  }
  ~LanguageFor() { before == TextLanguage::kSwedish ? FillSwedishTexts() : FillEnglishTexts(); }
};

// For the program's texts and the lines built from them. Student names and the assignment's own
// title are written without it, since a second conversion would garble any letter beyond ASCII.
std::string Utf8(std::string_view cp437) { return Cp437ToUtf8(cp437); }

// RFC 4180: a field with a comma, a quote or a line end is quoted, its
// quotes doubled.
std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  // For example, the field 5" pipe becomes "5"" pipe".
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Rounds to the given number of decimals: 12.345 with 1 gives 12.3. The decimal mark is the C
// locale's, and both the CSV columns and the SVG coordinates count on a point.
std::string Fixed(double value, int decimals) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// Works byte by byte in one pass, so an ampersand it writes is not escaped again, and the bytes of
// a UTF-8 letter go through unchanged. Quotes are escaped too, which lets the result stand in an
// attribute.
std::string Html(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The goal's figure as the CSV holds it; empty when the response gives none.
std::string CsvFigure(const ResponseFigures& f, GoalKind kind, int decimals) {
  double value = 0.0;
  return GoalFigure(f, kind, value) ? Fixed(value, decimals) : "";
}

// Level and setpoint against the band, w x h pixels.
std::string Thumbnail(const GradeRow& row, int w, int h) {
  const ResponseTrace& t = row.trace;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                    "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) +
                    " " + std::to_string(h) + "\">";
  // An empty trace gives an empty picture; the range below starts from the first sample and needs
  // one.
  if (t.level.empty()) return svg + "</svg>";
  int low = t.level[0], high = t.level[0];
  // The setpoint is read at the level's indices, so it must hold at least as many samples.
  for (std::size_t i = 0; i < t.level.size(); ++i) {
    low = std::min({low, static_cast<int>(t.level[i]), static_cast<int>(t.setpoint[i])});
    high = std::max({high, static_cast<int>(t.level[i]), static_cast<int>(t.setpoint[i])});
  }
  // The margin is a tenth of the range but at least 3 counts (1 %), so a flat trace still has a
  // height to divide by. A range of 150 to 180 counts gives a margin of 3 and an axis from 147 to
  // 183.
  const double pad = std::max(3.0, (high - low) * 0.1);
  const double bottom = low - pad, top = high + pad;
  // SVG's y grows downwards, hence the subtraction from h: on an axis from 147 to 183 and with h =
  // 90, 165 counts land at 45 and 183 at 0.
  auto y = [&](double counts) { return h - (counts - bottom) / (top - bottom) * h; };
  auto x = [&](std::size_t i) {
    // A single sample would make the divisor zero; it is put at the left edge.
    return t.level.size() < 2
               ? 0.0
               : static_cast<double>(i) * w / static_cast<double>(t.level.size() - 1);
  };
  // The figures are in percent and the trace in counts of a third of a percent: a setpoint of 50
  // with a band of 1 becomes 150 and 3, a strip from 147 to 153.
  const double sp = row.figures.setpoint * 3.0, band = row.figures.band * 3.0;
  // Drawn first so that the curves lie on top. The upper edge of the band has the smaller y, and a
  // height of at least 0.5 keeps a very narrow band visible.
  svg += "<rect x=\"0\" width=\"" + std::to_string(w) + "\" y=\"" + Fixed(y(sp + band), 1) +
         "\" height=\"" + Fixed(std::max(0.5, y(sp - band) - y(sp + band)), 1) +
         "\" fill=\"#cde8cd\"/>";
  auto line = [&](const std::vector<std::int16_t>& v, const char* colour, const char* width) {
    std::string points;
    for (std::size_t i = 0; i < v.size(); ++i) {
      points += Fixed(x(i), 1) + "," + Fixed(y(v[i]), 1) + " ";
    }
    return "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" +
           width + "\" points=\"" + points + "\"/>";
  };
  svg += line(t.setpoint, "#777", "1");
  svg += line(t.level, "#1040c0", "1.5");
  return svg + "</svg>";
}

// The values as dots on one axis, with the goal's limit as a line.
std::string Spread(const std::vector<double>& values, double limit, bool hasLimit,
                   const std::string& label) {
  const int w = 520, h = 60;
  double high = hasLimit ? limit : 0.0;
  for (const double v : values) high = std::max(high, v);
  // A tenth of headroom keeps the largest dot or the limit off the end of the axis. With nothing
  // above zero the axis runs to 1, so x never divides by zero.
  high = high <= 0.0 ? 1.0 : high * 1.1;
  std::string svg = "<figure><figcaption>" + Html(label) + "</figcaption>" +
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                    "\" height=\"" + std::to_string(h) + "\">" +
                    "<line x1=\"10\" y1=\"40\" x2=\"510\" y2=\"40\" stroke=\"#000\"/>";
  // The axis spans 500 pixels from x = 10. With a limit of 20 and no value above it, high is 22
  // and the limit's line stands at 464.5.
  auto x = [&](double v) { return 10.0 + v / high * 500.0; };
  if (hasLimit) {
    svg += "<line x1=\"" + Fixed(x(limit), 1) + "\" y1=\"5\" x2=\"" + Fixed(x(limit), 1) +
           "\" y2=\"45\" stroke=\"#c00000\" stroke-dasharray=\"4 2\"/>";
  }
  for (const double v : values) {
    // Half-transparent dots, so students with equal or close values show as a darker spot.
    svg += "<circle cx=\"" + Fixed(x(v), 1) +
           "\" cy=\"30\" r=\"4\" fill=\"#1040c0\" "
           "fill-opacity=\"0.5\"/>";
  }
  svg +=
      "<text x=\"10\" y=\"56\" font-size=\"10\">0</text><text x=\"480\" y=\"56\" "
      "font-size=\"10\">" +
      Fixed(high, 1) + "</text></svg></figure>";
  return svg;
}

// The first goal of the kind counts. found is set on both paths, so a caller can use the same
// variable for several lookups; the 0.0 returned without a goal is no limit.
double GoalLimit(const Assignment& a, GoalKind kind, bool& found) {
  for (const Goal& g : a.goals) {
    if (g.kind == kind) {
      found = true;
      return g.limit;
    }
  }
  found = false;
  return 0.0;
}

}  // namespace

// One line per goal in the assignment's order: the figure, the goal in brackets, then whether it
// was met. The lines stay in the program's CP437, and a caller writing a file converts them.
std::vector<std::string> GoalLines(const Assignment& a, const ResponseFigures& f) {
  std::vector<std::string> lines;
  const std::vector<bool> met = GoalsMet(a, f);
  for (std::size_t i = 0; i < a.goals.size(); ++i) {
    const Goal& g = a.goals[i];
    const GoalTexts& t = TextsOf(g.kind);
    double value = 0.0;
    // A response without this figure gets the text for not settled in place of a number; the
    // verdict still comes from GoalsMet.
    const std::string figure =
        GoalFigure(f, g.kind, value) ? Format(*t.figure, value) : Str(TxtFigureNotSettled);
    lines.push_back(figure + " (" + Format(*t.goal, g.limit) +
                    "): " + Str(met[i] ? TxtGoalMet : TxtGoalNotMet));
  }
  if (a.goals.empty()) lines.push_back(Str(TxtTaskNoGoals));
  return lines;
}

// Gives the title, the task, the goals and the hand-in line in that order, no line longer than
// width. ReportHtml relies on the title coming first.
std::vector<std::string> TaskLines(const Assignment& a, std::size_t width) {
  std::vector<std::string> lines;
  auto add = [&](std::string line) {
    // Longer lines wrap at a blank where there is one.
    while (line.size() > width) {
      // The search includes position width, as a blank there still leaves a piece of exactly width
      // characters. With width 10, "level tank one" is cut at the blank at 10 into "level tank"
      // and "one".
      std::size_t cut = line.rfind(' ', width);
      // Without a blank, or with only a leading one, the line is cut hard at width; a cut at 0
      // would never shorten it.
      if (cut == std::string::npos || cut == 0) cut = width;
      lines.push_back(line.substr(0, cut));
      // The blank at the cut is dropped, while a hard cut inside a word loses no character.
      line = line.substr(line[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(line);
  };
  // Converted before wrapping: in CP437 a character is one byte, so size() counts characters and a
  // cut cannot split one.
  add(Utf8ToCp437Lossy(a.title));
  add(a.kind == TaskKind::kDisturbance ? Str(TxtTaskDisturbance) : Format(TxtTaskStep, a.step));
  for (const Goal& g : a.goals) add("- " + Format(*TextsOf(g.kind).goal, g.limit));
  if (a.goals.empty()) add(Str(TxtTaskNoGoals));
  add(Str(TxtTaskHandIn) + Utf8ToCp437Lossy(a.handIn));
  return lines;
}

std::string GradesCsv(const Assignment& a, const std::vector<GradeRow>& rows) {
  std::string csv =
      "student,file,status,reason,rise_s,overshoot_pct,settling_s,offset_pct,iae_pct_s";
  // One column per goal, in the order the rows below follow. With two goals each line has 13
  // fields, whatever the row's status.
  for (const Goal& g : a.goals) csv += ",met_" + std::string(GoalName(g.kind));
  csv += ",met,goals\r\n";
  const bool disturbance = a.kind == TaskKind::kDisturbance;
  for (const GradeRow& r : rows) {
    const ResponseFigures& f = r.figures;
    csv += CsvField(r.student) + "," + CsvField(r.file) + "," + StatusWord(r.status) + "," +
           CsvField(r.reason);
    const bool graded = r.status == GradeStatus::kGraded;
    // A row that was not graded keeps its columns but leaves the figures empty, so they cannot be
    // taken for measured zeros.
    auto figure = [&](GoalKind kind, int decimals) {
      return graded ? CsvFigure(f, kind, decimals) : std::string();
    };
    csv += "," + figure(GoalKind::kRiseTime, 2);
    // The header is the same for both kinds of task: for a disturbance the overshoot column holds
    // the peak deviation and the settling column the recovery time.
    csv += "," + figure(disturbance ? GoalKind::kPeakDeviation : GoalKind::kOvershoot, 2);
    csv += "," + figure(disturbance ? GoalKind::kRecoveryTime : GoalKind::kSettlingTime, 2);
    csv += "," + figure(GoalKind::kOffset, 3);
    csv += "," + figure(GoalKind::kIae, 1);
    for (std::size_t i = 0; i < a.goals.size(); ++i) {
      csv += graded && i < r.met.size() && r.met[i] ? ",1" : ",0";
    }
    csv += "," + std::to_string(graded ? r.metCount : 0) + "," + std::to_string(a.goals.size()) +
           "\r\n";
  }
  return csv;
}

std::string FeedbackText(const Assignment& a, const GradeRow& row) {
  const LanguageFor language(a);
  std::string out = Utf8(Str(TxtFeedbackFor)) + row.student + "\n" + a.title + "\n\n";
  // Leaves before the goals are looked at, so a row that was not graded needs no entries in met.
  if (row.status != GradeStatus::kGraded) {
    return out + Utf8(Str(TxtFeedbackNotGraded)) + StatusWord(row.status) + ": " + row.reason +
           "\n";
  }
  // GoalLines works out the verdicts anew from the figures, while the count and the advice come
  // from the row; they agree as long as the row was filled from the same figures and assignment.
  for (const std::string& line : GoalLines(a, row.figures)) out += Utf8(line) + "\n";
  out += Utf8(Str(TxtGoalsMetCount)) + std::to_string(row.metCount) + " / " +
         std::to_string(a.goals.size()) + "\n\n";
  // Stays true for an assignment without goals, which then gets the closing text for all met.
  bool allMet = true;
  for (std::size_t i = 0; i < a.goals.size(); ++i) {
    if (row.met[i]) continue;
    allMet = false;
    out += Utf8(Str(*TextsOf(a.goals[i].kind).advice)) + "\n";
  }
  if (allMet) out += Utf8(Str(TxtFeedbackAllMet)) + "\n";
  return out;
}

std::string ReportHtml(const Assignment& a, const std::vector<GradeRow>& rows) {
  const LanguageFor language(a);
  const bool disturbance = a.kind == TaskKind::kDisturbance;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"" + std::string(a.swedish ? "sv" : "en") +
      "\"><head><meta charset=\"utf-8\"><title>" + Html(a.title) +
      "</title><style>"
      "body{font-family:sans-serif;margin:1.5em;color:#000;background:#fff}"
      "table{border-collapse:collapse;font-size:0.9em}"
      "th,td{border:1px solid #888;padding:2px 6px;text-align:left}"
      "td.n{text-align:right}.not{color:#a00000}"
      ".cards{display:flex;flex-wrap:wrap;gap:8px}"
      ".card{border:1px solid #888;padding:4px;width:190px;font-size:0.8em;break-inside:avoid}"
      "@media print{body{margin:0}.card,tr,figure{break-inside:avoid}}"
      "</style></head><body>\n<h1>" +
      Html(a.title) + "</h1>\n<ul>";
  // The title heads the page already.
  const std::vector<std::string> task = TaskLines(a, 200);
  // TaskLines gives CP437, so each line is converted first and escaped after.
  for (std::size_t i = 1; i < task.size(); ++i) html += "<li>" + Html(Utf8(task[i])) + "</li>";
  html += "</ul>\n<h2>" + Html(Utf8(Str(TxtReportClass))) + "</h2>\n<table><tr><th>" +
          Html(Utf8(Str(TxtReportStudent))) + "</th><th>" + Html(Utf8(Str(TxtReportStatus))) +
          "</th>";
  for (const Goal& g : a.goals) html += "<th>" + Html(GoalName(g.kind)) + "</th>";
  html += "<th>met</th><th>reason</th></tr>\n";
  std::vector<double> overshoots, settlings;
  for (const GradeRow& r : rows) {
    const bool graded = r.status == GradeStatus::kGraded;
    html += "<tr><td>" + Html(r.student) + "</td><td" + (graded ? "" : " class=\"not\"") + ">" +
            StatusWord(r.status) + "</td>";
    for (std::size_t i = 0; i < a.goals.size(); ++i) {
      double value = 0.0;
      // Testing graded first keeps r.met from being read for a row that was not graded. The cell
      // is empty for such a row, "-" for a graded response without this figure, and otherwise the
      // number, marked when the goal is not met.
      const bool has = graded && GoalFigure(r.figures, a.goals[i].kind, value);
      html += "<td class=\"n" + std::string(has && !r.met[i] ? " not" : "") + "\">" +
              (has ? Fixed(value, 2) : std::string(graded ? "-" : "")) + "</td>";
    }
    html += "<td class=\"n\">" +
            (graded ? std::to_string(r.metCount) + "/" + std::to_string(a.goals.size())
                    : std::string()) +
            "</td><td>" + Html(r.reason) + "</td></tr>\n";
    if (graded) {
      // The same field serves both kinds of task; for a disturbance it is plotted as the peak
      // deviation.
      overshoots.push_back(r.figures.overshoot);
      // Responses that did not settle have no time to plot, so the second plot's n can be lower:
      // 20 graded with 17 settled gives n = 20 and n = 17.
      if (r.figures.settled) settlings.push_back(r.figures.settling);
    }
  }
  html += "</table>\n<h2>" + Html(Utf8(Str(TxtReportSpread))) + "</h2>\n";
  bool found = false;
  double limit = GoalLimit(a, disturbance ? GoalKind::kPeakDeviation : GoalKind::kOvershoot, found);
  html += Spread(overshoots, limit, found,
                 std::string(disturbance ? "peak_deviation" : "overshoot") +
                     " (%), n = " + std::to_string(overshoots.size()));
  limit = GoalLimit(a, disturbance ? GoalKind::kRecoveryTime : GoalKind::kSettlingTime, found);
  html += Spread(settlings, limit, found,
                 std::string(disturbance ? "recovery_time" : "settling_time") +
                     " (s), n = " + std::to_string(settlings.size()));
  html += "\n<h2>" + Html(Utf8(Str(TxtReportResponses))) + "</h2>\n<div class=\"cards\">";
  for (const GradeRow& r : rows) {
    if (r.status != GradeStatus::kGraded) continue;
    html += "<div class=\"card\"><b>" + Html(r.student) + "</b> " + std::to_string(r.metCount) +
            "/" + std::to_string(a.goals.size()) + "<br>" + Thumbnail(r, 180, 90) + "</div>";
  }
  html += "</div>\n</body></html>\n";
  return html;
}

// Stops at the first failure with error naming the path and the reason; what was written before it
// stays on disk.
bool WriteGradeOutputs(const Assignment& a, const std::vector<GradeRow>& rows,
                       const std::string& dir, std::string& error) {
  std::string reason;
  auto makeDirectory = [&](const std::string& path) {
    FileIdentity id;
    // A path that already exists is taken as it is, so a second run into the same directory does
    // not fail here.
    if (IdentifyFile(path, id)) return true;
    if (MakeDirectory(path, reason)) return true;
    error = "cannot make " + EchoText(path) + ": " + reason;
    return false;
  };
  auto write = [&](const std::string& path, const std::string& bytes) {
    if (WriteBytesToFile(path, bytes, reason)) return true;
    error = "cannot write " + EchoText(path) + ": " + reason;
    return false;
  };
  // The outer directory must come first, as feedback lies inside it, and both before any file.
  if (!makeDirectory(dir) || !makeDirectory(dir + "/feedback")) return false;
  if (!write(dir + "/grades.csv", GradesCsv(a, rows))) return false;
  if (!write(dir + "/report.html", ReportHtml(a, rows))) return false;
  for (const GradeRow& r : rows) {
    // The student's name is the file name as it stands, so two rows with the same name go to the
    // same path.
    if (!write(dir + "/feedback/" + r.student + ".txt", FeedbackText(a, r))) return false;
  }
  return true;
}
