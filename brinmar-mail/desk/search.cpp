#include "desk/search.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "bridge/mail_state.h"
#include "core/state.h"
#include "core/words.h"
#include "crew/crew.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {

namespace {

constexpr size_t kSnipBefore = 50, kSnipLen = 140;

// One query word with a case-blind Boyer-Moore-Horspool search: ASCII letters match either case,
// every other byte matches itself. An ASCII word is searched in the texts as they are; any other
// word in their lowerKeep copies, which differ from the texts only outside ASCII.
struct Word {
  static unsigned char fold(char c) { return kFold[static_cast<unsigned char>(c)]; }
  static constexpr std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> f{};
    for (int i = 0; i < 256; i++)
      f[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return f;
  }();

  explicit Word(std::string w) : text(std::move(w)) {
    ascii = std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    skip.fill(text.size());
    for (size_t i = 0; i + 1 < text.size(); i++) skip[fold(text[i])] = text.size() - 1 - i;
  }

  // The first occurrence in [p, end), or nullptr.
  const char* findIn(const char* p, const char* end) const {
    const size_t m = text.size();
    const auto last = static_cast<unsigned char>(text[m - 1]);
    for (; size_t(end - p) >= m; p += skip[fold(p[m - 1])]) {
      if (fold(p[m - 1]) != last) continue;
      size_t i = 0;
      while (i + 1 < m && fold(p[i]) == static_cast<unsigned char>(text[i])) i++;
      if (i + 1 == m) return p;
    }
    return nullptr;
  }

  std::string text;  // lowered
  bool ascii = true;
  std::array<size_t, 256> skip{};
};

// The lowered words of q, split at Unicode white space.
std::vector<std::unique_ptr<Word>> queryWords(std::string_view q) {
  const std::string low = lowerKeep(q);
  std::vector<std::unique_ptr<Word>> words;
  std::string cur;
  for (size_t i = 0; i < low.size();) {
    const size_t at = i;
    const char32_t c = nextRune(low, i);
    if (isUnicodeSpace(c)) {
      if (!cur.empty()) words.push_back(std::make_unique<Word>(std::move(cur)));
      cur.clear();
      continue;
    }
    cur.append(low, at, i - at);
  }
  if (!cur.empty()) words.push_back(std::make_unique<Word>(std::move(cur)));
  return words;
}

using Words = std::vector<std::unique_ptr<Word>>;

// The texts of one record, lowered only when a word outside ASCII asks for it.
class Texts {
 public:
  Texts(std::initializer_list<std::string_view> t) : raw_(t) {}

  // Non-overlapping occurrences of w over all texts, counted up to `limit`. Words hold no white
  // space, so counting text by text counts the texts joined by line feeds.
  int count(const Word& w, int limit) {
    int n = 0;
    for (size_t i = 0; i < raw_.size() && n < limit; i++) {
      std::string_view t = raw_[i];
      if (!w.ascii) {
        if (low_.empty())
          for (std::string_view r : raw_) low_.push_back(lowerKeep(r));
        t = low_[i];
      }
      const char* p = t.data();
      const char* const end = p + t.size();
      for (; n < limit; n++) {
        const char* at = w.findIn(p, end);
        if (!at) break;
        p = at + w.text.size();
      }
    }
    return n;
  }

  // The sum of every word's occurrences; 0 as soon as one word occurs nowhere.
  int score(const Words& words) {
    int score = 0;
    for (const auto& w : words) {
      const int n = count(*w, std::numeric_limits<int>::max());
      if (n == 0) return 0;
      score += n;
    }
    return score;
  }

  // Whether every word occurs; `order` lists the words longest first, whose search skips most.
  bool holdsAll(const std::vector<const Word*>& order) {
    return std::all_of(order.begin(), order.end(), [&](const Word* w) { return count(*w, 1) > 0; });
  }

 private:
  std::vector<std::string_view> raw_;
  std::vector<std::string> low_;
};

// The character index of byte offset `byte` in s.
size_t runeIndex(std::string_view s, size_t byte) { return runeCount(s.substr(0, byte)); }

// The byte offset of character `n` of s (its size when s is shorter).
size_t byteOfRune(std::string_view s, size_t n) {
  size_t i = 0;
  while (n-- > 0 && i < s.size()) nextRune(s, i);
  return i;
}

// The snippet around the first case-blind occurrence of w, with w's highlight.
void snippetFor(std::string_view text, std::string_view w, SearchHit& h) {
  const std::string lw = lowerKeep(w);
  const size_t at = lowerKeep(text).find(lw);
  if (at == std::string::npos) {
    h.snippet = snippet(text, kSnipLen);
    h.hl = {0, 0};
    return;
  }
  const size_t p = runeIndex(text, at);
  const size_t from = byteOfRune(text, p > kSnipBefore ? p - kSnipBefore : 0);
  const std::string_view rest = text.substr(from);
  h.snippet = collapseSpace(rest.substr(0, byteOfRune(rest, kSnipLen)));
  const size_t again = lowerKeep(h.snippet).find(lw);
  if (again == std::string::npos) {
    h.hl = {0, 0};
    return;
  }
  const int start = int(runeIndex(h.snippet, again));
  h.hl = {start, start + int(runeCount(w))};
}

}  // namespace

void to_json(Json& j, const SearchHit& h) {
  j = Json::object();
  j["kind"] = h.kind;
  j["id"] = h.id;
  if (!h.store.empty()) j["store"] = h.store;
  if (!h.source.empty()) j["source"] = h.source;
  j["title"] = h.title;
  if (!h.who.empty()) j["who"] = h.who;
  j["when"] = h.when;
  j["snippet"] = h.snippet;
  j["hl"] = h.hl;
  j["score"] = h.score;
}

std::vector<SearchHit> search(App& a, std::string_view q) {
  const Words words = queryWords(q);
  std::vector<SearchHit> hits;
  if (words.empty()) return hits;
  const std::string& w = words.front()->text;
  std::vector<const Word*> longFirst;
  for (const auto& x : words) longFirst.push_back(x.get());
  std::stable_sort(longFirst.begin(), longFirst.end(),
                   [](const Word* x, const Word* y) { return x->text.size() > y->text.size(); });

  for (const auto* list : {&mailOf(a).cache.inbox, &mailOf(a).cache.sent, &mailOf(a).files}) {
    for (const MailItem& m : *list) {
      // Sent items carry the store's source; their folder or list tells them apart.
      const bool sent = list == &mailOf(a).cache.sent || m.source == "sent" || m.folder == "sent";
      const std::string attach = joined(m.attach, " ");
      // The sender's own text keeps whole lines of the body (or their beginnings), so a mail
      // whose body and heads lack a word cannot hold it after cleaning.
      if (!Texts{m.subject, m.senderName, m.senderAddr, m.to, attach, m.body}.holdsAll(longFirst))
        continue;
      const std::string body = cleanBody(m.body, false);
      const int score =
          Texts{m.subject, m.senderName, m.senderAddr, m.to, attach, body}.score(words);
      if (score == 0) continue;
      SearchHit h{.kind = sent                 ? "sent"
                          : m.source == "file" ? "file"
                                               : "mail",
                  .id = m.id,
                  .store = m.store,
                  .source = m.source,
                  .title = listCut(m.subject),
                  .who = listCut(sent ? m.to : m.senderName),
                  .when = m.received,
                  .score = score};
      snippetFor(body, w, h);
      hits.push_back(std::move(h));
    }
  }
  for (const Report& r : reportsOf(a).reports) {
    const int score = Texts{r.subject, r.text}.score(words);
    if (score == 0) continue;
    SearchHit h{.kind = "report", .id = r.id, .title = r.subject, .when = r.when, .score = score};
    snippetFor(r.text, w, h);
    hits.push_back(std::move(h));
  }
  for (const Cert& c : crewOf(a).certs) {
    const int score = Texts{c.name, c.number, c.issuer}.score(words);
    if (score == 0) continue;
    hits.push_back(SearchHit{.kind = "cert",
                             .id = c.id,
                             .title = c.name,
                             .when = c.updated,
                             .snippet = c.number + " · " + c.issuer + " · " + fmtDMY(c.expires),
                             .score = score});
  }
  for (const CrewMember& m : crewOf(a).crew) {
    const std::string name(trimSpace(m.family + " " + m.given));
    const int score = Texts{name, m.rank, m.nationality, m.docNo}.score(words);
    if (score == 0) continue;
    hits.push_back(SearchHit{.kind = "crew",
                             .id = m.id,
                             .title = name,
                             .snippet = m.rank + " · " + m.nationality + " · " + m.docNo,
                             .score = score});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& x, const SearchHit& y) {
    if (x.score != y.score) return x.score > y.score;
    return x.when.utc > y.when.utc;
  });
  return hits;
}

}  // namespace brinmar
