#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "pdf/content.h"  // textLines and readingOrder, which read no PDF object
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// Bidirectional classes as far as reading order needs them.
enum class Dir { L, R, Mark, N };
Dir dirOf(char32_t c) {
  if ((c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6) ||
      (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
      (c >= 0x06D6 && c <= 0x06ED && c != 0x06DD && c != 0x06DE && c != 0x06E5 && c != 0x06E6 &&
       c != 0x06E9) ||
      c == 0xFB1E || (c >= 0xFE20 && c <= 0xFE2F))
    return Dir::Mark;
  if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return Dir::L;  // digits
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return Dir::R;
  if (isLetter(c) || isDecimalDigit(c)) return Dir::L;
  return Dir::N;
}

char32_t mirrored(char32_t c) {
  switch (c) {
    case '(':
      return ')';
    case ')':
      return '(';
    case '[':
      return ']';
    case ']':
      return '[';
    case '{':
      return '}';
    case '}':
      return '{';
    case '<':
      return '>';
    case '>':
      return '<';
    default:
      return c;
  }
}

// Whether a text may hold right-to-left letters: U+0590 and above start at byte D6.
bool mayHoldRTL(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return uint8_t(c) >= 0xD6; });
}

}  // namespace

std::string readingOrder(std::string_view visual) {
  if (!mayHoldRTL(visual)) return std::string(visual);
  // Clusters: a character with the marks that follow it.
  struct Cluster {
    std::u32string s;
    Dir d;
  };
  std::vector<Cluster> cs;
  int rtl = 0, ltr = 0;
  for (size_t i = 0; i < visual.size();) {
    const char32_t c = nextRune(visual, i);
    const Dir d = dirOf(c);
    if (d == Dir::Mark && !cs.empty()) {
      cs.back().s += c;
      continue;
    }
    cs.push_back({std::u32string(1, c), d == Dir::Mark ? Dir::R : d});
    rtl += cs.back().d == Dir::R;
    ltr += cs.back().d == Dir::L && isLetter(c);  // digits lean no way
  }
  if (rtl == 0) return std::string(visual);
  // Reverses the clusters of each stretch of `dir` (with what lies between two of them), or of
  // everything and then back those of the other direction.
  auto reverseStretches = [&](Dir dir) {
    for (size_t i = 0; i < cs.size();) {
      if (cs[i].d != dir) {
        ++i;
        continue;
      }
      size_t end = i + 1, last = i;
      for (; end < cs.size() && (cs[end].d == dir || cs[end].d == Dir::N); ++end)
        if (cs[end].d == dir) last = end;
      std::reverse(cs.begin() + std::ptrdiff_t(i), cs.begin() + std::ptrdiff_t(last) + 1);
      i = last + 1;
    }
  };
  const bool rtlLine = rtl >= ltr;
  if (rtlLine) {
    std::reverse(cs.begin(), cs.end());
    reverseStretches(Dir::L);
  } else {
    reverseStretches(Dir::R);
  }
  std::string out;
  for (size_t k = 0; k < cs.size(); ++k) {
    // A bracket between right-to-left letters was drawn mirrored.
    const bool inRTL = rtlLine ? cs[k].d != Dir::L : cs[k].d == Dir::R;
    for (char32_t c : cs[k].s) appendRune(out, inRTL && cs[k].d == Dir::N ? mirrored(c) : c);
  }
  return out;
}

std::vector<pLine> textLines(const std::vector<pText>& items) {
  std::vector<pText> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(), [](const pText& a, const pText& b) {
    if (std::abs(a.Y - b.Y) > 1.5) return a.Y > b.Y;
    return a.X < b.X;
  });
  // An item joins the first line made whose baseline is within max(1.5, 0.3 × the smaller
  // size) of its own. Lines are found by baseline in an ordered index: only those within
  // max(1.5, 0.3 × the item's size) can take it. Lines of a baseline or size that is no
  // finite number are tried one by one.
  std::vector<pLine> lines;
  std::multimap<double, size_t> byY;
  std::vector<size_t> odd;
  auto takes = [](const pLine& l, const pText& t) {
    return std::abs(l.Y - t.Y) <= std::max(1.5, 0.3 * std::min(l.Size, t.Size));
  };
  for (pText& t : sorted) {
    size_t home = lines.size();
    const double reach = std::max(1.5, 0.3 * t.Size);
    if (finite(t.Y) && finite(t.Size)) {
      const double slack = 1e-9 * (std::abs(t.Y) + reach + 1);
      for (auto it = byY.lower_bound(t.Y - reach - slack),
                end = byY.upper_bound(t.Y + reach + slack);
           it != end; ++it)
        if (it->second < home && takes(lines[it->second], t)) home = it->second;
    } else {
      for (size_t k = 0; k < lines.size() && k < home; ++k)
        if (takes(lines[k], t)) home = k;
    }
    for (size_t k : odd)
      if (k < home && takes(lines[k], t)) home = k;
    if (home == lines.size()) {
      lines.push_back(pLine{t.Y, t.Size, {}});
      if (finite(t.Y) && finite(t.Size)) {
        byY.emplace(t.Y, home);
      } else {
        odd.push_back(home);
      }
    }
    lines[home].Items.push_back(std::move(t));
  }
  for (pLine& l : lines) {
    std::sort(l.Items.begin(), l.Items.end(),
              [](const pText& a, const pText& b) { return a.X < b.X; });
    std::vector<pText> runs;
    for (pText& t : l.Items) {
      if (!runs.empty()) {
        pText& r = runs.back();
        const double gap = t.X - (r.X + r.W);
        if (gap < 0.9 * t.Size && gap > -t.Size) {
          if (gap > 0.15 * t.Size && !r.S.ends_with(' ') && !t.S.starts_with(' ')) r.S += ' ';
          r.S += t.S;
          r.W = t.X + t.W - r.X;
          continue;
        }
      }
      runs.push_back(std::move(t));
    }
    for (pText& r : runs)
      if (mayHoldRTL(r.S)) r.S = readingOrder(r.S);
    l.Items = std::move(runs);
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const pLine& a, const pLine& b) { return a.Y > b.Y; });
  return lines;
}

}  // namespace brinmar::docs
