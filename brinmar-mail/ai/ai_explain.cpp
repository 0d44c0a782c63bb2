#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "ai/prompt.h"
#include "ai/tasks_build.h"
#include "core/state.h"
#include "mailwork/deadline.h"
#include "mailwork/mailsum.h"
#include "mailwork/mailwork.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

Json deadlineSchema(bool describeDue) {
  Json due = sStr();
  if (describeDue) due["description"] = "as written in the e-mail";
  return {{"type", "array"}, {"items", sObj({{"what", sStr()}, {"due", due}}, {"what", "due"})}};
}

Json described(Json base, std::string_view d) {
  base["description"] = d;
  return base;
}

const Json& explainSchema() {
  static const Json s = sObj(
      {{"summary", described(sStr(), "2-4 sentences: what the e-mail is about")},
       {"who", described(sStr(), "who asks: name, position, company")},
       {"asks",
        described(sStrs(),
                  "EVERY separate request or question, one item each, nothing merged or skipped")},
       {"deadlines", deadlineSchema(true)},
       {"due", described(sStr(), "the earliest deadline as written, or empty")},
       {"attach", described(sStrs(), "every document or attachment asked for")},
       {"reply", described(sStr(), "one or two lines: what the reply must contain")},
       {"replyNeeded", sBool()},
       {"lang", described(sStr(), "language of the e-mail, ISO code")}},
      {"summary", "asks", "deadlines", "attach", "reply", "replyNeeded"});
  return s;
}

const Json& explainPartSchema() {
  static const Json s =
      sObj({{"who", sStr()},
            {"asks", described(sStrs(), "EVERY request or question in this part")},
            {"deadlines", deadlineSchema(false)},
            {"attach", sStrs()},
            {"facts", described(sStrs(), "key facts of this part in one line each")}},
           {"asks", "deadlines", "attach"});
  return s;
}

// The provider's usage of one call added to the sum.
void addUsage(aiResp& sum, const aiResp& r) {
  sum.in += r.in;
  sum.out += r.out;
  sum.usd += r.usd;
  sum.ms += r.ms;
  sum.bytes += r.bytes;
}

std::vector<std::string> strList(const Json& o, const char* k) {
  std::vector<std::string> out;
  auto it = o.find(k);
  if (it == o.end() || !it->is_array()) return out;
  for (const Json& x : *it)
    if (x.is_string()) out.push_back(x.get<std::string>());
  return out;
}

std::string str(const Json& o, const char* k) {
  auto it = o.find(k);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

size_t items(const Json& o, const char* k) {
  auto it = o.find(k);
  return it != o.end() && it->is_array() ? it->size() : 0;
}

// "07 Mar 2026 14:05 +0300" of a time in its own zone.
std::string headDate(const Time& t) {
  const Civil c = t.civil();
  std::string zone = "UTC";
  if (t.offsetMin != 0) {
    const int a = std::abs(t.offsetMin);
    zone = fmt::format("{}{:02}{:02}", t.offsetMin < 0 ? '-' : '+', a / 60, a % 60);
  }
  return fmt::format("{:02} {} {:04} {:02}:{:02} {}", c.day, monthAbbr(c.month), c.year, c.hour,
                     c.minute, zone);
}

int explainLimit(std::string_view s) { return std::min<int>(int(runeCount(s) / 3) + 1200, 4096); }

// The translation prompt of one text.
std::string translateText(std::string_view text, std::string_view fromName, std::string_view to) {
  return "<text>\n" + aiFrameSafe(text) + "\n</text>\n\nTranslate the text from " +
         std::string(fromName) + " into " + aiLangName(to) +
         ". Use correct maritime terminology. Keep line breaks, numbers, times, dates, vessel and "
         "port names, e-mail addresses and abbreviations exactly. Output only the translation.";
}

// The translated parts joined with the breaks the split removed between the source parts: a
// paragraph break stays one, any other a line end.
std::string joinParts(std::string_view whole, const std::vector<std::string>& parts,
                      const std::vector<std::string>& texts) {
  std::string out;
  size_t at = 0;
  for (size_t i = 0; i < texts.size(); i++) {
    if (i > 0) {
      std::string_view sep = "\n";
      const size_t next = whole.find(parts[i], at);
      if (next != std::string_view::npos) {
        const std::string_view gap = whole.substr(at, next - at);
        if (std::count(gap.begin(), gap.end(), '\n') >= 2) sep = "\n\n";
      }
      out += sep;
    }
    out += texts[i];
    if (const size_t p = whole.find(parts[i], at); p != std::string_view::npos)
      at = p + parts[i].size();
  }
  return out;
}

}  // namespace

Status buildTranslate(const aiIn& in, aiJob& job) {
  const std::string_view text = trimSpace(in.text);
  if (text.empty()) return fail("ai_input");
  const std::string fromName = in.from.empty() || in.from == "auto"
                                   ? std::string("the source language (detect it)")
                                   : aiLangName(in.from);
  job.extra["text"] = std::string(text);
  job.extra["from"] = fromName;
  job.text = translateText(firstRunes(text, 8000), fromName, in.to);
  job.max = std::min<int>(int(runeCount(text)) + 1200, 8000);
  return {};
}

Result<aiResp> aiTranslateChunked(App&, std::string_view sys, std::string_view text,
                                  std::string_view fromName, std::string_view to, int& parts) {
  const std::vector<std::string> chunks = chunkText(text, 6000);
  const int n = int(chunks.size());
  aiResp sum;
  std::vector<std::string> texts;
  for (int i = 0; i < n; i++) {
    std::string user = translateText(chunks[i], fromName, to);
    if (n > 1)
      user +=
          fmt::format(" This is part {} of {} of one text — translate only this part.", i + 1, n);
    auto r =
        aiCall(sys, user, {}, std::nullopt, std::min<int>(int(runeCount(chunks[i])) + 1200, 8000));
    if (!r) return std::unexpected(r.error());
    texts.emplace_back(trimSpace(r->text));
    addUsage(sum, *r);
    sum.model = r->model;
  }
  sum.text = joinParts(text, chunks, texts);
  parts = n;
  return sum;
}

Result<aiRunOut> aiExplain(App& a, const aiIn& in, bool demo) {
  MailItem m;
  std::string sys;
  ExCtx ctx;
  {
    std::lock_guard lock(a.mu);
    const MailItem* found = findMail(a, in.id);
    if (!found) return fail("item_gone");
    m = *found;
    ctx = exCtxFor(a, m);
    sys = aiSystem(a, in.lang);
  }
  // The summary reads only the copy: a long mail is not parsed under the lock.
  aiExtra extra{{"offline", SummarizeMail(m, ctx.ref, ctx.zoneMin, ctx.eta)}};
  if (demo) {
    auto r = aiMock(a, extra, in);
    if (!r) return std::unexpected(r.error());
    extra["chunks"] = 1;
    return aiRunOut{.extra = std::move(extra), .res = std::move(*r)};
  }
  const std::string lang = aiLangName(in.lang);
  std::string body(trimSpace(cleanBody(m.body, reFwdSubj.search(m.subject))));
  if (body.empty()) body = "(message text not available)";
  std::string head = "From: " + aiFrameSafe(m.senderName) + " <" + aiFrameSafe(m.senderAddr) +
                     ">\nDate: " + headDate(m.received) + "\nSubject: " + aiFrameSafe(m.subject) +
                     "\n";
  if (!m.attach.empty()) {
    std::string names;
    for (const std::string& x : m.attach) names += (names.empty() ? "" : ", ") + x;
    head += "Attachments: " + aiFrameSafe(names) + "\n";
  }
  const std::vector<std::string> parts = chunkText(body, kSummaryChunk);
  const int n = int(parts.size());
  if (n <= 1) {
    const std::string& whole = parts.empty() ? body : parts[0];
    const std::string user =
        "<email>\n" + head + "\n" + aiFrameSafe(whole) +
        "\n</email>\n\nExplain this e-mail to "
        "the Master in " +
        lang +
        ". Cover the WHOLE message: list every separate request and question (do not merge or "
        "skip any), every deadline with its time as written, every document or attachment asked "
        "for, who asks (name, position, company), and what the reply must contain. Keep numbers, "
        "times, names and references exactly.";
    auto r = aiCall(sys, user, {}, std::optional<Json>(explainSchema()), explainLimit(whole));
    if (!r) return std::unexpected(r.error());
    extra["chunks"] = 1;
    return aiRunOut{.extra = std::move(extra), .res = std::move(*r)};
  }
  aiResp sum;
  std::vector<std::string> asks, attach, facts, who;
  Json deadlines = Json::array();
  std::vector<std::string> seen;
  for (int i = 0; i < n; i++) {
    const std::string user = fmt::format(
        "<email part=\"{} of {}\">\n{}\n{}\n</email>\n\nThis is part {} of {} of one e-mail. "
        "Extract from THIS PART, in {}: every request or question (one item each), every deadline "
        "(what + due as written), every document or attachment asked for, who signs/asks if "
        "visible, and its key facts. Keep numbers and names exactly.",
        i + 1, n, head, aiFrameSafe(parts[i]), i + 1, n, lang);
    auto r =
        aiCall(sys, user, {}, std::optional<Json>(explainPartSchema()), explainLimit(parts[i]));
    if (!r) return std::unexpected(r.error());
    addUsage(sum, *r);
    Json j = Json::parse(r->data, nullptr, false);
    if (!j.is_object()) j = Json::object();
    asks = mergeStrs({asks, strList(j, "asks")});
    attach = mergeStrs({attach, strList(j, "attach")});
    facts = mergeStrs({facts, strList(j, "facts")});
    who = mergeStrs({who, {str(j, "who")}});
    if (auto it = j.find("deadlines"); it != j.end() && it->is_array()) {
      for (const Json& d : *it) {
        if (!d.is_object()) continue;
        const std::string what = str(d, "what"), due = str(d, "due");
        const std::string key = toLower(what + "|" + due);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        deadlines.push_back(Json{{"what", what}, {"due", due}});
      }
    }
  }
  const Json merged = {
      {"asks", asks}, {"attach", attach}, {"deadlines", deadlines}, {"facts", facts}, {"who", who}};
  const std::string user =
      "<email_head>\n" + head + "</email_head>\n<extracted>\n" + aiFrameSafe(merged.dump()) +
      "\n</extracted>\n\nThese are the requests, deadlines, documents and facts extracted from "
      "all " +
      std::to_string(n) + " parts of one long e-mail. In " + lang +
      " write the summary (2-4 sentences covering the whole e-mail), who asks, the earliest "
      "deadline, what the reply must contain and whether a reply is needed. Return asks, "
      "deadlines and attach COMPLETE (all items above, duplicates merged, nothing dropped).";
  auto r = aiCall(sys, user, {}, std::optional<Json>(explainSchema()), 4096);
  if (!r) return std::unexpected(r.error());
  addUsage(sum, *r);
  aiResp out = std::move(*r);
  if (Json j = Json::parse(out.data, nullptr, false); j.is_object()) {
    if (items(j, "asks") < asks.size()) j["asks"] = asks;
    if (items(j, "deadlines") < deadlines.size()) j["deadlines"] = deadlines;
    if (items(j, "attach") < attach.size()) j["attach"] = attach;
    auto w = j.find("who");
    if ((w == j.end() || !w->is_string() || trimSpace(w->get<std::string>()).empty()) &&
        !who.empty()) {
      std::string joined;
      for (const std::string& x : who) joined += (joined.empty() ? "" : "; ") + x;
      j["who"] = joined;
    }
    out.data = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  out.in = sum.in;
  out.out = sum.out;
  out.usd = sum.usd;
  out.ms = sum.ms;
  out.bytes = sum.bytes;
  extra["chunks"] = n;
  return aiRunOut{.extra = std::move(extra), .res = std::move(out)};
}

}  // namespace brinmar
