/*
 * Drives the weather routes through the test server while a fake service stands in for the
 * forecast source and counts each query. The fixture redirects the base address to that fake, and
 * its helpers plant GPS fixes and a route directly in the app state. The tests then request
 * points, packs, grids and route weather, and judge the result both by the JSON and by how many
 * queries reached the fake. Tests with two downloads hold the fake's answers to fix the order of
 * events, so they must release it before joining a thread.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/routes_test_util.h"
#include "core/sample_mode.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/phone.h"
#include "nav/test_nmea.h"
#include "platform/files.h"
#include "platform/test_log.h"
#include "voyage/test_wx.h"
#include "voyage/voyage.h"
#include "voyage/weather.h"

namespace brinmar {
namespace {
namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;

// Fixes, pack steps and expected times are counted from this instant, and the expectations hold
// only while the app clock stands on it. RouteWeather moves the clock and puts it back.
const Time kNoon = *parseRFC3339("2026-03-10T12:00:00Z");

class WxRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    setBaseURLsForTest("", fake.base());
  }
  // The automatic download is settled first, while the fake address still stands, and the wait,
  // sample mode and base address changed by single tests are put back so that the next test does
  // not inherit them.
  void TearDown() override {
    wxAutoResetForTest();
    wxPackWaitForTest(600, 100);
    setSampleMode({});
    setBaseURLsForTest("", "");
    RouteTest::TearDown();
  }
  gpsSvc& gps() {
    // The lock covers only the lookup. The returned service has its own mutex, which callers take
    // when they touch its log or its fix.
    std::lock_guard lock(app->mu);
    return *navd(*app)->gps;
  }
  // The course is fixed at 90, due east, which suits the routes along the equator used below.
  // Without a speed the entry carries -1 instead of 0, so it does not read as a stopped ship.
  void logAt(const Time& t, double lat, double lon, double sog = -1, const char* src = "") {
    gpsSvc& g = gps();
    std::lock_guard lock(g.mu);
    g.log.push_back({.t = t, .lat = lat, .lon = lon, .sog = sog, .cog = 90, .src = src});
  }
  // The waypoints go in before finish() runs, and the route is stored only when complete.
  // RouteWeather leaves the speed at 0 and expects rows at 12 kn.
  void route(std::vector<std::pair<double, double>> wps, double speed = 0) {
    std::lock_guard lock(app->mu);
    Route r{.speed = speed};
    for (auto [la, lo] : wps) r.wps.push_back({.lat = la, .lon = lo});
    r.finish();
    navd(*app)->route = r;
  }

  FakeWx fake;
};

TEST_F(WxRoutes, StatusAndConfig) {
  EXPECT_EQ(
      jsonText(json("GET", "/api/wx/status")),
      R"({"off":false,"points":0,"lastAt":"0001-01-01T00:00:00Z","packAt":"0001-01-01T00:00:00Z",)"
      R"("box":[0,0,0,0],"steps":[],"errAt":"0001-01-01T00:00:00Z"})");
  EXPECT_EQ(json("POST", "/api/wx/config", R"({"off":true})")["off"], true);
  EXPECT_EQ(*readFile((fs::path(data) / "wx.json").string()), "{\n  \"off\": true\n}");
  // An empty body is accepted and gives the default, so it switches fetching on again, while the
  // broken JSON below is refused and leaves the setting alone.
  EXPECT_EQ(json("POST", "/api/wx/config", "")["off"], false);
  EXPECT_EQ(errCode("POST", "/api/wx/config", "{nope"), "bad_request");
  EXPECT_EQ(json("GET", "/api/wx/status")["off"], false);
}

TEST_F(WxRoutes, At) {
  Json j = json("GET", "/api/wx/at?lat=51.499&lon=-4.251&fetch=1");
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["wx"]["src"], "point");
  EXPECT_EQ(j["wx"]["windFrom"], 270);
  EXPECT_EQ(j["wx"]["t"], "2026-03-10T12:00:00Z");
  // The position is rounded to two decimals before it is sent: 51.499 becomes 51.50 and -4.251
  // becomes -4.25.
  EXPECT_EQ(fake.queries("/api/wx/point"), std::vector<std::string>{"lat=51.50&lon=-4.25"});
  // A recent near point covers the time: nothing fetched again.
  json("GET", "/api/wx/at?lat=51.5&lon=-4.25&fetch=1");
  EXPECT_EQ(fake.queries("/api/wx/point").size(), 1u);
  // Only "1" asks for a fetch here: "true" sends no query, and the unreadable time is no error
  // either, just an answer without weather.
  j = json("GET", "/api/wx/at?lat=10&lon=10&fetch=true&t=soon");
  EXPECT_EQ(j["ok"], false);
  EXPECT_TRUE(j["wx"].is_null());
  EXPECT_EQ(fake.queries("/api/wx/point").size(), 1u);
  // t in Unix ms: beyond the point's last time.
  EXPECT_EQ(json("GET", "/api/wx/at?lat=51.5&lon=-4.25&t=1900000000000")["ok"], false);
  // In turn: latitude beyond 90, not a number, latitude missing, longitude beyond 180, and "nan",
  // which number parsers may accept and so needs its own refusal.
  for (const char* q :
       {"lat=91&lon=0", "lat=x&lon=0", "lon=0", "lat=0&lon=180.5", "lat=nan&lon=0"}) {
    httplib::Response r = call("GET", std::string("/api/wx/at?") + q);
    EXPECT_EQ(r.status, 400) << q;
    EXPECT_EQ((*jsonParse(r.body))["error"]["detail"], "pos") << q;
  }
  fake.status = 503;
  httplib::Response r = call("GET", "/api/wx/at?lat=20&lon=20&fetch=1");
  EXPECT_EQ((*jsonParse(r.body))["error"]["code"], "wx_net");
  EXPECT_EQ((*jsonParse(r.body))["error"]["detail"], "HTTP 503");
  EXPECT_EQ(json("GET", "/api/wx/status")["err"], "HTTP 503");
  // Switched off, nothing is fetched.
  json("POST", "/api/wx/config", R"({"off":true})");
  EXPECT_EQ(json("GET", "/api/wx/at?lat=30&lon=30&fetch=1")["ok"], false);
  // The two queries are the first good one and the one answered 503; a failed query counts, while
  // the request made when switched off adds none.
  EXPECT_EQ(fake.queries("/api/wx/point").size(), 2u);
}

TEST_F(WxRoutes, PackAndGrid) {
  EXPECT_EQ(errCode("POST", "/api/wx/pack", "{}"), "wx_nobox");
  json("POST", "/api/wx/config", R"({"off":true})");
  // There is still no route, so this also pins the order of the checks: being switched off is
  // reported before the missing box.
  EXPECT_EQ(errCode("POST", "/api/wx/pack", "{}"), "wx_off");
  json("POST", "/api/wx/config", R"({"off":false})");
  // This leg crosses the 180 degree meridian. Longitude -170 is carried on as 190, so with a 3
  // degree margin the box runs from 167 to 193 and from 32 to 43, written north, south, west,
  // east.
  route({{35, 170}, {40, -170}});
  Json st = json("POST", "/api/wx/pack", "{}");
  EXPECT_EQ(st["packRun"], "test-run");
  EXPECT_EQ(st["box"], Json::parse("[43,32,167,193]"));
  EXPECT_EQ(st["steps"].size(), 15u);
  const auto fields = fake.queries("/api/wx/field");
  ASSERT_FALSE(fields.empty());
  EXPECT_NE(fields[0].find("e0=193&k=1"), std::string::npos) << fields[0];
  EXPECT_NE(fields[0].find("w0=167"), std::string::npos) << fields[0];

  Json g = json("GET", "/api/wx/grid?i=0");
  EXPECT_EQ(g["t"], st["steps"][0]);
  EXPECT_EQ(g["la1"], 43);
  EXPECT_EQ(g["nj"], 23);
  // A half degree grid over that box: 11 degrees of latitude give 23 rows and 26 degrees of
  // longitude give 53 columns, both edges included.
  EXPECT_EQ(g["u"].size(), 23u * 53u);
  // An unreadable index falls back to the first step, whereas a readable one out of range is a
  // 404: 15 is one past the last step, and the longest value does not fit in 32 bits.
  EXPECT_EQ(json("GET", "/api/wx/grid?i=x")["t"], st["steps"][0]);
  for (const char* i : {"15", "-1", "99999999999"}) {
    httplib::Response r = call("GET", std::string("/api/wx/grid?i=") + i);
    EXPECT_EQ(r.status, 404) << i;
    EXPECT_EQ(r.body, "no data");
  }
  httplib::Response r;

  // A failure answers "wx_net" and keeps the pack.
  fake.nj0 = 0;
  r = call("POST", "/api/wx/pack", "{}");
  EXPECT_EQ((*jsonParse(r.body))["error"]["detail"], "bad field header");
  EXPECT_EQ(json("GET", "/api/wx/status")["steps"].size(), 15u);
}

TEST_F(WxRoutes, PackWaitsForAnotherDownload) {
  route({{50, -5}, {40, -70}});
  // The wait is cut short so that the second request gives up while the first is still held.
  wxPackWaitForTest(3, 1);
  fake.hold();
  std::thread first([&] { EXPECT_EQ(json("POST", "/api/wx/pack", "{}")["steps"].size(), 15u); });
  // The first request must have reached the service before the second is sent, otherwise either of
  // them could be the one that finds the other busy.
  fake.waitQueries("/api/wx/run", 1);
  // No waiting without end: the request that cannot get its turn says so.
  httplib::Response r = call("POST", "/api/wx/pack", "{}");
  EXPECT_EQ((*jsonParse(r.body))["error"]["code"], "wx_net");
  EXPECT_EQ((*jsonParse(r.body))["error"]["detail"], "busy");
  // The held request can end only after the release, so joining before it would hang.
  fake.release();
  first.join();
  EXPECT_EQ(fake.queries("/api/wx/run").size(), 1u);
}

TEST_F(WxRoutes, AutomaticPack) {
  // Without a box nothing starts, and the attempt counts.
  EXPECT_EQ(json("GET", "/api/wx/route")["autoFetch"], false);
  // The attempt without a box would block the next one, so the record of it is cleared before the
  // route is set.
  wxAutoResetForTest();
  route({{50, -5}, {40, -70}});
  fake.hold();
  fake.failRuns = 1;
  EXPECT_EQ(json("GET", "/api/wx/route")["autoFetch"], true);
  fake.waitQueries("/api/wx/run", 1);
  EXPECT_EQ(json("GET", "/api/wx/route")["autoFetch"], false);  // within 30 minutes
  // A pack request waits for the automatic download; after its failure it downloads itself.
  wxPackWaitForTest(100000, 1);
  // The pack request runs on its own thread because it blocks until the held automatic download
  // ends, which happens only after the release below.
  std::thread waiting([&] { EXPECT_EQ(json("POST", "/api/wx/pack", "{}")["steps"].size(), 15u); });
  fake.release();
  waiting.join();
  // One run is the automatic one that failed, the other the pack request's own.
  EXPECT_EQ(fake.queries("/api/wx/run").size(), 2u);
  wxAutoResetForTest();
  EXPECT_EQ(json("GET", "/api/wx/route")["autoFetch"], false);  // a fresh pack is held
  EXPECT_EQ(json("GET", "/api/wx/status")["err"], nullptr);

  // The full reset removes the weather folder.
  {
    // Both resets run under one hold of the app lock, so no request sees navigation cleared and
    // the voyage not yet.
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(resetNav(*app));
    ASSERT_TRUE(resetVoyage(*app));
  }
  EXPECT_FALSE(fs::exists(wxDir()));
  Json st = json("GET", "/api/wx/status");
  EXPECT_EQ(st["points"], 0);
  EXPECT_EQ(st["steps"].size(), 0u);
  EXPECT_EQ(st["box"], Json::parse("[0,0,0,0]"));

  // In sample mode without a test service none ever starts.
  wxAutoResetForTest();
  setSampleMode({.on = true});
  setBaseURLsForTest("", "");
  route({{50, -5}, {40, -70}});
  EXPECT_EQ(json("GET", "/api/wx/route")["autoFetch"], false);
}

TEST_F(WxRoutes, AutomaticFailureIsLoggedAndShown) {
  route({{50, -5}, {40, -70}});
  fake.status = 503;
  LogCapture logs;
  EXPECT_EQ(json("GET", "/api/wx/route")["autoFetch"], true);
  // The automatic download runs in the background; this call has to let it finish before the
  // status and the log are read.
  wxAutoResetForTest();
  EXPECT_EQ(json("GET", "/api/wx/status")["err"], "HTTP 503");
  const auto lines = logs.take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "wx: route forecast (auto): HTTP 503"), 1);
}

TEST_F(WxRoutes, PrefetchAhead) {
  wxPrefetchAhead(*app, kNoon, 0, 0);  // no route: nothing
  EXPECT_TRUE(fake.queries("/api/wx/point").empty());
  // Along the equator one degree is 60 NM, so 24 hours at 10 kn make 240 NM or 4 degrees, hence
  // longitudes 4, 8 and 12.
  route({{0, 0}, {0, 100}}, 10);
  wxPrefetchAhead(*app, kNoon, 0, 0);
  // 240, 480 and 720 NM along the route at its 10 kn.
  EXPECT_EQ(
      fake.queries("/api/wx/point"),
      (std::vector<std::string>{"lat=0.00&lon=4.00", "lat=0.00&lon=8.00", "lat=0.00&lon=12.00"}));
  wxPrefetchAhead(*app, kNoon, 0, 0);  // recent near points cover those times
  EXPECT_EQ(fake.queries("/api/wx/point").size(), 3u);
  fake.status = 503;
  // From longitude 50 the stored points are far away, so all three would be asked for again; only
  // one query is added because the first one fails.
  wxPrefetchAhead(*app, kNoon.add(hours(1)), 0, 50);  // the first failure ends it
  EXPECT_EQ(fake.queries("/api/wx/point").size(), 4u);
}

TEST_F(WxRoutes, ShipNow) {
  const auto ship = [&] {
    std::lock_guard lock(app->mu);
    return shipNow(*app);
  };
  EXPECT_FALSE(ship());
  // With no route to follow, even a fix two hours old is given as it stands, with its age.
  logAt(kNoon.add(-hours(2)), 0, 1, 10, "mail");
  auto s = ship();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->src, "mail");
  EXPECT_EQ(s->ageSec, 7200);
  EXPECT_FALSE(s->dr);
  route({{0, 0}, {0, 10}});
  s = ship();
  EXPECT_EQ(s->src, "dr");
  EXPECT_EQ(s->ageSec, 0);
  EXPECT_EQ(s->t, kNoon);
  ASSERT_TRUE(s->dr);
  EXPECT_EQ(s->dr->fixTag, "mail");
  // Two hours at 10 kn is 20 NM, a third of a degree east of the fix at longitude 1.
  EXPECT_NEAR(s->lon, 1 + 20.0 / 60, 1e-3);
  const Json j = *s;
  EXPECT_EQ(j["ageSec"], 0);
  EXPECT_EQ(j["dr"]["fixTag"], "mail");
  // A fix 19 minutes old is used directly although a route exists, where the two-hour one was
  // reckoned forward.
  logAt(kNoon.add(-minutes(19)), 0, 2, 10, "mail");
  s = ship();
  EXPECT_EQ(s->src, "mail");
  EXPECT_EQ(s->ageSec, 1140);
  // A live fix is never reckoned.
  gpsSvc& g = gps();
  {
    std::lock_guard lock(g.mu);
    // The reported position time is an hour old but the arrival time is the present system time,
    // and the fix still counts as live.
    g.acc->fix = NavFix{.havePos = true,
                        .lat = 0,
                        .lon = 3,
                        .posTime = kNoon.add(-hours(1)),
                        .posAt = sysNowForTest()};
    g.lastLine = sysNowForTest();
  }
  s = ship();
  EXPECT_EQ(s->src, "gps");
  EXPECT_EQ(s->lon, 3);
}

TEST_F(WxRoutes, RouteWeather) {
  // A pack whose first step lies 2 h before now.
  fake.t0 = kNoon.add(-hours(8)).unixMilli();
  route({{0, 0}, {0, 10}});
  logAt(kNoon.add(-hours(80)), 5, 5);
  for (int m : {50, 40, 30, 20, 10}) logAt(kNoon.add(-minutes(m)), 0, 0.12345, 2.5);
  ASSERT_EQ(json("POST", "/api/wx/pack", "{}")["steps"].size(), 15u);
  Json j = json("GET", "/api/wx/route");
  EXPECT_EQ(j["autoFetch"], false);
  EXPECT_EQ(j["ship"]["src"], "gpslog");
  EXPECT_EQ(j["route"]["wps"].size(), 2u);
  // The 80-hour-old fix is left out, and the five recent ones, 10 minutes apart, are thinned to
  // three and rounded to three decimals.
  EXPECT_EQ(j["track"], Json::parse("[[0,0.123],[0,0.123],[0,0.123]]"));
  EXPECT_EQ(j["speed"], 12);
  EXPECT_EQ(j["shipWx"]["src"], "pack");
  EXPECT_FALSE(j.contains("shipWxSrc"));
  const Json& rows = j["rows"];
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0]["t"], kNoon.add(-hours(2)).unixMilli());
  EXPECT_EQ(rows[0]["lon"], 0.12345);  // the present position, unrounded
  EXPECT_EQ(rows[0]["course"], 90);
  // The wind from 270 blows straight along course 90, so there is no side to name.
  EXPECT_EQ(rows[0]["rel"], "following");
  EXPECT_FALSE(rows[0].contains("side"));
  EXPECT_EQ(rows[1]["t"], kNoon.add(hours(4)).unixMilli());
  EXPECT_EQ(rows[1]["lon"], engRound(3, 0.12345 + 48.0 / 60));  // 4 h at 12 kn
  EXPECT_EQ(rows[1]["wx"]["windFrom"], 270);
  EXPECT_FALSE(rows[1].contains("end"));
  EXPECT_EQ(rows[14]["end"], true);
  EXPECT_EQ(rows[14]["lon"], 10);

  // At 14 kn the rows run at 14; 4 h later the first step has no row.
  logAt(kNoon.add(-minutes(5)), 0, 0.2, 14);
  setClock(kNoon.add(hours(2)));
  logAt(kNoon.add(hours(2) - minutes(1)), 0, 0.6, 14);
  j = json("GET", "/api/wx/route");
  EXPECT_EQ(j["speed"], 14);
  EXPECT_EQ(j["rows"][0]["t"], kNoon.add(hours(4)).unixMilli());
  // The clock is at 14:00 and the step at 16:00, so the ship runs 2 hours at 14 kn, 28 NM, from
  // longitude 0.6.
  EXPECT_EQ(j["rows"][0]["lon"], engRound(3, 0.6 + 28.0 / 60));
  setClock(kNoon);

  // A fresh measured wind replaces the forecast's wind only.
  gpsSvc& g = gps();
  {
    std::lock_guard lock(g.mu);
    g.acc->fix = NavFix{.havePos = true,
                        .lat = 0,
                        .lon = 0.5,
                        .posTime = kNoon,
                        .posAt = sysNowForTest(),
                        .windDir = 20,
                        .windKn = 5,
                        .windAt = kNoon};
    g.lastLine = sysNowForTest();
  }
  j = json("GET", "/api/wx/route");
  EXPECT_EQ(j["shipWxSrc"], "anemometer");
  EXPECT_EQ(j["shipWx"]["windFrom"], 20);
  EXPECT_EQ(j["shipWx"]["windKn"], 5);
  EXPECT_EQ(j["shipWx"]["bf"], 2);
  // The wave height stays the pack's, and so does the source, while the Beaufort number is worked
  // out anew from the measured 5 kn.
  EXPECT_EQ(j["shipWx"]["hs"], 1.5);
  EXPECT_EQ(j["shipWx"]["src"], "pack");
  {
    std::lock_guard lock(g.mu);
    // At 16 minutes the measurement is too old, and the forecast's wind from 270 returns.
    g.acc->fix.windAt = kNoon.add(-minutes(16));
  }
  j = json("GET", "/api/wx/route");
  EXPECT_FALSE(j.contains("shipWxSrc"));
  EXPECT_EQ(j["shipWx"]["windFrom"], 270);
}

}  // namespace
}  // namespace brinmar
