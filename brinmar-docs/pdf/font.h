#pragma once
// PDF fonts as the text reader needs them: which text each character code stands for and how
// far it moves the pen (simple fonts over WinAnsi, or an embedded Type 1 program's own
// encoding, with Differences and Widths; composite fonts with two-byte codes, DW and W;
// ToUnicode maps for both). Ligatures (U+FB00-U+FB06) come out as the letters they join.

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
  pCodeMap encText;                 // one-byte codes whose glyph stands for several characters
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

// The text a glyph name stands for: a few names of our own (check boxes, "nbspace" as a
// blank), the Adobe Glyph List, "uniXXXX…" (groups of four hex digits), "uXXXX" to
// "uXXXXXX", one-byte names as that byte, a suffix after "." dropped and "_" joining the
// texts of its parts; ligatures as their letters. Empty when unknown.
std::u32string glyphText(std::string_view name);
// The code point of a glyph name that stands for one character; 0 otherwise.
char32_t glyphRune(std::string_view name);

// The encoding of a Type 1 font program's clear-text part ("/Encoding 256 array … dup 12 /fi
// put … def") as (code, glyph name); empty for StandardEncoding or when there is none.
std::vector<std::pair<uint8_t, std::string>> type1Encoding(std::string_view program);

// U+FB00-U+FB06 replaced by the letters they join; everything else as it is.
std::string plainLigatures(std::string_view utf8);

// The font behind a resource entry. Never fails: what cannot be read keeps its default.
pFont loadFont(QPDFObjectHandle font, pBudget& budget);

// (code, text) for each character code of a shown string, in order.
std::vector<std::pair<uint32_t, std::string>> decode(const pFont& f, std::string_view bytes);

// The advance of a code in thousandths of the font size; widths found in the standard
// metrics are kept in the font.
double width(pFont& f, uint32_t code, std::string_view text);

}  // namespace brinmar::docs
