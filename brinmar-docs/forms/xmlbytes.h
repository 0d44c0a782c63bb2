#pragma once
// The byte tests both XML readers share (the tree parser and the pull reader): what they
// accept as characters, names, spaces and attribute values must be the same, so that they
// refuse the same parts.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brinmar::docs::xml {

inline bool xmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks the whole input once: valid UTF-8 made of XML characters only. Empty when it is;
// otherwise the error's detail.
std::string checkChars(std::string_view s);

// Deeper nesting is refused: the tree's users recurse once per level, and no form comes
// near this.
inline constexpr int kMaxDepth = 1000;

// Whether raw holds an entity or a CR, the two things decoding changes (find_first_of
// would call memchr once per byte); sixteen bytes at a time.
inline bool needsDecode(std::string_view raw) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= raw.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data() + i));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr)))) return true;
  }
#endif
  return std::any_of(raw.begin() + i, raw.end(), [](char c) { return c == '&' || c == '\r'; });
}

// An attribute value from its first byte: where its closing quote q stands (npos when none
// does), and whether a '<' or anything to decode comes before it. One pass instead of a
// search for the quote and two more over the value, which are mostly a few bytes long.
struct ValueScan {
  size_t end = std::string_view::npos;
  bool lt = false, decode = false;
};
inline ValueScan scanValue(std::string_view s, size_t from, char q) {
  ValueScan r;
  size_t i = from;
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi8(q), vlt = _mm_set1_epi8('<'), vamp = _mm_set1_epi8('&'),
                vcr = _mm_set1_epi8('\r');
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const unsigned quote = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vq)));
    const unsigned lt = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vlt)));
    const unsigned dec =
        unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vamp), _mm_cmpeq_epi8(v, vcr))));
    // The bytes before the quote, or all sixteen when none is here.
    const unsigned before = quote != 0 ? (quote & -quote) - 1 : 0xFFFFu;
    r.lt = r.lt || (lt & before) != 0;
    r.decode = r.decode || (dec & before) != 0;
    if (quote != 0) {
      r.end = i + size_t(__builtin_ctz(quote));
      return r;
    }
  }
#endif
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == q) {
      r.end = i;
      return r;
    }
    r.lt = r.lt || c == '<';
    r.decode = r.decode || c == '&' || c == '\r';
  }
  return r;
}

inline bool isSpace(char c) {
  constexpr uint64_t kSpaces = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
  return static_cast<unsigned char>(c) <= ' ' && ((kSpaces >> static_cast<unsigned char>(c)) & 1);
}

// Bit 1: may start a name; bit 2: may stand in one.
inline constexpr std::array<uint8_t, 256> kNameBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const bool start =
        (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b >= 0x80;
    const bool in = start || (b >= '0' && b <= '9') || b == '-' || b == '.';
    t[size_t(b)] = uint8_t((start ? 1 : 0) | (in ? 2 : 0));
  }
  return t;
}();
inline bool nameByte(char c) { return kNameBytes[static_cast<unsigned char>(c)] & 2; }
inline bool nameStart(char c) { return kNameBytes[static_cast<unsigned char>(c)] & 1; }

// The end of the name starting at s[i] (i itself when none starts there).
inline size_t nameEnd(const char* s, size_t n, size_t i) {
  if (i >= n || !nameStart(s[i])) return i;
  ++i;
  // Most names are short: their first bytes one by one, then sixteen at a time.
  for (const size_t stop = std::min(n, i + 8); i < stop; ++i) {
    if (!nameByte(s[i])) return i;
  }
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i low = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const auto in = [](__m128i x, char lo, char hi) {
      return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(char(lo - 1))),
                           _mm_cmplt_epi8(x, _mm_set1_epi8(char(hi + 1))));
    };
    const __m128i ok = _mm_or_si128(
        _mm_or_si128(in(low, 'a', 'z'), in(v, '0', ':')),
        _mm_or_si128(_mm_or_si128(in(v, '-', '.'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))),
                     _mm_cmplt_epi8(v, _mm_setzero_si128())));
    const unsigned stop = ~unsigned(_mm_movemask_epi8(ok)) & 0xFFFFu;
    if (stop != 0) return i + size_t(__builtin_ctz(stop));
  }
#endif
  while (i < n && nameByte(s[i])) ++i;
  return i;
}

// What is wrong with a processing instruction, given what stands between its "<?" and "?>":
// empty when nothing is. It must name a target; the XML declaration must declare version 1.0
// and UTF-8 when it declares them.
std::string procInstError(std::string_view body);

// Past the '>' that ends the declaration opening at s[from] ("<!DOCTYPE", internal subset
// included), or npos when none does.
size_t doctypeEnd(std::string_view s, size_t from);

// Appends raw's text decoded to out: the five named entities, character references, and CR LF
// or a lone CR as LF. A bad entity gives false, with at its offset in raw and what the error.
bool decodeText(std::string_view raw, std::string& out, size_t& at, std::string& what);

}  // namespace brinmar::docs::xml
