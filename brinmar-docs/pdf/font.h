#pragma once
// PDF fonts as the text reader needs them: which text each character code stands for and how
// far it moves the pen (simple fonts over WinAnsi with Differences and Widths, composite fonts
// with two-byte codes, DW and W, ToUnicode maps for both).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/objects.h"

namespace brinmar::docs {

using pCodeMap = std::unordered_map<uint32_t, std::string>;

struct pFont {
  std::string base;  // BaseFont as written, subset prefix and all
  bool twoByte = false;
  std::optional<pCodeMap> toU;      // the ToUnicode map's texts (UTF-8)
  std::array<char32_t, 256> enc{};  // one-byte codes' characters; all 0 for composite fonts
  // Widths in thousandths of the font size: the font's own, and those found in the standard
  // metrics once measured.
  std::unordered_map<uint32_t, double> widths;
  double dw = 1000;
};

// The font used before a font is selected or when a name is not in the resources: one-byte
// WinAnsi codes, no widths (so it measures as Helvetica).
pFont defaultFont();

struct pCMap {
  pCodeMap map;
  bool twoByte = false;
};
// A ToUnicode map (bfchar, bfrange, codespacerange). Never fails. Each code stored takes one
// unit of `budget`; reading stops when it runs out.
pCMap parseCMap(std::string_view data, int64_t& budget);
pCMap parseCMap(std::string_view data);

// The code point of a glyph name (a table of common names, one-byte names, "uniXXXX"); 0
// when unknown.
char32_t glyphRune(std::string_view name);

// The font behind a resource entry. Never fails: what cannot be read keeps its default.
pFont loadFont(QPDFObjectHandle font, pBudget& budget);

// (code, text) for each character code of a shown string, in order.
std::vector<std::pair<uint32_t, std::string>> decode(const pFont& f, std::string_view bytes);

// The advance of a code in thousandths of the font size; widths found in the standard
// metrics are kept in the font.
double width(pFont& f, uint32_t code, std::string_view text);

}  // namespace brinmar::docs
