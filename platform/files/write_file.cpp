#include "platform/files/write_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

namespace {

constexpr std::string_view kTemporaryPrefix = ".korvidaz-";
constexpr std::string_view kTemporarySuffix = ".tmp";
// A killed program's temporary is surely dead after this long.
constexpr std::time_t kStaleSeconds = 60 * 60;
// More links than this in a row is a loop, as the system counts them.
constexpr int kMostLinks = 40;

// 64 random bits: a name no one can plant ahead of us. Short, so that a
// target name near the length limit still leaves room for it.
std::string TemporaryName(const std::string& directory) {
  std::uint64_t bits = 0;
  if (getentropy(&bits, sizeof bits) != 0) {
    // No entropy yet (very early boot): O_EXCL still keeps us safe.
    bits = static_cast<std::uint64_t>(std::time(nullptr)) * 6364136223846793005ULL ^
           static_cast<std::uint64_t>(getpid());
  }
  char name[40];
  std::snprintf(name, sizeof name, "%.*s%016llx%.*s", static_cast<int>(kTemporaryPrefix.size()),
                kTemporaryPrefix.data(), static_cast<unsigned long long>(bits),
                static_cast<int>(kTemporarySuffix.size()), kTemporarySuffix.data());
  return directory + "/" + name;
}

// Ours, from this version (hex) or an earlier one (decimals and dashes).
bool IsOurTemporaryName(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
  }
  return true;
}

// Once per directory and run: what a killed program left here. Only our own
// regular files, and only old ones, so a write in progress is never touched.
// A directory we may not read keeps them; that is no fault of the write.
void RemoveStaleTemporaries(const std::string& directory) {
  static std::set<std::string> swept;
  if (!swept.insert(directory).second) return;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsOurTemporaryName(entry->d_name)) continue;
    struct stat info {};
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && info.st_uid == geteuid() && now - info.st_mtime > kStaleSeconds) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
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

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Without it a crash may still lose the rename, but the file is in place:
// a directory that cannot be opened (write-only hand-in folders) or flushed
// takes nothing away from the write.
void FlushDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool FileWriteTarget(const std::string& path, std::string& target, std::string& error) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    if (links == kMostLinks) {
      error = std::strerror(ELOOP);
      return false;
    }
    std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096), '\0');
    const ssize_t n = readlink(target.c_str(), next.data(), next.size());
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    next.resize(static_cast<std::size_t>(n));
    if (next.empty()) {
      error = std::strerror(ENOENT);
      return false;
    }
    target = next[0] == '/' ? next : DirectoryOf(target) + "/" + next;
  }
}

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

  // A link is followed, a dangling one too, so that the file it names is
  // written and the link stays.
  std::string target;
  if (!FileWriteTarget(path, target, error)) return false;
  // Only a regular file is ever replaced: renaming over a device or a FIFO
  // would swap the node itself for a file. A file the user may not write is
  // refused as writing it in place would be, and a replaced one keeps its
  // permissions (never set-user or set-group bits with new contents).
  struct stat info {};
  const bool replacing = stat(target.c_str(), &info) == 0;
  if (replacing && !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  if (replacing && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    error = std::strerror(errno);
    return false;
  }
  const std::string directory = DirectoryOf(target);
  RemoveStaleTemporaries(directory);

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
    temporary = TemporaryName(directory);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }

  int code = 0;
  bool ok = !replacing || fchmod(fd, info.st_mode & 0777) == 0;
  if (!ok) code = errno;
  for (std::string_view piece : pieces) {
    if (!ok || !(ok = WriteAll(fd, piece, code))) break;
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
  FlushDirectory(directory);
  return true;
}
