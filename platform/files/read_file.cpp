#include "platform/files/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& text,
                         std::string& reason) {
  text.clear();
  reason.clear();
  // Not even opened unless it is a regular file: opening some devices does
  // something by itself. fstat below catches a swap in between.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return FileRead::kNotRegular;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return errno == ENOENT || errno == ENOTDIR ? FileRead::kNoFile : FileRead::kCannotRead;
  }
  FileRead result = FileRead::kRead;
  if (fstat(fd, &info) != 0) {
    result = FileRead::kCannotRead;
    reason = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    result = FileRead::kNotRegular;
  }
  // Room for what the size says, so a big file is not copied as it grows;
  // one byte beyond the limit tells a longer file, whatever its size said.
  if (result == FileRead::kRead) {
    text.reserve(std::min(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), limit) + 1);
  }
  char buffer[65536];
  while (result == FileRead::kRead && text.size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
    const ssize_t n = read(fd, buffer, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result = FileRead::kCannotRead;
      reason = std::strerror(errno);
    } else {
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  if (result == FileRead::kRead && text.size() > limit) {
    result = FileRead::kTooLong;
    text.resize(limit);
  }
  if (result != FileRead::kRead && result != FileRead::kTooLong) text.clear();
  return result;
}
