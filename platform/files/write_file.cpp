#include "platform/files/write_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

namespace {

constexpr std::string_view kTemporaryPrefix = ".korvidaz-";
constexpr std::string_view kTemporarySuffix = ".tmp";
// A killed program's temporary is surely dead after this long, even one
// whose name does not say whose it is.
constexpr std::time_t kStaleSeconds = 60 * 60;
// More links than this in a row is a loop, as the system counts them.
constexpr int kMostLinks = 40;

// This boot of this machine and this pid namespace, as 8 hex digits: a pid
// in a temporary's name means something only where the same pids are seen.
// 0 when it cannot be told (no /proc): such names are never taken for dead.
std::uint32_t HostMark() {
  static const std::uint32_t mark = [] {
    std::uint32_t hash = 2166136261u;
    const auto mix = [&](std::string_view bytes) {
      for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    };
    char boot[64] = {};
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0u;
    const ssize_t n = read(fd, boot, sizeof boot - 1);
    close(fd);
    struct stat pids {};
    if (n <= 0 || stat("/proc/self/ns/pid", &pids) != 0) return 0u;
    mix(std::string_view(boot, static_cast<std::size_t>(n)));
    mix(std::to_string(pids.st_ino));
    return hash == 0 ? 1u : hash;
  }();
  return mark;
}

// The pid, where it is seen, and 64 random bits: a name no one can plant
// ahead of us. Short, so that a target name near the length limit still
// leaves room for it.
std::string TemporaryName(const std::string& directory) {
  std::uint64_t bits = 0;
  if (getentropy(&bits, sizeof bits) != 0) {
    // No entropy yet (very early boot): O_EXCL still keeps us safe.
    bits = static_cast<std::uint64_t>(std::time(nullptr)) * 6364136223846793005ULL ^
           static_cast<std::uint64_t>(getpid());
  }
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%ld-%08x-%016llx%.*s",
                static_cast<int>(kTemporaryPrefix.size()), kTemporaryPrefix.data(),
                static_cast<long>(getpid()), static_cast<unsigned>(HostMark()),
                static_cast<unsigned long long>(bits), static_cast<int>(kTemporarySuffix.size()),
                kTemporarySuffix.data());
  return directory + "/" + name;
}

// Ours, from this version (pid, host mark, hex) or an earlier one (hex
// alone, or decimals and dashes).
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

// True when the name says it was made on this host by a process that is
// gone. A name of an earlier version, of another machine or namespace, or of
// a pid that lives (perhaps someone else's by now) says nothing.
bool OwnerGone(std::string_view name) {
  name.remove_prefix(kTemporaryPrefix.size());
  unsigned long pid = 0;
  unsigned mark = 0;
  unsigned long long bits = 0;
  char tail = 0;
  const std::string fields(name.substr(0, name.size() - kTemporarySuffix.size()));
  if (std::sscanf(fields.c_str(), "%lu-%8x-%16llx%c", &pid, &mark, &bits, &tail) != 3) {
    return false;
  }
  if (mark == 0 || mark != HostMark() || pid == 0 || pid == static_cast<unsigned long>(getpid()))
    return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// What a killed program left here: only our own regular files, those whose
// process is gone at once and the rest once they are old, so a write in
// progress is never touched. A directory we may not read keeps them; that
// is no fault of the write.
void Sweep(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsOurTemporaryName(entry->d_name)) continue;
    struct stat info {};
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    if (now - info.st_mtime > kStaleSeconds || OwnerGone(entry->d_name)) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

// Once per directory and run.
void SweepOnce(const std::string& directory) {
  static std::set<std::string> swept;
  if (swept.insert(directory).second) Sweep(directory);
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

void IgnoreFileSizeSignal() {
  static bool limitIsAnError = false;
  if (!limitIsAnError) {
    std::signal(SIGXFSZ, SIG_IGN);
    limitIsAnError = true;
  }
}

// The pieces, whole and flushed, in a new temporary of directory, with mode
// (-1: a new file's). 0 with its path in temporary, else the error number,
// with nothing left behind.
int WriteTemporary(const std::string& directory, std::initializer_list<std::string_view> pieces,
                   int mode, std::string& temporary) {
  IgnoreFileSizeSignal();
  SweepOnce(directory);
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
    temporary = TemporaryName(directory);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return errno;

  int code = 0;
  bool ok = mode < 0 || fchmod(fd, static_cast<mode_t>(mode)) == 0;
  if (!ok) code = errno;
  for (std::string_view piece : pieces) {
    if (!ok || !(ok = WriteAll(fd, piece, code))) break;
  }
  // Each step only after the one before it went well; the first error wins.
  if (ok && fsync(fd) != 0) {
    ok = false;
    code = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (!ok) unlink(temporary.c_str());
  return ok ? 0 : code;
}

// Gives the finished temporary the name target only while nothing stands
// there: 0, EEXIST, or another error number. Where the file system can do
// neither an exclusive rename nor a link (no hard links), the name is checked
// and then renamed to: the best it allows.
int PublishNew(const std::string& temporary, const std::string& target) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
  if (link(temporary.c_str(), target.c_str()) == 0) {
    unlink(temporary.c_str());
    return 0;
  }
  // EMLINK: no hard links at all (the browser's file system says so); a
  // fresh temporary has only the one link a real one counts.
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0) return EEXIST;
  return rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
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
  std::string temporary;
  int code = WriteTemporary(directory, pieces,
                            replacing ? static_cast<int>(info.st_mode & 0777) : -1, temporary);
  if (code == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
    code = errno;
    unlink(temporary.c_str());
  }
  if (code != 0) {
    error = std::strerror(code);
    return false;
  }
  FlushDirectory(directory);
  return true;
}

NewFile WriteNewFile(const std::vector<std::string>& names,
                     std::initializer_list<std::string_view> pieces, std::size_t& chosen,
                     std::string& error) {
  if (names.empty()) return NewFile::kExists;
  const std::string directory = DirectoryOf(names.front());
  std::string temporary;
  if (const int code = WriteTemporary(directory, pieces, -1, temporary); code != 0) {
    error = std::strerror(code);
    return NewFile::kFailed;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int code = PublishNew(temporary, names[i]);
    if (code == EEXIST) continue;
    if (code != 0) {
      unlink(temporary.c_str());
      error = std::strerror(code);
      return NewFile::kFailed;
    }
    chosen = i;
    FlushDirectory(directory);
    return NewFile::kCreated;
  }
  unlink(temporary.c_str());
  error = std::strerror(EEXIST);
  return NewFile::kExists;
}

NewFile WriteNewFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::size_t chosen = 0;
  return WriteNewFile(std::vector<std::string>{path}, {bytes}, chosen, error);
}

void SweepTemporaries(const std::string& directory) { Sweep(directory); }
