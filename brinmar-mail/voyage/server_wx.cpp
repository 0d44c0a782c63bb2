// The weather routes, the ship's position now, the weather along the route and the automatic
// pack.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/routes.h"
#include "core/sample_mode.h"
#include "core/state.h"
#include "nav/gps.h"
#include "nav/navpage.h"
#include "nav/navsrc.h"
#include "nav/phone.h"
#include "nav/serial.h"
#include "platform/log.h"
#include "reports/render.h"
#include "reports/report.h"
#include "voyage/autofill.h"
#include "voyage/server_voyage.h"
#include "voyage/weather.h"

namespace brinmar {

namespace {

// An absent `online` differs from false: the handler then goes online unless the weather service
// is switched off.
struct FillBody {
  std::string type;
  std::map<std::string, std::string> fields;
  std::vector<std::string> keep;  // the officer's edits; the fill never writes those anyway
  std::optional<bool> online;
};
BRINMAR_JSON(FillBody, type, fields, keep, online)

struct PlanBody {
  std::string plan;
};
BRINMAR_JSON(PlanBody, plan)

struct AISBody {
  // `pull` wins over the other two members: such a request polls and saves nothing. Without it,
  // `enabled` and `mmsi` become the new configuration.
  bool enabled = false, pull = false;
  std::string mmsi;
};
BRINMAR_JSON(AISBody, enabled, mmsi, pull)

struct PhoneBody {
  bool enabled = false, newCode = false, pull = false;
};
BRINMAR_JSON(PhoneBody, enabled, newCode, pull)

// The listening time of the receiver detection, per port and rate.
constexpr Micros kDetectListen = std::chrono::milliseconds(2500);

// Pack downloads one at a time: taken without waiting, and let go by the automatic download's
// own thread, so a flag rather than a mutex. The end of the last good one (system clock, ms).
class PackLock {
 public:
  // exchange returns the former value, so of several callers at once exactly one sees false and
  // gets the lock. No owner is recorded, which is why another thread may unlock it.
  bool try_lock() { return !held.exchange(true); }
  void unlock() { held = false; }

 private:
  std::atomic<bool> held{false};
} wxPackMu;
// Zero means that no download has succeeded yet; packNow tests for it before comparing times.
std::atomic<int64_t> wxPackDone{0};
// The last automatic attempt (system clock).
std::mutex wxAutoMu;
// In milliseconds and guarded by wxAutoMu; zero means not tried yet.
int64_t wxAutoTried = 0;
// 600 waits of 100 ms let a request stand in line for about a minute before it fails as busy.
int packTries = 600, packWaitMs = 100;

// Background weather tasks in flight, so tests can wait for them.
std::mutex taskMu;
std::condition_variable taskCv;
int tasks = 0;
// Called before the thread is created, not inside it; otherwise a waiter could see zero tasks
// while one is about to start.
void taskBegin() {
  std::lock_guard lock(taskMu);
  ++tasks;
}
void taskEnd() {
  std::lock_guard lock(taskMu);
  if (--tasks == 0) taskCv.notify_all();
}

// Wall-clock milliseconds for the pack and retry times, which are compared only with other
// readings of this function.
int64_t sysMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A whole text as a finite number.
std::optional<double> number(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character that does not fit, so the end test is what refuses
  // "12abc". It also accepts "inf" and "nan", hence the isfinite test.
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<int64_t> whole(std::string_view s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // "3.5" stops at the point and is refused, as is a number too large for 64 bits.
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The pack's box from the ship's position and the route; the caller holds a.mu.
std::optional<std::array<double, 4>> boxOf(App& a) {
  // Without a ship the coordinates passed are 0, 0, and the flag before them tells packBox not to
  // use them. The route goes in as a pointer into the navigation state, so the lock must last
  // until packBox returns.
  const auto ship = shipNow(a);
  const navData* n = navd(a);
  return packBox(n->route ? &*n->route : nullptr, ship.has_value(), ship ? ship->lat : 0,
                 ship ? ship->lon : 0);
}

// The pack route's download: one at a time; a request that waits for another request's good
// download answers with its result.
Status packNow(wxSvc& wx, const std::array<double, 4>& box) {
  // A caller that finds the lock free downloads at once, however recent the last pack is. One that
  // had to wait looks at the last good download when the lock comes free: if it ended less than
  // 120 s ago, that result serves; otherwise the loop goes round and the caller downloads for
  // itself. A failed download leaves the time unchanged, so it does not satisfy those waiting.
  for (int tries = 0;; ++tries) {
    if (wxPackMu.try_lock()) {
      // try_lock has already taken the lock; the guard adopts it so that both returns below
      // release it.
      std::lock_guard lock(wxPackMu, std::adopt_lock);
      if (auto st = wx.FetchPack(box); !st) return st;
      wxPackDone = sysMillis();
      return {};
    }
    if (tries >= packTries) return fail("wx_net", "busy");
    std::this_thread::sleep_for(std::chrono::milliseconds(packWaitMs));
    const int64_t done = wxPackDone;
    if (wxPackMu.try_lock()) {
      // Taken only to learn that the other download has ended, so it is given back at once.
      wxPackMu.unlock();
      if (done != 0 && sysMillis() - done < 120000) return {};
    }
  }
}

}  // namespace

void to_json(Json& j, const ShipNow& s) {
  j = jobject(8);
  j["lat"] = s.lat;
  j["lon"] = s.lon;
  j["t"] = s.t;
  j["src"] = s.src;
  j["sog"] = s.sog;
  j["cog"] = s.cog;
  j["ageSec"] = s.ageSec;
  // Left out when empty, so a client has to test for the member.
  if (s.dr) j["dr"] = *s.dr;
}

// Takes no lock itself; both callers here hold a.mu.
std::optional<ShipNow> shipNow(App& a) {
  const std::vector<PosSource> rows = posSources(a);
  const auto it =
      std::find_if(rows.begin(), rows.end(), [](const PosSource& r) { return r.chosen; });
  if (it == rows.end()) return std::nullopt;
  ShipNow s{.lat = it->lat,
            .lon = it->lon,
            .t = it->t,
            .src = it->tag,
            .sog = it->sog,
            .cog = it->cog,
            .ageSec = it->ageSec,
            .dr = it->dr};
  // A stored fix more than 20 minutes old gives way to dead reckoning along the route. At ageSec
  // 1500 the result is a position for now with src "dr" and ageSec 0; at exactly 1200 the fix
  // stays. It also stays when drAt has no answer.
  if (it->kind != "dr" && !it->live && it->ageSec > 1200 && navd(a)->route)
    if (auto d = drAt(a, now()))
      s = ShipNow{.lat = d->lat,
                  .lon = d->lon,
                  .t = now(),
                  .src = "dr",
                  .sog = d->speed,
                  .cog = d->course,
                  .ageSec = 0,
                  .dr = d};
  return s;
}

Json routeWeather(App& a) {
  // The position, the route and the receiver's state are copied under the lock; the grids
  // are read and sampled without it.
  std::optional<ShipNow> ship;
  std::optional<Route> route;
  // Both pointers are used after the lock is let go, so the services have to outlive the call.
  wxSvc* svc = nullptr;
  gpsSvc* gps = nullptr;
  {
    std::lock_guard lock(a.mu);
    navData* n = navd(a);
    ship = shipNow(a);
    route = n->route;
    svc = &wxOf(a);
    gps = n->gps.get();
  }
  wxSvc& wx = *svc;
  const Time T = now();
  const WxStatus st = wx.Status();
  Json out = jobject(9);
  // Without a position a default ShipNow is sent, so `ship` is an object in either case, while a
  // missing route becomes null.
  out["ship"] = ship ? *ship : ShipNow{};
  out["wx"] = st;
  out["route"] = route ? Json(*route) : Json(nullptr);
  std::optional<WxInfo> shipWx;
  if (ship) shipWx = wx.At(T, ship->lat, ship->lon);
  const GPSStatus gs = gps->Status();
  bool anemo = false;
  // A fresh fix with a wind reading overrides just the wind members of the forecast at the ship
  // and leaves the rest of it alone. With no forecast the reading stands by itself.
  if (gs.fix && gs.fresh)
    if (auto m = anemoWx(*gs.fix, gps->FixTag())) {
      if (shipWx) {
        shipWx->windFrom = m->windFrom;
        shipWx->windKn = m->windKn;
        shipWx->bf = m->bf;
        shipWx->windDir = m->windDir;
      } else {
        shipWx = m;
      }
      anemo = true;
    }
  if (shipWx) out["shipWx"] = *shipWx;
  if (anemo) out["shipWxSrc"] = "anemometer";
  Json track = Json::array();
  const std::vector<PosRec> log = gps->Log(T.add(-std::chrono::hours(72)), Time{});
  // Thins the track to every third record but keeps the last, so the line still reaches the end of
  // the log: of eight records, 0, 3, 6 and 7 remain.
  for (size_t i = 0; i < log.size(); ++i)
    if (i % 3 == 0 || i + 1 == log.size())
      track.push_back(Json::array({engRound(3, log[i].lat), engRound(3, log[i].lon)}));
  out["track"] = std::move(track);
  Json rows = Json::array();
  // A course line needs two waypoints. Otherwise `rows` stays an empty array and `speed` is left
  // out.
  if (ship && route && route->wps.size() >= 2) {
    const Route& R = *route;
    // A speed outside 3 to 30 is not used for the run ahead; zero is passed instead. The reported
    // speed then falls back to the route's own, or to 12 if that is not positive.
    const double speed = ship->sog >= 3 && ship->sog <= 30 ? ship->sog : 0;
    const int64_t ms = T.unixMilli();
    for (int64_t t : st.steps) {
      // At 12:00 the 06:00 step is skipped. The 09:00 step is exactly three hours old, so it stays
      // and is sampled at the ship's present position. Steps from 12:00 on are run along the
      // route, and one that DRFrom cannot place is dropped.
      if (t < ms - 3 * 3600000LL) continue;
      const Time at = Time::fromUnixMilli(t);
      double lat = ship->lat, lon = ship->lon, course = ship->cog;
      bool end = false;
      if (t >= ms) {
        auto run = R.DRFrom(T, at, ship->lat, ship->lon, speed);
        if (!run) continue;
        lat = engRound(3, run->lat);
        lon = engRound(3, run->lon);
        course = engRound(0, run->course);
        end = run->atEnd;
      }
      Json row = jobject(8);
      row["t"] = t;
      row["lat"] = lat;
      row["lon"] = lon;
      row["course"] = course;
      if (auto w = wx.At(at, lat, lon)) {
        // The cast keeps the base part of the sample, so the row carries the WxSample members
        // alone.
        row["wx"] = static_cast<const WxSample&>(*w);
        // A negative course counts as unknown and gives no relative wind. A step without weather
        // still gets its row.
        if (w->windFrom && course >= 0) {
          auto [rel, side] = relWind(*w->windFrom, course);
          row["rel"] = rel;
          putText(row, "side", side);
        }
      }
      putIf(row, "end", true, end);
      rows.push_back(std::move(row));
    }
    out["speed"] = speed > 0 ? speed : R.speed > 0 ? R.speed : 12.0;
  }
  out["rows"] = std::move(rows);
  return out;
}

// Starts one background pack download when the pack is missing or older than 6 h, at most
// once per 30 minutes; true when one started. Takes a.mu itself.
bool wxAutoPack(App& a) {
  wxSvc* wx = nullptr;
  {
    std::lock_guard lock(a.mu);
    wx = &wxOf(a);
  }
  if (wx->Config()) return false;
  // In sample mode nothing is downloaded unless the service's base has been replaced.
  if (mockMode() && !wxBaseReplaced()) return false;
  if (const WxStatus st = wx->Status();
      !st.steps.empty() && now().sub(st.packAt) < std::chrono::hours(6))
    return false;
  {
    // Test and update share one lock, so two requests at once cannot both pass. The time marks the
    // attempt, not a success, so a failed download is not repeated by the next request.
    std::lock_guard lock(wxAutoMu);
    const int64_t t = sysMillis();
    if (wxAutoTried != 0 && t - wxAutoTried < 30 * 60000LL) return false;
    wxAutoTried = t;
  }
  std::optional<std::array<double, 4>> box;
  {
    std::lock_guard lock(a.mu);
    box = boxOf(a);
  }
  // The order matters: without a box the lock is not touched, so the early return has nothing to
  // release. Past this line the lock belongs to the new thread, which adopts and frees it.
  if (!box || !wxPackMu.try_lock()) return false;
  taskBegin();
  std::thread([wx, b = *box] {
    std::lock_guard lock(wxPackMu, std::adopt_lock);
    if (auto st = wx->FetchPack(b); !st) {
      logf("wx: route forecast (auto): {}", st.error().detail);
    } else {
      // Only a good download spares a waiting request its own.
      wxPackDone = sysMillis();
    }
    taskEnd();
  }).detach();
  return true;
}

// Fetches points for 24, 48 and 72 hours ahead along the route, skipping those already covered. It
// gives up at the first day the route cannot place or the first failed fetch. The route is copied
// so that a.mu is free during the downloads.
void wxPrefetchAhead(App& a, const Time& t, double lat, double lon) {
  std::optional<Route> route;
  wxSvc* wx = nullptr;
  {
    std::lock_guard lock(a.mu);
    route = navd(a)->route;
    wx = &wxOf(a);
  }
  if (!route) return;
  for (int i = 1; i <= 3; ++i) {
    const Time at = t.add(std::chrono::hours(24 * i));
    auto run = route->DRFrom(t, at, lat, lon, 0);
    if (!run) return;
    if (wx->havePointNear(at, run->lat, run->lon)) continue;
    if (!wx->FetchPoint(run->lat, run->lon)) return;
  }
}

// These are plain ints that packNow reads without a lock, so set them before a pack request can be
// running.
void wxPackWaitForTest(int tries, int waitMs) {
  packTries = tries;
  packWaitMs = waitMs;
}

void wxAutoResetForTest() {
  {
    // Waiting comes first: a download still in flight could otherwise set wxPackDone again after
    // the reset.
    std::unique_lock lock(taskMu);
    taskCv.wait(lock, [] { return tasks == 0; });
  }
  std::lock_guard lock(wxAutoMu);
  wxAutoTried = 0;
  wxPackDone = 0;
}

// The handlers keep a reference to s, so it must outlive them.
void wxRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  // Everything the fill can give in one go, a forecast for the report's position, and the
  // required fields still missing. The lock is let go around the phone poll and the fetch.
  apiRoute("/api/report/fill", [&s](const httplib::Request& req, httplib::Response& res) {
    FillBody b;
    if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    App& a = s.a;
    std::map<std::string, std::string> F = b.fields;
    bool off = false, phoneOn = false;
    wxSvc* wx = nullptr;
    {
      std::lock_guard lock(a.mu);
      wx = &wxOf(a);
      off = wx->Config();
      phoneOn = phoneStatus(a, peerStaleH(a)).enabled;
    }
    const bool online = b.online.value_or(!off);
    std::string phone;
    if (online && phoneOn) {
      phone = "ok";
      // A failed poll does not end the fill; it is logged and reported as "err". The poll comes
      // before autoFill so that whatever it brings in can be used there. `phone` stays empty when
      // no poll was made.
      if (auto n = phonePoll(a); !n) {
        phone = "err";
        logf("fill: phone poll: {}", n.error().code);
      }
    }
    AutoInfo info;
    Time W;
    std::optional<std::pair<double, double>> pos;
    bool wxPoint = false, near = false;
    {
      std::lock_guard lock(a.mu);
      auto G = F;
      info = autoFill(a, b.type, G);
      // Copying back adds or overwrites but does not erase: a field missing from G keeps the value
      // the request sent.
      for (auto& [k, v] : G) F[k] = v;
      // Read from the merged fields, so a position that was just filled in counts as well.
      pos = posOf(fields{F});
      wxPoint = !off && (b.type == "noon" || b.type == "anchor") && pos;
      if (wxPoint) {
        const fields rf{F};
        const TimeRead tr = rf.lt("date", "time", rf.tz(a.profile.tz));
        // The forecast is wanted for the report's own date and time; if they are absent or
        // unreadable, now is used.
        W = tr.present && !tr.bad ? tr.t : now();
        near = wx->havePointNear(W, pos->first, pos->second);
      }
    }
    // "cache" remains when no point forecast is wanted, or when one is missing and the request is
    // offline. For a noon report with a position, a point at hand gives "fresh"; otherwise an
    // online request gives "online" or, if the fetch fails, "offline".
    std::string wxState = off ? "off" : "cache";
    if (wxPoint) {
      if (near) {
        wxState = "fresh";
      } else if (online) {
        wxState = wx->FetchPoint(pos->first, pos->second) ? "online" : "offline";
      }
      // After a failed fetch the days ahead are not tried. The thread copies the time and position
      // because this handler's locals are gone by then, but it refers to the App, which must
      // outlive it.
      if (online && wxState != "offline") {
        taskBegin();
        std::thread([&a, W, p = *pos] {
          wxPrefetchAhead(a, W, p.first, p.second);
          taskEnd();
        }).detach();
      }
    }
    RenderResult r;
    {
      std::lock_guard lock(a.mu);
      // Rendered for its errors and computed values; the reply does not include the report text.
      r = RenderReport(b.type, F, a.profile, reportsOf(a).reports);
    }
    std::vector<std::string> missing;
    auto add = [&missing](const std::string& k) {
      if (std::find(missing.begin(), missing.end(), k) == missing.end()) missing.push_back(k);
    };
    for (const FieldMsg& e : r.errors)
      if (e.c == "req" || e.c == "robreq") add(e.f);
    // Asked for here even if the renderer does not require it; `add` keeps it from being listed
    // twice.
    if ((b.type == "noon" || b.type == "anchor") && fields{F}.s("windDir").empty()) add("windDir");
    // The forecast at the report's place and time, for the form's weather summary.
    Json autoJ = info;
    if (wxPoint)
      if (auto w = wx->At(W, pos->first, pos->second)) {
        autoJ["wx"] = *w;
        autoJ["wxSrc"] = "wx";
      }
    jsonOut(res, Json{{"fields", F},
                      {"auto", std::move(autoJ)},
                      {"missing", missing.empty() ? Json::array() : Json(missing)},
                      {"wxState", wxState},
                      {"phone", phone},
                      {"computed", r.computed.empty() ? Json::object() : Json(r.computed)}});
  });

  // Holds a.mu just long enough to get the pointer, so a slow download does not block the rest of
  // the app.
  const auto svc = [&s] {
    std::lock_guard lock(s.a.mu);
    return &wxOf(s.a);
  };

  apiRoute("/api/wx/status", [svc](const httplib::Request&, httplib::Response& res) {
    jsonOut(res, svc()->Status());
  });

  apiRoute("/api/wx/config", [svc](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    WxConfig c;
    if (auto st = readJSON(req, c); !st) return errOut(res, st.error());
    wxSvc* wx = svc();
    if (auto st = wx->SetConfig(c.off); !st) return errOut(res, st.error());
    jsonOut(res, wx->Status());
  });

  // Downloads a pack for the box around the route and the ship.
  apiRoute("/api/wx/pack", [&s, svc](const httplib::Request&, httplib::Response& res) {
    wxSvc* wx = svc();
    if (wx->Config()) return errOut(res, BErr{.code = "wx_off"});
    std::optional<std::array<double, 4>> box;
    {
      // The box is worked out under the lock, which is released before packNow, since that may
      // wait a minute and then download.
      std::lock_guard lock(s.a.mu);
      box = boxOf(s.a);
    }
    if (!box) return errOut(res, BErr{.code = "wx_nobox"});
    if (auto st = packNow(*wx, *box); !st) return errOut(res, st.error());
    jsonOut(res, wx->Status());
  });

  apiRoute("/api/wx/grid", [svc](const httplib::Request& req, httplib::Response& res) {
    const auto i = whole(req.get_param_value("i"));
    // A missing or unreadable index means 0. One that is negative or too large for an int becomes
    // -1, so 4294967296 is not narrowed to 0.
    auto j = svc()->GridJSON(!i ? 0 : *i >= 0 && *i <= INT32_MAX ? int(*i) : -1);
    if (!j) {
      res.status = 404;
      res.set_content("no data", "text/plain; charset=utf-8");
      return;
    }
    jsonOut(res, *j);
  });

  apiRoute("/api/wx/at", [svc](const httplib::Request& req, httplib::Response& res) {
    const auto lat = number(req.get_param_value("lat")), lon = number(req.get_param_value("lon"));
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
      return errOut(res, BErr{.code = "bad_request", .detail = "pos"});
    const auto ms = whole(req.get_param_value("t"));
    // A missing, unreadable or extreme time means now; the limit of 10^14 ms lies beyond the year
    // 5000.
    const Time t = ms && std::abs(*ms) < 100000000000000 ? Time::fromUnixMilli(*ms) : now();
    wxSvc* wx = svc();
    // A failed fetch ends the request with its error, without falling back to stored data. Having
    // no data at all is not an error: the reply then has ok false and wx null.
    if (req.get_param_value("fetch") == "1" && !wx->Config() && !wx->havePointNear(t, *lat, *lon))
      if (auto p = wx->FetchPoint(*lat, *lon); !p) return errOut(res, p.error());
    auto w = wx->At(t, *lat, *lon);
    jsonOut(res, Json{{"ok", w.has_value()}, {"wx", w ? Json(*w) : Json(nullptr)}});
  });

  apiRoute("/api/wx/route", [&s](const httplib::Request&, httplib::Response& res) {
    // Starts a download at most and does not wait for it, so the rows below usually come from the
    // pack already held; autoFetch tells the client that another is on its way. Both calls lock
    // a.mu themselves.
    const bool started = wxAutoPack(s.a);
    Json out = routeWeather(s.a);
    out["autoFetch"] = started;
    jsonOut(res, out);
  });

  // The route planner's plan becomes the ship's route when it differs from it.
  apiRoute("/api/nav/route/plan", [&s](const httplib::Request& req, httplib::Response& res) {
    PlanBody b;
    if (auto st = readJSON(req, b); !st)
      return errOut(res, BErr{.code = "bad_request", .detail = "plan"});
    auto out = navPlanPost(s.a, b.plan);
    if (!out) return errOut(res, out.error());
    jsonOut(res, *out);
  });

  // The serial receiver detection; a running serial receiver gives its port up for it and is
  // started again once the reply is written.
  apiRoute("/api/nav/gps/detect", [&s](const httplib::Request&, httplib::Response& res) {
    gpsSvc* gps = nullptr;
    {
      std::lock_guard lock(s.a.mu);
      gps = navd(s.a)->gps.get();
    }
    bool restart = false;
    {
      std::lock_guard lock(gps->mu);
      restart = gps->running && gps->cfg.mode == "serial";
    }
    // The receiver must let go of its serial port before the detection can open it.
    if (restart) gps->Stop();
    jsonOut(res, DetectSerialGPS(kDetectListen));
    if (!restart) return;
    // The reply is sent after this handler has returned, so the body moves into shared storage
    // that the provider keeps alive.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    // set_content_provider sets the type again, and the old header would otherwise stay beside it.
    res.headers.erase("Content-Type");
    // The last callback runs when the response is finished with. It ignores the success flag, so
    // the receiver restarts even if the client has gone.
    res.set_content_provider(
        body->size(), type,
        [body](size_t off, size_t len, httplib::DataSink& sink) {
          return sink.write(body->data() + off, len);
        },
        [gps](bool) { gps->Start(); });
  });

  apiRoute("/api/nav/ais", [&s](const httplib::Request& req, httplib::Response& res) {
    AISBody b;
    if (req.method == "POST")
      if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    aisSvc* ais = nullptr;
    double staleH = 3;
    {
      std::lock_guard lock(s.a.mu);
      ais = navd(s.a)->ais.get();
      staleH = peerStaleH(s.a);
    }
    if (req.method == "POST") {
      // Polling and saving exclude each other, and a GET does neither. The poll runs without a.mu.
      if (b.pull) {
        if (auto n = ais->Poll(); !n) return errOut(res, n.error());
      } else if (auto st = ais->SetConfig(b.enabled, b.mmsi); !st) {
        return errOut(res, st.error());
      }
    }
    jsonOut(res, ais->Status(staleH));
  });

  apiRoute("/api/nav/phone", [&s](const httplib::Request& req, httplib::Response& res) {
    PhoneBody b;
    if (req.method == "POST")
      if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    phoneSvc* phone = nullptr;
    {
      std::lock_guard lock(s.a.mu);
      phone = navd(s.a)->phone.get();
    }
    if (req.method == "POST") {
      if (b.pull) {
        // The inner code is replaced by phone_net but not lost: when the error has no detail, the
        // code takes its place there.
        if (auto n = phonePoll(s.a); !n) {
          const BErr& e = n.error();
          return errOut(res,
                        BErr{.code = "phone_net", .detail = e.detail.empty() ? e.code : e.detail});
        }
      } else {
        if (auto st = phone->SetConfig(b.enabled, b.newCode); !st) return errOut(res, st.error());
      }
    }
    double staleH = 3;
    {
      std::lock_guard lock(s.a.mu);
      staleH = peerStaleH(s.a);
    }
    jsonOut(res, phone->Status(staleH));
  });
}

}  // namespace brinmar
