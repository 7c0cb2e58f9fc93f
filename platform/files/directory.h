// The file-system services: the current directory, a directory search by
// pattern, making a directory, deleting a file. Files are read through
// platform/files/read_file.
//
// Paths and names are UTF-8 bytes exactly as the file system holds them; a
// relative path is taken in the current directory. Every operation that can
// fail returns false with the system's reason (no path in it) in error and
// changes nothing. Files are written through platform/files/write_file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Attribute bytes as a directory search reports them.
constexpr std::uint8_t kAttributeReadOnly = 0x01;
constexpr std::uint8_t kAttributeDirectory = 0x10;
constexpr std::uint8_t kAttributeArchive = 0x20;

struct DirectoryEntry {
  std::string name;
  // kAttributeDirectory for a directory, kAttributeArchive for anything else
  // (as every written file carries it), plus kAttributeReadOnly when the
  // owner may not write it.
  std::uint8_t attributes = 0;
};

bool ReadCurrentDirectory(std::string& path, std::string& error);
bool ChangeDirectory(const std::string& path, std::string& error);
// Changes into name, a directory of the current directory, only when it is a
// real directory: a symbolic link, even to a directory, is refused (the
// system's reason for it), so nothing entered this way leads elsewhere.
bool EnterRealDirectory(const std::string& name, std::string& error);
bool MakeDirectory(const std::string& path, std::string& error);
bool DeleteFile(const std::string& path, std::string& error);
// An empty directory only.
bool RemoveDirectory(const std::string& path, std::string& error);
// Makes path a new empty file, never taking over an entry that is there
// already (a file, a directory, a link, a dangling one too): kExists then.
enum class NewFile { kCreated, kExists, kFailed };
NewFile CreateNewFile(const std::string& path, std::string& error);

// name without its extension: up to the last full stop of its last path
// component, or whole when that component has none. A component that begins
// with its only full stop (".EXT") leaves nothing of itself.
std::string_view WithoutExtension(std::string_view name);

// True when name matches pattern. The part after the last full stop (the
// extension) is compared without regard to ASCII case, the part before it
// exactly; in each part '*' stands for any run of bytes and '?' for one
// byte. A name without a full stop matches only a pattern without one.
bool NameMatches(std::string_view pattern, std::string_view name);
// True when a and b (UTF-8) are the same name to a file system that ignores
// case: ASCII and the Latin-1 letters (the accented letters code page 437
// holds) are compared without regard to case, every other byte exactly.
bool SameNameAnyCase(std::string_view a, std::string_view b);
// Every entry of the current directory that matches pattern, in the order
// the system returns them ("." and ".." never). False when the directory
// cannot be read.
bool SearchDirectory(std::string_view pattern, std::vector<DirectoryEntry>& entries,
                     std::string& error);
// The same in directory instead of the current one.
bool SearchDirectoryIn(const std::string& directory, std::string_view pattern,
                       std::vector<DirectoryEntry>& entries, std::string& error);

// What makes a file itself whatever names and links lead to it: its device
// and inode, links followed. False when path names no file.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool IdentifyFile(const std::string& path, FileIdentity& identity);
// When path (links followed) was last written, in nanoseconds of the
// system's clock. False when path names no file.
bool FileModified(const std::string& path, std::int64_t& nanoseconds);
