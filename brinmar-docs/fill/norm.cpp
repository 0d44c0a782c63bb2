/*
 * Reduces label text to a short list of canonical words and scores how closely two such lists
 * agree. The rewriting is a fixed chain of steps, each relying on what the one before left behind.
 * Lookups go first to a map owned by the calling thread, then to a process-wide map under a mutex;
 * a miss in both runs the chain with no lock held. Scoring works on finished lists: words are
 * compared with some tolerance, and the weight of the matches is set against that of both lists.
 */
#include "fill/norm.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "fill/vocab.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// The blank after the number is required, so "1.2 name" loses "1.2 " while "2nd officer" stays
// whole. A bare number counts too: a label starting "10 ports" goes on as "ports".
const Regex& numPrefixRe() {
  static const Regex re(
      R"(^\s*(?:(?:q|part|section|item|sec)\s*)?(?:\(?\d{1,2}(?:\.\d{1,2}){0,3}[.)]?|\(?[a-z][.)]|\([a-z]\)|\(?[ivx]{1,4}[.)])\s+)");
  return re;
}

// Apostrophe look-alikes, the no-break space and dashes in their plain forms.
std::string plainPunct(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const char32_t c = nextRune(s, i);
    switch (c) {
      case U'\u2019':
      case U'`':
      case U'\u00b4':
        out += '\'';
        break;
      case U'\u00a0':
        out += ' ';
        break;
      case U'\u2010':
      case U'\u2013':
      case U'\u2014':
        out += '-';
        break;
      default:
        appendRune(out, c);
    }
  }
  return out;
}

// Letters and digits kept, everything else a blank; Han runs cut off from their neighbours;
// blanks collapsed, one blank at each end.
std::string wordsOnly(std::string_view s) {
  std::string out = " ";
  bool prevHan = false;
  auto blank = [&out] {
    if (out.back() != ' ') out += ' ';
  };
  for (size_t i = 0; i < s.size();) {
    const char32_t c = nextRune(s, i);
    const bool han = isHan(c);
    if (han) {
      if (!prevHan) blank();
      appendRune(out, c);
    } else if (isLetter(c) || isDecimalDigit(c)) {
      if (prevHan) blank();
      appendRune(out, c);
    } else {
      blank();
    }
    prevHan = han;
  }
  blank();
  return out;
}

// is_transparent here and std::equal_to<> in the maps together let find take a string_view;
// without either, a lookup would have to build a std::string first.
struct StrHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct NormCache {
  std::mutex normMu;
  std::unordered_map<std::string, std::shared_ptr<const Tokens>, StrHash, std::equal_to<>> map;
};

NormCache& normCache() {
  static NormCache c;
  return c;
}

constexpr size_t kCacheLimit = 50000;

}  // namespace

void dropNormCache() {
  NormCache& c = normCache();
  // Lists already handed out outlive this, since their holders share ownership.
  if (std::unique_lock lock(c.normMu, std::try_to_lock); lock.owns_lock()) c.map = {};
}

std::string stripAccents(std::string_view s) {
  // ASCII has no marks to strip and is its own normal form.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(s);
  const std::string d = nfd(s);
  std::string kept;
  kept.reserve(d.size());
  for (size_t i = 0; i < d.size();) {
    const char32_t c = nextRune(d, i);
    // "ё" comes apart into "е" and a mark, so both spellings end as the same token.
    if (c >= 0x80 && isNonspacingMark(c)) continue;
    appendRune(kept, c);
  }
  return nfc(kept);
}

std::string singular(std::string_view w) {
  if (w.size() > 4 && w.ends_with("ies")) return std::string(w.substr(0, w.size() - 3)) + "y";
  if (w.size() > 3 && w.ends_with("s") && !w.ends_with("ss") && !w.ends_with("us") &&
      !w.ends_with("is"))
    return std::string(w.substr(0, w.size() - 1));
  return std::string(w);
}

// The number prefix has to go while its dots and brackets still stand, and the phrase rules expect
// words set between single blanks. "1. a) Flag" is lowered, loses "1. " in the first pass and "a)
// " in the second, becomes " flag " and yields the one token "flag".
Tokens normTokensRaw(std::string_view label) {
  std::string s = plainPunct(toLower(label));
  // Most rules match nothing: each is looked for before the text is rebuilt.
  auto apply = [&s](const std::vector<ReRepl>& rules, const Regex& any) {
    // The combined pattern must match wherever one of the rules would; a rule it does not cover
    // never runs.
    if (!any.search(s)) return;
    for (const ReRepl& r : rules) {
      if (r.re.search(s)) s = r.re.replaceAll(s, r.repl);
    }
  };
  apply(abbrRepl(), abbrAny());
  s = stripAccents(s);
  s = std::string(trimSpace(s));
  for (int pass = 0; pass < 2; ++pass) {
    if (auto m = numPrefixRe().find(s)) s.erase(0, m->end());
  }
  s = wordsOnly(s);
  apply(phraseRepl(), phraseAny());

  const auto& alias = tokAlias();
  const auto& stops = stopWords();
  Tokens out;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find(' ', start);
    if (end == std::string::npos) end = s.size();
    std::string w = s.substr(start, end - start);
    start = end + 1;
    if (w.empty()) continue;
    if (auto it = alias.find(w); it != alias.end()) w = it->second;
    if (w.empty() || stops.count(w)) continue;
    // The alias table is asked again because a plural may be listed only under its singular. In
    // either lookup an alias to the empty string drops the word.
    w = singular(w);
    if (auto it = alias.find(w); it != alias.end()) {
      if (it->second.empty()) continue;
      w = it->second;
    }
    if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(std::move(w));
  }
  return out;
}

namespace {

std::shared_ptr<const Tokens> sharedTokens(std::string_view label) {
  NormCache& c = normCache();
  {
    std::lock_guard lock(c.normMu);
    if (auto it = c.map.find(label); it != c.map.end()) return it->second;
  }
  // Worked out between the two locks, so a slow label holds up no other thread. Two threads may
  // compute the same label at once; the later store replaces the earlier, and each keeps the list
  // it made.
  auto toks = std::make_shared<const Tokens>(normTokensRaw(label));
  std::lock_guard lock(c.normMu);
  // Tested before the insert, so the map can reach 50,001 entries before it starts over.
  if (c.map.size() > kCacheLimit) c.map = {};
  c.map.insert_or_assign(std::string(label), toks);
  return toks;
}

// The calling thread's own front of the shared cache, so that labels it has seen take no lock.
using FrontCache =
    std::unordered_map<std::string, std::shared_ptr<const Tokens>, StrHash, std::equal_to<>>;
constexpr size_t kFrontLimit = 4096;

// The reference points into this thread's map. Growth does not move the elements of an
// unordered_map, so it dies only when the map is emptied at its limit or the thread ends.
const std::shared_ptr<const Tokens>& frontTokens(std::string_view label) {
  thread_local FrontCache front;
  if (auto it = front.find(label); it != front.end()) return it->second;
  if (front.size() > kFrontLimit) front = {};
  return front.emplace(std::string(label), sharedTokens(label)).first->second;
}

}  // namespace

std::shared_ptr<const Tokens> normTokens(std::string_view label) { return frontTokens(label); }

const Tokens& normTokensRef(std::string_view label) { return *frontTokens(label); }

std::string normKey(std::string_view label) { return joined(normTokensRef(label), " "); }

bool lev1(std::string_view a, std::string_view b) {
  const size_t la = runeCount(a), lb = runeCount(b);
  if (la > lb + 1 || lb > la + 1) return false;
  size_t i = 0, j = 0;
  size_t edits = 0;
  while (i < a.size() && j < b.size()) {
    size_t ni = i, nj = j;
    const char32_t ca = nextRune(a, ni), cb = nextRune(b, nj);
    if (ca == cb) {
      i = ni;
      j = nj;
      continue;
    }
    if (++edits > 1) return false;
    // With equal lengths both sides step on, which is a replacement; otherwise only the longer
    // side does, which skips its extra character.
    if (la >= lb) i = ni;
    if (lb >= la) j = nj;
  }
  // Characters left over count as edits: "draft" against "drafts" ends the loop with none and one
  // "s" to spare, so the sum is 1.
  return edits + runeCount(a.substr(i)) + runeCount(b.substr(j)) < 2;
}

bool tokMatch(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Sizes are bytes, so five Latin letters or three Cyrillic ones are long enough.
  if (a.size() > 4 && b.size() > 4 && lev1(a, b)) return true;
  if (a.empty() || b.empty()) return false;
  size_t i = 0, j = 0;
  if (!isHan(nextRune(a, i)) || !isHan(nextRune(b, j))) return false;
  if (runeCount(a) < 2 || runeCount(b) < 2) return false;
  return a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos;
}

double tokenWeight(std::string_view t) {
  const auto& w = tokWeight();
  if (auto it = w.find(std::string(t)); it != w.end()) return it->second;
  return runeCount(t) <= 2 ? 0.8 : 1.0;
}

// Only the weights of a's tokens are added to the hits, so swapping the lists can change the score
// when near matches weigh differently.
double scoreToksW(const Tokens& a, const double* wa, double sumA, const Tokens& b, double sumB) {
  if (a.empty() || b.empty()) return 0;
  double hit = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (const std::string& t : b) {
      if (tokMatch(a[i], t)) {
        hit += wa[i];
        // A token of a counts once, however many tokens of b it matches.
        break;
      }
    }
  }
  const double s = 2 * hit / (sumA + sumB);
  if (s > 0.999 && a.size() == b.size()) return a == b ? 1.0 : 0.99;
  // Several tokens of a may match the same one of b and push the ratio over 1: {"draft", "drafts"}
  // against {"draft"}, at weight 1 each, gives 2 × 2 / 3, which is cut to 0.995.
  return std::min(s, 0.995);
}

double scoreToks(const Tokens& a, const Tokens& b) {
  std::vector<double> wa;
  double sa = 0, sb = 0;
  for (const std::string& t : a) sa += wa.emplace_back(tokenWeight(t));
  for (const std::string& t : b) sb += tokenWeight(t);
  return scoreToksW(a, wa.data(), sa, b, sb);
}

}  // namespace brinmar::docs
