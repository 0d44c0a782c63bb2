#include "core/clock.h"

#include <optional>
#include <set>

#include "platform/text.h"

namespace brinmar {

namespace {

FrozenClock& theClock() {
  static FrozenClock c(FrozenClock::Zone::kKeep);
  return c;
}

// One mailbox of an address header (display name and angle address, or a bare
// address, with comments), reduced to its bare address.
class MailboxParser {
 public:
  explicit MailboxParser(std::string_view s) : s_(s) {}

  std::optional<std::string> parse() {
    skipSpace();
    if (s_.empty()) return std::nullopt;
    std::optional<std::string> spec = addrSpec();
    if (spec) {
      skipSpace();
      if (peek('(')) {
        s_.remove_prefix(1);
        if (!comment()) return std::nullopt;
      }
    } else {
      if (!peek('<') && !phrase()) return std::nullopt;
      skipSpace();
      if (!consume('<')) return std::nullopt;
      spec = addrSpec();
      if (!spec || !consume('>')) return std::nullopt;
    }
    if (!skipCFWS() || !s_.empty()) return std::nullopt;
    return spec;
  }

 private:
  std::string_view s_;

  bool peek(char c) const { return !s_.empty() && s_[0] == c; }
  bool consume(char c) {
    if (!peek(c)) return false;
    s_.remove_prefix(1);
    return true;
  }
  void skipSpace() {
    while (!s_.empty() && (s_[0] == ' ' || s_[0] == '\t')) s_.remove_prefix(1);
  }
  static bool vchar(char32_t r) { return (r >= '!' && r <= '~') || r >= 0x80; }
  static bool atext(char32_t r, bool dot) {
    switch (r) {
      case '.':
        return dot;
      case '(':
      case ')':
      case '<':
      case '>':
      case '[':
      case ']':
      case ':':
      case ';':
      case '@':
      case '\\':
      case ',':
      case '"':
        return false;
      default:
        return vchar(r);
    }
  }

  // After an opening parenthesis: to the matching close, honouring nesting and escapes.
  bool comment() {
    int depth = 1;
    while (!s_.empty() && depth > 0) {
      if (s_[0] == '\\' && s_.size() > 1) {
        s_.remove_prefix(1);
      } else if (s_[0] == '(') {
        ++depth;
      } else if (s_[0] == ')') {
        --depth;
      }
      s_.remove_prefix(1);
    }
    return depth == 0;
  }
  bool skipCFWS() {
    skipSpace();
    while (consume('(')) {
      if (!comment()) return false;
      skipSpace();
    }
    return true;
  }

  std::optional<std::string> atom(bool permissive) {
    size_t i = 0;
    while (i < s_.size()) {
      size_t next = i;
      const char32_t r = nextRune(s_, next);
      if (r == 0xFFFD && next - i == 1) return std::nullopt;  // invalid UTF-8
      if (!atext(r, true)) break;
      i = next;
    }
    if (i == 0) return std::nullopt;
    const std::string_view a = s_.substr(0, i);
    if (!permissive && (a.front() == '.' || a.back() == '.' || a.find("..") != a.npos))
      return std::nullopt;
    s_.remove_prefix(i);
    return std::string(a);
  }

  // At an opening quote; the unescaped content.
  std::optional<std::string> quoted() {
    std::string out;
    bool escaped = false;
    size_t i = 1;
    for (;;) {
      if (i >= s_.size()) return std::nullopt;  // unclosed
      size_t next = i;
      const char32_t r = nextRune(s_, next);
      if (r == 0xFFFD && next - i == 1) return std::nullopt;
      const bool wsp = r == ' ' || r == '\t';
      if (escaped) {
        if (!vchar(r) && !wsp) return std::nullopt;
        escaped = false;
      } else if (r == '"') {
        break;
      } else if (r == '\\') {
        escaped = true;
        i = next;
        continue;
      } else if (!vchar(r) && !wsp) {
        return std::nullopt;
      }
      out.append(s_.substr(i, next - i));
      i = next;
    }
    s_.remove_prefix(i + 1);
    return out;
  }

  std::optional<std::string> addrSpec() {
    const std::string_view orig = s_;
    auto spec = [&]() -> std::optional<std::string> {
      skipSpace();
      if (s_.empty()) return std::nullopt;
      std::optional<std::string> local;
      if (peek('"')) {
        local = quoted();
        if (local && local->empty()) return std::nullopt;
      } else {
        local = atom(false);
      }
      if (!local || !consume('@')) return std::nullopt;
      skipSpace();
      auto domain = atom(false);
      if (!domain) return std::nullopt;
      return *local + "@" + *domain;
    }();
    if (!spec) s_ = orig;
    return spec;
  }

  // One or more words (atoms with dots, quoted strings) separated by white space
  // and comments.
  bool phrase() {
    int words = 0;
    for (;;) {
      if (words > 0 && !skipCFWS()) return false;
      skipSpace();
      if (s_.empty()) break;
      const auto w = peek('"') ? quoted() : atom(true);
      if (!w) break;
      ++words;
    }
    return words > 0;
  }
};

}  // namespace

Time now() { return theClock().now(); }

void setClock(const Time& t) { theClock().set(t); }

bool clockIsFrozen() { return theClock().isFrozen(); }

std::string tzLabel(int minutes) {
  if (minutes == 0) return "UTC";
  const char sign = minutes < 0 ? '-' : '+';
  const int a = minutes < 0 ? -minutes : minutes;
  if (a % 60 == 0) return fmt::format("UTC{}{}", sign, a / 60);
  return fmt::format("UTC{}{}:{:02d}", sign, a / 60, a % 60);
}

Zone tzLoc(int minutes) { return Zone{minutes, tzLabel(minutes)}; }

const Regex addrRe(R"((?i)[a-z0-9._%+\-']+@[a-z0-9.\-]+\.[a-z]{2,})");

std::vector<std::string> splitAddrs(std::string_view text) {
  std::vector<std::string> found;
  for (const Match& m : addrRe.findAll(text)) found.emplace_back(m[0]);
  return cleanAddrs(found);
}

std::vector<std::string> cleanAddrs(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& raw : list) {
    const std::string_view s = trimSpace(raw);
    if (s.empty()) continue;
    std::string addr = MailboxParser(s).parse().value_or(std::string(s));
    if (!seen.insert(toLower(addr)).second) continue;
    out.push_back(std::move(addr));
  }
  return out;
}

std::string domainOf(std::string_view addr) {
  const size_t at = addr.rfind('@');
  if (at == addr.npos) return {};
  return toLower(addr.substr(at + 1));
}

}  // namespace brinmar
