// Runs the real program headless on a script and reads back what it wrote:
// exit code, standard output and error, state files and shots.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Script lines from the title screen to the running main loop on the process
// screen, with the clock set to 09:05. The title waits for its own release
// first, then for a left click; then the project selection keeps NOBODY and
// answers OK to creating it, so the run goes on in the new directory NOBODY
// of the start directory. Every scenario that starts on the process screen
// begins with this, so a new start-up step is added here once.
extern const char* const kToProcessScreen;

// A fresh empty directory under the test temp dir, removed by the caller
// (or left behind for a look when a test fails).
std::string MakeTempDir(const std::string& tag);

// How the machine lets the program down, for the fault tests.
struct RunLimits {
  // RLIMIT_FSIZE in bytes (as `ulimit -f`), or -1 for none. SIGXFSZ is left
  // at its default: the program must see to it itself.
  long long fileSizeLimit = -1;
  // Run as user nobody (through setpriv when the tests run as root, who
  // ignores file modes; as the tests' own user otherwise).
  bool asOtherUser = false;
  // RLIMIT_AS in bytes (as `prlimit --as`), or -1 for none.
  long long addressSpaceLimit = -1;
  // Standard output goes here (/dev/full, say) instead of dir/stdout.txt.
  const char* standardOutput = nullptr;
  // The program runs under this command (strace injecting a fault, say).
  std::vector<std::string> runUnder = {};
};

// Runs korvidaz with args in directory dir (the start directory), feeding it
// script as the file dir/script.kzs via --headless --script (unless
// withScript is false, then args are passed as they are), under limits.
RunResult RunKorvidaz(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& script, bool withScript = true,
                      const RunLimits& limits = {});

// The same, started and left running: the caller waits for (or kills) the
// process. Its standard output and error go to dir/stdout.txt and
// dir/stderr.txt.
pid_t StartKorvidaz(const std::string& dir, const std::vector<std::string>& args,
                    const std::string& script, bool withScript = true,
                    const RunLimits& limits = {});
// Waits for a process StartKorvidaz started; its exit code, or 128 + signal.
int WaitForKorvidaz(pid_t pid);

// Why RunLimits{.asOtherUser = true} cannot make file modes count here, or
// empty when it can (root without setpriv, or no user nobody).
std::string OtherUserUnavailable();

// Why strace cannot inject faults here (not installed, or tracing not
// allowed), or empty when it can.
std::string StraceUnavailable();
// strace -f, quiet, with these -e arguments: the head of RunLimits::runUnder.
std::vector<std::string> Strace(const std::vector<std::string>& expressions);
// The program a StartKorvidaz under runUnder runs: the child of pid (pid
// itself when there is no wrapper), or -1 when it has not started yet.
pid_t ProgramOf(pid_t pid);

// A small file system of its own (tmpfs of the given size) mounted on dir,
// for a real "No space left on device"; empty, or why it cannot be had
// (mounting needs the rights to). Unmount with UnmountSmallFileSystem.
std::string MountSmallFileSystem(const std::string& dir, std::size_t bytes);
void UnmountSmallFileSystem(const std::string& dir);

// The names in dir, sorted, for "nothing left behind" checks.
std::vector<std::string> DirectoryNames(const std::string& dir);

// A state file: each key's raw JSON text (numbers, true/false, "strings"
// unescaped, arrays as their raw text).
struct StateFile {
  std::map<std::string, std::string> values;
  bool Has(const std::string& key) const { return values.count(key) != 0; }
  double Number(const std::string& key) const;
  bool Flag(const std::string& key) const;
  std::string Text(const std::string& key) const;
  std::vector<double> Array(const std::string& key) const;
};
StateFile ReadState(const std::string& path);

// A shot as palette indices, 640 per row; empty when unreadable. A colour
// outside the palette reads as 255.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Shot ReadShot(const std::string& path);

std::string ReadFile(const std::string& path);
