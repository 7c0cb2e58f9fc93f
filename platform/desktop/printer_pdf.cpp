// The printer's PDF through cairo (the desktop build).

#include "platform/print/printer_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/desktop/screen_image.h"
#include "platform/screen/graphics.h"
#include "platform/text/cp437.h"

namespace {

void ShowLine(cairo_t* cr, const std::string& line, double baseline) {
  std::string utf8 = Cp437ToUtf8(line);
  // Bytes of a multi-byte UTF-8 character are all 0x80 or higher, so turning zero bytes into
  // spaces cannot damage one.
  for (char& c : utf8) {
    if (c == '\0') c = ' ';  // cairo takes text up to the first NUL
  }
  cairo_move_to(cr, kPdfMargin, baseline);
  cairo_show_text(cr, utf8.c_str());
}

void DrawTextPages(cairo_t* cr, const PrintPage& page) {
  // Font, size and colour are set once, since cairo_show_page leaves them in force.
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kPdfFontSize);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const int count = static_cast<int>(page.lines.size());
  // An entry without lines adds no page: cairo_show_page is called only inside this loop.
  for (int first = 0; first < count; first += kPdfLinesPerPage) {
    for (int i = first; i < count && i < first + kPdfLinesPerPage; ++i) {
      // Text is placed by its baseline, so the first one lies a font size below the margin; i -
      // first starts again from 0 on each page.
      ShowLine(cr, page.lines[i], kPdfMargin + kPdfFontSize + (i - first) * kPdfLineAdvance);
    }
    cairo_show_page(cr);
  }
}

// The screen fills the width between the margins, its pixels kept sharp.
void DrawScreenPage(cairo_t* cr, const PrintPage& page) {
  // The status is not checked here: a surface in error puts cr into error once it becomes the
  // source, and RenderPdf reports that at the end.
  cairo_surface_t* image = ScreenImageSurface(page.pixels.data(), page.height);
  const double scale = (kPdfPageWidth - 2 * kPdfMargin) / kScreenWidth;
  // Save and restore keep the shift and scale from reaching later pages.
  cairo_save(cr);
  cairo_translate(cr, kPdfMargin, kPdfMargin);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  // The filter belongs to the current source pattern, so it is set after cairo_set_source_surface,
  // which installs a new one.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, kScreenWidth, page.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
  cairo_show_page(cr);
}

// Why the monospace font of the text pages cannot be used, empty when it
// can: cairo calls a font file it cannot open "out of memory".
std::string FontTrouble() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
  if (pattern == nullptr) return {};
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  std::string trouble;
  if (match == nullptr || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    trouble = "no monospace font found";
  } else {
    // file points into match, so the name is copied before match is destroyed.
    const std::string path = reinterpret_cast<const char*>(file);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // The file's own name: the reason must stay readable in a message box.
      trouble = "font " + path.substr(path.rfind('/') + 1) + ": " + std::strerror(errno);
    } else {
      close(fd);
    }
  }
  if (match != nullptr) FcPatternDestroy(match);
  return trouble;
}

}  // namespace

bool RenderPdf(const std::vector<PrintPage>& pages, const std::string& title, std::string& pdf,
               std::string& error) {
  pdf.clear();
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(AppendToString, &pdf, kPdfPageWidth, kPdfPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "KORVIDA-Z");
  cairo_t* cr = cairo_create(surface);
  for (const PrintPage& page : pages) {
    if (page.screen) {
      DrawScreenPage(cr, page);
    } else {
      DrawTextPages(cr, page);
    }
  }
  // Errors stick to a cairo context, so one look after the last page covers all the drawing; it
  // must come before cr is destroyed.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing writes the rest of the file through AppendToString, so pdf is complete only after
  // this, and a failure here shows in the surface's status.
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    const std::string font = status == CAIRO_STATUS_NO_MEMORY ? FontTrouble() : std::string();
    error = font.empty() ? cairo_status_to_string(status) : font;
    return false;
  }
  return true;
}
