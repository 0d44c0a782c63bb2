#pragma once
// Regular expressions: one small wrapper over PCRE2 (UTF, JIT, match limits).
// Patterns are Perl/RE2 style; \d, \s, \b stay ASCII unless kUCP is given (PCRE2's \s
// also takes the vertical tab unless kAsciiSpace is given).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinmar {

// One match: group 0 is the whole match; an unset group has pos == npos.
struct Match {
  struct Group {
    size_t pos = std::string_view::npos;
    size_t len = 0;
  };
  // The groups of one match: the usual few inline, more in a heap block that a reused
  // Match keeps.
  class Groups {
   public:
    size_t size() const { return n_; }
    Group& operator[](size_t i) { return data()[i]; }
    const Group& operator[](size_t i) const { return data()[i]; }
    Group* begin() { return data(); }
    Group* end() { return data() + n_; }
    const Group* begin() const { return data(); }
    const Group* end() const { return data() + n_; }
    // n groups, all unset.
    void reset(size_t n) {
      n_ = n;
      if (n > kInline) {
        heap_.assign(n, Group{});
      } else {
        std::fill(inline_, inline_ + n, Group{});
      }
    }

   private:
    static constexpr size_t kInline = 4;
    Group* data() { return n_ > kInline ? heap_.data() : inline_; }
    const Group* data() const { return n_ > kInline ? heap_.data() : inline_; }
    size_t n_ = 0;
    Group inline_[kInline];
    std::vector<Group> heap_;
  };
  std::string_view subject;
  Groups groups;

  size_t pos() const { return groups[0].pos; }
  size_t end() const { return groups[0].pos + groups[0].len; }
  bool has(size_t i) const { return i < groups.size() && groups[i].pos != std::string_view::npos; }
  // The text of group i; empty when unset.
  std::string_view operator[](size_t i) const {
    return has(i) ? subject.substr(groups[i].pos, groups[i].len) : std::string_view{};
  }
};

class Regex {
 public:
  enum Flags : uint32_t {
    kNone = 0,
    kCaseless = 1,        // like (?i)
    kUCP = 2,             // \w, \d, \b and POSIX classes in every script
    kDotAll = 4,          // like (?s)
    kMultiline = 8,       // like (?m)
    kDollarEndOnly = 16,  // without (?m), $ only at the very end (not before a final line feed)
    kAsciiSpace = 32      // \s and \S as the five ASCII blanks [\t\n\f\r ] (no vertical tab)
  };

  // A built-in pattern, compiled on its first use; a bad pattern is a programming error and
  // aborts there.
  explicit Regex(std::string_view pattern, uint32_t flags = kNone);
  // Compiles a pattern from outside input; nullopt (with the message) when it is bad.
  static std::optional<Regex> compile(std::string_view pattern, uint32_t flags = kNone,
                                      std::string* err = nullptr);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  // Whether the pattern matches anywhere in s. A match that hits the limits counts as none.
  bool search(std::string_view s) const;
  // Whether the pattern matches the whole of s.
  bool full(std::string_view s) const;
  // The first match at or after `start`.
  std::optional<Match> find(std::string_view s, size_t start = 0) const;
  // The same into m, whose group storage is reused; false (m unspecified) when none.
  bool findInto(std::string_view s, size_t start, Match& m) const;
  // All non-overlapping matches, left to right; at most `limit` (0: no limit).
  std::vector<Match> findAll(std::string_view s, size_t limit = 0) const;
  // Every match replaced; in `repl`, $0-$9 and ${name} insert groups, $$ a dollar.
  std::string replaceAll(std::string_view s, std::string_view repl) const;
  // The same on s in place; false, s untouched, when nothing matches.
  bool replaceAllIn(std::string& s, std::string_view repl) const;
  // The text split at every match (like Go's Split with n = -1).
  std::vector<std::string_view> split(std::string_view s) const;
  // Number of a named group; -1 when the pattern has none of that name.
  int groupIndex(std::string_view name) const;

 private:
  struct Impl;
  explicit Regex(std::unique_ptr<Impl> impl);
  // Appends s with every match replaced to out; false, out untouched, when nothing matches.
  bool replaceInto(std::string_view s, std::string_view repl, std::string& out) const;
  // The start of the search after m: its end, or past one character after an empty match.
  static size_t nextStart(std::string_view s, const Match& m);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brinmar
