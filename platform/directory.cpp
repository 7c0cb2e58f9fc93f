/*
 * Wraps POSIX file and directory calls so that a failure becomes false, mostly with the system's
 * message, and matches names against wildcard patterns. The process's current directory is shared
 * state: ChangeDirectory moves it, and relative paths and SearchDirectory then work from there. A
 * search hands its entries to NameMatches, which has GlobMatches compare stem and extension
 * separately, then uses stat to set the attributes of those that pass.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Reads errno, so it must run before another call overwrites it. The constant false lets callers
// write "call == 0 || Fail(error)".
bool Fail(std::string& error) {
  error = std::strerror(errno);
  return false;
}

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' any run, '?' one byte; iterative, with one point to back up to.
bool GlobMatches(std::string_view pattern, std::string_view name, bool foldCase) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                (foldCase ? Folded(pattern[p]) == Folded(name[n]) : pattern[p] == name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Let the last '*' take one more byte and retry what follows it. "a*bc" on "abbc": 'c' fails
      // against the second 'b', so p returns to 2 and n to 2, and "bc" then fits.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool ReadCurrentDirectory(std::string& path, std::string& error) {
  std::unique_ptr<char, void (*)(void*)> buffer(getcwd(nullptr, 0), std::free);
  if (!buffer) return Fail(error);
  path = buffer.get();
  return true;
}

bool ChangeDirectory(const std::string& path, std::string& error) {
  return chdir(path.c_str()) == 0 || Fail(error);
}

bool MakeDirectory(const std::string& path, std::string& error) {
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
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return name;
  }
  return name.substr(0, dot);
}

bool NameMatches(std::string_view pattern, std::string_view name) {
  const std::size_t patternDot = pattern.rfind('.');
  const std::size_t nameDot = name.rfind('.');
  if (patternDot == std::string_view::npos || nameDot == std::string_view::npos) {
    // The positions are equal here only when both are npos, so "*" matches "README" but not
    // "a.txt", and "*.*" does not match "README".
    return patternDot == nameDot && GlobMatches(pattern, name, false);
  }
  return GlobMatches(pattern.substr(0, patternDot), name.substr(0, nameDot), false) &&
         GlobMatches(pattern.substr(patternDot + 1), name.substr(nameDot + 1), true);
}

bool SearchDirectory(std::string_view pattern, std::vector<DirectoryEntry>& entries,
                     std::string& error) {
  entries.clear();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return Fail(error);
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, and the
    // stat calls below may have left it set.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !NameMatches(pattern, name)) continue;
    DirectoryEntry found{std::string(name), kAttributeArchive};
    struct stat info {};
    // stat follows links, so a link to a directory counts as one; lstat still describes a dangling
    // link.
    if (stat(entry->d_name, &info) == 0 || lstat(entry->d_name, &info) == 0) {
      if (S_ISDIR(info.st_mode)) found.attributes = kAttributeDirectory;
      if ((info.st_mode & S_IWUSR) == 0) found.attributes |= kAttributeReadOnly;
    }
    entries.push_back(std::move(found));
  }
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
