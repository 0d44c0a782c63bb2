#include "pdf/winansi.h"

#include <array>

#include "pdf/overlay.h"  // helvWidth

namespace brinmar::docs {
namespace {

// Windows-1252 at 0x80-0x9F; 0 where the code page assigns nothing.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Helvetica's advance widths (Adobe's core metrics, thousandths of an em) of the
// WinAnsiEncoding glyphs of codes 32 to 255; 0 where the code has no glyph.
constexpr uint16_t kHelvWinAnsi[224] = {
    278,  278, 355, 556, 556,  889, 667, 191, 333, 333, 389, 584,  278, 333,  278,  278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 278, 278, 584, 584,  584, 556,  1015, 667,  667, 722,
    722,  667, 611, 778, 722,  278, 500, 667, 556, 833, 722, 778,  667, 778,  722,  667,  611, 722,
    667,  944, 667, 667, 611,  278, 278, 278, 469, 556, 333, 556,  556, 500,  556,  556,  278, 556,
    556,  222, 222, 500, 222,  833, 556, 556, 556, 556, 333, 500,  278, 556,  500,  722,  500, 500,
    500,  334, 260, 334, 584,  0,   556, 0,   222, 556, 333, 1000, 556, 556,  333,  1000, 667, 333,
    1000, 0,   611, 0,   0,    222, 222, 333, 333, 350, 556, 1000, 333, 1000, 500,  333,  944, 0,
    500,  667, 278, 333, 556,  556, 556, 556, 260, 556, 333, 737,  370, 556,  584,  333,  737, 333,
    400,  584, 333, 333, 333,  556, 537, 278, 333, 333, 365, 556,  834, 834,  834,  611,  667, 667,
    667,  667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722,  722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556,  556,  556, 556,
    889,  500, 556, 556, 556,  556, 278, 278, 278, 278, 556, 556,  556, 556,  556,  556,  556, 584,
    611,  556, 556, 556, 556,  500, 556, 500,
};

}  // namespace

char32_t winAnsi(uint8_t code) {
  if (code >= 0x80 && code <= 0x9F && kHigh[code - 0x80] != 0) return kHigh[code - 0x80];
  return code;
}

const std::unordered_map<char32_t, uint8_t>& winAnsiRev() {
  static const auto rev = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int c = 32; c <= 255; ++c) {
      if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] == 0) continue;
      m.emplace(winAnsi(uint8_t(c)), uint8_t(c));
    }
    return m;
  }();
  return rev;
}

std::optional<uint8_t> winAnsiByte(char32_t c) {
  const auto& rev = winAnsiRev();
  auto it = rev.find(c);
  if (it == rev.end()) return std::nullopt;
  return it->second;
}

const Regex& genericNameRe() {
  static const Regex re(
      R"((?i)^(text|txt|field|fill|check\s*box|checkbox|check|cb|chk|tf|untitled|form|box|radio|group|dropdown|combo|list|t|f|button)[\s_\-.]*\d*$|^[\d_.\-\s]+$)",
      Regex::kCaseless | Regex::kAsciiSpace | Regex::kDollarEndOnly);
  return re;
}

double helvWidth(std::string_view winAnsi, double size) {
  int units = 0;
  for (unsigned char b : winAnsi) {
    const int w = b >= 32 ? kHelvWinAnsi[b - 32] : 0;
    units += w > 0 ? w : 556;
  }
  return units * size / 1000;
}

}  // namespace brinmar::docs
