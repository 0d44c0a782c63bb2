#include "fill/match.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "fill/norm.h"
#include "fill/vocab.h"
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
  std::unique_ptr<TokMatches> tokMatches = std::make_unique<TokMatches>();
  std::vector<SynEntry> entries;
  Vocab vocab;
  std::vector<HotEntry> hot;  // one per entry
  std::vector<int> flatIds;
  std::vector<std::vector<uint32_t>> entriesOf;  // vocabulary id → the main entries holding it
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
};

DictSlot& dictSlot() {
  static DictSlot slot;
  return slot;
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
  {
    std::shared_lock lock(s.mu);
    if (s.dict) return s.dict;
    in = s.inputs;
  }
  std::shared_ptr<const Dict> fresh = in ? buildDict(in->custom, in->learned) : buildDict({}, {});
  std::unique_lock lock(s.mu);
  if (s.inputs == in) s.dict = fresh;  // else installed again meanwhile: the next call builds
  return fresh;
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
  return std::make_shared<const Dict>(std::move(b.d));
}

void install(const std::vector<KeyDef>& custom, const std::vector<Synonym>& learned) {
  auto in = std::make_shared<const DictInputs>(DictInputs{custom, learned});
  DictSlot& s = dictSlot();
  std::unique_lock lock(s.mu);
  s.inputs = std::move(in);
  s.dict.reset();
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

// For every dictionary token, the bits of the tokens of `toks` that match it; `touched`
// gains the ids of the tokens matched.
void matchMasks(const Tokens& toks, const Dict& d, std::vector<uint64_t>& masks,
                std::vector<int>& touched) {
  for (size_t i = 0; i < toks.size(); ++i) {
    for (const int id : matchingIds(d, toks[i])) {
      if (!masks[id]) touched.push_back(id);
      masks[id] |= uint64_t{1} << i;
    }
  }
}

// The masks of one label and its context, one pair per thread: all zero between calls, only
// the entries set are cleared again, so a label costs nothing per dictionary token.
struct MaskBuf {
  std::vector<uint64_t> label, ctx;
  std::vector<int> touched;
};

// One matchLabel's hold on its thread's buffer, cleared when it ends.
class MaskUse {
 public:
  MaskUse(MaskBuf& b, size_t vocab) : b_(b) {
    if (b.label.size() < vocab) {
      b.label.resize(vocab, 0);
      b.ctx.resize(vocab, 0);
    }
  }
  ~MaskUse() {
    for (const int id : b_.touched) b_.label[id] = b_.ctx[id] = 0;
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

}  // namespace

void rebuildDict(const std::vector<KeyDef>& custom, const std::vector<Synonym>& synonyms) {
  install(custom, synonyms);
}

std::vector<Cand> matchLabel(std::string_view label, std::string_view context) {
  auto toks = normTokens(label);
  if (toks->empty()) return {};
  const Tokens& T = *toks;
  const std::string norm = joined(T, " ");
  auto ctxToks = normTokens(context);
  const Tokens& C = *ctxToks;
  const std::string ctxNorm = joined(C, " ");
  const std::string paddedCtx = " " + ctxNorm + " ";
  double sumA = 0;
  const std::vector<double> wa = weightsOf(T, sumA);
  double sumC = 0;
  const std::vector<double> wc = weightsOf(C, sumC);

  auto dict = currentDict();
  const Vocab& v = dict->vocab;
  // Token lists beyond 64 words are scored phrase by phrase.
  const bool fast = T.size() <= 64 && C.size() <= 64;
  thread_local MaskBuf maskBuf;
  const MaskUse use(maskBuf, v.toks.size());
  MaskBuf* const buf = &maskBuf;
  const std::vector<uint64_t>& masks = buf->label;
  const std::vector<uint64_t>& ctxMasks = buf->ctx;
  std::vector<int>& touched = buf->touched;
  std::vector<int> labelIds, ctxIds;
  if (fast) {
    matchMasks(T, *dict, buf->label, touched);
    if (!C.empty()) matchMasks(C, *dict, buf->ctx, touched);
    for (const std::string& t : T) {
      auto it = v.idOf.find(t);
      labelIds.push_back(it == v.idOf.end() ? -1 : it->second);
    }
    for (const std::string& t : C) {
      auto it = v.idOf.find(t);
      ctxIds.push_back(it == v.idOf.end() ? -1 : it->second);
    }
  }
  // Context tokens that are label tokens already never extend the label.
  std::vector<char> ctxInLabel;
  for (const std::string& c : C) ctxInLabel.push_back(contains(T, c));

  // Only entries sharing a token with the label or its context can score: the token index
  // gives them, in dictionary order.
  std::vector<uint32_t> scan;
  if (fast) {
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const int id : touched) {
      if (size_t(id) >= dict->entriesOf.size()) continue;
      const auto& list = dict->entriesOf[id];
      scan.insert(scan.end(), list.begin(), list.end());
    }
    std::sort(scan.begin(), scan.end());
    scan.erase(std::unique(scan.begin(), scan.end()), scan.end());
  } else {
    scan.resize(dict->entries.size());
    for (size_t n = 0; n < scan.size(); ++n) scan[n] = static_cast<uint32_t>(n);
  }

  std::vector<Cand> cands;
  std::unordered_map<std::string_view, size_t> byKey;
  Tokens ext;
  std::vector<size_t> added;
  for (const uint32_t n : scan) {
    const HotEntry& h = dict->hot[n];
    const SynEntry& e = dict->entries[n];
    if (h.hasCtx && e.ctx != ctxNorm &&
        (ctxNorm.empty() || paddedCtx.find(e.paddedCtx) == std::string::npos))
      continue;
    const Tokens& E = *e.toks;
    const int* ids = dict->flatIds.data() + h.idsBegin;
    const int* idsEnd = ids + h.idsLen;
    auto inEntry = [&](int id) { return id >= 0 && std::find(ids, idsEnd, id) != idsEnd; };
    double score = 0, hit = 0;
    if (h.normSize == norm.size() && e.norm == norm) {
      score = 1.0;
    } else if (fast) {
      uint64_t bits = 0;
      for (const int* id = ids; id != idsEnd; ++id) bits |= masks[*id];
      for (size_t i = 0; bits; ++i, bits >>= 1) {
        if (bits & 1) hit += wa[i];
      }
      if (hit == 0 && C.empty()) continue;  // nothing in common and no context to help
      score = capScore(2 * hit / (sumA + h.wsum), T, E);
    } else {
      score = scoreToksW(T, wa.data(), sumA, E, h.wsum);
    }
    std::string_view via = e.src;
    if (!C.empty() && score < 1) {
      double s2 = -1;
      if (fast) {
        uint64_t cbits = 0;
        for (const int* id = ids; id != idsEnd; ++id) cbits |= ctxMasks[*id];
        added.clear();
        for (size_t j = 0; j < C.size(); ++j) {
          if ((cbits >> j & 1) && !ctxInLabel[j]) added.push_back(j);
        }
        if (!added.empty()) {
          const size_t extSize = T.size() + added.size();
          bool whole = extSize == E.size();
          for (size_t i = 0; whole && i < T.size(); ++i) whole = inEntry(labelIds[i]);
          for (size_t j : added) whole = whole && inEntry(ctxIds[j]);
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
      } else {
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
      }
      if (s2 >= 0 && s2 * 0.985 > score) {
        score = s2 * 0.985;
        if (via == "dict") via = "ctx";
      }
    }
    if (score < 0.45) continue;
    auto [it, fresh] = byKey.try_emplace(e.key, cands.size());
    if (fresh) {
      cands.push_back({e.key, score, std::string(via), e.norm});
      continue;
    }
    Cand& kept = cands[it->second];
    if (score > kept.score || (score == kept.score && via == "learned")) {
      kept.score = score;
      kept.via = via;
      kept.syn = e.norm;
    }
  }
  dict.reset();

  std::vector<std::pair<int, size_t>> order;  // (freq, position)
  order.reserve(cands.size());
  for (size_t i = 0; i < cands.size(); ++i) order.emplace_back(keyFreq(cands[i].key), i);
  std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
    const Cand &a = cands[x.second], &b = cands[y.second];
    if (a.score != b.score) return a.score > b.score;
    const bool la = a.via == "learned", lb = b.via == "learned";
    if (la != lb) return la;
    if (x.first != y.first) return x.first > y.first;
    return a.key < b.key;
  });
  std::vector<Cand> out;
  for (size_t i = 0; i < order.size() && i < 8; ++i)
    out.push_back(std::move(cands[order[i].second]));
  return out;
}

bool isSkipLabel(std::string_view label) {
  auto toks = normTokens(label);
  if (toks->empty()) return false;
  const std::string norm = joined(*toks, " ");
  if (currentDict()->skip.count(norm)) return true;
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
  return currentDict()->generic.count(normKey(label)) > 0;
}

KeyScore matchColumn(std::string_view header, std::string_view kind) {
  auto toks = normTokens(header);
  if (toks->empty()) return {};
  const std::string norm = joined(*toks, " ");
  double sum = 0;
  const std::vector<double> w = weightsOf(*toks, sum);
  auto dict = currentDict();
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

KeyScore matchWasteCat(std::string_view label) {
  if (annexRe().search(label)) return {};
  const auto d = currentDict();
  return matchWaste(label, *d, d->wasteCat, "#waste-cat");
}

KeyScore matchWasteMeasure(std::string_view label) {
  const auto d = currentDict();
  return matchWaste(label, *d, d->wasteMea, "#waste-measure");
}

}  // namespace brinmar::docs
