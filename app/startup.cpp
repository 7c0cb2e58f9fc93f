#include "app/startup.h"

#include <string>

#include "app/title_screens.h"
#include "archive/recovery.h"
#include "config/colours.h"
#include "config/texts.h"
#include "ui/files.h"

namespace {

// StartDirectory as the file system holds it, for the state file: empty,
// like StartDirectory, until the initial state reads it.
std::string startDirectoryPath;

// The title and farewell screens go on at a left click alone; the button may
// already be down, no release is waited for.
void WaitForLeftClick() {
  do {
    NextTick();
    PollMouse();
  } while (Mouse.buttons != kLeft);
}

void ShowTitleScreen() {
  InterruptsOff();
  ClearViewPort();
  InterruptsOn();
  TitleLines[kTitleProduct].Assign(TxtProductSpaced);
  TitleLines[kTitleProduct].Append(TxtProductSubtitle);
  TitleLines[kTitleCredit].Assign(TxtDesignerCredit);
  TitleLines[kTitleVersion].Assign(TxtVersionLine);
  TitleLines[kTitleMaker].Assign(TxtMakerSpaced);
  TitleLines[kTitleMakerSuffix].Assign(TxtMakerSuffix);
  TitleScreen();
  WaitForRelease();
  ShowMouse();
  WaitForLeftClick();
  HideMouse();
}

}  // namespace

void StartUp(int argc, char** argv, const PlatformOptions& options) {
  PlatformStart(options);
  SelectTexts(argc, argv);
  ProjectName = "NOBODY";
  ColourFileName = "korvidaz.cfg";
  GraphicsStartup();
  ShowTitleScreen();
}

void ReadStartDirectory() {
  startDirectoryPath = PlatformStartDirectory();
  StartDirectory = Utf8ToCp437Lossy(startDirectoryPath);
}

void Shutdown() {
  // While the window still shows a recording that cannot be kept.
  RecoveryAtEnd(true);
  HideMouse();
  FarewellScreen();
  ShowMouse();
  WaitForLeftClick();
  PlatformCloseGraphics();
  PlatformQuit(0);
}

void BindStartupValues() {
  BindPathText("StartDirectory", [] { return startDirectoryPath; });
  BindPathText("CurrentDirectory", [] {
    std::string path, error;
    return ReadCurrentDirectory(path, error) ? path : std::string();
  });
  BindText("ProjectName", [] { return ProjectName.Str(); });
}
