// The printer's PDF for the browser build, which has no cairo: written
// directly, every stream deflated. Text is set in the program's own 8 x 8
// font, embedded as a Type 3 font of filled squares (the code page 437
// glyphs the text uses), so every viewer draws it alike; its ToUnicode map
// lets a reader copy or search the text. A screen copy is a 4-bit image in
// the 16-colour palette, not smoothed when scaled.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/print/deflate.h"
#include "platform/print/printer_pdf.h"
#include "platform/screen/fonts.h"
#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"
#include "platform/text/cp437.h"

namespace {

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  return buffer;
}

// A PDF string of code page 437 bytes, the font's own codes: ( ) and \
// escaped, bytes outside printable ASCII as octal.
std::string PdfString(const std::string& cp437) {
  std::string out = "(";
  for (const unsigned char b : cp437) {
    if (b == '(' || b == ')' || b == '\\') out += '\\';
    if (b >= 32 && b < 127) {
      out += static_cast<char>(b);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", b);
      out += octal;
    }
  }
  return out + ")";
}

// The title as a PDF text string (UTF-16 with its byte-order mark).
std::string PdfTitle(const std::string& utf8) {
  std::string out = "<FEFF";
  for (unsigned char b : Utf8ToCp437Lossy(utf8)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(Cp437ToUnicode(b)));
    out += hex;
  }
  return out + ">";
}

std::string Stream(const std::string& dictionary, const std::string& data) {
  const std::string packed = ZlibCompress(data);
  return "<< " + dictionary + " /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
         " >>\nstream\n" + packed + "\nendstream";
}

// A glyph of the 8 x 8 font as filled squares, one run of set pixels per
// rectangle, in a glyph space of one unit a pixel with the baseline under
// the seventh row.
std::string GlyphProcedure(std::uint8_t code) {
  std::string ops = "8 0 0 -1 8 7 d1\n";
  const std::uint8_t* rows = BitmapGlyph(code);
  for (int r = 0; r < 8; ++r) {
    for (int x = 0; x < 8;) {
      if ((rows[r] & (0x80 >> x)) == 0) {
        ++x;
        continue;
      }
      int end = x;
      while (end < 8 && (rows[r] & (0x80 >> end)) != 0) ++end;
      ops += std::to_string(x) + " " + std::to_string(6 - r) + " " + std::to_string(end - x) +
             " 1 re\n";
      x = end;
    }
  }
  return ops + "f";
}

// The font's codes back to Unicode, for copying and searching the text.
std::string ToUnicodeMap(const bool (&used)[256]) {
  std::string entries;
  int count = 0;
  for (int c = 0; c < 256; ++c) {
    if (!used[c]) continue;
    char entry[32];
    std::snprintf(
        entry, sizeof entry, "<%02X> <%04X>\n", c,
        static_cast<unsigned>(c == 0 ? U' ' : Cp437ToUnicode(static_cast<std::uint8_t>(c))));
    entries += entry;
    ++count;
  }
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /KORVIDAZ-UCS def /CMapType 2 def\n"
         "1 begincodespacerange <00> <FF> endcodespacerange\n" +
         std::to_string(count) + " beginbfchar\n" + entries +
         "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

struct Document {
  std::vector<std::string> objects;  // object n is objects[n - 1]
  std::vector<int> sheets;

  int Add(const std::string& body) {
    objects.push_back(body);
    return static_cast<int>(objects.size());
  }
  std::string Ref(int n) const { return std::to_string(n) + " 0 R"; }

  void Sheet(const std::string& resources, const std::string& content) {
    const int contents = Add(Stream("", content));
    sheets.push_back(Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(kPdfPageWidth) +
                         " " + Number(kPdfPageHeight) + "] /Resources " + resources +
                         " /Contents " + Ref(contents) + " >>"));
  }

  // The Type 3 font of the glyphs the text pages use; 8 units advance
  // 0.6 of the size (as wide as Courier's), the glyphs 0.8 of it tall.
  std::string Font(const std::vector<PrintPage>& pages) {
    bool used[256] = {};
    for (const PrintPage& page : pages) {
      if (page.screen) continue;
      for (const std::string& line : page.lines) {
        for (const unsigned char c : line) used[c] = true;
      }
    }
    std::string procedures, differences, widths;
    for (int c = 0; c < 256; ++c) {
      widths += c == 0 ? "8" : " 8";
      if (!used[c]) continue;
      const std::string name = "/g" + std::to_string(c);
      procedures +=
          name + " " + Ref(Add(Stream("", GlyphProcedure(static_cast<std::uint8_t>(c))))) + " ";
      differences += std::to_string(c) + " " + name + " ";
    }
    const int unicode = Add(Stream("", ToUnicodeMap(used)));
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 -1 8 7] /FontMatrix [0.075 0 0 0.1 0 0]"
           " /CharProcs << " +
           procedures + ">> /Encoding << /Type /Encoding /Differences [" + differences +
           "] >> /FirstChar 0 /LastChar 255 /Widths [" + widths + "] /Resources << >> /ToUnicode " +
           Ref(unicode) + " >>";
  }

  void TextSheets(const PrintPage& page) {
    const int count = static_cast<int>(page.lines.size());
    for (int first = 0; first < count; first += kPdfLinesPerPage) {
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
      bits += static_cast<char>((page.pixels[i] & 15) << 4 | (page.pixels[i + 1] & 15));
    }
    const int image = Add(Stream(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(kScreenWidth) + " /Height " +
            std::to_string(page.height) + " /ColorSpace [/Indexed /DeviceRGB 15 " + palette +
            "] /BitsPerComponent 4 /Interpolate false",
        bits));
    const double width = kPdfPageWidth - 2 * kPdfMargin;
    const double height = width * page.height / kScreenWidth;
    Sheet("<< /XObject << /Im1 " + Ref(image) + " >> >>",
          "q " + Number(width) + " 0 0 " + Number(height) + " " + Number(kPdfMargin) + " " +
              Number(kPdfPageHeight - kPdfMargin - height) + " cm /Im1 Do Q");
  }
};

}  // namespace

bool RenderPdf(const std::vector<PrintPage>& pages, const std::string& title, std::string& pdf,
               std::string& /*error: writing into memory does not fail*/) {
  Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("");  // the page tree, once the sheets are known
  d.Add("");  // the font, once the text's characters are known
  d.Add("<< /Title " + PdfTitle(title) + " /Creator (KORVIDA-Z) >>");
  for (const PrintPage& page : pages) {
    if (page.screen) {
      d.ScreenSheet(page);
    } else {
      d.TextSheets(page);
    }
  }
  const std::string font = d.Font(pages);
  d.objects[2] = font;
  std::string kids;
  for (int s : d.sheets) kids += d.Ref(s) + " ";
  d.objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(d.sheets.size()) + " >>";

  pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + d.objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(d.objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(d.objects.size() + 1) +
         " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return true;
}
