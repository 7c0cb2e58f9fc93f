// Reading a file the user hands the program (the script, the colour file, a
// project file) with a bound on what it costs: only a regular file is read,
// never more than a limit, and opening never blocks (a FIFO without a
// writer, a device).
#pragma once

#include <cstddef>
#include <string>

enum class FileRead {
  kRead,        // text holds the whole file
  kTooLong,     // text holds the first `limit` bytes; more follow
  kNoFile,      // nothing of that name (reason says so)
  kNotRegular,  // a directory, a FIFO, a device
  kCannotRead,  // it is there but cannot be opened or read (reason says why)
};

// Reads at most limit bytes of path into text. reason: the system's reason
// for kNoFile and kCannotRead, empty otherwise. text is empty unless kRead or
// kTooLong.
FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& text,
                         std::string& reason);
