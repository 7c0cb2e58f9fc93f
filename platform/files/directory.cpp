/*
 * Carries out file-system operations through POSIX calls, matches and compares names, and lists
 * directories. Relative paths depend on the process's current directory, which ChangeDirectory and
 * EnterRealDirectory move for all later calls. Both searches run through SearchDirectoryIn, which
 * filters with NameMatches before it asks for attributes. Most failures go through Fail, which
 * turns errno into text; IdentifyFile and FileModified return false alone and leave their result
 * untouched.
 */
#include "platform/files/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/backend.h"

namespace {

bool Fail(std::string& error) {
  error = std::strerror(errno);
  return false;
}

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' any run, '?' one byte; iterative, with one point to back up to.
bool GlobMatches(std::string_view pattern, std::string_view name, bool foldCase) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, because a name may itself contain '*': taken
    // literally, pattern "*" would use itself up on the first byte of "*a" and fail.
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing. A later star replaces an earlier one as the point to
      // back up to, since any longer run the earlier one could take can be left to the later one.
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                (foldCase ? Folded(pattern[p]) == Folded(name[n]) : pattern[p] == name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so only stars may have been left over: "ab*" matches "ab", "ab?" does
  // not.
  return p == pattern.size();
}

}  // namespace

bool ReadCurrentDirectory(std::string& path, std::string& error) {
  // With a null buffer getcwd allocates one of the needed size by malloc, hence std::free as the
  // deleter.
  std::unique_ptr<char, void (*)(void*)> buffer(getcwd(nullptr, 0), std::free);
  if (!buffer) return Fail(error);
  path = buffer.get();
  return true;
}

bool ChangeDirectory(const std::string& path, std::string& error) {
  return chdir(path.c_str()) == 0 || Fail(error);
}

bool EnterRealDirectory(const std::string& name, std::string& error) {
  // Opened without following a link and entered through that very handle:
  // a link swapped in between a test and the change could not be followed.
  // A path handle needs no right to read the directory, so a write-only one
  // (a hand-in folder) is entered as chdir would enter it.
#if defined(O_PATH)
  // The browser's storage has no such rights.
  const int kHandle = SystemHasPathHandles() ? O_PATH : O_RDONLY;
#else
  // Without path handles the open needs the right to read the directory.
  constexpr int kHandle = O_RDONLY;
#endif
  const int fd = open(name.c_str(), kHandle | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(error);
  // Fail comes before close, which could overwrite the errno of fchdir. The change of directory
  // outlasts the handle.
  const bool entered = fchdir(fd) == 0 || Fail(error);
  close(fd);
  return entered;
}

bool MakeDirectory(const std::string& path, std::string& error) {
  // The process's umask takes its bits away from 0777.
  return mkdir(path.c_str(), 0777) == 0 || Fail(error);
}

bool DeleteFile(const std::string& path, std::string& error) {
  return unlink(path.c_str()) == 0 || Fail(error);
}

bool RemoveDirectory(const std::string& path, std::string& error) {
  return rmdir(path.c_str()) == 0 || Fail(error);
}

std::string_view WithoutExtension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "dir.d/file" has its dot at 3 and its
  // slash at 5 and stays whole, while "a.tar.gz" becomes "a.tar".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return name;
  }
  return name.substr(0, dot);
}

bool NameMatches(std::string_view pattern, std::string_view name) {
  const std::size_t patternDot = pattern.rfind('.');
  const std::size_t nameDot = name.rfind('.');
  if (patternDot == std::string_view::npos || nameDot == std::string_view::npos) {
    return patternDot == nameDot && GlobMatches(pattern, name, false);
  }
  // Only the extension folds case: "*.TXT" matches "notes.txt", but "N*.txt" does not.
  return GlobMatches(pattern.substr(0, patternDot), name.substr(0, nameDot), false) &&
         GlobMatches(pattern.substr(patternDot + 1), name.substr(nameDot + 1), true);
}

bool SameNameAnyCase(std::string_view a, std::string_view b) {
  // The small letter of the character at s[i], and its length in bytes.
  const auto folded = [](std::string_view s, std::size_t i, std::size_t& length) -> unsigned {
    const auto lead = static_cast<unsigned char>(s[i]);
    length = 1;
    if (lead < 0x80) return lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead;
    // U+00C0..U+00FF are C3 80..C3 BF; the capitals up to U+00DE (not the
    // sign U+00D7) have their small letters 32 higher.
    const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0u;
    if (lead == 0xC3 && next >= 0x80 && next <= 0xBF) {
      length = 2;
      // C3 89 gives 0xC0 + 0x09 = 0xC9, a capital, and becomes 0xE9; C3 A9 gives 0xE9 directly, so
      // the two compare equal.
      const unsigned code = 0xC0 + (next & 0x3F);
      return code <= 0xDE && code != 0xD7 ? code + 0x20 : code;
    }
    // Adding 0x100 keeps such a byte above every decoded letter, so a lone E9 (0x1E9) never equals
    // the letter U+00E9 (0xE9).
    return 0x100 + lead;  // any other byte stands for itself
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t la = 0, lb = 0;
    if (folded(a, i, la) != folded(b, j, lb)) return false;
    i += la;
    j += lb;
  }
  // Bytes left in either name mean that the other is only its beginning, which is not a match.
  return i == a.size() && j == b.size();
}

NewFile CreateNewFile(const std::string& path, std::string& error) {
  // O_EXCL makes the test for an existing entry and the creation one step, so two processes cannot
  // both create the same path.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return errno == EEXIST ? NewFile::kExists : NewFile::kFailed;
  }
  close(fd);
  return NewFile::kCreated;
}

bool SearchDirectory(std::string_view pattern, std::vector<DirectoryEntry>& entries,
                     std::string& error) {
  return SearchDirectoryIn(".", pattern, entries, error);
}

bool SearchDirectoryIn(const std::string& directory, std::string_view pattern,
                       std::vector<DirectoryEntry>& entries, std::string& error) {
  entries.clear();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return Fail(error);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !NameMatches(pattern, name)) continue;
    DirectoryEntry found{std::string(name), kAttributeArchive};
    // stat resolves a bare name in the current directory, not in the one being read, so the
    // directory is put in front: "sub" and "a.txt" give "sub/a.txt".
    const std::string path = directory + "/" + entry->d_name;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 || lstat(path.c_str(), &info) == 0) {
      // Assigned, not added, so the archive bit goes away; a directory its owner may not write
      // ends as 0x10 | 0x01 = 0x11.
      if (S_ISDIR(info.st_mode)) found.attributes = kAttributeDirectory;
      if ((info.st_mode & S_IWUSR) == 0) found.attributes |= kAttributeReadOnly;
    }
    entries.push_back(std::move(found));
  }
  // An error midway drops the entries found so far, so a caller never takes a partial list for a
  // whole one.
  if (errno != 0) {
    entries.clear();
    return Fail(error);
  }
  return true;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

bool FileModified(const std::string& path, std::int64_t& nanoseconds) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  // The cast comes before the multiplication so that it is done in 64 bits; 5 s and 250 ns give
  // 5000000250.
  nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}
