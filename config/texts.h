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

// Title and farewell screens, about box
extern Text<20> TxtProductSpaced;
extern Text<20> TxtProductSubtitle;
extern Text<11> TxtMakerSpaced;
extern Text<10> TxtMakerSuffix;
extern Text<20> TxtPresents;
extern Text<30> TxtFarewell;
extern Text<35> TxtLeaving;
extern Text<11> TxtDesignerCredit;
extern Text<30> TxtVersionLine;

// Title bar, help box, status box and popup, disturbance panel
extern Text<6> TxtHelpButton;
extern Text<6> TxtAboutButton;
extern Text<20> TxtHelpTitle;
extern Text<50> TxtHelpLine1;
extern Text<50> TxtHelpLine2;
extern Text<50> TxtHelpLine3;
extern Text<8> TxtStatusTitle;
extern Text<8> TxtRunning;
extern Text<12> TxtDisturbTitle;
extern Text<8> TxtLevelButton;
extern Text<8> TxtStepButton;

// Menu bar of the process screen, entries 1 to 8
extern Text<10> TxtMenuExit;
extern Text<10> TxtMenuController;
extern Text<10> TxtMenuRunStop;
extern Text<10> TxtMenuProject;
extern Text<10> TxtMenuSystem;
extern Text<10> TxtMenuLogger1;
extern Text<10> TxtMenuStatus1;
extern Text<10> TxtMenuGraph;

// Menu bar of the logger screen, entries 1 to 8
extern Text<10> TxtMenuClean;
extern Text<10> TxtMenuDraw;
extern Text<10> TxtMenuPlotter;
extern Text<10> TxtMenuArchive;
extern Text<10> TxtMenuPrint;
extern Text<10> TxtMenuLogger2;
extern Text<10> TxtMenuStatus2;
extern Text<10> TxtMenuProcess;

// Process readouts
extern Text<5> TxtReadoutInflow;
extern Text<5> TxtReadoutOutflow;
extern Text<5> TxtReadoutLevel;
extern Text<5> TxtReadoutError;
extern Text<5> TxtReadoutGauge;
extern Text<1> TxtReadoutOutletValve;
extern Text<1> TxtReadoutInletValve;

// Panel titles
extern Text<15> TxtControllerTitle;
extern Text<20> TxtSystemTitle;
extern Text<15> TxtTapePanelTitle;
extern Text<15> TxtPlotterTitle;

// System-constants panel buttons
extern Text<10> TxtSysTank;
extern Text<10> TxtSysValve;
extern Text<10> TxtSysController;
extern Text<10> TxtSysGauge;
extern Text<10> TxtSysSpeed;
extern Text<10> TxtSysSample;
extern Text<10> TxtSysLinear;
extern Text<10> TxtSysEqualPercent;
extern Text<10> TxtSysQuick;
extern Text<10> TxtSysOk;
extern Text<10> TxtSysReset;

// Plotter
extern Text<35> TxtPlotterHeading;
extern Text<20> TxtChannel1;
extern Text<20> TxtChannel2;
extern Text<20> TxtChannel3;
extern Text<20> TxtChannel4;
extern Text<20> TxtChannel5;
extern Text<20> TxtChannel6;
extern Text<20> TxtChannel7;
extern Text<20> TxtChannel8;
extern Text<25> TxtTooFewPoints;

// File archive and project dialogs
extern Text<15> TxtArchiveTitle;
extern Text<10> TxtArchiveProject;
extern Text<10> TxtArchiveGet;
extern Text<10> TxtArchiveSave;
extern Text<10> TxtArchiveErase;
extern Text<10> TxtArchiveOk;
extern Text<11> TxtCurrent;
extern Text<25> TxtEnterFilename;
extern Text<37> TxtNoSuchFile;
extern Text<39> TxtFileExists;
extern Text<23> TxtAreYouSure;
extern Text<35> TxtNewProject;
extern Text<20> TxtCreateDirectory;
extern Text<20> TxtProjectLabel;

// Experiment report
extern Text<30> TxtReportHeading;
extern Text<30> TxtReportTankVolume;
extern Text<30> TxtReportControllerTc;
extern Text<30> TxtReportGaugeTc;
extern Text<30> TxtReportValveTc;
extern Text<30> TxtReportSampleTime;
extern Text<30> TxtReportBias;
extern Text<30> TxtReportSetpoint;
extern Text<30> TxtReportXp;
extern Text<30> TxtReportReset;
extern Text<30> TxtReportRate;
extern Text<30> TxtCurvesFor;
extern Text<50> TxtPressReturn;

// Failing file and directory operations, followed by the name
extern Text<35> TxtCannotEnterDirectory;
extern Text<35> TxtCannotCreateDirectory;
extern Text<35> TxtCannotReadDirectory;
extern Text<35> TxtCannotReadFile;
extern Text<35> TxtFileTooShort;
extern Text<35> TxtCannotSaveFile;
extern Text<35> TxtCannotEraseFile;
// A load that brought values back within the panel's limits, followed by the name
extern Text<35> TxtValuesMended;
extern Text<35> TxtRecordingNotKept;
extern Text<35> TxtRecordingKept;

// Printer failures, each followed by the name of what was not written
extern Text<30> TxtReportNotWritten;
extern Text<50> TxtPrinterClosedBadly;
extern Text<30> TxtPrinterNotWritten;

// Figures of a recording: the report's third page and --analyse. Texts
// with % conversions are formats of numbers (%.Nf only), the same ones in
// both languages; each line fits 78 columns.
extern Text<78> TxtFigNoStep;
extern Text<78> TxtFigNothingRecorded;
extern Text<78> TxtFigTooShort;
extern Text<78> TxtFigNoSetpointChange;
extern Text<78> TxtFigSmallSetpointChange;
extern Text<78> TxtFigEndsTooSoon;
extern Text<78> TxtFigLevelStands;
extern Text<78> TxtFigNoOutChange;
extern Text<78> TxtFigNoCleanOutStep;
extern Text<78> TxtFigOutEndsTooSoon;
extern Text<78> TxtFigOutAtFirst;
extern Text<78> TxtFigNoFit;
extern Text<78> TxtFigSamples;
extern Text<78> TxtFigSetpointStep;
extern Text<78> TxtFigLevelWent;
extern Text<78> TxtFigRiseTime;
extern Text<78> TxtFigRiseTimeDef;
extern Text<78> TxtFigOvershoot;
extern Text<78> TxtFigOvershootDef;
extern Text<78> TxtFigSettling;
extern Text<78> TxtFigSettlingDef;
extern Text<78> TxtFigNotSettled;
extern Text<78> TxtFigOffset;
extern Text<78> TxtFigOffsetDef;
extern Text<78> TxtFigIae;
extern Text<78> TxtFigIaeDef;
extern Text<78> TxtFigMovingBefore;
extern Text<78> TxtFigFullResponse;
extern Text<78> TxtFigStepTest;
extern Text<78> TxtFigModelHeading;
extern Text<78> TxtFigGain;
extern Text<78> TxtFigGainDef;
extern Text<78> TxtFigTimeConstant;
extern Text<78> TxtFigTimeConstantDef;
extern Text<78> TxtFigDeadTime;
extern Text<78> TxtFigDeadTimeDef;
extern Text<78> TxtFigResidual;
extern Text<78> TxtFigResidualDef;
extern Text<78> TxtFigStepsNote;
extern Text<78> TxtFigPoorFit;
extern Text<78> TxtFigFellAsRose;
extern Text<78> TxtFigRule;
extern Text<78> TxtFigRuleLag;
extern Text<78> TxtFigOff;
extern Text<78> TxtFigKeptInRange;
extern Text<78> TxtFigResetNote;
extern Text<78> TxtFigResetNote2;
extern Text<78> TxtFiguresFor;
extern Text<78> TxtFigStretchNoSetpointChange;
extern Text<78> TxtFigStretchSmallSetpointChange;
extern Text<78> TxtFigStretchNoOutChange;
extern Text<78> TxtFigOscillation;
extern Text<78> TxtFigOscillation2;
extern Text<78> TxtFigMovingAway;
extern Text<78> TxtFigMovingAway2;
extern Text<78> TxtFigOutAtLimit;
extern Text<78> TxtFigOutAtLimit2;
extern Text<78> TxtFigFlatGauge;
extern Text<78> TxtFigNotFinite;
extern Text<78> TxtFigPidLeftOut;
extern Text<78> TxtFigPidLeftOut2;
extern Text<78> TxtFigPredictedHeading;
extern Text<78> TxtFigPredictedHeading2;
extern Text<78> TxtFigPredicted;
extern Text<78> TxtFigPredictedUnsettled;
extern Text<78> TxtFigPredOscillates;
extern Text<78> TxtFigPredAway;
extern Text<78> TxtFigPredAtLimit;
extern Text<78> TxtFigPredNone;
extern Text<78> TxtFigRefined;
extern Text<78> TxtFigRefined2;
extern Text<78> TxtFigNoRefined;
extern Text<78> TxtFigNoRest;
extern Text<78> TxtFigStepOutside;
extern Text<78> TxtFigTooSparse;
extern Text<78> TxtFigWouldHave;
extern Text<78> TxtFigSettlingSp;
extern Text<78> TxtFigSettlingSpDef;
extern Text<78> TxtFigNotSettledSp;
extern Text<78> TxtFigBandAtResolution;
extern Text<78> TxtFigBandAtResolution2;
extern Text<78> TxtFigBias;
extern Text<78> TxtFigStepTooSmall;
extern Text<78> TxtFigGoalMissed;
extern Text<78> TxtFigRefined3;
extern Text<78> TxtFigNoDerivative;
extern Text<78> TxtFigHold;
extern Text<78> TxtFigHold2;
extern Text<78> TxtFigHoldFor;
extern Text<78> TxtFigHoldNone;
extern Text<78> TxtFigTauCFloor;
extern Text<78> TxtFigTestAtLimit;
extern Text<78> TxtFigTestDisturbed;
extern Text<78> TxtFigTestTooShort;
extern Text<78> TxtFigTestTooShortMore;
extern Text<78> TxtFigTestFull;

// Assignments: the task as the student reads it, the figures against the
// goals, the grader's feedback and report. Texts with % conversions are
// formats of numbers (%.Nf only).
extern Text<30> TxtTaskTitle;
extern Text<60> TxtTaskStep;
extern Text<60> TxtTaskDisturbance;
extern Text<40> TxtTaskHandIn;
extern Text<40> TxtTaskNoGoals;
extern Text<60> TxtGoalRiseTime;
extern Text<60> TxtGoalOvershoot;
extern Text<60> TxtGoalSettling;
extern Text<60> TxtGoalOffset;
extern Text<60> TxtGoalIae;
extern Text<60> TxtGoalPeak;
extern Text<60> TxtGoalRecovery;
extern Text<40> TxtFigureRiseTime;
extern Text<40> TxtFigureOvershoot;
extern Text<40> TxtFigureSettling;
extern Text<40> TxtFigureOffset;
extern Text<40> TxtFigureIae;
extern Text<40> TxtFigurePeak;
extern Text<40> TxtFigureRecovery;
extern Text<40> TxtFigureNotSettled;
extern Text<12> TxtGoalMet;
extern Text<12> TxtGoalNotMet;
extern Text<40> TxtGoalsMetCount;
extern Text<78> TxtAdviceRiseTime;
extern Text<78> TxtAdviceOvershoot;
extern Text<78> TxtAdviceSettling;
extern Text<78> TxtAdviceOffset;
extern Text<78> TxtAdviceIae;
extern Text<78> TxtAdvicePeak;
extern Text<78> TxtAdviceRecovery;
extern Text<40> TxtFeedbackFor;
extern Text<78> TxtFeedbackNotGraded;
extern Text<78> TxtFeedbackAllMet;
extern Text<40> TxtPlantHidden;
extern Text<50> TxtPlantLocked;
extern Text<40> TxtReportClass;
extern Text<20> TxtReportStudent;
extern Text<20> TxtReportStatus;
extern Text<60> TxtReportSpread;
extern Text<60> TxtReportResponses;
