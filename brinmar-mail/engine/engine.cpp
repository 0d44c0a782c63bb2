#include "engine/engine.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// A number member that is left out when zero.
void putNum(Json& j, const char* name, double v) { putIf(j, name, v, v != 0); }

}  // namespace

void to_json(Json& j, const CalRow& r) {
  Json v = Json::array();
  auto& vals = v.get_ref<Json::array_t&>();
  vals.reserve(r.v.size());
  for (double x : r.v) vals.emplace_back(x);
  j = jobject(2);
  auto& o = j.get_ref<Json::object_t&>();
  o.emplace_back("h", r.h);
  o.emplace_back("v", std::move(v));
}

void from_json(const Json& j, CalRow& r) {
  jread(j, "h", r.h);
  jread(j, "v", r.v);
}

void to_json(Json& j, const FuelTank& t) {
  j = jobject(9);
  j["id"] = t.id;
  j["name"] = t.name;
  j["grade"] = t.grade;
  j["capacity"] = t.capacity;
  j["method"] = t.method;
  j["refHeight"] = t.refHeight;
  j["cal"] = t.cal;
  putText(j, "note", t.note);
  putNum(j, "recvRate", t.recvRate);
}

void from_json(const Json& j, FuelTank& t) {
  jread(j, "id", t.id);
  jread(j, "name", t.name);
  jread(j, "grade", t.grade);
  jread(j, "capacity", t.capacity);
  jread(j, "method", t.method);
  jread(j, "refHeight", t.refHeight);
  jread(j, "cal", t.cal);
  jread(j, "note", t.note);
  jread(j, "recvRate", t.recvRate);
}

void to_json(Json& j, const SoundLine& l) {
  j = jobject(19);
  j["tank"] = l.tank;
  j["reading"] = l.reading;
  j["temp"] = l.temp;
  j["dens"] = l.dens;
  putText(j, "name", l.name);
  putText(j, "grade", l.grade);
  putNum(j, "densUsed", l.densUsed);
  putText(j, "densSrc", l.densSrc);
  putText(j, "densRef", l.densRef);
  putNum(j, "level", l.level);
  putNum(j, "vObs", l.vObs);
  putNum(j, "vcf", l.vcf);
  putNum(j, "v15", l.v15);
  putNum(j, "mass", l.mass);
  putNum(j, "massVac", l.massVac);
  putNum(j, "pct", l.pct);
  putText(j, "band", l.band);
  putIf(j, "warn", l.warn, !l.warn.empty());
  j["ok"] = l.ok;
}

void from_json(const Json& j, SoundLine& l) {
  jread(j, "tank", l.tank);
  jread(j, "reading", l.reading);
  jread(j, "temp", l.temp);
  jread(j, "dens", l.dens);
  jread(j, "name", l.name);
  jread(j, "grade", l.grade);
  jread(j, "densUsed", l.densUsed);
  jread(j, "densSrc", l.densSrc);
  jread(j, "densRef", l.densRef);
  jread(j, "level", l.level);
  jread(j, "vObs", l.vObs);
  jread(j, "vcf", l.vcf);
  jread(j, "v15", l.v15);
  jread(j, "mass", l.mass);
  jread(j, "massVac", l.massVac);
  jread(j, "pct", l.pct);
  jread(j, "band", l.band);
  jread(j, "warn", l.warn);
  jread(j, "ok", l.ok);
}

void to_json(Json& j, const SoundRound& r) {
  j = jobject(16);
  j["id"] = r.id;
  j["date"] = r.date;
  j["time"] = r.time;
  j["tz"] = r.tz;
  j["when"] = r.when;
  putText(j, "place", r.place);
  putText(j, "kind", r.kind);
  j["draftF"] = r.draftF;
  j["draftA"] = r.draftA;
  j["trim"] = r.trim;
  putText(j, "by", r.by);
  putText(j, "note", r.note);
  j["lines"] = r.lines;
  j["trimUsed"] = r.trimUsed;
  j["totals"] = r.totals;
  j["saved"] = r.saved;
}

void from_json(const Json& j, SoundRound& r) {
  jread(j, "id", r.id);
  jread(j, "date", r.date);
  jread(j, "time", r.time);
  jread(j, "tz", r.tz);
  jread(j, "when", r.when);
  jread(j, "place", r.place);
  jread(j, "kind", r.kind);
  jread(j, "draftF", r.draftF);
  jread(j, "draftA", r.draftA);
  jread(j, "trim", r.trim);
  jread(j, "by", r.by);
  jread(j, "note", r.note);
  jread(j, "lines", r.lines);
  jread(j, "trimUsed", r.trimUsed);
  jread(j, "totals", r.totals);
  jread(j, "saved", r.saved);
}

void to_json(Json& j, const BunkerCalc& c) {
  j = jobject(10);
  j["haveShip"] = c.haveShip;
  j["shipQty"] = c.shipQty;
  j["fromRounds"] = c.fromRounds;
  j["diff"] = c.diff;
  j["pct"] = c.pct;
  j["thr"] = c.thr;
  j["over"] = c.over;
  j["tanks"] = c.tanks;
  j["protest"] = c.protest;
  j["warn"] = c.warn;
}

void from_json(const Json& j, BunkerCalc& c) {
  jread(j, "haveShip", c.haveShip);
  jread(j, "shipQty", c.shipQty);
  jread(j, "fromRounds", c.fromRounds);
  jread(j, "diff", c.diff);
  jread(j, "pct", c.pct);
  jread(j, "thr", c.thr);
  jread(j, "over", c.over);
  jread(j, "tanks", c.tanks);
  jread(j, "protest", c.protest);
  jread(j, "warn", c.warn);
}

void to_json(Json& j, const BunkerCheck& c) {
  j = jobject(21);
  j["id"] = c.id;
  j["created"] = c.created;
  j["date"] = c.date;
  putText(j, "time", c.time);
  j["tz"] = c.tz;
  j["port"] = c.port;
  j["grade"] = c.grade;
  j["bdn"] = c.bdn;
  putText(j, "supplier", c.supplier);
  putText(j, "barge", c.barge);
  j["bdnQty"] = c.bdnQty;
  j["bdnDens"] = c.bdnDens;
  j["sulphur"] = c.sulphur;
  j["basis"] = c.basis;
  j["before"] = c.before;
  j["after"] = c.after;
  j["shipQty"] = c.shipQty;
  j["threshold"] = c.threshold;
  putText(j, "reportId", c.reportId);
  putText(j, "issuedBy", c.issuedBy);
  if (c.calc) j["calc"] = *c.calc;
}

void from_json(const Json& j, BunkerCheck& c) {
  jread(j, "id", c.id);
  jread(j, "created", c.created);
  jread(j, "date", c.date);
  jread(j, "time", c.time);
  jread(j, "tz", c.tz);
  jread(j, "port", c.port);
  jread(j, "grade", c.grade);
  jread(j, "bdn", c.bdn);
  jread(j, "supplier", c.supplier);
  jread(j, "barge", c.barge);
  jread(j, "bdnQty", c.bdnQty);
  jread(j, "bdnDens", c.bdnDens);
  jread(j, "sulphur", c.sulphur);
  jread(j, "basis", c.basis);
  jread(j, "before", c.before);
  jread(j, "after", c.after);
  jread(j, "shipQty", c.shipQty);
  jread(j, "threshold", c.threshold);
  jread(j, "reportId", c.reportId);
  jread(j, "issuedBy", c.issuedBy);
  jread(j, "calc", c.calc);
}

Time BunkerCheck::when() const {
  const std::map<std::string, std::string> m = {{"d", date}, {"t", time.empty() ? "12:00" : time}};
  const TimeRead r = fields{m}.lt("d", "t", tz);
  return r.present ? r.t : created;
}

void EngState::normalize() {
  for (FuelTank& t : Tanks) t.normalize();
}

namespace {

// What the choice of the rounds left in the file needs of a round.
struct RoundKey {
  std::string date, id;
  Time when;
};

// How many rounds stay held: the rounds after them are the sorted tail dated before `before`,
// each older than every round before it, and the newest round stays held.
size_t heldRounds(const std::vector<RoundKey>& r, const std::string& before) {
  const size_t n = r.size();
  if (n < 2) return n;
  size_t k = n;
  while (k > 1 && r[k - 1].date < before && (k == n || !(r[k - 1].when < r[k].when))) --k;
  if (k == n) return n;
  Time least = r[0].when;
  for (size_t i = 1; i < k; ++i)
    if (r[i].when < least) least = r[i].when;
  while (k < n && !(r[k].when < least)) ++k;
  return k;
}

// soundings.json decoded round by round, so the file is never held as one decoded document
// nor all its rounds at once: the held rounds into `e.Rounds`, the others left in the file.
// False when the file does not read (as a whole decode would fail).
bool readRounds(EngState& e, std::string_view text, const std::string& before) {
  const auto items = wholeArrayItems(text);
  if (!items) return false;
  const auto decode = [](std::string_view item) -> std::optional<SoundRound> {
    std::optional<Json> j = jsonParse(item);
    if (!j) return std::nullopt;
    try {
      return j->get<SoundRound>();
    } catch (const Json::exception&) {
      return std::nullopt;
    }
  };
  // Every round is decoded (one that does not read fails the file); only those that may stay
  // held are kept, the others decoded again should they stay after all.
  std::vector<RoundKey> keys;
  keys.reserve(items->size());
  std::vector<SoundRound> kept;
  std::vector<size_t> keptAt(items->size(), SIZE_MAX);
  for (size_t i = 0; i < items->size(); ++i) {
    std::optional<SoundRound> r = decode((*items)[i]);
    if (!r) return false;
    keys.push_back({.date = r->date, .id = r->id, .when = r->when});
    if (!(r->date < before) || i == 0) {
      keptAt[i] = kept.size();
      kept.push_back(std::move(*r));
    }
  }
  const size_t k = heldRounds(keys, before);
  std::vector<SoundRound> held;
  held.reserve(k);
  for (size_t i = 0; i < k; ++i) {
    if (keptAt[i] != SIZE_MAX) {
      held.push_back(std::move(kept[keptAt[i]]));
    } else if (std::optional<SoundRound> r = decode((*items)[i])) {
      held.push_back(std::move(*r));
    } else {
      return false;
    }
  }
  e.Rounds = std::move(held);
  if (k == keys.size()) return true;
  std::vector<std::string> dates, ids;
  dates.reserve(keys.size() - k);
  ids.reserve(keys.size() - k);
  for (size_t i = k; i < keys.size(); ++i) {
    dates.push_back(std::move(keys[i].date));
    ids.push_back(std::move(keys[i].id));
  }
  e.RoundsCold.keep("soundings.json", text, *items, k, false, std::move(dates), std::move(ids));
  return true;
}

// The five engine files read into `e`.
void readEngine(EngState& e) {
  loadJSON("tanks.json", e.Tanks);
  const Civil c = now().civil();
  const bool jan = c.month == 1;  // 13 months back from the first of this month
  const std::string before =
      formatDate(Time::fromCivil(c.year - (jan ? 2 : 1), jan ? 12 : c.month - 1, 1));
  e.RoundsCold.clear();
  store_detail::loadText("soundings.json", [&e, &before](std::string_view text) {
    return readRounds(e, text, before);
  });
  loadJSON("bunkercheck.json", e.Bunkers);
  loadJSON("orb.json", e.ORB);
  loadJSON("machinery.json", e.Mach);
  e.normalize();
  trimOwnHeap();  // the files' decoding freed much more than the records kept
}

}  // namespace

EngState& engOf(App& a) {
  (void)engOf(std::as_const(a));  // read first when it was not
  return engHold(a).engData;
}

const EngState& engOf(const App& a) {
  if (!engHold(a).engRead.load(std::memory_order_acquire)) {
    std::lock_guard lock(engHold(a).engLoad);
    if (!engHold(a).engRead.load(std::memory_order_relaxed)) {
      readEngine(engHold(a).engData);
      engHold(a).engRead.store(true, std::memory_order_release);
    }
  }
  return engHold(a).engData;
}

void engSet(App& a, EngState e) {
  std::lock_guard lock(engHold(a).engLoad);
  engHold(a).engData = std::move(e);
  engHold(a).engRead.store(true, std::memory_order_release);
}

void resetEngine(App& a) {
  engSet(a, EngState{});
  engOf(a).normalize();
}

void loadEngine(App& a) {
  std::lock_guard lock(engHold(a).engLoad);
  engHold(a).engData = EngState{};
  readEngine(engHold(a).engData);
  engHold(a).engRead.store(true, std::memory_order_release);
}

std::optional<Json> engValue(App& a, std::string_view name) {
  engOf(a).normalize();
  if (name == "tanks.json") return Json(engOf(a).Tanks);
  if (name == "soundings.json") return Json(engOf(a).Rounds);
  if (name == "bunkercheck.json") {
    Json j = Json::array();
    for (const BunkerCheck& c : engOf(a).Bunkers) {
      Json one(c);
      one.erase("calc");  // figures are worked out at every read, never stored
      j.push_back(std::move(one));
    }
    return j;
  }
  if (name == "orb.json") return Json(engOf(a).ORB);
  if (name == "machinery.json") return Json(engOf(a).Mach);
  return std::nullopt;
}

ColdRecs* engCold(App& a, std::string_view name) {
  return name == "soundings.json" ? &engOf(a).RoundsCold : nullptr;
}

Status warmRounds(App& a) {
  if (engOf(a).RoundsCold.empty()) return {};
  auto old = engOf(a).RoundsCold.readAll<SoundRound>();
  if (!old) return std::unexpected(old.error());
  engOf(a).Rounds.insert(engOf(a).Rounds.end(), std::make_move_iterator(old->begin()),
                      std::make_move_iterator(old->end()));
  engOf(a).RoundsCold.clear();
  return {};
}

std::optional<SoundRound> roundById(const App& a, std::string_view id) {
  if (id.empty()) return std::nullopt;
  for (const SoundRound& r : engOf(a).Rounds)
    if (r.id == id) return r;
  if (const auto at = engOf(a).RoundsCold.find(id)) {
    auto got = engOf(a).RoundsCold.read<SoundRound>({*at});
    if (got && !got->empty()) return std::move(got->front());
    if (!got) logf("soundings: {}", got.error().text());
  }
  return std::nullopt;
}

std::optional<SoundRound> latestRound(App& a) {
  const SoundRound* best = nullptr;
  for (const SoundRound& r : engOf(a).Rounds)
    if (!best || r.when > best->when) best = &r;
  if (!best) return std::nullopt;
  return *best;
}

const std::vector<FuelTank>& engTanks(App& a) { return engOf(a).Tanks; }

}  // namespace brinmar
