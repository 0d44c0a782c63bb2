/*
 * Serves the drill register, the life-saving and fire-fighting equipment register and a helper
 * that rewrites report notes, all over HTTP. A register change is parsed first, then applied under
 * a.mu, saved through safetySaved and answered with a freshly built view, so the lock stays held
 * from the first edit to the end of the answer. Drill records are split between those held in
 * memory and older ones left in a file: views join the two parts, and an edit that reaches the
 * older part loads it back first. Recording a drill can also change the hours of rest, which is
 * why that route saves two stores together. Reports and the register workbook are built from the
 * same stores, as a download or as a mail attachment.
 */
#include "safety/server_safety.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "ai/ai.h"
#include "ai/prompt.h"
#include "bridge/eml_write.h"
#include "core/routes.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/listwindow.h"
#include "platform/log.h"
#include "platform/mime.h"
#include "platform/names.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/xlsx.h"
#include "safety/report.h"
#include "safety/safety.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using Req = const httplib::Request&;
using Res = httplib::Response&;

// Cuts before it trims, so leading blanks use up part of the limit: with n = 4, "  abcd" is cut to
// "  ab" and comes back as "ab". Text made only of blanks comes back empty, which callers use to
// drop an entry.
std::string cutTrim(std::string_view s, size_t n) {
  return std::string(trimSpace(firstRunes(s, n)));
}

// The crew list as the safety views show it.
Json crewJson(const std::vector<CrewMember>& crew) {
  Json out = Json::array();
  // Trimming the joined name drops the joining blank when either part is empty: no given name and
  // the family name "Lind" gives "Lind", not " Lind".
  for (const CrewMember& m : crew)
    out.push_back({{"id", m.id},
                   {"name", std::string(trimSpace(m.given + " " + m.family))},
                   {"family", m.family},
                   {"given", m.given},
                   {"rank", m.rank}});
  return out;
}

// The window's page of the records: newest first by date and time (stored order on a tie),
// `offset` skipped, at most `limit`; with the number of records in the window's days. Records
// left in the file are read only when the page may reach them.
Result<std::pair<Json, size_t>> drillPage(const DrillStore& d, const ListWindow& w) {
  const std::vector<DrillRec>& recs = d.recs;
  std::vector<const DrillRec*> order;
  order.reserve(recs.size());
  for (const DrillRec& r : recs)
    if (w.holds(r.date)) order.push_back(&r);
  // Dates and times are compared as text, so the order is right only while their text order is
  // also their time order. Equal date and time count as a tie, which the stable sort leaves in
  // stored order.
  const auto newer = [](const DrillRec* a, const DrillRec* b) {
    return a->date != b->date ? a->date > b->date : a->time > b->time;
  };
  std::stable_sort(order.begin(), order.end(), newer);
  Json page = Json::array();
  // A missing limit means no upper bound. An offset past the held records skips this loop, and the
  // page then starts inside the file's part.
  for (size_t k = w.offset; k < order.size() && (!w.limit || page.size() < *w.limit); ++k)
    page.push_back(*order[k]);
  // The records left in the file follow the held ones, already in page order: only the part of
  // them that the page reaches is read.
  const std::vector<size_t> coldAt = d.cold.inDays(w.from, w.to);
  const size_t n = order.size() + coldAt.size();
  // Number of records, counted from the newest, that must be known to fill the page. With 10 held,
  // 5 in the file, offset 8 and limit 4 it is 12: the page takes held records 8 and 9, then file
  // records 0 and 1.
  const size_t need = w.limit ? w.offset + *w.limit : n;
  if (need > order.size()) {
    // Turns the offset into a position within the file's part. With 10 held, 5 in the file, offset
    // 12 and limit 4, skip is 2 and end is min(5, 16 - 10) = 5, so file records 2 to 4 are read.
    // An offset beyond both parts makes skip reach end, and nothing is read.
    const size_t skip = w.offset > order.size() ? w.offset - order.size() : 0;
    const size_t end = std::min(coldAt.size(), need - order.size());
    if (skip < end) {
      auto old = d.cold.read<DrillRec>(std::vector(coldAt.begin() + std::ptrdiff_t(skip),
                                                   coldAt.begin() + std::ptrdiff_t(end)));
      if (!old) return std::unexpected(old.error());
      for (const DrillRec& r : *old) page.push_back(r);
    }
  }
  return std::pair{std::move(page), n};
}

// The register's view; with a window, `recs` holds only its page, `recsN` counts the records
// in its days and `lastRecs` holds the plan's latest records by id, which the page may lack.
Result<Json> drillView(App& a, const std::optional<ListWindow>& w = std::nullopt) {
  // The caller holds a.mu: the stores are read in place through references while the view is
  // built.
  safetyData& sd = safetyOf(a);
  const std::string today = shipToday(a);
  const Rule25 r25 = sd.drills.rule25(today, crewOf(a).crew);
  // Latest date attended, by person and then by drill type. A pair seen for the first time starts
  // as null, which the is_string test catches before the text comparison.
  Json attendance = Json::object();
  for (const DrillRec& r : sd.drills.recs) {
    for (const std::string& p : r.att) {
      Json& last = attendance[p][r.type];
      if (!last.is_string() || last.get<std::string>() < r.date) last = r.date;
    }
  }
  // The dates kept for the file's records are merged by the same rule, so attendance covers the
  // older drills without reading them, and a newer held date is not overwritten.
  for (const auto& [p, kinds] : sd.drills.coldAtt.items()) {
    for (const auto& [kind, date] : kinds.items()) {
      Json& last = attendance[p][kind];
      if (!last.is_string() || last.get<std::string>() < date.get<std::string>()) last = date;
    }
  }
  // Several texts can share a key; they are gathered into one array per key, in table order.
  Json scenarios = Json::object();
  for (const auto& [key, text] : drillScenarios)
    scenarios[std::string(key)].push_back(std::string(text));
  Json j = Json::object();
  const std::vector<DrillPlanRow> plan = sd.drills.plan(today, crewOf(a).crew);
  j["types"] = sd.drills.types;
  j["plan"] = plan;
  // Without a window the answer carries every record, held ones first and then the file's, so this
  // path reads the whole file part. A failed read fails the view instead of giving a shortened
  // list.
  if (!w) {
    j["recs"] = sd.drills.recs;
    auto old = sd.drills.cold.readAll<DrillRec>();
    if (!old) return std::unexpected(old.error());
    for (const DrillRec& r : *old) j["recs"].push_back(r);
  } else {
    auto page = drillPage(sd.drills, *w);
    if (!page) return std::unexpected(page.error());
    j["recs"] = std::move(page->first);
    j["recsN"] = page->second;
    Json last = Json::object();
    for (const DrillPlanRow& row : plan) {
      // A plan row with no latest record has nothing to look up.
      if (row.lastId.empty()) continue;
      for (const DrillRec& r : sd.drills.recs)
        if (r.id == row.lastId) last[r.id] = r;
      // The newest file record of each type is kept in memory, so a plan row that points to an old
      // drill is served without reading the file. The held copy wins if the id is already there.
      for (const auto& [type, r] : sd.drills.coldLatest)
        if (r.id == row.lastId && !last.contains(r.id)) last[r.id] = r;
    }
    j["lastRecs"] = std::move(last);
  }
  j["crew"] = crewJson(crewOf(a).crew);
  j["attendance"] = std::move(attendance);
  j["rule25"] = {{"missed", r25.missed},
                 {"share", r25.share},
                 {"active", r25.active},
                 {"departed", departedWithin(a, std::chrono::hours(24))}};
  j["scenarios"] = std::move(scenarios);
  j["today"] = today;
  j["tz"] = a.profile.tz;
  j["master"] = a.profile.master;
  return j;
}

// A copy of the record and of its kind; a kind no longer stored is named by the record's key.
// A record left in the file is read from there.
std::optional<std::pair<DrillRec, DrillType>> findRec(App& a, std::string_view id) {
  // A request without an id arrives here as empty text and is answered as not found, without a
  // search.
  if (id.empty()) return std::nullopt;
  const DrillStore& d = safetyOf(a).drills;
  // Returns copies, so the pair stays usable whatever later happens to the store. The fallback
  // kind uses the key as its name too, so that a report still has a title and a file name.
  const auto found = [&d](const DrillRec& r) {
    if (const DrillType* t = d.typeOf(r.type)) return std::pair{r, *t};
    return std::pair{r, DrillType{.key = r.type, .name = r.type}};
  };
  for (const DrillRec& r : d.recs)
    if (r.id == id) return found(r);
  // Searched only after the held records. A failed read is logged and then looks the same to the
  // caller as an unknown id.
  if (const auto at = d.cold.find(id)) {
    auto got = d.cold.read<DrillRec>({*at});
    if (got && !got->empty()) return found(got->front());
    if (!got) logf("drills: {}", got.error().text());
  }
  return std::nullopt;
}

// Gives the name without an extension; callers add it. A kind named "Fire drill" on 2024-03-02
// gives "Drill_report_Fire_drill_2024-03-02", as long as safeName leaves the name unchanged.
std::string repName(const DrillRec& r, const DrillType& t) {
  return "Drill_report_" + uscore(t.name) + "_" + r.date;
}

// The zone stored with the record wins over the profile's, so a report keeps the drill's own zone
// after the profile's has changed. putDrill fills it in for the records it stores.
int drillZone(const App& a, const DrillRec& r) { return r.tz.value_or(a.profile.tz); }

// Carries either a record to store or the id of one to delete. When both are sent, putDrill
// carries out the deletion and does not store the record.
struct DrillRecReq {
  std::optional<DrillRec> rec;
  std::string del;
};
void from_json(const Json& j, DrillRecReq& r) {
  jread(j, "rec", r.rec);
  jread(j, "delete", r.del);
}

// Records, replaces or deletes a drill with its marks in the hours of rest; the participants
// marked. The caller holds a.mu.
Result<std::pair<int, std::string>> putDrill(App& a, DrillRecReq in) {
  safetyData& sd = safetyOf(a);
  // A change that reaches the dates or records left in the file takes them back in first, so
  // that the order, the marks and the file stay as with every record held.
  if (const ColdRecs& cold = sd.drills.cold; !cold.empty()) {
    // The file's records are in page order, so the first one has the newest date. A change dated
    // on or before it could fall among them.
    const std::string& newestOld = cold.items().front().date;
    bool reach = (!in.del.empty() && cold.find(in.del)) ||
                 (in.rec && !in.rec->id.empty() && cold.find(in.rec->id));
    // Looks at the stored date as well as the new one: moving a held drill that shares its date
    // with the newest file record also reaches the old part, even when its new date is later.
    for (const DrillRec& r : sd.drills.recs)
      if ((!in.del.empty() && r.id == in.del) ||
          (in.rec && !in.rec->id.empty() && r.id == in.rec->id))
        reach = reach || r.date <= newestOld;
    // Example: with the newest file record on 2023-05-01, a drill entered for 2023-04-20 loads the
    // old records back, while one for 2023-05-02 does not. An empty date sorts before everything
    // and so counts as reaching.
    if (in.rec) reach = reach || normDate(in.rec->date) <= newestOld;
    if (reach)
      if (auto st = sd.drills.warm(); !st) return std::unexpected(st.error());
  }
  std::vector<DrillRec>& recs = sd.drills.recs;
  // The marks reach the rest days of the drill's dates, old and new.
  RestStore& rest = restOf(a);
  // Earliest day touched by the change. Moving a drill from 2024-03-02 to 2024-03-10 gives
  // 2024-03-02, because the old marks are to be taken off there. It stays empty when nothing is
  // sent or the id to delete is unknown, and the rest store is then not loaded.
  std::string earliest = in.rec ? normDate(in.rec->date) : std::string();
  for (const DrillRec& r : recs)
    if ((!in.del.empty() && r.id == in.del) ||
        (in.rec && !in.rec->id.empty() && r.id == in.rec->id))
      if (earliest.empty() || r.date < earliest) earliest = r.date;
  // Must come before any markDrill call below. A failure here returns before a record has been
  // edited.
  if (!earliest.empty())
    if (auto st = rest.warm(earliest); !st) return std::unexpected(st.error());
  if (!in.del.empty()) {
    const auto it =
        std::find_if(recs.begin(), recs.end(), [&](const DrillRec& r) { return r.id == in.del; });
    if (it != recs.end()) {
      // The record is moved out before the erase, since its date and people are still needed to
      // take the marks off. markDrill then gets a list that no longer contains it, so only the
      // drills that remain are considered.
      const DrillRec gone = std::move(*it);
      recs.erase(it);
      if (gone.markRest) markDrill(rest, true, gone, recs);
    }
    // Deleting an unknown id is not an error: the result is the same as for a completed deletion,
    // no marks counted and no saved id.
    return std::pair{0, std::string()};
  }
  if (!in.rec) return std::pair{0, std::string()};
  DrillRec rec = std::move(*in.rec);
  // A missing zone, or one outside -720 to 840, is replaced by the profile's; both end values are
  // accepted. From here on the record has a zone of its own, on which drillZone relies.
  if (!rec.tz || *rec.tz < -720 || *rec.tz > 840) rec.tz = a.profile.tz;
  // Yields the version that was replaced, if there was one. Its marks are taken off before the new
  // ones are set, so for a drill whose hours overlap its old ones the new marks come last.
  auto prev = sd.drills.put(crewOf(a).crew, rec);
  if (!prev) return std::unexpected(prev.error());
  if (*prev && (*prev)->markRest) markDrill(rest, true, **prev, recs);
  // The count covers the new version only; what was taken off for the old one is not reported.
  const int marked = rec.markRest ? markDrill(rest, false, rec, recs) : 0;
  return std::pair{marked, rec.id};
}

// Absent types and an empty list differ: absent leaves the stored kinds as they are, while an
// empty list replaces them.
struct DrillTypesReq {
  std::optional<std::vector<DrillType>> types;
  bool reset = false;
};
void from_json(const Json& j, DrillTypesReq& r) {
  jread(j, "types", r.types);
  jread(j, "reset", r.reset);
}

void putDrillTypes(DrillStore& d, DrillTypesReq in) {
  // A reset wins over a list sent with it. It only empties the list; normalize, which runs on
  // every path, has the last word on what the store then holds.
  if (in.reset) {
    d.types.clear();
  } else if (in.types) {
    std::vector<DrillType> out;
    for (DrillType& t : *in.types) {
      t.name = cutTrim(t.name, 120);
      t.ref = cutTrim(t.ref, 160);
      // Nameless rows are dropped before a key is made. The name is tested after trimming, so a
      // name of blanks goes as well.
      if (t.name.empty()) continue;
      // A row without a key is new and gets one here, while an existing key is kept, because
      // records refer to their kind by that key.
      if (t.key.empty()) t.key = "c" + newID().substr(0, 8);
      // Keys stay unique and the first row wins: for two rows with the key "fire", the second is
      // left out even if its name differs.
      if (std::any_of(out.begin(), out.end(), [&](const DrillType& o) { return o.key == t.key; }))
        continue;
      out.push_back(std::move(t));
    }
    d.types = std::move(out);
  }
  d.normalize();
}

// Built once, at the first call, and shared afterwards. Ё and ё are listed on their own because
// they lie outside the А-Я and а-я ranges in Unicode.
const Regex& drillCyrRe() {
  static const Regex re("[А-Яа-яЁё]");
  return re;
}

// Unknown or empty keys fall through to "Scenario", so a request that names no section still gets
// a usable heading in the prompt.
std::string sectionTitle(std::string_view what) {
  if (what == "lessons") return "Observations / lessons learned";
  if (what == "actions") return "Corrective actions";
  if (what == "equipment") return "Equipment used";
  return "Scenario";
}

struct AINotesReq {
  std::string text, what, type;
};
BRINMAR_JSON(AINotesReq, text, what, type)

Json lsaTemplatesJson() {
  // Empty notes, empty references and a false expiry are left out of the objects, so a reader must
  // treat a missing key as empty or false.
  Json out = Json::array();
  for (const lsaTpl& t : lsaTemplates) {
    Json j = {{"key", t.key}, {"cat", t.cat}, {"name", t.name}, {"ru", t.ru}, {"ref", t.ref}};
    if (!t.note.empty()) j["note"] = t.note;
    if (!t.noteRu.empty()) j["noteRu"] = t.noteRu;
    Json tasks = Json::array();
    for (const lsaTplTask& k : t.tasks) {
      Json tj = {{"key", k.key}, {"name", k.name}, {"ru", k.ru}, {"months", k.months}};
      if (k.expiry) tj["expiry"] = true;
      if (!k.ref.empty()) tj["ref"] = k.ref;
      tasks.push_back(std::move(tj));
    }
    j["tasks"] = std::move(tasks);
    out.push_back(std::move(j));
  }
  return out;
}

// One value of today is used for the items, the inspection states and the date shown, so they
// agree even if the day changes meanwhile. The caller holds a.mu.
Json lsaView(App& a) {
  const LSAStore& l = safetyOf(a).lsa;
  const std::string today = shipToday(a);
  Json j = Json::object();
  j["items"] = l.itemsOut(today);
  j["templates"] = lsaTemplatesJson();
  j["weekly"] = l.weekly;
  j["monthly"] = l.monthly;
  j["logs"] = l.logs;
  j["insp"] = {{"weekly", l.inspState("weekly", today)},
               {"monthly", l.inspState("monthly", today)}};
  j["dueSoon"] = l.dueSoon;
  j["today"] = today;
  j["crew"] = crewJson(crewOf(a).crew);
  return j;
}

// As with drills, a deletion takes precedence over an item sent in the same request.
struct LSAItemReq {
  std::optional<LSAItem> item;
  std::string del;
};
void from_json(const Json& j, LSAItemReq& r) {
  jread(j, "item", r.item);
  jread(j, "delete", r.del);
}

struct LSALogReq {
  std::optional<LSALog> log;
  std::string del;
};
void from_json(const Json& j, LSALogReq& r) {
  jread(j, "log", r.log);
  jread(j, "delete", r.del);
}

// A list that is not sent leaves the stored one unchanged, while an empty one replaces it. A
// dueSoon of 0 or below means no change, so the default does not overwrite the stored value.
struct LSASettingsReq {
  std::optional<std::vector<LSACheck>> weekly, monthly;
  int dueSoon = 0;
  bool reset = false;
};
void from_json(const Json& j, LSASettingsReq& r) {
  jread(j, "weekly", r.weekly);
  jread(j, "monthly", r.monthly);
  jread(j, "dueSoon", r.dueSoon);
  jread(j, "reset", r.reset);
}

// Keeps a check that has text in at least one language. With only the Russian text given, that
// text is copied into the main one, so text is not empty in any check returned. The reverse does
// not happen: an empty ru stays empty. Ids that were sent are kept, and the prefix tells new
// weekly ids from new monthly ones.
std::vector<LSACheck> cleanChecks(std::vector<LSACheck> in, std::string_view prefix) {
  std::vector<LSACheck> out;
  for (LSACheck& c : in) {
    c.text = cutTrim(c.text, 400);
    c.ru = cutTrim(c.ru, 400);
    if (c.text.empty() && c.ru.empty()) continue;
    if (c.text.empty()) c.text = c.ru;
    if (c.id.empty()) c.id = std::string(prefix) + newID().substr(0, 6);
    out.push_back(std::move(c));
  }
  return out;
}

void putLSASettings(LSAStore& l, LSASettingsReq in) {
  // A reset restores both built-in lists and ignores any that were sent, but a positive dueSoon in
  // the same request still applies.
  if (in.reset) {
    l.weekly = lsaWeekly;
    l.monthly = lsaMonthly;
  } else {
    if (in.weekly) l.weekly = cleanChecks(std::move(*in.weekly), "w");
    if (in.monthly) l.monthly = cleanChecks(std::move(*in.monthly), "m");
  }
  if (in.dueSoon > 0) l.dueSoon = in.dueSoon;
  l.normalize();
}

}  // namespace

// The extension is passed with its dot. A PDF goes out without the attachment header, so a browser
// may show it in place, unless the query asks for a download; other types get the header in any
// case.
void safetyFileOut(httplib::Response& res, const httplib::Request& req, std::string_view name,
                   std::string_view ext, std::string bytes) {
  const std::string type = mimeByExt(ext);
  if (ext != ".pdf" || qOn(req, "download"))
    attachmentHeader(res, std::string(name) + std::string(ext));
  res.status = 200;
  res.set_content(std::move(bytes), type);
}

// Blanks are replaced before safeName sees the text, so words stay separated by underscores
// whatever it does with blanks.
std::string uscore(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), ' ', '_');
  return safeName(out);
}

// Wraps a handler so that only POST reaches it. Other methods get 405 before the body is read or
// the lock is taken, so a plain GET cannot change a store.
Handler safetyChange(Handler h) {
  return [h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return textError(res, 405, "method not allowed");
    h(req, res);
  };
}

// On failure the error is already written to the response, so the caller only has to restore its
// state where it keeps a copy, and return.
bool safetySaved(httplib::Response& res, App& a, const std::vector<std::string_view>& names) {
  const Status st = saveSafety(a, names);
  if (!st) errOut(res, st.error());
  return bool(st);
}

// Replaces the current attachments with the given files and drops the plan kept with the mail
// work. The old set is cleared first, so callers prepare the bytes beforehand. Files are added in
// name order, since they come from a map. The first failure ends the loop and is returned.
Status safetyAttach(App& a, const std::map<std::string, std::string>& files) {
  attClear(a);
  mailworkOf(a).plan.reset();
  const fs::path dir = fs::path(subDir("work")) / "safety";
  if (auto st = makeDirs(dir.string(), 0755); !st) return st;
  for (const auto& [name, bytes] : files) {
    const std::string path = (dir / name).string();
    // Each file is on disk with its mode set before attAddPath gets its path. The chmod error text
    // is taken from errno at once, before another call can overwrite it.
    if (auto st = writeSync(path, bytes); !st) return st;
    if (::chmod(path.c_str(), 0644) != 0) return fail("write_fail", std::strerror(errno));
    auto f = attAddPath(a, path, name, "");
    if (!f) return std::unexpected(f.error());
    (*f)->gen = true;
  }
  return {};
}

// Stands in for the model in demo mode. Text without Cyrillic letters comes back as it is;
// otherwise a fixed sample is chosen by section, and sections other than actions and lessons get a
// placeholder.
std::string demoDrillEN(std::string_view text, std::string_view what) {
  if (!drillCyrRe().search(text)) return std::string(text);
  if (what == "actions")
    return "SCBA cylinder recharged and checked. Additional SCBA familiarisation for new crew "
           "members to be held next week.";
  if (what == "lessons")
    return "Crew mustered within 4 minutes. Communication between the fire party and the bridge "
           "was clear. One SCBA set had low cylinder pressure and was replaced with a spare. New "
           "crew members need more practice in donning SCBA.";
  return "[Demo answer] With the AI helper turned on, the English text appears here.";
}

std::string LSARegisterXLSX(const Profile& p, const std::vector<LSAItemOut>& items,
                            const std::string& today) {
  // Widths has one entry for each of the 13 headings. Bold goes by row index: 0 is the title and 3
  // the headings, after the date line and the blank row. A row added above the headings moves that
  // index.
  Sheet sh{.Name = "LSA FFE register",
           .Widths = {10, 38, 28, 20, 6, 16, 44, 10, 13, 13, 9, 11, 30},
           .Bold = {{0, true}, {3, true}}};
  std::string title = "LSA / FFE REGISTER - " + p.VesselFull();
  if (!p.imo.empty()) title += " (IMO " + p.imo + ")";
  sh.Rows.push_back({title});
  sh.Rows.push_back({"As of " + fmtDMY(today) +
                     ". Intervals are typical values edited on board; flag, class, company and "
                     "manufacturer requirements prevail."});
  sh.Rows.push_back({});
  sh.Rows.push_back({"Category", "Item", "Location", "Serial / ID", "Qty", "Status", "Task",
                     "Interval (months)", "Last done", "Next due / expiry", "Days left",
                     "Due status", "Reference"});
  const auto dmy = [](const std::string& d) { return d.empty() ? d : fmtDMY(d); };
  for (const LSAItemOut& o : items) {
    const LSAItem& i = o.item;
    // A category not listed gives an empty cell, but an unlisted status reads "In service", so a
    // new status value needs its own case here.
    const std::string cat = i.cat == "lsa"   ? "LSA"
                            : i.cat == "ffe" ? "FFE"
                            : i.cat == "med" ? "Medical"
                                             : "";
    const std::string status = i.status == "defect"   ? "Defective"
                               : i.status == "ashore" ? "Ashore for service"
                                                      : "In service";
    // These six cells repeat on each task row, so every row stands alone when the sheet is sorted
    // or filtered. The quantity is blank when it is not positive.
    const std::vector<std::string> head = {
        cat, i.name, i.location, i.serial, i.qty > 0 ? std::to_string(i.qty) : "", status};
    // An item without tasks still gets one row, holding just these six cells; otherwise it would
    // vanish from the register.
    if (o.tasks.empty()) {
      sh.Rows.push_back(head);
      continue;
    }
    for (const LSATaskOut& t : o.tasks) {
      std::vector<std::string> row = head;
      row.push_back(t.task.name);
      row.push_back(t.task.months > 0 ? std::to_string(t.task.months) : "");
      row.push_back(dmy(t.task.last));
      row.push_back(dmy(t.next));
      // Without a next date the days cell stays blank, since a 0 there would read as due today.
      row.push_back(t.next.empty() ? "" : std::to_string(t.days));
      row.push_back(toUpper(t.level));
      row.push_back(t.task.ref);
      sh.Rows.push_back(std::move(row));
    }
  }
  return WriteXLSX({sh});
}

// The handlers keep a reference to the App, so it must outlive the server's routes. Bodies and
// queries are read before a.mu is taken, so a slow or malformed request does not hold up the
// others.
void safetyRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  App& a = s.a;
  restRoutes(s, apiRoute);

  apiRoute("/api/lsa", [&a](Req, Res res) {
    std::lock_guard lock(a.mu);
    jsonOut(res, lsaView(a));
  });
  apiRoute("/api/lsa/item", safetyChange([&a](Req req, Res res) {
             LSAItemReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             LSAStore& l = safetyOf(a).lsa;
             LSAStore was = l;  // what lsa.json holds, should the save fail
             if (!in.del.empty()) {
               const auto it = std::find_if(l.items.begin(), l.items.end(),
                                            [&](const LSAItem& i) { return i.id == in.del; });
               if (it != l.items.end()) l.items.erase(it);
             } else if (in.item) {
               // Refused before the store is touched, so there is nothing to restore on this
               // return.
               if (trimSpace(in.item->name).empty()) return errOut(res, BErr{.code = "lsa_name"});
               (void)l.putItem(std::move(*in.item));
             }
             if (!safetySaved(res, a, {"lsa.json"})) {
               // Puts back the copy taken before the edit, so memory does not show a change that
               // the file lacks. The lock is still held, so no other handler that takes it sees
               // the state in between.
               l = std::move(was);
               return;
             }
             jsonOut(res, lsaView(a));
           }));
  apiRoute("/api/lsa/log", safetyChange([&a](Req req, Res res) {
             LSALogReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             LSAStore& l = safetyOf(a).lsa;
             LSAStore was = l;
             if (!in.del.empty()) {
               // An id that matches no entry removes nothing, and the request still saves and
               // answers with the view.
               std::erase_if(l.logs, [&](const LSALog& g) { return g.id == in.del; });
             } else if (in.log) {
               if (auto st = l.addLog(std::move(*in.log)); !st) return errOut(res, st.error());
             }
             if (!safetySaved(res, a, {"lsa.json"})) {
               l = std::move(was);
               return;
             }
             jsonOut(res, lsaView(a));
           }));
  apiRoute("/api/lsa/settings", safetyChange([&a](Req req, Res res) {
             LSASettingsReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             LSAStore& l = safetyOf(a).lsa;
             LSAStore was = l;
             putLSASettings(l, std::move(in));
             if (!safetySaved(res, a, {"lsa.json"})) {
               l = std::move(was);
               return;
             }
             jsonOut(res, lsaView(a));
           }));
  apiRoute("/api/lsa/register.xlsx", [&a](Req req, Res res) {
    std::string today;
    Profile profile;
    std::vector<LSAItemOut> items;
    {
      // The lock covers only the copying of what the sheet needs. The workbook is built after the
      // block from those copies, so its cost does not block other requests.
      std::lock_guard lock(a.mu);
      today = shipToday(a);
      items = safetyOf(a).lsa.itemsOut(today);
      profile = a.profile;
    }
    safetyFileOut(res, req, "LSA_FFE_register_" + uscore(profile.vessel) + "_" + today, ".xlsx",
                  LSARegisterXLSX(profile, items, today));
  });

  // Each drill view takes the window of its query (readWindow); none gives every record.
  apiRoute("/api/drills", [&a](Req req, Res res) {
    const auto w = readWindow(req);
    if (!w) return errOut(res, w.error());
    std::lock_guard lock(a.mu);
    auto view = drillView(a, *w);
    if (!view) return errOut(res, view.error());
    jsonOut(res, *view);
  });
  apiRoute("/api/drills/rec", safetyChange([&a](Req req, Res res) {
             // The window is checked before the change is made, so a bad query is refused while
             // nothing has been stored yet.
             const auto w = readWindow(req);
             if (!w) return errOut(res, w.error());
             DrillRecReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             auto done = putDrill(a, std::move(in));
             if (!done) return errOut(res, done.error());
             // putDrill can change marks in the rest store along with the drill, so both files are
             // written in this step.
             if (!safetySaved(res, a, {"drills.json", "rest.json"})) return;
             auto view = drillView(a, *w);
             if (!view) return errOut(res, view.error());
             Json& j = *view;
             // The form learns how many marks were set and which id was stored. After a deletion
             // these are 0 and empty text.
             j["marked"] = done->first;
             j["saved"] = done->second;
             jsonOut(res, j);
           }));
  apiRoute("/api/drills/types", safetyChange([&a](Req req, Res res) {
             const auto w = readWindow(req);
             if (!w) return errOut(res, w.error());
             DrillTypesReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             putDrillTypes(safetyOf(a).drills, std::move(in));
             if (!safetySaved(res, a, {"drills.json"})) return;
             auto view = drillView(a, *w);
             if (!view) return errOut(res, view.error());
             jsonOut(res, *view);
           }));
  apiRoute("/api/drills/report", [&a](Req req, Res res) {
    // Any format other than exactly "pdf", or none, gives the text version as JSON.
    const bool pdf = req.get_param_value("format") == "pdf";
    std::string name, text, subject, bytes;
    {
      // The document or text is made under the lock because it reads the profile in place; sending
      // happens after the block, from local strings.
      std::lock_guard lock(a.mu);
      const auto found = findRec(a, req.get_param_value("id"));
      if (!found) return errOut(res, BErr{.code = "item_gone"});
      const auto& [rec, kind] = *found;
      const int tz = drillZone(a, rec);
      name = repName(rec, kind);
      if (pdf) {
        bytes = DrillReportPDF(a.profile, kind, tz, rec);
      } else {
        text = DrillReportText(a.profile, kind, tz, rec);
        subject = std::string(trimSpace(a.profile.VesselFull() + " - " + kind.name + " report - " +
                                        fmtDMYLong(rec.date)));
      }
    }
    if (pdf) return safetyFileOut(res, req, name, ".pdf", std::move(bytes));
    jsonOut(res, Json{{"text", text}, {"subject", subject}, {"name", name}});
  });
  apiRoute("/api/drills/attach", safetyChange([&a](Req req, Res res) {
             Json in = Json::object();
             (void)readJSON(req, in);  // unreadable: no record
             // A body that is not an object gives an empty id, which findRec turns into
             // "item_gone" below.
             const std::string id = in.is_object() ? in.value("id", std::string()) : "";
             std::lock_guard lock(a.mu);
             const auto found = findRec(a, id);
             if (!found) return errOut(res, BErr{.code = "item_gone"});
             const auto& [rec, kind] = *found;
             // Made before safetyAttach runs, because that call begins by clearing the
             // attachments. A missing record therefore leaves the current set untouched.
             const std::string pdf = DrillReportPDF(a.profile, kind, drillZone(a, rec), rec);
             if (auto st = safetyAttach(a, {{repName(rec, kind) + ".pdf", pdf}}); !st)
               return errOut(res, st.error());
             jsonOut(res, attState(a));
           }));

  apiRoute("/api/safety/ai", safetyChange([&a](Req req, Res res) {
             AINotesReq in;
             (void)readJSON(req, in);  // unreadable: no notes
             const std::string text(trimSpace(in.text));
             if (text.empty()) return errOut(res, BErr{.code = "ai_input"});
             if (auto st = aiReady(); !st) return errOut(res, st.error());
             std::string system, kind = in.type;
             {
               // Held only while the stores are read. The model call below runs without the lock,
               // so other requests go on while it waits.
               std::lock_guard lock(a.mu);
               system = aiSystem(a, "en");
               // Puts the stored name of the kind into the prompt; a type key that is not stored
               // is used as it was sent.
               if (const DrillType* t = safetyOf(a).drills.typeOf(in.type)) kind = t->name;
             }
             aiResp r;
             if (aiDemo()) {
               r = aiResp{.text = demoDrillEN(text, in.what), .model = aiCur().id, .demo = true};
             } else {
               // The notes are cut to their first 6000 characters and passed through aiFrameSafe
               // before they go between the text tags, which separate them from the instructions
               // that follow.
               const std::string prompt =
                   "<text>\n" + aiFrameSafe(firstRunes(text, 6000)) +
                   "\n</text>\n\nThe ship's officer wrote these notes (any language) for the \"" +
                   sectionTitle(in.what) + "\" section of a " + kind +
                   " report. Rewrite them in clear, formal maritime English, past tense, as short "
                   "sentences or a short list. Keep every fact, name, time and number; do not add "
                   "anything that is not in the notes. Output only the text.";
               auto got = aiCall(system, prompt, {}, std::nullopt, 1200);
               if (!got) return errOut(res, got.error());
               r = std::move(*got);
               r.text = std::string(trimSpace(r.text));
             }
             jsonOut(res, Json{{"res", r}, {"usage", aiState()["usage"]}});
           }));
}

}  // namespace brinmar
