#include "forms/xscan.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"

namespace brinmar::docs {
namespace {

// The character, value and name tests below are the tree parser's own (xspan.cpp): the two
// readers must accept the same bytes.

bool xmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks the whole input once: valid UTF-8 made of XML characters only.
std::string checkChars(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Printable ASCII runs are skipped in blocks: no byte with its top bit set or below 0x20
    // (as signed bytes, both are below 0x20).
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    while (i + 32 <= s.size()) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 16));
      if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(a, space), _mm_cmplt_epi8(b, space))))
        break;
      i += 32;
    }
#endif
    constexpr uint64_t kHigh = 0x8080808080808080ull, kSpace = 0x2020202020202020ull;
    while (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (((w | (w - kSpace)) & kHigh) != 0) break;
      i += 8;
    }
    if (i >= s.size()) break;
    const unsigned char b = s[i];
    if (b >= 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    const size_t at = i;
    if (b >= 0x80) {
      // nextRune gives U+FFFD for a bad sequence; a real U+FFFD is three bytes long.
      const char32_t c = nextRune(s, i);
      if (c == 0xFFFD && (i - at != 3 || s.substr(at, 3) != "\xEF\xBF\xBD"))
        return fmt::format("invalid UTF-8 at byte {}", at);
      if (!xmlChar(c)) return fmt::format("illegal character U+{:04X} at byte {}", +c, at);
      continue;
    }
    if (!xmlChar(b)) return fmt::format("illegal character U+{:04X} at byte {}", +b, at);
    ++i;
  }
  return {};
}

// Deeper nesting is refused: the tree's users recurse once per level, and no form comes
// near this.
constexpr int kMaxDepth = 1000;

// Whether raw holds an entity or a CR, the two things decoding changes (find_first_of
// would call memchr once per byte); sixteen bytes at a time.
bool needsDecode(std::string_view raw) {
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
ValueScan scanValue(std::string_view s, size_t from, char q) {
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

bool isSpace(char c) {
  constexpr uint64_t kSpaces = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
  return static_cast<unsigned char>(c) <= ' ' && ((kSpaces >> static_cast<unsigned char>(c)) & 1);
}

// Bit 1: may start a name; bit 2: may stand in one.
constexpr std::array<uint8_t, 256> kNameBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const bool start =
        (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b >= 0x80;
    const bool in = start || (b >= '0' && b <= '9') || b == '-' || b == '.';
    t[size_t(b)] = uint8_t((start ? 1 : 0) | (in ? 2 : 0));
  }
  return t;
}();
bool nameByte(char c) { return kNameBytes[static_cast<unsigned char>(c)] & 2; }
bool nameStart(char c) { return kNameBytes[static_cast<unsigned char>(c)] & 1; }

// Bytes that end a run of plain bytes in an attribute value: either quote, '<', '&', CR.
constexpr std::array<bool, 256> kValueStop = [] {
  std::array<bool, 256> t{};
  for (char c : {'"', '\'', '<', '&', '\r'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// scanValue, with the first bytes looked at one by one: most values are a few bytes long.
ValueScan scanShortValue(std::string_view s, size_t from, char q) {
  ValueScan r;
  const size_t stop = std::min(s.size(), from + 16);
  for (size_t i = from; i < stop; ++i) {
    const char c = s[i];
    if (!kValueStop[static_cast<unsigned char>(c)]) continue;
    if (c == q) {
      r.end = i;
      return r;
    }
    r.lt = r.lt || c == '<';
    r.decode = r.decode || c == '&' || c == '\r';
  }
  if (stop == s.size()) return r;
  const ValueScan rest = scanValue(s, stop, q);
  return {rest.end, r.lt || rest.lt, r.decode || rest.decode};
}

// The end of the name starting at s[i] (i itself when none starts there).
size_t nameEndIn(const char* s, size_t n, size_t i);

}  // namespace

bool XScan::bad(size_t at, std::string_view what) {
  detail_ = fmt::format("xml syntax error at byte {}: {}", at, what);
  return false;
}

XScan::Tok XScan::fail(std::string code) {
  failed_ = true;
  err_ = BErr{std::move(code), std::move(detail_)};
  return Tok::error;
}

std::string& XScan::value() {
  if (used_ == values_.size()) values_.emplace_back();
  std::string& v = values_[used_++];
  v.clear();
  return v;
}

XScan::Tok XScan::next() {
  if (failed_) return Tok::error;
  if (!begun_) {
    begun_ = true;
    if (src_.size() > UINT32_MAX) {
      detail_ = "part larger than 4 GiB";
      return fail("bad_xml");
    }
    if (detail_ = checkChars(src_); !detail_.empty()) return fail("bad_xml");
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }
  while (pos_ < src_.size()) {
    if (src_[pos_] != '<') {
      const size_t start = pos_;
      const void* lt = std::memchr(src_.data() + pos_, '<', src_.size() - pos_);
      const size_t end = lt ? size_t(static_cast<const char*>(lt) - src_.data()) : src_.size();
      pos_ = end;
      const std::string_view raw(src_.data() + start, end - start);
      if (!needsDecode(raw)) {
        text_ = raw;
        return Tok::text;
      }
      textBuf_.clear();
      if (!decode(raw, start, textBuf_)) return fail("bad_xml");
      text_ = textBuf_;
      return Tok::text;
    }
    const char next = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
    if (next == '/') {
      bool closed = false;
      if (!endTag(closed)) return fail("bad_xml");
      if (closed) return Tok::end;
      continue;
    }
    if (next != '?' && next != '!') {
      if (startTag()) return Tok::start;
      return fail(elements_ > maxElements_ ? "too_big" : "bad_xml");
    }
    bool ok = true;
    if (next == '?') {
      ok = procInst();
    } else if (src_.compare(pos_, 4, "<!--") == 0) {
      ok = skipPast(pos_ + 4, "-->", "unterminated comment");
    } else if (src_.compare(pos_, 9, "<![CDATA[") == 0) {
      const size_t from = pos_ + 9;
      const size_t at = src_.find("]]>", from);
      if (at == std::string_view::npos) {
        bad(pos_, "unterminated CDATA section");
        return fail("bad_xml");
      }
      const std::string_view raw = src_.substr(from, at - from);
      pos_ = at + 3;
      if (raw.empty()) continue;
      if (raw.find('\r') == std::string_view::npos) {
        text_ = raw;
        return Tok::text;
      }
      textBuf_.clear();
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r') {
          textBuf_ += raw[i];
        } else {
          textBuf_ += '\n';
          if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        }
      }
      text_ = textBuf_;
      return Tok::text;
    } else {
      ok = doctype();
    }
    if (!ok) return fail("bad_xml");
  }
  return Tok::done;
}

bool XScan::decode(std::string_view raw, size_t base, std::string& out) {
  out.reserve(out.size() + raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      out += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      continue;
    }
    if (c != '&') {
      out += c;
      continue;
    }
    const size_t semi = raw.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12)
      return bad(base + i, "invalid character entity (no semicolon)");
    const std::string_view ent = raw.substr(i + 1, semi - i - 1);
    if (ent == "amp") {
      out += '&';
    } else if (ent == "lt") {
      out += '<';
    } else if (ent == "gt") {
      out += '>';
    } else if (ent == "quot") {
      out += '"';
    } else if (ent == "apos") {
      out += '\'';
    } else if (ent.size() > 1 && ent[0] == '#') {
      const bool hex = ent[1] == 'x';
      const std::string_view digits = ent.substr(hex ? 2 : 1);
      if (digits.empty()) return bad(base + i, "invalid character entity");
      uint32_t v = 0;
      for (char d : digits) {
        int dv;
        if (d >= '0' && d <= '9') {
          dv = d - '0';
        } else if (hex && d >= 'a' && d <= 'f') {
          dv = d - 'a' + 10;
        } else if (hex && d >= 'A' && d <= 'F') {
          dv = d - 'A' + 10;
        } else {
          return bad(base + i, "invalid character entity");
        }
        v = v * (hex ? 16 : 10) + dv;
        if (v > 0x10FFFF) return bad(base + i, "invalid character entity");
      }
      if (!xmlChar(v)) return bad(base + i, "invalid character entity");
      appendRune(out, v);
    } else {
      return bad(base + i, fmt::format("invalid character entity &{};", ent));
    }
    i = semi;
  }
  return true;
}

bool XScan::skipPast(size_t from, std::string_view term, std::string_view what) {
  const size_t at = src_.find(term, from);
  if (at == std::string_view::npos) return bad(pos_, what);
  pos_ = at + term.size();
  return true;
}

bool XScan::procInst() {
  const size_t start = pos_;
  const size_t at = src_.find("?>", pos_ + 2);
  if (at == std::string_view::npos) return bad(start, "unterminated processing instruction");
  std::string_view body = src_.substr(start + 2, at - start - 2);
  pos_ = at + 2;
  size_t n = 0;
  while (n < body.size() && !isSpace(body[n])) ++n;
  if (n == 0) return bad(start, "expected target name after <?");
  if (body.substr(0, n) != "xml") return true;
  auto pseudo = [&](std::string_view key) -> std::string_view {
    const size_t k = body.find(key);
    if (k == std::string_view::npos) return {};
    size_t i = k + key.size();
    while (i < body.size() && isSpace(body[i])) ++i;
    if (i >= body.size() || body[i] != '=') return {};
    ++i;
    while (i < body.size() && isSpace(body[i])) ++i;
    if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) return {};
    const size_t q = body.find(body[i], i + 1);
    if (q == std::string_view::npos) return {};
    return body.substr(i + 1, q - i - 1);
  };
  const std::string_view ver = pseudo("version");
  if (!ver.empty() && ver != "1.0")
    return bad(start,
               fmt::format("unsupported version \"{}\"; only version 1.0 is supported", ver));
  const std::string enc = asciiLower(pseudo("encoding"));
  if (!enc.empty() && enc != "utf-8" && enc != "utf8")
    return bad(start, fmt::format("encoding \"{}\" declared; only UTF-8 is read", enc));
  return true;
}

bool XScan::doctype() {
  const size_t start = pos_;
  size_t i = pos_ + 2;
  int depth = 0;
  while (i < src_.size()) {
    const char c = src_[i];
    if (c == '"' || c == '\'') {
      const size_t q = src_.find(c, i + 1);
      if (q == std::string_view::npos) break;
      i = q + 1;
      continue;
    }
    if (src_.compare(i, 4, "<!--") == 0) {
      const size_t q = src_.find("-->", i + 4);
      if (q == std::string_view::npos) break;
      i = q + 3;
      continue;
    }
    if (c == '[' || c == '<') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>') {
      if (depth <= 0) {
        pos_ = i + 1;
        return true;
      }
      --depth;
    }
    ++i;
  }
  return bad(start, "unterminated declaration");
}

namespace {

size_t nameEndIn(const char* s, size_t n, size_t i) {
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

}  // namespace

bool XScan::endTag(bool& closed) {
  // The bytes as locals: stores into the reader's members could otherwise alias them.
  const char* s = src_.data();
  const size_t n = src_.size(), start = pos_;
  const size_t ne = nameEndIn(s, n, start + 2);
  if (ne == start + 2) return bad(start, "expected element name after </");
  size_t i = ne;
  while (i < n && isSpace(s[i])) ++i;
  if (i >= n || s[i] != '>') return bad(start, "invalid characters between </ and >");
  pos_ = i + 1;
  // An end tag with nothing open is passed over; any other closes the innermost element,
  // whatever its name.
  if (depth_ > 0) {
    s_ = uint32_t(start);
    e_ = uint32_t(i + 1);
    --depth_;
    closed = true;
  }
  return true;
}

bool XScan::startTag() {
  const char* s = src_.data();
  const size_t n = src_.size(), start = pos_;
  const size_t ne = nameEndIn(s, n, start + 1);
  if (ne == start + 1) return bad(start, "expected element name after <");
  if (++elements_ > maxElements_)
    return bad(start, fmt::format("more than {} elements", maxElements_));
  attrs_.clear();
  used_ = 0;
  bool self = false;
  name_ = std::string_view(s + start + 1, ne - start - 1);
  s_ = uint32_t(start);
  size_t i = ne;
  for (;;) {
    const size_t ws = i;
    while (i < n && isSpace(s[i])) ++i;
    if (i >= n) return bad(start, "unexpected end of input in tag");
    if (s[i] == '>') {
      ++i;
      break;
    }
    if (s[i] == '/') {
      if (i + 1 >= n || s[i + 1] != '>') return bad(i, "expected /> in element");
      i += 2;
      self = true;
      break;
    }
    if (i == ws) return bad(i, "expected space before attribute");
    const size_t an = nameEndIn(s, n, i);
    if (an == i) return bad(i, "expected attribute name in element");
    const std::string_view name(s + i, an - i);
    i = an;
    while (i < n && isSpace(s[i])) ++i;
    if (i >= n || s[i] != '=') return bad(i, "attribute name without = in element");
    ++i;
    while (i < n && isSpace(s[i])) ++i;
    if (i >= n || (s[i] != '"' && s[i] != '\''))
      return bad(i, "unquoted or missing attribute value in element");
    const ValueScan vs = scanShortValue(src_, i + 1, s[i]);
    const size_t ve = vs.end;
    if (ve == std::string_view::npos) return bad(i, "unexpected end of input in attribute");
    const std::string_view raw(s + i + 1, ve - i - 1);
    if (vs.lt) return bad(i, "unescaped < inside quoted string");
    if (!vs.decode) {
      attrs_.push_back({name, raw});
    } else {
      std::string& v = value();
      if (!decode(raw, i + 1, v)) return false;
      attrs_.push_back({name, v});
    }
    i = ve + 1;
  }
  self_ = self;
  pos_ = i;
  se_ = uint32_t(i);
  if (!self && ++depth_ > kMaxDepth)
    return bad(start, fmt::format("elements nested deeper than {}", kMaxDepth));
  return true;
}

}  // namespace brinmar::docs
