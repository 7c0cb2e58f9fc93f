/*
 * Lays out, draws, runs and closes the modal boxes. Each run goes the same way: LayoutDialog fills
 * the global Dialog and places the buttons, OpenDialog draws from those values, a loop ticks and
 * polls until the user answers, and CloseDialog puts the screen back. The order is fixed, since
 * the later steps read what LayoutDialog left behind. Message and confirmation texts first go
 * through NamingText to fit the screen; a text entry's title does not. TextEntry carries the typed
 * text and the verdict from pass to pass.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <string>

DialogGeometry Dialog;
Button DialogOkButton{"OK", 0, 0, 50, 20};
Button DialogCancelButton{"CANCEL", 0, 0, 50, 20};
TextEntryState TextEntry;

namespace {

constexpr char kBlock = static_cast<char>(219);  // a full cell, to blot a character out

std::int16_t Int16(int value) { return static_cast<std::int16_t>(value); }

// Left button alone, on the button.
bool Clicked(const Button& button) { return Mouse.buttons == kLeft && ButtonHit(button); }

constexpr std::string_view kLeftOut = "...";

// The widest text whose box (15 + 20 beside the text) and shadow (5) stand
// inside the screen when centred on GetMaxX div 2.
bool FitsTheScreen(std::string_view text) {
  // The space right of the centre decides, since the box reaches width / 2 + 20 that way and the
  // shadow 5 more. With GetMaxX() 639, half is 639 - 319 - 25 = 295, so texts up to 590 wide fit,
  // and the shadow then ends on column 639.
  const int half = GetMaxX() - GetMaxX() / 2 - 25;
  return TextWidth(Text<kDialogTextCapacity>(text)) <= 2 * half;
}

// The text of a message or confirmation box, shortened to fit the screen.
std::string Fitted(std::string_view text) { return NamingText("", text); }

}  // namespace

void LayoutDialog(std::string_view text, DialogKind kind) {
  const Text<kDialogTextCapacity> shown = text;
  int width = std::max(TextWidth(shown), 100);
  if (kind == DialogKind::TextEntry) width = 300;
  Dialog.width = static_cast<std::uint16_t>(width);
  Dialog.centreX = Int16(GetMaxX() / 2);
  // With GetMaxX() 639 and GetMaxY() 479, a message 100 wide gets x1 = 319 - 50 - 15 = 254, x2 =
  // 389, y1 = 224 and y2 = 274.
  Dialog.x1 = Int16(Dialog.centreX - width / 2 - 15);
  Dialog.y1 = Int16(GetMaxY() / 2 - 15);
  Dialog.x2 = Int16(Dialog.x1 + width + 35);
  Dialog.y2 = Int16(Dialog.y1 + 50);
  if (kind == DialogKind::TextEntry) {
    Dialog.y1 = Int16(Dialog.y1 - 15);
    Dialog.y2 = Int16(Dialog.y2 + 15);
  }
  DialogOkButton.caption = "OK";
  DialogCancelButton.caption = "CANCEL";
  DialogOkButton.width = DialogCancelButton.width = 50;
  DialogOkButton.height = DialogCancelButton.height = 20;
  // Taken after a text entry's box has grown, so the buttons follow its lower edge down.
  const int buttonY = Dialog.y2 - 25;
  if (kind == DialogKind::Message) {
    // CANCEL keeps its old place: it is neither drawn nor tested.
    DialogOkButton.x = Int16(Dialog.x1 + width / 2 - 5);
    DialogOkButton.y = Int16(buttonY);
  } else {
    DialogOkButton.x = Int16(Dialog.x1 + width / 2 - 40);
    DialogOkButton.y = Int16(buttonY);
    DialogCancelButton.x = Int16(Dialog.x1 + width / 2 + 40);
    DialogCancelButton.y = Int16(buttonY);
  }
}

void OpenDialog(std::string_view text, DialogKind kind) {
  const Text<kDialogTextCapacity> shown = text;
  const DialogGeometry& d = Dialog;
  // The pointer goes first, or its image would be saved with the screen and come back on closing.
  HideMouse();
  InterruptsOff();
  OpenShadowedBox(Dialog.save, d.x1, d.y1, d.x2, d.y2, 5, 12);
  SetColor(Slot(14));
  Rectangle(d.x1 + 1, d.y1 + 1, d.x2 - 1, d.y2 - 1);
  SetTextJustify(kCenterText, kBottomText);
  SetColor(Slot(3));
  // Drawn one pixel right and down in slot 3, this copy shows as a shadow behind the slot 15 copy.
  OutTextXY(d.centreX + 1, d.y1 + 16, shown);
  SetColor(Slot(15));
  OutTextXY(d.centreX, d.y1 + 15, shown);
  // Typed characters are placed by their left edge at Dialog.typeX, so centring must not stay in
  // force.
  SetTextJustify(kLeftText, kBottomText);
  DrawButton(DialogOkButton);
  ShowButtonName(DialogOkButton, "OK");
  if (kind != DialogKind::Message) {
    DrawButton(DialogCancelButton);
    ShowButtonName(DialogCancelButton, "CANCEL");
  }
  // Stays in force while the dialog is open: typed characters use it.
  SetColor(Slot(15));
  InterruptsOn();
  ShowMouse();
}

void CloseDialog() {
  HideButtonName("OK");
  HideButtonName("CANCEL");
  HideMouse();
  RestoreSaveUnder(Dialog.save);  // puts the screen back and frees the block
  SetMousePos(320, 200);
  SetColor(Slot(1));
  ShowMouse();
  SetMouseXRange(0, Int16(GetMaxX()));
  SetMouseYRange(0, Int16(GetMaxY()));
  MenuSelection = 0;
}

std::string NamingText(std::string_view what, std::string_view name, std::string_view after) {
  const auto joined = [&](std::string_view head, std::string_view mark, std::string_view tail) {
    std::string text(what);
    text.append(head).append(mark).append(tail).append(after);
    return text;
  };
  std::string text = joined(name, "", "");
  // The name's middle goes, one character at a time; the tail keeps the
  // extra one, as the end of a path says most.
  for (std::size_t keep = name.size(); !FitsTheScreen(text) && keep > 0;) {
    --keep;
    const std::size_t head = keep / 2;
    text = joined(name.substr(0, head), kLeftOut, name.substr(name.size() - (keep - head)));
  }
  return text;
}

void MessageBox(std::string_view message) {
  // Both steps below get this shortened text, as the box is sized for it.
  const std::string text = Fitted(message);
  LayoutDialog(text, DialogKind::Message);
  OpenDialog(text, DialogKind::Message);
  do {
    NextTick();
    PollMouse();
  } while (!Clicked(DialogOkButton));
  CloseDialog();
}

bool ConfirmBox(std::string_view question) {
  const std::string text = Fitted(question);
  LayoutDialog(text, DialogKind::Confirm);
  OpenDialog(text, DialogKind::Confirm);
  bool answer = false;
  for (;;) {
    NextTick();
    PollMouse();
    if (Clicked(DialogOkButton)) {
      answer = true;
      break;
    }
    if (Clicked(DialogCancelButton)) {
      answer = false;
      break;
    }
  }
  CloseDialog();
  return answer;
}

void TextEntryOpen(std::string_view current, std::string_view prefix, std::string_view title) {
  TextEntry.count = 0;
  TextEntry.done = false;
  TextEntry.accepted = false;
  LayoutDialog(title, DialogKind::TextEntry);
  OpenDialog(title, DialogKind::TextEntry);
  TextEntry.promptLine = prefix;
  TextEntry.promptLine.Append(" < ");
  TextEntry.promptLine.Append(current);
  TextEntry.promptLine.Append(">:");
  InterruptsOff();
  SetColor(Slot(15));
  OutTextXY(Dialog.x1 + 15, Dialog.y1 + 35, TextEntry.promptLine);
  InterruptsOn();
  // Typing starts right after the prompt, which is measured here before it is emptied below.
  Dialog.typeX = Int16(Dialog.x1 + 15 + TextWidth(TextEntry.promptLine));
  TextEntry.typed = "";
  TextEntry.promptLine = "";
  TextEntry.lastKey = "";
}

void TextEntryPass(std::int16_t maxLength) {
  // The typed text holds 255 characters; more could not be taken back.
  const int limit = std::min<int>(maxLength, Text<255>::kCapacity);
  if (KeyWaiting()) {
    const char key = static_cast<char>(KeyRead());
    TextEntry.lastKey = std::string_view(&key, 1);
    const auto code = static_cast<std::uint8_t>(key);
    // A character beyond the limit falls through and stays in lastKey, where only Enter has an
    // effect.
    if (code != kEnterKey && code != kBackspaceKey && TextEntry.count < limit) {
      TextEntry.typed.Append(std::string_view(&key, 1));
      InterruptsOff();
      OutTextXY(Dialog.typeX, Dialog.y1 + 35, std::string_view(&key, 1));
      InterruptsOn();
      Dialog.typeX = Int16(Dialog.typeX + 8);
      TextEntry.lastKey = "";
      ++TextEntry.count;
    } else if (code == kBackspaceKey && !TextEntry.typed.Empty()) {
      TextEntry.typed.PopBack();
      // Steps back the 8 pixels that typing moved forward, so the block lands on the last
      // character.
      Dialog.typeX = Int16(Dialog.typeX - 8);
      InterruptsOff();
      SetColor(Slot(12));
      OutTextXY(Dialog.typeX, Dialog.y1 + 35, std::string_view(&kBlock, 1));
      // The typing branch sets no colour of its own and relies on slot 15 being back.
      SetColor(Slot(15));
      InterruptsOn();
      TextEntry.lastKey = "";
      --TextEntry.count;
    }
  }
  if (!TextEntry.lastKey.Empty() && static_cast<std::uint8_t>(TextEntry.lastKey[0]) == kEnterKey) {
    TextEntry.accepted = true;
    TextEntry.done = true;
  }
  // Its place matters: coming after Enter, it makes an empty entry count as not accepted, while OK
  // below can still accept one.
  if (TextEntry.typed.Empty()) TextEntry.accepted = false;
  PollMouse();
  if (Clicked(DialogOkButton)) {
    TextEntry.accepted = true;
    TextEntry.done = true;
  }
  // Tested last, so CANCEL overrides an Enter read in the same pass.
  if (Clicked(DialogCancelButton)) {
    TextEntry.accepted = false;
    TextEntry.done = true;
  }
}

void TextEntryClose() { CloseDialog(); }
