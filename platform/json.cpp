#include "platform/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace brinmar {
namespace {

// A float as Go's encoder writes it: the shortest text that reads back the same,
// plain from 1e-6 up to 1e21 ("2", "0.000001", "100000000000000000000"), else
// with an exponent ("1e+21", "1.5e-7"). NaN and infinities become null.
void appendFloat(std::string& out, double f) {
  if (!std::isfinite(f)) {
    out += "null";
    return;
  }
  const double a = std::fabs(f);
  const bool sci = a != 0 && (a < 1e-6 || a >= 1e21);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f,
                               sci ? std::chars_format::scientific : std::chars_format::fixed);
  size_t n = size_t(r.ptr - buf);
  if (sci && n >= 4 && buf[n - 4] == 'e' && buf[n - 3] == '-' && buf[n - 2] == '0') {
    buf[n - 2] = buf[n - 1];
    --n;
  }
  out.append(buf, n);
}

// Text the library wrote with the three HTML characters and the two line separators escaped;
// they occur only inside its strings, so replacing them anywhere in the text is exact.
void appendSafe(std::string& out, std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' &&
               (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
}

// The length of the well-formed UTF-8 sequence at s[i], a byte of 0x80 or more; 0 when the
// bytes there are not one (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut).
size_t utf8Length(std::string_view s, size_t i) {
  const auto at = [&](size_t k) -> unsigned {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
  };
  const unsigned b = at(0);
  const auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return at(k) >= lo && at(k) <= hi;
  };
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    const bool second = b == 0xE0 ? cont(1, 0xA0) : b == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
    return second && cont(2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const bool second = b == 0xF0 ? cont(1, 0x90) : b == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
    return second && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// The text of a string value as the library writes it (its escapes, invalid UTF-8 as
// U+FFFD), with the three HTML characters and the two line separators escaped as Go does.
// Valid UTF-8 is escaped here in one pass; anything else goes through the library.
void appendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t start = out.size();
  out += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      const size_t n = utf8Length(s, i);
      if (n == 0) {
        out.resize(start);
        appendSafe(out, Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace));
        return;
      }
      if (n == 3 && b == 0xE2 && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
        out.append(s, run, i - run);
        out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        run = i + 3;
      }
      i += n;
      continue;
    }
    const char* esc = nullptr;
    switch (b) {
      case '"':
        esc = "\\\"";
        break;
      case '\\':
        esc = "\\\\";
        break;
      case '\b':
        esc = "\\b";
        break;
      case '\t':
        esc = "\\t";
        break;
      case '\n':
        esc = "\\n";
        break;
      case '\f':
        esc = "\\f";
        break;
      case '\r':
        esc = "\\r";
        break;
      case '<':
        esc = "\\u003c";
        break;
      case '>':
        esc = "\\u003e";
        break;
      case '&':
        esc = "\\u0026";
        break;
      default:
        if (b >= 0x20) {
          ++i;
          continue;
        }
    }
    out.append(s, run, i - run);
    if (esc) {
      out += esc;
    } else {
      const char u[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
      out.append(u, sizeof u);
    }
    run = ++i;
  }
  out.append(s, run, s.size() - run);
  out += '"';
}

template <typename Int>
void appendInt(std::string& out, Int v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The library's layout (which is Go's: "key": value, two-level indent, {} and []
// for empty containers) with Go's numbers, written straight into `out`.
void writeValue(std::string& out, const Json& j, int indent, int level) {
  switch (j.type()) {
    case Json::value_t::object:
    case Json::value_t::array: {
      const bool obj = j.is_object();
      if (j.empty()) {
        out += obj ? "{}" : "[]";
        return;
      }
      out += obj ? '{' : '[';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) {
          out += '\n';
          out.append(size_t(indent) * size_t(level + 1), ' ');
        }
        if (obj) {
          appendString(out, it.key());
          out += indent >= 0 ? ": " : ":";
        }
        writeValue(out, *it, indent, level + 1);
      }
      if (indent >= 0) {
        out += '\n';
        out.append(size_t(indent) * size_t(level), ' ');
      }
      out += obj ? '}' : ']';
      return;
    }
    case Json::value_t::string:
      appendString(out, j.get_ref<const std::string&>());
      return;
    case Json::value_t::number_float:
      appendFloat(out, j.get<double>());
      return;
    case Json::value_t::number_integer:
      appendInt(out, j.get<int64_t>());
      return;
    case Json::value_t::number_unsigned:
      appendInt(out, j.get<uint64_t>());
      return;
    case Json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    default:  // binary and discarded values, as the library writes them
      appendSafe(out, j.dump(-1, ' ', false, Json::error_handler_t::replace));
      return;
  }
}

}  // namespace

const Json* jfind(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it != obj.end()) return &*it;
  for (auto i = obj.begin(); i != obj.end(); ++i)
    if (equalFoldASCII(i.key(), key)) return &i.value();
  return nullptr;
}

std::string jsonText(const Json& j, int indent) {
  std::string out;
  writeValue(out, j, indent, 0);
  return out;
}

namespace {

// Go's decoder refuses values nested deeper than this; so do we, since copying,
// writing and comparing a value recurse once per level.
constexpr int kMaxDepth = 10000;

// Whether arrays and objects in `text` nest deeper than kMaxDepth (strings skipped).
bool tooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> jsonParse(std::string_view text, std::string* err) {
  if (tooDeep(text)) {
    if (err) *err = "exceeded max depth";
    return std::nullopt;
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    if (err) *err = e.what();
    return std::nullopt;
  }
}

}  // namespace brinmar
