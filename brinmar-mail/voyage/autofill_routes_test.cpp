/*
 * Drives the report form routes through a test app: the new and auto routes return a form filled
 * from the ship's data, and the fill route also brings in weather and the phone link. Local fake
 * servers play the weather service and the phone relay. FillAll is one sequence in which later
 * replies depend on the settings and fetches before them, so its steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/routes_test_util.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/test_relay.h"
#include "voyage/test_wx.h"
#include "voyage/weather.h"

namespace brinmar {
namespace {

class FillRoutes : public RouteTest {
 protected:
  // The servers of a test body are gone by now, so the process-wide addresses set for them must
  // not reach the next test.
  void TearDown() override {
    wxAutoResetForTest();
    setBaseURLsForTest("", "");
    RouteTest::TearDown();
  }
};

TEST_F(FillRoutes, NewAndAuto) {
  Json j = json("GET", "/api/report/new?type=noon");
  EXPECT_EQ(j["fields"].size(), 3u) << j.dump();
  EXPECT_EQ(j["fields"]["time"], "12:00");
  EXPECT_EQ(jsonText(j["auto"]["notes"]),
            R"([{"code":"gps.none","level":"info"},{"code":"eng.none","level":"warn"}])");
  j = json("GET", "/api/report/new?type=noon&sample=1");
  EXPECT_EQ(j["fields"]["course"], "062");
  EXPECT_EQ(j["fields"]["remarks"], "All well on board. Crew change list sent to Singapore agent.");
  EXPECT_FALSE(j["fields"].contains("sample"));
  EXPECT_EQ(j["auto"]["src"].size(), 0u);  // a filled sample leaves nothing blank to fill

  // Only the eight source fields of the query are taken; the course is dead reckoning's
  // along an eastbound route.
  {
    // The lock ends with this block, before the request: the fill runs under app->mu too and could
    // not take it while the test still held it.
    std::lock_guard lock(app->mu);
    Route r{.wps = {{0, 0}, {0, 10}}};
    r.finish();
    navd(*app)->route = r;
    gpsSvc& g = *navd(*app)->gps;
    std::lock_guard glock(g.mu);
    g.log = {{.t = *parseRFC3339("2026-03-10T11:00:00Z"), .lat = 0, .lon = 1, .sog = 10}};
  }
  j = json("GET", "/api/report/auto?type=noon&date=2026-03-10&time=12:00&windDir=SW&course=10");
  EXPECT_FALSE(j["fields"].contains("windDir"));
  EXPECT_EQ(j["fields"]["course"], "090");
  EXPECT_EQ(j["auto"]["src"]["course"], "dr");
}

TEST_F(FillRoutes, FillAll) {
  // Left without its closing brace, so that each request can close it or add "online" first.
  const std::string noon =
      R"({"type":"noon","fields":{"date":"2026-03-10","time":"12:00","latD":"3","latM":"0",)"
      R"("latH":"N","lonD":"89","lonM":"0","lonH":"E"})";
  FakeWx wx;
  wxSvc* svc = nullptr;
  {
    std::lock_guard lock(app->mu);
    svc = &wxOf(*app);
  }
  EXPECT_TRUE(svc->SetConfig(true));
  Json j = json("POST", "/api/report/fill", noon + "}");
  EXPECT_EQ(j["wxState"], "off");
  EXPECT_FALSE(j["auto"].contains("wx"));
  EXPECT_EQ(j["phone"], "");
  EXPECT_TRUE(j["computed"].is_object());
  int wind = 0;
  // Counted rather than searched for, so a field listed twice fails as well.
  for (const Json& k : j["missing"]) wind += k == "windDir";
  EXPECT_EQ(wind, 1) << j["missing"].dump();

  EXPECT_TRUE(svc->SetConfig(false));
  wx.status = 503;
  // The phone link on, its relay failing.
  LoopRelay relay;
  relay.srv.Get("/api/gps/pull",
                [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  setBaseURLsForTest(relay.base(), wx.base());
  phoneSvc* phone = nullptr;
  {
    std::lock_guard lock(app->mu);
    phone = navd(*app)->phone.get();
  }
  EXPECT_TRUE(phone->SetConfig(true, false));
  phone->Stop();
  // With "online" false the failing servers leave no trace: the weather state is "cache", the
  // phone shows no error, and no forecast query arrives.
  j = json("POST", "/api/report/fill", noon + R"(,"online":false})");
  EXPECT_EQ(j["wxState"], "cache");
  EXPECT_EQ(j["phone"], "");
  EXPECT_TRUE(wx.queries("/api/wx/point").empty());
  j = json("POST", "/api/report/fill", noon + "}");
  EXPECT_EQ(j["wxState"], "offline");
  EXPECT_EQ(j["phone"], "err");
  EXPECT_EQ(svc->Status().err, "HTTP 503");
  {
    std::lock_guard lock(wx.mu);
    wx.status = 200;
  }
  j = json("POST", "/api/report/fill", noon + "}");
  EXPECT_EQ(j["wxState"], "online");
  // The forecast at the report's place and time comes with the reply for its summary.
  EXPECT_EQ(j["auto"]["wxSrc"], "wx");
  EXPECT_EQ(j["auto"]["wx"]["windFrom"], 270);
  EXPECT_EQ(wx.queries("/api/wx/point").back(), "lat=3.00&lon=89.00");
  // The point just fetched covers the report's time.
  EXPECT_EQ(json("POST", "/api/report/fill", noon + "}")["wxState"], "fresh");
  // One query got the 503 and one the 200; the "cache" and "fresh" replies added none.
  EXPECT_EQ(wx.queries("/api/wx/point").size(), 2u);

  j = json("POST", "/api/report/fill", R"({"type":"departure","fields":{}})");
  for (const Json& k : j["missing"]) EXPECT_NE(k, "windDir");
  EXPECT_EQ(errCode("POST", "/api/report/fill", "{nope"), "bad_request");
}

}  // namespace
}  // namespace brinmar
