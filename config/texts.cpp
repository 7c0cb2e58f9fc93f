#include "config/texts.h"

#include <type_traits>

TextLanguage Language = TextLanguage::kEnglish;

Text<20> TxtProductSpaced;
Text<20> TxtProductSubtitle;
Text<11> TxtMakerSpaced;
Text<10> TxtMakerSuffix;
Text<20> TxtPresents;
Text<30> TxtFarewell;
Text<35> TxtLeaving;
Text<11> TxtDesignerCredit;
Text<30> TxtVersionLine;
Text<6> TxtHelpButton;
Text<6> TxtAboutButton;
Text<20> TxtHelpTitle;
Text<50> TxtHelpLine1;
Text<50> TxtHelpLine2;
Text<50> TxtHelpLine3;
Text<8> TxtStatusTitle;
Text<8> TxtRunning;
Text<12> TxtDisturbTitle;
Text<8> TxtLevelButton;
Text<8> TxtStepButton;
Text<10> TxtMenuExit;
Text<10> TxtMenuController;
Text<10> TxtMenuRunStop;
Text<10> TxtMenuProject;
Text<10> TxtMenuSystem;
Text<10> TxtMenuLogger1;
Text<10> TxtMenuStatus1;
Text<10> TxtMenuGraph;
Text<10> TxtMenuClean;
Text<10> TxtMenuDraw;
Text<10> TxtMenuPlotter;
Text<10> TxtMenuArchive;
Text<10> TxtMenuPrint;
Text<10> TxtMenuLogger2;
Text<10> TxtMenuStatus2;
Text<10> TxtMenuProcess;
Text<5> TxtReadoutInflow;
Text<5> TxtReadoutOutflow;
Text<5> TxtReadoutLevel;
Text<5> TxtReadoutError;
Text<5> TxtReadoutGauge;
Text<1> TxtReadoutOutletValve;
Text<1> TxtReadoutInletValve;
Text<15> TxtControllerTitle;
Text<20> TxtSystemTitle;
Text<15> TxtTapePanelTitle;
Text<15> TxtPlotterTitle;
Text<10> TxtSysTank;
Text<10> TxtSysValve;
Text<10> TxtSysController;
Text<10> TxtSysGauge;
Text<10> TxtSysSpeed;
Text<10> TxtSysSample;
Text<10> TxtSysLinear;
Text<10> TxtSysEqualPercent;
Text<10> TxtSysQuick;
Text<10> TxtSysOk;
Text<10> TxtSysReset;
Text<35> TxtPlotterHeading;
Text<20> TxtChannel1;
Text<20> TxtChannel2;
Text<20> TxtChannel3;
Text<20> TxtChannel4;
Text<20> TxtChannel5;
Text<20> TxtChannel6;
Text<20> TxtChannel7;
Text<20> TxtChannel8;
Text<25> TxtTooFewPoints;
Text<15> TxtArchiveTitle;
Text<10> TxtArchiveProject;
Text<10> TxtArchiveGet;
Text<10> TxtArchiveSave;
Text<10> TxtArchiveErase;
Text<10> TxtArchiveOk;
Text<11> TxtCurrent;
Text<25> TxtEnterFilename;
Text<37> TxtNoSuchFile;
Text<39> TxtFileExists;
Text<23> TxtAreYouSure;
Text<35> TxtNewProject;
Text<20> TxtCreateDirectory;
Text<20> TxtProjectLabel;
Text<30> TxtReportHeading;
Text<30> TxtReportTankVolume;
Text<30> TxtReportControllerTc;
Text<30> TxtReportGaugeTc;
Text<30> TxtReportValveTc;
Text<30> TxtReportSampleTime;
Text<30> TxtReportBias;
Text<30> TxtReportSetpoint;
Text<30> TxtReportXp;
Text<30> TxtReportReset;
Text<30> TxtReportRate;
Text<30> TxtCurvesFor;
Text<50> TxtPressReturn;
Text<35> TxtCannotEnterDirectory;
Text<35> TxtCannotCreateDirectory;
Text<35> TxtCannotReadDirectory;
Text<35> TxtCannotReadFile;
Text<35> TxtFileTooShort;
Text<35> TxtCannotSaveFile;
Text<35> TxtCannotEraseFile;
Text<30> TxtReportNotWritten;
Text<30> TxtPrinterNotWritten;

namespace {

// Ours, the same in both languages; no person's or product's name.
constexpr const char* kDesignerCredit = "by the team";
constexpr const char* kVersionLine = "Version " KORVIDAZ_VERSION;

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
    // Title and farewell screens, about box
    Key<TxtProductSpaced>("TxtProductSpaced", "D U Z O D O V - A", "D U Z O D O V - A"),
    Key<TxtProductSubtitle>("TxtProductSubtitle", " , Level Control", " , Nivåreglering"),
    Key<TxtMakerSpaced>("TxtMakerSpaced", "Z E V U R I", "Z E V U R I"),
    Key<TxtMakerSuffix>("TxtMakerSuffix", "software", "software"),
    Key<TxtPresents>("TxtPresents", "presents", "presenterar"),
    Key<TxtFarewell>("TxtFarewell", "See You again soon ...!", "PÅ återseende ...!"),
    Key<TxtLeaving>("TxtLeaving", "YOU are leaving this programme !", "DU lämnar nu programmet"),
    Key<TxtDesignerCredit>("TxtDesignerCredit", kDesignerCredit, kDesignerCredit),
    Key<TxtVersionLine>("TxtVersionLine", kVersionLine, kVersionLine),
    // Title bar, help box, status box and popup, disturbance panel
    Key<TxtHelpButton>("TxtHelpButton", "HELP", "HJÄLP"),
    Key<TxtAboutButton>("TxtAboutButton", "ABOUT", " -OM- "),
    Key<TxtHelpTitle>("TxtHelpTitle", " HELPDEPARTMENT ", "Hjälpavdelningen"),
    Key<TxtHelpLine1>("TxtHelpLine1", "Left Mousebutton CHOOSES or INCREASES",
                      "Vänster musknapp betyder VÄLJ eller ÖKA"),
    Key<TxtHelpLine2>("TxtHelpLine2", "Right Mousebutton DECREASES          ",
                      "Höger  musknapp betyder  MINSKA        "),
    Key<TxtHelpLine3>("TxtHelpLine3", "Help on theory ,please consult your instructor !",
                      "För hjälp om reglerteori,konsultera lärare!"),
    Key<TxtStatusTitle>("TxtStatusTitle", "STATUS", "STATUS"),
    Key<TxtRunning>("TxtRunning", "RUNNING", "RUNNING"),
    Key<TxtDisturbTitle>("TxtDisturbTitle", "DISTURB", "STÖRNING"),
    Key<TxtLevelButton>("TxtLevelButton", "LEVEL+/-", "NIVå +/-"),
    Key<TxtStepButton>("TxtStepButton", "STEP +/-", "STEG +/-"),
    // Menu bar of the process screen, entries 1 to 8
    Key<TxtMenuExit>("TxtMenuExit", "EXIT", "EXIT"),
    Key<TxtMenuController>("TxtMenuController", "CONTROLLER", "REGULATOR"),
    Key<TxtMenuRunStop>("TxtMenuRunStop", "RUN/STOP", "RUN/STOP"),
    Key<TxtMenuProject>("TxtMenuProject", "PROJECT", "PROJEKT"),
    Key<TxtMenuSystem>("TxtMenuSystem", "SYSTEM", "SYSTEM"),
    Key<TxtMenuLogger1>("TxtMenuLogger1", "LOGGER", "LOGGER"),
    Key<TxtMenuStatus1>("TxtMenuStatus1", "STATUS", "STATUS"),
    Key<TxtMenuGraph>("TxtMenuGraph", "GRAPH", "GRAF"),
    // Menu bar of the logger screen, entries 1 to 8
    Key<TxtMenuClean>("TxtMenuClean", "CLEAN", "RENSA"),
    Key<TxtMenuDraw>("TxtMenuDraw", "DRAW", "RITA"),
    Key<TxtMenuPlotter>("TxtMenuPlotter", "PLOTTER", "PLOTTER"),
    Key<TxtMenuArchive>("TxtMenuArchive", "ARCHIVE", "ARKIV"),
    Key<TxtMenuPrint>("TxtMenuPrint", "PRINT", "PRINT"),
    Key<TxtMenuLogger2>("TxtMenuLogger2", "LOGGER", "LOGGER"),
    Key<TxtMenuStatus2>("TxtMenuStatus2", "STATUS", "STATUS"),
    Key<TxtMenuProcess>("TxtMenuProcess", "PROCESS", "PROCESS"),
    // Process readouts
    Key<TxtReadoutInflow>("TxtReadoutInflow", "Q  in", "Q  in"),
    Key<TxtReadoutOutflow>("TxtReadoutOutflow", "Q out", "Q  ut"),
    Key<TxtReadoutLevel>("TxtReadoutLevel", "LEVEL", "NIVÅ "),
    Key<TxtReadoutError>("TxtReadoutError", "EPS  ", "EPS  "),
    Key<TxtReadoutGauge>("TxtReadoutGauge", "GAUGE", "GIVUT"),
    Key<TxtReadoutOutletValve>("TxtReadoutOutletValve", "V", "V"),
    Key<TxtReadoutInletValve>("TxtReadoutInletValve", "V", "V"),
    // Panel titles
    Key<TxtControllerTitle>("TxtControllerTitle", "LEVELCONTROLLER", "NIVÅREGULATOR"),
    Key<TxtSystemTitle>("TxtSystemTitle", "SYSTEM-CONSTANTS", "SYSTEM-KONSTANTER"),
    Key<TxtTapePanelTitle>("TxtTapePanelTitle", "DATALOGGER", "DATALOGGER"),
    Key<TxtPlotterTitle>("TxtPlotterTitle", "PLOTTER", "PLOTTER"),
    // System-constants panel buttons
    Key<TxtSysTank>("TxtSysTank", "TANK ", "TANK "),
    Key<TxtSysValve>("TxtSysValve", "V1 +/-", "V1 +/-"),
    Key<TxtSysController>("TxtSysController", "CON +/-", "REG +/-"),
    Key<TxtSysGauge>("TxtSysGauge", "GAU +/-", "GIV +/-"),
    Key<TxtSysSpeed>("TxtSysSpeed", "SIM +/-", "SIM +/-"),
    Key<TxtSysSample>("TxtSysSample", "SAMPLE", "SAMPLE"),
    Key<TxtSysLinear>("TxtSysLinear", "LIN", "LIN"),
    Key<TxtSysEqualPercent>("TxtSysEqualPercent", "EQU %", "LIK %"),
    Key<TxtSysQuick>("TxtSysQuick", "QUICK", "QUICK"),
    Key<TxtSysOk>("TxtSysOk", "OK", "OK"),
    Key<TxtSysReset>("TxtSysReset", "RESET", "RESET"),
    // Plotter
    Key<TxtPlotterHeading>("TxtPlotterHeading", "Channel , Zero , Span , Colour",
                           "Kanaler , Nollpunkt , Span , Färg "),
    Key<TxtChannel1>("TxtChannel1", "SETPOINT           ", "BÖRVÄRDE           "),
    Key<TxtChannel2>("TxtChannel2", "PROCESS (level)    ", "ÄRVÄRDE (nivå)     "),
    Key<TxtChannel3>("TxtChannel3", "GAUGE   (out)      ", "GIVARE   (ut)      "),
    Key<TxtChannel4>("TxtChannel4", "EPSILON (error)    ", "EPSILON (fel)      "),
    Key<TxtChannel5>("TxtChannel5", "CONTROLLER OUT     ", "REGULATOR UT       "),
    Key<TxtChannel6>("TxtChannel6", "INFLOW             ", "INFLÖDE            "),
    Key<TxtChannel7>("TxtChannel7", "VALVEPOS (out)     ", "VENTIL  UT         "),
    Key<TxtChannel8>("TxtChannel8", "OUTFLOW            ", "UTFLÖDE            "),
    Key<TxtTooFewPoints>("TxtTooFewPoints", "To few measured points !", "För få mätvärden!"),
    // File archive and project dialogs
    Key<TxtArchiveTitle>("TxtArchiveTitle", "FILEARCHIVE", "FILARKIV"),
    Key<TxtArchiveProject>("TxtArchiveProject", "PROJECT", "PROJEKT"),
    Key<TxtArchiveGet>("TxtArchiveGet", "GET", "HÄMTA"),
    Key<TxtArchiveSave>("TxtArchiveSave", "SAVE", "SPARA"),
    Key<TxtArchiveErase>("TxtArchiveErase", "ERASE", "RADERA"),
    Key<TxtArchiveOk>("TxtArchiveOk", "OK", "OK"),
    Key<TxtCurrent>("TxtCurrent", "Current =", "Nuvarande ="),
    Key<TxtEnterFilename>("TxtEnterFilename", "Please enter filename !", "Ge önskat filnamn tack!"),
    Key<TxtNoSuchFile>("TxtNoSuchFile", "There is NO such file ! ",
                       "Det finns ingen fil med det namnet ! "),
    Key<TxtFileExists>("TxtFileExists", "A file with that name already exists !",
                       "Det finns redan en fil med det namnet !"),
    Key<TxtAreYouSure>("TxtAreYouSure", "-* ARE YOU SURE ? *-", "--*  Är du säker ?  *--"),
    Key<TxtNewProject>("TxtNewProject", "New Project : ", "Nytt Projekt : "),
    Key<TxtCreateDirectory>("TxtCreateDirectory", "Create Directory ?", "Skapa bibliotek?"),
    Key<TxtProjectLabel>("TxtProjectLabel", "Project  ", "Projekt : "),
    // Experiment report
    Key<TxtReportHeading>("TxtReportHeading", "    REPORT FROM EXPERIMENT ",
                          "      RAPPORT FRÅN FÖRSÖK  "),
    Key<TxtReportTankVolume>("TxtReportTankVolume",
                             "Tankvolume                : ", "Tankvolym                  : "),
    Key<TxtReportControllerTc>("TxtReportControllerTc",
                               "Controller   timeconstant : ", "Regulatorns tidskonstant   : "),
    Key<TxtReportGaugeTc>("TxtReportGaugeTc",
                          "Gauge        timeconstant : ", "Givarens tidskonstant      : "),
    Key<TxtReportValveTc>("TxtReportValveTc",
                          "Controlvalve timeconstant : ", "Styrventilens tidskonstant : "),
    Key<TxtReportSampleTime>("TxtReportSampleTime",
                             "Sampling        time      : ", "Samplingstid               : "),
    Key<TxtReportBias>("TxtReportBias",
                       "Controller      BIAS      : ", "Regulatorns BIAS           : "),
    Key<TxtReportSetpoint>("TxtReportSetpoint",
                           "Controller     Setpoint   : ", "Regulatorns Setpoint       : "),
    Key<TxtReportXp>("TxtReportXp",
                     "Xp-value        gain      : ", "Xp-värde                   : "),
    Key<TxtReportReset>("TxtReportReset",
                        "Reset          time      : ", "Integreringstid            : "),
    Key<TxtReportRate>("TxtReportRate",
                       "Rate           time      : ", "Deriveringstid             : "),
    Key<TxtCurvesFor>("TxtCurvesFor", "CURVES  for ", " KURVOR  för "),
    Key<TxtPressReturn>("TxtPressReturn", "Please press RETURN or left mousebutton !",
                        "Tryck på return eller vänster musknapp tack !"),
    // Failing file and directory operations, followed by the name
    Key<TxtCannotEnterDirectory>("TxtCannotEnterDirectory",
                                 "Cannot enter directory : ", "Kan inte gå till biblioteket : "),
    Key<TxtCannotCreateDirectory>("TxtCannotCreateDirectory",
                                  "Cannot create directory : ", "Kan inte skapa biblioteket : "),
    Key<TxtCannotReadDirectory>("TxtCannotReadDirectory",
                                "Cannot read directory : ", "Kan inte läsa biblioteket : "),
    Key<TxtCannotReadFile>("TxtCannotReadFile", "Cannot read file : ", "Kan inte läsa filen : "),
    Key<TxtFileTooShort>("TxtFileTooShort", "File too short : ", "Filen är för kort : "),
    Key<TxtCannotSaveFile>("TxtCannotSaveFile", "Cannot save file : ", "Kan inte spara filen : "),
    Key<TxtCannotEraseFile>("TxtCannotEraseFile",
                            "Cannot erase file : ", "Kan inte radera filen : "),
    // Printer failures, each followed by the name of what was not written
    Key<TxtReportNotWritten>("TxtReportNotWritten", "Report NOT written: ",
                             "Rapporten skrevs INTE: "),
    Key<TxtPrinterNotWritten>("TxtPrinterNotWritten", "Printer file NOT written: ",
                              "Skrivarfilen skrevs INTE: "),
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
