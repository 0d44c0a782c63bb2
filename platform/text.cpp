#include "platform/text.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace brinmar {
namespace {

icu::UnicodeString fromUTF8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
}

std::string toStd(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool isASCII(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string normalize(std::string_view s, const icu::Normalizer2* n) {
  if (!n) return std::string(s);
  UErrorCode ec = U_ZERO_ERROR;
  icu::UnicodeString out = n->normalize(fromUTF8(fixUTF8(s)), ec);
  return U_SUCCESS(ec) ? toStd(out) : std::string(s);
}

}  // namespace

std::string toLower(std::string_view s) {
  if (isASCII(s)) return asciiLower(s);  // what the root locale does to ASCII, without ICU
  return toStd(fromUTF8(s).toLower(icu::Locale::getRoot()));
}

std::string toUpper(std::string_view s) {
  if (isASCII(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
  }
  return toStd(fromUTF8(s).toUpper(icu::Locale::getRoot()));
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool equalFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool equalFold(std::string_view a, std::string_view b) {
  return fromUTF8(a).caseCompare(fromUTF8(b), U_FOLD_CASE_DEFAULT) == 0;
}

bool isUnicodeSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return c == 0x85 || c == 0xA0 || u_isUWhiteSpace(UChar32(c));
}

std::string_view trimSpace(std::string_view s) {
  // Most texts start and end with a visible ASCII character.
  auto visible = [](char c) { return c > ' ' && c < 0x7F; };
  if (s.empty() || (visible(s.front()) && visible(s.back()))) return s;
  size_t b = 0;
  while (b < s.size()) {
    size_t i = b;
    if (!isUnicodeSpace(nextRune(s, i))) break;
    b = i;
  }
  size_t e = s.size();
  while (e > b) {
    size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t i = start;
    if (!isUnicodeSpace(nextRune(s, i)) || i != e) break;
    e = start;
  }
  return s.substr(b, e - b);
}

char32_t nextRune(std::string_view s, size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  const unsigned char c = p[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = 0;
  char32_t cp = 0, min = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + len > n) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

namespace {

// The UTF-8 bytes of c (U+FFFD for a surrogate or beyond U+10FFFF) into b; their count.
size_t encodeRune(char32_t c, char* b) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    b[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    b[0] = char(0xC0 | (c >> 6));
    b[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    b[0] = char(0xE0 | (c >> 12));
    b[1] = char(0x80 | ((c >> 6) & 0x3F));
    b[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  b[0] = char(0xF0 | (c >> 18));
  b[1] = char(0x80 | ((c >> 12) & 0x3F));
  b[2] = char(0x80 | ((c >> 6) & 0x3F));
  b[3] = char(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

void appendRune(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
    return;
  }
  char b[4];
  out.append(b, encodeRune(c, b));
}

bool validUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    // A real U+FFFD in the text is three bytes; an invalid byte advances by one.
    if (c == 0xFFFD && i - at == 1) return false;
  }
  return true;
}

std::string fixUTF8(std::string_view s) {
  if (validUTF8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) appendRune(out, nextRune(s, i));
  return out;
}

std::u32string toRunes(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out += nextRune(s, i);
  return out;
}

std::string fromRunes(std::u32string_view s) {
  size_t bytes = 0;
  for (char32_t c : s) {
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 || c > 0x10FFFF ? 3 : 4;
  }
  std::string out(bytes, '\0');
  char* p = out.data();
  for (char32_t c : s) p += encodeRune(c, p);
  return out;
}

size_t runeCount(std::string_view s) {
  // ASCII bytes are one rune each, eight at a time; the rest rune by rune as nextRune reads them.
  size_t n = 0, i = 0;
  while (i < s.size()) {
    while (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
      n += 8;
    }
    if (i >= s.size()) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      nextRune(s, i);
    }
    ++n;
  }
  return n;
}

std::string_view firstRunes(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) nextRune(s, i);
  return s.substr(0, i);
}

std::optional<std::string> toUTF8(std::string_view bytes, std::string_view charset) {
  std::string name(trimSpace(charset));
  const std::string lower = asciiLower(name);
  if (lower.empty() || lower == "utf-8" || lower == "utf8" || lower == "us-ascii" ||
      lower == "ascii")
    return fixUTF8(bytes);
  UErrorCode ec = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(name.c_str(), &ec), ucnv_close);
  if (U_FAILURE(ec) || !conv) return std::nullopt;
  ec = U_ZERO_ERROR;
  icu::UnicodeString u(bytes.data(), int32_t(bytes.size()), conv.get(), ec);
  if (U_FAILURE(ec)) return std::nullopt;
  return toStd(u);
}

std::string nfc(std::string_view s) {
  UErrorCode ec = U_ZERO_ERROR;
  return normalize(s, icu::Normalizer2::getNFCInstance(ec));
}

std::string nfkc(std::string_view s) {
  UErrorCode ec = U_ZERO_ERROR;
  return normalize(s, icu::Normalizer2::getNFKCInstance(ec));
}

std::string nfd(std::string_view s) {
  UErrorCode ec = U_ZERO_ERROR;
  return normalize(s, icu::Normalizer2::getNFDInstance(ec));
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }

bool isDecimalDigit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }

bool isNonspacingMark(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

bool isHan(char32_t c) {
  UErrorCode ec = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &ec) == USCRIPT_HAN && U_SUCCESS(ec);
}

}  // namespace brinmar

namespace brinmar {
namespace {

// Letters, marks, numbers, punctuation and symbols (Go's strconv.IsPrint, less ASCII space).
bool printableRune(char32_t c) {
  constexpr uint32_t kMask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(UChar32(c)) & kMask) != 0;
}

void appendHex(std::string& out, uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hexDigit((v >> shift) & 0xF);
}

}  // namespace

std::string quoteGo(std::string_view s) {
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const char32_t r = nextRune(s, i);
    if (r == 0xFFFD && i - start == 1) {  // an invalid byte, not a real U+FFFD
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[start]), 2);
      continue;
    }
    if (r == '"' || r == '\\') {
      out += '\\';
      out += char(r);
      continue;
    }
    if (r == ' ' || (r > ' ' && r < 0x7F) || (r >= 0x80 && printableRune(r))) {
      out.append(s.substr(start, i - start));
      continue;
    }
    switch (r) {
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\v':
        out += "\\v";
        continue;
      default:
        break;
    }
    if (r < ' ' || r == 0x7F) {
      out += "\\x";
      appendHex(out, uint32_t(r), 2);
    } else if (r < 0x10000) {
      out += "\\u";
      appendHex(out, uint32_t(r), 4);
    } else {
      out += "\\U";
      appendHex(out, uint32_t(r), 8);
    }
  }
  out += '"';
  return out;
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {
bool isXMLChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}
}  // namespace

std::string xmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
        out += "&#x9;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      case '\r':
        out += "&#xD;";
        break;
      default:
        if (!isXMLChar(c) || (c == 0xFFFD && s.substr(at, i - at) != "\xEF\xBF\xBD")) {
          out += "\xEF\xBF\xBD";
        } else {
          out.append(s.substr(at, i - at));
        }
    }
  }
  return out;
}

std::string humanSize(int64_t n) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  if (n >= kGB) return fmt::format("{:.1f} GB", double(n) / double(kGB));
  if (n >= kMB) return fmt::format("{:.1f} MB", double(n) / double(kMB));
  if (n < kKB) return fmt::format("{} B", n);
  return fmt::format("{:.0f} KB", double(n) / double(kKB));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char hexDigit(unsigned v, bool upper) {
  return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[v & 0xF];
}

std::string hexEncode(std::string_view bytes, bool upper) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += hexDigit(c >> 4, upper);
    out += hexDigit(c, upper);
  }
  return out;
}

void appendPercent(std::string& out, unsigned char c) {
  out += '%';
  out += hexDigit(c >> 4, true);
  out += hexDigit(c, true);
}

std::string queryEscape(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      appendPercent(out, c);
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& v, std::string_view sep) {
  std::string out;
  for (const auto& s : v) {
    if (!out.empty()) out += sep;
    out += s;
  }
  return out;
}

}  // namespace brinmar
