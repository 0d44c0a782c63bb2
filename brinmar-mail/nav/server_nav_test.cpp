#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "bridge/mail_state.h"
#include "core/routes_test_util.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using ::testing::ElementsAre;

// The clock stands at 2026-03-10 12:00 UTC.
class NavRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    std::lock_guard lock(app->mu);
    g = navd(*app)->gps.get();
  }
  Time at(const char* rfc) const { return *parseRFC3339(rfc); }
  void logged(std::vector<PosRec> recs) {
    std::lock_guard lock(g->mu);
    g->log = std::move(recs);
  }
  std::vector<PosRec> log() { return g->Log(Time{}, Time{}); }
  httplib::Response upload(const std::string& name, const std::string& data) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(300));
    httplib::Result r = c.Post("/api/nav/route", {{"X-BQX", token}},
                               httplib::MultipartFormDataItems{{"file", data, name, ""}});
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  }
  // A two-waypoint route along the equator from 0° to 1° E: 60 NM.
  void equatorRoute(double speed) {
    const std::string rtz =
        R"(<route><routeInfo routeName="Eq"/><waypoints><waypoint name="A"><position lat="0" )"
        R"(lon="0"/></waypoint><waypoint name="B"><position lat="0" lon="1"/></waypoint>)"
        R"(</waypoints></route>)";
    const httplib::Response r = upload("eq.rtz", rtz);
    ASSERT_EQ(r.status, 200) << r.body;
    json("POST", "/api/nav/route", R"({"speed":)" + std::to_string(speed) + "}");
  }
  gpsSvc* g = nullptr;
};

TEST_F(NavRoutes, RegistersTheTableInOrder) {
  const std::vector<std::string>& p = s->paths();
  const auto from = std::find(p.begin(), p.end(), "/api/nav/gps");
  ASSERT_NE(from, p.end());
  const std::vector<std::string> want = {
      "/api/nav/gps",        "/api/nav/gps/config", "/api/nav/gps/test", "/api/nav/gps/lognow",
      "/api/nav/gps/manual", "/api/nav/sources",    "/api/nav/mailpos"};
  EXPECT_EQ(std::vector<std::string>(from, from + long(want.size())), want);
  const auto next = std::find(p.begin(), p.end(), "/api/nav/poslog");
  const std::vector<std::string> rest = {"/api/nav/poslog",         "/api/nav/route",
                                         "/api/nav/overview",       "/api/fuel/days",
                                         "/api/fuel/passages",      "/api/fuel/passages.csv",
                                         "/api/fuel/passages.xlsx", "/api/sof",
                                         "/api/sof/dismiss",        "/api/sofs",
                                         "/api/sof/export",         "/api/report/auto"};
  ASSERT_LE(next + long(rest.size()), p.end());
  EXPECT_EQ(std::vector<std::string>(next, next + long(rest.size())), rest);
}

TEST_F(NavRoutes, ManualPositions) {
  logged({{.t = at("2026-03-10T08:00:00Z"), .lat = 12, .lon = 10, .src = "gps"}});
  // 0°, 0° is a position only when posted.
  EXPECT_EQ(errCode("GET", "/api/nav/gps/manual"), "bad_request");
  Json j =
      json("POST", "/api/nav/gps/manual", R"({"lat":0,"lon":0,"when":"2026-03-09T00:00:00Z"})");
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["res"]["rec"]["src"], "manual");

  std::string note;
  for (int i = 0; i < 100; ++i) note += "ж";
  j = json("POST", "/api/nav/gps/manual",
           R"({"Lat":12.3456789,"LON":10.000004,"when":"2026-03-10T11:00:00Z","note":"  )" + note +
               R"( "})");
  EXPECT_EQ(j["ok"], true);
  const std::vector<PosRec> l = log();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2].lat, 12.34568);
  EXPECT_EQ(l[2].lon, 10.0);
  EXPECT_EQ(l[2].sog, -1);
  EXPECT_EQ(l[2].note, note.substr(0, 160));  // 80 characters of two bytes

  // A minute after a record: refused, not an error.
  j = json("POST", "/api/nav/gps/manual", R"({"lat":12,"lon":10,"when":"2026-03-10T08:01:00Z"})");
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["res"]["reason"], "dup");

  for (const char* bad :
       {R"({"lat":90.5,"lon":1})", R"({"lat":1,"lon":-180.1})", R"({"lat":"x","lon":1})", "{"})
    EXPECT_EQ(jsonParse(call("POST", "/api/nav/gps/manual", bad).body).value()["error"]["detail"],
              "pos")
        << bad;
  EXPECT_EQ(log().size(), 3u);
}

TEST_F(NavRoutes, PositionLogHoursStopsAndChanges) {
  const Time now = at("2026-03-10T12:00:00Z");
  logged({{.t = now.add(-hours(1439)), .lat = 1, .lon = 1},
          {.t = now.add(-hours(30)), .lat = 1, .lon = 1},
          {.t = now.add(-hours(3)), .lat = 2, .lon = 2, .src = "manual"},
          {.t = now.add(-hours(2)), .lat = 2, .lon = 2}});
  const struct {
    const char* q;
    size_t n;
  } cases[] = {{"?hours=1439", 4}, {"?hours=1440", 2}, {"?hours=0", 2},
               {"?hours=abc", 2},  {"?hours=-5", 2},   {"", 2},
               {"?hours=31", 3}};
  for (const auto& c : cases)
    EXPECT_EQ(json("GET", std::string("/api/nav/poslog") + c.q)["log"].size(), c.n) << c.q;
  // The ship lies still from half way between the last two records: one open stop.
  EXPECT_EQ(json("GET", "/api/nav/poslog")["stops"],
            Json::parse(R"([{"Start":"2026-03-10T09:30:00Z","End":"0001-01-01T00:00:00Z"}])"));

  EXPECT_EQ(errCode("POST", "/api/nav/poslog", "{}"), "bad_request");
  EXPECT_EQ(jsonParse(call("POST", "/api/nav/poslog", R"({"delete":[]})").body)
                .value()["error"]["detail"],
            "poslog");
  EXPECT_EQ(json("POST", "/api/nav/poslog", R"({"clearSrc":"manual"})")["deleted"], 1);
  EXPECT_EQ(log().size(), 3u);
}

TEST_F(NavRoutes, ReceiverSettings) {
  const std::string before = readFile(data + "/gps.json").value_or("<absent>");
  EXPECT_EQ(errCode("POST", "/api/nav/gps/config",
                    R"({"enabled":true,"mode":"tcp","tcpAddr":"10.0.0.5"})"),
            "gps_tcp");
  EXPECT_EQ(readFile(data + "/gps.json").value_or("<absent>"), before);

  {
    std::lock_guard lock(g->mu);
    g->lines = 7;
  }
  // Reception off: saved as it is, the counters cleared, the USB detection kept off.
  Json st = json("POST", "/api/nav/gps/config",
                 R"({"enabled":false,"mode":"tcp","tcpAddr":"10.0.0.5","sim":true})");
  EXPECT_EQ(st["config"]["tcpAddr"], "10.0.0.5");
  EXPECT_EQ(st["config"]["sim"], false);  // the simulator only in demo mode
  EXPECT_EQ(st["lines"], 0);
  {
    std::lock_guard lock(g->mu);
    EXPECT_TRUE(g->cfg.noAuto);
  }
  // Switched on in the same mode the counters stay; a mode change clears them.
  const std::string on = R"({"enabled":true,"mode":"tcp","tcpAddr":"127.0.0.1:1"})";
  json("POST", "/api/nav/gps/config", on);
  {
    std::lock_guard lock(g->mu);
    EXPECT_FALSE(g->cfg.noAuto);
    g->lines = 7;
  }
  EXPECT_EQ(json("POST", "/api/nav/gps/config", on)["lines"], 7);
  EXPECT_EQ(json("POST", "/api/nav/gps/config",
                 R"({"enabled":true,"mode":"serial","comPort":"COM99"})")["lines"],
            0);
  json("POST", "/api/nav/gps/config", R"({"enabled":false})");
  EXPECT_EQ(errCode("POST", "/api/nav/gps/lognow"), "gps_nofix");
}

TEST_F(NavRoutes, RouteUploadSpeedAndView) {
  Json v = json("GET", "/api/nav/route");
  EXPECT_EQ(v, Json({{"route", nullptr}}));
  EXPECT_EQ(upload("eq.rtz", "<route>").status, 400);
  equatorRoute(40);
  v = json("GET", "/api/nav/route");
  EXPECT_EQ(v["route"]["speed"], 40);
  EXPECT_EQ(v.size(), 1u);  // no position

  // Out of range speeds are ignored: the route view, nothing changed or saved; an unreadable
  // body is no change either.
  const std::string file = readFile(data + "/route.json").value_or("");
  for (const char* body :
       {R"({"speed":41})", R"({"speed":0})", R"({"speed":-3})", R"({"speed":40.01})"}) {
    const httplib::Response r = call("POST", "/api/nav/route", body);
    EXPECT_EQ(r.status, 200) << body;
    EXPECT_EQ(jsonParse(r.body).value()["route"]["speed"], 40) << body;
  }
  EXPECT_EQ(json("POST", "/api/nav/route", "{")["route"]["speed"], 40);
  EXPECT_EQ(readFile(data + "/route.json").value_or(""), file);

  // A record 7 hours old is no position.
  logged({{.t = at("2026-03-10T05:00:00Z"), .lat = 0, .lon = 0.4, .sog = 12}});
  EXPECT_EQ(json("GET", "/api/nav/route").size(), 1u);

  // Half way at 12.2 kn: 30 NM to go, 2 h 27 min 32.5 s → 12:28; planned at 40 kn → 10:45.
  // Since the noon report at 06:00: 24 NM in 4 h.
  {
    std::lock_guard lock(app->mu);
    reportsOf(*app).reports.push_back(
        Report{.id = "n", .type = "noon", .when = at("2026-03-10T06:00:00Z")});
  }
  std::vector<PosRec> track;
  for (int h = 0; h <= 4; ++h)
    track.push_back({.t = at("2026-03-10T06:00:00Z").add(hours(h)),
                     .lat = 0,
                     .lon = 0.1 * (h + 1),
                     .sog = h == 4 ? 12.2 : 6});
  logged(track);
  v = json("GET", "/api/nav/route");
  EXPECT_EQ(v["src"], "gpslog");
  EXPECT_EQ(v["at"], "2026-03-10T10:00:00Z");
  EXPECT_EQ(v["progress"]["dtg"], 30);
  EXPECT_EQ(v["etaPlan"], "2026-03-10T10:45:00Z");
  EXPECT_EQ(v["sog"], 12.2);
  EXPECT_EQ(v["etaSog"], "2026-03-10T12:28:00Z");
  EXPECT_EQ(v["sinceDist"], 24);
  EXPECT_EQ(v["sinceHrs"], 4);
  EXPECT_EQ(v["sinceAvg"], 6);
  EXPECT_EQ(v["sinceType"], "noon");
  EXPECT_EQ(v["sinceWhen"], "2026-03-10T06:00:00Z");
  EXPECT_EQ(v["etaAvg"], "2026-03-10T15:00:00Z");

  EXPECT_EQ(json("POST", "/api/nav/route", R"({"delete":true,"speed":99})"),
            Json({{"route", nullptr}}));
  EXPECT_EQ(readFile(data + "/route.json").value_or(""), "{}");
}

TEST_F(NavRoutes, Sources) {
  const Json src = json("GET", "/api/nav/sources");
  std::vector<std::string> keys;
  for (const auto& [k, x] : src.items()) keys.push_back(k);
  EXPECT_THAT(keys, ElementsAre("sources", "mail", "jumps", "staleH", "mailOff"));
  EXPECT_EQ(src["staleH"], 3);
  EXPECT_EQ(src["mailOff"], false);
}

// The mail-position route waits for the scan without App::mu: another call answers meanwhile.
TEST_F(NavRoutes, MailPositionsWaitWithoutTheApplicationLock) {
  std::unique_lock scanning(mailOf(*app).scanMu);  // the scan it starts waits for this
  const int64_t hits = s->hits.load();
  std::atomic<bool> done{false};
  std::thread t([&] {
    EXPECT_TRUE(json("GET", "/api/nav/mailpos")["mail"].is_array());
    done = true;
  });
  while (s->hits.load() == hits) std::this_thread::yield();
  EXPECT_EQ(call("GET", "/api/ping").status, 200);
  EXPECT_FALSE(done.load());
  scanning.unlock();
  t.join();
}

}  // namespace
}  // namespace brinmar
