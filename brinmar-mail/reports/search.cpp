#include "reports/search.h"

#include <algorithm>

#include "core/state.h"
#include "crew/crew.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"

namespace brinmar {

namespace {

constexpr size_t kSnipBefore = 50, kSnipLen = 140;

// The lower-cased words of q, split at Unicode white space.
std::vector<std::string> queryWords(std::string_view q) {
  const std::string low = toLower(q);
  std::vector<std::string> words;
  std::string cur;
  for (size_t i = 0; i < low.size();) {
    const size_t at = i;
    const char32_t c = nextRune(low, i);
    if (isUnicodeSpace(c)) {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    cur.append(low, at, i - at);
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

// The number of non-overlapping occurrences of every word in the lowered texts joined by line
// feeds, summed; 0 as soon as one word is missing.
int scoreOf(std::initializer_list<std::string_view> texts, const std::vector<std::string>& words) {
  std::string joinedText;
  size_t n = 0;
  for (std::string_view s : texts) n += s.size() + 1;
  joinedText.reserve(n);
  bool first = true;
  for (std::string_view s : texts) {
    if (!first) joinedText += '\n';
    first = false;
    joinedText.append(s);
  }
  const std::string low = toLower(joinedText);
  int score = 0;
  for (const std::string& w : words) {
    int count = 0;
    for (size_t at = low.find(w); at != std::string::npos; at = low.find(w, at + w.size())) count++;
    if (count == 0) return 0;
    score += count;
  }
  return score;
}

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
  const std::vector<std::string> words = queryWords(q);
  std::vector<SearchHit> hits;
  if (words.empty()) return hits;
  const std::string& w = words.front();

  for (const auto* list : {&a.cache.inbox, &a.cache.sent, &a.files}) {
    for (const MailItem& m : *list) {
      // Sent items carry the store's source; their folder or list tells them apart.
      const bool sent = list == &a.cache.sent || m.source == "sent" || m.folder == "sent";
      const std::string attach = joined(m.attach, " ");
      const std::string body = cleanBody(m.body, false);
      const int score = scoreOf({m.subject, m.senderName, m.senderAddr, m.to, attach, body}, words);
      if (score == 0) continue;
      SearchHit h{.kind = sent                 ? "sent"
                          : m.source == "file" ? "file"
                                               : "mail",
                  .id = m.id,
                  .store = m.store,
                  .source = m.source,
                  .title = m.subject,
                  .who = sent ? m.to : m.senderName,
                  .when = m.received,
                  .score = score};
      snippetFor(body, w, h);
      hits.push_back(std::move(h));
    }
  }
  for (const Report& r : a.reports) {
    const int score = scoreOf({r.subject, r.text}, words);
    if (score == 0) continue;
    SearchHit h{.kind = "report", .id = r.id, .title = r.subject, .when = r.when, .score = score};
    snippetFor(r.text, w, h);
    hits.push_back(std::move(h));
  }
  for (const Cert& c : a.certs) {
    const int score = scoreOf({c.name, c.number, c.issuer}, words);
    if (score == 0) continue;
    hits.push_back(SearchHit{.kind = "cert",
                             .id = c.id,
                             .title = c.name,
                             .when = c.updated,
                             .snippet = c.number + " · " + c.issuer + " · " + fmtDMY(c.expires),
                             .score = score});
  }
  for (const CrewMember& m : a.crew) {
    const std::string name(trimSpace(m.family + " " + m.given));
    const int score = scoreOf({name, m.rank, m.nationality, m.docNo}, words);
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
