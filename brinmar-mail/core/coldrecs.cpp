#include "core/coldrecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/store.h"
#include "platform/store.h"

namespace brinmar {
namespace {

size_t blank(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  return i;
}

// The end of the string whose opening quote is at i; npos when it does not end.
size_t stringEnd(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// The end of the value starting at i; npos when it does not end.
size_t valueEnd(std::string_view s, size_t i) {
  if (i >= s.size()) return std::string_view::npos;
  if (s[i] == '"') return stringEnd(s, i);
  if (s[i] != '{' && s[i] != '[') {
    while (i < s.size() && std::strchr(",]} \t\r\n", s[i]) == nullptr) ++i;
    return i;
  }
  int depth = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      i = stringEnd(s, i);
      if (i == std::string_view::npos) return i;
      --i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The items of the array starting at i; none when it does not end.
std::optional<std::vector<std::string_view>> arrayAt(std::string_view s, size_t i) {
  if (i >= s.size() || s[i] != '[') return std::nullopt;
  std::vector<std::string_view> out;
  i = blank(s, i + 1);
  if (i < s.size() && s[i] == ']') return out;
  while (i < s.size()) {
    const size_t end = valueEnd(s, i);
    if (end == std::string_view::npos) return std::nullopt;
    out.push_back(s.substr(i, end - i));
    i = blank(s, end);
    if (i < s.size() && s[i] == ']') return out;
    if (i >= s.size() || s[i] != ',') return std::nullopt;
    i = blank(s, i + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string_view>> memberItems(std::string_view s,
                                                         std::string_view member) {
  constexpr size_t npos = std::string_view::npos;
  size_t i = blank(s, 0);
  if (member.empty()) return arrayAt(s, i);
  if (i >= s.size() || s[i] != '{') return std::nullopt;
  i = blank(s, i + 1);
  while (i < s.size() && s[i] == '"') {
    const size_t keyEnd = stringEnd(s, i);
    if (keyEnd == npos) return std::nullopt;
    const std::optional<Json> key = jsonParse(s.substr(i, keyEnd - i));
    i = blank(s, keyEnd);
    if (i >= s.size() || s[i] != ':') return std::nullopt;
    i = blank(s, i + 1);
    if (key && key->is_string() && key->get<std::string>() == member) return arrayAt(s, i);
    i = valueEnd(s, i);
    if (i == npos) return std::nullopt;
    i = blank(s, i);
    if (i < s.size() && s[i] == ',') i = blank(s, i + 1);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string_view>> wholeArrayItems(std::string_view s) {
  size_t i = blank(s, 0);
  if (s.substr(i, 4) == "null" && blank(s, i + 4) == s.size())
    return std::vector<std::string_view>();
  auto items = arrayAt(s, i);
  if (!items) return std::nullopt;
  i = items->empty() ? blank(s, i + 1)
                     : size_t(items->back().data() + items->back().size() - s.data());
  i = blank(s, i);
  if (i >= s.size() || s[i] != ']' || blank(s, i + 1) != s.size()) return std::nullopt;
  return items;
}

std::optional<std::vector<std::pair<std::string_view, std::string_view>>> objectMembers(
    std::string_view s) {
  constexpr size_t npos = std::string_view::npos;
  size_t i = blank(s, 0);
  if (i >= s.size() || s[i] != '{') return std::nullopt;
  std::vector<std::pair<std::string_view, std::string_view>> out;
  i = blank(s, i + 1);
  if (i < s.size() && s[i] == '}') return blank(s, i + 1) == s.size() ? std::optional(out) : std::nullopt;
  while (i < s.size() && s[i] == '"') {
    const size_t keyEnd = stringEnd(s, i);
    if (keyEnd == npos) return std::nullopt;
    const std::string_view key = s.substr(i, keyEnd - i);
    i = blank(s, keyEnd);
    if (i >= s.size() || s[i] != ':') return std::nullopt;
    i = blank(s, i + 1);
    const size_t end = valueEnd(s, i);
    if (end == npos || end == i) return std::nullopt;
    out.emplace_back(key, s.substr(i, end - i));
    i = blank(s, end);
    if (i < s.size() && s[i] == '}') {
      if (blank(s, i + 1) != s.size()) return std::nullopt;
      return out;
    }
    if (i >= s.size() || s[i] != ',') return std::nullopt;
    i = blank(s, i + 1);
  }
  return std::nullopt;
}

void ColdRecs::keep(std::string_view name, std::string_view text,
                    const std::vector<std::string_view>& items, size_t first, bool front,
                    std::vector<std::string> dates, std::vector<std::string> ids) {
  name_ = std::string(name);
  front_ = front;
  items_.clear();
  items_.reserve(dates.size());
  for (size_t k = 0; k < dates.size(); ++k) {
    const std::string_view t = items[first + k];
    items_.push_back({.off = uint64_t(t.data() - text.data()),
                      .len = uint32_t(t.size()),
                      .date = dates[k].substr(0, 10),
                      .id = std::move(ids[k])});
  }
}

std::optional<size_t> ColdRecs::find(std::string_view id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return i;
  return std::nullopt;
}

std::vector<size_t> ColdRecs::inDays(std::string_view from, std::string_view to) const {
  std::vector<size_t> out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string& d = items_[i].date;
    if ((from.empty() || d >= from) && (to.empty() || d <= to)) out.push_back(i);
  }
  return out;
}

Result<std::vector<std::string>> ColdRecs::texts_(const std::vector<size_t>& at) const {
  std::vector<std::string> out;
  if (at.empty()) return out;
  std::lock_guard lock(storeMu);
  const std::string path = dataDir() + "/" + name_;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("read_fail", name_ + ": " + std::strerror(errno));
  out.reserve(at.size());
  for (size_t k : at) {
    const Item& it = items_.at(k);
    std::string t(it.len, '\0');
    size_t got = 0;
    while (got < t.size()) {
      const ssize_t n = ::pread(fd, t.data() + got, t.size() - got, off_t(it.off + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    // A record's text is one object; anything else means the file was changed under us.
    if (got != t.size() || t.empty() || t.front() != '{' || t.back() != '}' ||
        (!it.id.empty() && t.find(jsonText(Json(it.id))) == std::string::npos)) {
      ::close(fd);
      return fail("read_fail", name_ + ": a record left in the file is no longer there");
    }
    out.push_back(std::move(t));
  }
  ::close(fd);
  return out;
}

Status ColdRecs::save(std::string_view name, Json value, std::string_view member) {
  if (items_.empty()) {
    auto text = storeText(value);
    if (!text) return std::unexpected(text.error());
    return store_detail::saveText(name, *text);
  }
  // A mark stands where the records left in the file go; it is replaced by their texts.
  static const std::string kMark = "\x01records left in the file\x01";
  Json& arr = member.empty() ? value : value[std::string(member)];
  if (!arr.is_array()) arr = Json::array();
  if (front_)
    arr.insert(arr.begin(), kMark);
  else
    arr.push_back(kMark);
  auto text = storeText(value);
  if (!text) return std::unexpected(text.error());
  const std::string mark = jsonText(Json(kMark));
  const size_t at = text->find(mark);
  if (at == std::string::npos || text->rfind(mark) != at)
    return fail("write_fail", name_ + ": records left in the file cannot be placed");
  const size_t line = text->rfind('\n', at);
  const std::string sep =
      ",\n" + (line == std::string::npos ? std::string() : text->substr(line + 1, at - line - 1));
  std::vector<size_t> all(items_.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto old = texts_(all);
  if (!old) return std::unexpected(old.error());
  std::string out;
  size_t total = text->size();
  for (const std::string& t : *old) total += t.size() + sep.size();
  out.reserve(total);
  out.append(*text, 0, at);
  std::vector<uint64_t> offs(old->size());
  for (size_t i = 0; i < old->size(); ++i) {
    if (i) out += sep;
    offs[i] = out.size();
    out += (*old)[i];
  }
  out.append(*text, at + mark.size());
  text->clear();
  text->shrink_to_fit();
  if (auto st = store_detail::saveText(name_, out); !st) return st;
  for (size_t i = 0; i < offs.size(); ++i) items_[i].off = offs[i];
  return {};
}

}  // namespace brinmar

namespace brinmar {
namespace {

constexpr size_t kNpos = std::string_view::npos;

// The end of the string whose opening quote is at i, the closing quote found by memchr; npos
// when it does not end.
size_t quotedEnd(std::string_view s, size_t i) {
  const char* b = s.data();
  for (size_t j = i + 1; j <= s.size();) {
    const void* q = std::memchr(b + j, '"', s.size() - j);
    if (!q) return kNpos;
    const size_t k = size_t(static_cast<const char*>(q) - b);
    size_t slashes = 0;
    while (k - slashes > i + 1 && b[k - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return k + 1;
    j = k + 1;
  }
  return kNpos;
}

// The bytes a scan outside strings stops at: quotes, brackets and braces.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> t{};
  for (const char c : std::string_view("\"{}[]")) t[uint8_t(c)] = true;
  return t;
}();

// The first quote or backslash at or after j, sixteen or eight bytes a step; s.size() when none.
size_t quoteOrSlash(std::string_view s, size_t j) {
  const char* b = s.data();
  const size_t n = s.size();
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi8('"'), e = _mm_set1_epi8('\\');
  for (; j + 16 <= n; j += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, q), _mm_cmpeq_epi8(w, e)));
    if (m) return j + size_t(std::countr_zero(unsigned(m)));
  }
#else
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; j + 8 <= n; j += 8) {
    uint64_t w;
    std::memcpy(&w, b + j, 8);
    const uint64_t q = w ^ (kOnes * '"'), e = w ^ (kOnes * '\\');
    if ((((q - kOnes) & ~q) | ((e - kOnes) & ~e)) & kHighs) break;  // one of them is in w
  }
#endif
  while (j < n && b[j] != '"' && b[j] != '\\') ++j;
  return j;
}

// quotedEnd by a forward scan that steps over each escaped byte, for the strings inside a
// value.
size_t forwardQuotedEnd(std::string_view s, size_t i) {
  for (size_t j = i + 1;;) {
    j = quoteOrSlash(s, j);
    if (j >= s.size()) return kNpos;
    if (s[j] == '"') return j + 1;
    j += 2;
  }
}

// The first quote, bracket or brace at or after i; s.size() when none.
size_t nextStop(std::string_view s, size_t i) {
  const char* b = s.data();
  const size_t n = s.size();
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi8('"'), o = _mm_set1_epi8('{'), c = _mm_set1_epi8('}'),
                ob = _mm_set1_epi8('['), cb = _mm_set1_epi8(']');
  for (; i + 16 <= n; i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, q),
                                  _mm_or_si128(_mm_cmpeq_epi8(w, o), _mm_cmpeq_epi8(w, c))),
                     _mm_or_si128(_mm_cmpeq_epi8(w, ob), _mm_cmpeq_epi8(w, cb)));
    if (const int m = _mm_movemask_epi8(hit)) return i + size_t(std::countr_zero(unsigned(m)));
  }
#endif
  while (i < n && !kStops[uint8_t(b[i])]) ++i;
  return i;
}

// The end of the object or array value whose bracket or brace is at i, picked up at j with
// `depth` brackets open and inside a string when `quoted`; npos when it does not end.
size_t nestedEnd(std::string_view s, size_t j, int depth, bool quoted) {
  if (quoted) {
    j = forwardQuotedEnd(s, j - 1);
    if (j == kNpos) return j;
  }
  while (j < s.size()) {
    j = nextStop(s, j);
    if (j >= s.size()) break;
    const char c = s[j];
    if (c == '"') {
      j = forwardQuotedEnd(s, j);
      if (j == kNpos) return j;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return j + 1;
    }
    ++j;
  }
  return kNpos;
}

#if defined(__SSE2__)
// Bit k set where the byte at p + k equals one of those the masks pick, for 64 bytes.
struct Block {
  uint64_t quote = 0, slash = 0, open = 0, close = 0, comma = 0;
};
uint64_t mask16(__m128i w, __m128i x) { return uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(w, x))); }
Block blockAt(const char* p) {
  const __m128i q = _mm_set1_epi8('"'), e = _mm_set1_epi8('\\'), lower = _mm_set1_epi8(0x20),
                o = _mm_set1_epi8('{'), c = _mm_set1_epi8('}'), k = _mm_set1_epi8(',');
  const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                w2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)),
                w3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  // '[' and ']' meet '{' and '}' once the 0x20 bit is set.
  const __m128i l0 = _mm_or_si128(w0, lower), l1 = _mm_or_si128(w1, lower),
                l2 = _mm_or_si128(w2, lower), l3 = _mm_or_si128(w3, lower);
  const auto join = [](uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return a | b << 16 | c << 32 | d << 48;
  };
  return {.quote = join(mask16(w0, q), mask16(w1, q), mask16(w2, q), mask16(w3, q)),
          .slash = join(mask16(w0, e), mask16(w1, e), mask16(w2, e), mask16(w3, e)),
          .open = join(mask16(l0, o), mask16(l1, o), mask16(l2, o), mask16(l3, o)),
          .close = join(mask16(l0, c), mask16(l1, c), mask16(l2, c), mask16(l3, c)),
          .comma = join(mask16(w0, k), mask16(w1, k), mask16(w2, k), mask16(w3, k))};
}

// Bit k: an odd number of the bits 0..k of x are set.
uint64_t prefixXor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}
#endif

// The end of the value starting at i; npos when it does not end.
size_t scanValueEnd(std::string_view s, size_t i) {
  if (i >= s.size()) return kNpos;
  if (s[i] == '"') return quotedEnd(s, i);
  if (s[i] != '{' && s[i] != '[') {
    while (i < s.size() && std::strchr(",]} \t\r\n", s[i]) == nullptr) ++i;
    return i;
  }
#if defined(__SSE2__)
  // Sixty-four bytes a step while no backslash comes: the quotes alone open and close strings,
  // and the brackets outside them are counted. A block with a backslash goes on byte by byte.
  int depth = 0;
  bool quoted = false;
  char tail[64];
  for (size_t j = i; j < s.size(); j += 64) {
    const char* p = s.data() + j;
    const size_t n = std::min<size_t>(64, s.size() - j);
    if (n < 64) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, p, n);
      p = tail;
    }
    const Block b = blockAt(p);
    if (b.slash) return nestedEnd(s, j, depth, quoted);
    const uint64_t in = prefixXor(b.quote) ^ (quoted ? ~uint64_t(0) : 0);
    quoted = (in >> 63) != 0;
    const uint64_t open = b.open & ~in, close = b.close & ~in;
    for (uint64_t m = open | close; m; m &= m - 1) {
      const uint64_t bit = m & -m;
      if (open & bit) {
        ++depth;
      } else if (--depth == 0) {
        return j + size_t(std::countr_zero(bit)) + 1;
      }
    }
  }
  return kNpos;
#else
  return nestedEnd(s, i, 0, false);
#endif
}

// A key text that is a quoted date "YYYY-MM-DD" in its digits and dashes.
bool dateKey(std::string_view k) {
  if (k.size() != 12 || k.front() != '"' || k.back() != '"') return false;
  const auto* p = reinterpret_cast<const unsigned char*>(k.data() + 1);
  const auto digit = [](unsigned char c) { return unsigned(c - '0') < 10u; };
  return digit(p[0]) & digit(p[1]) & digit(p[2]) & digit(p[3]) & (p[4] == '-') & digit(p[5]) &
         digit(p[6]) & (p[7] == '-') & digit(p[8]) & digit(p[9]);
}

// Reads [off, off + len) of the open file into t; false when it is not all there.
bool readAt(int fd, uint64_t off, size_t len, std::string& t) {
  t.assign(len, '\0');
  size_t got = 0;
  while (got < len) {
    const ssize_t n = ::pread(fd, t.data() + got, len - got, off_t(off + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

// Whether a member's text read back is the member indexed: its date key and an object value.
bool sameMember(std::string_view t, std::string_view date) {
  if (t.size() < 14 || t[0] != '"' || t.substr(1, 10) != date || t[11] != '"') return false;
  const auto v = ColdMembers::valueOf(t);
  return v && v->size() >= 2 && v->front() == '{' && v->back() == '}';
}

// a < b for two texts of ten bytes (dates), without a call.
bool less10(const char* a, const char* b) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  if (x != y) {
    if constexpr (std::endian::native == std::endian::little) {
      x = std::byteswap(x);
      y = std::byteswap(y);
    }
    return x < y;
  }
  const auto ua = uint8_t(a[8]), ub = uint8_t(b[8]);
  return ua != ub ? ua < ub : uint8_t(a[9]) < uint8_t(b[9]);
}

// a < b as string_view compares them, the common case of two dates without a call.
bool keyLess(std::string_view a, std::string_view b) {
  if (a.size() == 10 && b.size() == 10) return less10(a.data(), b.data());
  return a < b;
}

#if defined(__SSE2__)
// scanGroup for the common object, read sixty-four bytes a step: every key a date, every value
// an object or an array, no backslash anywhere. None when the object is anything else (or not
// well formed), for scanGroup to settle; `g` is then as it was.
[[gnu::flatten]] std::optional<size_t> fastGroup(std::string_view s, size_t i,
                                                 std::string_view before, ColdMembers::Group& g,
                                                 bool& sorted) {
  const size_t held = g.items.size();
  const auto other = [&]() -> std::optional<size_t> {
    g.items.resize(held);
    return std::nullopt;
  };
  sorted = true;
  bool run = true;
  const char* prev = nullptr;  // the key before, its ten bytes
  size_t key = 0;              // the member's key, its quote
  size_t value = kNpos;        // where the member's value must open; npos: after a value
  size_t after = 0;            // the end of the last value
  // The member whose key is at j: its key, the colon and where its value opens.
  const auto member = [&](size_t j) {
    if (j + 12 > s.size() || !dateKey(s.substr(j, 12))) return false;
    size_t k = blank(s, j + 12);
    if (k >= s.size() || s[k] != ':') return false;
    k = blank(s, k + 1);
    if (k >= s.size() || (s[k] != '{' && s[k] != '[')) return false;
    key = j;
    value = k;
    return true;
  };
  {
    const size_t j = blank(s, i + 1);
    if (j < s.size() && s[j] == '}') return j + 1;
    if (j >= s.size() || s[j] != '"' || !member(j)) return other();
  }
  int depth = 0;
  bool quoted = false;
  char tail[64];
  for (size_t b = i; b < s.size(); b += 64) {
    const char* p = s.data() + b;
    const size_t n = std::min<size_t>(64, s.size() - b);
    if (n < 64) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, p, n);
      p = tail;
    }
    const Block m = blockAt(p);
    if (m.slash) return other();
    const uint64_t in = prefixXor(m.quote) ^ (quoted ? ~uint64_t(0) : 0);
    quoted = (in >> 63) != 0;
    const uint64_t open = m.open & ~in, close = m.close & ~in, comma = m.comma & ~in;
    for (uint64_t e = open | close | comma; e; e &= e - 1) {
      const uint64_t bit = e & -e;
      const size_t at = b + size_t(std::countr_zero(bit));
      if (open & bit) {
        if (++depth == 2 && at != value) return other();
        if (depth == 1 && at != i) return other();
        continue;
      }
      if (comma & bit) {
        if (depth != 1) continue;
        if (value != kNpos || blank(s, after) != at) return other();
        const size_t j = blank(s, at + 1);
        if (j >= s.size() || s[j] != '"' || !member(j)) return other();
        continue;
      }
      if (--depth == 1) {  // the member's value ends
        if (value == kNpos) return other();
        after = at + 1;
        value = kNpos;
        const char* date = s.data() + key + 1;
        sorted = sorted && (prev == nullptr || less10(prev, date));
        prev = date;
        if (run && keyLess(std::string_view(date, 10), before)) {
          ColdMembers::Item it{.off = key, .len = uint32_t(after - key)};
          std::copy_n(date, 10, it.date.begin());
          g.items.push_back(it);
        } else {
          run = false;
        }
      } else if (depth == 0) {
        if (value != kNpos || blank(s, after) != at) return other();
        return at + 1;
      }
    }
  }
  return other();
}
#endif

// One group's object at i, scanned once: the head run of its members keyed by dates before
// `before` into `g`, and the position after the object; npos when it is no well-formed object.
// `sorted` tells whether every key sorts after the one before it, none escaped.
size_t scanGroup(std::string_view s, size_t i, std::string_view before, ColdMembers::Group& g,
                 bool& sorted) {
#if defined(__SSE2__)
  if (const std::optional<size_t> end = fastGroup(s, i, before, g, sorted)) return *end;
#endif
  sorted = true;
  bool run = true;
  std::string_view prev;
  i = blank(s, i + 1);
  if (i < s.size() && s[i] == '}') return i + 1;
  while (i < s.size()) {
    if (s[i] != '"') return kNpos;
    // A date key ends at its twelfth byte; any other is searched.
    const bool date = dateKey(s.substr(i, 12));
    const size_t keyEnd = date ? i + 12 : quotedEnd(s, i);
    if (keyEnd == kNpos) return kNpos;
    const std::string_view key = s.substr(i, keyEnd - i);
    size_t j = blank(s, keyEnd);
    if (j >= s.size() || s[j] != ':') return kNpos;
    j = blank(s, j + 1);
    const size_t end = scanValueEnd(s, j);
    if (end == kNpos || end == j) return kNpos;
    const std::string_view inner = key.substr(1, key.size() - 2);
    sorted = sorted && (date || inner.find('\\') == std::string_view::npos) &&
             (prev.empty() || keyLess(prev, inner));
    prev = inner;
    if (run && date && keyLess(inner, before)) {
      ColdMembers::Item it{.off = i, .len = uint32_t(end - i)};
      std::copy_n(inner.data(), 10, it.date.begin());
      g.items.push_back(it);
    } else {
      run = false;
    }
    i = blank(s, end);
    if (i < s.size() && s[i] == '}') return i + 1;
    if (i >= s.size() || s[i] != ',') return kNpos;
    i = blank(s, i + 1);
  }
  return kNpos;
}

}  // namespace

std::optional<std::string> ColdMembers::leave(std::string_view name, std::string_view s,
                                              std::string_view member, std::string_view before) {
  clear();
  size_t i = blank(s, 0);
  if (i >= s.size() || s[i] != '{') return std::nullopt;
  i = blank(s, i + 1);
  struct Cut {
    size_t from, to;
  };
  std::vector<Cut> cuts;
  std::vector<Group> out;
  std::vector<Item> scratch;
  std::vector<std::string_view> seen;
  bool found = false;
  while (i < s.size() && s[i] == '"') {
    const size_t keyEnd = quotedEnd(s, i);
    if (keyEnd == kNpos) return std::nullopt;
    const std::string_view key = s.substr(i + 1, keyEnd - i - 2);
    i = blank(s, keyEnd);
    if (i >= s.size() || s[i] != ':') return std::nullopt;
    i = blank(s, i + 1);
    if (key != member) {
      i = scanValueEnd(s, i);
      if (i == kNpos) return std::nullopt;
    } else {
      if (found || i >= s.size() || s[i] != '{')
        return std::nullopt;  // repeated: the decoder settles it
      found = true;
      // The groups, each object scanned once.
      i = blank(s, i + 1);
      while (i < s.size() && s[i] != '}') {
        if (s[i] != '"') return std::nullopt;
        const size_t gEnd = quotedEnd(s, i);
        if (gEnd == kNpos) return std::nullopt;
        const std::string_view gkey = s.substr(i, gEnd - i);
        seen.push_back(gkey);
        i = blank(s, gEnd);
        if (i >= s.size() || s[i] != ':') return std::nullopt;
        i = blank(s, i + 1);
        if (i >= s.size()) return std::nullopt;
        Group grp{.key = std::string(gkey.substr(1, gkey.size() - 2))};
        bool sorted = false;
        grp.items = std::move(scratch);  // grown once for all groups, kept at its size
        const size_t after =
            s[i] == '{' ? scanGroup(s, i, before, grp, sorted) : scanValueEnd(s, i);
        scratch = std::move(grp.items);
        grp.items.assign(scratch.begin(), scratch.end());
        scratch.clear();
        if (after == kNpos) return std::nullopt;
        // The held members follow the left ones only when the keys are in the store's order.
        if (!grp.items.empty() && sorted && gkey.find('\\') == std::string_view::npos) {
          const Item& last = grp.items.back();
          // Up to the next member, or to the end of the last one when every member is left.
          size_t to = blank(s, size_t(last.off + last.len));
          if (to < s.size() && s[to] == ',') {
            to = blank(s, to + 1);
          } else {
            to = size_t(last.off + last.len);
          }
          cuts.push_back({size_t(grp.items.front().off), to});
          out.push_back(std::move(grp));
        }
        i = blank(s, after);
        if (i < s.size() && s[i] == ',') {
          i = blank(s, i + 1);
        } else if (i >= s.size() || s[i] != '}') {
          return std::nullopt;
        }
      }
      if (i >= s.size()) return std::nullopt;
      ++i;
    }
    i = blank(s, i);
    if (i < s.size() && s[i] == ',') i = blank(s, i + 1);
  }
  if (!found) return std::nullopt;
  std::sort(seen.begin(), seen.end());
  if (out.empty() || std::adjacent_find(seen.begin(), seen.end()) != seen.end())
    return std::nullopt;
  std::string held;
  size_t total = s.size();
  for (const Cut& c : cuts) total -= c.to - c.from;
  held.reserve(total);
  size_t at = 0;
  for (const Cut& c : cuts) {
    held.append(s, at, c.from - at);
    at = c.to;
  }
  held.append(s, at);
  name_ = std::string(name);
  bound_ = std::string(before);
  groups_ = std::move(out);
  return held;
}

size_t ColdMembers::size() const {
  size_t n = 0;
  for (const Group& g : groups_) n += g.items.size();
  return n;
}

const ColdMembers::Group* ColdMembers::group(std::string_view key) const {
  for (const Group& g : groups_)
    if (g.key == key) return &g;
  return nullptr;
}

std::optional<std::string_view> ColdMembers::valueOf(std::string_view m) {
  if (m.empty() || m[0] != '"') return std::nullopt;
  const size_t keyEnd = quotedEnd(m, 0);
  if (keyEnd == kNpos) return std::nullopt;
  size_t i = blank(m, keyEnd);
  if (i >= m.size() || m[i] != ':') return std::nullopt;
  i = blank(m, i + 1);
  if (i >= m.size()) return std::nullopt;
  return m.substr(i);
}

void ColdMembers::drop(std::string_view from) {
  if (groups_.empty() || from >= bound_) return;
  for (Group& g : groups_) {
    const auto cut =
        std::lower_bound(g.items.begin(), g.items.end(), from,
                         [](const Item& it, std::string_view d) { return it.key() < d; });
    g.items.erase(cut, g.items.end());
  }
  std::erase_if(groups_, [](const Group& g) { return g.items.empty(); });
  if (groups_.empty()) {
    clear();
  } else {
    bound_ = std::string(from);
  }
}

Result<ColdMembers::Texts> ColdMembers::texts_(std::string_view from, std::string_view to) const {
  Texts out;
  if (groups_.empty() || (!from.empty() && from >= bound_)) return out;
  std::lock_guard lock(storeMu);
  const std::string path = dataDir() + "/" + name_;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("read_fail", name_ + ": " + std::strerror(errno));
  std::string run;
  for (const Group& g : groups_) {
    const auto a =
        std::lower_bound(g.items.begin(), g.items.end(), from,
                         [](const Item& it, std::string_view d) { return it.key() < d; });
    const auto b =
        to.empty() ? g.items.end()
                   : std::upper_bound(a, g.items.end(), to, [](std::string_view d, const Item& it) {
                       return d < it.key();
                     });
    if (a == b) continue;
    const uint64_t start = a->off;
    const uint64_t end = (b - 1)->off + (b - 1)->len;
    if (end < start || !readAt(fd, start, size_t(end - start), run)) {
      ::close(fd);
      return fail("read_fail", name_ + ": the days left in the file are no longer there");
    }
    auto& members = out.emplace_back(g.key, std::vector<std::pair<std::string, std::string>>{});
    members.second.reserve(size_t(b - a));
    for (auto it = a; it != b; ++it) {
      const std::string_view t = std::string_view(run).substr(size_t(it->off - start), it->len);
      if (it->off < start || !sameMember(t, it->key())) {
        ::close(fd);
        return fail("read_fail", name_ + ": a member left in the file is no longer there");
      }
      members.second.emplace_back(std::string(it->key()), std::string(*valueOf(t)));
    }
  }
  ::close(fd);
  return out;
}

Result<std::vector<std::string>> ColdMembers::runs_() const {
  std::vector<std::string> out;
  std::lock_guard lock(storeMu);
  const std::string path = dataDir() + "/" + name_;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("read_fail", name_ + ": " + std::strerror(errno));
  for (const Group& g : groups_) {
    const uint64_t start = g.items.front().off, end = g.items.back().off + g.items.back().len;
    std::string& run = out.emplace_back();
    bool ok = end >= start && readAt(fd, start, size_t(end - start), run);
    for (size_t k = 0; ok && k < g.items.size(); ++k) {
      const Item& it = g.items[k];
      ok = it.off >= start && it.off + it.len <= end &&
           sameMember(std::string_view(run).substr(size_t(it.off - start), it.len), it.key());
    }
    if (!ok) {
      ::close(fd);
      return fail("read_fail", name_ + ": a member left in the file is no longer there");
    }
  }
  ::close(fd);
  return out;
}

Status ColdMembers::save(std::string_view name, Json value, std::string_view member) {
  if (groups_.empty()) {
    auto text = storeText(value);
    if (!text) return std::unexpected(text.error());
    return store_detail::saveText(name, *text);
  }
  // A mark member opens the object of each group with members left in the file; it is
  // replaced by their text as it lies there, separators included.
  static const std::string kMark = std::string("\x01") + "days left in the file\x01";
  Json& groups = value[std::string(member)];
  if (!groups.is_object()) groups = Json::object();
  std::map<std::string, size_t> cold;  // group key → its index, in key order
  for (size_t k = 0; k < groups_.size(); ++k) cold.emplace(groups_[k].key, k);
  std::map<std::string, Json> by;
  for (auto it = groups.begin(); it != groups.end(); ++it) by.emplace(it.key(), std::move(*it));
  for (const auto& [key, g] : cold) by.try_emplace(key, Json::object());
  Json rebuilt = Json::object();
  auto& dst = rebuilt.get_ref<Json::object_t&>();
  dst.reserve(by.size());
  for (auto& [key, v] : by) {
    if (!cold.contains(key)) {
      dst.emplace_back(key, std::move(v));
      continue;
    }
    Json o = Json::object();
    auto& od = o.get_ref<Json::object_t&>();
    od.reserve(v.is_object() ? v.size() + 1 : 1);
    od.emplace_back(kMark, 0);
    if (v.is_object())
      for (auto it = v.begin(); it != v.end(); ++it) od.emplace_back(it.key(), std::move(*it));
    dst.emplace_back(key, std::move(o));
  }
  groups = std::move(rebuilt);
  auto text = storeText(value);
  if (!text) return std::unexpected(text.error());
  const std::string mark = jsonText(Json(kMark)) + ": 0";
  std::vector<size_t> at;
  for (size_t p = text->find(mark); p != std::string::npos; p = text->find(mark, p + mark.size()))
    at.push_back(p);
  if (at.size() != cold.size())
    return fail("write_fail", name_ + ": days left in the file cannot be placed");
  auto runs = runs_();
  if (!runs) return std::unexpected(runs.error());
  std::string out;
  size_t total = text->size();
  for (const std::string& r : *runs) total += r.size();
  out.reserve(total);
  std::vector<std::pair<size_t, uint64_t>> starts;  // group index, its run's new offset
  size_t from = 0, k = 0;
  for (const auto& [key, g] : cold) {
    out.append(*text, from, at[k] - from);
    starts.emplace_back(g, out.size());
    out += (*runs)[g];
    from = at[k] + mark.size();
    ++k;
  }
  out.append(*text, from);
  text->clear();
  text->shrink_to_fit();
  if (auto st = store_detail::saveText(name_, out); !st) return st;
  for (const auto& [g, start] : starts) {
    const uint64_t old = groups_[g].items.front().off;
    for (Item& it : groups_[g].items) it.off = start + (it.off - old);
  }
  return {};
}

}  // namespace brinmar
