#include "platform/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace brinmar {
namespace {

// Bounds for one match: far above what the built-in patterns need on a large
// mail, far below what would hang a request.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 10'000;

uint32_t options(uint32_t flags) {
  uint32_t o = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (flags & Regex::kCaseless) o |= PCRE2_CASELESS;
  if (flags & Regex::kUCP) o |= PCRE2_UCP;
  if (flags & Regex::kDotAll) o |= PCRE2_DOTALL;
  if (flags & Regex::kMultiline) o |= PCRE2_MULTILINE;
  if (flags & Regex::kDollarEndOnly) o |= PCRE2_DOLLAR_ENDONLY;
  return o;
}

// The pattern with \s and \S spelt as the five ASCII blanks, outside and inside classes.
// A \S inside a class has no such spelling; it is kept (the built-in patterns have none).
std::string asciiSpace(std::string_view p) {
  constexpr std::string_view kBlanks = "\\t\\n\\f\\r ";
  std::string out;
  out.reserve(p.size() + 16);
  bool inClass = false;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      const char e = p[i + 1];
      ++i;
      if (e == 's') {
        if (!inClass) out += '[';
        out += kBlanks;
        if (!inClass) out += ']';
      } else if (e == 'S' && !inClass) {
        out += "[^";
        out += kBlanks;
        out += ']';
      } else {
        out += c;
        out += e;
      }
      continue;
    }
    if (inClass && c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      const size_t close = p.find(":]", i + 2);
      if (close != std::string_view::npos) {
        out.append(p.substr(i, close + 2 - i));
        i = close + 1;
        continue;
      }
    }
    out += c;
    if (!inClass && c == '[') {
      inClass = true;
      // A leading ^ and a leading ] belong to the class.
      if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
      if (i + 1 < p.size() && p[i + 1] == ']') out += p[++i];
    } else if (inClass && c == ']') {
      inClass = false;
    }
  }
  return out;
}

// One match block per thread, grown to the largest pattern seen: a match allocates nothing.
struct MatchBuf {
  pcre2_match_data* md = nullptr;
  uint32_t pairs = 0;
  ~MatchBuf() { pcre2_match_data_free(md); }
};

pcre2_match_data* matchData(uint32_t pairs) {
  thread_local MatchBuf buf;
  if (buf.pairs < pairs) {
    pcre2_match_data_free(buf.md);
    buf.md = pcre2_match_data_create(pairs, nullptr);
    buf.pairs = pairs;
  }
  return buf.md;
}

}  // namespace

struct Regex::Impl {
  // A built-in pattern is compiled on its first match (most are never used in a run, and
  // those at namespace scope would all be compiled before main): until then its text.
  std::once_flag once;
  std::string pattern;
  uint32_t flags = 0;
  pcre2_code* code = nullptr;
  pcre2_match_context* mctx = nullptr;
  uint32_t pairs = 1;  // the groups, the whole match included
  ~Impl() {
    pcre2_match_context_free(mctx);
    pcre2_code_free(code);
  }

  // Compiles the pattern; false, with the message, when it is bad.
  bool build(std::string_view p, uint32_t f, std::string* err);
  // The compiled pattern; a bad built-in one aborts.
  const Impl& ready() {
    std::call_once(once, [this] {
      std::string err;
      if (!build(pattern, flags, &err)) {
        std::fprintf(stderr, "regex: bad built-in pattern %s: %s\n", pattern.c_str(), err.c_str());
        std::abort();
      }
      std::string().swap(pattern);
    });
    return *this;
  }

  // Runs one match; the match block on success (its group 0 within s), else null.
  // rc: the highest set group plus one.
  pcre2_match_data* exec(std::string_view s, size_t start, uint32_t opts, int& rc) const {
    pcre2_match_data* md = matchData(pairs);
    rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), start, opts, md, mctx);
    if (rc <= 0) return nullptr;
    // \K can put the start after the end; treat such a match as none.
    if (pcre2_get_ovector_pointer(md)[0] > s.size()) return nullptr;
    return md;
  }

  // Runs one match; fills m and returns true on success.
  bool run(std::string_view s, size_t start, uint32_t opts, Match& m) const {
    int rc = 0;
    pcre2_match_data* md = exec(s, start, opts, rc);
    if (!md) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const uint32_t set = std::min(pairs, uint32_t(rc));
    m.subject = s;
    m.groups.reset(pairs);
    for (uint32_t i = 0; i < set; ++i) {
      if (ov[2 * i] == PCRE2_UNSET) continue;
      m.groups[i] = {ov[2 * i], ov[2 * i + 1] - ov[2 * i]};
    }
    return true;
  }
};

Regex::Regex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

bool Regex::Impl::build(std::string_view p, uint32_t f, std::string* err) {
  int errcode = 0;
  PCRE2_SIZE erroff = 0;
  std::string spelt;
  if (f & kAsciiSpace) {
    spelt = asciiSpace(p);
    p = spelt;
  }
  code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), options(f), &errcode,
                       &erroff, nullptr);
  if (!code) {
    if (err) {
      PCRE2_UCHAR buf[256];
      pcre2_get_error_message(errcode, buf, sizeof buf);
      *err =
          std::string(reinterpret_cast<const char*>(buf)) + " at offset " + std::to_string(erroff);
    }
    return false;
  }
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // the interpreter still works without JIT
  uint32_t captures = 0;
  if (pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures) == 0) pairs = captures + 1;
  mctx = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(mctx, kMatchLimit);
  pcre2_set_depth_limit(mctx, kDepthLimit);
  return true;
}

std::optional<Regex> Regex::compile(std::string_view pattern, uint32_t flags, std::string* err) {
  auto impl = std::make_unique<Impl>();
  bool ok = false;
  std::call_once(impl->once, [&] { ok = impl->build(pattern, flags, err); });
  if (!ok) return std::nullopt;
  return Regex(std::move(impl));
}

Regex::Regex(std::string_view pattern, uint32_t flags) : impl_(std::make_unique<Impl>()) {
  impl_->pattern.assign(pattern);
  impl_->flags = flags;
}

bool Regex::search(std::string_view s) const {
  int rc = 0;
  return impl_->ready().exec(s, 0, 0, rc) != nullptr;
}

bool Regex::full(std::string_view s) const {
  int rc = 0;
  return impl_->ready().exec(s, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, rc) != nullptr;
}

bool Regex::findInto(std::string_view s, size_t start, Match& m) const {
  return start <= s.size() && impl_->ready().run(s, start, 0, m);
}

std::optional<Match> Regex::find(std::string_view s, size_t start) const {
  Match m;
  if (!findInto(s, start, m)) return std::nullopt;
  return m;
}

size_t Regex::nextStart(std::string_view s, const Match& m) {
  if (m.groups[0].len != 0) return m.end();
  // An empty match: step past one whole UTF-8 character.
  size_t next = m.pos() + 1;
  while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
  return next;
}

std::vector<Match> Regex::findAll(std::string_view s, size_t limit) const {
  std::vector<Match> out;
  size_t start = 0;
  Match m;
  while ((limit == 0 || out.size() < limit) && findInto(s, start, m)) {
    start = nextStart(s, m);
    out.push_back(m);
  }
  return out;
}

int Regex::groupIndex(std::string_view name) const {
  const std::string n(name);
  const int rc =
      pcre2_substring_number_from_name(impl_->ready().code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
  return rc < 0 ? -1 : rc;
}

bool Regex::replaceInto(std::string_view s, std::string_view repl, std::string& out) const {
  Match m;
  if (!findInto(s, 0, m)) return false;
  out.reserve(out.size() + s.size() + repl.size());
  size_t last = 0;
  for (;;) {
    out.append(s.substr(last, m.pos() - last));
    for (size_t i = 0; i < repl.size(); ++i) {
      if (repl[i] != '$' || i + 1 == repl.size()) {
        out += repl[i];
        continue;
      }
      const char c = repl[i + 1];
      if (c == '$') {
        out += '$';
        ++i;
      } else if (c >= '0' && c <= '9') {
        out.append(m[size_t(c - '0')]);
        ++i;
      } else if (c == '{') {
        const size_t close = repl.find('}', i + 2);
        if (close == std::string_view::npos) {
          out += '$';
          continue;
        }
        const std::string_view name = repl.substr(i + 2, close - i - 2);
        int idx = groupIndex(name);
        if (idx < 0 && !name.empty() &&
            name.find_first_not_of("0123456789") == std::string_view::npos)
          idx = std::atoi(std::string(name).c_str());
        if (idx >= 0) out.append(m[size_t(idx)]);
        i = close;
      } else {
        out += '$';
      }
    }
    last = m.end();
    if (!findInto(s, nextStart(s, m), m)) break;
  }
  out.append(s.substr(last));
  return true;
}

std::string Regex::replaceAll(std::string_view s, std::string_view repl) const {
  std::string out;
  if (!replaceInto(s, repl, out)) out.assign(s);
  return out;
}

bool Regex::replaceAllIn(std::string& s, std::string_view repl) const {
  std::string out;
  if (!replaceInto(s, repl, out)) return false;
  s.swap(out);
  return true;
}

std::vector<std::string_view> Regex::split(std::string_view s) const {
  std::vector<std::string_view> out;
  size_t last = 0, start = 0;
  Match m;
  while (findInto(s, start, m)) {
    start = nextStart(s, m);
    if (m.groups[0].len == 0 && (m.pos() == 0 || m.pos() == s.size())) continue;
    out.push_back(s.substr(last, m.pos() - last));
    last = m.end();
  }
  out.push_back(s.substr(last));
  return out;
}

}  // namespace brinmar
