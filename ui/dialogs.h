// The three modal dialogs: MessageBox, ConfirmBox and TextEntryBox.
//
// They share one layout, one opening and one closing, and one set of geometry
// values, so only one dialog is open at a time. Each runs its own answer loop
// (one NextTick at the start of every pass, so scripts can drive it) until it
// is answered; meanwhile nothing else of the program runs. A dialog is drawn
// over whatever is on the screen and puts it back when it closes; closing
// also moves the pointer to (320, 200), frees it to the whole screen and
// clears MenuSelection, so the menu click that led to the dialog is not acted
// on again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/controls.h"
#include "ui/services.h"

enum class DialogKind : std::int16_t { Message = 1, Confirm = 2, TextEntry = 3 };

// Texts longer than this are cut when a dialog takes them.
constexpr int kDialogTextCapacity = 255;

// Computed by LayoutDialog and used by the open, the answer loop and the close
// of the dialog on screen; kept after closing until the next LayoutDialog.
struct DialogGeometry {
  std::uint16_t width = 0;   // the text width the box is sized for
  std::int16_t centreX = 0;  // the title is centred on this column
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int16_t typeX = 0;  // where the next typed character goes
  SaveUnder save;          // (x1, y1)-(x2 + 5, y2 + 5): box and shadow
};
extern DialogGeometry Dialog;

// "OK" and "CANCEL", 50 x 20, placed by LayoutDialog. Fixed captions, the
// same in every language.
extern Button DialogOkButton;
extern Button DialogCancelButton;

// Used only while a TextEntryBox is open.
struct TextEntryState {
  Text<255> promptLine;
  Text<255> typed;
  Text<1> lastKey;
  std::int16_t count = 0;
  bool done = false;
  bool accepted = false;
};
extern TextEntryState TextEntry;

// The shared steps, used by the three dialogs. LayoutDialog sizes the box for
// text in the text style in force (at least 100 wide; a text entry is always
// 300 wide and 30 taller) and places the buttons; a text wider than the screen
// gives a box wider than the screen, drawn clipped. OpenDialog hides the
// pointer, saves the covered screen, draws the box and shows the pointer,
// leaving colour slot 15 in force while the dialog is open.
void LayoutDialog(std::string_view text, DialogKind kind);
void OpenDialog(std::string_view text, DialogKind kind);
void CloseDialog();

// Returns when OK is clicked with the left button; does not wait for the
// release, so the caller's next poll may still see the button down.
void MessageBox(std::string_view text);
// True for OK, false for CANCEL; only the two buttons answer.
bool ConfirmBox(std::string_view text);
// Both keep their box, shadow included, inside the screen: a text too wide
// for it is shortened in its middle, where "..." stands for what is left out
// (code page 437 has no ellipsis character).
//
// The text of a message naming something: what, then name, then after (the
// reason, say), with name shortened in its middle as far as the box needs,
// so that what and after stay whole and readable.
std::string NamingText(std::string_view what, std::string_view name, std::string_view after = {});

// The text-entry dialog in steps, for TextEntryBox and for tests that drive
// it pass by pass. TextEntryOpen lays out, opens and writes the prompt line
// prefix + " < " + current + ">:". TextEntryPass is one pass of the answer
// loop without its NextTick: at most one waiting key (every key but Enter 13
// and Backspace 8 is typed as a character, up to maxLength of them, 255 at
// most), then one poll for OK and CANCEL. TextEntryClose closes the dialog.
void TextEntryOpen(std::string_view current, std::string_view prefix, std::string_view title);
void TextEntryPass(std::int16_t maxLength);
void TextEntryClose();

// Shows title as the heading and lets the user type a name. Enter or OK
// accepts: target becomes the typed text (cut to its capacity), and OK with
// nothing typed empties it. Enter with nothing typed, and CANCEL, leave target
// as it was.
template <int N>
void TextEntryBox(Text<N>& target, std::string_view prefix, std::string_view title,
                  std::int16_t maxLength) {
  TextEntryOpen(target, prefix, title);
  while (!TextEntry.done) {
    NextTick();
    TextEntryPass(maxLength);
  }
  if (TextEntry.accepted) target = TextEntry.typed.View();
  TextEntryClose();
}
