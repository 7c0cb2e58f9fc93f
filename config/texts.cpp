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
Text<35> TxtValuesMended;
Text<35> TxtRecordingNotKept;
Text<35> TxtRecordingKept;
Text<30> TxtReportNotWritten;
Text<50> TxtPrinterClosedBadly;
Text<30> TxtPrinterNotWritten;
Text<78> TxtFigNoStep;
Text<78> TxtFigNothingRecorded;
Text<78> TxtFigTooShort;
Text<78> TxtFigNoSetpointChange;
Text<78> TxtFigSmallSetpointChange;
Text<78> TxtFigEndsTooSoon;
Text<78> TxtFigLevelStands;
Text<78> TxtFigNoOutChange;
Text<78> TxtFigNoCleanOutStep;
Text<78> TxtFigOutEndsTooSoon;
Text<78> TxtFigOutAtFirst;
Text<78> TxtFigNoFit;
Text<78> TxtFigSamples;
Text<78> TxtFigSetpointStep;
Text<78> TxtFigLevelWent;
Text<78> TxtFigRiseTime;
Text<78> TxtFigRiseTimeDef;
Text<78> TxtFigOvershoot;
Text<78> TxtFigOvershootDef;
Text<78> TxtFigSettling;
Text<78> TxtFigSettlingDef;
Text<78> TxtFigNotSettled;
Text<78> TxtFigOffset;
Text<78> TxtFigOffsetDef;
Text<78> TxtFigIae;
Text<78> TxtFigIaeDef;
Text<78> TxtFigMovingBefore;
Text<78> TxtFigFullResponse;
Text<78> TxtFigStepTest;
Text<78> TxtFigModelHeading;
Text<78> TxtFigGain;
Text<78> TxtFigGainDef;
Text<78> TxtFigTimeConstant;
Text<78> TxtFigTimeConstantDef;
Text<78> TxtFigDeadTime;
Text<78> TxtFigDeadTimeDef;
Text<78> TxtFigResidual;
Text<78> TxtFigResidualDef;
Text<78> TxtFigStepsNote;
Text<78> TxtFigPoorFit;
Text<78> TxtFigFellAsRose;
Text<78> TxtFigRule;
Text<78> TxtFigRuleLag;
Text<78> TxtFigOff;
Text<78> TxtFigKeptInRange;
Text<78> TxtFigResetNote;
Text<78> TxtFigResetNote2;
Text<78> TxtFiguresFor;
Text<78> TxtFigStretchNoSetpointChange;
Text<78> TxtFigStretchSmallSetpointChange;
Text<78> TxtFigStretchNoOutChange;
Text<78> TxtFigOscillation;
Text<78> TxtFigOscillation2;
Text<78> TxtFigMovingAway;
Text<78> TxtFigMovingAway2;
Text<78> TxtFigOutAtLimit;
Text<78> TxtFigOutAtLimit2;
Text<78> TxtFigFlatGauge;
Text<78> TxtFigNotFinite;
Text<78> TxtFigPidLeftOut;
Text<78> TxtFigPidLeftOut2;
Text<78> TxtFigPredictedHeading;
Text<78> TxtFigPredictedHeading2;
Text<78> TxtFigPredicted;
Text<78> TxtFigPredictedUnsettled;
Text<78> TxtFigPredOscillates;
Text<78> TxtFigPredAway;
Text<78> TxtFigPredAtLimit;
Text<78> TxtFigPredNone;
Text<78> TxtFigRefined;
Text<78> TxtFigRefined2;
Text<78> TxtFigNoRefined;
Text<78> TxtFigNoRest;
Text<78> TxtFigStepOutside;
Text<78> TxtFigTooSparse;
Text<78> TxtFigWouldHave;
Text<78> TxtFigSettlingSp;
Text<78> TxtFigSettlingSpDef;
Text<78> TxtFigNotSettledSp;
Text<78> TxtFigBandAtResolution;
Text<78> TxtFigBandAtResolution2;
Text<78> TxtFigBias;
Text<78> TxtFigStepTooSmall;
Text<78> TxtFigGoalMissed;
Text<78> TxtFigRefined3;
Text<78> TxtFigNoDerivative;
Text<78> TxtFigHold;
Text<78> TxtFigHold2;
Text<78> TxtFigHoldFor;
Text<78> TxtFigHoldNone;
Text<78> TxtFigTauCFloor;
Text<78> TxtFigTestAtLimit;
Text<78> TxtFigTestDisturbed;
Text<78> TxtFigTestTooShort;
Text<78> TxtFigTestTooShortMore;
Text<78> TxtFigTestFull;
Text<30> TxtTaskTitle;
Text<60> TxtTaskStep;
Text<60> TxtTaskDisturbance;
Text<40> TxtTaskHandIn;
Text<40> TxtTaskNoGoals;
Text<60> TxtGoalRiseTime;
Text<60> TxtGoalOvershoot;
Text<60> TxtGoalSettling;
Text<60> TxtGoalOffset;
Text<60> TxtGoalIae;
Text<60> TxtGoalPeak;
Text<60> TxtGoalRecovery;
Text<40> TxtFigureRiseTime;
Text<40> TxtFigureOvershoot;
Text<40> TxtFigureSettling;
Text<40> TxtFigureOffset;
Text<40> TxtFigureIae;
Text<40> TxtFigurePeak;
Text<40> TxtFigureRecovery;
Text<40> TxtFigureNotSettled;
Text<12> TxtGoalMet;
Text<12> TxtGoalNotMet;
Text<40> TxtGoalsMetCount;
Text<78> TxtAdviceRiseTime;
Text<78> TxtAdviceOvershoot;
Text<78> TxtAdviceSettling;
Text<78> TxtAdviceOffset;
Text<78> TxtAdviceIae;
Text<78> TxtAdvicePeak;
Text<78> TxtAdviceRecovery;
Text<40> TxtFeedbackFor;
Text<78> TxtFeedbackNotGraded;
Text<78> TxtFeedbackAllMet;
Text<40> TxtPlantHidden;
Text<50> TxtPlantLocked;
Text<40> TxtReportClass;
Text<20> TxtReportStudent;
Text<20> TxtReportStatus;
Text<60> TxtReportSpread;
Text<60> TxtReportResponses;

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
    Key<TxtValuesMended>("TxtValuesMended",
                         "Values out of range corrected : ", "Värden utanför gränserna rättade : "),
    Key<TxtRecordingNotKept>("TxtRecordingNotKept",
                             "Recording NOT kept: ", "Inspelningen sparades INTE: "),
    Key<TxtRecordingKept>("TxtRecordingKept", "Recording kept as ", "Inspelningen sparad som "),
    // Printer failures, each followed by the name of what was not written
    Key<TxtReportNotWritten>("TxtReportNotWritten",
                             "Report NOT written: ", "Rapporten skrevs INTE: "),
    Key<TxtPrinterNotWritten>("TxtPrinterNotWritten",
                              "Printer file NOT written: ", "Skrivarfilen skrevs INTE: "),
    Key<TxtPrinterClosedBadly>("TxtPrinterClosedBadly", "Report appended whole, close failed: ",
                               "Rapporten tillagd hel, stängning misslyckades: "),
    // Figures of a recording
    Key<TxtFigNoStep>("TxtFigNoStep", "No usable step.", "Inget användbart steg."),
    Key<TxtFigNothingRecorded>("TxtFigNothingRecorded",
                               "Nothing was recorded: there is no step to analyse.",
                               "Inget är inspelat: det finns inget steg att analysera."),
    Key<TxtFigTooShort>("TxtFigTooShort",
                        "The recording is too short to analyse: fewer than 20 samples.",
                        "Inspelningen är för kort att analysera: färre än 20 sampel."),
    Key<TxtFigNoSetpointChange>("TxtFigNoSetpointChange",
                                "The setpoint does not change in the recording.",
                                "Börvärdet ändras inte i inspelningen."),
    Key<TxtFigSmallSetpointChange>("TxtFigSmallSetpointChange",
                                   "The setpoint never changes by 1 % or more in the recording.",
                                   "Börvärdet ändras aldrig med 1 % eller mer i inspelningen."),
    Key<TxtFigEndsTooSoon>("TxtFigEndsTooSoon",
                           "The recording ends too soon after the last setpoint step.",
                           "Inspelningen slutar för tidigt efter det sista börvärdessteget."),
    Key<TxtFigLevelStands>(
        "TxtFigLevelStands",
        "The level hardly followed the setpoint step (is the controller in AUTO?).",
        "Nivån följde knappt börvärdessteget (står regulatorn i AUTO?)."),
    Key<TxtFigNoOutChange>("TxtFigNoOutChange", "OUT does not change in the recording.",
                           "OUT ändras inte i inspelningen."),
    Key<TxtFigNoCleanOutStep>(
        "TxtFigNoCleanOutStep",
        "OUT does not make one clean step of 1 % or more (a step test in manual).",
        "OUT gör inte ett rent steg på 1 % eller mer (ett stegprov i manuellt)."),
    Key<TxtFigOutEndsTooSoon>(
        "TxtFigOutEndsTooSoon", "The recording ends too soon after the step of OUT to fit a model.",
        "Inspelningen slutar för tidigt efter steget i OUT för att anpassa en modell."),
    Key<TxtFigOutAtFirst>("TxtFigOutAtFirst",
                          "OUT steps at the first sample: nothing shows the level before the step.",
                          "OUT ändras vid första samplet: inget visar nivån före steget."),
    Key<TxtFigNoFit>("TxtFigNoFit",
                     "The gauge output does not follow the step of OUT: no model fits.",
                     "Givarens signal följer inte steget i OUT: ingen modell passar."),
    Key<TxtFigSamples>("TxtFigSamples",
                       "Samples %.0f to %.0f, one every %.2f s at the default pass rate.",
                       "Sampel %.0f till %.0f, ett var %.2f s vid normal takt."),
    Key<TxtFigSetpointStep>("TxtFigSetpointStep",
                            "Setpoint step at %.2f s (sample %.0f) from %.1f %% to %.1f %%.",
                            "Börvärdessteg vid %.2f s (sampel %.0f) från %.1f %% till %.1f %%."),
    Key<TxtFigLevelWent>(
        "TxtFigLevelWent",
        "The level went from %.1f %% to %.1f %% (the mean of its last %.0f samples).",
        "Nivån gick från %.1f %% till %.1f %% (medelvärdet av de sista %.0f samplen)."),
    Key<TxtFigRiseTime>("TxtFigRiseTime", "Rise time", "Stigtid"),
    Key<TxtFigRiseTimeDef>("TxtFigRiseTimeDef", "10 % to 90 % of the level's change",
                           "10 % till 90 % av nivåns ändring"),
    Key<TxtFigOvershoot>("TxtFigOvershoot", "Overshoot", "Översläng"),
    Key<TxtFigOvershootDef>("TxtFigOvershootDef", "peak past the final level, in % of change",
                            "toppen förbi slutnivån, i % av ändringen"),
    Key<TxtFigSettling>("TxtFigSettling", "Settling time", "Insvängningstid"),
    Key<TxtFigSettlingDef>("TxtFigSettlingDef", "to the final level, 2 % of the change",
                           "mot slutnivån, 2 % av ändringen"),
    Key<TxtFigNotSettled>("TxtFigNotSettled", "not settled", "ej insvängd"),
    Key<TxtFigOffset>("TxtFigOffset", "Remaining offset", "Kvarstående fel"),
    Key<TxtFigOffsetDef>("TxtFigOffsetDef", "setpoint minus final level",
                         "börvärde minus slutnivå"),
    Key<TxtFigIae>("TxtFigIae", "IAE", "IAE"),
    Key<TxtFigIaeDef>("TxtFigIaeDef", "integral of |setpoint - level|, to the end",
                      "integralen av |börvärde - nivå| till slutet"),
    Key<TxtFigMovingBefore>("TxtFigMovingBefore",
                            "  The level was still moving before the step: take these with care.",
                            "  Nivån rörde sig ännu före steget: läs talen med försiktighet."),
    Key<TxtFigFullResponse>("TxtFigFullResponse",
                            "  The tank ran full (level 100 %): the limit shaped this response.",
                            "  Tanken blev full (nivå 100 %): gränsen formade svaret."),
    Key<TxtFigStepTest>(
        "TxtFigStepTest",
        "Step test at %.2f s (sample %.0f): OUT from %.1f %% to %.1f %% in manual.",
        "Stegprov vid %.2f s (sampel %.0f): OUT från %.1f %% till %.1f %% i manuellt."),
    Key<TxtFigModelHeading>("TxtFigModelHeading",
                            "First order plus dead time fitted to the gauge output:",
                            "Första ordningens system med dödtid anpassat till givarens signal:"),
    Key<TxtFigGain>("TxtFigGain", "Gain", "Förstärkning"),
    Key<TxtFigGainDef>("TxtFigGainDef", "gauge change per OUT change, at rest",
                       "givarens ändring per ändring av OUT"),
    Key<TxtFigTimeConstant>("TxtFigTimeConstant", "Time constant", "Tidskonstant"),
    Key<TxtFigTimeConstantDef>("TxtFigTimeConstantDef", "63 % of the change, after the dead time",
                               "63 % av ändringen, efter dödtiden"),
    Key<TxtFigDeadTime>("TxtFigDeadTime", "Dead time", "Dödtid"),
    Key<TxtFigDeadTimeDef>("TxtFigDeadTimeDef", "from the step until the model moves",
                           "från steget tills modellen rör sig"),
    Key<TxtFigResidual>("TxtFigResidual", "Fit residual", "Restfel"),
    Key<TxtFigResidualDef>("TxtFigResidualDef", "RMS of gauge - model, %.1f %% of change",
                           "RMS av givare - modell, %.1f %% av ändr."),
    Key<TxtFigStepsNote>("TxtFigStepsNote",
                         "  (st: simulation steps, the unit of the lags and of RESET and RATE)",
                         "  (st: simuleringssteg, enheten för tidskonstanterna, RESET och RATE)"),
    Key<TxtFigPoorFit>("TxtFigPoorFit",
                       "  The fit is poor: take the model and settings as a rough guide.",
                       "  Anpassningen är dålig: se modell och inställningar som en grov ledning."),
    Key<TxtFigFellAsRose>(
        "TxtFigFellAsRose",
        "No settings: the gauge fell as OUT rose; this controller acts the other way.",
        "Inga inställningar: givaren sjönk när OUT steg; regulatorn verkar omvänt."),
    Key<TxtFigRule>("TxtFigRule",
                    "Settings by the SIMC rule (Skogestad), tau_c = %.0f st, with the",
                    "Inställningar enligt SIMC-regeln (Skogestad), tau_c = %.0f st, med"),
    Key<TxtFigRuleLag>("TxtFigRuleLag", "controller's output lag of %.0f st counted in:",
                       "regulatorns utgångsfilter på %.0f st medräknat:"),
    Key<TxtFigOff>("TxtFigOff", "(off)", "(av)"),
    Key<TxtFigKeptInRange>("TxtFigKeptInRange", "(kept in range)", "(hölls inom gränserna)"),
    Key<TxtFigResetNote>("TxtFigResetNote",
                         "  RESET holds for errors near %.1f %%: this controller's integral",
                         "  RESET gäller för fel nära %.1f %%: denna regulators integral"),
    Key<TxtFigResetNote2>("TxtFigResetNote2", "  grows with the error squared.",
                          "  växer med felet i kvadrat."),
    Key<TxtFiguresFor>("TxtFiguresFor", "FIGURES  for ", " NYCKELTAL  för "),
    // Guards, diagnoses and the settings checked on the simulated plant
    Key<TxtFigStretchNoSetpointChange>("TxtFigStretchNoSetpointChange",
                                       "The setpoint does not change in the stretch shown.",
                                       "Börvärdet ändras inte i den visade delen."),
    Key<TxtFigStretchSmallSetpointChange>(
        "TxtFigStretchSmallSetpointChange",
        "The setpoint never changes by 1 % or more in the stretch shown.",
        "Börvärdet ändras aldrig med 1 % eller mer i den visade delen."),
    Key<TxtFigStretchNoOutChange>("TxtFigStretchNoOutChange",
                                  "OUT does not change in the stretch shown.",
                                  "OUT ändras inte i den visade delen."),
    Key<TxtFigOscillation>("TxtFigOscillation",
                           "The level keeps oscillating, %.1f %% peak to peak every %.1f s:",
                           "Nivån självsvänger, %.1f %% topp till topp var %.1f s:"),
    Key<TxtFigOscillation2>("TxtFigOscillation2",
                            "  the loop is unstable with these settings. No figures.",
                            "  kretsen är instabil med dessa inställningar. Inga nyckeltal."),
    Key<TxtFigMovingAway>("TxtFigMovingAway",
                          "The level moves away from the setpoint (%.1f %% off at the end).",
                          "Nivån går bort från börvärdet (%.1f %% fel vid slutet)."),
    Key<TxtFigMovingAway2>("TxtFigMovingAway2", "  Is the controller in AUTO? No figures.",
                           "  Står regulatorn i AUTO? Inga nyckeltal."),
    Key<TxtFigOutAtLimit>("TxtFigOutAtLimit",
                          "OUT sits at %.0f %% for %.0f %% of the second half after the step:",
                          "OUT står på %.0f %% under %.0f %% av andra halvan efter steget:"),
    Key<TxtFigOutAtLimit2>(
        "TxtFigOutAtLimit2",
        "  the valve limits the loop (wind-up, or a setpoint out of reach). No figures.",
        "  ventilen begränsar kretsen (uppvridning el. ouppnåeligt börvärde). Inga tal."),
    Key<TxtFigFlatGauge>("TxtFigFlatGauge",
                         "No usable model: the gauge hardly moved after the step of OUT.",
                         "Ingen användbar modell: givaren rörde sig knappt efter steget i OUT."),
    Key<TxtFigNotFinite>(
        "TxtFigNotFinite", "No usable model: the fit gives numbers too large to be of use.",
        "Ingen användbar modell: anpassningen ger för stora tal för att användas."),
    Key<TxtFigPidLeftOut>("TxtFigPidLeftOut",
                          "  PID left out: it needs RATE %.2f, and this controller's derivative",
                          "  PID utelämnad: den kräver RATE %.2f, men denna regulators derivata"),
    Key<TxtFigPidLeftOut2>("TxtFigPidLeftOut2", "  acts from RATE 1 only (below 1 it is off).",
                           "  verkar först från RATE 1 (under 1 är den av)."),
    Key<TxtFigPredictedHeading>(
        "TxtFigPredictedHeading",
        "Predicted for a setpoint step of %.1f %% from %.1f %%, on this plant",
        "Förutsagt för ett börvärdessteg på %.1f %% från %.1f %%, på denna process"),
    Key<TxtFigPredictedHeading2>("TxtFigPredictedHeading2",
                                 "simulated with the program's own model and controller:",
                                 "simulerad med programmets egen modell och regulator:"),
    Key<TxtFigPredicted>("TxtFigPredicted",
                         "rise %.2f s  overshoot %.1f %%  SP settling %.1f s  offset %.2f %%",
                         "stig %.2f s  översläng %.1f %%  insv. BV %.1f s  fel %.2f %%"),
    Key<TxtFigPredictedUnsettled>(
        "TxtFigPredictedUnsettled",
        "rise %.2f s  overshoot %.1f %%  does not settle on SP  offset %.2f %%",
        "stig %.2f s  översläng %.1f %%  svänger ej in på BV  fel %.2f %%"),
    Key<TxtFigPredOscillates>("TxtFigPredOscillates", "predicted: the level keeps oscillating",
                              "förutsagt: nivån självsvänger"),
    Key<TxtFigPredAway>("TxtFigPredAway", "predicted: the level moves away from the setpoint",
                        "förutsagt: nivån går bort från börvärdet"),
    Key<TxtFigPredAtLimit>("TxtFigPredAtLimit", "predicted: OUT stays at its limit",
                           "förutsagt: OUT stannar vid sin gräns"),
    Key<TxtFigPredNone>("TxtFigPredNone", "predicted: the level hardly follows",
                        "förutsagt: nivån följer knappt"),
    Key<TxtFigRefined>("TxtFigRefined",
                       "Refined on the simulated plant, %.0f responses tried over the",
                       "Förfinat på den simulerade processen, %.0f svar prövade över"),
    Key<TxtFigRefined2>("TxtFigRefined2",
                        "faceplate's whole range: the shortest settling to the setpoint with the",
                        "frontpanelens hela område: kortast insvängning mot börvärdet med"),
    Key<TxtFigNoRefined>("TxtFigNoRefined",
                         "  No settings found that settle on the setpoint on this plant.",
                         "  Inga inställningar hittades som svänger in på börvärdet här."),
    Key<TxtFigNoRest>("TxtFigNoRest",
                      "No prediction: the recording does not show the plant at rest with inflow.",
                      "Ingen förutsägelse: inspelningen visar inte processen i vila med inflöde."),
    Key<TxtFigStepOutside>("TxtFigStepOutside",
                           "No prediction: the step would take the setpoint outside 1 to 99 %.",
                           "Ingen förutsägelse: steget skulle ta börvärdet utanför 1 till 99 %."),
    Key<TxtFigTooSparse>("TxtFigTooSparse",
                         "No prediction: the samples lie too far apart to simulate a tape.",
                         "Ingen förutsägelse: samplen ligger för glest för att simulera ett band."),
    Key<TxtFigWouldHave>("TxtFigWouldHave", "With refined settings this step would have gone:",
                         "Med förfinade inställningar skulle steget ha gått:"),
    Key<TxtFigSettlingSp>("TxtFigSettlingSp", "Settling to SP", "Insvängning BV"),
    Key<TxtFigSettlingSpDef>("TxtFigSettlingSpDef", "to the setpoint, within %.2f %% of it",
                             "mot börvärdet, inom %.2f %% av det"),
    Key<TxtFigNotSettledSp>("TxtFigNotSettledSp", "does not settle", "svänger ej in"),
    Key<TxtFigBandAtResolution>(
        "TxtFigBandAtResolution",
        "  The band, %.2f %%, is half a count, the tape's resolution: there",
        "  Bandet, %.2f %%, är en halv enhet, bandets upplösning: där hoppar"),
    Key<TxtFigBandAtResolution2>("TxtFigBandAtResolution2",
                                 "  the settling time jumps with small changes of the step.",
                                 "  insvängningstiden med små ändringar av steget."),
    Key<TxtFigBias>("TxtFigBias", "BIAS %.1f (OUT at rest)", "BIAS %.1f (OUT i vila)"),
    Key<TxtFigStepTooSmall>(
        "TxtFigStepTooSmall",
        "No prediction: a %.2f %% step is below the tape's resolution; %.0f %% works.",
        "Ingen förutsägelse: steget %.2f %% är under upplösningen; %.0f %% går."),
    Key<TxtFigGoalMissed>("TxtFigGoalMissed",
                          "  No setting meets the goal; the nearest found, overshoot %.1f %%:",
                          "  Ingen inställning når målet; den närmaste, översläng %.1f %%:"),
    Key<TxtFigRefined3>("TxtFigRefined3",
                        "overshoot at most %.0f %%:", "överslängen högst %.0f %%:"),
    Key<TxtFigNoDerivative>("TxtFigNoDerivative",
                            "  PID: RATE does not settle it sooner here; PI is the advice.",
                            "  PID: RATE svänger inte in den fortare här; PI är rådet."),
    Key<TxtFigHold>("TxtFigHold",
                    "  Hold each button from Xp 100, RESET 200, RATE 0 (a step each %.2f s):",
                    "  Håll varje knapp från Xp 100, RESET 200, RATE 0 (ett steg var %.2f s):"),
    Key<TxtFigHold2>("TxtFigHold2", "  (+ left button, - right; the readouts show whole numbers)",
                     "  (+ vänster knapp, - höger; visarna visar heltal)"),
    Key<TxtFigHoldFor>("TxtFigHoldFor", "%.1f s (%.0f)", "%.1f s (%.0f)"),
    Key<TxtFigHoldNone>("TxtFigHoldNone", "as it is", "som den är"),
    Key<TxtFigTauCFloor>(
        "TxtFigTauCFloor",
        "  Dead time %.0f st is shorter: tau_c is the controller's lag or a sample.",
        "  Dödtiden %.0f st är kortare: tau_c är regulatorns filter eller ett prov."),
    Key<TxtFigTestAtLimit>("TxtFigTestAtLimit",
                           "No usable model: OUT is at its limit of %.0f %% in the step test.",
                           "Ingen användbar modell: OUT står vid sin gräns %.0f %% i stegsvaret."),
    Key<TxtFigTestDisturbed>(
        "TxtFigTestDisturbed",
        "No usable model: the outlet valve moved at %.1f s, during the test.",
        "Ingen användbar modell: utloppsventilen ändrades vid %.1f s, under provet."),
    Key<TxtFigTestTooShort>(
        "TxtFigTestTooShort",
        "The recording ends too soon after the step: %.1f s, the fit needs %.0f s.",
        "Inspelningen slutar för tidigt efter steget: %.1f s, det behövs %.0f s."),
    Key<TxtFigTestTooShortMore>(
        "TxtFigTestTooShortMore",
        "The recording ends too soon after the step: %.1f s, the fit needs > %.0f s.",
        "Inspelningen slutar för tidigt efter steget: %.1f s, det behövs > %.0f s."),
    Key<TxtFigTestFull>("TxtFigTestFull",
                        "No usable model: the tank ran full (level 100 %) during the test.",
                        "Ingen användbar modell: tanken blev full (nivå 100 %) under provet."),
    // Assignments
    Key<TxtTaskTitle>("TxtTaskTitle", "ASSIGNMENT", "UPPGIFT"),
    Key<TxtTaskStep>("TxtTaskStep", "Task: a setpoint step of %.0f %% in AUTO",
                     "Uppgift: ett börvärdessteg på %.0f %% i AUTO"),
    Key<TxtTaskDisturbance>("TxtTaskDisturbance", "Task: step the outlet valve in AUTO",
                            "Uppgift: stega utloppsventilen i AUTO"),
    Key<TxtTaskHandIn>("TxtTaskHandIn", "Save the result as ", "Spara resultatet som "),
    Key<TxtTaskNoGoals>("TxtTaskNoGoals", "No goals are set.", "Inga mål är satta."),
    Key<TxtGoalRiseTime>("TxtGoalRiseTime", "rise time at most %.1f s", "stigtid högst %.1f s"),
    Key<TxtGoalOvershoot>("TxtGoalOvershoot", "overshoot at most %.1f %%",
                          "översläng högst %.1f %%"),
    Key<TxtGoalSettling>("TxtGoalSettling", "settling time at most %.1f s",
                         "insvängningstid högst %.1f s"),
    Key<TxtGoalOffset>("TxtGoalOffset", "offset at most %.2f %%", "kvarstående fel högst %.2f %%"),
    Key<TxtGoalIae>("TxtGoalIae", "IAE at most %.1f %% s", "IAE högst %.1f %% s"),
    Key<TxtGoalPeak>("TxtGoalPeak", "peak deviation at most %.1f %%",
                     "största avvikelse högst %.1f %%"),
    Key<TxtGoalRecovery>("TxtGoalRecovery", "recovery time at most %.1f s",
                         "återhämtningstid högst %.1f s"),
    Key<TxtFigureRiseTime>("TxtFigureRiseTime", "rise time %.1f s", "stigtid %.1f s"),
    Key<TxtFigureOvershoot>("TxtFigureOvershoot", "overshoot %.1f %%", "översläng %.1f %%"),
    Key<TxtFigureSettling>("TxtFigureSettling", "settling time %.1f s", "insvängningstid %.1f s"),
    Key<TxtFigureOffset>("TxtFigureOffset", "offset %.2f %%", "kvarstående fel %.2f %%"),
    Key<TxtFigureIae>("TxtFigureIae", "IAE %.1f %% s", "IAE %.1f %% s"),
    Key<TxtFigurePeak>("TxtFigurePeak", "peak deviation %.1f %%", "största avvikelse %.1f %%"),
    Key<TxtFigureRecovery>("TxtFigureRecovery", "recovery time %.1f s", "återhämtningstid %.1f s"),
    Key<TxtFigureNotSettled>("TxtFigureNotSettled", "not settled", "inte insvängd"),
    Key<TxtGoalMet>("TxtGoalMet", "met", "uppfyllt"),
    Key<TxtGoalNotMet>("TxtGoalNotMet", "NOT met", "EJ uppfyllt"),
    Key<TxtGoalsMetCount>("TxtGoalsMetCount", "Goals met: ", "Uppfyllda mål: "),
    Key<TxtAdviceRiseTime>("TxtAdviceRiseTime", "Rises too slowly: a smaller Xp gives more gain.",
                           "Stiger för långsamt: ett mindre Xp ger högre förstärkning."),
    Key<TxtAdviceOvershoot>("TxtAdviceOvershoot",
                            "Overshoots too much: raise Xp or lengthen RESET.",
                            "För stor översläng: öka Xp eller förläng RESET."),
    Key<TxtAdviceSettling>("TxtAdviceSettling",
                           "Settles too slowly: look for less overshoot or a shorter RESET.",
                           "Svänger in för långsamt: sök mindre översläng eller kortare RESET."),
    Key<TxtAdviceOffset>("TxtAdviceOffset",
                         "An offset remains: use integral action (RESET below 200).",
                         "Ett kvarstående fel finns: använd I-verkan (RESET under 200)."),
    Key<TxtAdviceIae>("TxtAdviceIae",
                      "The error lasts too long: tighten the loop with a smaller Xp or RESET.",
                      "Felet varar för länge: skärp kretsen med mindre Xp eller RESET."),
    Key<TxtAdvicePeak>("TxtAdvicePeak",
                       "The level strays too far: a smaller Xp answers the disturbance harder.",
                       "Nivån avviker för mycket: ett mindre Xp svarar hårdare på störningen."),
    Key<TxtAdviceRecovery>("TxtAdviceRecovery",
                           "Recovers too slowly: a shorter RESET brings the level back sooner.",
                           "Återhämtar sig för långsamt: en kortare RESET ger snabbare återgång."),
    Key<TxtFeedbackFor>("TxtFeedbackFor", "Feedback for ", "Återkoppling till "),
    Key<TxtFeedbackNotGraded>("TxtFeedbackNotGraded", "Your hand-in could not be graded: ",
                              "Din inlämning kunde inte bedömas: "),
    Key<TxtFeedbackAllMet>("TxtFeedbackAllMet", "Every goal is met. Well done.",
                           "Alla mål är uppfyllda. Bra gjort."),
    Key<TxtPlantHidden>("TxtPlantHidden", "ASSIGNMENT'S PLANT", "UPPGIFTENS PROCESS"),
    Key<TxtPlantLocked>("TxtPlantLocked", "The assignment's plant cannot be changed",
                        "Uppgiftens process kan inte ändras"),
    Key<TxtReportClass>("TxtReportClass", "The class", "Klassen"),
    Key<TxtReportStudent>("TxtReportStudent", "Student", "Elev"),
    Key<TxtReportStatus>("TxtReportStatus", "Status", "Status"),
    Key<TxtReportSpread>("TxtReportSpread", "Spread of the class", "Klassens spridning"),
    Key<TxtReportResponses>("TxtReportResponses", "The graded responses", "De bedömda svaren"),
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
