#include "nav/navdr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "nav/nav.h"
#include "reports/report.h"

namespace brinmar {
namespace {

double hoursOf(Micros d) { return std::chrono::duration<double, std::ratio<3600>>(d).count(); }

// No ship makes good more than this: a step of the log over 2 NM that is faster has a wrong
// record at one end.
constexpr double kShipMaxKn = 50;

double wrap180(double lon) { return lon > 180 ? lon - 360 : lon < -180 ? lon + 360 : lon; }

// The first record not before t.
size_t lowerAt(const std::vector<PosRec>& log, const Time& t) {
  return size_t(std::lower_bound(log.begin(), log.end(), t,
                                 [](const PosRec& r, const Time& x) { return r.t < x; }) -
                log.begin());
}

}  // namespace

std::pair<double, double> drPos(double lat, double lon, double course, double dist) {
  constexpr double kPi = std::numbers::pi;
  const double C = course * kPi / 180, phi1 = lat * kPi / 180;
  const double delta = dist / 3437.746770784939;
  const double phi2 = std::clamp(phi1 + delta * std::cos(C), -kPi / 2, kPi / 2);
  const double dpsi = std::log(std::tan(phi2 / 2 + kPi / 4) / std::tan(phi1 / 2 + kPi / 4));
  const double q = std::abs(dpsi) > 1e-12 ? (phi2 - phi1) / dpsi : std::cos(phi1);
  return {phi2 * 180 / kPi, wrap180(lon + delta * std::sin(C) / q * 180 / kPi)};
}

std::optional<std::pair<double, double>> posAt(const std::vector<PosRec>& log, const Time& t,
                                               Micros maxGap) {
  if (log.empty()) return std::nullopt;
  const size_t i = lowerAt(log, t);
  const auto at = [&](size_t k) { return std::make_pair(log[k].lat, log[k].lon); };
  if (i < log.size() && log[i].t == t) return at(i);
  if (i == 0) {
    if (log[0].t.sub(t) <= maxGap) return at(0);
    return std::nullopt;
  }
  if (i == log.size()) {
    if (t.sub(log.back().t) <= maxGap) return at(i - 1);
    return std::nullopt;
  }
  const PosRec &A = log[i - 1], &B = log[i];
  if (B.t.sub(A.t) <= maxGap) {
    const double f = double(t.sub(A.t).count()) / double(B.t.sub(A.t).count());
    // Across 180° the sum can leave −180..180; brought back so records built from it are valid.
    return std::make_pair(A.lat + f * (B.lat - A.lat), wrap180(A.lon + f * wrap180(B.lon - A.lon)));
  }
  if (t.sub(A.t) <= maxGap) return at(i - 1);
  if (B.t.sub(t) <= maxGap) return at(i);
  return std::nullopt;
}

std::optional<TrackRun> TrackDist(const std::vector<PosRec>& log, const Time& from,
                                  const Time& to) {
  const Micros gap = std::chrono::minutes(40);
  if (!(to > from)) return std::nullopt;
  auto a = posAt(log, from, gap), b = posAt(log, to, gap);
  if (!a || !b) return std::nullopt;
  TrackRun run;
  double lat = a->first, lon = a->second;
  Time prev = from;
  // A record out of reach of the point before it is passed over: the run goes on from that
  // point to the next record it can reach.
  const auto step = [&](double la, double lo, const Time& t) {
    const double d = rhumbNM(lat, lon, la, lo);
    if (d >= 2 && d / std::max(hoursOf(t.sub(prev)), 1.0 / 3600) > kShipMaxKn) return;
    run.nm += d;
    if (t.sub(prev) > std::chrono::hours(2)) run.gapH += hoursOf(t.sub(prev));
    lat = la;
    lon = lo;
    prev = t;
  };
  for (size_t i = lowerAt(log, from); i < log.size() && log[i].t < to; ++i)
    if (log[i].t > from) step(log[i].lat, log[i].lon, log[i].t);
  step(b->first, b->second, to);
  return run;
}

std::optional<MadeGood> fixPair(const std::vector<PosRec>& fixes, const Time& t,
                                const Route* route) {
  size_t n = size_t(std::upper_bound(fixes.begin(), fixes.end(), t,
                                     [](const Time& x, const PosRec& r) { return x < r.t; }) -
                    fixes.begin());
  if (n < 2) return std::nullopt;
  const PosRec& B = fixes[n - 1];
  const auto pb = route ? route->Progress(B.lat, B.lon) : std::nullopt;
  for (size_t k = n - 1; k-- > 0;) {
    const PosRec& A = fixes[k];
    const double h = hoursOf(B.t.sub(A.t));
    if (h < 1) continue;
    if (h > 36) return std::nullopt;
    double dist = rhumbNM(A.lat, A.lon, B.lat, B.lon);
    if (pb && std::abs(pb->xtd) < 20)
      if (auto pa = route->Progress(A.lat, A.lon);
          pa && std::abs(pa->xtd) < 20 && pa->alongRaw < pb->alongRaw)
        dist = pb->alongRaw - pa->alongRaw;
    const double speed = dist / h;
    if (speed < 0.5 || speed > 30) return std::nullopt;
    return MadeGood{.speed = engRound(1, speed),
                    .course = engRound(0, rhumbCourse(A.lat, A.lon, B.lat, B.lon)),
                    .from = A,
                    .to = B};
  }
  return std::nullopt;
}

std::string recTag(const PosRec& r) {
  for (const char* s : {"ais", "pms", "usb", "mail", "phone", "manual"})
    if (r.src == s) return r.src;
  if (r.src == "peer") return r.via.empty() ? "peer" : "peer:" + r.via;
  return "gpslog";
}

std::vector<PosRec> fixList(App& a) {
  std::vector<PosRec> out = navd(a)->gps->Log(Time{}, Time{});
  const size_t logged = out.size();
  for (const Report& r : reportsOf(a).reports) {
    if ((r.type != "noon" && r.type != "anchor") || r.when.isZero()) continue;
    auto pos = posOf(fields{r.fields});
    if (!pos) continue;
    // The logged records are sorted: the first one after report time − 10 min decides.
    const Time lo = r.when.add(-std::chrono::minutes(10)),
               hi = r.when.add(std::chrono::minutes(10));
    const auto it = std::upper_bound(out.begin(), out.begin() + std::ptrdiff_t(logged), lo,
                                     [](const Time& x, const PosRec& p) { return x < p.t; });
    const bool near = it != out.begin() + std::ptrdiff_t(logged) && it->t < hi;
    if (!near) out.push_back({.t = r.when, .lat = pos->first, .lon = pos->second, .src = "report"});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const PosRec& x, const PosRec& y) { return x.t < y.t; });
  return out;
}

std::optional<DRInfo> drAt(App& a, const Time& t) {
  const navData* n = navd(a);
  if (!n->route || n->route->wps.size() < 2) return std::nullopt;
  const Route& R = *n->route;
  const std::vector<PosRec> X = fixList(a);
  const Time T = std::min(t, now());
  const auto it = std::upper_bound(X.begin(), X.end(), T,
                                   [](const Time& x, const PosRec& r) { return x < r.t; });
  if (it == X.begin()) return std::nullopt;
  const PosRec& F = *(it - 1);
  const double age = hoursOf(T.sub(F.t));
  if (age > 96 || age < 0) return std::nullopt;
  DRInfo d{.at = T,
           .fixT = F.t,
           .fixTag = F.src == "report" ? "report" : recTag(F),
           .fixLat = F.lat,
           .fixLon = F.lon,
           .ageH = engRound(1, age)};
  double speed = 0;
  if (F.sog >= 1 && F.sog <= 30) {
    speed = F.sog;
    d.speedSrc = "sog";
  } else if (auto mg = fixPair(X, T, &R)) {
    speed = mg->speed;
    d.speedSrc = "fixes";
  } else {
    d.speedSrc = "plan";
  }
  auto run = R.DRFrom(F.t, T, F.lat, F.lon, speed);
  if (!run) return std::nullopt;
  if (auto p = R.Progress(F.lat, F.lon); p && std::abs(p->xtd) > 5) d.offRoute = std::abs(p->xtd);
  d.speed = d.speedSrc == "plan" ? R.legSpeed(size_t(run->leg)) : speed;
  d.lat = run->lat;
  d.lon = run->lon;
  d.course = engRound(0, run->course);
  d.leg = run->leg;
  d.atEnd = run->atEnd;
  const std::string& name = R.wps[size_t(run->leg)].name;
  d.nextWp = name.empty() ? "WP" + std::to_string(run->leg + 1) : name;
  d.warn = d.atEnd || age > 12 || d.offRoute > 20;
  return d;
}

void to_json(Json& j, const DRInfo& d) {
  j = jobject(16);
  j["lat"] = d.lat;
  j["lon"] = d.lon;
  j["course"] = d.course;
  j["speed"] = d.speed;
  j["speedSrc"] = d.speedSrc;
  j["at"] = d.at;
  j["fixT"] = d.fixT;
  j["fixTag"] = d.fixTag;
  j["fixLat"] = d.fixLat;
  j["fixLon"] = d.fixLon;
  j["ageH"] = d.ageH;
  j["leg"] = d.leg;
  j["nextWp"] = d.nextWp;
  putIf(j, "atEnd", true, d.atEnd);
  putIf(j, "offRoute", d.offRoute, d.offRoute != 0);
  j["warn"] = d.warn;
}

}  // namespace brinmar
