// The hours-of-rest routes under /api/rest.

#include <mutex>

#include "core/routes.h"
#include "core/state.h"
#include "core/upload.h"
#include "crew/crew.h"
#include "engine/eng_upload.h"
#include "mailwork/attset.h"
#include "platform/http.h"
#include "platform/mux.h"
#include "platform/names.h"
#include "platform/text.h"
#include "safety/rest_csv.h"
#include "safety/rest_docs.h"
#include "safety/rest_import.h"
#include "safety/safety.h"
#include "safety/server_safety.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

// "YYYY-MM" in form (its month not checked).
bool isMonth(std::string_view m) {
  // Only the shape is tested, so "2025-13" passes. Callers that need real dates also look at
  // whether monthDates comes back empty.
  if (m.size() != 7 || m[4] != '-') return false;
  for (size_t i = 0; i < m.size(); i++)
    if (i != 4 && (m[i] < '0' || m[i] > '9')) return false;
  return true;
}

// The cut comes before the trim, so leading spaces count towards `n` and the result can be shorter
// than `n` runes even when the input was longer.
std::string cutTrim(std::string_view s, size_t n) {
  return std::string(trimSpace(firstRunes(s, n)));
}

// The crew's view of a month; "read_fail" when the days it reaches in the file cannot be read.
// The caller holds a.mu.
Result<Json> restView(App& a, std::string month) {
  const std::string today = shipToday(a);
  // A missing, malformed or dateless month falls back to the ship's current month, so the view has
  // dates to show whatever the request carried.
  if (!isMonth(month) || monthDates(month).empty()) month = today.substr(0, 7);
  RestStore& rest = restOf(a);
  // The reach is made before restPeople reads the month, because older days may still lie in
  // rest.json and not in memory. A failed read is returned as an error; going on would show those
  // days as if they had not been entered. `held` stays alive until the view is built.
  RestReach held;
  if (auto st = held.reachMonth(rest, monthDates(month)); !st) return std::unexpected(st.error());
  const std::map<std::string, int> nth = restNth(a);
  Json people = Json::array();
  for (const restPersonMonth& p : restPeople(a, month)) {
    const auto n = nth.find(p.ID);
    Json j = jobject(15);
    j["id"] = p.ID;
    j["name"] = p.Name;
    j["family"] = p.Family;
    j["given"] = p.Given;
    j["rank"] = p.Rank;
    j["watch"] = p.Watch;
    j["inCrew"] = p.InCrew;
    // A seafarer without an entry in `nth` counts as number 0 when the template is chosen.
    j["tpl"] = rest.templateForN(p.ID, p.Rank, n == nth.end() ? 0 : n->second);
    // Empty maps go out as {} and empty lists as [], so the page finds the same shapes for a
    // seafarer with no days as for one with a full month.
    j["days"] = p.Days.empty() ? Json::object() : Json(p.Days);
    j["rest"] = p.Ev.Rest.empty() ? Json::object() : Json(p.Ev.Rest);
    j["len"] = p.Ev.Len.empty() ? Json::object() : Json(p.Ev.Len);
    j["rest7"] = p.Ev.Rest7.empty() ? Json::object() : Json(p.Ev.Rest7);
    j["missing"] = p.Ev.Missing.empty() ? Json::array() : Json(p.Ev.Missing);
    j["issues"] = p.Ev.Issues.empty() ? Json::array() : Json(p.Ev.Issues);
    people.push_back(std::move(j));
  }
  Json clock = Json::object();
  // Only dates that carry at least one change are sent; a date whose list is empty is left out
  // like one that has no entry.
  for (const std::string& d : monthDates(month))
    if (const auto c = rest.clock.find(d); c != rest.clock.end() && !c->second.empty())
      clock[d] = c->second;
  const auto remarks = rest.remarks.find(month);
  Json j = jobject(13);
  j["month"] = month;
  j["dates"] = monthDates(month);
  j["today"] = today;
  j["yesterday"] = addDate(today, -1);
  j["people"] = std::move(people);
  j["clock"] = std::move(clock);
  j["rules"] = rest.rules;
  j["ruleName"] = restRuleName(rest.rules);
  j["templates"] = rest.templates;
  j["remarks"] = remarks == rest.remarks.end() ? std::string() : remarks->second;
  j["presets"] = {{"std", restPreset("std")}, {"exc", restPreset("exc")}};
  j["tz"] = a.profile.tz;
  return j;
}

void reply(Res res, Result<Json> r) {
  if (!r) return errOut(res, r.error());
  jsonOut(res, *r);
}

// The rest store as it was before a change, put back unless the change is kept once saved.
// The caller holds a.mu for its whole life.
struct RestUndo {
  App& a;
  RestStore before;
  bool keep = false;
  // Copies the whole rest store, including its record of the days left in the file, so that a
  // change which warmed days can be put back too. Declare it after the lock on a.mu: locals are
  // destroyed in reverse order, so the old store is then back in place before the lock is
  // released. Copying is deleted because a second object would put the store back a second time.
  explicit RestUndo(App& app) : a(app), before(restOf(app)) {}
  RestUndo(const RestUndo&) = delete;
  RestUndo& operator=(const RestUndo&) = delete;
  ~RestUndo() {
    if (!keep) restOf(a) = std::move(before);
  }
};

// Saves rest.json after a change, which is kept only when the save lands; a failure is answered.
bool restSaved(Res res, App& a, RestUndo& undo) {
  // `keep` is set only after the save has landed. On a failure the error has already been
  // answered, and the caller's return lets RestUndo restore the store, so memory and file do not
  // drift apart.
  if (!safetySaved(res, a, {"rest.json"})) return false;
  undo.keep = true;
  return true;
}

// Edited days: a date maps to a day or to null (remove the stored one).
RestDraft draftOf(const Json& j) {
  // Anything but an object gives an empty draft. The date keys are taken as they come; saveDraft
  // checks them before it stores anything.
  RestDraft out;
  if (!j.is_object()) return out;
  for (const auto& [date, day] : j.items()) {
    if (day.is_null()) {
      out[date] = std::nullopt;
    } else {
      RestDay d;
      from_json(day, d);
      out[date] = std::move(d);
    }
  }
  return out;
}

// Removes a stored day, the days left in the file from its date on taken back in first.
Status dropDay(RestStore& rest, const std::string& crew, const std::string& date) {
  // Erasing touches only the days in memory. A day still lying in the file would be copied along
  // by the next save and so survive its removal, which is why the warming comes first and its
  // failure stops the removal.
  if (auto st = rest.warm(date); !st) return st;
  const auto t = rest.days.find(crew);
  if (t == rest.days.end()) return {};
  t->second.erase(date);
  // A seafarer whose last day goes loses the entry too, so no empty map is left behind. Removing a
  // day that is not stored succeeds and changes nothing.
  if (t->second.empty()) rest.days.erase(t);
  return {};
}

// With `del` set the stored day of `date` is removed and the cell fields are ignored; otherwise
// they are stored as that day.
struct DayReq {
  std::string crew, date, c, x, n;
  bool del = false;
};
BRINMAR_JSON(DayReq, crew, date, c, x, n, del)

struct ApplyReq {
  // `tpl` is a template id, or "*" to give each listed seafarer the template that applies to them.
  // A non-blank `work` replaces the named template's pattern but is ignored with "*", as is
  // `setDefault`. `month` picks the month shown in the answer; when empty, the month of `from` is
  // used.
  std::vector<std::string> crew;
  std::string from, to, tpl, work, month;
  bool overwrite = false, setDefault = false;
};
BRINMAR_JSON(ApplyReq, crew, from, to, tpl, work, overwrite, setDefault, month)

struct CopyReq {
  std::vector<std::string> crew;
  std::string date;
  bool overwrite = false;
};
BRINMAR_JSON(CopyReq, crew, date, overwrite)

struct ClockReq {
  std::string date;
  std::vector<ClockChange> changes;
};
BRINMAR_JSON(ClockReq, date, changes)

struct SettingsReq {
  // Absent `rules` and an empty `templates` list both mean "leave as stored", so either part can
  // be sent without the other.
  std::optional<RestRules> rules;
  std::vector<RestTemplate> templates;
  std::string month;
};
BRINMAR_JSON(SettingsReq, rules, templates, month)

struct PersonReq {
  std::string crew, tpl, month;
  // The optional fields tell "not sent" from "sent empty": an absent `on` or `off` keeps the
  // stored date, an empty one clears it.
  std::optional<bool> watch;
  std::optional<std::string> on, off;
};
BRINMAR_JSON(PersonReq, crew, tpl, month, watch, on, off)

struct RemarksReq {
  std::string month, text;
};
BRINMAR_JSON(RemarksReq, month, text)

struct TplMonthReq {
  std::string tpl, work, month;
};
BRINMAR_JSON(TplMonthReq, tpl, work, month)

// The fill of /api/rest/apply. The caller holds a.mu and keeps a copy to put back on failure.
Result<RestApplied> applyTemplate(App& a, const ApplyReq& in) {
  RestStore& rest = restOf(a);
  const std::map<std::string, std::vector<char>> mask = restPortMask(a, dateSeq(in.from, in.to));
  // Turns the cells flagged in the port mask into their port kinds, 's' to 'n' and 'w' to 'p', and
  // leaves other letters alone. With the pattern "sssw" and flags 0, 1, 1, 1 the result is "snnp".
  // A date without a mask keeps the pattern, and cells beyond the shorter of the two lengths stay
  // as they are.
  const auto toPort = [&mask](const std::string&, const std::string& date, const std::string& c) {
    const auto m = mask.find(date);
    if (m == mask.end()) return c;
    std::string out = c;
    for (size_t i = 0; i < out.size() && i < m->second.size(); i++) {
      if (!m->second[i]) continue;
      if (out[i] == 's') out[i] = 'n';
      if (out[i] == 'w') out[i] = 'p';
    }
    return out;
  };
  RestApplied sum;
  // Each seafarer is filled separately, since the template depends on the person, the rank and the
  // place in `nth`. One for whom no template is found is passed over and adds to neither count. An
  // error part-way leaves the earlier seafarers filled, so the caller's RestUndo is needed to take
  // them back.
  if (in.tpl == "*") {
    const std::map<std::string, int> nth = restNth(a);
    for (const std::string& id : in.crew) {
      std::string rank;
      for (const CrewMember& m : crewOf(a).crew)
        if (m.id == id) rank = m.rank;
      const auto n = nth.find(id);
      const RestTemplate* t =
          rest.findTemplate(rest.templateForN(id, rank, n == nth.end() ? 0 : n->second));
      if (!t) continue;
      const RestApplied r = rest.applyWorkMap({id}, in.from, in.to, t->work, toPort, in.overwrite);
      if (r.err) return std::unexpected(*r.err);
      sum.applied += r.applied;
      sum.skipped += r.skipped;
    }
    return sum;
  }
  const RestTemplate* t = rest.findTemplate(in.tpl);
  // Text typed by the user wins over the named template. With no such template and no typed text,
  // the pattern handed on is empty.
  std::string work = t ? t->work : "";
  if (!trimSpace(in.work).empty()) work = in.work;
  sum = rest.applyWorkMap(in.crew, in.from, in.to, work, toPort, in.overwrite);
  if (sum.err) return std::unexpected(*sum.err);
  // The default is recorded only when the template exists and the fill went through. Indexing
  // `people` creates the entry for a seafarer who has none yet.
  if (in.setDefault && t)
    for (const std::string& id : in.crew) rest.people[id].tpl = in.tpl;
  return sum;
}

Status putSettings(RestStore& rest, SettingsReq in) {
  // The rules are replaced before the templates are checked, so a bad template returns an error
  // with the new rules already in memory; the route's RestUndo puts the old ones back.
  if (in.rules) {
    rest.rules = std::move(*in.rules);
    rest.rules.normalize();
  }
  if (in.templates.empty()) return {};
  std::vector<RestTemplate> out;
  // The list sent replaces the stored one as a whole. A template with a blank name is dropped
  // before its work text is looked at, while a bad work text under a real name refuses the
  // request. An existing id is kept so that people who refer to the template still find it; a new
  // one gets "t" and the first eight characters of a new id.
  for (RestTemplate& t : in.templates) {
    t.name = cutTrim(t.name, 80);
    if (t.name.empty()) continue;
    if (auto c = restParseWork(t.work); !c) return std::unexpected(c.error());
    if (t.id.empty()) t.id = "t" + newID().substr(0, 8);
    out.push_back(std::move(t));
  }
  rest.templates = std::move(out);
  rest.normalize();
  return {};
}

Status putPerson(RestStore& rest, PersonReq in) {
  RestPerson& p = rest.people[in.crew];
  if (in.watch) p.watch = *in.watch;
  // "-" clears the seafarer's own template, an empty value leaves it, and an id that matches no
  // template leaves it as well.
  if (in.tpl == "-") {
    p.tpl.clear();
  } else if (!in.tpl.empty() && rest.findTemplate(in.tpl)) {
    p.tpl = in.tpl;
  }
  // Runs the same check for both dates by pairing pointers to the sent value and the stored field.
  // `on` is written before `off` is checked, so a bad `off` relies on the caller's RestUndo to
  // take `on` back.
  for (auto [given, field] : {std::pair{&in.on, &p.on}, std::pair{&in.off, &p.off}}) {
    if (!*given) continue;
    const std::string v(trimSpace(**given));
    if (!v.empty() && !isRestDate(v)) return fail("bad_request", v);
    *field = v;
  }
  return {};
}

// The body of /api/rest/check (`fix`) and /api/rest/save (`reject`).
struct MonthReq {
  std::string crew, month;
  RestDraft days;
  std::vector<std::string> reject;
  bool fix = false;
};
// Written by hand because `days` needs draftOf, which keeps a null day as an order to remove it.
// Without "days" the draft stays empty.
void from_json(const Json& j, MonthReq& r) {
  jread(j, "crew", r.crew);
  jread(j, "month", r.month);
  if (const Json* d = jfind(j, "days")) r.days = draftOf(*d);
  jread(j, "reject", r.reject);
  jread(j, "fix", r.fix);
}

// Stores a month's draft after checking all of it; "bad_request" with the first bad date key.
Status saveDraft(App& a, const MonthReq& in) {
  // The whole draft is checked before the first write. A day to store needs a good date and 48
  // valid cells; a day to remove needs only a good date. Later failures, such as a read during the
  // warming, can still stop half-way and are undone by the caller.
  for (const auto& [date, day] : in.days)
    if (!isRestDate(date) || (day && (day->c.size() != 48 || !validCells(day->c))))
      return fail("bad_request", date);
  RestStore& rest = restOf(a);
  for (const auto& [date, day] : in.days) {
    if (!day) {
      if (auto st = dropDay(rest, in.crew, date); !st) return st;
    } else if (auto st = rest.setDay(in.crew, date, *day); !st) {
      return st;
    }
  }
  const std::string today = shipToday(a);
  // Each rejected id is stored with today's date, so rejecting it again renews the date.
  for (const std::string& r : in.reject)
    if (std::string id = cutTrim(r, 200); !id.empty()) rest.dismissed[id] = today;
  // ISO dates sort as text, so a plain string comparison finds the old entries. On 2025-03-20 the
  // limit is 2024-02-14: an entry of that day stays and one of the day before goes.
  const std::string oldest = addDate(today, -400);
  std::erase_if(rest.dismissed, [&oldest](const auto& e) { return e.second < oldest; });
  return {};
}

// One seafarer's part of the store: what restFix reads (rules, clock changes, templates, the
// person and their days), with the draft laid over the days.
RestStore slimStore(const RestStore& rest, const std::string& id, const RestDraft* draft) {
  // The copy has no days left in a file, so it can be used after a.mu is released and without
  // further reads. `coldFirst` is copied because the days alone do not show that the seafarer has
  // earlier ones in rest.json. Call it while the month's reach is still held, so that daysOf has
  // the days to copy.
  RestStore s;
  s.rules = rest.rules;
  s.templates = rest.templates;
  s.clock = rest.clock;
  if (const auto p = rest.people.find(id); p != rest.people.end()) s.people[id] = p->second;
  if (const RestDays* d = rest.daysOf(id)) s.days[id] = *d;
  if (const auto f = rest.coldFirst.find(id); f != rest.coldFirst.end())
    s.coldFirst[id] = f->second;
  if (draft) {
    for (const auto& [date, day] : *draft) {
      if (day) {
        s.days[id][date] = *day;
      } else {
        (void)dropDay(s, id, date);  // nothing is left in a file here
      }
    }
  }
  return s;
}

// restMonthOut with its fix searches (up to 12 non-conforming dates, each up to a few hundred
// evaluations) made on a copy of the seafarer's days after a.mu is released, so the editor's
// check after every change and the Today redraw do not wait for them. Takes a.mu itself.
Result<Json> monthOut(App& a, const std::string& crew, const std::string& month,
                      const RestDraft* draft, bool fix) {
  Result<Json> out;
  RestStore slim;
  std::string id, today;
  {
    // Everything that touches the shared store happens in this block. What leaves it is a copy:
    // the answer without fixes, the slim store, the id and the ship's date.
    std::lock_guard lock(a.mu);
    const std::string m = isMonth(month) ? month : shipToday(a).substr(0, 7);
    RestReach held;
    if (auto st = held.reachMonth(restOf(a), monthDates(m)); !st)
      return std::unexpected(st.error());
    out = restMonthOut(a, crew, month, draft, false);
    // Returns early when the month could not be made, when no fixes were asked for, or when the
    // answer is marked empty, which saves the copy of the store.
    if (!out || !fix || out->value("empty", false)) return out;
    id = crew;
    // A draft's answer is the bare check, from which no id is read, so an empty crew is resolved
    // here to the first person of the month's list. Without a draft the answer names the seafarer
    // itself.
    if (draft && id.empty()) {
      const std::string m = isMonth(month) ? month : shipToday(a).substr(0, 7);
      const std::vector<restPersonRef> people = restPeopleList(a, m);
      if (!people.empty()) id = people.front().id;
    } else if (!draft) {
      id = out->value("crew", "");
    }
    slim = slimStore(restOf(a), id, draft);
    today = shipToday(a);
  }
  // With a draft the answer is the check; without one the check sits under "check" in the month.
  // The reference points into `out`, so the fixes added below become part of the answer.
  Json& check = draft ? *out : (*out)["check"];
  std::map<std::string, RestFix> fixes;
  for (const auto& [date, status] : check["status"].items()) {
    // The limit counts fixes found, not dates tried: a date for which restFix finds nothing takes
    // no place among the twelve.
    if (fixes.size() >= 12) break;
    if (status != "nc" && status != "fnc") continue;
    if (auto f = slim.restFix(id, date, today)) fixes.emplace(date, std::move(*f));
  }
  check["fixes"] = fixes.empty() ? Json::object() : Json(fixes);
  return out;
}

// What the rest documents need, copied under a.mu so they are evaluated and drawn without it:
// the month's people and their part of the rest store.
struct RestDocIn {
  std::string kind, format, month, today, crew, vessel, remarks;
  Profile profile;
  std::vector<restPersonRef> refs;
  RestStore store;
  int tz = 0;
};

// The inputs of a record ("record", of `crew`: "all", "" or one id) or summary; "read_fail" when
// the days it reaches in the file cannot be read. The caller holds a.mu.
Result<RestDocIn> restDocIn(App& a, std::string month, std::string crew, std::string kind,
                            std::string format) {
  // Copies only the parts of the store that docPeople and the document writers read. Templates are
  // left out, so code added to the drawing step must not look for them in `in.store`.
  RestDocIn in{.kind = std::move(kind), .format = std::move(format), .crew = std::move(crew)};
  in.today = shipToday(a);
  if (!isMonth(month)) month = in.today.substr(0, 7);
  in.month = month;
  RestStore& rest = restOf(a);
  in.profile = a.profile;
  in.vessel = uscore(a.profile.vessel);
  in.tz = a.profile.tz;
  if (const auto r = rest.remarks.find(month); r != rest.remarks.end()) in.remarks = r->second;
  // A month such as "2025-13" passes isMonth but has no dates; the document is then drawn without
  // people, whereas restView would switch to the current month.
  if (monthDates(month).empty()) return in;  // nobody in a month without dates
  RestReach held;
  if (auto st = held.reachMonth(rest, monthDates(month)); !st) return std::unexpected(st.error());
  // The list is made after the reach, and the days are copied while `held` is alive, so that
  // people and days from the file's older part are included.
  in.refs = restPeopleList(a, month);
  in.store.rules = rest.rules;
  in.store.clock = rest.clock;
  for (const restPersonRef& r : in.refs) {
    if (const auto p = rest.people.find(r.id); p != rest.people.end())
      in.store.people[r.id] = p->second;
    if (const RestDays* d = rest.daysOf(r.id)) in.store.days[r.id] = *d;
    if (const auto f = rest.coldFirst.find(r.id); f != rest.coldFirst.end())
      in.store.coldFirst[r.id] = f->second;
  }
  return in;
}

// The seafarers' months as restPeople gathers them, from the copied inputs.
std::vector<restPersonMonth> docPeople(const RestDocIn& in) {
  std::vector<restPersonMonth> out;
  const std::vector<std::string> dates = monthDates(in.month);
  if (dates.empty()) return out;
  for (const restPersonRef& r : in.refs) {
    // The watch setting starts from the rank's default and is replaced below only when the person
    // has a setting of their own.
    restPersonMonth pm{.ID = r.id,
                       .Name = r.name,
                       .Family = r.family,
                       .Given = r.given,
                       .Rank = r.rank,
                       .Watch = watchDefault(r.rank),
                       .InCrew = r.inCrew};
    if (const auto p = in.store.people.find(r.id); p != in.store.people.end()) {
      if (p->second.watch) pm.Watch = *p->second.watch;
      pm.On = p->second.on;
      pm.Off = p->second.off;
    }
    // `Days` gets only the dates of the month, but the evaluation below works on the copied store
    // with its earlier days, because a 24-hour or 7-day period at the start of a month reaches
    // back before it.
    if (const RestDays* mine = in.store.daysOf(r.id))
      for (auto d = mine->lower_bound(dates.front()); d != mine->end() && d->first <= dates.back();
           ++d)
        pm.Days.insert(*d);
    pm.Ev = in.store.restEvaluate(r.id, dates.front(), dates.back(), in.today);
    out.push_back(std::move(pm));
  }
  return out;
}

// `ext` includes its dot, so `name` + `ext` is the complete file name.
struct RestDoc {
  std::string name, ext, bytes;
};

// Evaluates and draws the document; only the workbook writer can fail ("write_fail").
Result<RestDoc> restDoc(const RestDocIn& in) {
  std::vector<restPersonMonth> people = docPeople(in);
  RestDoc d;
  // A summary covers the people of the month as they are and returns before the crew filter below.
  // Any format other than "xlsx" gives a PDF.
  if (in.kind == "summary") {
    d.name = "Hours_of_rest_NC_summary_" + in.vessel + "_" + in.month;
    if (in.format == "xlsx") {
      auto x = RestSummaryXLSX(in.profile, in.store.rules, in.month, people, in.remarks);
      if (!x) return std::unexpected(x.error());
      d.ext = ".xlsx";
      d.bytes = std::move(*x);
    } else {
      d.ext = ".pdf";
      d.bytes = RestSummaryPDF(in.profile, in.store.rules, in.month, people, in.remarks, in.tz);
    }
    return d;
  }
  // An empty crew keeps everyone, "all" drops those with neither days nor missing dates in the
  // month, and an id keeps that one person.
  std::erase_if(people, [&in](const restPersonMonth& p) {
    if (in.crew.empty()) return false;
    if (in.crew == "all") return p.Days.empty() && p.Ev.Missing.empty();
    return p.ID != in.crew;
  });
  // A record of one person carries that person's name, unless "all" was asked for: then the
  // vessel's name is used even if a single person is left. With nobody left the vessel's name is
  // used as well.
  d.name = "Hours_of_rest_" +
           (people.size() == 1 && in.crew != "all" ? uscore(people[0].Name) : in.vessel) + "_" +
           in.month;
  const RestRules& rules = in.store.rules;
  const RestClockTable& clock = in.store.clock;
  // An unknown or missing format falls through to the PDF.
  if (in.format == "csv") {
    d.ext = ".csv";
    d.bytes = RestRecordCSV(rules, clock, in.month, in.today, people);
  } else if (in.format == "xlsx") {
    auto x = RestRecordXLSX(in.profile, rules, clock, in.month, in.today, people);
    if (!x) return std::unexpected(x.error());
    d.ext = ".xlsx";
    d.bytes = std::move(*x);
  } else {
    d.ext = ".pdf";
    d.bytes = RestRecordPDF(in.profile, rules, clock, in.month, in.today, people);
  }
  return d;
}

// Serves a record or summary: gathered under a.mu, drawn and sent without it.
void sendRestDoc(App& a, Req req, Res res, const std::string& kind, const std::string& crew) {
  // `in` is declared outside the locked block so that the copy outlives the lock; the slow drawing
  // then does not hold up other requests.
  RestDocIn in;
  {
    std::lock_guard lock(a.mu);
    auto got =
        restDocIn(a, req.get_param_value("month"), crew, kind, req.get_param_value("format"));
    if (!got) return errOut(res, got.error());
    in = std::move(*got);
  }
  auto d = restDoc(in);
  if (!d) return errOut(res, d.error());
  safetyFileOut(res, req, d->name, d->ext, std::move(d->bytes));
}

// The name the import checks rows against. The caller holds a.mu.
std::string importName(App& a, const std::string& id, const std::string& month) {
  // The list is read while `held` is alive. An id that is not in it gives an empty name.
  RestReach held;  // a former seafarer with days in an old month
  (void)held.reachMonth(restOf(a), monthDates(month));  // unread: the name is not checked
  for (const restPersonRef& p : restPeopleList(a, month))
    if (p.id == id) return p.name;
  return {};
}

}  // namespace

// The routes that change the store share one order: read the body without the lock, lock a.mu,
// take a RestUndo, change, save, then answer. A return before restSaved succeeds therefore puts
// the old store back. The handlers capture `a` by reference, so the App must outlive the routes.
void restRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  App& a = s.a;

  apiRoute("/api/rest", [&a](Req req, Res res) {
    std::lock_guard lock(a.mu);
    reply(res, restView(a, req.get_param_value("month")));
  });
  apiRoute("/api/rest/day", safetyChange([&a](Req req, Res res) {
             DayReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             // The seafarer is checked before RestUndo copies the store, so a refused request
             // costs no copy.
             if (!knownCrew(a, in.crew))
               return errOut(res, BErr{.code = "bad_request", .detail = "crew"});
             RestUndo undo(a);
             RestStore& rest = restOf(a);
             if (auto st = in.del
                               ? dropDay(rest, in.crew, in.date)
                               : rest.setDay(in.crew, in.date, {.c = in.c, .x = in.x, .n = in.n});
                 !st)
               return errOut(res, st.error());
             snapPeople(a);
             if (!restSaved(res, a, undo)) return;
             reply(res, restView(a, in.date.substr(0, 7)));
           }));
  apiRoute("/api/rest/apply", safetyChange([&a](Req req, Res res) {
             ApplyReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             RestUndo undo(a);
             auto done = applyTemplate(a, in);
             if (!done) return errOut(res, done.error());
             snapPeople(a);
             if (!restSaved(res, a, undo)) return;
             // The change is on disk by now, so a view that cannot be built is answered as an
             // error without undoing the fill.
             auto j = restView(a, in.month.empty() ? in.from.substr(0, 7) : in.month);
             if (!j) return errOut(res, j.error());
             (*j)["applied"] = done->applied;
             (*j)["skipped"] = done->skipped;
             jsonOut(res, *j);
           }));
  apiRoute("/api/rest/copy", safetyChange([&a](Req req, Res res) {
             CopyReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             RestUndo undo(a);
             const RestApplied done = restOf(a).copyPrev(in.crew, in.date, in.overwrite);
             if (done.err) return errOut(res, *done.err);
             snapPeople(a);
             if (!restSaved(res, a, undo)) return;
             auto j = restView(a, in.date.substr(0, 7));
             if (!j) return errOut(res, j.error());
             (*j)["applied"] = done.applied;
             (*j)["skipped"] = done.skipped;
             jsonOut(res, *j);
           }));
  apiRoute("/api/rest/clock", safetyChange([&a](Req req, Res res) {
             ClockReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             // The request could carry the automatic mark and its time, so both are overwritten;
             // the mark is thereby kept for changes recorded from a change of zone.
             for (ClockChange& c : in.changes) {
               c.isAuto = false;  // entered by hand
               c.set = Time{};
             }
             std::lock_guard lock(a.mu);
             RestUndo undo(a);
             if (auto st = restOf(a).setClock(in.date, std::move(in.changes)); !st)
               return errOut(res, st.error());
             if (!restSaved(res, a, undo)) return;
             reply(res, restView(a, in.date.substr(0, 7)));
           }));
  apiRoute("/api/rest/settings", safetyChange([&a](Req req, Res res) {
             SettingsReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             std::lock_guard lock(a.mu);
             // Taken before `in` is moved into putSettings, since the answer still needs it.
             const std::string month = in.month;
             RestUndo undo(a);
             if (auto st = putSettings(restOf(a), std::move(in)); !st)
               return errOut(res, st.error());
             if (!restSaved(res, a, undo)) return;
             reply(res, restView(a, month));
           }));
  apiRoute("/api/rest/person", safetyChange([&a](Req req, Res res) {
             PersonReq in;
             if (!readJSON(req, in) || in.crew.empty())
               return errOut(res, BErr{.code = "bad_request"});
             std::lock_guard lock(a.mu);
             const std::string month = in.month;
             RestUndo undo(a);
             if (auto st = putPerson(restOf(a), std::move(in)); !st) return errOut(res, st.error());
             snapPeople(a);
             if (!restSaved(res, a, undo)) return;
             reply(res, restView(a, month));
           }));
  apiRoute("/api/rest/remarks", safetyChange([&a](Req req, Res res) {
             RemarksReq in;
             (void)readJSON(req, in);  // unreadable: no month
             if (!isMonth(in.month))
               return errOut(res, BErr{.code = "bad_request", .detail = "month"});
             std::lock_guard lock(a.mu);
             RestUndo undo(a);
             // The text is cut to 4000 runes and trimmed. An empty text is stored too, which the
             // view shows the same way as no remark.
             restOf(a).remarks[in.month] = cutTrim(in.text, 4000);
             if (!restSaved(res, a, undo)) return;
             jsonOut(res, Json{{"ok", true}});
           }));
  apiRoute("/api/rest/record", [&a](Req req, Res res) {
    sendRestDoc(a, req, res, "record", req.get_param_value("crew"));
  });
  apiRoute("/api/rest/summary",
           [&a](Req req, Res res) { sendRestDoc(a, req, res, "summary", ""); });

  apiRoute("/api/rest/month", [&a](Req req, Res res) {
    reply(res,
          monthOut(a, req.get_param_value("crew"), req.get_param_value("month"), nullptr, true));
  });
  apiRoute("/api/rest/check", safetyChange([&a](Req req, Res res) {
             MonthReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             // Nothing is saved here. Passing `in.days` even when it is empty selects the draft
             // form of the answer, the bare check. No lock is taken because monthOut locks a.mu
             // itself.
             reply(res, monthOut(a, in.crew, in.month, &in.days, in.fix));
           }));
  apiRoute("/api/rest/save", safetyChange([&a](Req req, Res res) {
             MonthReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             {
               // The block ends before the answer is built, because monthOut takes a.mu itself and
               // would otherwise wait on the lock held here. RestUndo goes with the block, after
               // the save has settled whether the change is kept.
               std::lock_guard lock(a.mu);
               if (!knownCrew(a, in.crew))
                 return errOut(res, BErr{.code = "bad_request", .detail = "crew"});
               RestUndo undo(a);
               if (auto st = saveDraft(a, in); !st) return errOut(res, st.error());
               snapPeople(a);
               if (!restSaved(res, a, undo)) return;
             }
             reply(res, monthOut(a, in.crew, in.month, nullptr, true));
           }));
  apiRoute("/api/rest/tplmonth", safetyChange([&a](Req req, Res res) {
             TplMonthReq in;
             if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
             const std::vector<std::string> dates = monthDates(in.month);
             if (dates.empty()) return errOut(res, BErr{.code = "bad_request", .detail = "month"});
             std::lock_guard lock(a.mu);
             // Typed work wins, and the template's is used only when it is blank. The answer is
             // the filled days alone; this route does not store or save them.
             std::string work = in.work;
             if (const RestTemplate* t = restOf(a).findTemplate(in.tpl);
                 t && trimSpace(work).empty())
               work = t->work;
             auto days = restTplMonth(a, work, dates);
             if (!days) return errOut(res, days.error());
             jsonOut(res, Json{{"days", *days}});
           }));

  // The sheet is read and parsed without the lock; only the month and the seafarer need it.
  streamBody("/api/rest/import");
  apiRoute("/api/rest/import", safetyChange([&a](Req req, Res res) {
             // These outlive the block below, while the upload and its bytes are released at its
             // end, before the rows are parsed.
             RestRows rows;
             std::string month, crew;
             std::optional<restImpMap> layout;
             {
               auto up = readUpload(req);
               if (!up) return errOut(res, up.error());
               if (up->data.empty())
                 return errOut(res, BErr{.code = "bad_request", .detail = "file"});
               auto read = engReadTable(up->name, up->data);
               if (!read) return errOut(res, read.error());
               rows = std::move(*read);
               const auto field = [&up](const char* k) {
                 const auto it = up->fields.find(k);
                 return it == up->fields.end() ? std::string() : it->second;
               };
               // The user's column layout is used only when it is a JSON object with a mode;
               // otherwise `layout` stays empty and the parser works the layout out from the rows.
               if (const std::string m = field("map"); !m.empty()) {
                 restImpMap l;
                 if (auto j = jsonParse(m); j && j->is_object()) {
                   try {
                     from_json(*j, l);
                     if (!l.mode.empty()) layout = std::move(l);
                   } catch (const std::exception&) {
                     // An unreadable layout is detected afresh.
                   }
                 }
               }
               month = field("month");
               crew = field("crew");
             }
             std::string name;
             {
               std::lock_guard lock(a.mu);
               // An unusable month falls back to the ship's current one before the name is looked
               // up, so that the lookup and the parse use the same month.
               if (!isMonth(month)) month = shipToday(a).substr(0, 7);
               name = importName(a, crew, month);
             }
             jsonOut(res, restImportParse(rows, month, std::move(layout), name));
           }));

  apiRoute("/api/rest/attach", safetyChange([&a](Req req, Res res) {
             Json body = Json::object();
             (void)readJSON(req, body);  // unreadable: the summary of the ship's month
             const std::string month = body.is_object() ? body.value("month", "") : "";
             const std::string what = body.is_object() ? body.value("what", "") : "";
             std::vector<RestDocIn> ins;
             {
               std::lock_guard lock(a.mu);
               // The inputs are gathered under one lock, so the PDF and the workbook of a summary
               // show the same state. "records" asks for one PDF of the whole crew; any other
               // value asks for the summary.
               std::vector<Result<RestDocIn>> got;
               if (what == "records") {
                 got.push_back(restDocIn(a, month, "all", "record", "pdf"));
               } else {
                 got.push_back(restDocIn(a, month, "", "summary", "pdf"));
                 got.push_back(restDocIn(a, month, "", "summary", "xlsx"));
               }
               for (auto& g : got) {
                 if (!g) return errOut(res, g.error());
                 ins.push_back(std::move(*g));
               }
             }
             std::map<std::string, std::string> files;
             for (const RestDocIn& i : ins) {
               auto d = restDoc(i);
               if (!d) return errOut(res, d.error());
               // The two summary files share a name and differ in extension, so neither replaces
               // the other in the map.
               files[d->name + d->ext] = std::move(d->bytes);
             }
             // The lock is taken again only after the documents are drawn, so a failed drawing
             // attaches nothing. Changes made to the store in between do not show in them.
             std::lock_guard lock(a.mu);
             if (auto st = safetyAttach(a, files); !st) return errOut(res, st.error());
             jsonOut(res, attState(a));
           }));
}

}  // namespace brinmar
