// The printer's PDF: pages of text and screen copies made into one
// document. Two makers stand behind it: cairo's on the desktop
// (printer_pdf.cpp) and a plain writer for the browser build, which has no
// cairo (web_pdf.cpp). Both lay the pages out alike: A4 portrait, 2 cm
// margins, text in a 10 point monospace font on 12 point lines, a screen
// copy across the width between the margins with its pixels kept sharp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PrintPage {
  bool screen = false;
  std::vector<std::string> lines;    // code page 437, text pages
  std::vector<std::uint8_t> pixels;  // screen copies, 640 per row
  int height = 0;
};

// A text page longer than a sheet goes on over as many sheets as it needs.
// False with the reason when the document cannot be made.
bool RenderPdf(const std::vector<PrintPage>& pages, const std::string& title, std::string& pdf,
               std::string& error);

// The layout, in points.
inline constexpr double kPdfPageWidth = 595.276, kPdfPageHeight = 841.89;
inline constexpr double kPdfMargin = 56.693;
inline constexpr double kPdfFontSize = 10.0, kPdfLineAdvance = 12.0;
inline constexpr int kPdfLinesPerPage =
    static_cast<int>((kPdfPageHeight - 2 * kPdfMargin) / kPdfLineAdvance);
