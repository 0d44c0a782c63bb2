// The navigation routes under /api/nav/.

#include "nav/server_nav.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/scan.h"
#include "core/clock.h"
#include "core/numbers.h"
#include "core/routes.h"
#include "core/state.h"
#include "core/upload.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/navdr.h"
#include "nav/navsrc.h"
#include "platform/http.h"
#include "platform/mux.h"
#include "platform/text.h"
#include "reports/rctx.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;
using std::chrono::hours;
using std::chrono::minutes;

// Settings routes read the restarted service's status after this.
constexpr auto kSettle = std::chrono::milliseconds(150);

// The navigation state, fetched under App::mu for handlers that then call the services,
// which take their own locks.
navData* navOf(App& a) {
  std::lock_guard lock(a.mu);
  return navd(a);
}

// `t` to the nearest whole minute, a half minute up.
Time toNearestMinute(const Time& t) {
  return {std::chrono::floor<minutes>(t.utc + std::chrono::seconds(30)), t.offsetMin};
}

Time plusHours(const Time& t, double h) {
  return toNearestMinute(t.add(Micros(std::llround(h * 3.6e9))));
}

// The body of /api/nav/gps/manual; the page sends lat, lon, when, note, force.
struct ManualPos {
  double lat = 0, lon = 0;
  Time when;
  std::string note;
  bool force = false;
};
BRINMAR_JSON(ManualPos, lat, lon, when, note, force)

// The body of a position-log change.
struct PosLogChange {
  std::vector<Time> del;
  std::string clearSrc;
};
void from_json(const Json& j, PosLogChange& c) {
  jread(j, "delete", c.del);
  jread(j, "clearSrc", c.clearSrc);
}

// The body of a route change; an absent speed changes nothing.
struct RouteChange {
  bool del = false;
  std::optional<double> speed;
};
void from_json(const Json& j, RouteChange& c) {
  jread(j, "delete", c.del);
  if (const Json* v = jfind(j, "speed"); v && !v->is_null()) c.speed = v->get<double>();
}

// A route change read from the streamed body; anything unreadable is no change.
RouteChange readRouteChange(Req req) {
  httplib::Request copy;
  if (const httplib::ContentReader* body = postBody()) {
    bool over = false;
    (*body)([&](const char* d, size_t n) {
      over = over || copy.body.size() + n > kBodyLimit;
      if (!over) copy.body.append(d, n);
      return true;  // the rest is read and dropped, so the connection stays usable
    });
    if (over) return {};
  } else {
    copy.body = req.body;
  }
  RouteChange c;
  (void)readJSON(copy, c);  // an unreadable body is no change
  return c;
}

}  // namespace

Json routeView(App& a) {
  navData* n = navd(a);
  Json j = jobject(16);
  if (!n->route) {
    j["route"] = nullptr;
    return j;
  }
  const Route& route = *n->route;
  j["route"] = route;
  double lat = 0, lon = 0, sog = 0;
  Time at;
  std::string src;
  const GPSStatus st = n->gps->Status();
  if (st.fresh && st.fix && st.fix->havePos) {
    lat = st.fix->lat;
    lon = st.fix->lon;
    at = st.fix->posTime;
    src = "gps";
    if (st.fix->sog && *st.fix->sog >= 0.5) sog = *st.fix->sog;
  } else {
    const std::vector<PosRec> recent = n->gps->Log(now().add(-hours(6)), Time{});
    if (recent.empty()) return j;
    const PosRec& r = recent.back();
    lat = r.lat;
    lon = r.lon;
    at = r.t;
    src = "gpslog";
    if (r.sog >= 0.5) sog = r.sog;
  }
  const std::optional<RouteProgress> p = route.Progress(lat, lon);
  if (!p) return j;
  j["progress"] = *p;
  j["at"] = at;
  j["src"] = src;
  j["pos"] = posText(lat, lon);
  j["etaPlan"] = plusHours(at, p->planHrs);
  if (sog >= 0.5) {
    j["sog"] = sog;
    j["etaSog"] = plusHours(at, p->dtg / sog);
  }
  const Report* r = prevWithROB(reportsOf(a).reports, now(), "");
  if (!r) return j;
  const std::vector<PosRec> track = n->gps->Log(r->when.add(-hours(1)), Time{});
  const std::optional<TrackRun> run = TrackDist(track, r->when, at);
  if (!run || run->gapH > 2 || at.sub(r->when) <= minutes(30)) return j;
  const double hrs = double(at.sub(r->when).count()) / 3.6e9;
  const double avg = engRound(1, run->nm / hrs);
  j["sinceDist"] = engRound(1, run->nm);
  j["sinceHrs"] = engRound(1, hrs);
  j["sinceAvg"] = avg;
  j["sinceType"] = r->type;
  j["sinceWhen"] = r->when;
  if (avg >= 0.5) j["etaAvg"] = plusHours(at, p->dtg / avg);
  return j;
}

void navRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/nav/gps", [&s](Req, Res res) { jsonOut(res, navOf(s.a)->gps->Status()); });

  apiRoute("/api/nav/gps/config", [&s](Req req, Res res) {
    // An empty body reads as the defaults, reception off: only a POST that sends one sets.
    if (req.method != "POST" || trimSpace(req.body).empty())
      return errOut(res, BErr{.code = "bad_request", .detail = "POST with a body"});
    GPSConfig c;
    if (auto st = readJSON(req, c); !st) return errOut(res, st.error());
    c.normalize();
    if (!s.demo) c.sim = false;
    // Saved with reception off, the USB detection must not switch it back on.
    c.noAuto = !c.enabled;
    if (c.mode == "tcp" && c.enabled && c.tcpAddr.find(':') == std::string::npos)
      return errOut(res, BErr{.code = "gps_tcp"});
    gpsSvc& g = *navOf(s.a)->gps;
    g.Stop();
    brinmar::Status saved;
    {
      std::lock_guard lock(g.mu);
      GPSConfig before = std::exchange(g.cfg, c);
      saved = g.saveCfg();
      if (!saved) {
        g.cfg = std::move(before);
      } else if (!c.enabled || c.mode != before.mode || c.sim != before.sim) {
        g.acc = std::make_unique<nmeaAcc>();
        g.lines = g.bad = 0;
        g.lastGood.reset();
      }
    }
    g.Start();  // a refused save runs the receiver on as it was
    if (!saved) return errOut(res, saved.error());
    std::this_thread::sleep_for(kSettle);
    jsonOut(res, g.Status());
  });

  apiRoute("/api/nav/gps/test", [&s](Req req, Res res) {
    GPSConfig c;
    (void)readJSON(req, c);  // an unreadable body tests the defaults
    if (!s.demo) c.sim = false;
    jsonOut(res, navOf(s.a)->gps->Test(std::move(c)));
  });

  apiRoute("/api/nav/gps/lognow", [&s](Req, Res res) {
    auto r = navOf(s.a)->gps->LogNow();
    if (!r) return errOut(res, r.error());
    jsonOut(res, *r);
  });

  apiRoute("/api/nav/gps/manual", [&s](Req req, Res res) {
    ManualPos m;
    const BErr bad{.code = "bad_request", .detail = "pos"};
    if (auto st = readJSON(req, m); !st) return errOut(res, bad);
    // A GET without a body reads as 0°, 0°: only a POST may mean it.
    if (!(m.lat >= -90 && m.lat <= 90) || !(m.lon >= -180 && m.lon <= 180) ||
        (m.lat == 0 && m.lon == 0 && req.method != "POST"))
      return errOut(res, bad);
    PosRec r{.t = m.when.isZero() ? now() : m.when,
             .lat = engRound(5, m.lat),
             .lon = engRound(5, m.lon),
             .src = "manual",
             .note = std::string(firstRunes(trimSpace(m.note), 80))};
    const AddResult added = navOf(s.a)->gps->AddChecked(m.force, std::move(r));
    jsonOut(res, Json{{"ok", added.added}, {"res", added}});
  });

  apiRoute("/api/nav/sources", [&s](Req, Res res) {
    std::vector<PosSource> sources;
    navData* n = nullptr;
    double staleH = 0;
    {
      std::lock_guard lock(s.a.mu);
      sources = posSources(s.a);
      n = navd(s.a);
      staleH = peerStaleH(s.a);  // reaches the service through navd
    }
    Json j = jobject(5);
    j["sources"] = sources;
    j["mail"] = n->gps->MailFound();
    j["jumps"] = n->gps->Status().jumps;
    j["staleH"] = staleH;
    j["mailOff"] = n->peer->MailOff();
    jsonOut(res, j);
  });

  apiRoute("/api/nav/mailpos", [&s](Req, Res res) {
    scanWait(s.a, Micros(0), std::chrono::duration_cast<Micros>(std::chrono::seconds(20)), true);
    jsonOut(res, Json{{"mail", mailPosOnce(s.a)}});
  });

  peerRoutes(s, apiRoute);

  apiRoute("/api/nav/poslog", [&s](Req req, Res res) {
    gpsSvc& g = *navOf(s.a)->gps;
    if (req.method == "POST") {
      PosLogChange c;
      if (auto st = readJSON(req, c); !st || (c.del.empty() && c.clearSrc.empty()))
        return errOut(res, BErr{.code = "bad_request", .detail = "poslog"});
      return jsonOut(res, Json{{"deleted", g.DeleteRecs(c.del, c.clearSrc)}});
    }
    int64_t h = qInt(req, "hours", 24);
    if (h < 1 || h > 1439) h = 24;
    const Time to = now(), from = to.add(-hours(h));
    const std::vector<PosRec> log = g.Log(from, Time{});
    Json j = jobject(2);
    j["log"] = log;
    j["stops"] = gpsStops(log, from, to.add(minutes(1)));
    jsonOut(res, j);
  });

  streamBody("/api/nav/route");
  apiRoute("/api/nav/route", [&s](Req req, Res res) {
    std::optional<Route> loaded;
    RouteChange change;
    const bool post = req.method == "POST";
    if (post && req.get_header_value("Content-Type").starts_with("multipart/")) {
      auto up = readUpload(req);
      if (!up) return errOut(res, up.error());
      auto r = ParseRoute(up->name, up->data);
      if (!r) return errOut(res, r.error());
      loaded = std::move(*r);
    } else if (post) {
      change = readRouteChange(req);
      // A speed a ship cannot plan with changes nothing; the reply is still the route view.
      if (change.speed && !(*change.speed > 0 && *change.speed <= 40)) change.speed.reset();
    }
    std::lock_guard lock(s.a.mu);
    navData* n = navd(s.a);
    bool changed = false;
    if (loaded) {
      n->route = std::move(*loaded);
      changed = true;
    } else if (change.del) {
      n->route.reset();
      changed = true;
    } else if (change.speed && n->route) {
      n->route->speed = *change.speed;
      n->route->finish();
      changed = true;
    }
    if (changed) {
      if (auto st = navSave(s.a, "route.json"); !st) return errOut(res, st.error());
    }
    jsonOut(res, routeView(s.a));
  });
}

}  // namespace brinmar
