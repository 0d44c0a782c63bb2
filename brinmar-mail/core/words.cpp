#include "core/words.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "platform/text.h"

namespace brinmar {
namespace {

// The code point at s[i] when it is a valid UTF-8 sequence, with its length; else 0 bytes.
std::pair<char32_t, size_t> validRune(std::string_view s, size_t i) {
  size_t j = i;
  const char32_t c = nextRune(s, j);
  const size_t n = j - i;
  if (c == 0xFFFD && n != 3) return {0, 0};
  return {c, n};
}

size_t utf8Len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

std::vector<RulePattern>& rules() {
  static std::vector<RulePattern> all;
  return all;
}

}  // namespace

void registerRule(RulePattern p) { rules().push_back(p); }
const std::vector<RulePattern>& rulePatterns() { return rules(); }

RuleRegex::RuleRegex(std::string_view name, std::string_view pattern, uint32_t flags)
    : Regex(pattern, flags) {
  registerRule({name, pattern, flags, this});
}

std::string lowerKeep(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += (b >= 'A' && b <= 'Z') ? char(b + 32) : char(b);
      ++i;
      continue;
    }
    const auto [c, n] = validRune(s, i);
    if (n == 0) {
      out += s[i++];
      continue;
    }
    const char32_t l = char32_t(u_tolower(UChar32(c)));
    if (l != c && utf8Len(l) == n)
      appendRune(out, l);
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string collapseSpace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending = false;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (isUnicodeSpace(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out.append(s.substr(at, i - at));
  }
  return out;
}

std::string snippet(std::string_view text, size_t limit) {
  std::string s = collapseSpace(text);
  if (runeCount(s) <= limit) return s;
  return std::string(firstRunes(s, limit)) + "…";
}

namespace {

bool isCont(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character that ends at `pos` (invalid bytes count one each).
size_t runeStartBefore(std::string_view s, size_t pos) {
  size_t i = pos - 1;
  while (i > 0 && pos - i < 4 && isCont(s[i])) --i;
  size_t j = i;
  (void)nextRune(s, j);
  return j == pos ? i : pos - 1;
}

// The last n characters of s.
std::string_view lastRunes(std::string_view s, size_t n) {
  size_t i = s.size();
  for (; n > 0 && i > 0; --n) i = runeStartBefore(s, i);
  return s.substr(i);
}

bool spaceBefore(std::string_view s, size_t pos) {
  size_t j = runeStartBefore(s, pos);
  return isUnicodeSpace(nextRune(s, j));
}

}  // namespace

Snip snippetHL(std::string_view text, long start, long end, size_t limit) {
  if (start < 0 || end > long(text.size()) || end < start) return {snippet(text, limit), 0, 0};
  std::string pre = collapseSpace(text.substr(0, size_t(start)));
  const std::string mid = collapseSpace(text.substr(size_t(start), size_t(end - start)));
  std::string post = collapseSpace(text.substr(size_t(end)));
  const long midN = long(runeCount(mid));
  const long room = std::max<long>(long(limit) - midN, 20);
  const long preBudget = room / 3;
  if (long(runeCount(pre)) > preBudget) {
    std::string_view kept = lastRunes(pre, size_t(preBudget));
    while (!kept.empty() && kept[0] == ' ') kept.remove_prefix(1);
    if (const size_t sp = kept.find(' '); sp != std::string_view::npos && sp < 20)
      kept.remove_prefix(sp + 1);
    pre = "…" + std::string(kept);
  }
  const long postBudget = std::max<long>(long(limit) - long(runeCount(pre)) - midN, 10);
  if (long(runeCount(post)) > postBudget)
    post = std::string(firstRunes(post, size_t(postBudget))) + "…";
  if (!pre.empty() && start > 0 && spaceBefore(text, size_t(start))) pre += ' ';
  if (!post.empty() && size_t(end) < text.size()) {
    size_t j = size_t(end);
    if (isUnicodeSpace(nextRune(text, j))) post = " " + post;
  }
  const int preN = int(runeCount(pre));
  return {pre + mid + post, preN, preN + int(midN)};
}

std::string titleWords(std::string_view s) {
  const std::string low = toLower(s);
  std::string out;
  const std::string words = collapseSpace(low);
  bool start = true;
  for (size_t i = 0; i < words.size();) {
    const size_t at = i;
    const char32_t c = nextRune(words, i);
    if (c == ' ') {
      out += ' ';
      start = true;
      continue;
    }
    if (start) {
      out += toUpper(std::string_view(words).substr(at, i - at));
      start = false;
    } else {
      out.append(words, at, i - at);
    }
  }
  return out;
}

std::string listCut(std::string_view s) { return std::string(firstRunes(s, kListText)); }

}  // namespace brinmar
