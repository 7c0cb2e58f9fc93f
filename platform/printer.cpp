#include "platform/printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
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

#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/screen_image.h"
#include "platform/write_file.h"

namespace {

// A4 portrait, in points; 2 cm margins.
constexpr double kPageWidth = 595.276, kPageHeight = 841.89;
constexpr double kMargin = 56.693;
constexpr double kFontSize = 10.0, kLineAdvance = 12.0;
constexpr int kLinesPerPage = static_cast<int>((kPageHeight - 2 * kMargin) / kLineAdvance);
constexpr int kMaxNameTries = 999;

struct Page {
  bool screen = false;
  std::vector<std::string> lines;    // code page 437, text pages
  std::vector<std::uint8_t> pixels;  // screen copies, 640 per row
  int height = 0;
};

struct Job {
  std::vector<Page> pages;
  Page text;         // the text page being filled
  std::string line;  // the line being filled
  std::string raw;   // the stream, exactly as sent
};

Job job;
std::string streamPath;
// The start-up messages leave their last line open (the mouse line has no
// line end), so the first path of a run starts a line of its own.
bool pathShown = false;

bool Visible(const Page& page) {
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
  job.text = Page{};
}

void ShowLine(cairo_t* cr, const std::string& line, double baseline) {
  std::string utf8 = Cp437ToUtf8(line);
  for (char& c : utf8) {
    if (c == '\0') c = ' ';  // cairo takes text up to the first NUL
  }
  cairo_move_to(cr, kMargin, baseline);
  cairo_show_text(cr, utf8.c_str());
}

void DrawTextPages(cairo_t* cr, const Page& page) {
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const int count = static_cast<int>(page.lines.size());
  for (int first = 0; first < count; first += kLinesPerPage) {
    for (int i = first; i < count && i < first + kLinesPerPage; ++i) {
      ShowLine(cr, page.lines[i], kMargin + kFontSize + (i - first) * kLineAdvance);
    }
    cairo_show_page(cr);
  }
}

// The screen fills the width between the margins, its pixels kept sharp.
void DrawScreenPage(cairo_t* cr, const Page& page) {
  cairo_surface_t* image = ScreenImageSurface(page.pixels.data(), page.height);
  const double scale = (kPageWidth - 2 * kMargin) / kScreenWidth;
  cairo_save(cr);
  cairo_translate(cr, kMargin, kMargin);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, kScreenWidth, page.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
  cairo_show_page(cr);
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool RenderDocument(const std::vector<Page>& pages, const std::string& title, std::string& pdf,
                    std::string& error) {
  pdf.clear();
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(AppendBytes, &pdf, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "KORVIDA-Z");
  cairo_t* cr = cairo_create(surface);
  for (const Page& page : pages) {
    if (page.screen) {
      DrawScreenPage(cr, page);
    } else {
      DrawTextPages(cr, page);
    }
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

std::vector<Page> FinishedPages() {
  std::vector<Page> pages = job.pages;
  Page text = job.text;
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

bool Taken(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// name, or name-2, name-3, ... before the extension when it is taken.
std::string FreeName(const std::string& name) {
  if (!Taken(name)) return name;
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (int n = 2; n <= kMaxNameTries; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + ext;
    if (!Taken(candidate)) return candidate;
  }
  return name;  // the writer replaces it whole
}

// Appends bytes in one piece or not at all: a regular file that took only
// part of them is cut back. A reader gone from a pipe and a file-size limit
// come back as errors, never as signals that end the program.
bool AppendStream(const std::string& path, std::string_view bytes, std::string& error) {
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
      ok = false;
      code = errno;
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

std::string CurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string() : here.string();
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
  Page page;
  page.screen = true;
  page.height = ScreenHeight();
  const std::uint8_t* pixels = ScreenPixels();
  page.pixels.assign(pixels, pixels + static_cast<std::size_t>(kScreenWidth) * page.height);
  job.pages.push_back(std::move(page));
}

bool PrinterDocument(std::string& pdf, std::string& error) {
  return RenderDocument(FinishedPages(), "", pdf, error);
}

PrinterResult PrinterFinish(std::string_view documentName) {
  PrinterResult result;
  const std::string name = FreeName(FileSystemName(documentName));
  result.documentName = Utf8ToCp437Lossy(name);
  std::string pdf;
  // The title is the name without its extension.
  std::string title = Cp437ToUtf8(documentName.substr(0, documentName.rfind('.')));
  if (RenderDocument(FinishedPages(), title, pdf, result.documentError) &&
      WriteBytesToFile(name, pdf, result.documentError)) {
    result.documentWritten = true;
    const std::string here = CurrentDirectory();
    const std::string shown = here.empty() ? name : (std::filesystem::path(here) / name).string();
    if (!pathShown) std::fputc('\n', stdout);
    pathShown = true;
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  if (!streamPath.empty()) {
    result.streamUsed = true;
    result.streamName = Utf8ToCp437Lossy(streamPath);
    result.streamWritten = AppendStream(streamPath, job.raw, result.streamError);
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
