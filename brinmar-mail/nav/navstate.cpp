// The navigation state: building it, loading and saving its files, starting and resetting
// the services, and the demo voyage.

#include <cmath>

#include "auto/docsfeed.h"
#include "core/clock.h"
#include "core/coldrecs.h"
#include "core/demo.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/store.h"
#include "nav/gps.h"
#include "nav/gpssim.h"
#include "nav/mailpos.h"
#include "nav/nav.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "reports/report.h"
#include "voyage/weather.h"

namespace brinmar {

navData::navData() = default;

navData::~navData() {
  // The other services' tasks feed the receiver's service: they end first.
  if (ais) ais->Stop();
  if (phone) phone->Stop();
  if (peer) peer->Stop();
  gps.reset();
}

namespace {

// The navigation state with its five services, made on first use; the voyage records are
// left to navd.
navData* navServices(App& a) {
  if (!navHold(a).nav) navHold(a).nav = std::make_unique<navData>();
  navData& n = *navHold(a).nav;
  if (!n.gps) n.gps = std::make_unique<gpsSvc>();
  if (!n.peer) n.peer = newPeerSvc(n.gps.get(), [&a] { return appPeerShip(a); });
  if (!n.phone) {
    n.phone = std::make_unique<phoneSvc>();
    n.phone->gps = n.gps.get();
  }
  if (!n.ais) {
    n.ais = std::make_unique<aisSvc>();
    n.ais->gps = n.gps.get();
  }
  if (!n.wx) n.wx = std::make_unique<wxSvc>();
  return navHold(a).nav.get();
}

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

// Reads the route, the fuel log and the statements of facts into `n`.
void loadRecords(App& a, navData& n) {
  Route r;
  loadJSON("route.json", r);
  if (r.wps.size() >= 2) {
    n.route = std::move(r);
  } else {
    n.route.reset();
  }
  // The days of the last 13 months from the first of this one stay held.
  const Civil c = now().civil();
  const std::string before = formatDate(Time::fromCivil(c.year - 1, c.month - 1, 1));
  const int zone = a.profile.tz;
  store_detail::loadText("fuellog.json", [&n, zone, &before](std::string_view text) {
    return readFuelBook(text, n.fuel, zone, before);
  });
  for (FuelDay& d : n.fuel.days) d.normalize(a.profile.tz);
  sortFuelDays(n.fuel.days);
  // Read record by record: one damaged statement must not set the whole file aside.
  std::vector<Json> sofs;
  loadJSON("sof.json", sofs);
  n.sofs = readSOFs(sofs);
  trimOwnHeap();  // the fuel log's decoding freed much more than the days kept
}

}  // namespace

navData* navd(App& a) {
  navData* n = navServices(a);
  if (!n->recordsRead.load(std::memory_order_acquire)) {
    std::lock_guard lock(n->recordsLoad);
    if (!n->recordsRead.load(std::memory_order_relaxed)) {
      loadRecords(a, *n);
      n->recordsRead.store(true, std::memory_order_release);
    }
  }
  return n;
}

bool navReady(App& a) { return navHold(a).nav != nullptr; }

bool fuelLNG(App& a) { return navd(a)->fuel.lng; }

peerShip appPeerShip(App& a) {
  std::lock_guard lock(a.mu);
  std::string imo = a.profile.imo;
  const size_t b = imo.find_first_not_of(" \t\r\n");
  imo = b == std::string::npos ? "" : imo.substr(b, imo.find_last_not_of(" \t\r\n") - b + 1);
  return {imo, vesselWords(a.profile.vessel)};
}

void loadNav(App& a) {
  navData* n = navServices(a);
  n->gps->load();
  n->peer->load();
  n->phone->load();
  n->ais->load();
  n->wx->load();
}

Status navSave(App& a, std::string_view name) {
  navData* n = navd(a);
  Status st;
  if (name == "sof.json") {
    st = saveJSON(name, Json(n->sofs.empty() ? Json::array() : Json(n->sofs)));
  } else if (name == "route.json") {
    st = saveJSON(name, n->route ? Json(*n->route) : Json::object());
  } else if (name == "fuellog.json") {
    st = n->fuel.cold.save(name, Json(n->fuel), "days");
  } else {
    return {};
  }
  if (!st) logf("save {}: {}", name, st.error().text());
  if (isDocsFeedFile(name)) writeDocsFeed(a);
  return st;
}

void navStart(App& a) {
  navData* n = navServices(a);
  n->gps->Start();
  n->peer->Start();
  n->phone->Start();
  n->ais->Start();
  n->gps->autoUSBStart();
}

Status resetNav(App& a) {
  navData* n = navd(a);
  n->gps->reset();
  n->peer->reset();
  n->phone->reset();
  n->ais->Stop();
  n->wx->reset();
  removeNavPlan();
  n->mailGen = 0;
  n->route.reset();
  n->fuel = fuelBook{};
  n->sofs.clear();
  Status first = navSave(a, "route.json");
  for (std::string_view name : {"fuellog.json", "sof.json"})
    if (Status st = navSave(a, name); first && !st) first = std::move(st);
  return first;
}

namespace {

struct DemoWP {
  double lat, lon;
  const char* name;
};
constexpr DemoWP kDemoWPs[12] = {
    {-28.8, 32.1, "Richards Bay"},
    {-26.9, 46.5, ""},
    {-14.0, 64.0, ""},
    {-3.2066666666666666, 76.81, ""},
    {1.2, 85.13333333333334, ""},
    {6.1, 94.9, "Rondo approach"},
    {5.9, 97.0, ""},
    {3.9, 99.6, ""},
    {2.6, 101.2, ""},
    {1.75, 102.6, ""},
    {1.2, 103.55, ""},
    {1.25, 103.85, "Singapore"},
};

Time scaled(const Time& from, const Time& to, double f) {
  return from.add(Micros(std::llround(double(to.sub(from).count()) * f)));
}

}  // namespace

Route demoRoute(const Time& dep) {
  Route r{.name = "Richards Bay – Singapore",
          .from = "Richards Bay",
          .to = "Singapore",
          .fromCty = "South Africa",
          .toCty = "Singapore",
          .etd = dep,
          .speed = 12.5,
          .file = "Richards Bay - Singapore.bxnav.json",
          .format = "bxnav",
          .imported = dep.add(-std::chrono::hours(6))};
  for (const DemoWP& w : kDemoWPs) r.wps.push_back({.lat = w.lat, .lon = w.lon, .name = w.name});
  r.finish();
  return r;
}

std::vector<simPoint> demoTrack(const Time& now) {
  const Time dep = demoDeparture(now);
  std::vector<simPoint> path = {{dep, kDemoWPs[0].lat, kDemoWPs[0].lon}};
  const Time t1 = noonAt(now, 3, demoNoons[0].tz);
  auto leg = [](int i) {
    return rhumbNM(kDemoWPs[i].lat, kDemoWPs[i].lon, kDemoWPs[i + 1].lat, kDemoWPs[i + 1].lon);
  };
  const double D = leg(0) + leg(1) + leg(2);
  double run = 0;
  for (int i = 1; i <= 2; ++i) {
    run += leg(i - 1);
    path.push_back({scaled(dep, t1, run / D), kDemoWPs[i].lat, kDemoWPs[i].lon});
  }
  for (int k = 1; k <= 4; ++k) {
    const DemoNoon& dn = demoNoons[k - 1];
    path.push_back({noonAt(now, 4 - k, dn.tz), dn.lat, dn.lon});
  }
  return path;
}

Status seedNav(App& a, const Time& now) {
  navData* n = navd(a);
  gpsSvc& g = *n->gps;
  g.Stop();
  const Time dep = demoDeparture(now);
  n->route = demoRoute(dep);
  Status first = navSave(a, "route.json");
  const auto keep = [&first](Status st) {
    if (first && !st) first = std::move(st);
  };

  const std::vector<simPoint> path = demoTrack(now);
  setDemoSimPath(path);
  const nmeaSim track{.path = path, .windDir = 225, .windKn = 19, .depth = 3850};

  {
    std::lock_guard lock(g.mu);
    g.cfg = GPSConfig{.enabled = true,
                      .mode = "udp",
                      .udpPort = 10110,
                      .bind = "127.0.0.1",
                      .logMin = 10,
                      .freshMin = 5,
                      .sim = true};
    g.log.clear();
    const auto half = std::chrono::duration_cast<Micros>(std::chrono::minutes(30));
    const auto since = dep.utc.time_since_epoch();
    Time t{SysMicros(since - (since % half + half) % half + half), 0};
    for (; t <= now; t = t.add(half)) {
      const simState s = track.At(t);
      g.log.push_back({.t = t.toUTC(),
                       .lat = engRound(5, s.lat),
                       .lon = engRound(5, s.lon),
                       .sog = engRound(1, s.sog),
                       .cog = engRound(1, s.cog)});
    }
    g.acc = std::make_unique<nmeaAcc>();
    g.lastGood.reset();
    g.jumps.clear();
    g.refused.clear();
    keep(g.saveCfg());
    g.saveLog();
  }
  keep(seedFuelLog(a, now, dep));
  keep(seedSOF(a, now, dep));
  g.Start();
  return first;
}

}  // namespace brinmar
