#include "platform/json.h"

#include <charconv>
#include <cmath>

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

// The library's layout (which is Go's: "key": value, two-level indent, {} and []
// for empty containers) with Go's numbers.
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
          out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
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
    case Json::value_t::number_float:
      appendFloat(out, j.get<double>());
      return;
    default:
      out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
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
  std::string raw;
  writeValue(raw, j, indent, 0);
  std::string out;
  out.reserve(raw.size() + 16);
  // The three HTML characters and the two line separators occur only inside
  // strings, so replacing them anywhere in the text is exact.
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
