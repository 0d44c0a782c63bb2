/*
 * Answers a question in two AI steps. The first turns the question into search queries, whose hits
 * in mail and reports are ranked, cut to a few and numbered; the second gets their text and writes
 * the answer. The app's lock is held only while hits are collected and copied into the prompt, not
 * during either AI step. The numbering in the prompt and in the returned source list is the same,
 * so a citation can be traced back.
 */
#include "desk/ask.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "ai/prompt.h"
#include "ai/tasks_build.h"
#include "core/state.h"
#include "desk/search.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

constexpr size_t kSources = 8;

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Hits of mail and reports, each kind|id once, appended to `hits`.
void takeHits(App& a, std::string_view q, std::set<std::string>& seen,
              std::vector<SearchHit>& hits) {
  for (SearchHit& h : search(a, q)) {
    // Certificate and crew hits are dropped before the emptiness test in aiAsk, so a search that
    // finds nothing else counts as having found nothing.
    if (h.kind == "cert" || h.kind == "crew") continue;
    // The first finding wins along with its score, even if a later query scores the same item
    // higher. The kind in the key keeps equal ids of different kinds apart.
    if (!seen.insert(h.kind + "|" + h.id).second) continue;
    hits.push_back(std::move(h));
  }
}

std::vector<std::string> queriesOf(const aiResp& r) {
  std::vector<std::string> out;
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object, so an
  // unreadable reply means no queries and the search falls back to the question's own words.
  const Json j = Json::parse(r.data, nullptr, false);
  if (!j.is_object()) return out;
  auto it = j.find("queries");
  if (it == j.end() || !it->is_array()) return out;
  for (const Json& q : *it)
    if (q.is_string()) out.push_back(q.get<std::string>());
  return out;
}

// The words of s between runs of ASCII white space.
std::vector<std::string_view> words(std::string_view s) {
  // The views point into s, so the string passed in must outlive the result.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isAsciiSpace(s[i])) i++;
    size_t j = i;
    while (j < s.size() && !isAsciiSpace(s[j])) j++;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

void addUsage(aiResp& to, const aiResp& r) {
  to.in += r.in;
  to.out += r.out;
  to.usd += r.usd;
  to.ms += r.ms;
  to.bytes += r.bytes;
}

}  // namespace

Result<aiRunOut> aiAsk(App& a, const aiIn& in, aiJob job) {
  const bool demo = aiDemo();
  aiIn first = in;
  first.task = "ask";
  auto r1 = demo ? aiMock(a, {}, first) : aiCall(job.sys, job.text, {}, job.schema, job.max);
  if (!r1) return std::unexpected(r1.error());
  const std::vector<std::string> queries = queriesOf(*r1);
  const std::string_view question = trimSpace(in.text);
  std::string data = "<data>\n";
  Json sources = Json::array();
  {
    std::lock_guard lock(a.mu);
    std::set<std::string> seen;
    std::vector<SearchHit> hits;
    for (const std::string& q : queries) takeHits(a, q, seen, hits);
    // Fallback when the queries as whole phrases find nothing: their words and those of the
    // question are searched one at a time. Words under four characters are left out, so "any
    // VLSFO" searches for "VLSFO" only.
    if (hits.empty()) {
      std::string all;
      for (const std::string& q : queries) all += q + " ";
      all += question;
      for (std::string_view w : words(all))
        if (runeCount(w) >= 4) takeHits(a, w, seen, hits);
    }
    // Ties keep the order in which they were found, so hits of an earlier query come first. The
    // sort has to precede the cut, or the best hits could be lost.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SearchHit& x, const SearchHit& y) { return x.score > y.score; });
    if (hits.size() > kSources) hits.resize(kSources);
    for (size_t i = 0; i < hits.size(); i++) {
      const SearchHit& h = hits[i];
      const std::string code = "S" + std::to_string(i + 1);
      if (h.kind == "mail" || h.kind == "sent" || h.kind == "file") {
        if (const MailItem* m = findMail(a, h.id)) data += mailXML(*m, code, 1500);
      } else {
        // The search snippet serves until the report itself is found by id; then the start of its
        // full text replaces it.
        std::string body = h.snippet;
        for (const Report& rep : reportsOf(a).reports) {
          if (rep.id != h.id) continue;
          body = std::string(firstRunes(rep.text, 1200));
          break;
        }
        const Civil c = h.when.civil();
        data += "<email ref=\"" + code + "\">\n" + aiFrameSafe(h.kind) + ": " +
                aiFrameSafe(h.title) +
                fmt::format("\nDate: {:02} {} {:04} {:02}:{:02}\n", c.day, monthAbbr(c.month),
                            c.year, c.hour, c.minute) +
                aiFrameSafe(body) + "\n</email>\n";
      }
      sources.push_back(Json{{"ref", code},
                             {"kind", h.kind},
                             {"id", h.id},
                             {"store", h.store},
                             {"source", h.source},
                             {"title", h.title},
                             {"who", h.who},
                             {"when", h.when}});
    }
  }
  // With no hits the data block is empty and the second step still runs, which is why the prompt
  // says what to do when the answer is not there.
  const std::string user = data + "</data>\n\nQuestion from the Master:\n<text>\n" +
                           aiFrameSafe(question) + "\n</text>\n\nAnswer in " + aiLangName(in.lang) +
                           " using only the e-mails and reports above; cite them like [S1]. If "
                           "the answer is not there, say so plainly.";
  aiExtra extra{{"sources", sources}};
  aiIn second = in;
  second.task = "answer";
  auto r2 = demo ? aiMock(a, extra, second)
                 : aiCall(job.sys, user, {},
                          sObj({{"answer", sStr()}, {"sources", sStrs()}}, {"answer"}), 1200);
  if (!r2) return std::unexpected(r2.error());
  // The second reply is the one returned, so the cost of the first is added to it; otherwise the
  // caller would see only half of the run.
  addUsage(*r2, *r1);
  return aiRunOut{.extra = std::move(extra), .res = std::move(*r2)};
}

}  // namespace brinmar
