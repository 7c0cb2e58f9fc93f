/*
 * Runs the modal dialog that lists, loads, saves and erases project files, and moves the program
 * from one project directory to another. ArchiveDialog draws the box, then polls the mouse and
 * hands a hit button to its command, which asks for a name and works through the lookup, open and
 * save functions of archive/project_file.h. The names and the list are globals, so a name given to
 * one command is the default of the next. File names carry no path: the right directory must
 * already be current, which SelectProject sees to. Directory changes take a mark first, so that a
 * failure can go back.
 */
#include "archive/file_archive.h"

#include <string>
#include <utility>

#include "archive/project_file.h"
#include "archive/recovery.h"
#include "config/texts.h"
#include "ui/dialogs.h"
#include "ui/files.h"

Text<255> ProjectName;
Text<255> StartDirectory;
Text<255> ProjectFileName;
Text<255> CurrentDirectory;
Text<10> FileList[kFileListPlaces];
ArchiveGeometry ArchiveBox;
Button ArchiveGetButton, ArchiveSaveButton, ArchiveEraseButton, ArchiveProjectButton,
    ArchiveOkButton;

namespace {

constexpr std::string_view kProjectSeparator = " : ";
constexpr std::string_view kFilePattern = "*.KDZ";
constexpr std::int16_t kColumnWidth = 80;
constexpr std::int16_t kRowHeight = 10;

// Keeps a copy of target, runs the entry and the clean-up, and puts the copy
// back when nothing usable came of it.
void AskName(Text<255>& target, std::string_view prefix, std::string_view title) {
  // The entry edits target in place, so the old value has to be copied before the box opens.
  const Text<255> kept = target;
  TextEntryBox(target, prefix, title, kNameLength);
  CleanName(target);
  if (target.Empty()) target = kept;
}

// The result is still code page 437. OpenProjectFile and SaveProject convert it themselves, while
// a direct call of FindEntry or FindEntryAnyCase needs Cp437ToUtf8 first.
std::string FileNameOf(const Text<255>& name) {
  std::string file(name.View());
  file.append(kProjectExtension);
  return file;
}

// The directory that was current when an operation began, to go back to
// when it fails.
struct DirectoryMark {
  std::string path;
  // Stays false when the directory could not be read; ReturnTo then does nothing instead of
  // changing to an empty path.
  bool known = false;
};

DirectoryMark MarkDirectory() {
  DirectoryMark mark;
  std::string error;
  mark.known = ReadCurrentDirectory(mark.path, error);
  return mark;
}

// The result of the change is dropped: this runs on paths that already have a failure to report.
void ReturnTo(const DirectoryMark& mark) {
  std::string error;
  if (mark.known) ChangeDirectory(mark.path, error);
}

// CurrentDirectory from the system; false, with the last name read left in
// place so that a message can still name it, when the directory is gone
// (removed while it was current) or cannot be read.
bool NoteCurrentDirectory() {
  std::string path, error;
  if (!ReadCurrentDirectory(path, error)) return false;
  CurrentDirectory = Utf8ToCp437Lossy(path);
  return true;
}

// Draws five columns of 14 places, 80 pixels apart. The rows are 10 pixels apart and the text
// stands on its bottom edge, so row 14 ends at y1 + 160, which is also the lower edge of the
// cleared bar (y2 - 40).
void DrawFileList() {
  const ArchiveGeometry& b = ArchiveBox;
  SetFillStyle(1, Slot(20));
  Bar(b.x1 + 4, b.y1 + 20, b.x2 - 4, b.y2 - 40);
  SetColor(Slot(1));
  SetTextJustify(kLeftText, kBottomText);
  for (int column = 0; column * kFileListRows < kFileListPlaces; ++column) {
    // Column k + 1 is drawn when place 14 (k + 1), the last of the column
    // before it, holds a name; an empty place elsewhere hides nothing.
    if (column > 0 && FileList[column * kFileListRows - 1].Empty()) continue;
    for (int row = 1; row <= kFileListRows; ++row) {
      OutTextXY(b.x1 + 10 + kColumnWidth * column, b.y1 + 20 + kRowHeight * row,
                FileList[column * kFileListRows + row - 1]);
    }
  }
}

void SaveCommand() {
  AskFileName();
  // AskFileName puts the earlier name back after an empty entry, so this is empty only when there
  // was no earlier name.
  if (!ProjectFileName.Empty()) {
    const std::string name = FileNameOf(ProjectFileName);
    DirectoryEntry entry;
    // The search ignores case over the whole name, so with test.kdz present a save as TEST is
    // refused even where the file system would keep both.
    switch (FindEntryAnyCase(Cp437ToUtf8(name), entry)) {
      case EntrySearch::kFound:
        MessageBox(TxtFileExists);
        break;
      case EntrySearch::kFailed:
        ReportFileFailure(TxtCannotReadDirectory, CurrentDirectory);
        break;
      case EntrySearch::kNone:
        SaveProject(name);
        break;
    }
  }
  RefreshFileList();
}

void GetCommand() {
  AskFileName();
  if (ProjectFileName.Empty()) return;
  ProjectFile file;
  // False means there is no such file. A file that exists but cannot be read gives true, and
  // LoadProject then names the failure, so the user sees one message either way.
  if (!OpenProjectFile(file, FileNameOf(ProjectFileName))) {
    MessageBox(TxtNoSuchFile);
    return;
  }
  LoadProject(file);
}

// A project just entered: what killed writes left there goes, and a
// recording an earlier run kept there is named.
void EnteredProject() {
  SweepTemporaries(".");
  RecoveryAnnounce();
}

}  // namespace

void CleanName(Text<255>& name) {
  std::string s(name.View());
  // The characters are tried in the order of the list, not of the name, and each cut can only
  // shorten what is left. With A.B*C the star is tried first and leaves A.B, then the full stop
  // leaves A. Eight is the longest typed name, so erasing 8 characters reaches the end of it.
  for (const char forbidden : kForbiddenNameChars) {
    const std::size_t at = s.find(forbidden);
    if (at != std::string::npos) s.erase(at, 8);
  }
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 32) s.clear();
  }
  name = s;
}

void AskFileName() { AskName(ProjectFileName, ":>", TxtEnterFilename); }

void AskProjectName() {
  // A copy, because the entry box changes ProjectName while this text is its heading.
  const Text<255> title = ProjectName;
  AskName(ProjectName, TxtCurrent, title);
}

bool CreateProjectDirectory() {
  // Called from SelectProject, this marks the start directory, which is current by then;
  // SelectProject's own mark is the one that leads back to the earlier project.
  const DirectoryMark mark = MarkDirectory();
  const std::string name = Cp437ToUtf8(ProjectName);
  std::string error;
  if (!ChangeDirectory(PlatformStartDirectory(), error)) {
    ReturnTo(mark);
    ReportFileFailure(TxtCannotEnterDirectory, StartDirectory);
    return false;
  }
  if (!MakeDirectory(name, error)) {
    ReturnTo(mark);
    ReportFileFailure(TxtCannotCreateDirectory, ProjectName);
    return false;
  }
  if (!EnterRealDirectory(name, error)) {
    // Nothing half-done: the new directory goes again.
    RemoveDirectory(name, error);
    ReturnTo(mark);
    ReportFileFailure(TxtCannotEnterDirectory, ProjectName);
    return false;
  }
  NoteCurrentDirectory();
  return true;
}

void SelectProject() {
  const DirectoryMark mark = MarkDirectory();
  const Text<255> previousName = ProjectName;
  // Directory and name go back together, since ProjectName has to keep naming the project whose
  // directory is current.
  const auto undo = [&] {
    ReturnTo(mark);
    ProjectName = previousName;
  };
  AskProjectName();
  std::string error;
  if (!ChangeDirectory(PlatformStartDirectory(), error)) {
    undo();
    ReportFileFailure(TxtCannotEnterDirectory, StartDirectory);
    return;
  }
  const std::string name = Cp437ToUtf8(ProjectName);
  std::vector<DirectoryEntry> entries;
  // CleanName has taken * and ? out of a typed name, so this search looks for that one name and an
  // empty result means a new project.
  if (!SearchDirectory(name, entries, error)) {
    undo();
    ReportFileFailure(TxtCannotReadDirectory, StartDirectory);
    return;
  }
  if (entries.empty()) {
    std::string question(TxtNewProject.View());
    question.append(TxtCreateDirectory);
    // The order of the two operands matters: a declined question ends the expression before
    // anything is created and without an undo, while a failed creation undoes the name and the
    // directory.
    if (ConfirmBox(question) && !CreateProjectDirectory()) undo();
    return;
  }
  // A link is no project: it would lead out of the start directory.
  if (!EnterRealDirectory(name, error)) {
    // undo puts the previous name back into ProjectName, so the name that failed is copied for the
    // message.
    const Text<255> failed = ProjectName;
    undo();
    ReportFileFailure(TxtCannotEnterDirectory, failed);
    return;
  }
  NoteCurrentDirectory();
  std::string message(TxtProjectLabel.View());
  message.append(kProjectSeparator);
  message.append(ProjectName);
  MessageBox(message);
  EnteredProject();
}

// The box is 400 by 200 with its left edge 210 pixels left of the middle column. With GetMaxX 639
// and GetMaxY 479 it runs from (109, 139) to (509, 339). The buttons take their places from its
// corner, so this has to run before they are drawn or tested for a hit.
void LayoutArchiveDialog() {
  ArchiveGeometry& b = ArchiveBox;
  b.x1 = static_cast<std::int16_t>(GetMaxX() / 2 - 200 - 10);
  b.y1 = static_cast<std::int16_t>(GetMaxY() / 2 - 100);
  b.x2 = static_cast<std::int16_t>(b.x1 + 400);
  b.y2 = static_cast<std::int16_t>(b.y1 + 200);
  const auto place = [&](Button& button, std::string_view caption, int dx, int width) {
    InitButton(button, caption, b.x1 + dx, b.y1 + 168, width, 25);
  };
  place(ArchiveGetButton, TxtArchiveGet, 5, 75);
  place(ArchiveSaveButton, TxtArchiveSave, 85, 75);
  place(ArchiveEraseButton, TxtArchiveErase, 165, 75);
  place(ArchiveProjectButton, TxtArchiveProject, 245, 74);
  place(ArchiveOkButton, TxtArchiveOk, 323, 70);
}

void FillFileList(const std::vector<DirectoryEntry>& entries) {
  // All places are emptied first, since a shorter list would otherwise leave names of the previous
  // directory behind it.
  for (Text<10>& place : FileList) place = "";
  const std::size_t count = entries.size() < kFileListPlaces ? entries.size() : kFileListPlaces;
  for (std::size_t i = 0; i < count; ++i) {
    const DirectoryEntry& entry = entries[i];
    const Text<10> name = Utf8ToCp437Lossy(std::string(WithoutExtension(entry.name)));
    // An entry counts as a directory only when this is its sole attribute; one with further
    // attribute bits is listed like a file.
    const bool directory = entry.attributes == kAttributeDirectory;
    std::string shown(name.View());
    // Only the first entry gets brackets, later directories a star. A name of 8 characters in
    // brackets makes 10, the size given to a place.
    if (i == 0) {
      if (directory) shown = "[" + shown + "]";
    } else if (name.Empty()) {
      // Entry i belongs to place i, so a skipped entry leaves a gap and the names after it do not
      // move up.
      continue;  // that place stays empty
    } else if (directory) {
      shown = "*" + shown;
    }
    FileList[i] = shown;
  }
}

void RefreshFileList() {
  WaitForRelease();
  InterruptsOff();
  HideMouse();
  // A directory removed while current has no path any more: the title keeps
  // its last name, the list is drawn empty and the failure is named.
  const bool here = NoteCurrentDirectory();
  const ArchiveGeometry& b = ArchiveBox;
  SetFillStyle(1, Slot(20));
  Bar(b.x1 + 5, b.y1 + 4, b.x2 - 5, b.y1 + 13);
  SetTextJustify(kCenterText, kCenterText);
  std::string title(TxtArchiveTitle.View());
  title += ' ';
  title.append(CurrentDirectory);
  // The title is drawn twice, first one pixel right and down in another colour, which gives it a
  // shadow.
  SetColor(Slot(5));
  OutTextXY(b.x1 + 201, b.y1 + 11, title);
  SetColor(Slot(4));
  OutTextXY(b.x1 + 200, b.y1 + 10, title);
  std::vector<DirectoryEntry> entries;
  std::string error;
  // When the current directory could not be read the search is not tried, and the empty entries
  // clear the list on the screen.
  const bool listed = here && SearchDirectory(kFilePattern, entries, error);
  FillFileList(entries);
  DrawFileList();
  InterruptsOn();
  ShowMouse();
  // Reported last, when the list is finished, interrupts are on and the mouse is visible again.
  if (!listed) ReportFileFailure(TxtCannotReadDirectory, CurrentDirectory);
}

void EraseProject() {
  AskFileName();
  if (ProjectFileName.Empty()) return;
  const std::string name = FileNameOf(ProjectFileName);
  DirectoryEntry entry;
  // Directories are not skipped here, unlike in OpenProjectFile, so a directory of that name
  // counts as found.
  switch (FindEntry(Cp437ToUtf8(name), false, entry)) {
    case EntrySearch::kNone:
      MessageBox(TxtNoSuchFile);
      return;
    case EntrySearch::kFailed:
      ReportFileFailure(TxtCannotReadDirectory, CurrentDirectory);
      break;
    case EntrySearch::kFound: {
      if (!ConfirmBox(TxtAreYouSure)) return;
      std::string error;
      // Deletes the spelling the search found, because the extension on disk may differ in case
      // from the .KDZ that was added to the typed name.
      if (!DeleteFile(entry.name, error)) ReportFileFailure(TxtCannotEraseFile, name);
      break;
    }
  }
  RefreshFileList();
}

void ArchiveDialog() {
  LayoutArchiveDialog();
  ArchiveGeometry& b = ArchiveBox;
  InterruptsOff();
  OpenShadowedBox(b.save, b.x1, b.y1, b.x2, b.y2, 5, 20);
  SetColor(Slot(1));
  Rectangle(b.x1, b.y1, b.x2, b.y2);
  Rectangle(b.x1 + 2, b.y1 + 2, b.x2 - 2, b.y2 - 2);
  Line(b.x1 + 2, b.y1 + 163, b.x2 - 2, b.y1 + 163);
  Line(b.x1 + 2, b.y1 + 18, b.x2 - 2, b.y1 + 18);
  SetTextStyle(kDefaultFont, 0, 0);
  // Each with the name a script clicks it by (the captions are the
  // language's); the dialog's own OK is another.
  const std::pair<const Button*, std::string_view> named[] = {{&ArchiveGetButton, "GET"},
                                                              {&ArchiveSaveButton, "SAVE"},
                                                              {&ArchiveOkButton, "ARCHIVE-OK"},
                                                              {&ArchiveEraseButton, "ERASE"},
                                                              {&ArchiveProjectButton, "PROJECT"}};
  for (const auto& [button, name] : named) {
    DrawButton(*button);
    ShowButtonName(*button, name);
  }
  // Besides filling the list this turns interrupts back on and shows the mouse, which the loop
  // below depends on after the InterruptsOff above.
  RefreshFileList();
  for (;;) {
    NextTick();
    PollMouse();
    if (Mouse.buttons != kLeft) continue;
    if (ButtonHit(ArchiveSaveButton)) {
      SaveCommand();
    } else if (ButtonHit(ArchiveGetButton)) {
      GetCommand();
    } else if (ButtonHit(ArchiveEraseButton)) {
      EraseProject();
    } else if (ButtonHit(ArchiveProjectButton)) {
      SelectProject();
      // SelectProject may have changed the directory, or failed and gone back; the list is reread
      // in both cases.
      RefreshFileList();
    } else if (ButtonHit(ArchiveOkButton)) {
      break;
    }
  }
  for (const auto& [button, name] : named) HideButtonName(name);
  HideMouse();
  InterruptsOff();
  // Puts back the screen that OpenShadowedBox kept in b.save, so it has to follow the last drawing
  // in the box.
  RestoreSaveUnder(b.save);
  InterruptsOn();
  ShowMouse();
}

void BindArchiveValues() {
  // The function reads ProjectFileName when it is called, so the name typed last is the one given,
  // not the one at binding time.
  BindText("ProjectFileName", [] { return ProjectFileName.Str(); });
}
