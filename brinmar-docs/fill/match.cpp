#include "fill/match.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "fill/norm.h"
#include "fill/vocab.h"
#include "platform/parallel.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

struct SynEntry {
  std::string key;
  std::shared_ptr<const Tokens> toks;
  double wsum = 0;
  std::string norm;
  std::string src;
  std::string ctx;
  std::string paddedCtx;  // " ctx " for the whole-word test
};

// The distinct tokens of the main entries, so that a label's tokens are compared with each
// dictionary token once per label rather than once per phrase.
struct Vocab {
  std::vector<std::string> toks;
  std::vector<size_t> runes;
  std::vector<char> hanFirst;
  std::unordered_map<std::string, int> idOf;
  // The only tokens a label token can match other than itself: those of more than four
  // bytes by their rune count (one edit apart), and those starting with a Han character.
  std::vector<std::vector<int>> longByRunes;
  std::vector<int> hanIds;

  int intern(const std::string& t) {
    auto [it, fresh] = idOf.try_emplace(t, static_cast<int>(toks.size()));
    if (fresh) {
      const int id = it->second;
      const size_t n = runeCount(t);
      toks.push_back(t);
      runes.push_back(n);
      size_t i = 0;
      hanFirst.push_back(!t.empty() && isHan(nextRune(t, i)));
      if (t.size() > 4) {
        if (longByRunes.size() <= n) longByRunes.resize(n + 1);
        longByRunes[n].push_back(id);
      }
      if (hanFirst.back() && n >= 2) hanIds.push_back(id);
    }
    return it->second;
  }
};

// What the scoring loop reads of a main entry, kept small and contiguous.
struct HotEntry {
  uint32_t idsBegin = 0;  // into Dict::flatIds
  uint32_t idsLen = 0;
  uint32_t normSize = 0;
  bool hasCtx = false;
  double wsum = 0;
};

// The vocabulary ids each label token matches, worked out once per token and dictionary
// (emptied beyond 50,000 tokens). Its lock is a leaf.
struct TokMatches {
  std::mutex mu;
  std::unordered_map<std::string, std::vector<int>> ids;
  // Best column of a kind or waste category/measure: "kind\nnormal header" → key, score.
  std::unordered_map<std::string, std::pair<std::string, double>> cols;
};

struct Dict {
  uint64_t serial = 0;  // distinct for every dictionary built in the process
  std::unique_ptr<TokMatches> tokMatches = std::make_unique<TokMatches>();
  std::vector<SynEntry> entries;
  Vocab vocab;
  std::vector<HotEntry> hot;  // one per entry
  std::vector<int> flatIds;
  std::vector<std::vector<uint32_t>> entriesOf;  // vocabulary id → the main entries holding it
  std::vector<uint32_t> keyOf;                   // entry → its key's number among keyCount
  uint32_t keyCount = 0;
  std::vector<std::string> ctxs;  // the main entries' distinct contexts, each as " ctx "
  std::unordered_set<std::string> skip;
  std::unordered_set<std::string> generic;
  std::map<std::string, std::vector<SynEntry>, std::less<>> cols;
  std::vector<SynEntry> wasteCat;
  std::vector<SynEntry> wasteMea;
};

std::shared_ptr<const Dict> buildDict(const std::vector<KeyDef>& custom,
                                      const std::vector<Synonym>& learned);

// What the next dictionary is built from.
struct DictInputs {
  std::vector<KeyDef> custom;
  std::vector<Synonym> learned;
};

struct DictSlot {
  std::mutex buildMu;  // one build at a time; taken before mu
  std::shared_mutex mu;
  std::shared_ptr<const Dict> dict;          // null until built from `inputs`
  std::shared_ptr<const DictInputs> inputs;  // the last installed; null: the built-in one
  std::atomic<uint64_t> gen{0};              // one more with each install
  // The built-in dictionary warmDict is building; empty once it is done.
  std::shared_future<std::shared_ptr<const Dict>> warm;
};

DictSlot& dictSlot() {
  static DictSlot slot;
  return slot;
}

// Whether `in` gives the built-in dictionary: no inputs, or neither custom keys nor synonyms.
bool builtIn(const std::shared_ptr<const DictInputs>& in) {
  return !in || (in->custom.empty() && in->learned.empty());
}

// The installed index, built on first use after each install; the snapshot stays valid while
// an install swaps in new inputs. Until the module installs its own it is the built-in
// dictionary, so matching never depends on that.
std::shared_ptr<const Dict> currentDict() {
  DictSlot& s = dictSlot();
  {
    std::shared_lock lock(s.mu);
    if (s.dict) return s.dict;
  }
  std::lock_guard build(s.buildMu);
  std::shared_ptr<const DictInputs> in;
  std::shared_future<std::shared_ptr<const Dict>> warm;
  {
    std::shared_lock lock(s.mu);
    if (s.dict) return s.dict;
    in = s.inputs;
    warm = s.warm;
  }
  std::shared_ptr<const Dict> fresh = builtIn(in) && warm.valid() ? warm.get()
                                      : in ? buildDict(in->custom, in->learned)
                                           : buildDict({}, {});
  std::unique_lock lock(s.mu);
  // Else installed again meanwhile: the next call builds.
  if (s.inputs == in || (builtIn(in) && builtIn(s.inputs))) s.dict = fresh;
  return fresh;
}

// currentDict as the calling thread last took it, taken again after each install: matches
// on many threads share no lock.
const std::shared_ptr<const Dict>& dictHere() {
  DictSlot& s = dictSlot();
  thread_local std::shared_ptr<const Dict> dict;
  thread_local uint64_t seen = 0;
  const uint64_t gen = s.gen.load(std::memory_order_acquire);
  if (!dict || seen != gen) {
    dict = currentDict();
    seen = gen;  // an install meanwhile changed gen: the next call takes the dictionary again
  }
  return dict;
}

// An entry for a phrase; nullopt when the phrase has no tokens.
std::optional<SynEntry> makeEntry(std::string_view key, std::string_view phrase,
                                  std::string_view src, std::string_view ctx) {
  auto toks = normTokens(phrase);
  if (toks->empty()) return std::nullopt;
  SynEntry e{.key = std::string(key),
             .toks = toks,
             .norm = joined(*toks, " "),
             .src = std::string(src),
             .ctx = std::string(ctx)};
  for (const std::string& t : *toks) e.wsum += tokenWeight(t);
  if (!e.ctx.empty()) e.paddedCtx = " " + e.ctx + " ";
  return e;
}

struct Builder {
  Dict d;
  std::unordered_map<std::string, std::vector<size_t>> byNorm;
  std::unordered_map<std::string, uint32_t> keyNo;
  std::unordered_set<std::string> ctxSeen;

  void add(std::string_view key, std::string_view phrase, std::string_view src,
           std::string_view ctx) {
    auto e = makeEntry(key, phrase, src, ctx);
    if (!e) return;
    auto& at = byNorm[e->norm];
    for (size_t i : at) {
      if (d.entries[i].key == e->key && d.entries[i].ctx == e->ctx) return;
    }
    at.push_back(d.entries.size());
    HotEntry h{.idsBegin = static_cast<uint32_t>(d.flatIds.size()),
               .idsLen = static_cast<uint32_t>(e->toks->size()),
               .normSize = static_cast<uint32_t>(e->norm.size()),
               .hasCtx = !e->ctx.empty(),
               .wsum = e->wsum};
    for (const std::string& t : *e->toks) {
      const int id = d.vocab.intern(t);
      d.flatIds.push_back(id);
      if (d.entriesOf.size() <= size_t(id)) d.entriesOf.resize(id + 1);
      d.entriesOf[id].push_back(static_cast<uint32_t>(d.entries.size()));
    }
    d.hot.push_back(h);
    d.keyOf.push_back(keyNo.try_emplace(e->key, d.keyCount).first->second);
    if (d.keyOf.back() == d.keyCount) ++d.keyCount;
    if (!e->ctx.empty() && ctxSeen.insert(e->ctx).second) d.ctxs.push_back(e->paddedCtx);
    d.entries.push_back(std::move(*e));
  }
};

void addKey(Builder& b, const KeyDef& d) {
  const bool waste = d.key.starts_with("waste.");
  if (!d.custom && d.freq == 0 && d.syn.empty() && d.key != "vessel.email_generic" && !waste)
    return;
  const std::string_view src = d.custom ? "custom" : "dict";
  for (const std::string& s : d.syn) b.add(d.key, s, src, d.ctx);
  if (!waste && !d.key.starts_with("cert.") && !d.custom) b.add(d.key, d.en, "dict", "");
}

std::vector<double> weightsOf(const Tokens& toks, double& sum) {
  std::vector<double> w;
  w.reserve(toks.size());
  sum = 0;
  for (const std::string& t : toks) sum += w.emplace_back(tokenWeight(t));
  return w;
}

bool contains(const Tokens& toks, std::string_view t) {
  return std::find(toks.begin(), toks.end(), t) != toks.end();
}

// The best of the entries for the label; remembered per dictionary under tag and the label's
// normal form.
KeyScore matchWaste(std::string_view label, const Dict& d, const std::vector<SynEntry>& entries,
                    std::string_view tag) {
  auto toks = normTokens(label);
  if (toks->empty()) return {};
  const std::string norm = joined(*toks, " ");
  TokMatches& cache = *d.tokMatches;
  const std::string memo = std::string(tag) + "\n" + norm;
  {
    std::lock_guard lock(cache.mu);
    if (auto m = cache.cols.find(memo); m != cache.cols.end())
      return {m->second.first, m->second.second};
  }
  double sum = 0;
  const std::vector<double> w = weightsOf(*toks, sum);
  KeyScore best;
  for (const SynEntry& e : entries) {
    double s = e.norm == norm ? 1.0 : scoreToksW(*toks, w.data(), sum, *e.toks, e.wsum);
    if (s < 1 && e.toks->size() <= 2 && toks->size() <= e.toks->size() + 2 &&
        std::all_of(e.toks->begin(), e.toks->end(),
                    [&](const std::string& t) { return contains(*toks, t); }))
      s = std::max(s, 0.93);
    if (s > best.score) best = {e.key, s};
  }
  std::lock_guard lock(cache.mu);
  if (cache.cols.size() > 50'000) cache.cols.clear();
  cache.cols.emplace(memo, std::pair{best.key, best.score});
  return best;
}

const Regex& fillReturnRe() {
  static const Regex re(
      R"((?i)^\W*(pls|please|kindly)\b.{0,30}\b(fill|complete)\b.{0,30}\b(return|send|revert)\b|\b(fill|complete)\s+(in\s+)?(and|&)\s+(return|send)\b)");
  return re;
}

const Regex& annexRe() {
  static const Regex re(R"((?i)^\s*(marpol\s+)?annex\s+[ivx]+\b)");
  return re;
}

std::shared_ptr<const Dict> buildDict(const std::vector<KeyDef>& custom,
                                      const std::vector<Synonym>& learned) {
  Builder b;
  for (const KeyDef& d : allKeys()) addKey(b, d);
  for (const KeyDef& d : custom) addKey(b, d);
  for (const Synonym& s : learned) {
    if (!s.deleted) b.add(s.key, s.label, "learned", normKey(s.ctx));
  }
  for (const std::string& s : skipLabels()) b.d.skip.insert(normKey(s));
  for (const std::string& s : genericLabels()) b.d.generic.insert(normKey(s));
  for (const TableDef& t : tableDefs()) {
    auto& list = b.d.cols[t.kind];
    for (const KeyDef& c : t.cols) {
      for (const std::string& s : c.syn) {
        if (auto e = makeEntry(c.key, s, "dict", "")) list.push_back(std::move(*e));
      }
      if (auto e = makeEntry(c.key, c.en, "dict", "")) list.push_back(std::move(*e));
    }
  }
  for (const Synonym& s : learned) {
    if (s.deleted || s.key.find('.') == std::string::npos) continue;
    for (const TableDef& t : tableDefs()) {
      for (const KeyDef& c : t.cols) {
        if (c.key != s.key) continue;
        if (auto e = makeEntry(c.key, s.label, "learned", "")) b.d.cols[t.kind].push_back(*e);
      }
    }
  }
  for (const WasteCat& c : wasteCats()) {
    for (const std::string& s : c.syn) {
      if (auto e = makeEntry(c.code, s, "dict", "")) b.d.wasteCat.push_back(std::move(*e));
    }
    if (auto e = makeEntry(c.code, c.en, "dict", "")) b.d.wasteCat.push_back(std::move(*e));
  }
  for (const SubField& m : wasteMeasures()) {
    for (const std::string& s : m.syn) {
      if (auto e = makeEntry(m.name, s, "dict", "")) b.d.wasteMea.push_back(std::move(*e));
    }
    if (auto e = makeEntry(m.name, m.en, "dict", "")) b.d.wasteMea.push_back(std::move(*e));
  }
  b.d.serial = freshSerial();
  // The lists grew by doubling; the dictionary lives as long as its inputs.
  b.d.entries.shrink_to_fit();
  b.d.hot.shrink_to_fit();
  b.d.flatIds.shrink_to_fit();
  b.d.keyOf.shrink_to_fit();
  for (auto& ids : b.d.entriesOf) ids.shrink_to_fit();
  return std::make_shared<const Dict>(std::move(b.d));
}

void install(const std::vector<KeyDef>& custom, const std::vector<Synonym>& learned) {
  auto in = std::make_shared<const DictInputs>(DictInputs{custom, learned});
  DictSlot& s = dictSlot();
  std::unique_lock lock(s.mu);
  // The built-in dictionary again (a reset, a demo): the one built stays.
  const bool same = builtIn(in) && builtIn(s.inputs);
  s.inputs = std::move(in);
  if (same) return;
  s.dict.reset();
  s.gen.fetch_add(1, std::memory_order_release);
}

}  // namespace

namespace {

// lev1 of two ASCII words.
bool lev1Bytes(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() > b.size() + 1) return false;
  size_t i = 0;
  while (i < b.size() && a[i] == b[i]) ++i;
  if (i == b.size()) return true;  // at most one character left over
  // One edit at i: a replacement (equal lengths) or a deletion from the longer word.
  return a.size() == b.size() ? a.substr(i + 1) == b.substr(i + 1) : a.substr(i + 1) == b.substr(i);
}

// tokMatch of a label token against a dictionary token, with the figures of both known.
bool tokMatchVocab(const std::string& a, size_t aRunes, bool aHan, const Vocab& v, int id) {
  const std::string& b = v.toks[id];
  if (a.size() > 4 && b.size() > 4) {
    const size_t br = v.runes[id];
    if (aRunes <= br + 1 && br <= aRunes + 1) {
      const bool ascii = aRunes == a.size() && br == b.size();
      if (ascii ? lev1Bytes(a, b) : lev1(a, b)) return true;
    }
  }
  if (aHan && v.hanFirst[id] && aRunes >= 2 && v.runes[id] >= 2)
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
  return false;
}

// The vocabulary ids that tokMatch pairs with the token.
std::vector<int> matchingIds(const Dict& d, const std::string& t) {
  TokMatches& cache = *d.tokMatches;
  {
    std::lock_guard lock(cache.mu);
    if (auto it = cache.ids.find(t); it != cache.ids.end()) return it->second;
  }
  const Vocab& v = d.vocab;
  std::vector<int> out;
  const auto same = v.idOf.find(t);
  if (same != v.idOf.end()) out.push_back(same->second);
  const size_t runes = runeCount(t);
  size_t at = 0;
  const bool han = !t.empty() && isHan(nextRune(t, at));
  auto test = [&](int id) {
    if ((same == v.idOf.end() || id != same->second) && tokMatchVocab(t, runes, han, v, id))
      out.push_back(id);
  };
  if (t.size() > 4) {  // else only equality and the Han rule apply
    for (size_t n = runes == 0 ? 0 : runes - 1; n <= runes + 1 && n < v.longByRunes.size(); ++n) {
      for (const int id : v.longByRunes[n]) test(id);
    }
  }
  if (han && runes >= 2) {
    for (const int id : v.hanIds) test(id);
  }
  // A token in both lists is found twice; the order of the ids does not matter to the masks.
  std::sort(out.begin() + (same == v.idOf.end() ? 0 : 1), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  std::lock_guard lock(cache.mu);
  if (cache.ids.size() > 50'000) cache.ids.clear();
  cache.ids.emplace(t, out);
  return out;
}

// matchingIds through the calling thread's own copies of its answers for one dictionary, so
// that tokens it has seen take no lock and no copy. Valid until this thread's next call.
const std::vector<int>& matchingIdsHere(const Dict& d, const std::string& t) {
  struct Front {
    uint64_t serial = 0;
    std::unordered_map<std::string, std::vector<int>> ids;
  };
  thread_local Front front;
  if (front.serial != d.serial || front.ids.size() > 50'000) {
    front.ids.clear();
    front.serial = d.serial;
  }
  if (auto it = front.ids.find(t); it != front.ids.end()) return it->second;
  return front.ids.emplace(t, matchingIds(d, t)).first->second;
}

// For every dictionary token, the bits of the tokens of `toks` that match it; `touched`
// gains the ids of the tokens matched.
void matchMasks(const Tokens& toks, const Dict& d, std::vector<uint64_t>& masks,
                std::vector<int>& touched) {
  for (size_t i = 0; i < toks.size(); ++i) {
    for (const int id : matchingIdsHere(d, toks[i])) {
      if (!masks[id]) touched.push_back(id);
      masks[id] |= uint64_t{1} << i;
    }
  }
}

// The token masks of one text, one buffer per thread: all zero between uses, only the entries
// set are cleared again, so a text costs nothing per dictionary token.
struct MaskBuf {
  std::vector<uint64_t> masks;
  std::vector<int> touched;
};

// One use of its thread's buffer, cleared when it ends.
class MaskUse {
 public:
  MaskUse(MaskBuf& b, size_t vocab) : b_(b) {
    if (b.masks.size() < vocab) b.masks.resize(vocab, 0);
  }
  ~MaskUse() {
    for (const int id : b_.touched) b_.masks[id] = 0;
    b_.touched.clear();
  }
  MaskUse(const MaskUse&) = delete;
  MaskUse& operator=(const MaskUse&) = delete;

 private:
  MaskBuf& b_;
};

// The final form of a raw token score (see scoreToks).
double capScore(double s, const Tokens& a, const Tokens& b) {
  if (s > 0.999 && a.size() == b.size()) return a == b ? 1.0 : 0.99;
  return std::min(s, 0.995);
}

// A main entry that some token of a text matches: which tokens (bits) and their weight.
struct EntryHit {
  uint64_t bits = 0;
  double hit = 0;
  double score = 0;  // the text's score as a label, before any context
  uint32_t n = 0;
  bool exact = false;  // the entry's phrase is the text's
};

// A key's best entry so far within one matchLabel.
struct Tally {
  uint32_t n = 0;
  double score = 0;
  std::string_view via;
};

}  // namespace

struct LabelQuery::Data {
  std::string text;
  std::shared_ptr<const Dict> dict;
  std::shared_ptr<const Tokens> toks;
  std::string norm;
  std::string padded;  // " norm " for the whole-word test of a context
  std::vector<double> w;
  double sum = 0;
  // At most 64 tokens: scored through token masks; longer lists phrase by phrase.
  bool fast = false;
  std::vector<int> ids;  // each token's vocabulary id, -1 when it has none
  // fast: the vocabulary ids the tokens match, by id, with the bits of those tokens.
  std::vector<std::pair<int, uint64_t>> masks;
  // fast: the entries that score 0.45 as the label alone, in dictionary order; the others can
  // only rise through a context token they hold.
  std::vector<EntryHit> strong;
  // fast: every entry the tokens touch, in dictionary order, made when first read as a context.
  mutable std::once_flag allOnce;
  mutable std::vector<EntryHit> all;
};

namespace {

// The text's bits in the entry (those of the entry's tokens' masks), its weight and its score
// as a label alone.
EntryHit labelHit(const LabelQuery::Data& q, const Dict& d, uint32_t n, uint64_t bits) {
  const HotEntry& h = d.hot[n];
  const SynEntry& e = d.entries[n];
  EntryHit eh{.bits = bits, .n = n};
  for (size_t i = 0; bits; ++i, bits >>= 1) {
    if (bits & 1) eh.hit += q.w[i];
  }
  eh.exact = h.normSize == q.norm.size() && e.norm == q.norm;
  eh.score = eh.exact ? 1.0 : capScore(2 * eh.hit / (q.sum + h.wsum), *q.toks, *e.toks);
  return eh;
}

// The text's bits in an entry it may not touch.
uint64_t bitsIn(const LabelQuery::Data& q, const Dict& d, uint32_t n) {
  const HotEntry& h = d.hot[n];
  uint64_t bits = 0;
  for (const int *id = d.flatIds.data() + h.idsBegin, *e = id + h.idsLen; id != e; ++id) {
    auto it = std::lower_bound(q.masks.begin(), q.masks.end(), *id,
                               [](const auto& m, int v) { return m.first < v; });
    if (it != q.masks.end() && it->first == *id) bits |= it->second;
  }
  return bits;
}

// fn(n, bits) for every entry sharing a token with the text (the token index gives them), in
// dictionary order.
template <class Fn>
void eachTouched(const LabelQuery::Data& q, const Dict& d, const Fn& fn) {
  thread_local std::vector<uint64_t> acc;  // per entry, all zero between uses
  thread_local std::vector<uint32_t> scan;
  if (acc.size() < d.entries.size()) acc.resize(d.entries.size(), 0);
  scan.clear();
  for (const auto& [id, m] : q.masks) {
    if (size_t(id) >= d.entriesOf.size()) continue;
    for (const uint32_t n : d.entriesOf[id]) {
      if (!acc[n]) scan.push_back(n);
      acc[n] |= m;
    }
  }
  // Sorted when few, else read off the whole table.
  if (scan.size() * 16 < d.entries.size()) {
    std::sort(scan.begin(), scan.end());
  } else {
    scan.clear();
    for (uint32_t n = 0; n < d.entries.size(); ++n) {
      if (acc[n]) scan.push_back(n);
    }
  }
  for (const uint32_t n : scan) {
    const uint64_t bits = acc[n];
    acc[n] = 0;
    fn(n, bits);
  }
}

const std::vector<EntryHit>& allHits(const LabelQuery::Data& q) {
  std::call_once(q.allOnce, [&] {
    eachTouched(q, *q.dict, [&](uint32_t n, uint64_t bits) {
      q.all.push_back(EntryHit{.bits = bits, .n = n});
    });
  });
  return q.all;
}

std::shared_ptr<const LabelQuery::Data> prepare(std::string_view text,
                                                std::shared_ptr<const Dict> dict) {
  auto q = std::make_shared<LabelQuery::Data>();
  q->text = std::string(text);
  q->toks = normTokens(text);
  const Tokens& T = *q->toks;
  q->norm = joined(T, " ");
  q->padded = " " + q->norm + " ";
  q->w = weightsOf(T, q->sum);
  q->fast = T.size() <= 64;
  const Dict& d = *dict;
  const Vocab& v = d.vocab;
  if (q->fast && !T.empty()) {
    for (const std::string& t : T) {
      auto it = v.idOf.find(t);
      q->ids.push_back(it == v.idOf.end() ? -1 : it->second);
    }
    {
      thread_local MaskBuf buf;
      const MaskUse use(buf, v.toks.size());
      matchMasks(T, d, buf.masks, buf.touched);
      for (const int id : buf.touched) q->masks.emplace_back(id, buf.masks[id]);
    }
    std::sort(q->masks.begin(), q->masks.end());
    eachTouched(*q, d, [&](uint32_t n, uint64_t bits) {
      const EntryHit eh = labelHit(*q, d, n, bits);
      if (!(eh.score < 0.45)) q->strong.push_back(eh);
    });
  }
  q->dict = std::move(dict);
  return q;
}

}  // namespace

LabelQuery::LabelQuery(std::string_view text) : d_(prepare(text, dictHere())) {}

const Tokens& LabelQuery::tokens() const {
  static const Tokens none;
  return d_ ? *d_->toks : none;
}

uint64_t LabelQuery::dictSerial() const { return d_ ? d_->dict->serial : 0; }

std::string contextKey(const LabelQuery& context) {
  std::string key;
  const LabelQuery::Data* q = context.d_.get();
  if (!q || !q->fast) return key;
  const Dict& d = *q->dict;
  const Tokens& C = *q->toks;
  auto put = [&](uint32_t n) { key.append(reinterpret_cast<const char*>(&n), sizeof n); };
  key.append(reinterpret_cast<const char*>(&d.serial), sizeof d.serial);
  key += C.empty() ? '0' : '1';
  // Which phrase contexts pass (ctxPasses of matchLabelInto).
  for (const std::string& padded : d.ctxs) {
    const std::string_view ctx = std::string_view(padded).substr(1, padded.size() - 2);
    key += ctx == q->norm || (!q->norm.empty() && q->padded.find(padded) != std::string::npos)
               ? '1'
               : '0';
  }
  if (C.empty()) return key;
  // Each touched entry with the texts of its touching tokens in their order: a token's id
  // and weight follow from its text.
  for (const EntryHit& h : allHits(*q)) {
    put(h.n);
    put(static_cast<uint32_t>(std::popcount(h.bits)));
    for (uint64_t bits = h.bits, j = 0; bits; ++j, bits >>= 1) {
      if (!(bits & 1)) continue;
      put(static_cast<uint32_t>(C[j].size()));
      key += C[j];
    }
  }
  return key;
}

void rebuildDict(const std::vector<KeyDef>& custom, const std::vector<Synonym>& synonyms) {
  install(custom, synonyms);
}

std::vector<Cand> matchLabel(std::string_view label, std::string_view context) {
  return matchLabel(LabelQuery(label), LabelQuery(context));
}

std::vector<Cand> matchLabel(const LabelQuery& label, const LabelQuery& context) {
  thread_local std::vector<CandView> found;
  matchLabelInto(label, context, found);
  std::vector<Cand> out;
  out.reserve(found.size());
  for (const CandView& c : found)
    out.push_back({std::string(c.key), c.score, std::string(c.via), std::string(c.syn)});
  return out;
}

void matchLabelInto(const LabelQuery& label, const LabelQuery& context,
                    std::vector<CandView>& out) {
  out.clear();
  if (!label.d_ || label.d_->toks->empty()) return;
  const LabelQuery::Data& L = *label.d_;
  std::shared_ptr<const LabelQuery::Data> own;
  const LabelQuery::Data* cq = context.d_.get();
  if (!cq || cq->dict != L.dict) {
    own = prepare(cq ? std::string_view(cq->text) : std::string_view(), L.dict);
    cq = own.get();
  }
  const LabelQuery::Data& K = *cq;
  const Dict& d = *L.dict;
  const Tokens& T = *L.toks;
  const Tokens& C = *K.toks;
  const std::string& norm = L.norm;
  const std::string& ctxNorm = K.norm;
  const double sumA = L.sum;
  const std::vector<double>& wa = L.w;
  const std::vector<double>& wc = K.w;
  const bool fast = L.fast && K.fast;
  // The working lists are the thread's own, kept between calls.
  thread_local std::vector<char> ctxInLabel;
  thread_local std::vector<Tally> tally;
  thread_local Tokens ext;
  thread_local std::vector<size_t> added;
  thread_local std::vector<int> freq;
  thread_local std::vector<size_t> order;
  // Context tokens that are label tokens already never extend the label.
  ctxInLabel.clear();
  tally.clear();
  for (const std::string& c : C) ctxInLabel.push_back(contains(T, c));

  // Each key's best entry, in the order keys are first found; slot is per thread, -1 between
  // calls.
  thread_local std::vector<int32_t> slot;
  if (slot.size() < d.keyCount) slot.resize(d.keyCount, -1);
  auto keep = [&](uint32_t n, double score, std::string_view via) {
    int32_t& at = slot[d.keyOf[n]];
    if (at < 0) {
      at = static_cast<int32_t>(tally.size());
      tally.push_back({n, score, via});
      return;
    }
    Tally& kept = tally[at];
    if (score > kept.score || (score == kept.score && via == "learned")) {
      kept.score = score;
      kept.via = via;
      kept.n = n;
    }
  };
  auto ctxPasses = [&](const HotEntry& h, const SynEntry& e) {
    return !h.hasCtx || e.ctx == ctxNorm ||
           (!ctxNorm.empty() && K.padded.find(e.paddedCtx) != std::string::npos);
  };

  if (fast) {
    // The entries either text touches, in dictionary order: the label's weak entries only
    // where a context token may lift them.
    const std::vector<EntryHit>& strong = L.strong;
    const std::vector<EntryHit>& ctxHits = C.empty() ? strong : allHits(K);
    const size_t nc = C.empty() ? 0 : ctxHits.size();
    size_t li = 0, ci = 0;
    EntryHit weak;
    while (li < strong.size() || ci < nc) {
      const EntryHit* lh = nullptr;
      uint64_t cbits = 0;
      uint32_t n = 0;
      if (ci == nc || (li < strong.size() && strong[li].n <= ctxHits[ci].n)) {
        lh = &strong[li++];
        n = lh->n;
        if (ci < nc && ctxHits[ci].n == n) cbits = ctxHits[ci++].bits;
      } else {
        n = ctxHits[ci].n;
        cbits = ctxHits[ci++].bits;
        if (const uint64_t bits = bitsIn(L, d, n)) {
          weak = labelHit(L, d, n, bits);
          lh = &weak;
        }
      }
      const HotEntry& h = d.hot[n];
      const SynEntry& e = d.entries[n];
      const double hit = lh ? lh->hit : 0;
      double score = 0;
      if (lh && (lh->exact || hit != 0)) {
        score = lh->score;
        // No context token in the phrase: the label's own score stands.
        if (cbits == 0) {
          if (!(score < 0.45) && ctxPasses(h, e)) keep(n, score, e.src);
          continue;
        }
      } else if (h.normSize == norm.size() && e.norm == norm) {
        score = 1.0;
      } else {
        if (hit == 0 && C.empty()) continue;  // nothing in common and no context to help
        score = capScore(2 * hit / (sumA + h.wsum), T, *e.toks);
      }
      if (!ctxPasses(h, e)) continue;
      const Tokens& E = *e.toks;
      const int* ids = d.flatIds.data() + h.idsBegin;
      const int* idsEnd = ids + h.idsLen;
      auto inEntry = [&](int id) { return id >= 0 && std::find(ids, idsEnd, id) != idsEnd; };
      std::string_view via = e.src;
      if (!C.empty() && score < 1) {
        double s2 = -1;
        added.clear();
        for (size_t j = 0; j < C.size(); ++j) {
          if ((cbits >> j & 1) && !ctxInLabel[j]) added.push_back(j);
        }
        if (!added.empty()) {
          const size_t extSize = T.size() + added.size();
          bool whole = extSize == E.size();
          for (size_t i = 0; whole && i < T.size(); ++i) whole = inEntry(L.ids[i]);
          for (size_t j : added) whole = whole && inEntry(K.ids[j]);
          if (whole) {
            s2 = 1.0;
          } else {
            // Added context tokens match the phrase by construction.
            double hit2 = hit, sum2 = sumA;
            for (size_t j : added) {
              hit2 += wc[j];
              sum2 += wc[j];
            }
            const double raw = 2 * hit2 / (sum2 + e.wsum);
            if (raw > 0.999 && extSize == E.size()) {
              ext = T;
              for (size_t j : added) ext.push_back(C[j]);
              s2 = ext == E ? 1.0 : 0.99;
            } else {
              s2 = std::min(raw, 0.995);
            }
          }
        }
        if (s2 >= 0 && s2 * 0.985 > score) {
          score = s2 * 0.985;
          if (via == "dict") via = "ctx";
        }
      }
      if (score < 0.45) continue;
      keep(n, score, via);
    }
  } else {
    for (uint32_t n = 0; n < d.entries.size(); ++n) {
      const HotEntry& h = d.hot[n];
      const SynEntry& e = d.entries[n];
      if (!ctxPasses(h, e)) continue;
      const Tokens& E = *e.toks;
      double score = h.normSize == norm.size() && e.norm == norm
                         ? 1.0
                         : scoreToksW(T, wa.data(), sumA, E, h.wsum);
      std::string_view via = e.src;
      if (!C.empty() && score < 1) {
        double s2 = -1;
        ext = T;
        bool grew = false;
        for (const std::string& c : C) {
          if (contains(ext, c)) continue;
          if (std::any_of(E.begin(), E.end(),
                          [&](const std::string& t) { return tokMatch(c, t); })) {
            ext.push_back(c);
            grew = true;
          }
        }
        if (grew) {
          const bool whole = ext.size() == E.size() &&
                             std::all_of(ext.begin(), ext.end(),
                                         [&](const std::string& t) { return contains(E, t); });
          s2 = whole ? 1.0 : scoreToks(ext, E);
        }
        if (s2 >= 0 && s2 * 0.985 > score) {
          score = s2 * 0.985;
          if (via == "dict") via = "ctx";
        }
      }
      if (score < 0.45) continue;
      keep(n, score, via);
    }
  }
  for (const Tally& t : tally) slot[d.keyOf[t.n]] = -1;

  // Freq breaks ties only: each candidate's is read once, when a tie first needs it.
  freq.assign(tally.size(), -1);
  auto freqOf = [&](size_t i) {
    if (freq[i] < 0) freq[i] = keyFreq(d.entries[tally[i].n].key);
    return freq[i];
  };
  order.resize(tally.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const size_t top = std::min<size_t>(order.size(), 8);
  std::partial_sort(order.begin(), order.begin() + top, order.end(), [&](size_t x, size_t y) {
    const Tally &a = tally[x], &b = tally[y];
    if (a.score != b.score) return a.score > b.score;
    const bool la = a.via == "learned", lb = b.via == "learned";
    if (la != lb) return la;
    const int fa = freqOf(x), fb = freqOf(y);
    if (fa != fb) return fa > fb;
    return d.entries[a.n].key < d.entries[b.n].key;
  });
  for (size_t i = 0; i < top; ++i) {
    const Tally& t = tally[order[i]];
    const SynEntry& e = d.entries[t.n];
    out.push_back({e.key, t.score, t.via, e.norm});
  }
}

void warmDict() {
  DictSlot& s = dictSlot();
  std::promise<std::shared_ptr<const Dict>> made;
  {
    std::unique_lock lock(s.mu);
    if (s.dict || s.warm.valid() || !builtIn(s.inputs)) return;
    s.warm = made.get_future().share();
  }
  // Without buildMu: a build for other inputs, installed meanwhile, does not wait for this one.
  std::shared_ptr<const Dict> d;
  try {
    d = buildDict({}, {});
  } catch (...) {
    made.set_exception(std::current_exception());  // a match waiting for it throws as its own would
    std::unique_lock lock(s.mu);
    s.warm = {};
    return;
  }
  made.set_value(d);
  std::unique_lock lock(s.mu);
  if (!s.dict && builtIn(s.inputs)) s.dict = std::move(d);  // else let go: other inputs came
  s.warm = {};
}

void dropMatchMemos() {
  DictSlot& s = dictSlot();
  std::shared_ptr<const Dict> dict;
  if (std::shared_lock lock(s.mu, std::try_to_lock); lock.owns_lock()) dict = s.dict;
  if (dict)
    if (std::unique_lock lock(dict->tokMatches->mu, std::try_to_lock); lock.owns_lock()) {
      dict->tokMatches->ids = {};
      dict->tokMatches->cols = {};
    }
  dropNormCache();
}

bool isSkipLabel(std::string_view label) {
  const Tokens* toks = &normTokensRef(label);
  if (toks->empty()) return false;
  const std::string norm = joined(*toks, " ");
  if (dictHere()->skip.count(norm)) return true;
  if (toks->size() <= 3) {
    static const std::unordered_set<std::string> marks = {"seal",      "firma",  "sello",  "stamp",
                                                          "signature", "печать", "подпись"};
    for (const std::string& t : *toks) {
      if (marks.count(t)) return true;
    }
  }
  if (fillReturnRe().search(label)) return true;
  const std::string lower = toLower(label);
  return norm.find("official use") != std::string::npos ||
         lower.find("official use") != std::string::npos ||
         lower.find("for customs use") != std::string::npos;
}

bool isGenericLabel(std::string_view label) {
  return dictHere()->generic.count(normKey(label)) > 0;
}

namespace {

KeyScore matchColumnWhole(std::string_view header, std::string_view kind);

}  // namespace

KeyScore matchColumn(std::string_view header, std::string_view kind) {
  KeyScore best = matchColumnWhole(header, kind);
  if (best.score >= 0.8) return best;
  // A header in two languages ("Фамилия, имя / Surname, name"): its best half.
  const size_t cut = header.find(" / ");
  if (cut == std::string_view::npos || header.find(" / ", cut + 3) != std::string_view::npos)
    return best;
  for (const std::string_view half : {header.substr(0, cut), header.substr(cut + 3)}) {
    KeyScore m = matchColumnWhole(half, kind);
    if (m.score > best.score) best = std::move(m);
  }
  return best;
}

namespace {

KeyScore matchColumnWhole(std::string_view header, std::string_view kind) {
  auto toks = normTokens(header);
  if (toks->empty()) return {};
  const std::string norm = joined(*toks, " ");
  double sum = 0;
  const std::vector<double> w = weightsOf(*toks, sum);
  const Dict* dict = dictHere().get();
  auto it = dict->cols.find(kind);
  if (it == dict->cols.end()) return {};
  // Forms repeat their headers table after table: each is scored once per dictionary.
  TokMatches& cache = *dict->tokMatches;
  const std::string memo = std::string(kind) + "\n" + norm;
  {
    std::lock_guard lock(cache.mu);
    if (auto m = cache.cols.find(memo); m != cache.cols.end())
      return {m->second.first, m->second.second};
  }
  KeyScore best;
  bool bestLearned = false;
  for (const SynEntry& e : it->second) {
    const double s = e.norm == norm ? 1.0 : scoreToksW(*toks, w.data(), sum, *e.toks, e.wsum);
    const bool learned = e.src == "learned";
    if (s > best.score || (s == best.score && s > 0 && learned && !bestLearned)) {
      best = {e.key, s};
      bestLearned = learned;
    }
  }
  std::lock_guard lock(cache.mu);
  if (cache.cols.size() > 50'000) cache.cols.clear();
  cache.cols.emplace(memo, std::pair{best.key, best.score});
  return best;
}

}  // namespace

KeyScore matchWasteCat(std::string_view label) {
  if (annexRe().search(label)) return {};
  const Dict& d = *dictHere();
  return matchWaste(label, d, d.wasteCat, "#waste-cat");
}

KeyScore matchWasteMeasure(std::string_view label) {
  const Dict& d = *dictHere();
  return matchWaste(label, d, d.wasteMea, "#waste-measure");
}

}  // namespace brinmar::docs
