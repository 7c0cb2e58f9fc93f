/*
 * Defines the program-wide texts and fills them in one of two languages. The key list is included
 * twice under different macros, first to define the variables and then to build the table of keys,
 * so both follow the same list. SelectTexts picks a filler, and Fill walks the table and writes
 * each text through its key.
 */
#include "config/texts.h"

#include <type_traits>

TextLanguage Language = TextLanguage::kEnglish;

#define KORVIDAZ_TEXT(name, room, english, swedish) Text<room> name;
#include "config/text_list.h"
#undef KORVIDAZ_TEXT

namespace {

// Ours, the same in both languages; no person's or product's name.
constexpr const char* kDesignerCredit = "by the team";
constexpr const char* kVersionLine = "Version " KORVIDAZ_VERSION;

// The variable is a template argument, so the two lambdas capture nothing and convert to the plain
// function pointers in CatalogueKey.
template <auto& T>
constexpr CatalogueKey Key(const char* name, const char* english, const char* swedish) {
  return {name,
          std::remove_reference_t<decltype(T)>::kCapacity,
          english,
          swedish,
          [](std::string_view s) { T.Assign(s); },
          []() -> std::string_view { return T.View(); }};
}

constexpr CatalogueKey kCatalogue[] = {
#define KORVIDAZ_TEXT(name, room, english, swedish) Key<name>(#name, english, swedish),
#include "config/text_list.h"
#undef KORVIDAZ_TEXT
};

void Fill(bool swedish) {
  for (const CatalogueKey& key : kCatalogue) {
    key.assign(Utf8ToCp437Lossy(swedish ? key.swedish : key.english));
  }
  Language = swedish ? TextLanguage::kSwedish : TextLanguage::kEnglish;
}

}  // namespace

void FillEnglishTexts() { Fill(false); }
void FillSwedishTexts() { Fill(true); }

void SelectTexts(int argc, char** argv) {
  const std::string_view first = argc > 1 && argv[1] != nullptr ? argv[1] : "";
  if (first == "/S" || first == "/s") {
    FillSwedishTexts();
  } else {
    FillEnglishTexts();
  }
}

void BindLanguageValue() {
  BindText("Language",
           [] { return std::string(Language == TextLanguage::kSwedish ? "Swedish" : "English"); });
}

std::span<const CatalogueKey> TextCatalogueKeys() { return kCatalogue; }
