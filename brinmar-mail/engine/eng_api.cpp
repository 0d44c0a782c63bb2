#include "engine/eng_api.h"

#include <algorithm>

#include "core/clock.h"
#include "core/state.h"
#include "engine/eng_fuel.h"
#include "engine/numbers.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Writes the member's file; a failed write puts the member back as it was and is the answer.
template <typename T>
Status commit(App& a, T& member, T before, std::string_view file) {
  if (auto st = a.save(file); !st) {
    member = std::move(before);
    return st;
  }
  return {};
}

Json bdnJson(const App& a) {
  Json j = Json::object();
  for (const auto& [g, b] : bdnMap(a)) j[g] = b;
  return j;
}

}  // namespace

void from_json(const Json& j, TanksPost& p) {
  jread(j, "tank", p.tank);
  jread(j, "delete", p.del);
  jread(j, "order", p.order);
}

void from_json(const Json& j, RoundsPost& p) {
  jread(j, "round", p.round);
  jread(j, "delete", p.del);
}

void from_json(const Json& j, BunkersPost& p) {
  jread(j, "check", p.check);
  jread(j, "delete", p.del);
}

Json tanksReply(const App& a) {
  Json j = Json::object();  // assigned: an initializer list would copy every table once more
  j["tanks"] = a.eng.Tanks;
  j["bdn"] = bdnJson(a);
  return j;
}

Result<Json> postTanks(App& a, TanksPost p) {
  if (p.tank) {
    FuelTank& t = *p.tank;
    t.name = std::string(trimSpace(t.name));
    if (t.name.empty()) return fail("eng_name");
    t.normalize();
    if (!isEngGrade(t.grade)) return fail("eng_grade");
  }
  std::vector<FuelTank> before = a.eng.Tanks;
  std::vector<FuelTank>& tanks = a.eng.Tanks;
  if (!p.del.empty()) std::erase_if(tanks, [&](const FuelTank& t) { return t.id == p.del; });
  if (p.order) {
    const auto pos = [&](const std::string& id) {
      const auto it = std::find(p.order->begin(), p.order->end(), id);
      return it == p.order->end() ? 0 : it - p.order->begin();
    };
    std::stable_sort(tanks.begin(), tanks.end(),
                     [&](const FuelTank& x, const FuelTank& y) { return pos(x.id) < pos(y.id); });
  }
  if (p.tank) {
    auto it = std::find_if(tanks.begin(), tanks.end(), [&](const FuelTank& t) {
      return !p.tank->id.empty() && t.id == p.tank->id;
    });
    if (it != tanks.end()) {
      *it = std::move(*p.tank);
    } else {
      p.tank->id = newID();
      tanks.push_back(std::move(*p.tank));
    }
  }
  if (auto st = commit(a, a.eng.Tanks, std::move(before), "tanks.json"); !st)
    return std::unexpected(st.error());
  return tanksReply(a);
}

Json roundsReply(const App& a) {
  Json list = Json::array();
  for (const SoundRound& r : a.eng.Rounds)
    list.push_back(Json{{"id", r.id},
                        {"when", r.when},
                        {"tz", r.tz},
                        {"date", r.date},
                        {"time", r.time},
                        {"place", r.place},
                        {"kind", r.kind},
                        {"by", r.by},
                        {"totals", r.totals}});
  Json j = Json::object();
  j["rounds"] = std::move(list);
  j["tanks"] = a.eng.Tanks;
  j["bdn"] = bdnJson(a);
  return j;
}

Result<Json> postRounds(App& a, RoundsPost p) {
  std::vector<SoundRound> before = a.eng.Rounds;
  if (p.round) {
    SoundRound& r = *p.round;
    if (r.id.empty() && r.tz == 0) r.tz = a.profile.tz;
    const std::map<std::string, std::string> dt = {{"date", r.date}, {"time", r.time}};
    if (!fields{dt}.lt("date", "time", r.tz).present) return fail("eng_when");
    calcRound(a, r);
    r.saved = now();
    std::erase_if(r.lines, [](const SoundLine& l) { return !l.reading; });
    if (r.lines.empty()) return fail("eng_empty");
    if (r.kind.empty()) r.kind = "routine";
    if (!r.id.empty()) {
      auto it = std::find_if(a.eng.Rounds.begin(), a.eng.Rounds.end(),
                             [&](const SoundRound& x) { return x.id == r.id; });
      if (it == a.eng.Rounds.end()) return fail("eng_gone");
      *it = r;
    } else {
      r.id = newID();
      a.eng.Rounds.push_back(r);
    }
    sortRounds(a.eng.Rounds);
    if (auto st = commit(a, a.eng.Rounds, std::move(before), "soundings.json"); !st)
      return std::unexpected(st.error());
    return Json{{"round", r}};
  }
  if (!p.del.empty()) {
    std::erase_if(a.eng.Rounds, [&](const SoundRound& r) { return r.id == p.del; });
    if (auto st = commit(a, a.eng.Rounds, std::move(before), "soundings.json"); !st)
      return std::unexpected(st.error());
  }
  return roundsReply(a);
}

Result<Json> roundForEdit(const App& a, const std::string& id) {
  SoundRound r;
  if (id.empty() || id == "new") {
    r = newRound(a);
  } else {
    const auto it = std::find_if(a.eng.Rounds.begin(), a.eng.Rounds.end(),
                                 [&](const SoundRound& x) { return x.id == id; });
    if (it == a.eng.Rounds.end()) return fail("eng_gone");
    r = *it;
    for (const FuelTank& t : a.eng.Tanks) {
      const bool has = std::any_of(r.lines.begin(), r.lines.end(),
                                   [&](const SoundLine& l) { return l.tank == t.id; });
      if (!has) r.lines.push_back(SoundLine{.tank = t.id, .name = t.name, .grade = t.grade});
    }
  }
  Json j = Json::object();
  j["round"] = r;
  j["tanks"] = a.eng.Tanks;
  j["bdn"] = bdnJson(a);
  return j;
}

Json robReply(const App& a, const std::string& id) {
  const SoundRound* r = nullptr;
  for (const SoundRound& x : a.eng.Rounds) {
    if (id.empty() ? (!r || x.when > r->when) : x.id == id) r = &x;
    if (!id.empty() && r) break;
  }
  if (!r) return Json{{"round", nullptr}};
  Json rob = Json::object();
  for (const GradeTotal& t : r->totals) rob["rob_" + t.grade] = t.rob;
  return Json{{"round", Json{{"id", r->id}, {"when", r->when}, {"tz", r->tz}, {"place", r->place}}},
              {"rob", std::move(rob)},
              {"totals", r->totals}};
}

Json bunkersReply(const App& a) {
  std::vector<BunkerCheck> list = a.eng.Bunkers;
  for (BunkerCheck& c : list) c.calc = bunkerCalc(a, c);
  std::stable_sort(list.begin(), list.end(),
                   [](const BunkerCheck& x, const BunkerCheck& y) { return x.when() > y.when(); });
  Json reports = Json::array();
  for (const Report& r : a.reports)
    if (r.type == "bunker")
      reports.push_back(Json{{"id", r.id}, {"when", r.when}, {"fields", r.fields}});
  Json rounds = Json::array();
  for (const SoundRound& r : a.eng.Rounds)
    rounds.push_back(Json{{"id", r.id},
                          {"when", r.when},
                          {"tz", r.tz},
                          {"place", r.place},
                          {"kind", r.kind},
                          {"totals", r.totals}});
  return Json{{"list", list},
              {"reports", std::move(reports)},
              {"rounds", std::move(rounds)},
              {"threshold", 0.5}};
}

Result<Json> postBunkers(App& a, BunkersPost p) {
  std::vector<BunkerCheck> before = a.eng.Bunkers;
  if (p.check) {
    BunkerCheck c = std::move(*p.check);
    c.calc.reset();
    if (!isEngGrade(c.grade)) return fail("eng_grade");
    if (!engISO(c.date)) return fail("eng_when");
    if (c.basis != "vacuum") c.basis = "air";
    auto it = std::find_if(a.eng.Bunkers.begin(), a.eng.Bunkers.end(),
                           [&](const BunkerCheck& x) { return !c.id.empty() && x.id == c.id; });
    if (it != a.eng.Bunkers.end()) {
      c.created = it->created;
      *it = c;
    } else {
      c.id = newID();
      c.created = now();
      a.eng.Bunkers.push_back(c);
    }
    if (auto st = commit(a, a.eng.Bunkers, std::move(before), "bunkercheck.json"); !st)
      return std::unexpected(st.error());
    c.calc = bunkerCalc(a, c);
    return Json{{"check", c}};
  }
  if (!p.del.empty()) {
    std::erase_if(a.eng.Bunkers, [&](const BunkerCheck& c) { return c.id == p.del; });
    if (auto st = commit(a, a.eng.Bunkers, std::move(before), "bunkercheck.json"); !st)
      return std::unexpected(st.error());
  }
  return bunkersReply(a);
}

void from_json(const Json& j, PMSImportPost& p) {
  from_json(j, p.table);
  jread(j, "mode", p.mode);
  jread(j, "create", p.create);
}

Result<Json> importPMS(App& a, const PMSImportPost& p) {
  MachBook before = a.eng.Mach;
  const PMSImportResult r = PMSImport(a.eng.Mach, p.mode == "replace", p.create, p.table);
  if (auto st = commit(a, a.eng.Mach, std::move(before), "machinery.json"); !st)
    return std::unexpected(st.error());
  return Json(r);
}

}  // namespace brinmar
