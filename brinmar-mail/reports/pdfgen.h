#pragma once
// The program's own PDF writer: A4 pages of Helvetica text, lines, grey boxes and JPEG images.

#include <string>
#include <string_view>
#include <vector>

namespace brinmar {

// One placed image: the caller's JPEG bytes (kept as they are until Bytes has run) and its
// pixel size.
struct pdfImg {
  std::string_view data;
  int w = 0, h = 0;
};

// One document under construction. Coordinates are points from the top-left corner of the page.
struct PDFDoc {
  double W = 0, H = 0;
  std::vector<std::string> pages;  // content streams; the last one is the current page
  std::vector<pdfImg> imgs;        // every image of the document, in placing order

  // Starts a new empty page; it becomes the current page.
  void Page();
  // The current page's content, starting the first page when there is none.
  std::string& cur();
  // s in Helvetica (or Helvetica-Bold) at `size` with its baseline starting at (x, y).
  void Text(double x, double y, double size, std::string_view s, bool bold);
  // A black line of width w from (x1, y1) to (x2, y2).
  void Line(double x1, double y1, double x2, double y2, double w);
  // A w × h box filled with `gray` (0 black, 1 white), top-left corner at (x, y).
  void Rect(double x, double y, double w, double h, double gray);
  // The JPEG `jpg` scaled to w × h, top-left corner at (x, y); data that is not a JPEG is
  // ignored. The bytes are referenced, not copied.
  void Image(std::string_view jpg, double x, double y, double w, double h);
  // The whole PDF file; a document without pages gets one empty page first.
  std::string Bytes();
};

// An empty document of w × h points (A4: 595 × 842, or 842 × 595 landscape) and no page yet.
PDFDoc NewPDF(double w, double h);

// s in single-byte WinAnsi: Latin-1 kept, Cyrillic transliterated, dashes and curly quotes
// simplified, tab and line feed as blanks, anything else as "?".
std::string pdfEnc(std::string_view s);
// s as a PDF literal string, parentheses included.
std::string pdfStr(std::string_view s);
// The printed width of s in points.
double textW(std::string_view s, double size, bool bold);
// s, or s cut with "..." to at most `max` points ("..." alone when no prefix fits).
std::string fitText(std::string_view s, double size, bool bold, double max);
// Words of s on lines at most `width` points wide in Helvetica of `size`; a longer word stands
// alone; at least one line.
std::vector<std::string> wrapText(std::string_view s, double width, double size = 8.5,
                                  bool bold = false);

// An A4 portrait document: a bold title, plain lines, then the JPEG pictures one below the
// other at 300 × 214 points, a new page when the page is full.
std::string SimplePDF(std::string_view title, const std::vector<std::string>& lines,
                      const std::vector<std::string>& jpgs);

}  // namespace brinmar
