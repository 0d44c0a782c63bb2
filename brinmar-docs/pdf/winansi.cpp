#include "pdf/winansi.h"

#include <array>

namespace brinmar::docs {
namespace {

// Windows-1252 at 0x80-0x9F; 0 where the code page assigns nothing.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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

}  // namespace brinmar::docs
