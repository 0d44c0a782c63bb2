// Hybrid search of the document index: the question's embedding against the 8-bit vectors and
// BM25 over crude stems of its words, fused by reciprocal rank, two passages per document.

#include <string.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "lai/lai.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// How many passages each of the two rankings may contribute, so at most 100 different ones are
// fused.
constexpr size_t kTop = 50;
// Put before the question for its embedding only; the word search gets the bare question.
constexpr std::string_view kInstruct =
    "Instruct: Given a question from a ship's officer, retrieve the passage of the ship's "
    "documents that answers it\nQuery: ";

// Compared with whole lower-case words before they are stemmed. Built once, at the first call.
const std::set<std::string, std::less<>>& stopWords() {
  static const std::set<std::string, std::less<>> words = [] {
    std::set<std::string, std::less<>> out;
    std::istringstream in(
        "the and for are with what when where which who how does did can this that from have "
        "has was were will shall should is it of in on to at by or an be as do if no not any all "
        "our your their its there than then them they you we me my "
        "что как где когда какой какая какие какое кто это для при или его она они мне нас вас "
        "все уже ещё еще есть был была были надо нужно можно ли по на из за от до про над под "
        "без так там тут вот");
    for (std::string w; in >> w;) out.insert(w);
    return out;
  }();
  return words;
}

// Non-overlapping occurrences of a non-empty term.
size_t occurrences(std::string_view text, std::string_view term) {
  size_t n = 0;
  // An empty term would match without moving `p` forward, and the loop would not end.
  if (term.empty()) return 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (size_t(end - p) >= term.size()) {
    const void* hit = ::memmem(p, size_t(end - p), term.data(), term.size());
    if (!hit) break;
    n++;
    // Going on after the whole hit makes "aa" count twice in "aaaa", not three times. Hits inside
    // longer words count too, which is what lets a stem find its inflected forms.
    p = static_cast<const char*>(hit) + term.size();
  }
  return n;
}

// The 8-bit components times the question's over the shorter length, in single precision; eight
// running sums, so that the loop runs in vector registers.
float dot(const std::vector<int8_t>& q, const std::vector<float>& v) {
  // With 19 components, two blocks of eight go through `acc` and the last three through the tail
  // loop.
  const size_t n = std::min(q.size(), v.size());
  float acc[8] = {};
  size_t j = 0;
  for (; j + 8 <= n; j += 8)
    for (size_t k = 0; k < 8; k++) acc[k] += float(q[j + k]) * v[j + k];
  float s = 0;
  for (; j < n; j++) s += float(q[j]) * v[j];
  for (float a : acc) s += a;
  return s;
}

}  // namespace

// Turns a question into search stems: lower case, words of two or more letters or digits, no stop
// words, each word once, in the order of the question.
std::vector<std::string> laiTerms(std::string_view question) {
  static const Regex word(R"([\p{L}\p{N}]{2,})");
  std::vector<std::string> out;
  std::set<std::string, std::less<>> taken;
  const std::string low = toLower(fixUTF8(question));
  for (const Match& m : word.findAll(low)) {
    std::string w(m[0]);
    // Repeats are dropped by whole word, before stemming: "valve" and "valves" both stay, and both
    // become "valv".
    if (stopWords().contains(w) || !taken.insert(w).second) continue;
    // Lengths are counted in characters, not bytes, so that a Cyrillic word is not cut inside a
    // letter. "ballast" (7) becomes "balla", "pumps" (5) becomes "pump", and "oil" stays.
    const size_t n = runeCount(w);
    if (n > 5)
      w = std::string(firstRunes(w, n - 2));
    else if (n == 5)
      w = std::string(firstRunes(w, 4));
    out.push_back(std::move(w));
  }
  return out;
}

// Gives one BM25 score per passage, in index order; 0 means that no term occurs in it.
std::vector<double> laiWordScores(const laiIndex& ix, const std::vector<std::string>& terms) {
  // Passages that entered through the index carry their search text; others get it made here.
  std::vector<std::string> made;
  // These views point into `made` and the index. `made` has to be complete before the first view
  // is taken, since a growing vector moves its strings.
  std::vector<std::string_view> texts;
  texts.reserve(ix.chunks.size());
  for (const laiChunk& c : ix.chunks)
    if (c.low.empty()) made.push_back(laiSearchText(ix, c));
  size_t next = 0;
  for (const laiChunk& c : ix.chunks) texts.push_back(c.low.empty() ? made[next++] : c.low);
  // One count per term and passage: the document frequencies and the scores come from it.
  const size_t n = texts.size();
  // One flat table, a row per term: with 10 passages, term 2 in passage 4 is at 24.
  std::vector<uint32_t> count(terms.size() * n, 0);
  std::vector<double> idf;
  for (size_t t = 0; t < terms.size(); t++) {
    size_t df = 0;
    for (size_t i = 0; i < n; i++) {
      count[t * n + i] = uint32_t(occurrences(texts[i], terms[t]));
      df += count[t * n + i] > 0;
    }
    // The 1 inside the logarithm keeps the weight positive even for a term found everywhere: with
    // 10 of 10 passages it is about 0.05, with 1 of 10 about 1.99.
    idf.push_back(std::log((double(n) - double(df) + 0.5) / (double(df) + 0.5) + 1));
  }
  std::vector<double> out(n, 0);
  for (size_t i = 0; i < n; i++) {
    const double L = double(texts[i].size());
    for (size_t t = 0; t < terms.size(); t++) {
      const double c = count[t * n + i];
      // The length is in bytes and is measured against a fixed 700, not the index's average. At
      // 700 bytes one hit gives exactly the term's weight and three hits about 1.57 times it; at
      // 1400 bytes one hit gives about 0.71.
      if (c > 0) out[i] += idf[t] * c * 2.2 / (c + 1.2 * (0.25 + 0.75 * L / 700));
    }
  }
  return out;
}

// Returns at most `k` hits, best first. An empty `qv` leaves the words to decide alone.
std::vector<laiHit> laiRank(const laiIndex& ix, std::string_view question,
                            const std::vector<float>& qv, size_t k) {
  std::map<int, double> fused;
  if (!qv.empty()) {
    std::vector<std::pair<float, int>> by;
    for (size_t i = 0; i < ix.chunks.size(); i++) {
      const std::vector<int8_t>& q = ix.chunks[i].q;
      // A passage without a vector takes no part in this ranking but can still be found by its
      // words.
      if (q.empty()) continue;
      by.emplace_back(dot(q, qv), int(i));
    }
    std::stable_sort(by.begin(), by.end(), [](auto& x, auto& y) { return x.first > y.first; });
    // Only the place counts, not the size of the product, so the two rankings need no common
    // scale. The first place gives 1/60.
    for (size_t r = 0; r < by.size() && r < kTop; r++) fused[by[r].second] += 1.0 / double(r + 60);
  }
  const std::vector<std::string> terms = laiTerms(question);
  if (!terms.empty() && !ix.chunks.empty()) {
    const std::vector<double> scores = laiWordScores(ix, terms);
    std::vector<std::pair<double, int>> by;
    for (size_t i = 0; i < scores.size(); i++)
      if (scores[i] > 0) by.emplace_back(scores[i], int(i));
    std::stable_sort(by.begin(), by.end(), [](auto& x, auto& y) { return x.first > y.first; });
    // Next to a vector ranking the words weigh less: their first place, 0.8/60, equals the
    // sixteenth by vector, 1/75.
    const double w = qv.empty() ? 1.0 : 0.8;
    for (size_t r = 0; r < by.size() && r < kTop; r++) fused[by[r].second] += w / double(r + 60);
  }
  std::vector<laiHit> order;
  for (const auto& [id, score] : fused) order.push_back({id, score});
  // `fused` is ordered by passage number, so with a stable sort equal scores keep the order of the
  // index.
  std::stable_sort(order.begin(), order.end(),
                   [](const laiHit& x, const laiHit& y) { return x.score > y.score; });
  std::vector<laiHit> out;
  std::map<int32_t, int> perDoc;
  for (const laiHit& h : order) {
    if (out.size() >= k) break;
    // A third passage of the same document is passed over and the next candidate tried, so the
    // result can be shorter than `k`.
    if (perDoc[ix.chunks[size_t(h.id)].doc]++ >= 2) continue;
    out.push_back(h);
  }
  return out;
}

// Calls `use` exactly once with the index and the hits. Both references are good only during that
// call, so it must copy what it wants to keep.
void lai::searchWith(const laiCtx& ctx, std::string_view question, size_t k,
                     const std::function<void(const laiIndex&, const std::vector<laiHit>&)>& use) {
  // The index lock is held just long enough to read these two facts, then released: the embedding
  // may have to start a server first.
  bool any = false, vectors = false;
  {
    std::lock_guard lock(idxMu);
    const laiIndex& ix = load();
    any = !ix.chunks.empty();
    vectors = std::any_of(ix.chunks.begin(), ix.chunks.end(),
                          [](const laiChunk& c) { return !c.q.empty(); });
  }
  if (!any) {
    const laiIndex empty;
    return use(empty, {});
  }
  std::vector<float> qv;
  // A failed or cancelled embedding is not reported; `qv` stays empty and the search goes on by
  // words alone.
  if (vectors)
    if (auto v = embed(ctx, {std::string(kInstruct) + std::string(question)}); v && !v->empty())
      qv = std::move((*v)[0]);
  std::lock_guard lock(idxMu);
  // The index may have changed while the lock was free, so it is fetched again, and ranking and
  // `use` see the same state under one lock.
  const laiIndex& ix = load();
  use(ix, laiRank(ix, question, qv, k));
}

// The hits hold passage numbers of the index as it was during the search; a caller that also needs
// the passages themselves should use `searchWith`.
std::vector<laiHit> lai::laiSearch(const laiCtx& ctx, std::string_view question, size_t k) {
  std::vector<laiHit> out;
  searchWith(ctx, question, k, [&](const laiIndex&, const std::vector<laiHit>& h) { out = h; });
  return out;
}

}  // namespace brinmar
