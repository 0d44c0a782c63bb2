#pragma once
// The mail application's own PDF text reader over qpdf: content-stream tokens, fonts and
// their character maps, and the text of a document's first pages in lines in reading order.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

class QPDF;
class QPDFObjectHandle;

namespace brinmar {

// One token of a content stream or character map.
struct ftok {
  char k = 'o';           // s literal string, h hex string, / name, n number, o operator, [ array
  std::string s;          // string bytes, name without "/", operator text
  double f = 0;           // value of a number
  std::vector<ftok> arr;  // elements of an array
};

// At most this many counted tokens of one stream (strings, names, numbers, operators, closed
// arrays).
inline constexpr size_t kPdfTokMax = 400'000;
// Arrays nest at most this deep; deeper brackets add their tokens to the deepest array.
inline constexpr int kPdfNestMax = 256;

// The tokens of a content stream or character map, in order; at most `limit` counted tokens
// (and kPdfTokMax), *counted set to how many were read. Inline image data is skipped.
std::vector<ftok> pdfToks(std::string_view data, size_t limit = kPdfTokMax,
                          size_t* counted = nullptr);

// The code point of a glyph name, or 0 when unknown.
char32_t glyphOf(std::string_view name);

// A ToUnicode map: code → text (UTF-8), and whether it declares two-byte codes. At most
// kPdfMapMax codes; codes of more than two bytes are skipped.
struct FCMap {
  std::map<uint32_t, std::string> toU;
  bool two = false;
};
inline constexpr size_t kPdfMapMax = size_t(1) << 17;
FCMap fCMap(std::string_view data);

// A loaded font: how shown strings become text and widths (thousandths of text space).
struct fFont {
  bool two = false;  // codes are two bytes, big-endian
  std::optional<std::map<uint32_t, std::string>> toU;
  std::vector<int32_t> enc;  // 256 code points; starts as WinAnsi
  std::map<uint32_t, double> widths;
  double dw = 0;  // default width of a two-byte font

  fFont();
  struct Decoded {
    std::string text;
    double width = 0;
  };
  Decoded decode(std::string_view bytes) const;
};

// The font used while none is selected: WinAnsi, no widths (520 each), one-byte codes.
const fFont& fallbackFont();

// The WinAnsi code points of the 256 single-byte codes.
const std::vector<int32_t>& fWinAnsi();

// Work the reader allows one document: counted tokens over all its streams and decoded stream
// bytes. Past either, what is left is not read; the text so far is kept.
struct PdfBudget {
  size_t toks = 4'000'000;
  size_t bytes = size_t(64) << 20;
};

// The decoded bytes of a stream, charged to the budget; none when it cannot be decoded or the
// budget runs out while decoding. qpdf's exceptions stop here.
std::optional<std::string> pdfStreamData(QPDFObjectHandle stream, PdfBudget& budget);

// An fFont for a font resource (a reference or a dictionary); never fails: what cannot be read
// keeps its default.
fFont loadFFont(QPDFObjectHandle font, PdfBudget& budget);

// One shown piece of text in page space.
struct fItem {
  double x = 0, y = 0;  // start point
  double x2 = 0;        // x of the end point after the advance
  double size = 0;      // font size in page space
  std::string s;        // decoded text, untrimmed
};

// The text of one page from its items: lines top to bottom, pieces left to right, gaps as
// spaces (three for a wide gap).
std::string fLines(std::vector<fItem> items);

// The first pages of a PDF as text, pages joined by "\n\f\n", and the document's counts.
struct PdfText {
  std::string text;
  int pages = 0;       // all pages of the document
  int images = 0;      // images drawn on the pages read
  int formFields = 0;  // entries of the AcroForm's Fields
  bool encrypted = false;
};

// Reads the first maxPages pages of `data` (opened from memory with recovery, no password)
// within one budget. Fails with "pdf_bad" (qpdf's text) when the file cannot be opened or its
// pages counted.
[[nodiscard]] Result<PdfText> pdfReadText(std::string_view data, int maxPages,
                                          PdfBudget budget = {});

}  // namespace brinmar
