// The ROB and running-hours estimates: the newest trusted figures carried forward at the
// average burn of the last fuel-log entries.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "engine/engine.h"
#include "nav/nav.h"
#include "platform/text.h"
#include "reports/rctx.h"
#include "reports/render.h"
#include "reports/report.h"

namespace brinmar {

namespace {

// The count is in microseconds: 90 min is 5.4e9, which gives 1.5 h.
double hoursOf(std::chrono::microseconds d) { return double(d.count()) / 3.6e9; }

// "02 Jan 15:04" of `t` in the zone `zoneMin`.
std::string shortStamp(const Time& t, int zoneMin) {
  const Civil c = t.in(tzLoc(zoneMin).offsetMin).civil();
  return fmt::format("{:02d} {} {:02d}:{:02d}", c.day, monthAbbr(c.month), c.hour, c.minute);
}

double gradeTotal(const FuelDay& d, const std::string& g) {
  double sum = 0;
  for (const auto& [c, grades] : d.cons)
    if (auto it = grades.find(g); it != grades.end()) sum += it->second;
  return sum;
}

}  // namespace

const std::vector<std::string>& fuelGrades() {
  static const std::vector<std::string> g = {"hfo", "vlsfo", "mgo", "lng"};
  return g;
}

// split relies on "oth" being last: the last consumer takes what rounding leaves over.
const std::vector<std::string>& fuelConsumers() {
  static const std::vector<std::string> c = {"me", "ae", "blr", "oth"};
  return c;
}

std::pair<GradeT, ConsT> fuelBurn(App& a, const Time& t) {
  const Time late = t.add(std::chrono::minutes(30)), early = t.add(-std::chrono::hours(120));
  const std::vector<FuelDay> days = fuelDaysBetween(a, early, late);
  std::vector<const FuelDay*> taken;
  // The days come oldest first, so walking backwards takes the newest three and can stop at the
  // first one that is too old.
  for (auto it = days.rbegin(); it != days.rend() && taken.size() < 3; ++it) {
    if (it->when > late) continue;
    if (it->when < early) break;
    taken.push_back(&*it);
  }
  GradeT burn;
  ConsT shares;
  if (taken.empty()) return {burn, shares};
  double hours = 0;
  for (const FuelDay* d : taken) {
    // A period that is missing or above 48 h counts as 24 h, so the divisor below is above 0.
    hours += d->hours > 0 && d->hours <= 48 ? d->hours : 24;
    for (const auto& [c, grades] : d->cons)
      for (const auto& [g, v] : grades) burn[g] += v;
  }
  // Each grade is spread over the hours of all entries taken, also those that did not burn it: 3 t
  // of mgo in one of three 24 h entries gives 1 t per day.
  for (auto& [g, v] : burn) v = v / hours * 24;
  // Newest first: the first entry that has a consumer's grade gives its share.
  for (const FuelDay* d : taken)
    for (const auto& [c, grades] : d->cons)
      for (const auto& [g, v] : grades) {
        if (shares[c].contains(g)) continue;
        // A grade whose total is 0 in this entry stays open for an older one. Shares of one grade
        // may thus come from different entries and need not add up to 1; split scales them.
        if (const double tot = gradeTotal(*d, g); tot > 0) shares[c][g] = v / tot;
      }
  // The lookup shares[c] above creates an entry even when no share follows; those empty ones go
  // here.
  std::erase_if(shares, [](const auto& c) { return c.second.empty(); });
  return {burn, shares};
}

// Tries the fuel log, then the reports, then the soundings; a later source replaces the whole
// estimate, so figures of two sources are not mixed. Only then is the chosen base carried forward.
FuelEst fuelEstimate(App& a, const Time& t) {
  const int zone = tzLoc(a.profile.tz).offsetMin;
  FuelEst e;
  const Time late = t.add(std::chrono::minutes(30));
  const std::optional<FuelDay> entry =
      fuelLatest(a, [&late](const FuelDay& d) { return !(d.when > late) && !d.rob.empty(); });
  if (entry) {
    e = {.base = entry->rob,
         .src = "eng",
         .txt = "C/E entry " + shortStamp(entry->when, zone),
         .at = entry->when,
         .ok = true};
  }

  // A report must be more than 30 min newer to displace the entry: with an entry at 12:00, a
  // report at 12:20 is passed over.
  if (const Report* R = prevWithROB(reportsOf(a).reports, t.add(std::chrono::minutes(1)), "");
      R && (!e.ok || R->when > e.at.add(std::chrono::minutes(30)))) {
    const fields f{R->fields};
    GradeT base;
    for (const char* g : {"hfo", "vlsfo", "mgo", "lng", "lo", "fw"})
      if (const NumRead n = f.num(std::string("rob_") + g); n.present) base[g] = n.v;
    // A report without a readable ROB figure leaves the earlier choice standing.
    if (!base.empty()) {
      e = {.base = std::move(base),
           .src = "report",
           .txt = toLower(reportName(R->type)) + " " + shortStamp(R->when, zone),
           .at = R->when,
           .ok = true};
    }
  }

  if (const auto RD = latestRound(a); RD && !(RD->when > t.add(std::chrono::minutes(1))) &&
                                      RD->when > t.add(-std::chrono::hours(30)) &&
                                      (!e.ok || RD->when > e.at)) {
    GradeT base;
    for (const GradeTotal& g : RD->totals)
      if (const auto v = engNum(g.rob)) base[g.grade] = *v;
    if (!base.empty()) {
      e = {.base = std::move(base),
           .src = "sound",
           .txt = "tank soundings " + shortStamp(RD->when, RD->tz),
           .at = RD->when,
           .ok = true};
    }
  }

  if (!e.ok) return {};
  // Nothing is burnt ahead of the clock: for a `t` in the future the ROB is the one at this
  // moment.
  const Time t2 = std::min(t, now());
  std::tie(e.burn, e.byCons) = fuelBurn(a, t2);
  // The base may be up to 30 min later than `t`; the floor of 0 keeps that from adding fuel back.
  e.hours = std::max(0.0, hoursOf(t2.sub(e.at)));
  for (const auto& [g, v] : e.base) {
    if (g == "lo" || g == "fw") {
      e.rob[g] = v;
      continue;
    }
    auto b = e.burn.find(g);
    // With 500 t at the base, 28 t per day and 18 h, 21 t are taken off and 479 t remain. A grade
    // without a known burn keeps its base figure.
    const double left = engRound(1, v - (b == e.burn.end() ? 0 : b->second) * e.hours / 24);
    e.rob[g] = left < 0 ? 0 : left;
  }
  return e;
}

GradeT FuelEst::consSince(const Time& from, const Time& to) const {
  GradeT out;
  const double h = hoursOf(to.sub(from));
  if (h <= 0) return out;
  for (const auto& [g, perDay] : burn)
    if (g != "lo" && g != "fw" && perDay > 0) out[g] = engRound(1, perDay * h / 24);
  return out;
}

ConsT FuelEst::split(const GradeT& cons) const {
  const std::vector<std::string>& cs = fuelConsumers();
  auto shareOf = [this](const std::string& c, const std::string& g) {
    auto it = byCons.find(c);
    if (it == byCons.end()) return 0.0;
    auto s = it->second.find(g);
    return s == it->second.end() ? 0.0 : s->second;
  };
  ConsT out;
  for (const auto& [g, v] : cons) {
    if (!(v > 0)) continue;
    double tot = 0;
    for (const std::string& c : cs) tot += shareOf(c, g);
    if (tot <= 0) {
      out[g == "mgo" ? "oth" : "me"][g] = engRound(1, v);
      continue;
    }
    double rest = v;
    for (const std::string& c : cs) {
      const double share = shareOf(c, g);
      if (share <= 0) continue;
      // Dividing by the sum of the shares makes the parts add up to `v` before rounding, whatever
      // the shares themselves add up to.
      double part = engRound(1, share / tot * v);
      // Takes up the rounding: 10 t in three equal shares for me, ae and oth gives 3.3, 3.3 and
      // 3.4.
      if (c == cs.back()) part = std::max(0.0, engRound(1, rest));
      out[c][g] = part;
      rest -= part;
    }
  }
  return out;
}

std::optional<HoursEst> hoursEstimate(App& a, const Time& today, double rate, const EngMachine& m) {
  const auto read = engISO(m.date);
  if (m.date.empty() || !read) return std::nullopt;
  const double days = hoursOf(today.sub(*read)) / 24;
  // A reading less than half a day old, or dated ahead of `today`, gives no estimate.
  if (days < 0.5) return std::nullopt;
  if (m.group == "me") {
    // The end of the reading's day on the ship's clock: with an offset of 120 min, 22 h after the
    // parsed date. Noon reports up to then are taken as already in the counter.
    const Time cut =
        read->add(std::chrono::hours(24) - std::chrono::minutes(tzLoc(a.profile.tz).offsetMin));
    std::vector<const Report*> reps;
    for (const Report& r : reportsOf(a).reports)
      if (r.type == "noon" || r.type == "departure" || r.type == "arrival") reps.push_back(&r);
    // P, the time of the previous report, is only right when the reports are walked in time order.
    std::ranges::stable_sort(reps,
                             [](const Report* x, const Report* y) { return x->when < y->when; });
    double sum = 0;
    bool found = false;
    std::optional<Time> P;
    for (const Report* r : reps) {
      if (r->type == "noon" && r->when > cut) {
        // The typed steaming hours count when they are plausible; otherwise the time since the
        // previous report does, but none of it from before the cut.
        if (const NumRead s = fields{r->fields}.num("steam"); s.present && s.v > 0 && s.v <= 30)
          sum += s.v;
        else if (P)
          sum += hoursOf(r->when.sub(std::max(cut, *P)));
        found = true;
      }
      // After an arrival there is no start to count from, so a noon report in port without
      // steaming hours adds nothing unless another report has set P since.
      if (r->type == "arrival")
        P.reset();
      else
        P = r->when;
    }
    if (found) {
      const Report* last = latestOf(reportsOf(a).reports, {"arrival", "departure"});
      // P alone does not show that the ship is under way, since a noon report in port sets it
      // again; the last arrival or departure decides whether the hours up to now count.
      if ((!last || last->type == "departure") && P && now() > *P) sum += hoursOf(now().sub(*P));
      return HoursEst{engRound(0, sum + m.hours), "noon"};
    }
  }
  // Also reached by a main engine with no noon report after the cut. At 12 h a day, 10 days on a
  // counter of 5000 give 5120.
  if (rate > 0) return HoursEst{engRound(0, days * rate + m.hours), "avg"};
  return std::nullopt;
}

}  // namespace brinmar
