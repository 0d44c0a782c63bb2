#include "platform/json.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/parallel.h"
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

// A reader of the JSON our stores and pages write, much faster than the library's parser and
// giving the same values: numbers of the same kinds (unsigned for whole numbers from 0, signed
// below, doubles for the rest), members in the order read. It gives up (nullopt) on anything it
// is not sure to read as the library does — every error, a byte-order mark, a repeated member,
// an escaped surrogate, a number out of range, deep nesting — and the library reads that text
// again, so values and error messages stay the library's.
class FastReader {
 public:
  explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Json> read() {
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return std::nullopt;  // BOM
    Json out;
    skipSpace();
    if (!value(out, 0)) return std::nullopt;
    skipSpace();
    if (p_ != end_) return std::nullopt;
    return out;
  }

 private:
  static constexpr int kDepth = 512;  // deeper text goes to the library
  // Arrays this near the top, with this much text left and this many items, are read on
  // several threads.
  static constexpr int kSplitDepth = 2;
  static constexpr size_t kSplitFrom = 256u << 10;
  static constexpr size_t kSplitItems = 64;

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        return number(out);
    }
  }

  // Members and items are gathered in a reusable list of their depth and moved into place at
  // the end: the object's own vector, whose keys are const, would copy every value again each
  // time it grows.
  bool object(Json& out, int depth) {
    if (depth > kDepth) return false;
    ++p_;
    auto& members = scratch(membersAt_, depth);
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      out = Json::object();
      return true;
    }
    for (;;) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') return false;
      auto& [key, member] = members.emplace_back();
      if (!string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      if (!value(member, depth)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      if (!distinctKeys(members)) return false;
      out = Json::object();
      auto& obj = out.get_ref<Json::object_t&>();
      obj.reserve(members.size());
      // The vector's own append: the map's emplace would look for each key first.
      for (auto& [k, v] : members) obj.emplace_back(std::move(k), std::move(v));
      members.clear();
      return true;
    }
  }

  // The library keeps the first place and the last value of a repeated member: left to it.
  static bool distinctKeys(const std::vector<std::pair<std::string, Json>>& members) {
    const size_t n = members.size();
    if (n <= 16) {
      for (size_t i = 1; i < n; ++i)
        for (size_t k = 0; k < i; ++k)
          if (members[i].first == members[k].first) return false;
      return true;
    }
    std::vector<std::string_view> keys;
    keys.reserve(n);
    for (const auto& m : members) keys.emplace_back(m.first);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
  }

  bool array(Json& out, int depth) {
    if (depth > kDepth) return false;
    ++p_;
    auto& items = scratch(itemsAt_, depth);
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out = Json::array();
      return true;
    }
    if (split_ && depth <= kSplitDepth && size_t(end_ - p_) >= kSplitFrom)
      if (std::optional<bool> read = splitArray(out, depth)) return *read;
    for (;;) {
      skipSpace();
      if (!value(items.emplace_back(), depth)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      out = Json::array();
      auto& arr = out.get_ref<Json::array_t&>();
      arr.reserve(items.size());
      for (Json& v : items) arr.push_back(std::move(v));
      items.clear();
      return true;
    }
  }

  // A long array near the top (a store's list of records) is cut into its items by a scan of
  // its brackets and strings, and the items are read on several threads, each as a whole value
  // of its own; nullopt when it has too few items to share, and p_ is where it was.
  std::optional<bool> splitArray(Json& out, int depth) {
    std::vector<std::string_view> spans;
    const char* after = nullptr;
    if (!itemSpans(p_, end_, spans, after)) return false;
    if (spans.size() < kSplitItems) return std::nullopt;
    std::vector<Json> items(spans.size());
    std::atomic<bool> ok = true;
    eachIndex(
        spans.size(),
        [&](size_t i) {
          if (!ok.load(std::memory_order_relaxed)) return;
          FastReader item(spans[i]);
          item.split_ = false;
          item.skipSpace();
          if (!item.value(items[i], depth) || (item.skipSpace(), item.p_ != item.end_)) ok = false;
        },
        kSplitItems / 8);
    if (!ok) return false;
    p_ = after;
    out = Json::array();
    auto& arr = out.get_ref<Json::array_t&>();
    arr.reserve(items.size());
    for (Json& v : items) arr.push_back(std::move(v));
    return true;
  }

  // The texts between the commas of the array whose items start at p, up to its closing
  // bracket, and the byte after that bracket; false when the text ends first or the bracket
  // closing it is a brace. An item it cuts wrongly out of broken text is not a whole value.
  static bool itemSpans(const char* p, const char* end, std::vector<std::string_view>& spans,
                        const char*& after) {
    int depth = 0;
    const char* start = p;
    while (p < end) {
      const char c = *p;
      if (c == '"') {
        // To the quote that no odd run of backslashes escapes.
        for (++p;;) {
          const auto* q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
          if (!q) return false;
          const char* run = q;
          while (run > p && run[-1] == '\\') --run;
          p = q + 1;
          if ((q - run) % 2 == 0) break;
        }
        continue;
      }
      if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth == 0) {
          if (c != ']') return false;
          spans.emplace_back(start, size_t(p - start));
          after = p + 1;
          return true;
        }
        --depth;
      } else if (c == ',' && depth == 0) {
        spans.emplace_back(start, size_t(p - start));
        start = p + 1;
      }
      ++p;
    }
    return false;
  }

  // The empty list of `depth`, kept from one value to the next.
  template <typename T>
  static std::vector<T>& scratch(std::deque<std::vector<T>>& lists, int depth) {
    if (lists.size() <= size_t(depth)) lists.resize(size_t(depth) + 1);
    std::vector<T>& l = lists[size_t(depth)];
    l.clear();
    return l;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // A string at the opening quote, its escapes decoded; well-formed UTF-8 only.
  bool string(std::string& out) {
    ++p_;
    const char* run = p_;
    for (;;) {
      while (p_ != end_) {
        const auto b = static_cast<unsigned char>(*p_);
        if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
        ++p_;
      }
      if (p_ == end_) return false;
      const auto b = static_cast<unsigned char>(*p_);
      if (b == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (b < 0x20) return false;
      if (b >= 0x80) {
        const std::string_view rest(p_, size_t(end_ - p_));
        const size_t n = utf8Length(rest, 0);
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      out.append(run, p_);  // a backslash
      if (end_ - p_ < 2) return false;
      const char e = p_[1];
      p_ += 2;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (end_ - p_ < 4) return false;
          unsigned cp = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = hexDigit(p_[i]);
            if (h < 0) return false;
            cp = cp << 4 | unsigned(h);
          }
          p_ += 4;
          if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // pairs are the library's
          if (cp < 0x80) {
            out += char(cp);
          } else if (cp < 0x800) {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
          } else {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
          }
          break;
        }
        default:
          return false;
      }
      run = p_;
    }
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, as the library reads it.
  bool number(Json& out) {
    const char* const start = p_;
    const auto digits = [&] {
      const char* from = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - from;
    };
    const bool neg = p_ != end_ && *p_ == '-';
    if (neg) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (digits() == 0) {
      return false;
    }
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (digits() == 0) return false;
      whole = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (digits() == 0) return false;
      whole = false;
    }
    // A digit right after a leading zero ("01") is an error: the next token is checked by
    // the caller, which finds no separator there.
    if (whole && neg) {
      int64_t v = 0;
      const auto r = std::from_chars(start, p_, v);
      if (r.ec != std::errc{} || r.ptr != p_) return false;
      out = v;
    } else if (whole) {
      uint64_t v = 0;
      const auto r = std::from_chars(start, p_, v);
      if (r.ec != std::errc{} || r.ptr != p_) return false;
      out = v;
    } else {
      double v = 0;
      const auto r = std::from_chars(start, p_, v);
      if (r.ec != std::errc{} || r.ptr != p_ || !std::isfinite(v)) return false;
      out = v;
    }
    return true;
  }

  const char* p_;
  const char* const end_;
  bool split_ = true;
  // Deques: growing one leaves the lists of the levels being read where they are.
  std::deque<std::vector<std::pair<std::string, Json>>> membersAt_;
  std::deque<std::vector<Json>> itemsAt_;
};

}  // namespace

std::optional<Json> jsonParse(std::string_view text, std::string* err) {
  if (auto fast = FastReader(text).read()) return fast;  // nests far less than kMaxDepth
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

namespace {

void freeChildren(Json& j, int depth) {
  if (depth > 512) return;  // deeper levels: the library's own loop
  if (j.is_object()) {
    auto& members = j.get_ref<Json::object_t&>();
    for (auto& m : members) freeChildren(m.second, depth + 1);
    members.clear();
  } else if (j.is_array()) {
    auto& items = j.get_ref<Json::array_t&>();
    // A long list near the top is freed on several threads, as the reader made it.
    if (depth <= 2 && items.size() >= 64)
      eachIndex(
          items.size(), [&](size_t i) { freeChildren(items[i], depth + 1); }, 8);
    else
      for (Json& v : items) freeChildren(v, depth + 1);
    items.clear();
  }
}

}  // namespace

void jsonFree(Json& j) {
  freeChildren(j, 0);
  j = nullptr;
}

}  // namespace brinmar
