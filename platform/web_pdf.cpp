// The printer's PDF for the browser build, which has no cairo: written
// directly. Text is set in the PDF's own Courier (no font to embed) in its
// Latin-1 encoding, a character it lacks printed as '?'; a screen copy is a
// 4-bit image in the 16-colour palette, not smoothed when scaled.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/printer_pdf.h"

namespace {

// PDF numbers have no exponent form, so fixed notation is required.
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  return buffer;
}

// A PDF string of code page 437 text: ( ) and \ escaped, bytes above 127
// as octal.
std::string PdfString(const std::string& cp437) {
  std::string out = "(";
  for (unsigned char b : cp437) {
    const char32_t u = b == 0 ? U' ' : Cp437ToUnicode(b);
    // In these two ranges the code point equals the font's character code. Byte 0x82 (é) is U+00E9
    // and leaves as \351, while box-drawing characters become '?'.
    const unsigned c = (u >= 32 && u < 127) || (u >= 0xA0 && u <= 0xFF) ? unsigned(u) : '?';
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    if (c < 128) {
      out += static_cast<char>(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  return out + ")";
}

// The title as a PDF text string (UTF-16 with its byte-order mark).
std::string PdfTitle(const std::string& utf8) {
  std::string out = "<FEFF";
  // Passing through code page 437 leaves only code points that fit four hex digits, so no
  // surrogate pairs are needed; A becomes 0041, and a character outside the set becomes '?'.
  for (unsigned char b : Utf8ToCp437Lossy(utf8)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(Cp437ToUnicode(b)));
    out += hex;
  }
  return out + ">";
}

// Length counts the data alone, without the line break before endstream.
std::string Stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Collects the numbered objects of the PDF and the numbers of those that are pages. Numbers come
// from the order of adding, so an object must never be removed or moved once something refers to
// it.
struct Document {
  std::vector<std::string> objects;  // object n is objects[n - 1]
  std::vector<int> sheets;

  int Add(const std::string& body) {
    objects.push_back(body);
    return static_cast<int>(objects.size());
  }
  std::string Ref(int n) const { return std::to_string(n) + " 0 R"; }

  // The content goes in first because the page object needs its number. The parent is fixed as
  // object 2, which RenderPdf reserves for the page tree.
  void Sheet(const std::string& resources, const std::string& content) {
    const int contents = Add(Stream("", content));
    sheets.push_back(Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(kPdfPageWidth) +
                         " " + Number(kPdfPageHeight) + "] /Resources " + resources +
                         " /Contents " + Ref(contents) + " >>"));
  }

  // Cuts the lines into sheets of at most kPdfLinesPerPage; a page without lines yields no sheet.
  void TextSheets(const PrintPage& page) {
    const int count = static_cast<int>(page.lines.size());
    for (int first = 0; first < count; first += kPdfLinesPerPage) {
      // PDF's y axis points up, so the first baseline lies one font size below the top margin. TL
      // sets the step by which each T* moves down.
      std::string content = "BT /F1 " + Number(kPdfFontSize) + " Tf " + Number(kPdfLineAdvance) +
                            " TL " + Number(kPdfMargin) + " " +
                            Number(kPdfPageHeight - kPdfMargin - kPdfFontSize) + " Td\n";
      for (int i = first; i < count && i < first + kPdfLinesPerPage; ++i) {
        content += PdfString(page.lines[i]) + " Tj T*\n";
      }
      Sheet("<< /Font << /F1 3 0 R >> >>", content + "ET");
    }
  }

  void ScreenSheet(const PrintPage& page) {
    std::string palette = "<";
    for (int i = 0; i < 16; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%06X",
                    static_cast<unsigned>(PaletteRgb(static_cast<std::uint8_t>(i))));
      palette += hex;
    }
    palette += ">";
    std::string bits;
    bits.reserve(page.pixels.size() / 2);
    for (std::size_t i = 0; i + 1 < page.pixels.size(); i += 2) {
      // Two pixels share a byte, the left one in the high half: values 17 and 2 give 0x12. Masking
      // keeps values above 15 inside the palette, and a row of 640 fills exactly 320 bytes, so no
      // row padding is needed.
      bits += static_cast<char>((page.pixels[i] & 15) << 4 | (page.pixels[i + 1] & 15));
    }
    const int image = Add(Stream(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(kScreenWidth) + " /Height " +
            std::to_string(page.height) + " /ColorSpace [/Indexed /DeviceRGB 15 " + palette +
            "] /BitsPerComponent 4 /Interpolate false",
        bits));
    const double width = kPdfPageWidth - 2 * kPdfMargin;
    // Keeps the screen's proportions: 480 rows come out at three quarters of the width.
    const double height = width * page.height / kScreenWidth;
    // An image is drawn into a unit square, which cm stretches to this size and moves so that its
    // top edge meets the top margin.
    Sheet("<< /XObject << /Im1 " + Ref(image) + " >> >>",
          "q " + Number(width) + " 0 0 " + Number(height) + " " + Number(kPdfMargin) + " " +
              Number(kPdfPageHeight - kPdfMargin - height) + " cm /Im1 Do Q");
  }
};

}  // namespace

bool RenderPdf(const std::vector<PrintPage>& pages, const std::string& title, std::string& pdf,
               std::string& /*error: writing into memory does not fail*/) {
  // The first four objects must be added in this order, since the references to 1, 2, 3 and 4 are
  // written out as fixed numbers: catalog, page tree, font and title.
  Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("");  // the page tree, once the sheets are known
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Title " + PdfTitle(title) + " /Creator (KORVIDA-Z) >>");
  for (const PrintPage& page : pages) {
    if (page.screen) {
      d.ScreenSheet(page);
    } else {
      d.TextSheets(page);
    }
  }
  std::string kids;
  for (int s : d.sheets) kids += d.Ref(s) + " ";
  // Fills the slot reserved as object 2, at index 1, now that every sheet has its number.
  d.objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(d.sheets.size()) + " >>";

  // The bytes above 127 in the second line mark the file as binary for programs that move it.
  pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    // Taken before the object is written, because the table needs the byte at which each one
    // starts; nothing may be inserted ahead of it afterwards.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + d.objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The count is one more than the objects because entry 0, the head of the free list, is
  // included.
  pdf += "xref\n0 " + std::to_string(d.objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    // Each entry must be exactly 20 bytes, the space before the line break included, as readers
    // find entries by multiplication.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(d.objects.size() + 1) +
         " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return true;
}
