/*
 * Draws the modal HELP, task and about boxes over the running screen. Each one measures its text,
 * gets a geometry from LayoutBox, lets OpenBox save the background and draw frame and title, adds
 * its own lines, then blocks in CloseBoxOnClick until a left click restores the screen. Text
 * widths depend on the current font, so the font is set before each measurement.
 */
#include "app/help_about.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "archive/file_archive.h"
#include "config/texts.h"
#include "ui/controls.h"
#include "ui/services.h"

namespace {

struct BoxGeometry {
  int left, top, right, bottom, cx;
};

// Centred on the screen; W is the title's width plus the margin the box
// asks for.
BoxGeometry LayoutBox(int width, int height) {
  // The top does not depend on the height, so a taller box grows downwards only. With GetMaxX() at
  // 639 and a width of 300, left is 319 - 150 - 10 = 159, right 459 and cx 309.
  BoxGeometry g{};
  g.left = GetMaxX() / 2 - width / 2 - 10;
  g.top = GetMaxY() / 2 - 50;
  g.right = g.left + width;
  g.bottom = g.top + height;
  g.cx = g.left + (g.right - g.left) / 2;
  return g;
}

// Draws the title in the font the caller has set, then leaves the default font and centred text
// for the body. Interrupts stay off on return; CloseBoxOnClick turns them on again, so the two
// must be paired.
void OpenBox(const BoxGeometry& g, SaveUnder& save, std::string_view title, int frameSlot) {
  InterruptsOff();
  OpenShadowedBox(save, g.left, g.top, g.right, g.bottom, 5, 12);
  SetTextJustify(kCenterText, kCenterText);
  SetColor(Slot(5));
  OutTextXY(g.cx + 1, g.top + 11, title);
  SetColor(Slot(4));
  OutTextXY(g.cx, g.top + 10, title);
  SetColor(Slot(frameSlot));
  Rectangle(g.left, g.top, g.right, g.bottom);
  Rectangle(g.left + 2, g.top + 2, g.right - 2, g.bottom - 2);
  SetTextStyle(kDefaultFont, 0, 1);
}

// Waits for a left click anywhere, then puts back what the box covered.
void CloseBoxOnClick(SaveUnder& save) {
  SetTextJustify(kLeftText, kBottomText);
  SetColor(Slot(1));
  InterruptsOn();
  // The click that opened the box may still be held down; without this wait it could close the box
  // at once.
  WaitForRelease();
  ShowMouse();
  do {
    NextTick();
    PollMouse();
  } while (Mouse.buttons != kLeft);
  // The pointer is hidden while the background is put back, so that the restore does not draw over
  // it.
  HideMouse();
  InterruptsOff();
  RestoreSaveUnder(save);
  InterruptsOn();
  ShowMouse();
  // The closing click belongs to the box: whatever lies under it must not
  // act on it too.
  WaitForRelease();
}

}  // namespace

// Empty without an assignment, and HelpBox then keeps its plain size. The first line is drawn as
// the title.
std::vector<std::string> HelpTaskLines;

namespace {

// The task's lines in the default font, kTaskLineHeight apart from y on.
constexpr int kTaskLineHeight = 12;

int TaskWidth(const std::vector<std::string>& lines) {
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, TextWidth(line));
  return widest;
}

void DrawTaskLines(const BoxGeometry& g, int y, const std::vector<std::string>& lines) {
  SetTextStyle(kDefaultFont, 0, 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The title in the title's colour, the task under it.
    SetColor(Slot(i == 0 ? 14 : 15));
    OutTextXY(g.cx, y + static_cast<int>(i) * kTaskLineHeight, lines[i]);
  }
}

}  // namespace

void HelpBox() {
  SetTextStyle(kDefaultFont, 0, 1);
  // Measured in the default font the task is drawn in, before switching to the title's. Four task
  // lines add 4 * 12 + 10 = 58 to the height, giving 158, with the last line at 148.
  const int taskWidth = TaskWidth(HelpTaskLines) + 30;
  const int taskHeight =
      HelpTaskLines.empty() ? 0 : static_cast<int>(HelpTaskLines.size()) * kTaskLineHeight + 10;
  SetTextStyle(kTriplexFont, 0, 1);
  const BoxGeometry g =
      LayoutBox(std::max(TextWidth(TxtHelpTitle) + 200, taskWidth), 100 + taskHeight);
  SaveUnder save;
  OpenBox(g, save, TxtHelpTitle, 4);
  SetColor(Slot(15));
  OutTextXY(g.cx, g.top + 50, TxtHelpLine1);
  OutTextXY(g.cx, g.top + 70, TxtHelpLine2);
  OutTextXY(g.cx, g.top + 90, TxtHelpLine3);
  if (!HelpTaskLines.empty()) DrawTaskLines(g, g.top + 112, HelpTaskLines);
  CloseBoxOnClick(save);
}

void TaskBox(const std::vector<std::string>& lines) {
  SetTextStyle(kDefaultFont, 0, 1);
  const int width = TaskWidth(lines) + 30;
  SetTextStyle(kTriplexFont, 0, 1);
  // Three lines give a height of 40 + 36 = 76, with text at 30, 42 and 54 below the top.
  const BoxGeometry g = LayoutBox(std::max(TextWidth(TxtTaskTitle) + 40, width),
                                  40 + static_cast<int>(lines.size()) * kTaskLineHeight);
  SaveUnder save;
  OpenBox(g, save, TxtTaskTitle, 4);
  DrawTaskLines(g, g.top + 30, lines);
  CloseBoxOnClick(save);
}

void AboutBox() {
  Beep();
  std::string title(TxtProductSpaced);
  title += TxtProductSubtitle;
  SetTextStyle(kTriplexFont, 0, 1);
  const BoxGeometry g = LayoutBox(TextWidth(title) + 20, 120);
  SaveUnder save;
  OpenBox(g, save, title, 14);
  SetColor(Slot(15));
  OutTextXY(g.cx, g.top + 30, TxtVersionLine);
  OutTextXY(g.cx, g.top + 43, "Design:");
  std::string project(TxtMenuProject);
  project += ": ";
  project += ProjectName;
  OutTextXY(g.cx, g.top + 90, project);
  // The credit is drawn twice, one pixel apart, for a shadow like the title's.
  SetTextStyle(kScriptFont, 0, 1);
  SetColor(Slot(5));
  OutTextXY(g.cx + 1, g.top + 56, TxtDesignerCredit);
  SetColor(Slot(4));
  OutTextXY(g.cx, g.top + 55, TxtDesignerCredit);
  SetTextStyle(kDefaultFont, 0, 1);
  CloseBoxOnClick(save);
}

void Beep() { SpeakerBeep(); }
