/*
 * Collects what may be new to the user from tasks, certificates, crew documents, port mail, jobs
 * and automatically filled settings, and works out what is still unseen. newsItems gathers the
 * items, newsFilter compares them with the stored marks, and uiMarkSeen updates the mark of one
 * screen. The three agree through two strings: the screen key of newsScreenKey and the item id.
 * Several ids include a stage, level or time, so an item that moves on gets a new id and counts as
 * unseen again.
 */
#include "auto/news.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "auto/autoset.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/settings.h"
#include "core/state.h"
#include "crew/certs_crew.h"
#include "crew/crew.h"
#include "engine/eng_pms.h"
#include "mailwork/mailwork.h"
#include "mailwork/tasklist.h"
#include "module/module.h"
#include "reports/report.h"

namespace brinmar {

namespace {

constexpr auto kDay = std::chrono::hours(24);

std::string senderOf(std::string_view name, std::string_view addr) {
  return std::string(name.empty() ? addr : name);
}

// The item's time is the start of its stage, not the moment of the check: a certificate expiring
// on 30 June enters the 30-day stage on 31 May. The expiry day itself, with 0 days left, still
// belongs to that stage.
void certItems(App& a, const Time& t, std::vector<NewsItem>& out) {
  for (const Cert& c : crewOf(a).certs) {
    const auto d = daysLeft(c, t);
    if (!d || *d > 90) continue;
    const auto exp = parseYMD(c.expires);
    if (!exp) continue;
    NewsItem n{.screen = "certs",
               .kind = "cert",
               .ref = c.id,
               .title = c.name,
               .sub = c.expires,
               .href = "#/certs?id=" + c.id};
    std::string stage;
    if (*d < 0) {
      stage = "exp";
      n.level = "bad";
      n.at = *exp;
    } else if (*d <= 30) {
      stage = "d30";
      n.level = "bad";
      n.at = exp->add(-30 * kDay);
    } else {
      stage = "d90";
      n.level = "warn";
      n.at = exp->add(-90 * kDay);
    }
    // Having seen the 90-day warning does not silence the 30-day one, because the stage is part of
    // the id.
    n.id = "cert:" + c.id + ":" + stage;
    out.push_back(std::move(n));
  }
}

void crewItems(App& a, std::vector<NewsItem>& out) {
  for (const CrewWarn& w : crewWarnings(a)) {
    const auto d = parseYMD(w.date);
    if (!d) continue;
    Time at = d->add(-30 * kDay);
    if (w.level == "warn") {
      const Civil c = d->civil();
      // The "warn" level starts six calendar months ahead, other levels 30 days. For dates from
      // January to June the month passed is zero or negative, so this relies on fromCivil carrying
      // into the previous year.
      at = Time::fromCivil(c.year, c.month - 6, c.day);
    }
    out.push_back(NewsItem{.screen = "crew",
                           .tab = "docs",
                           .kind = "crewdoc",
                           .id = "crew:" + w.id + ":" + w.doc + ":" + w.level,
                           .ref = w.id + ":" + w.doc,
                           .at = at,
                           .title = w.name + " · " + w.doc,
                           .sub = w.date,
                           .href = "#/crew?tab=docs",
                           .level = w.level});
  }
}

void portItems(App& a, std::vector<NewsItem>& out) {
  const PortCall* call = currentPort(a);
  if (!call) return;
  size_t n = 0;
  for (const std::vector<MailItem>* list : {&mailOf(a).cache.inbox, &mailOf(a).files})
    for (const MailItem& m : *list) {
      // The limit covers both lists together and the inbox is read first, so files get what the
      // inbox leaves over. Returning here leaves both loops at once.
      if (n >= kNewsPortMails) return;
      if (!portRelated(a, m, call) || isBulk(m)) continue;
      ++n;
      out.push_back(NewsItem{.screen = "portcall",
                             .tab = "mail",
                             .kind = "pmail",
                             .id = "pmail:" + m.id,
                             .ref = m.id,
                             .at = m.received,
                             .title = m.subject,
                             .sub = senderOf(m.senderName, m.senderAddr),
                             .href = "#/portcall?tab=mail"});
    }
}

void jobItems(App& a, const Time& t, std::vector<NewsItem>& out) {
  for (const MaintView& v : jobViews(a)) {
    const std::string& st = v.st.status;
    if (st != "overdue" && st != "due") continue;
    const std::string& date = v.st.nextDate.empty() ? v.st.estDate : v.st.nextDate;
    // Used when the job has no readable date. At 48 hours old it falls outside the 24-hour window
    // of newsFilter, so on a screen without a mark it is not reported as new.
    Time at = t.add(-48 * std::chrono::hours(1));
    if (auto d = parseYMD(date)) at = st == "overdue" ? *d : d->add(-14 * kDay);
    // The id holds nextDate but not the estimate, so an estimated date that shifts does not make a
    // seen job new again.
    out.push_back(NewsItem{.screen = "hours",
                           .tab = "jobs",
                           .kind = "job",
                           .id = "job:" + v.job.id + ":" + st + ":" + v.st.nextDate,
                           .ref = v.job.id,
                           .at = at,
                           .title = v.job.title,
                           .sub = v.machName,
                           .href = "#/hours/jobs",
                           .level = st == "overdue" ? "bad" : "warn"});
  }
}

}  // namespace

// Optional fields are left out when empty, so a reader must treat a missing tab, sub or level as
// none.
void to_json(Json& j, const NewsItem& n) {
  j = Json::object();
  j["screen"] = n.screen;
  if (!n.tab.empty()) j["tab"] = n.tab;
  j["kind"] = n.kind;
  j["id"] = n.id;
  j["ref"] = n.ref;
  j["at"] = n.at;
  j["title"] = n.title;
  if (!n.sub.empty()) j["sub"] = n.sub;
  j["href"] = n.href;
  if (!n.level.empty()) j["level"] = n.level;
}

void to_json(Json& j, const NewsOut& o) {
  j = Json::object();
  j["items"] = o.items;
  j["count"] = o.count;
  j["fade"] = o.fade;
  j["total"] = o.total;
}

std::string newsScreenKey(const NewsItem& n) {
  return n.tab.empty() ? n.screen : n.screen + "/" + n.tab;
}

std::vector<NewsItem> autoNews(App& a) {
  std::vector<NewsItem> out;
  const bool ru = curUILang() == "ru";
  const AutoData& d = autod(a);
  for (std::string_view key : autoKeys) {
    auto it = d.fields.find(std::string(key));
    // Skips a setting with no news time and one the user set by hand, even if it was filled
    // automatically before.
    if (it == d.fields.end() || !it->second.news || it->second.manual) continue;
    const Time at = *it->second.news;
    const std::string tab(autoField(key).tab);
    const AutoText label = autoLabel(key), src = autoSrcLabel(it->second.source);
    out.push_back(NewsItem{.screen = "settings",
                           .tab = tab,
                           .kind = "auto",
                           .id = fmt::format("auto:{}:{}", key, at.unix()),
                           .ref = std::string(key),
                           .at = at,
                           .title = std::string(ru ? label.ru : label.en),
                           .sub = std::string(ru ? src.ru : src.en),
                           .href = "#/settings?tab=" + tab});
  }
  return out;
}

std::vector<NewsItem> formsNewsOf(const docs::AutoInfo& info) {
  std::vector<NewsItem> out;
  for (const docs::AutoCardView& v : info.cards) {
    const docs::AutoCard& c = v.card;
    // A drafted or dismissed card has been dealt with and is no longer news.
    if (c.status == "drafted" || c.status == "dismissed") continue;
    out.push_back(NewsItem{.screen = "d:home",
                           .kind = "form",
                           .id = "form:" + c.mailId,
                           .ref = c.mailId,
                           .at = c.at,
                           .title = c.subject.empty() ? v.first : c.subject,
                           .sub = senderOf(c.fromName, c.from),
                           .href = "#/docs/home"});
  }
  return out;
}

std::vector<NewsItem> newsItems(App& a, std::vector<NewsItem> extra) {
  // Read once, so that tasks, certificates and jobs are judged against the same moment.
  const Time t = now();
  std::vector<NewsItem> out;
  for (const Task& k : taskList(a)) {
    if (k.state != "open") continue;
    out.push_back(NewsItem{.screen = "deadlines",
                           .kind = "task",
                           .id = "task:" + k.key,
                           .ref = k.key,
                           .at = k.received,
                           .title = k.subject,
                           .sub = senderOf(k.senderName, k.senderAddr),
                           .href = "#/deadlines?task=" + k.key,
                           .level = k.due && *k.due < t ? "bad" : ""});
  }
  certItems(a, t, out);
  crewItems(a, out);
  portItems(a, out);
  jobItems(a, t, out);
  for (NewsItem& n : autoNews(a)) out.push_back(std::move(n));
  for (NewsItem& n : extra) out.push_back(std::move(n));
  return out;
}

NewsOut newsFilter(const std::vector<NewsItem>& items, const std::map<std::string, SeenRec>& seen,
                   const Time& now) {
  NewsOut o;
  std::unordered_map<std::string, const NewsItem*> index;
  index.reserve(items.size());
  // The screen key is part of the index key because equal ids on different screens are different
  // items. The pointers refer to the caller's vector, which must stay unchanged during the call.
  for (const NewsItem& n : items) index[newsScreenKey(n) + "|" + n.id] = &n;
  const Time fresh = now.add(-kDay);
  for (const NewsItem& n : items) {
    const std::string key = newsScreenKey(n);
    auto mark = seen.find(key);
    // A screen with a mark goes by its seen ids, whatever the item's age. Without a mark the last
    // 24 hours count, so a first start does not present the whole backlog as new.
    const bool isNew = mark != seen.end() ? !mark->second.ids.contains(n.id) : n.at > fresh;
    if (!isNew) continue;
    o.items.push_back(n);
    o.count[key]++;
    // An item on tab "docs" of "crew" counts under "crew/docs" and "crew". Without a tab the key
    // is the screen itself, and a second increment would count it twice.
    if (!n.tab.empty()) o.count[n.screen]++;
  }
  // Lists the ids from the latest marking that still exist among the items; ids whose item has
  // gone are dropped.
  for (const auto& [key, mark] : seen)
    for (const std::string& id : mark.last)
      if (auto it = index.find(key + "|" + id); it != index.end())
        o.fade[key].push_back(
            NewsRef{.id = it->second->id, .kind = it->second->kind, .ref = it->second->ref});
  std::stable_sort(o.items.begin(), o.items.end(),
                   [](const NewsItem& x, const NewsItem& y) { return x.at > y.at; });
  // The counts were taken before this cut, so they can add up to more than total. Sorting first
  // means the oldest items are the ones cut.
  if (o.items.size() > kNewsMax) o.items.resize(kNewsMax);
  o.total = int(o.items.size());
  return o;
}

Status uiMarkSeen(std::string_view key, const std::vector<NewsItem>& items, const Time& now) {
  const int64_t t = now.unix();
  const int64_t keepFrom = now.add(-60 * kDay).unix();
  const Time fresh = now.add(-kDay);
  return uiSeenEdit([&](std::map<std::string, SeenRec>& seen) {
    // last starts empty at each marking, so it holds just the ids that this call adds.
    SeenRec mark{.at = t};
    auto old = seen.find(std::string(key));
    const bool had = old != seen.end();
    if (had)
      for (const auto& [id, at] : old->second.ids)
        if (at >= keepFrom) mark.ids[id] = at;
    for (const NewsItem& n : items) {
      if (newsScreenKey(n) != key || mark.ids.contains(n.id)) continue;
      // On the first marking older items are recorded as seen but left out of last, matching
      // newsFilter, which did not show them as new.
      if (had || n.at > fresh) mark.last.push_back(n.id);
      mark.ids[n.id] = t;
    }
    if (mark.ids.size() > kSeenIDs) {
      std::vector<std::pair<int64_t, std::string>> byTime;
      for (auto& [id, at] : mark.ids) byTime.emplace_back(at, id);
      // nth_element moves the newest kSeenIDs entries to the front without a full sort. The size
      // check above guarantees that the middle position lies before the end.
      std::nth_element(byTime.begin(), byTime.begin() + kSeenIDs, byTime.end(),
                       [](const auto& x, const auto& y) { return x.first > y.first; });
      byTime.resize(kSeenIDs);
      mark.ids.clear();
      for (auto& [at, id] : byTime) mark.ids.emplace(std::move(id), at);
    }
    if (mark.last.size() > kSeenLast) mark.last.resize(kSeenLast);
    seen[std::string(key)] = std::move(mark);
  });
}

// The characters cover the keys built here, such as "d:home" with its colon and "crew/docs" with
// its slash. Capitals, blanks and non-ASCII bytes are refused.
bool validNewsKey(std::string_view key) {
  if (key.empty() || key.size() > 60) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '/' || c == '-' ||
           c == '_';
  });
}

}  // namespace brinmar
