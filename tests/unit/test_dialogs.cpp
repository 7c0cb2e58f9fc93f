/*
 * Checks dialogs from layout to closing: where a box is placed, what it draws, how it answers keys
 * and clicks, and that closing it leaves no trace. A typical test snapshots a prepared screen with
 * Busy, runs a dialog on input queued beforehand, and hands the snapshot to ExpectClosedState.
 * Click tests call LayoutDialog first, because it stores the button positions that the pointer is
 * aimed at. The text-entry dialog is also run pass by pass, so its state can be read between keys.
 * The geometry, buttons, entry state and mouse are shared globals, so the tests begin by setting
 * up the screen again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ui_test_support.h"
#include "ui/dialogs.h"

namespace {

using namespace std::string_literals;

// The view carries its own length, so a std::string with a NUL inside is queued whole, while a
// plain literal ends at its first NUL.
void Keys(std::string_view keys) {
  // The cast keeps codes above 127 positive where char is signed.
  for (char c : keys) FeedKey(static_cast<std::uint8_t>(c));
}

// Centre of a button, where a click lands inside it.
int CentreX(const Button& b) { return b.x + b.width / 2; }
int CentreY(const Button& b) { return b.y + b.height / 2; }

// The box is 8 pixels wide per character, at least 100, and 300 for text entry. It reaches 15
// pixels beyond that width on the left and 20 on the right: 24 characters give 192, so x1 = 319 -
// 96 - 15 = 208 and x2 = 319 + 96 + 20 = 435. Eleven characters need only 88 and get 100.
TEST(LayoutDialog, GeometryOnBothScreens) {
  struct Case {
    const char* text;
    DialogKind kind;
    int width, x1, y1, x2, y2, okX, okY, cancelX;  // y values for the 480-line screen
  };
  const Case cases[] = {
      {"There is NO such file ! ", DialogKind::Message, 192, 208, 224, 435, 274, 299, 249, -1},
      {"-* ARE YOU SURE ? *-", DialogKind::Confirm, 160, 224, 224, 419, 274, 264, 249, 344},
      {"Please enter filename !", DialogKind::TextEntry, 300, 154, 209, 489, 289, 264, 264, 344},
      {"", DialogKind::TextEntry, 300, 154, 209, 489, 289, 264, 264, 344},
      {"", DialogKind::Message, 100, 254, 224, 389, 274, 299, 249, -1},
      {"12345678901", DialogKind::Confirm, 100, 254, 224, 389, 274, 264, 249, 344},
  };
  for (int height : {480, 350}) {
    // Half the 130 lines between the two screens, so the box keeps its place relative to the
    // middle: a top edge at 224 moves to 159.
    const int dy = height == 480 ? 0 : -65;
    for (const Case& c : cases) {
      FreshScreen(height);
      DialogCancelButton.x = 7;  // a message box leaves CANCEL where it was
      LayoutDialog(c.text, c.kind);
      SCOPED_TRACE(std::string(c.text) + " on " + std::to_string(height));
      EXPECT_EQ(Dialog.width, c.width);
      EXPECT_EQ(Dialog.centreX, 319);
      EXPECT_EQ(Dialog.x1, c.x1);
      EXPECT_EQ(Dialog.y1, c.y1 + dy);
      EXPECT_EQ(Dialog.x2, c.x2);
      EXPECT_EQ(Dialog.y2, c.y2 + dy);
      EXPECT_EQ(DialogOkButton.x, c.okX);
      EXPECT_EQ(DialogOkButton.y, c.okY + dy);
      // A cancelX of -1 marks a message box, where the 7 planted above must survive the layout.
      EXPECT_EQ(DialogCancelButton.x, c.cancelX < 0 ? 7 : c.cancelX);
      if (c.cancelX >= 0) {
        EXPECT_EQ(DialogCancelButton.y, c.okY + dy);
      }
      EXPECT_EQ(DialogOkButton.caption, "OK");
      EXPECT_EQ(DialogCancelButton.caption, "CANCEL");
      EXPECT_EQ(DialogOkButton.width, 50);
      EXPECT_EQ(DialogOkButton.height, 20);
    }
  }
}

// What every closing leaves: the screen as it was, the pointer at (320, 200)
// and free to reach every edge, no menu selection.
void ExpectClosedState(const std::vector<std::uint8_t>& before) {
  // The length compared comes from the snapshot, so the screen must still have the height that
  // Busy was given.
  const std::uint8_t* now = ScreenPixels();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), now)) << "screen not restored";
  // Mouse holds the last polled state, so it is refreshed before the position is read, and read
  // before the loop below moves the pointer.
  PollMouse();
  EXPECT_EQ(Mouse.x, 320);
  EXPECT_EQ(Mouse.y, 200);
  EXPECT_EQ(MenuSelection, 0);
  EXPECT_EQ(GetColor(), Slot(1));
  // The two opposite corners test all four limits. With the ranges from Busy still in force,
  // neither 0 nor 639 could be reached.
  const int maxY = GetMaxY();
  for (auto [x, y] : {std::pair{0, 0}, std::pair{639, maxY}}) {
    PointerAt(x, y, 0);
    NextTick();
    PollMouse();
    EXPECT_EQ(Mouse.x, x);
    EXPECT_EQ(Mouse.y, y);
  }
}

// Prepares a screen of the given height and returns its pixels. Call it before the dialog opens,
// and pass the result to ExpectClosedState afterwards.
std::vector<std::uint8_t> Busy(int height) {
  FreshScreen(height);
  // Something to restore, and a confined pointer and a pending selection for
  // the closing to undo.
  SetFillStyle(1, 6);
  Bar(100, 150, 500, 330);
  SetMouseXRange(1, 634);
  SetMouseYRange(1, static_cast<std::int16_t>(GetMaxY() - 5));
  MenuSelection = 4;
  // A copy, one byte per pixel, because ScreenPixels gives the live screen that the dialog is
  // about to draw on.
  return std::vector<std::uint8_t>(ScreenPixels(), ScreenPixels() + kScreenWidth * height);
}

TEST(Dialogs, OpenDrawsBoxShadowFrameAndButtons) {
  for (int height : {480, 350}) {
    const auto before = Busy(height);
    LayoutDialog("-* ARE YOU SURE ? *-", DialogKind::Confirm);
    OpenDialog("-* ARE YOU SURE ? *-", DialogKind::Confirm);
    const DialogGeometry& d = Dialog;
    EXPECT_EQ(PixelAt(d.x1, d.y1), Slot(12));
    EXPECT_EQ(PixelAt(d.x1 + 1, d.y1 + 1), Slot(14));
    EXPECT_EQ(PixelAt(d.x1 + 2, d.y1 + 2), Slot(12));
    // This is the last pixel the shadow reaches, (424, 279) on the tall screen and (424, 214) on
    // the short one. Both lie within the bar from Busy, so colour 6 just outside shows that
    // nothing was drawn there.
    EXPECT_EQ(PixelAt(d.x2 + 5, d.y2 + 5), Slot(3));
    EXPECT_EQ(PixelAt(d.x2 + 6, d.y2 + 5), 6);  // outside the saved block
    EXPECT_EQ(PixelAt(d.x1 + 2, d.y2 + 3), 6);  // the shadow starts 5 pixels in
    EXPECT_EQ(PixelAt(CentreX(DialogOkButton), DialogOkButton.y + 2), Slot(9));
    EXPECT_EQ(PixelAt(DialogCancelButton.x, CentreY(DialogCancelButton)), Slot(10));
    EXPECT_EQ(GetColor(), Slot(15));
    CloseDialog();
    ExpectClosedState(before);
  }
}

// A hundred characters make 800 pixels, so the box runs from 319 - 400 - 15 = -96 to 319 + 400 +
// 20 = 739. Only the visible part can be drawn, and closing must still restore the whole screen.
TEST(Dialogs, TextWiderThanTheScreenGivesAClippedBox) {
  const auto before = Busy(480);
  const std::string text(100, 'W');
  LayoutDialog(text, DialogKind::Message);
  EXPECT_EQ(Dialog.width, 800);
  EXPECT_EQ(Dialog.x1, -96);
  EXPECT_EQ(Dialog.x2, 739);
  OpenDialog(text, DialogKind::Message);
  EXPECT_EQ(PixelAt(0, Dialog.y1 + 3), Slot(12));
  EXPECT_EQ(PixelAt(639, Dialog.y1 + 3), Slot(12));
  CloseDialog();
  ExpectClosedState(before);
  // Longer than a dialog text holds: cut to 255 characters.
  LayoutDialog(std::string(400, 'W'), DialogKind::Message);
  EXPECT_EQ(Dialog.width, 255 * 8);
}

// A message names what failed, the name and the reason: a name too long
// for the screen gives way in its middle, never what failed or the reason.
TEST(Dialogs, ALongNameIsShortenedInItsMiddle) {
  FreshScreen(480);
  const std::string path = "/home/student/course/lab-" + std::string(80, 'x') + "/NOBODY";
  const struct {
    std::string what, name, after, expected;
  } cases[] = {
      {"Cannot save file : ", "TEST.KDZ", "", "Cannot save file : TEST.KDZ"},
      {"Cannot read directory : ", path, "",
       "Cannot read directory : /home/student/course/la...xxxxxxxxxxxxxxxx/NOBODY"},
      {"Report NOT written: ", "NOBODY-report-20261225-025932.pdf", " (No space left on device)",
       "Report NOT written: NOBODY-repor...5-025932.pdf (No space left on device)"},
      {"Report NOT written: ", path, " (" + std::string(60, 'r') + ")",
       "Report NOT written: ... (" + std::string(60, 'r') + ")"},
  };
  // Room is shared out from 73 characters. The directory message uses 24, leaving 49: three for
  // the dots and 23 for each end of the name. In the last case the fixed parts alone take 83, so
  // the name shrinks to the dots and the result stays longer than 73.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamingText(c.what, c.name, c.after), c.expected);
  }
  // 73 characters are the most a box holds inside the screen.
  EXPECT_EQ(NamingText("", std::string(73, 'a')), std::string(73, 'a'));
  // With 74 characters the box would be 592 wide and its shadow would end at 319 + 296 + 20 + 5 =
  // 640, one past the last column. With 73 it ends at 636.
  EXPECT_EQ(NamingText("", std::string(74, 'a')).size(), 73u);
}

TEST(MessageBox, ATextTooWideStaysInsideTheScreen) {
  for (int height : {480, 350}) {
    const auto before = Busy(height);
    const std::string text = "Cannot read directory : /" + std::string(100, 'd') + "/END";
    // Laid out here only to learn where OK will be on this screen height, since the pointer must
    // be in place before the call.
    LayoutDialog(NamingText("", text), DialogKind::Message);
    PointerAt(CentreX(DialogOkButton), CentreY(DialogOkButton), 1);
    MessageBox(text);
    // Releases the button, so the press does not last into the next round.
    FeedPointerButtons(0);
    EXPECT_GE(Dialog.x1, 0);
    EXPECT_LE(Dialog.x2 + 5, 639);
    ExpectClosedState(before);
  }
}

TEST(MessageBox, ClosesOnALeftClickOnOk) {
  const auto before = Busy(480);
  LayoutDialog("There is NO such file ! ", DialogKind::Message);
  PointerAt(CentreX(DialogOkButton), CentreY(DialogOkButton), 1);
  MessageBox("There is NO such file ! ");
  FeedPointerButtons(0);
  ExpectClosedState(before);
}

TEST(ConfirmBox, OkIsYesAndCancelIsNo) {
  for (bool ok : {true, false}) {
    const auto before = Busy(350);
    // Text and kind must match the call below, or the pointer could be aimed at the wrong place.
    LayoutDialog("YOU are leaving this programme !", DialogKind::Confirm);
    const Button& target = ok ? DialogOkButton : DialogCancelButton;
    PointerAt(CentreX(target), CentreY(target), 1);
    EXPECT_EQ(ConfirmBox("YOU are leaving this programme !"), ok);
    FeedPointerButtons(0);
    ExpectClosedState(before);
  }
}

// The whole text-entry dialog on keys queued beforehand, Enter last.
struct EntryCase {
  const char* name;
  // A std::string rather than a C string, because one case has a NUL among its keys.
  std::string keys;
  std::int16_t maxLength;
  std::string expected;
};

// Letters past the limit are dropped, not remembered: of "abcdefghij" eight stay, two backspaces
// remove h and g, and k then gives "abcdefk". Enter on an empty entry keeps the old name, whether
// nothing was typed or all of it was erased.
TEST(TextEntryBox, KeysUpToEnter) {
  const EntryCase cases[] = {
      {"ten letters, eight kept", "abcdefghij\r", 8, "abcdefgh"},
      {"backspace takes one back", "ab\bc\r", 8, "ac"},
      {"backspace on nothing does nothing", "\b\bxy\r", 8, "xy"},
      {"backspace after the limit", "abcdefghij\b\bk\r", 8, "abcdefk"},
      {"Enter with nothing typed keeps the name", "\r", 8, "NOBODY"},
      {"Enter after typing and erasing keeps the name", "ab\b\b\r", 8, "NOBODY"},
      {"escape, tab and extended keys are characters", "\x1b\t\0H\r"s, 8, "\x1b\t\0H"s},
      {"a negative limit takes nothing", "abc\r", -1, "NOBODY"},
  };
  for (const EntryCase& c : cases) {
    const auto before = Busy(480);
    Keys(c.keys);
    Text<8> name = "NOBODY";
    TextEntryBox(name, "Current =", "NOBODY", c.maxLength);
    EXPECT_EQ(name.View(), c.expected) << c.name;
    ExpectClosedState(before);
  }
}

TEST(TextEntryBox, EveryKeyCodeIsACharacter) {
  std::string codes;
  for (int code = 0; code < 256; ++code) {
    // Enter and backspace are left out because they act on the entry instead of adding to it. The
    // other 254 codes make 31 groups of eight and a last one of six.
    if (code != 13 && code != 8) codes.push_back(static_cast<char>(code));
  }
  // Eight at a time, as many as a name takes and the box shows.
  for (std::size_t at = 0; at < codes.size(); at += 8) {
    const std::string group = codes.substr(at, 8);
    const auto before = Busy(480);
    Keys(group + "\r");
    Text<8> name = "old";
    TextEntryBox(name, ":>", "Please enter filename !", 8);
    EXPECT_EQ(name.View(), group) << "from code " << static_cast<int>(group[0] & 0xff);
    ExpectClosedState(before);
  }
}

// The limit of 12 lets all twelve letters into the entry, so it is the target's own capacity of 8
// that cuts the text.
TEST(TextEntryBox, AcceptedTextIsCutToTheTargetsCapacity) {
  const auto before = Busy(480);
  Keys("abcdefghijkl\r");
  Text<8> name = "NOBODY";
  TextEntryBox(name, ":>", "Please enter filename !", 12);
  EXPECT_EQ(name.View(), "abcdefgh");
  ExpectClosedState(before);
}

// The same dialog pass by pass, with the pointer changing between passes.
void Pass(std::int16_t maxLength = 8) {
  NextTick();
  TextEntryPass(maxLength);
}

// Counts the pixels of one colour in the 8-pixel character cell starting at x, over the 12 rows of
// the typing line. Zero means no part of a letter shows. It reads the current Dialog, so the box
// must be laid out.
int CellPixels(int x, int colour) {
  int n = 0;
  for (int y = Dialog.y1 + 25; y <= Dialog.y1 + 36; ++y)
    for (int dx = 0; dx < 8; ++dx) n += PixelAt(x + dx, y) == colour;
  return n;
}

// OK takes the entry as it stands, even when empty, unlike Enter, which then keeps the old name.
// CANCEL discards whatever was typed.
TEST(TextEntryBox, OkAndCancelWithAndWithoutTyping) {
  struct Case {
    const char* name;
    const char* keys;
    bool ok;
    const char* expected;
  };
  const Case cases[] = {
      {"OK with nothing typed empties the name", "", true, ""},
      {"OK after typing takes the text", "ab", true, "ab"},
      {"OK after typing and erasing empties the name", "a\b", true, ""},
      {"CANCEL with nothing typed keeps the name", "", false, "NOBODY"},
      {"CANCEL after typing keeps the name", "ab", false, "NOBODY"},
  };
  for (const Case& c : cases) {
    const auto before = Busy(480);
    Text<8> name = "NOBODY";
    TextEntryOpen(name, "Current =", "NOBODY");
    Keys(c.keys);
    // One pass for each queued key. strlen is enough because these keys contain no NUL.
    for (std::size_t i = 0; i < std::strlen(c.keys); ++i) Pass();
    EXPECT_FALSE(TextEntry.done) << c.name;
    const Button& target = c.ok ? DialogOkButton : DialogCancelButton;
    // Neither the right button nor both buttons answer.
    for (int buttons : {2, 3}) {
      PointerAt(CentreX(target), CentreY(target), buttons);
      Pass();
      FeedPointerButtons(0);
      EXPECT_FALSE(TextEntry.done) << c.name << " buttons " << buttons;
    }
    PointerAt(CentreX(target), CentreY(target), 1);
    Pass();
    FeedPointerButtons(0);
    ASSERT_TRUE(TextEntry.done) << c.name;
    // The passes only fill TextEntry; storing the text in the name is left to the caller, and only
    // when accepted is set.
    if (TextEntry.accepted) name = TextEntry.typed.View();
    TextEntryClose();
    EXPECT_EQ(name.View(), c.expected) << c.name;
    ExpectClosedState(before);
  }
}

TEST(TextEntryBox, TypedCharactersAdvanceAndBackspaceBlots) {
  const auto before = Busy(480);
  TextEntryOpen("NOBODY", "Current =", "NOBODY");
  // "Current = < NOBODY>:" is 20 characters after the 15-pixel margin.
  const int start = Dialog.x1 + 15 + 20 * 8;
  // With the box at x1 = 154 this is 154 + 15 + 160 = 329. Two letters move it to 345, and the
  // backspace returns it to 337, the cell where "b" stood and "c" will be drawn.
  EXPECT_EQ(Dialog.typeX, start);
  EXPECT_EQ(TextEntry.promptLine.Length(), 0);
  Keys("ab");
  Pass();
  Pass();
  EXPECT_EQ(Dialog.typeX, start + 16);
  EXPECT_GT(CellPixels(start + 8, Slot(15)), 0);  // "b" drawn
  Keys("\b");
  Pass();
  EXPECT_EQ(Dialog.typeX, start + 8);
  EXPECT_EQ(CellPixels(start + 8, Slot(15)), 0);  // blotted in the box colour
  EXPECT_GT(CellPixels(start, Slot(15)), 0);      // "a" still there
  EXPECT_EQ(TextEntry.count, 1);
  Keys("c");
  Pass();
  EXPECT_GT(CellPixels(start + 8, Slot(15)), 0);
  EXPECT_EQ(TextEntry.typed.View(), "ac");
  EXPECT_EQ(TextEntry.count, 2);
  Keys("\r");
  Pass();
  EXPECT_TRUE(TextEntry.done);
  EXPECT_TRUE(TextEntry.accepted);
  TextEntryClose();
  ExpectClosedState(before);
}

}  // namespace
