// The one way the program writes a file: whole or not at all. Project files,
// the report and the headless driver's `shot`, `state` and `log` all go
// through here; only the append-only printer stream does not.
//
// The bytes go into a temporary file in the target's own directory, under an
// unpredictable name opened exclusively, written whole, flushed to disk,
// renamed over the target, and then the directory is flushed. A new file that
// must not replace anything (WriteNewFile) is published instead under a name
// that is free at that moment, atomically (renameat2 with RENAME_NOREPLACE,
// else link(2)): a file another program made there in the meantime is never
// replaced, and no name is ever held by an empty file. Once the rename (or
// link) is done the write has succeeded: a directory that cannot be opened
// for its flush (a write-only hand-in folder) is no error. On any error
// before it the temporary file is removed and the target is left as it was;
// a failed flush is never retried (its data may be gone). A file size limit
// makes the write fail (SIGXFSZ is ignored from the first call on) instead of
// ending the process with a temporary file left behind.
//
// A new file gets the mode an ordinary new file gets (0666 less the umask); a
// replaced one keeps its permissions, and one the user may not write is
// refused ("Permission denied"), as writing it in place would be. A link is
// followed, a dangling one too (its target is created); the link stays.
//
// A file made by a library (a PDF or PNG from cairo) is made in memory first,
// through the library's stream interface, and handed over here whole. A
// process killed in the middle can leave its temporary file (a hidden
// ".korvidaz-PID-HOST-RANDOM.tmp" beside the target), never a cut target.
// The first time the program writes in a directory (or sweeps it), such
// leftovers whose process is gone are removed at once (the name says which
// process, on which machine), and the rest once they are an hour old.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/directory.h"  // NewFile

// False with the system's reason (no path in it), e.g. "No space left on
// device", "File too large", "Permission denied".
bool WriteBytesToFile(const std::string& path, std::string_view bytes, std::string& error);
// The same for a file made of pieces (a header and a block, say), written in
// order without first joining them.
bool WriteBytesToFile(const std::string& path, std::initializer_list<std::string_view> pieces,
                      std::string& error);

// The file a write to path reaches: path with its links followed, the last
// of them possibly dangling. False with the system's reason (a loop).
bool FileWriteTarget(const std::string& path, std::string& target, std::string& error);

// Writes a new file under the first of names (paths in one directory, tried
// in order) at which nothing stands when the finished file is published: no
// file, directory or link, a dangling one included. kCreated with chosen the
// index of the name taken; kExists when every name is taken; kFailed with
// the system's reason. The file gets the mode an ordinary new file gets.
NewFile WriteNewFile(const std::vector<std::string>& names,
                     std::initializer_list<std::string_view> pieces, std::size_t& chosen,
                     std::string& error);
// The same for one name.
NewFile WriteNewFile(const std::string& path, std::string_view bytes, std::string& error);

// Removes from directory what killed writes of this program left there, as
// the first write there would (the project directory when it is entered).
void SweepTemporaries(const std::string& directory);
