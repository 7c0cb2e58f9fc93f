#include "platform/print/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/files/directory.h"
#include "platform/files/write_file.h"
#include "platform/platform.h"
#include "platform/print/printer_pdf.h"
#include "platform/screen/graphics.h"
#include "platform/text/cp437.h"

namespace {

constexpr int kMaxNameTries = 999;

struct Job {
  std::vector<PrintPage> pages;
  PrintPage text;    // the text page being filled
  std::string line;  // the line being filled
  std::string raw;   // the stream, exactly as sent
};

Job job;
std::string streamPath;

bool Visible(const PrintPage& page) {
  if (page.screen) return true;
  for (const std::string& l : page.lines) {
    for (char c : l) {
      if (c != ' ' && c != '\0') return true;
    }
  }
  return false;
}

void EndLine() {
  job.text.lines.push_back(job.line);
  job.line.clear();
}

void EndTextPage() {
  if (!job.line.empty()) EndLine();
  if (Visible(job.text)) job.pages.push_back(std::move(job.text));
  job.text = PrintPage{};
}

std::vector<PrintPage> FinishedPages() {
  std::vector<PrintPage> pages = job.pages;
  PrintPage text = job.text;
  if (!job.line.empty()) text.lines.push_back(job.line);
  if (Visible(text)) pages.push_back(std::move(text));
  return pages;
}

// The file-system form of a code page 437 name: UTF-8, and no character
// that would make it a path or put a control character into it.
std::string FileSystemName(std::string_view cp437) {
  std::string name(cp437);
  for (char& c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
  }
  return Cp437ToUtf8(name);
}

// name, then name-2, name-3, ... before the extension: the first that is
// free when the document is published is taken.
std::vector<std::string> FreeNames(const std::string& name) {
  const std::string stem(WithoutExtension(name));
  const std::string ext = name.substr(stem.size());
  std::vector<std::string> names = {name};
  for (int n = 2; n <= kMaxNameTries; ++n) names.push_back(stem + "-" + std::to_string(n) + ext);
  return names;
}

// Appends bytes in one piece or not at all: a regular file that took only
// part of them is cut back. A reader gone from a pipe and a file-size limit
// come back as errors, never as signals that end the program.
bool AppendStream(const std::string& path, std::string_view bytes, std::string& error,
                  bool& closeFailed) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  sigaddset(&block, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &block, &old);

  bool ok = true;
  int code = 0;
  // Non-blocking only while opening: a FIFO without a reader is an error,
  // not a wait that never ends.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    ok = false;
    code = errno;
  }
  bool regular = false;
  off_t before = 0;
  if (ok) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      regular = true;
      before = st.st_size;
    }
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        code = n < 0 ? errno : EIO;
      } else {
        done += static_cast<std::size_t>(n);
      }
    }
    if (ok && regular && fsync(fd) != 0) {
      ok = false;
      code = errno;
    }
    // A failed cut leaves the part in place; the reason given stays the write's.
    if (!ok && regular) (void)!ftruncate(fd, before);
    if (close(fd) != 0 && ok) {
      // Appended whole and flushed to disk, a regular file holds the bytes
      // whatever the close says; elsewhere they may be lost with it.
      closeFailed = regular;
      ok = regular;
      code = errno;
      if (regular) error = std::strerror(code);
    }
  }

  // Signals raised by the write are taken here, not delivered.
  timespec none{};
  while (sigtimedwait(&block, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!ok) error = std::strerror(code != 0 ? code : EIO);
  return ok;
}

}  // namespace

void PrinterStart(const std::string& path) {
  streamPath.clear();
  if (path.empty()) return;
  const std::filesystem::path p(path);
  const std::string& start = PlatformStartDirectory();
  streamPath =
      p.is_relative() && !start.empty() ? (std::filesystem::path(start) / p).string() : path;
}

void PrinterReset() {
  streamPath.clear();
  job = Job{};
}

void PrinterBegin() { job = Job{}; }

void PrinterText(std::string_view bytes) {
  job.raw.append(bytes);
  PrinterDocumentText(bytes);
}

void PrinterDocumentText(std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '\r':
        break;
      case '\n':
        EndLine();
        break;
      case '\f':
        EndTextPage();
        break;
      default:
        job.line.push_back(c);
    }
  }
}

void PrinterScreenCopy() {
  EndTextPage();
  PrintPage page;
  page.screen = true;
  page.height = ScreenHeight();
  const std::uint8_t* pixels = ScreenPixels();
  page.pixels.assign(pixels, pixels + static_cast<std::size_t>(kScreenWidth) * page.height);
  job.pages.push_back(std::move(page));
}

bool PrinterDocument(std::string& pdf, std::string& error) {
  return RenderPdf(FinishedPages(), "", pdf, error);
}

PrinterResult PrinterFinish(std::string_view documentName) {
  PrinterResult result;
  const std::vector<std::string> names = FreeNames(FileSystemName(documentName));
  std::size_t chosen = 0;
  std::string pdf;
  // The title is the name without its extension.
  std::string title = Cp437ToUtf8(WithoutExtension(documentName));
  bool written = RenderPdf(FinishedPages(), title, pdf, result.documentError);
  if (written) {
    switch (WriteNewFile(names, {pdf}, chosen, result.documentError)) {
      case NewFile::kCreated:
        break;
      case NewFile::kExists:  // every one of the names
      case NewFile::kFailed:
        written = false;
        break;
    }
  }
  const std::string& name = names[chosen];
  result.documentName = Utf8ToCp437Lossy(name);
  if (written) {
    result.documentWritten = true;
    std::string here, unknown;
    const std::string shown =
        ReadCurrentDirectory(here, unknown) ? (std::filesystem::path(here) / name).string() : name;
    PrintPathLine(shown);
  }
  if (!streamPath.empty()) {
    result.streamUsed = true;
    result.streamName = Utf8ToCp437Lossy(streamPath);
    result.streamWritten =
        AppendStream(streamPath, job.raw, result.streamError, result.streamCloseFailed);
  }
  job = Job{};
  return result;
}

CalendarTime CalendarRead() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const TimeOfDay time = ClockRead();
  CalendarTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = time.hour;
  t.minute = time.minute;
  t.second = time.second;
  return t;
}
