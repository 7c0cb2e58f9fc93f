#include "platform/write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// A short name of our own, so that a target name near the length limit
// still leaves room for it.
std::string TemporaryName(const std::string& directory, unsigned attempt) {
  static unsigned counter = 0;
  char name[64];
  std::snprintf(name, sizeof name, ".korvidaz-%ld-%u-%u.tmp", static_cast<long>(getpid()),
                counter++, attempt);
  return directory + "/" + name;
}

bool WriteAll(int fd, std::string_view bytes, int& code) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n < 0 ? errno : EIO;  // nothing written and no reason: never loop on it
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Some file systems cannot flush a directory at all; that is no fault of
// the write.
bool FlushDirectory(const std::string& directory, int& code) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    code = errno;
    return false;
  }
  const bool flushed = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  code = errno;
  close(fd);
  return flushed;
}

}  // namespace

bool WriteBytesToFile(const std::string& path, std::string_view bytes, std::string& error) {
  return WriteBytesToFile(path, {bytes}, error);
}

bool WriteBytesToFile(const std::string& path, std::initializer_list<std::string_view> pieces,
                      std::string& error) {
  static bool limitIsAnError = false;
  if (!limitIsAnError) {
    std::signal(SIGXFSZ, SIG_IGN);
    limitIsAnError = true;
  }

  // Only a regular file is ever replaced: renaming over a device or a FIFO
  // would swap the node itself for a file. A link is followed, so that the
  // file it names is replaced and the link stays.
  std::string target = path;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code failed;
    target = std::filesystem::weakly_canonical(path, failed).string();
    if (failed) {
      error = failed.message();
      return false;
    }
  }
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  std::string directory = std::filesystem::path(target).parent_path().string();
  if (directory.empty()) directory = ".";

  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = TemporaryName(directory, attempt);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }

  int code = 0;
  bool ok = true;
  for (std::string_view piece : pieces) {
    if (!(ok = WriteAll(fd, piece, code))) break;
  }
  // Each step only after the one before it went well; the first error wins.
  auto step = [&](bool done) {
    if (ok && !done) {
      ok = false;
      code = errno;
    }
  };
  step(!ok || fsync(fd) == 0);
  step(close(fd) == 0);
  step(!ok || rename(temporary.c_str(), target.c_str()) == 0);
  if (!ok) {
    unlink(temporary.c_str());
    error = std::strerror(code);
    return false;
  }
  // The file is in place; without the directory flush a crash may still
  // lose the rename, so that is reported too.
  if (!FlushDirectory(directory, code)) {
    error = std::strerror(code);
    return false;
  }
  return true;
}
