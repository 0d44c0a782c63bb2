#include "reports/pdfgen.h"

#include <fmt/format.h>

#include <array>
#include <iterator>
#include <utility>

#include "platform/text.h"

namespace brinmar {
namespace {

// Advance widths (1/1000 em) of the character codes 32 to 127 under WinAnsi encoding.
constexpr std::array<int, 96> pdfWidths = {
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584, 0};
constexpr std::array<int, 96> pdfWidthsBold = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584, 0};

// The WinAnsi codes of the dashes, quotation marks, bullet and ellipsis, with their advance
// widths (regular, bold); the other codes from 128 are counted 556 wide.
struct PunctCode {
  char32_t rune;
  unsigned char code;
  int width, bold;
};
constexpr PunctCode pdfPunct[] = {
    {0x2013, 0x96, 556, 556}, {0x2014, 0x97, 1000, 1000}, {0x2018, 0x91, 222, 278},
    {0x2019, 0x92, 222, 278}, {0x201C, 0x93, 333, 500},   {0x201D, 0x94, 333, 500},
    {0x2022, 0x95, 350, 350}, {0x2026, 0x85, 1000, 1000},
};

char winAnsiPunct(char32_t c) {
  for (const PunctCode& p : pdfPunct)
    if (p.rune == c) return char(p.code);
  return 0;
}

// Lower-case Cyrillic letters and their Latin spelling.
constexpr std::pair<char32_t, std::string_view> pdfTranslit[] = {
    {U'а', "a"},  {U'б', "b"},  {U'в', "v"},    {U'г', "g"}, {U'д', "d"},  {U'е', "e"},
    {U'ё', "e"},  {U'ж', "zh"}, {U'з', "z"},    {U'и', "i"}, {U'й', "y"},  {U'к', "k"},
    {U'л', "l"},  {U'м', "m"},  {U'н', "n"},    {U'о', "o"}, {U'п', "p"},  {U'р', "r"},
    {U'с', "s"},  {U'т', "t"},  {U'у', "u"},    {U'ф', "f"}, {U'х', "kh"}, {U'ц', "ts"},
    {U'ч', "ch"}, {U'ш', "sh"}, {U'щ', "shch"}, {U'ъ', ""},  {U'ы', "y"},  {U'ь', ""},
    {U'э', "e"},  {U'ю', "yu"}, {U'я', "ya"},   {U'і', "i"}, {U'ї', "yi"}, {U'є', "ye"},
    {U'ґ', "g"},
};

const std::string_view* translit(char32_t lower) {
  for (const auto& [c, latin] : pdfTranslit)
    if (c == lower) return &latin;
  return nullptr;
}

// The single code point that c lower-cases to, or 0 when it is more than one.
char32_t lowerRune(char32_t c) {
  std::string one;
  appendRune(one, c);
  const std::u32string low = toRunes(toLower(one));
  return low.size() == 1 ? low[0] : 0;
}

// The pixel size from a JPEG's frame header; false when `jpg` is not a JPEG.
bool jpegSize(std::string_view jpg, int& w, int& h) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(jpg[i]); };
  if (jpg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return false;
  size_t i = 2;
  while (i + 4 <= jpg.size()) {
    if (byte(i) != 0xFF) return false;
    const unsigned m = byte(i + 1);
    if (m == 0xFF) {  // fill byte
      i++;
      continue;
    }
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
      i += 2;
      continue;
    }
    if (m == 0xD9 || m == 0xDA) return false;  // no frame header before the data
    const size_t len = size_t(byte(i + 2)) << 8 | byte(i + 3);
    if (len < 2) return false;
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      if (len < 7 || i + 9 > jpg.size()) return false;
      h = int(byte(i + 5)) << 8 | byte(i + 6);
      w = int(byte(i + 7)) << 8 | byte(i + 8);
      return w > 0 && h > 0;
    }
    i += 2 + len;
  }
  return false;
}

// The resources every page lists: both fonts and every image of the document.
std::string resources(size_t images) {
  std::string r = "<< /Font << /F1 3 0 R /F2 4 0 R >>";
  if (images) {
    r += " /XObject << ";
    for (size_t i = 1; i <= images; i++)
      r += fmt::format("{}/Im{} {} 0 R", i > 1 ? " " : "", i, 4 + i);
    r += " >>";
  }
  return r + " >>";
}

}  // namespace

PDFDoc NewPDF(double w, double h) {
  PDFDoc d;
  d.W = w;
  d.H = h;
  return d;
}

void PDFDoc::Page() { pages.emplace_back(); }

std::string& PDFDoc::cur() {
  if (pages.empty()) Page();
  return pages.back();
}

void PDFDoc::Text(double x, double y, double size, std::string_view s, bool bold) {
  fmt::format_to(std::back_inserter(cur()), "BT /{} {:.1f} Tf {:.2f} {:.2f} Td {} Tj ET\n",
                 bold ? "F2" : "F1", size, x, H - y, pdfStr(s));
}

void PDFDoc::Line(double x1, double y1, double x2, double y2, double w) {
  fmt::format_to(std::back_inserter(cur()), "{:.2f} w {:.2f} {:.2f} m {:.2f} {:.2f} l S\n", w, x1,
                 H - y1, x2, H - y2);
}

void PDFDoc::Rect(double x, double y, double w, double h, double gray) {
  fmt::format_to(std::back_inserter(cur()), "{:.3f} g {:.2f} {:.2f} {:.2f} {:.2f} re f 0 g\n", gray,
                 x, H - y - h, w, h);
}

void PDFDoc::Image(std::string_view jpg, double x, double y, double w, double h) {
  pdfImg img{jpg};
  if (!jpegSize(jpg, img.w, img.h)) return;
  imgs.push_back(img);
  fmt::format_to(std::back_inserter(cur()), "q {:.2f} 0 0 {:.2f} {:.2f} {:.2f} cm /Im{} Do Q\n", w,
                 h, x, H - y - h, imgs.size());
}

std::string PDFDoc::Bytes() {
  if (pages.empty()) Page();
  const size_t n = imgs.size(), objects = 4 + n + 2 * pages.size();
  size_t reserve = 2048 + 200 * pages.size();
  for (const pdfImg& i : imgs) reserve += i.data.size() + 200;
  for (const std::string& p : pages) reserve += p.size();
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  pdf.reserve(reserve);
  auto out = std::back_inserter(pdf);
  std::vector<size_t> offsets;
  offsets.reserve(objects);
  auto object = [&](std::string_view dict) {
    offsets.push_back(pdf.size());
    fmt::format_to(out, "{} 0 obj\n{}\n", offsets.size(), dict);
  };
  auto stream = [&](std::string_view dict, std::string_view body) {
    object(dict);
    pdf += "stream\n";
    pdf += body;
    pdf += "\nendstream\nendobj\n";
  };

  std::string kids;
  for (size_t k = 0; k < pages.size(); k++)
    kids += fmt::format("{}{} 0 R", k ? " " : "", 5 + n + 2 * k);
  object("<< /Type /Catalog /Pages 2 0 R >>");
  pdf += "endobj\n";
  object(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  pdf += "endobj\n";
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf += "endobj\n";
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  pdf += "endobj\n";
  for (const pdfImg& i : imgs)
    stream(fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace "
                       "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length {} >>",
                       i.w, i.h, i.data.size()),
           i.data);
  const std::string res = resources(n);
  for (const std::string& p : pages) {
    object(fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {:.0f} {:.0f}] /Resources {} /Contents {} "
        "0 R >>",
        W, H, res, offsets.size() + 2));
    pdf += "endobj\n";
    stream(fmt::format("<< /Length {} >>", p.size()), p);
  }

  const size_t xref = pdf.size();
  fmt::format_to(out, "xref\n0 {}\n0000000000 65535 f \n", objects + 1);
  for (size_t off : offsets) fmt::format_to(out, "{:010d} 00000 n \n", off);
  fmt::format_to(out, "trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects + 1,
                 xref);
  return pdf;
}

std::string pdfEnc(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const char32_t c = nextRune(s, i);
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) {
      out += char(c);
    } else if (const char w = winAnsiPunct(c)) {
      out += w;
    } else if (const char32_t low = lowerRune(c); const std::string_view* latin = translit(low)) {
      if (!latin->empty()) {
        out += low == c ? (*latin)[0] : char((*latin)[0] - 'a' + 'A');
        out += latin->substr(1);
      }
    } else {
      out += c == '\n' || c == '\t' ? ' ' : '?';
    }
  }
  return out;
}

std::string pdfStr(std::string_view s) {
  std::string out = "(";
  for (unsigned char b : pdfEnc(s)) {
    if (b == '(' || b == ')' || b == '\\') {
      out += '\\';
      out += char(b);
    } else if (b >= 128) {
      fmt::format_to(std::back_inserter(out), "\\{:03o}", b);
    } else {
      out += char(b);
    }
  }
  return out + ")";
}

double textW(std::string_view s, double size, bool bold) {
  const auto& widths = bold ? pdfWidthsBold : pdfWidths;
  long sum = 0;
  for (unsigned char b : pdfEnc(s)) {
    if (b >= 32 && b <= 127) {
      sum += widths[b - 32];
      continue;
    }
    int w = 556;
    for (const PunctCode& p : pdfPunct)
      if (p.code == b) w = bold ? p.bold : p.width;
    sum += w;
  }
  return double(sum) * size / 1000;
}

std::string fitText(std::string_view s, double size, bool bold, double max) {
  if (textW(s, size, bold) <= max) return std::string(s);
  for (size_t n = runeCount(s); n-- > 1;) {
    std::string t = std::string(firstRunes(s, n)) + "...";
    if (textW(t, size, bold) <= max) return t;
  }
  return "...";
}

std::vector<std::string> wrapText(std::string_view s, double width, double size, bool bold) {
  std::vector<std::string> lines;
  std::string cur;
  size_t i = 0;
  while (i < s.size()) {
    size_t at = i;
    while (at < s.size()) {
      size_t next = at;
      if (!isUnicodeSpace(nextRune(s, next))) break;
      at = next;
    }
    size_t end = at;
    while (end < s.size()) {
      size_t next = end;
      if (isUnicodeSpace(nextRune(s, next))) break;
      end = next;
    }
    i = end;
    if (end == at) break;
    const std::string_view w = s.substr(at, end - at);
    if (cur.empty()) {
      cur = w;
    } else if (textW(cur + " " + std::string(w), size, bold) <= width) {
      cur += " ";
      cur += w;
    } else {
      lines.push_back(std::move(cur));
      cur = w;
    }
  }
  lines.push_back(std::move(cur));
  return lines;
}

std::string SimplePDF(std::string_view title, const std::vector<std::string>& lines,
                      const std::vector<std::string>& jpgs) {
  PDFDoc d = NewPDF(595, 842);
  d.Page();
  d.Text(50, 70, 18, title, true);
  double y = 100;
  for (const std::string& l : lines) {
    d.Text(50, y, 11, l, false);
    y += 18;
  }
  for (const std::string& j : jpgs) {
    if (y > 640) {
      d.Page();
      y = 60;
    }
    d.Image(j, 50, y, 300, 214);
    y += 230;
  }
  return d.Bytes();
}

}  // namespace brinmar
