#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/routes_test_util.h"
#include "core/store.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/navpage.h"
#include "nav/phone.h"
#include "nav/serial.h"
#include "nav/test_nmea.h"
#include "nav/test_serial.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/packed.h"
#include "platform/test_gzip.h"

namespace brinmar {
namespace {
namespace fs = std::filesystem;

class NavPage : public RouteTest {
 protected:
  void TearDown() override {
    setNavigatorHTMLForTest(nullptr);
    setSerialOpsForTest({});
    RouteTest::TearDown();
  }
  // A page request without the token, as the frame makes it.
  httplib::Result page(const std::string& method, const std::string& path,
                       const std::string& host = "") {
    httplib::Client c("127.0.0.1", listener.port());
    httplib::Headers h;
    if (!host.empty()) h.emplace("Host", host);
    if (method == "HEAD") return c.Head(path, h);
    if (method == "POST") return c.Post(path, h, "", "text/plain");
    return c.Get(path, h);
  }
  // The bridge's seed as the page's script reads it; null for none.
  Json seed() {
    auto r = page("GET", "/navigator.html");
    EXPECT_TRUE(r && r->status == 200);
    if (!r) return Json();
    const size_t at = r->body.find(",SEED="), end = r->body.find(";function put(", at);
    EXPECT_NE(end, std::string::npos);
    const std::string lit = r->body.substr(at + 6, end - at - 6);
    auto j = jsonParse(lit);
    EXPECT_TRUE(j) << lit;
    return j ? *j : Json("unreadable");
  }
  void setRoute(std::vector<RouteWP> wps, std::string name = "Route", double speed = 0) {
    std::lock_guard lock(app->mu);
    Route r{.name = std::move(name), .speed = speed, .wps = std::move(wps)};
    navd(*app)->route = r;
  }
  std::string planFile() const { return (fs::path(data) / "navplan.json").string(); }
  void writePlan(const std::string& text) { std::ofstream(planFile(), std::ios::binary) << text; }
  static std::string plan(double lat0, const std::string& extra = "") {
    return R"({"v":1,"name":"Ceuta – Piraeus","wps":[{"lat":)" + fmt::format("{}", lat0) +
           R"(,"lon":-5.3},{"lat":37.9,"lon":23.6,"name":"Piraeus"}],"defaults":{"speed":13})" +
           extra + "}";
  }
  int64_t mtimeNs() const {
    struct stat st {};
    EXPECT_EQ(::stat(planFile().c_str(), &st), 0);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
};

TEST_F(NavPage, ServesThePlannerWithItsPolicyAndTheBridge) {
  auto r = page("GET", "/navigator.html");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(r->get_header_value("X-Frame-Options"), "SAMEORIGIN");
  EXPECT_EQ(r->get_header_value("Content-Security-Policy"),
            "sandbox allow-scripts allow-downloads allow-modals allow-popups; default-src "
            "'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; "
            "font-src data:; worker-src blob:; connect-src data: blob:; media-src data: blob:; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'self'");
  const std::string& html = r->body;
  const size_t head = html.find("<head>");
  ASSERT_NE(head, std::string::npos);
  EXPECT_EQ(html.compare(head + 6, 50, "<style>#getapp{display:none!important}</style><scr"), 0);
  EXPECT_EQ(html.find("manifest.webmanifest"), std::string::npos);
  EXPECT_EQ(html.find("icon-192.png"), std::string::npos);
  EXPECT_NE(html.find("put('bxnav.base',JSON.stringify('ne'))"), std::string::npos);
  // The parent origin is the checked Host the browser used.
  EXPECT_NE(html.find("O=\"http://127.0.0.1:" + std::to_string(listener.port()) + "\""),
            std::string::npos);
  EXPECT_NE(html.find("window.BX_LAND10_INDEX="), std::string::npos);
  EXPECT_EQ(seed(), Json());  // no route, no stored plan

  // The browser's Accept-Encoding gets one gzip member of the same page, never brotli.
  httplib::Client c("127.0.0.1", listener.port());
  c.set_decompress(false);
  auto gz = c.Get("/navigator.html", {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->status, 200);
  EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(gz->get_header_value("Vary"), "Accept-Encoding");
  EXPECT_LT(gz->body.size(), html.size() * 3 / 5);  // mostly base64 of packed tiles
  EXPECT_TRUE(gunzipOne(gz->body) == html);           // 6 MB: compared, never printed
  auto plain = c.Get("/navigator.html", {{"Accept-Encoding", "br"}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  EXPECT_TRUE(plain->body == html);

  // A foreign Host gets no page: the gate answers it before the page handler.
  EXPECT_EQ(
      page("GET", "/navigator.html", "evil.example:" + std::to_string(listener.port()))->status,
      403);
  const std::string none;
  setNavigatorHTMLForTest(&none);
  r = page("GET", "/navigator.html");
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "404 page not found\n");
  EXPECT_EQ(page("GET", "/navland/index.json")->status, 404);
}

TEST_F(NavPage, SeedsThePageFromTheStoredPlanOrTheRoute) {
  // A waypoint name that would end the script or switch the tokenizer arrives intact.
  setRoute({{.lat = 35.9, .lon = -5.3, .name = "</script>"},
            {.lat = 37.9, .lon = 23.6, .name = "<!--<script>", .speed = 11}},
           "Med & back", 0);
  auto r = page("GET", "/navigator.html");
  const size_t head = r->body.find("<head>");
  const size_t open = r->body.find("<script>", head), close = r->body.find("</script>", open);
  const std::string bridge = r->body.substr(open + 8, close - open - 8);
  EXPECT_EQ(bridge.find('<'), std::string::npos) << bridge;
  EXPECT_TRUE(bridge.ends_with("})();"));
  Json j = seed();
  EXPECT_EQ(jsonText(j),
            R"({"v":1,"name":"Med \u0026 back","wps":[{"lat":35.9,"lon":-5.3,"name":"\u003c/)"
            R"(script\u003e"},{"lat":37.9,"lon":23.6,"name":"\u003c!--\u003cscript\u003e",)"
            R"("speed":11}],"from":{"name":"\u003c/script\u003e","lat":35.9,"lon":-5.3},)"
            R"("to":{"name":"\u003c!--\u003cscript\u003e","lat":37.9,"lon":23.6},)"
            R"("defaults":{"speed":12,"xtd":0.5,"radius":0.5}})");
  EXPECT_EQ(j["wps"][0]["name"], "</script>");

  // One waypoint: departure and destination are that waypoint; none: no seed.
  setRoute({{.lat = 1.5, .lon = 103.8}}, "Anchorage");
  j = seed();
  EXPECT_EQ(j["from"], Json({{"name", "Departure"}, {"lat", 1.5}, {"lon", 103.8}}));
  EXPECT_EQ(j["to"], Json({{"name", "Arrival"}, {"lat", 1.5}, {"lon", 103.8}}));
  setRoute({});
  EXPECT_EQ(seed(), Json());

  // The stored plan is the seed while it matches the route, kept with the page's own members.
  const std::string stored = plan(35.9, R"(,"areas":[{"n":"a<b"}])");
  setRoute({{.lat = 35.9, .lon = -5.3}, {.lat = 37.9, .lon = 23.6}}, "Ceuta – Piraeus", 13);
  writePlan(stored);
  EXPECT_EQ(seed()["areas"][0]["n"], "a<b");
  setRoute({{.lat = 35.9, .lon = -5.3}, {.lat = 38.0, .lon = 23.6}}, "Ceuta – Piraeus", 13);
  EXPECT_FALSE(seed().contains("areas"));  // changed elsewhere: built from the route

  // With no route: the stored plan even when it does not parse as a route; never non-JSON.
  {
    std::lock_guard lock(app->mu);
    navd(*app)->route.reset();
  }
  writePlan(R"({"v":1,"wps":[]})");
  EXPECT_EQ(seed(), Json({{"v", 1}, {"wps", Json::array()}}));
  writePlan("{\"v\":1,<script>");
  EXPECT_EQ(seed(), Json());
}

TEST_F(NavPage, PlanPostsBecomeTheRouteWhenTheyDiffer) {
  const std::string a = plan(35.9);
  Json j = json("POST", "/api/nav/route/plan", jsonText(Json{{"plan", a}}));
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["changed"], true);
  EXPECT_EQ(j["name"], "Ceuta – Piraeus");
  EXPECT_EQ(j["wps"], 2);
  EXPECT_GT(j["total"].get<double>(), 1000);
  EXPECT_EQ(j["total"], j["route"]["total"]);
  EXPECT_EQ(j["route"]["file"], "Brinmar Navigator (built-in)");
  EXPECT_EQ(*readFile(planFile()), a);
  EXPECT_NE(readFile((fs::path(data) / "route.json").string())->find("Brinmar Navigator"),
            std::string::npos);
  const int64_t t0 = mtimeNs();

  j = json("POST", "/api/nav/route/plan", jsonText(Json{{"plan", a}}));
  EXPECT_EQ(j["changed"], false);
  EXPECT_EQ(mtimeNs(), t0);  // the same bytes are not written again

  const std::string b = plan(35.9000005);
  j = json("POST", "/api/nav/route/plan", jsonText(Json{{"plan", b}}));
  EXPECT_EQ(j["changed"], false);
  EXPECT_EQ(*readFile(planFile()), b);
  EXPECT_FALSE(fs::exists(planFile() + ".tmp"));

  struct Case {
    std::string body;
    std::string want;  // reason of an ok:false reply, else the error detail
  };
  const std::string bigPlan = a + std::string((8u << 20) - a.size(), ' ');
  const Case cases[] = {
      {jsonText(Json{{"plan", R"({"v":1,"wps":[{"lat":1,"lon":2},{"lat":1}]})"}}), "nowp"},
      {jsonText(Json{{"plan", "{not json"}}), "bad"},
      {"{nope", "plan"},
      {R"({"plan":""})", "plan"},
      {R"({"plan":{"v":1}})", "plan"},
      {jsonText(Json{{"plan", bigPlan + " "}}), "plan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    auto r = call("POST", "/api/nav/route/plan", c.body);
    auto out = jsonParse(r.body);
    ASSERT_TRUE(out);
    if (r.status == 200) {
      EXPECT_EQ((*out)["ok"], false);
      EXPECT_EQ((*out)["reason"], c.want);
    } else {
      EXPECT_EQ(r.status, 400);
      EXPECT_EQ((*out)["error"]["code"], "bad_request");
      EXPECT_EQ((*out)["error"]["detail"], c.want);
    }
  }
  EXPECT_EQ(*readFile(planFile()), b);  // refused plans store nothing
  j = json("POST", "/api/nav/route/plan", jsonText(Json{{"plan", bigPlan}}));
  EXPECT_EQ(j["ok"], true);  // exactly 8 MiB
}

TEST_F(NavPage, ServesTheLandTilesOfThePage) {
  auto r = page("GET", "/navland/index.json");
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache");
  const auto index = jsonParse(r->body);
  ASSERT_TRUE(index);
  EXPECT_EQ((*index)["v"], 1);
  EXPECT_EQ((*index)["q"], 50000);
  EXPECT_NE((*index)["src"].get<std::string>().find("OpenStreetMap"), std::string::npos);
  EXPECT_EQ(r->body, *jsAssign(navigatorHTML(), "BX_LAND10_INDEX"));
  auto h = page("HEAD", "/navland/index.json");
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(h->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(h->get_header_value("Cache-Control"), "no-cache");

  r = page("GET", "/navland/30_40.bin");
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(Json(r->body.size()), (*index)["tiles"]["30_40"]);
  const auto tiles = jsonParse(*jsAssign(navigatorHTML(), "BX_LAND10_DATA"));
  ASSERT_TRUE(tiles);
  EXPECT_EQ(r->body, *base64Decode((*tiles)["30_40"].get<std::string>()));
  for (const char* path : {"/navland/30_40", "/navland/-170_-60.bin", "/navland/1000_0.bin",
                           "/navland/0_100.bin", "/navland/30_40.json", "/navland/"}) {
    SCOPED_TRACE(path);
    r = page("GET", path);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "404 page not found\n");
  }
  r = page("POST", "/navland/30_40.bin");
  EXPECT_EQ(r->status, 405);
  EXPECT_EQ(r->body, "method not allowed\n");

  // A tile whose text is not base64 is not served.
  const std::string small =
      R"(<head></head><script>window.BX_LAND10_INDEX = {"v":1,"tiles":{"0_0":3,"10_0":3}};)"
      R"(</script><script>window.BX_LAND10_DATA={"0_0":"AQID","10_0":"A*=="};</script>)";
  setNavigatorHTMLForTest(&small);
  EXPECT_EQ(page("GET", "/navland/0_0.bin")->body, std::string("\x01\x02\x03", 3));
  EXPECT_EQ(page("GET", "/navland/10_0.bin")->status, 404);

  r = page("GET", "/navmap-land.json");
  ASSERT_EQ(r->status, 200);
  const auto over = jsonParse(r->body);
  ASSERT_TRUE(over);
  EXPECT_EQ((*over)["v"], 1);
  EXPECT_EQ((*over)["scale"], 100);
  EXPECT_EQ((*over)["src"], "Natural Earth 1:50m land (public domain), simplified");
  EXPECT_GT((*over)["rings"].size(), 100u);
}

TEST(JsAssign, TakesTheFirstFormFoundUpToItsScriptEnd) {
  struct Case {
    std::string_view page;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"<script>window.X= {\"a\":1} ;</script>", "{\"a\":1}"},
      {"<script>window.X = [1];</script>", "[1]"},
      {"<script>window.Y=1;</script>", std::nullopt},
      // The tight form without an end: the spaced one is not tried.
      {"window.X = 2;</script> window.X=1", std::nullopt},
      {"window.X=1;</script>window.X = 2;</script>", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(jsAssign(c.page, "X"), c.want);
  }
}

TEST_F(NavPage, DetectionTakesTheRunningReceiversPortAndGivesItBack) {
  const std::string rmc = rmcLine(*parseRFC3339("2026-03-10T11:59:00Z"), 1.5, 103.5);
  PtyPair pty({rmc});
  std::atomic<int> lockedDuringProbe{0};
  setSerialOpsForTest(
      {.open = [&](std::string_view name, int baud) -> Result<std::shared_ptr<serialPort>> {
         if (!app->mu.try_lock()) {
           ++lockedDuringProbe;
         } else {
           app->mu.unlock();
         }
         return openCOM(name, baud, {{"COM3", pty.slave}});
       },
       .list = [] { return std::vector<std::string>{"COM3"}; },
       .listUSB = [] { return std::vector<std::string>{}; }});
  gpsSvc* g = nullptr;
  {
    std::lock_guard lock(app->mu);
    g = navd(*app)->gps.get();
  }
  {
    std::lock_guard lock(g->mu);
    g->cfg = {.enabled = true, .mode = "serial", .comPort = "COM3", .baud = 4800};
  }
  g->Start();
  ASSERT_TRUE(waitUntil([&] { return g->Status().lines >= 2; }));
  const Json j = json("POST", "/api/nav/gps/detect", "{}");
  EXPECT_EQ(j["ports"], Json::array({"COM3"}));
  ASSERT_EQ(j["found"].size(), 1u);
  EXPECT_EQ(j["found"][0]["port"], "COM3");
  EXPECT_EQ(j["found"][0]["baud"], 4800);
  EXPECT_EQ(lockedDuringProbe, 0);
  ASSERT_TRUE(waitUntil([&] { return g->Status().running; }));
  const int before = g->Status().lines;
  EXPECT_TRUE(waitUntil([&] { return g->Status().lines > before; }));  // receiving again
  g->Stop();
}

TEST_F(NavPage, PhonePullFailureIsPhoneNetWithItsText) {
  setBaseURLsForTest("http://127.0.0.1:9", "");
  EXPECT_EQ(json("POST", "/api/nav/phone", R"({"enabled":true})")["enabled"], true);
  auto r = call("POST", "/api/nav/phone", R"({"pull":true})");
  EXPECT_EQ(r.status, 400);
  const auto e = jsonParse(r.body);
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)["error"]["code"], "phone_net");
  EXPECT_FALSE((*e)["error"]["detail"].get<std::string>().empty());
  EXPECT_EQ(json("GET", "/api/nav/phone")["enabled"], true);
  json("POST", "/api/nav/phone", R"({"enabled":false})");
  setBaseURLsForTest("", "");
}

TEST_F(NavPage, AISRouteGivesTheStatusAndRefusesABadMMSI) {
  Json j = json("GET", "/api/nav/ais");
  ASSERT_TRUE(j.contains("mmsiSrc"));
  const bool on = j["enabled"];
  EXPECT_EQ(errCode("POST", "/api/nav/ais", jsonText(Json{{"enabled", !on}, {"mmsi", "12"}})),
            "ais_mmsi");
  EXPECT_EQ(json("GET", "/api/nav/ais")["enabled"], on);  // nothing changed
  j = json("POST", "/api/nav/ais", R"({"enabled":false,"mmsi":"273 456 789"})");
  EXPECT_EQ(j["enabled"], false);
  EXPECT_EQ(j["mmsi"], "273456789");
  EXPECT_EQ(j["mmsiSrc"], "card");
}

}  // namespace
}  // namespace brinmar
