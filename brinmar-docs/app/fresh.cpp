#include "app/fresh.h"

#include <map>

#include "app/clock.h"
#include "app/import.h"
#include "app/seams.h"
#include "app/store.h"
#include "fill/engine.h"
#include "fill/keys.h"
#include "fill/norm.h"
#include "forms/datefmt.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;

constexpr std::string_view kArrow = " → ";

struct FeedFile {
  std::map<std::string, feedVal> vals;
};
BRINMAR_JSON(FeedFile, vals)

FieldChange changeOf(const Doc& d, const Field& f, std::string old, std::string now,
                     std::string from) {
  return {d.name, d.id, f.id, f.label, f.key, std::move(old), std::move(now), std::move(from)};
}

// The style table dates are written in on a re-fill.
std::string tableDateStyle(const App& a, const Doc& d) {
  if (!d.dateOver.empty() && d.dateOver != "auto") return d.dateOver;
  if (!d.dateFmt.empty()) return d.dateFmt;
  return a.set.dateStyle;
}

}  // namespace

void to_json(Json& j, const feedVal& f) {
  j = Json::object();
  j["v"] = f.v;
  j["at"] = f.at;
  if (!f.from.empty()) j["from"] = f.from;
}

void from_json(const Json& j, feedVal& f) {
  brinmar::jread(j, "v", f.v);
  brinmar::jread(j, "at", f.at);
  brinmar::jread(j, "from", f.from);
}

void to_json(Json& j, const FieldChange& c) {
  j = Json::object();
  j["doc"] = c.doc;
  j["docId"] = c.docId;
  j["field"] = c.field;
  j["label"] = c.label;
  j["key"] = c.key;
  j["old"] = c.old;
  j["new"] = c.new_;
  if (!c.from.empty()) j["from"] = c.from;
}

void from_json(const Json& j, FieldChange& c) {
  brinmar::jread(j, "doc", c.doc);
  brinmar::jread(j, "docId", c.docId);
  brinmar::jread(j, "field", c.field);
  brinmar::jread(j, "label", c.label);
  brinmar::jread(j, "key", c.key);
  brinmar::jread(j, "old", c.old);
  brinmar::jread(j, "new", c.new_);
  brinmar::jread(j, "from", c.from);
}

void readFeed(const std::string& dir, MailSnap& snap) {
  FeedFile feed;
  if (!readJSONFile(dir + "/docsfeed.json", feed)) return;
  for (const auto& [key, fed] : feed.vals) {
    const std::string text(brinmar::trimSpace(fed.v));
    if (key.empty() || text.empty()) continue;
    if (auto it = snap.vals.find(key);
        it != snap.vals.end() && it->second.at > fed.at && !authKey(key)) {
      if (it->second.v == text && it->second.from.empty()) it->second.from = fed.from;
      continue;
    }
    snap.vals[key] = Val{text, "mail", fed.at.isZero() ? snap.at : fed.at, fed.from};
  }
}

std::pair<std::string, std::string> fieldCurrent(const App& a, const Doc* d, const Field& f) {
  if (f.key.empty()) return {};
  const ShipGot g = a.ship.GetFor(f.key, f);
  if (g.v.empty()) return {};
  const auto def = keyDef(f.key);
  const std::string v =
      fmtValue(f.key, def ? def->type : "", g.v, fieldDateStyle(d, f), timeStyleFor(f));
  return {choiceValue(&f, v), g.from};
}

std::vector<FieldChange> refreshDoc(App& a, Doc& d) {
  if (d.notForm || d.format == "legacy" || d.format == "unsupported") return {};
  std::vector<FieldChange> out;
  for (Field& f : d.fields) {
    if (f.edited || f.conf == "skip" || f.key.empty() || f.src == "learned" || f.src == "answer")
      continue;
    auto [cur, from] = fieldCurrent(a, &d, f);
    if (cur.empty() || cur == f.value) {
      if (!cur.empty() && !from.empty() && from != f.from) f.from = from;
      continue;
    }
    out.push_back(changeOf(d, f, f.value, cur, from));
    f.value = std::move(cur);
    f.from = std::move(from);
    if (f.conf == "red") f.conf = "yellow";
  }
  const std::string style = tableDateStyle(a, d);
  for (Table& t : d.tables) tableData(t, style, a.ship);
  // Always: a re-made table may change colour even when no field did.
  recount(d);
  const Time at = now();
  for (const FieldChange& c : out)
    d.audit.push_back(Audit{.at = at,
                            .action = "refresh",
                            .field = c.field,
                            .label = c.label,
                            .key = c.key,
                            .value = c.new_,
                            .note = c.old + std::string(kArrow) + c.new_});
  return out;
}

std::set<std::string> draftedDocs(const App&) {
  // auto.json is written whole by the automatic mode on every change of a card.
  std::set<std::string> out;
  Json state;
  if (!readJSONFile(dataDir() + "/auto.json", state) || !state.is_object()) return out;
  const Json* cards = brinmar::jfind(state, "cards");
  if (!cards || !cards->is_array()) return out;
  for (const Json& c : *cards) {
    if (!c.is_object()) continue;
    const Json* st = brinmar::jfind(c, "status");
    const Json* docs = brinmar::jfind(c, "docs");
    if (!st || *st != "drafted" || !docs || !docs->is_array()) continue;
    for (const Json& id : *docs)
      if (id.is_string()) out.insert(id.get<std::string>());
  }
  return out;
}

std::vector<FieldChange> refreshDocs(App& a) {
  const std::set<std::string> drafted = draftedDocs(a);
  std::vector<FieldChange> all;
  for (auto& [id, d] : a.docs) {
    if (drafted.contains(id)) continue;
    std::vector<FieldChange> ch = refreshDoc(a, d);
    if (ch.empty()) continue;
    (void)saveDoc(a, d);  // logged by saveDoc; the change holds in memory
    all.insert(all.end(), std::make_move_iterator(ch.begin()), std::make_move_iterator(ch.end()));
  }
  if (!all.empty()) logf("fresh data: {} field(s) re-filled in open forms", all.size());
  return all;
}

std::vector<FieldChange> staleEdits(const App& a, const Doc& d) {
  std::vector<FieldChange> out;
  for (const Field& f : d.fields) {
    if (!f.edited || !liveKey(f.key)) continue;
    auto [cur, from] = fieldCurrent(a, &d, f);
    if (cur.empty() || normKey(cur) == normKey(f.value)) continue;
    out.push_back(changeOf(d, f, f.value, std::move(cur), std::move(from)));
  }
  return out;
}

Freshness cardFreshness(App& a, const Time& at, const std::vector<std::string>& docIds) {
  (void)importMail(a, false);  // a refused save is logged: judged on the snapshot held
  std::vector<FieldChange> changes;
  Freshness out;
  for (const std::string& id : docIds) {
    auto it = a.docs.find(id);
    if (it == a.docs.end() || it->second.notForm) continue;
    Doc& d = it->second;
    if (!refreshDoc(a, d).empty()) out.late.push_back(lateSaveDoc(a, d));
    for (const Audit& e : d.audit) {
      if (e.action != "refresh" || e.at < at) continue;
      FieldChange c{d.name, d.id, e.field, e.label, e.key, e.note, e.note, {}};
      if (auto arrow = e.note.find(kArrow); arrow != std::string::npos) {
        c.old = e.note.substr(0, arrow);
        c.new_ = e.note.substr(arrow + kArrow.size());
      }
      changes.push_back(std::move(c));
    }
    std::vector<FieldChange> st = staleEdits(a, d);
    out.stale.insert(out.stale.end(), std::make_move_iterator(st.begin()),
                     std::make_move_iterator(st.end()));
  }
  out.refreshed = mergeChanges(changes);
  return out;
}

std::vector<FieldChange> mergeChanges(const std::vector<FieldChange>& changes) {
  std::vector<FieldChange> groups;
  std::map<std::string, size_t> at;
  for (const FieldChange& c : changes) {
    auto [it, fresh] = at.try_emplace(c.docId + "|" + c.field, groups.size());
    if (fresh) {
      groups.push_back(c);
      continue;
    }
    FieldChange& g = groups[it->second];
    g.new_ = c.new_;
    if (!c.from.empty()) g.from = c.from;
  }
  std::erase_if(groups, [](const FieldChange& c) { return c.old == c.new_; });
  return groups;
}

}  // namespace brinmar::docs
