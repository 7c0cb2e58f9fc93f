/*
 * Checks the catalogue of screen texts in both languages, the UTF-8 to code page 437 conversion
 * behind it, and the choice of language from the command line. The fillers overwrite global text
 * variables, so a test sees whatever was filled last and has to fill before it reads. A catalogue
 * key ties together a name, both spellings, a size limit and a reader for the current text, which
 * lets one loop cover the whole catalogue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "config/texts.h"

namespace {

TEST(TextCatalogue, EveryTextFitsItsRoomAndKeepsEveryLetter) {
  std::set<std::string> names;
  for (const CatalogueKey& key : TextCatalogueKeys()) {
    SCOPED_TRACE(key.name);
    EXPECT_TRUE(names.insert(key.name).second) << "twice in the catalogue";
    EXPECT_EQ(std::string(key.name).rfind("Txt", 0), 0u);
    for (const char* written : {key.english, key.swedish}) {
      const std::string cp437 = Utf8ToCp437Lossy(written);
      // Measured after conversion, where a letter is one byte; in UTF-8 å would count as two.
      EXPECT_LE(static_cast<int>(cp437.size()), key.room) << written;
      // A letter that cannot be converted turns into a question mark, so a higher count than in
      // the source gives it away, while real question marks count on both sides.
      EXPECT_EQ(std::count(cp437.begin(), cp437.end(), '?'),
                std::count(written, written + std::char_traits<char>::length(written), '?'))
          << "a letter without a code page 437 form in " << written;
    }
  }
  FillEnglishTexts();
  for (const CatalogueKey& key : TextCatalogueKeys()) {
    EXPECT_EQ(key.text(), Utf8ToCp437Lossy(key.english)) << key.name;
  }
  FillSwedishTexts();
  for (const CatalogueKey& key : TextCatalogueKeys()) {
    EXPECT_EQ(key.text(), Utf8ToCp437Lossy(key.swedish)) << key.name;
  }
}

TEST(TextCatalogue, BlanksAndSwedishLettersAreKeptExactly) {
  FillEnglishTexts();
  EXPECT_EQ(TxtChannel1.View(), "SETPOINT           ");
  EXPECT_EQ(TxtHelpLine2.View(), "Right Mousebutton DECREASES          ");
  EXPECT_EQ(TxtHelpTitle.View(), " HELPDEPARTMENT ");
  EXPECT_EQ(TxtReportReset.View(), "Reset          time      : ");
  EXPECT_EQ(TxtNoSuchFile.View(), "There is NO such file ! ");
  EXPECT_EQ(TxtVersionLine.View(), "Version " KORVIDAZ_VERSION);

  FillSwedishTexts();
  EXPECT_EQ(TxtHelpLine2.View(), "H\x94ger  musknapp betyder  MINSKA        ");
  EXPECT_EQ(TxtAboutButton.View(), " -OM- ");
  EXPECT_EQ(TxtFarewell.View(), "P\x8F \x86terseende ...!");
  EXPECT_EQ(TxtReadoutLevel.View(), "NIV\x8F ");
  EXPECT_EQ(TxtLevelButton.View(), "NIV\x86 +/-");
  EXPECT_EQ(TxtChannel2.View(),
            "\x8ERV\x8E"
            "RDE (niv\x86)     ");
  EXPECT_EQ(TxtReportHeading.View(), "      RAPPORT FR\x8FN F\x99RS\x99K  ");
  EXPECT_EQ(TxtCurvesFor.View(), " KURVOR  f\x94r ");
  EXPECT_EQ(TxtVersionLine.View(), "Version " KORVIDAZ_VERSION);
}

TEST(TextCatalogue, OnlyExactlySlashSOrSlashSmallSAsFirstParameterGivesSwedish) {
  struct Case {
    std::vector<std::string> args;
    bool swedish;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"/S"}, true},
      {{"/s"}, true},
      {{"/S", "--headless"}, true},
      {{"/S2"}, false},
      {{"/SS"}, false},
      {{"/S "}, false},
      {{" /S"}, false},
      {{"S"}, false},
      {{"/x"}, false},
      {{"-S"}, false},
      {{""}, false},
      {{"--ega", "/S"}, false},
  };
  for (const Case& c : cases) {
    // The program name takes index 0, so the first case argument lands in argv[1].
    std::vector<std::string> storage = {"korvidaz"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers lead into storage, so it must not grow after this; the closing null matches
    // what main receives.
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string shown = c.args.empty() ? "(none)" : "\"" + c.args[0] + "\"";
    SCOPED_TRACE(shown);
    // Start from the other language, so a filler that did not run shows.
    if (c.swedish) {
      FillEnglishTexts();
    } else {
      FillSwedishTexts();
    }
    SelectTexts(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(Language, c.swedish ? TextLanguage::kSwedish : TextLanguage::kEnglish);
    // Language alone would not prove that the texts were filled too.
    EXPECT_EQ(TxtPresents.View(), c.swedish ? "presenterar" : "presents");
  }
}

TEST(TextCatalogue, ConvertsTheLettersToCodePage437) {
  EXPECT_EQ(Utf8ToCp437Lossy("\xC3\xA5\xC3\xA4\xC3\xB6\xC3\x85\xC3\x84\xC3\x96"),
            "\x86\x84\x94\x8F\x8E\x99");  // å ä ö Å Ä Ö
  EXPECT_EQ(Utf8ToCp437Lossy("caf\xC3\xA9 \xC3\xBC"), "caf\x82 \x81");
  // The literal is split because b is a hex digit and would join the escape before it. Three bytes
  // of one character give one question mark.
  EXPECT_EQ(Utf8ToCp437Lossy("a\xE2\x82\xAC"
                             "b"),
            "a?b");  // the euro sign has none
  EXPECT_EQ(Utf8ToCp437Lossy("a\xFF"
                             "b"),
            "a?b");                            // not UTF-8
  EXPECT_EQ(Utf8ToCp437Lossy("a\xC3"), "a?");  // cut short
  // A lead byte without its follower is replaced alone; the bracket after it survives.
  EXPECT_EQ(Utf8ToCp437Lossy("\xC3(x"), "?(x");
}

}  // namespace
