// Projects and their files: the project selection (at start-up and behind
// PROJECT) and the modal "FILEARCHIVE" dialog behind ARCHIVE.
//
// A project is a subdirectory of the start directory; its project files
// (archive/project_file.h) lie in it as NAME.KDZ. Names are typed (8
// characters at most), cut before their first forbidden character, and used
// as typed on the file system (code page 437 becomes UTF-8 there); the
// extension is matched in any case. The user never types a directory.
//
// Every failing file or directory operation shows a MessageBox naming it and
// leaves the program state and the current directory as they were.
//
// Owned here: ProjectName, StartDirectory, ProjectFileName, CurrentDirectory,
// FileList, ArchiveBox and the dialog's five buttons. The start-up fills
// ProjectName and StartDirectory (app/startup.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/files.h"
#include "ui/services.h"

// The current project, a directory; "NOBODY" until one is chosen.
extern Text<255> ProjectName;
// The directory current at start, in code page 437 for the screens; going
// back to it, the project selection and the state file use the platform's own
// copy, UTF-8 as the file system holds it and not cut however long.
extern Text<255> StartDirectory;

// The project file last typed, without extension; offered again by the next
// name entry. Empty at start-up.
extern Text<255> ProjectFileName;
// The current directory as the dialog's title shows it (code page 437, a
// character it lacks as "?"); read when a project is entered and each time
// the list is drawn. A directory removed while current keeps its last name
// here, and the list says it cannot be read.
extern Text<255> CurrentDirectory;

constexpr int kFileListPlaces = 70;
constexpr int kFileListRows = 14;
// The names of the open dialog's list (without extension), "[" name "]" or
// "*" name for a directory; places after the last name are empty.
extern Text<10> FileList[kFileListPlaces];

// Cut a typed name before the first of these, in this order.
constexpr std::string_view kForbiddenNameChars = "*+=[]:;\",/?|<>\\.";
constexpr std::int16_t kNameLength = 8;

// The dialog's box, 400 x 200, centred on the screen's middle row, and the
// screen it covers with its shadow.
struct ArchiveGeometry {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  SaveUnder save;  // (x1, y1)-(x2 + 5, y2 + 5)
};
extern ArchiveGeometry ArchiveBox;
extern Button ArchiveGetButton, ArchiveSaveButton, ArchiveEraseButton, ArchiveProjectButton,
    ArchiveOkButton;

// For each forbidden character in order, deletes 8 characters from its first
// occurrence, which cuts a typed name just before its first forbidden
// character. A name that still holds a character below 32 becomes empty: such
// a name never reaches the file system.
void CleanName(Text<255>& name);

// The file-name entry (":>", "Please enter filename !"), cleaned; an empty
// result (CANCEL, Enter with nothing typed, only forbidden characters) puts
// the old ProjectFileName back.
void AskFileName();
// The same for ProjectName, headed by the current project's name.
void AskProjectName();

// Asks for a project name and makes that project's directory, in the start
// directory, current: an existing one with a message naming it (a real
// directory only: a link, like a plain file, cannot be entered), a new one
// after the question "New Project : Create Directory ?" (declined, the start
// directory stays current and the new name stays). Once at start-up, and
// behind PROJECT.
void SelectProject();
// Makes the start directory current, creates ProjectName there and enters
// it. On failure goes back to the directory that was current, reports it and
// returns false.
bool CreateProjectDirectory();

// The box and buttons for the screen in use.
void LayoutArchiveDialog();
// FileList from the entries of a "*.KDZ" search, in their order: at most 70.
void FillFileList(const std::vector<DirectoryEntry>& entries);
// Modal: GET, SAVE (never over an existing name, nor beside one that differs
// only in case), ERASE, PROJECT, until OK.
// The caller clears MenuSelection and waits for the release afterwards.
void ArchiveDialog();
// Redraws the open dialog's title (with the current directory) and its list.
void RefreshFileList();
// ERASE: a name, "-* ARE YOU SURE ? *-", then the file is deleted.
void EraseProject();

// State file: ProjectFileName, after ProjectName.
void BindArchiveValues();
