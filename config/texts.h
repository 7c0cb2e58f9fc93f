// The text catalogue: every text the program shows in the user's language.
//
// One program-wide Text<N> per key, N being the key's room; code page 437.
// Read them anywhere by name (OutTextXY(x, y, TxtPressReturn)); only
// FillEnglishTexts and FillSwedishTexts write them, and exactly one of the two
// runs, once, at start-up before anything reads a text. Leading and trailing
// blanks are part of the texts (they line up readouts, lists and the report).
// Texts that read the same in both languages and belong to one screen (unit
// texts, "PAUSE", "ZOOM" and the like) are not here: their modules hold them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/services.h"

enum class TextLanguage : std::uint8_t { kEnglish, kSwedish };
// Which of the two fillers ran; English until one has.
extern TextLanguage Language;

void FillEnglishTexts();
void FillSwedishTexts();
// The first command-line parameter alone chooses: exactly "/S" or "/s" gives
// Swedish, anything else (a longer one starting "/S" included) or none gives
// English. Runs one of the two fillers.
void SelectTexts(int argc, char** argv);

// State file: Language, "English" or "Swedish".
void BindLanguageValue();

// One key as the fillers see it: its name and room, both texts as written in
// the source (UTF-8), and access to the program-wide variable.
struct CatalogueKey {
  const char* name;
  int room;
  const char* english;
  const char* swedish;
  void (*assign)(std::string_view cp437);
  std::string_view (*text)();
};
std::span<const CatalogueKey> TextCatalogueKeys();

// Every key of the catalogue (config/text_list.h): a Text<room> of that name.
#define KORVIDAZ_TEXT(name, room, english, swedish) extern Text<room> name;
#include "config/text_list.h"
#undef KORVIDAZ_TEXT
