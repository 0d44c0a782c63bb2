#include "engine/fuellog.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "core/clock.h"
#include "core/demo.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/store.h"
#include "engine/engine.h"
#include "nav/demo_passage.h"
#include "nav/nav.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {

void FuelDay::normalize(int zoneMin) {
  std::erase_if(cons, [](const auto& c) {
    return std::none_of(c.second.begin(), c.second.end(),
                        [](const auto& g) { return g.second > 0; });
  });
  if (time.empty()) time = "12:00";
  if (tz == 0 && zoneMin != 0) tz = zoneMin;
  const std::map<std::string, std::string> f = {{"date", date}, {"time", time}};
  if (const TimeRead r = fields{f}.lt("date", "time", tz); r.present && !r.bad) when = r.t.toUTC();
}

void to_json(Json& j, const FuelDay& d) {
  j = jobject(12);
  j["id"] = d.id;
  j["date"] = d.date;
  j["time"] = d.time;
  j["tz"] = d.tz;
  j["when"] = d.when.toUTC();
  putIf(j, "hours", d.hours, d.hours != 0);
  j["cons"] = d.cons;
  j["rob"] = d.rob;
  putIf(j, "by", d.by, !d.by.empty());
  putIf(j, "note", d.note, !d.note.empty());
  j["saved"] = d.saved;
  putIf(j, "prefill", d.prefill, !d.prefill.empty());
}

void from_json(const Json& j, FuelDay& d) {
  jread(j, "id", d.id);
  jread(j, "date", d.date);
  jread(j, "time", d.time);
  jread(j, "tz", d.tz);
  jread(j, "when", d.when);
  jread(j, "hours", d.hours);
  jread(j, "cons", d.cons);
  jread(j, "rob", d.rob);
  jread(j, "by", d.by);
  jread(j, "note", d.note);
  jread(j, "saved", d.saved);
  jread(j, "prefill", d.prefill);
}

void to_json(Json& j, const fuelBook& b) {
  j = Json{{"days", b.days}};
  putIf(j, "scopes", b.scopes, !b.scopes.empty());
  putIf(j, "lng", b.lng, b.lng);
}

void from_json(const Json& j, fuelBook& b) {
  jread(j, "days", b.days);
  jread(j, "scopes", b.scopes);
  jread(j, "lng", b.lng);
}

void sortFuelDays(std::vector<FuelDay>& days) {
  std::stable_sort(days.begin(), days.end(),
                   [](const FuelDay& a, const FuelDay& b) { return a.when < b.when; });
}

FuelUse fuelBook::UseBetween(const Time& from, const Time& to) const {
  FuelUse u{.from = from, .to = to};
  const Time lo = from.add(std::chrono::minutes(30)), hi = to.add(std::chrono::minutes(30));
  for (const FuelDay& d : days) {
    if (d.when < lo || d.when > hi) continue;
    u.days++;
    for (const auto& [c, grades] : d.cons)
      for (const auto& [g, t] : grades) {
        u.byCons[c][g] += t;
        u.byGrade[g] += t;
      }
  }
  if (u.days == 0) return u;
  for (auto& [g, t] : u.byGrade) t = engRound(2, t);
  // Per consumer the figures keep what was typed, less the sum's binary noise (1.1 + 4.1).
  for (auto& [c, grades] : u.byCons)
    for (auto& [g, t] : grades) t = engRound(6, t);
  u.co2 = co2Of(u.byGrade);
  return u;
}

const FuelDay* fuelBook::ROBAt(const Time& t) const {
  const FuelDay* best = nullptr;
  for (const FuelDay& d : days) {
    const auto off = d.when.sub(t);
    if (off > std::chrono::hours(3) || off < -std::chrono::hours(3)) continue;
    if (!best || d.when > best->when) best = &d;
  }
  return best;
}

namespace {

// The days left in the file at the positions given, normalized as the load normalizes.
Result<std::vector<FuelDay>> coldDays(App& a, const std::vector<size_t>& at) {
  auto got = fuelOf(a).cold.read<FuelDay>(at);
  if (got)
    for (FuelDay& d : *got) d.normalize(a.profile.tz);
  return got;
}

}  // namespace

namespace {

// How many of the days, in file order, are left in the file: the longest head of days dated
// before `before`, in order, stored as the load normalizes them and each earlier than every day
// after the head; the newest day stays held.
size_t coldHead(const std::vector<FuelDay>& keys, const std::vector<bool>& asStored,
                const std::string& before) {
  const size_t n = keys.size();
  if (n < 2) return 0;
  std::vector<Time> least(n);  // the earliest `when` from each position on
  least[n - 1] = keys[n - 1].when;
  for (size_t i = n - 1; i-- > 0;)
    least[i] = keys[i].when < least[i + 1] ? keys[i].when : least[i + 1];
  size_t best = 0;
  for (size_t k = 1; k < n; ++k) {
    const FuelDay& d = keys[k - 1];
    if (!(d.date < before) || !asStored[k - 1] || (k > 1 && d.when < keys[k - 2].when)) break;
    if (d.when < least[k]) best = k;
  }
  return best;
}

// fuellog.json decoded over `b` as loadJSON would, but day by day: the file is never held as
// one decoded document, whose small pieces would lie among the days kept. The oldest days
// dated before `before` are left in the file (b.cold) when the load's normalizing in the zone
// `zoneMin` (the profile's) leaves them as stored, in any zone. False when it does not read;
// `b` is then as it was.
bool readFuelBook(std::string_view text, fuelBook& b, int zoneMin, const std::string& before) {
  const auto whole = [&b](std::string_view t) {
    std::optional<Json> j = jsonParse(t);
    if (!j) return false;
    fuelBook copy = b;
    try {
      if (!j->is_null()) j->get_to(copy);
    } catch (const Json::exception&) {
      return false;
    }
    copy.cold.clear();
    b = std::move(copy);
    return true;
  };
  const auto items = memberItems(text, "days");
  if (!items || items->empty()) return whole(text);
  // The book without its days (the array emptied in place), then each day.
  const size_t open = text.rfind('[', size_t(items->front().data() - text.data()) - 1);
  const size_t close =
      text.find(']', size_t(items->back().data() + items->back().size() - text.data()));
  if (open == std::string_view::npos || close == std::string_view::npos) return whole(text);
  std::string rest;
  rest.reserve(text.size() - (close - open) + 2);
  rest.append(text.substr(0, open)).append("[]").append(text.substr(close + 1));
  std::optional<Json> j = jsonParse(rest);
  if (!j) return false;
  if (const Json* d = jfind(*j, "days"); !d || !d->is_array() || !d->empty())
    return whole(text);  // another "days" member: read as a whole, as before
  const auto decode = [](std::string_view item) {
    std::optional<Json> day = jsonParse(item);
    if (!day) throw std::runtime_error("not a day");
    return day->get<FuelDay>();
  };
  fuelBook copy = b;
  try {
    j->get_to(copy);
    // Every day is decoded (one that does not read fails the file); only what the choice of
    // the head needs is kept of the days that may be left in the file, which are decoded again
    // should they stay held after all.
    const size_t n = items->size();
    std::vector<FuelDay> keys(n);
    std::vector<bool> asStored(n);
    std::vector<std::optional<FuelDay>> kept(n);
    for (size_t i = 0; i < n; ++i) {
      FuelDay d = decode((*items)[i]);
      FuelDay norm = d;
      norm.normalize(zoneMin);
      // A day of zone 0 takes the profile's zone whenever it is normalized: it stays held.
      asStored[i] = d.tz != 0 && norm.cons.size() == d.cons.size() && norm.time == d.time &&
                    norm.when == d.when;
      keys[i] = {.id = d.id, .date = d.date, .when = d.when};
      if (!(d.date < before) || !asStored[i]) kept[i] = std::move(d);
    }
    const size_t k = coldHead(keys, asStored, before);
    copy.days.clear();
    copy.days.reserve(n - k);
    for (size_t i = k; i < n; ++i)
      copy.days.push_back(kept[i] ? std::move(*kept[i]) : decode((*items)[i]));
    copy.cold.clear();
    if (k > 0) {
      std::vector<std::string> dates, ids;
      dates.reserve(k);
      ids.reserve(k);
      for (size_t i = 0; i < k; ++i) {
        dates.push_back(std::move(keys[i].date));
        ids.push_back(std::move(keys[i].id));
      }
      copy.cold.keep("fuellog.json", text, *items, 0, true, std::move(dates), std::move(ids));
    }
  } catch (const std::exception&) {
    return false;
  }
  b = std::move(copy);
  return true;
}

// Reads fuellog.json into `b`: the days of the last 13 months from the first of this one stay
// held.
void readFuel(App& a, fuelBook& b) {
  const Civil c = now().civil();
  const std::string before = formatDate(Time::fromCivil(c.year - 1, c.month - 1, 1));
  const int zone = a.profile.tz;
  store_detail::loadText("fuellog.json", [&b, zone, &before](std::string_view text) {
    return readFuelBook(text, b, zone, before);
  });
  for (FuelDay& d : b.days) d.normalize(a.profile.tz);
  sortFuelDays(b.days);
  trimOwnHeap();  // the decoding freed much more than the days kept
}

void (*afterFuelSave)(App&) = nullptr;

}  // namespace

fuelBook& fuelOf(App& a) {
  EngHold& h = engHold(a);
  if (!h.fuelRead.load(std::memory_order_acquire)) {
    std::lock_guard lock(h.fuelLoad);
    if (!h.fuelRead.load(std::memory_order_relaxed)) {
      readFuel(a, h.fuel);
      h.fuelRead.store(true, std::memory_order_release);
    }
  }
  return h.fuel;
}

Status saveFuelLog(App& a) {
  fuelBook& book = fuelOf(a);
  Status st = book.cold.save("fuellog.json", Json(book), "days");
  if (!st) logf("save fuellog.json: {}", st.error().text());
  if (afterFuelSave) afterFuelSave(a);
  return st;
}

void setAfterFuelSave(void (*f)(App&)) { afterFuelSave = f; }

bool fuelLNG(App& a) { return fuelOf(a).lng; }

std::vector<FuelDay> fuelDaysBetween(App& a, const Time& lo, const Time& hi) {
  const fuelBook& book = fuelOf(a);
  std::vector<FuelDay> out;
  // Every day left in the file is earlier than the first held one.
  if (!book.cold.empty() && (book.days.empty() || !(book.days.front().when < lo))) {
    const auto day = std::chrono::hours(24);
    const std::string from = lo == Time{} ? "" : formatDate(lo.add(-day));
    if (auto got = coldDays(a, book.cold.inDays(from, formatDate(hi.add(day))))) {
      for (FuelDay& d : *got)
        if (!(d.when < lo) && !(d.when > hi)) out.push_back(std::move(d));
    } else {
      logf("fuellog: {}", got.error().text());
    }
  }
  for (const FuelDay& d : book.days)
    if (!(d.when < lo) && !(d.when > hi)) out.push_back(d);
  return out;
}

Result<std::vector<FuelDay>> fuelAllDays(App& a) {
  const fuelBook& book = fuelOf(a);
  std::vector<size_t> at(book.cold.size());
  for (size_t i = 0; i < at.size(); ++i) at[i] = i;
  auto out = coldDays(a, at);
  if (!out) return out;
  out->insert(out->end(), book.days.begin(), book.days.end());
  return out;
}

std::optional<FuelDay> fuelLatest(App& a, const std::function<bool(const FuelDay&)>& pick) {
  const auto latest = [&pick](const std::vector<FuelDay>& days) -> std::optional<FuelDay> {
    const FuelDay* best = nullptr;
    for (const FuelDay& d : days)
      if (pick(d) && (!best || d.when > best->when)) best = &d;
    if (!best) return std::nullopt;
    return *best;
  };
  const fuelBook& book = fuelOf(a);
  if (auto held = latest(book.days); held || book.cold.empty()) return held;
  std::vector<size_t> at(book.cold.size());
  for (size_t i = 0; i < at.size(); ++i) at[i] = i;
  auto old = coldDays(a, at);
  if (!old) {
    logf("fuellog: {}", old.error().text());
    return std::nullopt;
  }
  return latest(*old);
}

FuelUse fuelUse(App& a, const Time& from, const Time& to) {
  const auto half = std::chrono::minutes(30);
  fuelBook span;
  span.days = fuelDaysBetween(a, from.add(half), to.add(half));
  return span.UseBetween(from, to);
}

std::optional<FuelDay> fuelROBAt(App& a, const Time& t) {
  const auto three = std::chrono::hours(3);
  fuelBook span;
  span.days = fuelDaysBetween(a, t.add(-three), t.add(three));
  if (const FuelDay* d = span.ROBAt(t)) return *d;
  return std::nullopt;
}

Status warmFuel(App& a) {
  fuelBook& book = fuelOf(a);
  if (book.cold.empty()) return {};
  auto old = fuelAllDays(a);
  if (!old) return std::unexpected(old.error());
  book.days = std::move(*old);
  book.cold.clear();
  return {};
}

bool noonROBToday(App& a, std::string_view day) {
  for (const Report& r : reportsOf(a).reports) {
    if (r.type != "noon") continue;
    const fields f{r.fields};
    if (ymd(r.when, f.tz(a.profile.tz)) != day) continue;
    for (const char* k : {"rob_hfo", "rob_vlsfo", "rob_mgo", "rob_lng"})
      if (const std::string_view v = f.s(k); !v.empty() && v != "0") return true;
  }
  return false;
}

namespace {

// "05 MAR 2025 1430" of `t` in the zone `zoneMin`.
std::string upperStamp(const Time& t, int zoneMin) {
  const Civil c = t.in(tzLoc(zoneMin).offsetMin).civil();
  return toUpper(fmt::format("{:02d} {} {:04d} {:02d}{:02d}", c.day, monthAbbr(c.month), c.year,
                             c.hour, c.minute));
}

}  // namespace

void prefillFuelDay(App& a, FuelDay& d) {
  const std::map<std::string, std::string> f = {{"date", d.date}, {"time", d.time}};
  const TimeRead r = fields{f}.lt("date", "time", d.tz);
  if (!r.present || r.bad) return;
  const Time t = r.t;
  const FuelEst est = fuelEstimate(a, t);
  if (!est.ok) return;
  for (const auto& [g, v] : est.rob) d.rob[g] = v;
  for (const char* g : {"fw", "lo"})
    if (auto it = est.base.find(g); it != est.base.end()) d.rob[g] = it->second;
  // The entry's consumption is that since the entry before it (else over its own period), at
  // the average burn; the estimate's base may be later (a sounding round this morning).
  Time from = t.add(-std::chrono::minutes(int64_t(60 * (d.hours > 0 ? d.hours : 24))));
  if (const auto prev = fuelLatest(a, [&](const FuelDay& x) { return x.when < t && x.id != d.id; }))
    from = prev->when;
  for (auto& [c, grades] : est.split(est.consSince(from, t))) {
    if (auto have = d.cons.find(c); have != d.cons.end() && !have->second.empty()) continue;
    GradeT pos;
    for (const auto& [g, v] : grades)
      if (v > 0) pos[g] = v;
    if (!pos.empty()) d.cons[c] = std::move(pos);
  }
  d.prefill = std::string(trimSpace("Prefilled: ROB from " + est.txt + ", carried to " +
                                    upperStamp(t, d.tz) +
                                    " at average burn; consumers as yesterday. Check and confirm."));
}

FuelDay newFuelDay(App& a) {
  const int zone = a.profile.tz;
  FuelDay d{.date = ymd(now(), zone), .tz = zone};
  const std::vector<FuelDay>& days = fuelOf(a).days;
  const FuelDay* latest = nullptr;
  for (const FuelDay& x : days)
    if (!latest || x.when > latest->when) latest = &x;
  if (latest) {
    d.tz = latest->tz;
    d.date = ymd(now(), latest->tz);
    d.by = latest->by;
  }
  d.normalize(zone);
  prefillFuelDay(a, d);
  return d;
}

Result<Json> fuelDaysView(App& a, const std::optional<ListWindow>& w) {
  const fuelBook& book = fuelOf(a);
  Json days = Json::array();
  size_t total = 0;
  if (w) {
    // Positions run over the days left in the file, then the held ones.
    const size_t nCold = book.cold.size();
    const auto dateOf = [&](size_t i) -> std::string_view {
      return i < nCold ? std::string_view(book.cold.items()[i].date) : book.days[i - nCold].date;
    };
    const std::vector<size_t> at =
        windowPositions(nCold + book.days.size(), false, *w, dateOf, &total);
    std::vector<size_t> coldAt;
    for (size_t i : at)
      if (i < nCold) coldAt.push_back(i);
    auto old = coldDays(a, coldAt);
    if (!old) return std::unexpected(old.error());
    size_t k = 0;
    for (size_t i : at) days.push_back(i < nCold ? Json((*old)[k++]) : Json(book.days[i - nCold]));
  } else {
    auto all = fuelAllDays(a);
    if (!all) return std::unexpected(all.error());
    for (auto it = all->rbegin(); it != all->rend(); ++it) days.push_back(*it);
  }
  Json j = jobject(7);
  j["days"] = std::move(days);
  j["lng"] = book.lng;
  j["new"] = newFuelDay(a);
  j["cf"] = fuelCf();
  j["grades"] = fuelGrades();
  j["consumers"] = fuelConsumers();
  if (w) j["total"] = total;
  return j;
}

void from_json(const Json& j, FuelDaysPost& p) {
  jread(j, "day", p.day);
  jread(j, "delete", p.del);
  jread(j, "lng", p.lng);
}

Result<Json> postFuelDays(App& a, FuelDaysPost p, const std::optional<ListWindow>& w) {
  if (p.day) {
    FuelDay& d = *p.day;
    if (!parseYMD(d.date)) return fail("bad_request", "date");
    if (d.time.empty()) d.time = "12:00";
    if (!parseHM(d.time)) return fail("bad_request", "time");
    for (const auto& [c, grades] : d.cons)
      for (const auto& [g, v] : grades)
        if (!(v >= 0 && v <= 500)) return fail("fuel_range", toUpper(c) + " " + toUpper(g));
  }
  fuelBook& book = fuelOf(a);
  // A change that reaches the days left in the file, or would leave none held, takes them back
  // in first, so that the order and the file stay as with every day held.
  if (!book.cold.empty()) {
    bool reach = (!p.del.empty() && book.cold.find(p.del)) ||
                 (p.day && !p.day->id.empty() && book.cold.find(p.day->id)) ||
                 (!p.del.empty() && book.days.size() == 1 && book.days.front().id == p.del);
    if (p.day) {
      FuelDay d = *p.day;
      d.normalize(a.profile.tz);
      // A day matched by date and time, or placed among the old ones.
      reach = reach || book.days.empty() || !(book.days.front().when < d.when) ||
              !book.cold.inDays(d.date, d.date).empty();
    }
    if (reach)
      if (auto st = warmFuel(a); !st) return std::unexpected(st.error());
  }
  fuelBook before = book;
  if (p.lng) book.lng = *p.lng;
  if (!p.del.empty()) std::erase_if(book.days, [&](const FuelDay& x) { return x.id == p.del; });
  if (p.day) {
    FuelDay& d = *p.day;
    d.normalize(a.profile.tz);
    d.saved = now();
    d.prefill.clear();
    // The entry's own id first, so an entry moved onto another's date and time keeps one id.
    auto it = std::find_if(book.days.begin(), book.days.end(),
                           [&](const FuelDay& x) { return !d.id.empty() && x.id == d.id; });
    if (it == book.days.end())
      it = std::find_if(book.days.begin(), book.days.end(),
                        [&](const FuelDay& x) { return x.date == d.date && x.time == d.time; });
    const auto hasLNG = [](const GradeT& g) {
      auto v = g.find("lng");
      return v != g.end() && v->second > 0;
    };
    bool lng = hasLNG(d.rob);
    for (const auto& [c, grades] : d.cons) lng = lng || hasLNG(grades);
    if (lng) book.lng = true;
    if (it != book.days.end()) {
      d.id = it->id;
      *it = std::move(d);
    } else {
      d.id = newID();
      book.days.push_back(std::move(d));
    }
  }
  sortFuelDays(book.days);
  if (auto st = saveFuelLog(a); !st) {
    book = std::move(before);
    return std::unexpected(st.error());
  }
  return fuelDaysView(a, w);
}

Status seedFuelLog(App& a, const Time& now, const Time& dep) {
  fuelBook& book = fuelOf(a);
  book = fuelBook{};
  // The days of the demo noon reports, with their burns and remains, so both agree.
  for (const DemoDay& n : demoPassage(now)) {
    if (n.t < dep || n.t > now) continue;
    FuelDay d{.id = fmt::format("fd-{:02d}", n.daysAgo),
              .date = ymd(n.t, n.tz),
              .time = "12:00",
              .tz = n.tz,
              .cons = {{"me", {{"vlsfo", n.me}}},
                       {"ae", {{"vlsfo", n.ae}}},
                       {"blr", {{"vlsfo", n.blr}}},
                       {"oth", {{"mgo", n.oth}}}},
              .rob = {{"hfo", 0},
                      {"vlsfo", n.robVlsfo},
                      {"mgo", n.robMgo},
                      {"lo", n.robLo},
                      {"fw", n.robFw}},
              .saved = n.t.add(std::chrono::minutes(20)).toUTC()};
    d.normalize(n.tz);
    book.days.push_back(std::move(d));
  }
  sortFuelDays(book.days);
  return saveFuelLog(a);
}

}  // namespace brinmar
