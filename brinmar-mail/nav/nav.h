#pragma once
// The navigation state of the application: the position services and the route, reached
// through navd.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nav/gpssim.h"
#include "nav/navsvc.h"
#include "nav/phone.h"
#include "nav/route.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;
class gpsSvc;

// The navigation state held by NavHold::nav. The four services are made once by navd and
// never replaced; every other member is guarded by App::mu.
struct navData {
  navData();
  ~navData();  // stops the services' tasks
  std::unique_ptr<gpsSvc> gps;
  std::unique_ptr<peerSvc> peer;
  std::unique_ptr<phoneSvc> phone;
  std::unique_ptr<aisSvc> ais;
  int64_t mailGen = 0;         // mail-cache generation of the last position search
  // Read by navd on first use; navStart and loadNav leave it unread.
  std::optional<Route> route;             // 2 or more waypoints
  std::atomic<bool> recordsRead = false;  // route read from its file
  std::mutex recordsLoad;                 // its first read; inside App::mu
};

// The navigation state, built on first use, with the route read from its file on the first
// call (once, whichever task asks first). The caller holds a.mu (or runs in the
// single-threaded start-up).
navData* navd(App& a);
// Saves "route.json" ({} without a route); other names do nothing. A failure is logged
// "save %s: %v" and returned. The caller holds a.mu.
Status navSave(App& a, std::string_view name);
// The demo voyage route departing at `dep`.
Route demoRoute(const Time& dep);
// The simulator's demo track at `now`: the departure, waypoints 2 and 3 at the times their
// distance along the route gives up to the first passage point (on waypoint 4), then the four
// passage points at their noons.
std::vector<simPoint> demoTrack(const Time& now);
// The navigation part of the demo voyage at `now`: route, receiver on the simulator and a
// position log every 30 minutes since departure; fails as the first failed save. The caller
// holds a.mu (or runs in start-up).
[[nodiscard]] Status seedNav(App& a, const Time& now);
// The profile's IMO number and vessel words for the ship-LAN peers; takes a.mu itself.
peerShip appPeerShip(App& a);

// A dead-reckoned position and the fix it started from.
struct DRInfo {
  double lat = 0, lon = 0, course = 0, speed = 0;
  std::string speedSrc;
  Time at, fixT;
  std::string fixTag;
  double fixLat = 0, fixLon = 0, ageH = 0;
  int leg = 0;
  std::string nextWp;
  bool atEnd = false;   // the run went past the last waypoint; left out when false
  double offRoute = 0;  // NM the fix lies off the route when above 5; left out when 0
  bool warn = false;    // at the route's end, a fix older than 12 h, or more than 20 NM off
};
void to_json(Json& j, const DRInfo& d);

// The ship's position now.
struct ShipNow {
  double lat = 0, lon = 0;  // degrees
  Time t;                   // time of the position
  std::string src;          // the chosen source's tag; "dr" when dead-reckoned
  double sog = 0, cog = 0;
  double ageSec = 0;         // of the chosen source's position; 0 when dead-reckoned
  std::optional<DRInfo> dr;  // when dead-reckoned
};
void to_json(Json& j, const ShipNow& s);

// The chosen position source's position, dead-reckoned at now along the route when it is not
// live, older than 20 minutes and not dead reckoning already; none without a chosen source.
// The caller holds a.mu.
std::optional<ShipNow> shipNow(App& a);

// The loaded route against the current position: {"route": null} without a route, only
// "route" without a fresh fix or a log record of the last 6 hours or without progress; else
// progress, at, src, pos, etaPlan, sog and etaSog from 0.5 kn, and the track since the last
// position report. ETAs to the nearest minute. The caller holds a.mu.
Json routeView(App& a);

// Builds `navHold(a).nav` with its services' files at start (gps.json, poslog.json, the other
// services' files); route.json waits for navd. Called once by newApp.
void loadNav(App& a);

// Resets the navigation services and the route (GPS, peers, phone, AIS poll; navplan.json
// removed; route cleared and saved); fails as the route's save. The caller holds a.mu.
[[nodiscard]] Status resetNav(App& a);
// Starts the navigation services; called once at start-up after the state is
// built and before the server listens; returns at once.
void navStart(App& a);

// Looks for ship positions in the mail cache at most once per cache generation
// (mailpos.h); started as a background task after each successful scan; takes the
// locks it needs itself (mailPosMu, then a.mu briefly): the caller holds none.
std::vector<MailPos> mailPosOnce(App& a);


// The functions below run with a.mu held unless said otherwise.
// Whether the navigation state exists.
bool navReady(App& a);
// Dead reckoning at `t` (not later than now): needs a route of two waypoints and a fix at
// most 96 h old at or before `t`; the fix list is the position log and the noon and anchor
// reports (fixList).
std::optional<DRInfo> drAt(App& a, const Time& t);
// The peer service's staleness limit for outside positions in hours; 3 without one.
double peerStaleH(App& a);
// The phone link's status for the staleness limit.
PhoneStatus phoneStatus(App& a, double staleH);
// Fetches new phone positions once; the number added, or the error ("phone_code" for a
// bad pairing code, "phone_net"). Takes a.mu only to reach the service: the caller must not
// hold it.
[[nodiscard]] Result<int> phonePoll(App& a);

// Where the assembled App keeps the navigation state; reached through navd.
struct NavHold {
  std::unique_ptr<navData> nav;  // built by navd
};
NavHold& navHold(App& a);

}  // namespace brinmar
