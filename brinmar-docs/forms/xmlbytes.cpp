/*
 * Judges and decodes raw XML bytes for the readers, without keeping any state between calls.
 * Errors come back as text, empty meaning none, or as a position and a reason. decodeText copies
 * plain bytes without looking at them, so it relies on checkChars having passed the input first.
 */
#include "forms/xmlbytes.h"

#include <fmt/format.h>

#include <cstring>

#include "platform/text.h"

namespace brinmar::docs::xml {

// The block loops only skip bytes that need no judgement. Whatever stops them is judged one
// character at a time, and then the blocks are tried again.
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
      // A byte below 0x20 borrows in the subtraction and gets its top bit set: a tab gives 0x09 -
      // 0x20 = 0xE9. The w on the left catches bytes that had the bit already.
      if (((w | (w - kSpace)) & kHigh) != 0) break;
      i += 8;
    }
    // The blocks may have used up the input exactly, and s[i] must not be read then.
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
    // Tab, LF and CR stop the blocks too, but pass here.
    if (!xmlChar(b)) return fmt::format("illegal character U+{:04X} at byte {}", +b, at);
    ++i;
  }
  return {};
}

std::string procInstError(std::string_view body) {
  size_t n = 0;
  while (n < body.size() && !isSpace(body[n])) ++n;
  if (n == 0) return "expected target name after <?";
  // Only the exact target "xml" is looked into; "xml-stylesheet" is accepted whatever follows.
  if (body.substr(0, n) != "xml") return {};
  // A missing key, a malformed value and an empty one all give an empty view, which the checks
  // below take as not declared.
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
    return fmt::format("unsupported version \"{}\"; only version 1.0 is supported", ver);
  const std::string enc = asciiLower(pseudo("encoding"));
  if (!enc.empty() && enc != "utf-8" && enc != "utf8")
    return fmt::format("encoding \"{}\" declared; only UTF-8 is read", enc);
  return {};
}

size_t doctypeEnd(std::string_view s, size_t from) {
  // Stepping over "<!" keeps the declaration's own '<' out of depth, so its closing '>' is met at
  // depth 0. In "<!DOCTYPE a [<!ELEMENT b (c)>]>" depth goes 1, 2, 1, 0 and the last '>' ends it.
  size_t i = from + 2;
  int depth = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Quoted values and comments are jumped over whole, since a '>' or bracket inside them would
    // upset the count.
    if (c == '"' || c == '\'') {
      const size_t q = s.find(c, i + 1);
      if (q == std::string_view::npos) break;
      i = q + 1;
      continue;
    }
    if (s.compare(i, 4, "<!--") == 0) {
      const size_t q = s.find("-->", i + 4);
      if (q == std::string_view::npos) break;
      i = q + 3;
      continue;
    }
    if (c == '[' || c == '<') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>') {
      if (depth <= 0) return i + 1;
      --depth;
    }
    ++i;
  }
  return std::string_view::npos;
}

// On refusal, out keeps what was decoded before the bad entity.
bool decodeText(std::string_view raw, std::string& out, size_t& at, std::string& what) {
  const auto refuse = [&](size_t i, std::string why) {
    at = i;
    what = std::move(why);
    return false;
  };
  out.reserve(out.size() + raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      out += '\n';
      // CR LF becomes one LF, but a CR written as &#13; is kept, because it takes the entity path.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      continue;
    }
    if (c != '&') {
      out += c;
      continue;
    }
    const size_t semi = raw.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12)
      return refuse(i, "invalid character entity (no semicolon)");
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
      if (digits.empty()) return refuse(i, "invalid character entity");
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
          return refuse(i, "invalid character entity");
        }
        // Testing after every digit keeps v small enough that the next multiplication cannot
        // overflow 32 bits.
        v = v * (hex ? 16 : 10) + dv;
        if (v > 0x10FFFF) return refuse(i, "invalid character entity");
      }
      if (!xmlChar(v)) return refuse(i, "invalid character entity");
      appendRune(out, v);
    } else {
      return refuse(i, fmt::format("invalid character entity &{};", ent));
    }
    // Going on after the semicolon means decoded text is not decoded again: "&amp;lt;" gives
    // "&lt;".
    i = semi;
  }
  return true;
}

}  // namespace brinmar::docs::xml
