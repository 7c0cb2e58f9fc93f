/*
 * Starts the program in a directory of its own, waits for it, and turns the files it leaves into
 * values a test can compare. Everything passes through the disk: the script goes in as a file, and
 * output, state files and images are read back from that directory. RunKorvidaz joins the start
 * and the wait; a test that must act on the running process calls the two itself. The JSON
 * functions share one index into the text, which each moves past what it has consumed.
 */
#include "tests/support/harness.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/screen/palette.h"

namespace fs = std::filesystem;

const char* const kToProcessScreen =
    "clock 09:05\nwait 2\nclick 320 200\nwait 2\n"
    // The project's name entry: Enter keeps NOBODY.
    "key enter\nwait 2\n"
    // "Create Directory ?": its OK, on either height.
    "click OK\nwait 2\n";

// A file that cannot be opened reads as an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Suite, test and tag make up the name, so a second call with the same tag in one test empties the
// directory of the first.
std::string MakeTempDir(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = tag;
  if (info != nullptr) name = std::string(info->test_suite_name()) + "." + info->name() + "." + tag;
  // Parameterised tests have slashes in their names, which would nest directories:
  // BothHeights/Scenario becomes BothHeights_Scenario.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // One tree per build, so test runs of two checkouts never meet, and one
  // more for a run beside the build's own (KORVIDAZ_TEST_TREE); under the
  // temp directory, which another user may enter for the as-nobody tests.
  static const std::string tree = [] {
    std::string t =
        "korvidaz-tests-" + std::to_string(std::hash<std::string>{}(KORVIDAZ_BINARY) % 1000000);
    if (const char* own = std::getenv("KORVIDAZ_TEST_TREE"); own != nullptr && *own != '\0')
      t += std::string("-") + own;
    return t;
  }();
  fs::path dir = fs::temp_directory_path() / tree / name;
  // Files left by an earlier run could otherwise be taken for results of this one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

namespace {

bool RunningAsRoot() { return geteuid() == 0; }

const char* const kSetpriv = "/usr/bin/setpriv";
const char* const kStrace = "/usr/bin/strace";

}  // namespace

std::string OtherUserUnavailable() {
  // Without root the program runs as the tests' own user, whom file modes already bind, so setpriv
  // is not needed.
  if (!RunningAsRoot()) return {};
  if (access(kSetpriv, X_OK) != 0) return "running as root and setpriv is not installed";
  if (getpwnam("nobody") == nullptr) return "running as root and there is no user nobody";
  return {};
}

std::string MountSmallFileSystem(const std::string& dir, std::size_t bytes) {
  const std::string size = "size=" + std::to_string(bytes);
  if (mount("korvidaz-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0)
    return std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
  return {};
}

// MNT_DETACH takes the mount out of the tree at once, even while a process still holds a file open
// on it.
void UnmountSmallFileSystem(const std::string& dir) { umount2(dir.c_str(), MNT_DETACH); }

std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

pid_t StartKorvidaz(const std::string& dir, const std::vector<std::string>& args,
                    const std::string& script, bool withScript, const RunLimits& limits) {
  // The command is built from the inside out, giving wrapper, setpriv, program, arguments, script
  // options. A wrapper such as strace thus keeps the tests' own rights, and only what setpriv
  // starts runs as nobody.
  std::vector<std::string> argv{KORVIDAZ_BINARY};
  if (limits.asOtherUser && RunningAsRoot()) {
    argv.insert(argv.begin(),
                {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  }
  argv.insert(argv.begin(), limits.runUnder.begin(), limits.runUnder.end());
  argv.insert(argv.end(), args.begin(), args.end());
  if (withScript) {
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the fork.
    std::ofstream(dir + "/script.kzs", std::ios::binary) << script;
    argv.insert(argv.end(), {"--headless", "--script", "script.kzs"});
  }
  const std::string outPath = dir + "/stdout.txt", errPath = dir + "/stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    // The output paths are opened after this change of directory, so dir must be absolute. The
    // child leaves through _exit, since exit would flush buffers and run exit handlers copied from
    // the test process.
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (limits.fileSizeLimit >= 0) {
      // Soft and hard limit are both set, so an unprivileged program cannot raise it again. The
      // limit survives execv and also covers the redirected output files.
      const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit),
                         static_cast<rlim_t>(limits.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (limits.addressSpaceLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(limits.addressSpaceLimit),
                         static_cast<rlim_t>(limits.addressSpaceLimit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (!limits.runUnder.empty()) {
      // LeakSanitizer cannot work under a tracer and would fail the run.
      const char* options = std::getenv("ASAN_OPTIONS");
      std::string asan = options == nullptr ? "" : std::string(options) + ":";
      setenv("ASAN_OPTIONS", (asan + "detect_leaks=0").c_str(), 1);
    }
    const std::string out = limits.standardOutput == nullptr ? outPath : limits.standardOutput;
    // Opened before setpriv changes the user, so nobody needs no right to create files in dir.
    if (!freopen(out.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> raw;
    // The pointers lead into the strings of argv, which must not change from here on.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    // execv does not search PATH, so the first word, a wrapper's too, must be a path. It returns
    // only on failure.
    execv(raw[0], raw.data());
    _exit(127);
  }
  return pid;
}

std::string StraceUnavailable() {
  if (access(kStrace, X_OK) != 0) return "strace is not installed";
  // A trial run, because an installed strace may still be forbidden to trace, as in some
  // containers.
  if (std::system("/usr/bin/strace -f -qq -o /dev/null -e trace=none true >/dev/null 2>&1") != 0)
    return "strace may not trace here";
  return {};
}

std::vector<std::string> Strace(const std::vector<std::string>& expressions) {
  std::vector<std::string> command{kStrace, "-f", "-qq", "-o", "/dev/null"};
  for (const std::string& e : expressions) command.insert(command.end(), {"-e", e});
  command.push_back("--");
  return command;
}

// setpriv replaces itself with the program and adds no process, so only a wrapper that forks, such
// as strace, has a child to find.
pid_t ProgramOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = -1;
  if (children >> child) return child;
  std::ifstream command("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  command >> name;
  // Between fork and execv the process still bears the name of the test binary, which gives -1.
  return name == "korvidaz" ? pid : -1;
}

int WaitForKorvidaz(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult RunKorvidaz(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& script, bool withScript, const RunLimits& limits) {
  RunResult result;
  result.exitCode = WaitForKorvidaz(StartKorvidaz(dir, args, script, withScript, limits));
  // With limits.standardOutput set, this run does not write stdout.txt, and in a fresh directory
  // out stays empty.
  result.out = ReadFile(dir + "/stdout.txt");
  result.err = ReadFile(dir + "/stderr.txt");
  return result;
}

namespace {

void SkipBlanks(const std::string& s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
}

// Expects i on the opening quote and leaves it just past the closing one.
std::string ReadJsonString(const std::string& s, std::size_t& i) {
  std::string out;
  ++i;  // opening quote
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      switch (s[i]) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'u': {
          const unsigned code = std::stoul(s.substr(i + 1, 4), nullptr, 16);
          // This stops on the last hex digit; the shared increment at the loop's end steps past
          // it.
          i += 4;
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            // UTF-8 in two bytes: 00B0 becomes C2 B0.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            // UTF-8 in three bytes: 20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default:
          out += s[i];
      }
    } else {
      out += s[i];
    }
    ++i;
  }
  ++i;  // closing quote
  return out;
}

}  // namespace

StateFile ReadState(const std::string& path) {
  StateFile state;
  const std::string s = ReadFile(path);
  std::size_t i = s.find('{');
  // A missing file gives a state without keys, so the first lookup by a test reports the failure.
  if (i == std::string::npos) return state;
  ++i;
  for (;;) {
    SkipBlanks(s, i);
    if (i >= s.size() || s[i] == '}') break;
    const std::string key = ReadJsonString(s, i);
    SkipBlanks(s, i);
    ++i;  // colon
    SkipBlanks(s, i);
    std::string value;
    if (s[i] == '"') {
      value = ReadJsonString(s, i);
    } else {
      const std::size_t start = i;
      int depth = 0;
      // Commas inside brackets belong to the value, so [1, 2] stays whole. Braces are not counted,
      // so a value must not be an object.
      while (i < s.size() && (depth > 0 || (s[i] != ',' && s[i] != '}'))) {
        if (s[i] == '[') ++depth;
        if (s[i] == ']') --depth;
        ++i;
      }
      value = s.substr(start, i - start);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\n')) value.pop_back();
    }
    state.values[key] = value;
    SkipBlanks(s, i);
    if (i < s.size() && s[i] == ',') ++i;
  }
  return state;
}

double StateFile::Number(const std::string& key) const {
  auto it = values.find(key);
  if (it == values.end()) {
    // The failure is not fatal: the test goes on with the value returned here.
    ADD_FAILURE() << "state has no " << key;
    return 0;
  }
  return std::strtod(it->second.c_str(), nullptr);
}

bool StateFile::Flag(const std::string& key) const {
  auto it = values.find(key);
  if (it == values.end()) {
    ADD_FAILURE() << "state has no " << key;
    return false;
  }
  return it->second == "true";
}

std::string StateFile::Text(const std::string& key) const {
  auto it = values.find(key);
  if (it == values.end()) {
    ADD_FAILURE() << "state has no " << key;
    return {};
  }
  return it->second;
}

// Brackets and commas become blanks, so nested arrays come out flat: [[1, true], [3]] gives 1, 1,
// 3.
std::vector<double> StateFile::Array(const std::string& key) const {
  std::vector<double> out;
  std::string raw = Text(key);
  for (char& c : raw) {
    if (c == '[' || c == ']' || c == ',') c = ' ';
  }
  std::istringstream in(raw);
  std::string word;
  while (in >> word)
    out.push_back(word == "true" ? 1 : word == "false" ? 0 : std::strtod(word.c_str(), nullptr));
  return out;
}

Shot ReadShot(const std::string& path) {
  Shot shot;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns an error surface rather than null, and the empty shot tells the
  // caller.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return shot;
  }
  shot.width = cairo_image_surface_get_width(surface);
  shot.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Filled with 255 first, which stays wherever no palette entry matches.
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height, 255);
  for (int y = 0; y < shot.height; ++y) {
    // The stride counts bytes and may exceed four times the width, so the row is found in bytes
    // before the cast.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < shot.width; ++x) {
      // Drops the top byte, which holds alpha or nothing, to compare the colour alone.
      const std::uint32_t rgb = row[x] & 0xFFFFFF;
      for (int c = 0; c < 16; ++c) {
        if (kPalette[c] == rgb) {
          shot.pixels[static_cast<std::size_t>(y) * shot.width + x] = static_cast<std::uint8_t>(c);
          break;
        }
      }
    }
  }
  cairo_surface_destroy(surface);
  return shot;
}
