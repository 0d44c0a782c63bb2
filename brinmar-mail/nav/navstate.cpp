// The navigation state: building it, loading and saving its files, starting and resetting
// the services, and the demo route and track.

#include <cmath>

#include "core/clock.h"
#include "core/demo.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/store.h"
#include "nav/gps.h"
#include "nav/gpssim.h"
#include "nav/mailpos.h"
#include "nav/nav.h"
#include "platform/log.h"
#include "reports/report.h"

namespace brinmar {

navData::navData() = default;

// A service that was never made is a null pointer here and is skipped.
navData::~navData() {
  // The other services' tasks feed the receiver's service: they end first.
  if (ais) ais->Stop();
  if (phone) phone->Stop();
  if (peer) peer->Stop();
  // Released by hand, after the stops, because the other services hold its bare pointer from
  // navServices.
  gps.reset();
}

namespace {

// The navigation state with its four services, made on first use; the route is left to navd.
navData* navServices(App& a) {
  // Each member is tested by itself, so a service that already exists is kept. gps must be made
  // first, since the other three are given its address. The peer service gets a callback rather
  // than a copy of the ship, so it sees later changes to the profile.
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
  return navHold(a).nav.get();
}

// Reads the route into `n`.
void loadRecords(navData& n) {
  // A route needs two waypoints to have a leg. The empty object that navSave writes for no route
  // has none, so it reads back as no route.
  Route r;
  loadJSON("route.json", r);
  if (r.wps.size() >= 2) {
    n.route = std::move(r);
  } else {
    n.route.reset();
  }
}

}  // namespace

// Loads the route once, at the first call. The acquire load pairs with the release store, so a
// thread that sees the flag set also sees the loaded route without taking the lock.
navData* navd(App& a) {
  navData* n = navServices(a);
  if (!n->recordsRead.load(std::memory_order_acquire)) {
    std::lock_guard lock(n->recordsLoad);
    // Tested again under the lock: a thread that waited while another loaded must not load a
    // second time over a route that may have changed since. The lock already gives the ordering,
    // so a relaxed load is enough.
    if (!n->recordsRead.load(std::memory_order_relaxed)) {
      loadRecords(*n);
      n->recordsRead.store(true, std::memory_order_release);
    }
  }
  return n;
}

// Looks without creating anything, unlike navd.
bool navReady(App& a) { return navHold(a).nav != nullptr; }

peerShip appPeerShip(App& a) {
  std::lock_guard lock(a.mu);
  std::string imo = a.profile.imo;
  const size_t b = imo.find_first_not_of(" \t\r\n");
  // A blank text has no first character to keep, and substr from npos would throw, so it becomes
  // "". For " 123 " b is 1 and the last kept index 3, giving 3 characters.
  imo = b == std::string::npos ? "" : imo.substr(b, imo.find_last_not_of(" \t\r\n") - b + 1);
  return {imo, vesselWords(a.profile.vessel)};
}

// Goes through navServices, so the route file stays unread until navd is first called.
void loadNav(App& a) {
  navData* n = navServices(a);
  n->gps->load();
  n->peer->load();
  n->phone->load();
  n->ais->load();
}

Status navSave(App& a, std::string_view name) {
  // Other names count as success and write nothing.
  if (name != "route.json") return {};
  // navd reads the stored route first, so a save made before any other use cannot replace it with
  // an empty object.
  navData* n = navd(a);
  Status st = saveJSON(name, n->route ? Json(*n->route) : Json::object());
  if (!st) logf("save {}: {}", name, st.error().text());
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
  // navd, not navServices: the route must count as read before it is cleared. Otherwise the navd
  // call inside navSave would load the old route and write it straight back.
  navData* n = navd(a);
  n->gps->reset();
  n->peer->reset();
  n->phone->reset();
  n->ais->Stop();
  removeNavPlan();
  n->mailGen = 0;
  n->route.reset();
  // The status tells of the route's save alone.
  return navSave(a, "route.json");
}

namespace {

struct DemoWP {
  double lat, lon;
  const char* name;
};
// In sailing order; demoTrack takes the first four by index, so a change here also moves the
// simulated track.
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

// The instant a fraction f of the way between the two, to the nearest microsecond: a quarter of 8
// hours is 2 hours after `from`.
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
  // Runs once the waypoints are in place.
  r.finish();
  return r;
}

// Spreads the first two legs by distance, so the ship keeps one speed from departure to t1, the
// noon three days back. The fourth waypoint only sets the length D; the first demo noon, also at
// t1, stands in the path instead. The loop over k then goes from three days back to today.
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
  // Stopped while its settings and log are replaced, and started again at the end, once the lock
  // below is released.
  g.Stop();
  const Time dep = demoDeparture(now);
  n->route = demoRoute(dep);
  Status first = navSave(a, "route.json");
  // Keeps the earliest failure but lets the seeding go on.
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
    // The next half hour strictly after departure: 08:10 and 08:00 both give 08:30. The second
    // modulo keeps the remainder from going negative for times before the epoch.
    Time t{SysMicros(since - (since % half + half) % half + half), 0};
    for (; t <= now; t = t.add(half)) {
      const simState s = track.At(t);
      // The source stays empty, which marks a record as the receiver's own.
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
  g.Start();
  return first;
}

}  // namespace brinmar
