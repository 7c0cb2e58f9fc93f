// The plotter panel, DRAW and PRINT run through the headless program: pixel
// probes at the panel's fixed coordinates, the state file, the PDF read back
// with poppler's tools and the raw printer stream.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "config/colours.h"
#include "config/texts.h"
#include "datalogger/logger.h"
#include "datalogger/plotter.h"
#include "datalogger/report.h"
#include "simulation/model.h"
#include "tests/support/harness.h"
#include "tests/support/scenario.h"

namespace {

namespace fs = std::filesystem;

enum { kClean = 1, kDraw = 2, kPlotter = 3, kPrint = 5, kLogger = 6, kGraph = 8, kProcess = 8 };

// The plotter panel at (70, 50): points strictly inside its controls.
int ChannelButtonY(int c) { return 50 + 15 + 20 * c + 8; }
constexpr int kChannelButtonX = 102;
constexpr int kLampX = 150;
int LampY(int c) { return 50 + 20 + 20 * c; }
constexpr int kZoomX = 292, kStartX = 115, kPanelButtonY = 258;

// The message box's OK button, the same for every text.
int OkY(int maxY) { return maxY / 2 + 20; }
constexpr int kOkX = 324;

// The report's line of standard output: the last one but the recovery
// file's, which follows it when the run recorded something.
std::string ReportLine(const std::string& out) {
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  std::size_t nl = s.rfind('\n');
  if (nl != std::string::npos && s.compare(s.size() - 4, 4, ".KDZ") == 0) {
    s.resize(nl);
    nl = s.rfind('\n');
  }
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

// Each run of blanks as one blank.
std::string Blanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  }
  return out;
}

std::vector<std::string> Pdfs(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".pdf") found.push_back(e.path().string());
  }
  return found;
}

// Runs a poppler tool; its standard output.
std::string Poppler(const std::string& command, const std::string& dir) {
  const std::string out = dir + "/poppler.txt";
  const int rc = std::system((command + " > '" + out + "' 2>&1").c_str());
  EXPECT_EQ(rc, 0) << command << "\n" << ReadFile(out);
  return ReadFile(out);
}

struct Setting {
  const char* name;
  std::vector<std::string> args;
  int maxY;
  bool swedish;
};
const Setting kSettings[] = {{"vga_en", {}, 479, false},
                             {"ega_en", {"--ega"}, 349, false},
                             {"vga_sv", {"/S"}, 479, true},
                             {"ega_sv", {"/S", "--ega"}, 349, true}};
void PrintTo(const Setting& s, std::ostream* out) { *out << s.name; }
std::string SettingName(const ::testing::TestParamInfo<Setting>& p) { return p.param.name; }

class PlotterScenario : public ScenarioWith<Setting> {
 protected:
  RunResult Run(const std::string& body, const std::vector<std::string>& extra = {}) {
    return RunScript(body, extra);
  }
};

// A recording of the default loop in AUTO, long enough for a report.
const char* const kRecord =
    "set Running true\nset AutoMode true\nset RecordingOn true\nwait 1300\n"
    "set RecordingOn false\n";

using PrintScenario = PlotterScenario;

TEST_P(PrintScenario, WritesThePdfAndTheStreamAndRestoresTheLoggerScreen) {
  const RunResult r = Run(std::string(kRecord) + Menu(kGraph) + "shot logger.png\n" + Menu(kPrint) +
                              "shot print.png\nkey enter\nwait 3\nshot after.png\n",
                          {"--printer", "lpt.txt"});
  const StateFile end = StateOf("end.json");
  EXPECT_EQ(end.Number("CurrentScreen"), 2);
  EXPECT_EQ(end.Number("MenuSelection"), 0);
  EXPECT_GE(end.Number("TapePosition"), 600);

  // The report picture: the plotter's grid in light grey, axes and labels in
  // white on black, the curves in white.
  const Shot print = ShotOf("print.png");
  EXPECT_EQ(print.At(80, 100), 7);    // grid line x = 80
  EXPECT_EQ(print.At(30, 200), 15);   // value axis
  EXPECT_EQ(print.At(300, 340), 15);  // time axis
  EXPECT_EQ(print.At(2, 200), 0);
  int white = 0;
  for (int y = 40; y < 340; ++y) {
    for (int x = 31; x <= 630; ++x) white += print.At(x, y) == 15;
  }
  EXPECT_GT(white, 1000);  // eight curves
  int title = 0, prompt = 0;
  for (int x = 10; x < 300; ++x) {
    for (int y = 2; y <= 10; ++y) title += print.At(x, y) == 15;
    for (int y = MaxY() - 28; y <= MaxY() - 20; ++y) prompt += print.At(x, y) == 15;
  }
  EXPECT_GT(title, 50);
  EXPECT_GT(prompt, 50);
  // The acknowledgement brings the logger screen back as it was.
  // (The 2-pixel margin round the work area keeps the report's black.)
  EXPECT_EQ(Differences(ShotOf("logger.png"), ShotOf("after.png"), 2, 0, 638, MaxY() - 2), 0);

  // The path on standard output, the name from the project and the time.
  const std::string path = ReportLine(r.out);
  EXPECT_TRUE(std::regex_match(path, std::regex(".*/NOBODY-report-[0-9]{8}-090500\\.pdf"))) << path;
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir_) / "NOBODY");  // the project's directory
  ASSERT_TRUE(fs::exists(path));

  // The raw stream: 29 lines, a form feed, (the screen copy), a form feed,
  // and nothing else: the figures page is the PDF's alone.
  const std::string stream = ReadFile(dir_ + "/lpt.txt");
  const std::string heading = GetParam().swedish ? "      RAPPORT FR\x8FN F\x99RS\x99K  NOBODY\r\n"
                                                 : "    REPORT FROM EXPERIMENT NOBODY\r\n";
  EXPECT_EQ(stream.substr(0, 56), std::string(52, '-') + "\r\n\r\n");
  EXPECT_NE(stream.find(heading), std::string::npos);
  const std::size_t second = stream.find('\f', stream.find('\f') + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(stream.substr(second - 3, 6), "\f\r\n\f\r\n");
  int lineEnds = 0;
  for (std::size_t i = 0; i < second; ++i) lineEnds += stream.compare(i, 2, "\r\n") == 0;
  EXPECT_EQ(lineEnds, 29 + 1);
  EXPECT_EQ(stream.size(), second + 3) << stream.substr(second + 3);
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\f'), 2);

  // The PDF: the text on page 1, the screen copy on page 2, the figures on 3.
  EXPECT_NE(Poppler("pdfinfo '" + path + "'", dir_).find("Pages:           3"), std::string::npos);
  EXPECT_NE(Poppler("pdftotext -layout -f 3 -l 3 '" + path + "' -", dir_)
                .find(GetParam().swedish ? "Inget användbart steg." : "No usable step."),
            std::string::npos);
  const std::string text = Poppler("pdftotext -layout -f 1 -l 1 '" + path + "' -", dir_);
  for (const char* word :
       GetParam().swedish ? std::vector<const char*>{"RAPPORT FRÅN FÖRSÖK", "NOBODY", "Xp-värde",
                                                     "Tankvolym", "15.00", "100.00", "40.00"}
                          : std::vector<const char*>{"REPORT FROM EXPERIMENT NOBODY", "Xp-value",
                                                     "Tankvolume", "15.00", "100.00", "40.00"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
  }
  EXPECT_EQ(text.find("CURVES"), std::string::npos);  // no picture text on the text page

  // Page 2 holds the report picture pixel for pixel, and renders as a
  // picture between the margins: dark with the grid, the page around it white.
  Poppler("pdfimages -f 2 -l 2 -png '" + path + "' '" + dir_ + "/copy'", dir_);
  EXPECT_EQ(Differences(ReadShot(dir_ + "/copy-000.png"), print), 0);
  Poppler("pdftoppm -f 2 -l 2 -singlefile -png -r 72 '" + path + "' '" + dir_ + "/page2'", dir_);
  const Shot page = ReadShot(dir_ + "/page2.png");
  ASSERT_GE(page.width, 595);
  ASSERT_GE(page.height, 841);
  // One screen pixel is 481.9 / 640 points from the margin at 56.7 points.
  auto onPage = [](int screen) { return static_cast<int>(56.693 + screen * 481.89 / 640.0); };
  EXPECT_EQ(page.At(30, 30), 15);                            // margin
  EXPECT_EQ(page.At(onPage(55), onPage(55)), 0);             // between grid lines
  EXPECT_EQ(page.At(onPage(300), onPage(MaxY()) + 20), 15);  // below the picture
}

// The loop at rest at 60 %, 600 samples, a setpoint step to 70 %, 500 more:
// the report's stretch, the newest 600 samples, holds the step.
TEST_P(PrintScenario, TheThirdPageHoldsTheFiguresOfTheStretchDrawn) {
  const RunResult r =
      Run("set TankLevel 60\nset GaugeOutput 60\nset ValvePosition 18\nset ControllerOutput 18\n"
          "set ControllerBias 18\nset IntegralSum 0\nset Setpoint 60\nset ResetTime 5\n"
          "set Running true\nset AutoMode true\nset RecordingOn true\nwait 1200\n"
          "set Setpoint 70\nwait 1000\nset RecordingOn false\nlog tape.bin\nstate tape.json\n" +
              Menu(kGraph) + Menu(kPrint) + "key enter\nwait 3\n",
          {"--printer", "lpt.txt"});
  // The same page made here from the same tape.
  const std::string tape = ReadFile(dir_ + "/tape.bin");
  ASSERT_EQ(tape.size(), sizeof LogBuffer);
  std::memcpy(LogBuffer, tape.data(), sizeof LogBuffer);
  Constants = SystemConstants{};
  Characteristic = ValveCharacteristic{};  // the run's own, whatever a test before set
  GetParam().swedish ? FillSwedishTexts() : FillEnglishTexts();
  const int position = static_cast<int>(StateOf("tape.json").Number("TapePosition"));
  const int first = ReportFirstSample(position, 1);
  ASSERT_GT(first, 0);
  const std::string page = ReportFiguresText("NOBODY", first, ReportLastSample(first, position, 1));
  FillEnglishTexts();

  // Every line of it on the PDF's third page (whose layout may space words
  // differently); the raw stream has none of it.
  const std::string text =
      Blanks(Poppler("pdftotext -layout -f 3 -l 3 '" + ReportLine(r.out) + "' -", dir_));
  for (std::size_t at = 0, end = 0; at < page.size(); at = end + 2) {
    end = page.find("\r\n", at);
    const std::string line = Blanks(Cp437ToUtf8(page.substr(at, end - at)));
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  const std::string stream = ReadFile(dir_ + "/lpt.txt");
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\f'), 2);
  EXPECT_TRUE(stream.ends_with("\f\r\n\f\r\n"));
  const char* rise = GetParam().swedish ? "\r\n  Stigtid " : "\r\n  Rise time ";
  EXPECT_NE(page.find(rise), std::string::npos) << page;
  const char* step = GetParam().swedish ? " (sampel 601) " : " (sample 601) ";
  EXPECT_NE(page.find(step), std::string::npos) << page;
  for (const char* word :
       GetParam().swedish ? std::vector<const char*>{"NYCKELTAL", "Stigtid", "Översläng", "IAE"}
                          : std::vector<const char*>{"FIGURES", "Rise time", "Overshoot", "IAE"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(BothHeightsBothLanguages, PrintScenario, ::testing::ValuesIn(kSettings),
                         SettingName);

// However long the click on PRINT is held, the report picture waits for a
// click or Enter of its own.
using PrintAcknowledgement = PlotterScenario;

TEST_P(PrintAcknowledgement, AHeldClickOnPrintDoesNotAnswerThePicture) {
  const struct {
    int passes;
    std::string answer;
  } cases[] = {{2, Click(300, 300)}, {5, "key enter\nwait 2\n"}, {10, Click(300, 300)}};
  std::string script = std::string(kRecord) + Menu(kGraph) + "shot logger.png\n";
  for (const auto& c : cases) {
    const std::string n = Num(c.passes);
    script += Hold(MenuX(kPrint), kMenuY, "left", c.passes) + "wait 5\nshot held" + n + ".png\n" +
              c.answer + "wait 2\nshot back" + n + ".png\n";
  }
  Run(script);
  const Shot logger = ShotOf("logger.png");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.passes << " passes");
    const std::string n = Num(c.passes);
    const Shot held = ShotOf("held" + n + ".png");
    EXPECT_EQ(held.At(80, 100), 7);  // the report's grid, not the logger's
    EXPECT_EQ(held.At(2, 200), 0);
    EXPECT_EQ(Differences(logger, ShotOf("back" + n + ".png"), 2, 0, 638, MaxY() - 2), 0);
  }
}

// The same where the tape is too short: the held click on the message's OK
// leaves the empty report grid waiting for an answer of its own.
TEST_P(PrintAcknowledgement, AHeldClickOnTheShortTapesMessageDoesNotAnswerTheGrid) {
  Run("set TapePosition 599\n" + Menu(kGraph) + "shot logger.png\n" +
      Hold(MenuX(kPrint), kMenuY, "left", 5) + "shot message.png\n" +
      Hold(kOkX, OkY(MaxY()), "left", 5) + "wait 5\nshot grid.png\n" + Click(300, 300) +
      "wait 2\nshot back.png\n");
  EXPECT_EQ(ShotOf("message.png").At(kOkX, MaxY() / 2 - 12), Colour(12));  // "tape to short"
  const Shot grid = ShotOf("grid.png");
  EXPECT_EQ(grid.At(80, 100), 7);
  EXPECT_EQ(grid.At(kOkX, MaxY() / 2 - 12), 0);  // the message has gone
  EXPECT_EQ(Differences(ShotOf("logger.png"), ShotOf("back.png"), 2, 0, 638, MaxY() - 2), 0);
}

INSTANTIATE_TEST_SUITE_P(BothHeights, PrintAcknowledgement,
                         ::testing::Values(kSettings[0], kSettings[1]), SettingName);

// ---- the plotter panel ----

using PanelScenario = PlotterScenario;

TEST_P(PanelScenario, ChannelsZoomAndStartPosition) {
  Run(Menu(kGraph) + "shot logger.png\n" + Menu(kPlotter) + "shot open.png\nstate open.json\n" +
      Click(kChannelButtonX, ChannelButtonY(3)) + "state toggled.json\nshot toggled.png\n" +
      Click(kZoomX, kPanelButtonY, "right") + "state zoom1.json\n" + Click(kZoomX, kPanelButtonY) +
      Click(kZoomX, kPanelButtonY) + Click(kZoomX, kPanelButtonY) + Click(kZoomX, kPanelButtonY) +
      Click(kZoomX, kPanelButtonY) + "state zoom5.json\n" +
      "shot zoom5.png\nset StartPosition 1\n" + Hold(kStartX, kPanelButtonY, "right", 5) +
      "state start1.json\n" + Hold(kStartX, kPanelButtonY, "left", 10) + "state start2.json\n" +
      Menu(kPlotter) + "shot closed.png\nstate closed.json\n" + Menu(kPlotter) +
      "shot reopened.png\nset TapePosition 2\n" + Menu(kDraw) + "shot drawn.png\n" +
      "state drawn.json\n" + Menu(kPlotter) + Menu(kProcess));

  const Shot open = ShotOf("open.png");
  EXPECT_TRUE(StateOf("open.json").Flag("PlotterPanelOpen"));
  EXPECT_EQ(open.At(465, 200), Colour(16));          // face
  EXPECT_EQ(open.At(70, 200), Colour(17));           // frame
  EXPECT_EQ(open.At(473, 200), Colour(3));           // shadow
  EXPECT_EQ(open.At(450, 90), Colour(33));           // channel 1's swatch
  EXPECT_EQ(open.At(450, 150), Colour(36));          // channel 4's
  EXPECT_EQ(open.At(443, 200), Colour(29));          // the colour column
  EXPECT_EQ(open.At(kLampX, LampY(3)), Colour(19));  // ON

  const StateFile toggled = StateOf("toggled.json");
  EXPECT_EQ(toggled.Array("ChannelEnabled"), (std::vector<double>{1, 1, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(ShotOf("toggled.png").At(kLampX, LampY(3)), Colour(2));

  EXPECT_EQ(StateOf("zoom1.json").Number("ZoomFactor"), 1);
  EXPECT_EQ(StateOf("zoom5.json").Number("ZoomFactor"), 5);
  // The time labels are redrawn at once.
  const Shot zoom5 = ShotOf("zoom5.png");
  EXPECT_GT(Differences(open, zoom5, 0, 341, 639, std::min(350, MaxY())), 0);

  EXPECT_EQ(StateOf("start1.json").Number("StartPosition"), 1);
  EXPECT_GT(StateOf("start2.json").Number("StartPosition"), 5);

  // Closing puts back exactly what the panel covered.
  EXPECT_FALSE(StateOf("closed.json").Flag("PlotterPanelOpen"));
  EXPECT_EQ(Differences(ShotOf("logger.png"), ShotOf("closed.png"), 340), 0);
  EXPECT_EQ(ShotOf("reopened.png").At(kLampX, LampY(3)), Colour(2));  // still off
  // DRAW closes the panel first; one sample draws no segment.
  EXPECT_FALSE(StateOf("drawn.json").Flag("PlotterPanelOpen"));
  EXPECT_EQ(Differences(ShotOf("closed.png"), ShotOf("drawn.png")), 0);
  // PROCESS closes it too.
  const StateFile end = StateOf("end.json");
  EXPECT_FALSE(end.Flag("PlotterPanelOpen"));
  EXPECT_EQ(end.Number("CurrentScreen"), 1);
}

TEST_P(PanelScenario, DrawWithNothingRecordedShowsTheMessageAndDrawsNothing) {
  Run(Menu(kGraph) + "shot before.png\n" + Menu(kDraw) + "shot box.png\n" +
      Click(kOkX, OkY(MaxY())) + "shot after.png\n");
  const Shot box = ShotOf("box.png");
  EXPECT_EQ(box.At(kOkX, MaxY() / 2 - 12), Colour(12));  // the message box body
  EXPECT_EQ(Differences(ShotOf("before.png"), ShotOf("after.png")), 0);
  EXPECT_EQ(StateOf("end.json").Number("MenuSelection"), 0);
}

TEST_P(PanelScenario, CleanAfterDrawGivesTheEmptyGridBack) {
  Run(std::string(kRecord) + Menu(kGraph) + "shot empty.png\n" + Menu(kDraw) + "shot drawn.png\n" +
      Menu(kClean) + "shot clean.png\n");
  EXPECT_GT(Differences(ShotOf("empty.png"), ShotOf("drawn.png"), 0, 40, 639, 339), 1000);
  EXPECT_EQ(Differences(ShotOf("empty.png"), ShotOf("clean.png")), 0);
}

// On the 350-line screen the tape panel (15, 229) and the plotter panel
// overlap, so opening one closes the other; on the 480-line one they stand
// side by side.
TEST_P(PanelScenario, TapePanelAndPlotterPanelTakeTurnsWhereTheyMeet) {
  const bool tall = MaxY() == 479;
  // The tall logger screen opens the tape panel by itself.
  Run(Menu(kGraph) + (tall ? "" : Menu(kLogger)) + "state tape.json\n" + Menu(kPlotter) +
      "state plotter.json\n" + (tall ? "" : Menu(kLogger)) + "state again.json\n" +
      "shot again.png\n");
  EXPECT_TRUE(StateOf("tape.json").Flag("TapePanelOpen"));
  const StateFile plotter = StateOf("plotter.json");
  EXPECT_TRUE(plotter.Flag("PlotterPanelOpen"));
  EXPECT_EQ(plotter.Flag("TapePanelOpen"), tall);
  const StateFile again = StateOf("again.json");
  EXPECT_EQ(again.Flag("PlotterPanelOpen"), tall);
  EXPECT_TRUE(again.Flag("TapePanelOpen"));
}

// The grid and the curves reach the tape panel on the 350-line screen only:
// there CLEAN and DRAW close it first and draw the whole plot area, as they
// draw it with the panel closed; on the 480-line screen it stays open.
TEST_P(PanelScenario, CleanAndDrawCloseATapePanelInThePlotArea) {
  const bool tall = MaxY() == 479;
  const std::string openTape = tall ? "" : Menu(kLogger);  // the tall screen opens it itself
  Run(std::string(kRecord) + Menu(kGraph) + "shot grid.png\n" + Menu(kDraw) + "shot curves.png\n");
  const Shot grid = ShotOf("grid.png"), curves = ShotOf("curves.png");
  Run(std::string(kRecord) + Menu(kGraph) + openTape + Menu(kDraw) + Menu(kClean) +
      "state clean.json\nshot clean.png\n" + openTape + Menu(kDraw) +
      "state drawn.json\nshot drawn.png\n");
  EXPECT_EQ(StateOf("clean.json").Flag("TapePanelOpen"), tall);
  EXPECT_EQ(StateOf("drawn.json").Flag("TapePanelOpen"), tall);
  EXPECT_EQ(Differences(grid, ShotOf("clean.png")), 0);
  EXPECT_EQ(Differences(curves, ShotOf("drawn.png")), 0);
}

INSTANTIATE_TEST_SUITE_P(BothHeightsBothLanguages, PanelScenario, ::testing::ValuesIn(kSettings),
                         SettingName);

// ---- what the report refuses and what it cannot write ----

using ReportLimits = PlotterScenario;

TEST_P(ReportLimits, TapeTooShortPrintsNothingAndKeepsTheEmptyGrid) {
  const struct {
    int tapePosition, zoom;
    bool printed;
  } cases[] = {{599, 1, false}, {600, 1, true}, {2999, 5, false}, {3000, 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tape " << c.tapePosition << " zoom " << c.zoom);
    const RunResult r =
        Run("set TapePosition " + Num(c.tapePosition) + "\nset ZoomFactor " + Num(c.zoom) + "\n" +
                Menu(kGraph) + Menu(kPrint) + "shot shown.png\n" + Click(kOkX, OkY(MaxY())) +
                "shot grid.png\n" + Click(300, 300) + "wait 3\n",
            {"--printer", "lpt.txt"});
    const Shot shown = ShotOf("shown.png");
    EXPECT_EQ(shown.At(kOkX, MaxY() / 2 - 12) == Colour(12), !c.printed);  // "tape to short"
    EXPECT_EQ(Pdfs(dir_ + "/NOBODY").size(), c.printed ? 1u : 0u);
    EXPECT_EQ(fs::exists(dir_ + "/lpt.txt"), c.printed);
    EXPECT_EQ(r.out.find(".pdf") != std::string::npos, c.printed);
    if (!c.printed) {
      // After OK the empty report grid waits for its own acknowledgement.
      const Shot grid = ShotOf("grid.png");
      EXPECT_EQ(grid.At(80, 100), 7);
      EXPECT_EQ(grid.At(55, 55), 0);
    }
    EXPECT_EQ(StateOf("end.json").Number("CurrentScreen"), 2);
  }
}

// Root may write anywhere, so the project directory is made immutable.
TEST_P(ReportLimits, FailedWritesAreNamedAndTheProgramGoesOn) {
  dir_ = MakeTempDir(std::string(GetParam().name) + "locked");
  const std::string project = dir_ + "/NOBODY";
  fs::create_directory(project);
  if (std::system(("chattr +i '" + project + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no immutable directories here";
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {"--printer", "/dev/full"});
  const RunResult r =
      RunKorvidaz(dir_, args,
                  // The project exists already: the message naming it is answered too.
                  std::string(kToProcessScreen) + Click(kOkX, OkY(MaxY())) +
                      "set TapePosition 600\n" + Menu(kGraph) + Menu(kPrint) + "shot first.png\n" +
                      Click(kOkX, OkY(MaxY())) + "shot second.png\n" + Click(kOkX, OkY(MaxY())) +
                      "shot picture.png\nkey enter\nwait 3\nstate end.json\n");
  std::system(("chattr -i '" + project + "'").c_str());

  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find(".pdf"), std::string::npos);
  EXPECT_TRUE(Pdfs(project).empty());
  EXPECT_EQ(StateOf("end.json").Text("CurrentDirectory"), project);
  const Shot first = ShotOf("first.png"), second = ShotOf("second.png");
  EXPECT_EQ(first.At(kOkX, MaxY() / 2 - 12), Colour(12));   // the report's message
  EXPECT_EQ(second.At(kOkX, MaxY() / 2 - 12), Colour(12));  // the stream's
  EXPECT_GT(Differences(first, second, 0, MaxY() / 2 - 15, 639, MaxY() / 2 + 35), 0);
  EXPECT_EQ(ShotOf("picture.png").At(80, 100), 7);
  EXPECT_EQ(StateOf("end.json").Number("CurrentScreen"), 2);
}

INSTANTIATE_TEST_SUITE_P(BothHeights, ReportLimits, ::testing::Values(kSettings[0], kSettings[1]),
                         SettingName);

// A saved recording of 1100 samples printed again after a GET in a new run:
// the picture and the figures are those of the stretch before its end, as
// when it was recorded, not of the zeros after it (a load puts the tape at
// 3000, where a file's tape may never have gone).
TEST(LoadedReport, AShorterRecordingIsPrintedUpToItsOwnEnd) {
  struct Script : DialogScript {
    int MaxY() const override { return 479; }
  } s;
  const std::string recorded = MakeTempDir("recorded"), loaded = MakeTempDir("loaded");
  const std::string print = Menu(kPrint) + "shot print.png\nkey enter\nwait 3\n";
  const RunResult first = RunKorvidaz(
      recorded, {},
      std::string(kToProcessScreen) +
          "set TankLevel 60\nset GaugeOutput 60\nset ValvePosition 18\nset ControllerOutput 18\n"
          "set ControllerBias 18\nset IntegralSum 0\nset Setpoint 60\nset ResetTime 5\n"
          "set Running true\nset AutoMode true\nset RecordingOn true\nwait 1200\n"
          "set Setpoint 70\nwait 1000\nset RecordingOn false\nset Running false\n" +
          s.OpenArchive() + s.Save("RUN") + s.Press(Script::kOk) + print);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  fs::create_directories(loaded + "/NOBODY");
  fs::copy_file(recorded + "/NOBODY/RUN.KDZ", loaded + "/NOBODY/RUN.KDZ");
  const RunResult second = RunKorvidaz(
      loaded, {}, s.StartIn() + s.OpenArchive() + s.Get("RUN") + s.Press(Script::kOk) + print);
  ASSERT_EQ(second.exitCode, 0) << second.err;

  EXPECT_EQ(Differences(ReadShot(recorded + "/print.png"), ReadShot(loaded + "/print.png"),
                        kPlotLeft, kPlotTop, kPlotRight, kPlotBottom),
            0);
  const auto figures = [](const RunResult& r, const std::string& dir) {
    return Poppler("pdftotext -layout -f 3 -l 3 '" + ReportLine(r.out) + "' -", dir);
  };
  const std::string page = figures(second, loaded);
  EXPECT_EQ(page, figures(first, recorded));
  EXPECT_EQ(page.find("Nothing was recorded"), std::string::npos) << page;
  EXPECT_NE(page.find("Rise time"), std::string::npos) << page;
}

}  // namespace
