#pragma once
// The text helpers of the mail rules: the patterns' flags and their register, the lowered copy
// of a text, white space collapsed, short texts (snippets, list cuts) and words in title case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regex.h"

namespace brinmar {

// The RE2 meaning of the rules' patterns: $ only at the very end without (?m), \s ASCII.
inline constexpr uint32_t kRE2 = Regex::kDollarEndOnly | Regex::kAsciiSpace;
// The same with \b over the letters and digits of every script (the patterns spell \d and
// \w as ASCII classes, which PCRE2 would widen too).
inline constexpr uint32_t kRE2Word = kRE2 | Regex::kUCP;

// A pattern of the mail rules that keeps its name, text and flags for the outside check
// (the differential test against RE2 reads them through rulePatterns).
class RuleRegex : public Regex {
 public:
  RuleRegex(std::string_view name, std::string_view pattern, uint32_t flags);
};
struct RulePattern {
  std::string_view name, pattern;
  uint32_t flags = 0;
  const Regex* re = nullptr;
};
// Every pattern of the mail rules, in the order compiled.
const std::vector<RulePattern>& rulePatterns();
// Adds a pattern to rulePatterns; `re` must live as long as the program.
void registerRule(RulePattern p);

// The text with every letter lowered whose lower case has the same encoded length; invalid
// bytes are copied. The result has the input's length, every character at its position.
std::string lowerKeep(std::string_view s);

// The text's words (split at Unicode white space, bytes as written) joined by single blanks.
std::string collapseSpace(std::string_view s);
// The text with its white space collapsed, at most `limit` characters and "…" when cut.
std::string snippet(std::string_view text, size_t limit);
struct Snip {
  std::string text;
  int hlStart = 0, hlEnd = 0;  // characters
};
// About `limit` characters around the phrase [start, end) of `text` (bytes).
Snip snippetHL(std::string_view text, long start, long end, size_t limit);

// Lower case with each word's first character upper case, single blanks between words.
std::string titleWords(std::string_view s);

// Characters of outside text (a mail's subject, its sender, a file name) that a hit or a
// list shows: a text has no bound of its own.
inline constexpr size_t kListText = 200;
// `s` cut to kListText characters on a character boundary.
std::string listCut(std::string_view s);

}  // namespace brinmar
