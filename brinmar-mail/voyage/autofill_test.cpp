#include "voyage/autofill.h"

#include <gtest/gtest.h>

#include "core/demo.h"
#include "core/test_app.h"
#include "engine/engine.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "reports/report.h"
#include "reports/report_demo.h"

namespace brinmar {
namespace {

using Form = std::map<std::string, std::string>;

class AutoFillTest : public FreshAppTest {
 protected:
  Report& report(std::string id, std::string type, const char* when, Form f) {
    reportsOf(*a).reports.push_back(
        {.id = id, .type = type, .when = *parseRFC3339(when), .fields = f});
    return reportsOf(*a).reports.back();
  }
  std::string src(const AutoInfo& i, const std::string& k) {
    auto it = i.src.find(k);
    return it == i.src.end() ? "" : it->second;
  }
  std::vector<std::string> codes(const AutoInfo& i) {
    std::vector<std::string> c;
    for (const AutoNote& n : i.notes) c.push_back(n.code + "/" + n.level);
    return c;
  }
};

TEST_F(AutoFillTest, NewReportFields) {
  // Nothing known: only the zone, and for a noon report noon of today in the ship's zone.
  a->profile.tz = 360;
  EXPECT_EQ(newReportFields(*a, "noon", {}, false),
            (Form{{"tz", "360"}, {"date", "2026-05-08"}, {"time", "12:00"}}));
  EXPECT_EQ(newReportFields(*a, "anchor", {}, false), (Form{{"tz", "360"}}));
  Form f = newReportFields(*a, "noon", {{"sample", "1"}, {"date", "2026-05-01"}}, true);
  EXPECT_EQ(f["latM"], "24.5");
  EXPECT_EQ(f["lonM"], "20.1");
  EXPECT_EQ(f["rob_lo"], "3890");
  EXPECT_EQ(f["rob_vlsfo"], "774.6");
  EXPECT_EQ(f["date"], "2026-05-01");
  EXPECT_FALSE(f.contains("sample"));

  // The ETA notice's hours from the notice plan, else 72; the request wins.
  EXPECT_EQ(newReportFields(*a, "eta", {}, false)["hours"], "72");
  EXPECT_FALSE(newReportFields(*a, "eta", {}, false).contains("etaDate"));
  reportsOf(*a).ports.push_back({.id = "p", .port = "Singapore", .tz = 480, .status = "planned"});
  for (auto [h, want] : {std::pair{30, "48"}, {100, "72"}}) {
    reportsOf(*a).ports[0].eta = now().add(std::chrono::hours(h));
    f = newReportFields(*a, "eta", {}, false);
    EXPECT_EQ(f["hours"], want) << h;
  }
  EXPECT_EQ(f["tz"], "480");
  EXPECT_EQ(f["etaDate"], "2026-05-12");
  EXPECT_EQ(f["etaTime"], "18:00");
  EXPECT_EQ(f["reqBerth"], "1");
  EXPECT_EQ(f["place"], "pilot station");
  EXPECT_EQ(newReportFields(*a, "eta", {{"hours", "24"}}, false)["hours"], "24");

  // A departure newer than the last noon gives from and to; the departure sample replaces
  // the carried cargo.
  report("n", "noon", "2026-05-01T06:00:00Z", {{"from", "A"}, {"to", "B"}, {"voy", "12"}});
  report("d", "departure", "2026-05-02T06:00:00Z",
         {{"port", "Durban"}, {"nextPort", "Singapore"}, {"cargo", "Coal"}, {"voy", "13"}});
  f = newReportFields(*a, "noon", {}, false);
  EXPECT_EQ(f["from"], "Durban");
  EXPECT_EQ(f["to"], "Singapore");
  EXPECT_EQ(f["voy"], "13");  // the latest of the three kinds
  EXPECT_EQ(newReportFields(*a, "departure", {}, true)["cargo"], "In ballast");
}

TEST_F(AutoFillTest, DeadReckoningAndTypedFields) {
  // A route a shade west of north through the fix (course 359.6°), and one fix 13.26 h before
  // the report at 1 kn.
  Route r{.wps = {{2, 89.007}, {7, 88.972}}};
  r.finish();
  navd(*a)->route = r;
  {
    gpsSvc& g = *navd(*a)->gps;
    std::lock_guard lock(g.mu);
    g.log = {{.t = *parseRFC3339("2026-05-07T16:44:24Z"), .lat = 3, .lon = 89, .sog = 1}};
  }
  Form f = {{"date", "2026-05-08"}, {"time", "06:00"}, {"latM", "  "}, {"windDir", "SW"}};
  AutoInfo i = autoFill(*a, "noon", f);
  EXPECT_EQ(f["latD"], "3");
  EXPECT_EQ(f["latM"], "13.1");  // 13.26 NM on from the foot point of the fix
  EXPECT_EQ(f["course"], "000");
  for (const char* k : {"latD", "latM", "latH", "lonD", "lonM", "lonH", "course"})
    EXPECT_EQ(src(i, k), "dr") << k;
  EXPECT_EQ(src(i, "windDir"), "");
  ASSERT_TRUE(i.pos && i.dr);
  EXPECT_EQ(i.notes[0].code, "gps.dr");
  EXPECT_EQ(i.notes[0].level, "warn");
  EXPECT_EQ(i.notes[0].args, (std::vector<std::string>{"13.3", "03-00.0N  089-00.0E"}));
  const Json j = i;
  EXPECT_TRUE(j.contains("dr") && !j.contains("prev") && !j.contains("lng"));
  fuelOf(*a).lng = true;  // the fuel log's LNG flag reaches the forms
  Form g;
  EXPECT_TRUE(autoFill(*a, "noon", g).lng);
  fuelOf(*a).lng = false;

  navd(*a)->route.reset();
  f = {};
  i = autoFill(*a, "noon", f);
  EXPECT_EQ(codes(i), (std::vector<std::string>{"gps.none/info", "eng.none/warn"}));
  EXPECT_EQ(jsonText(Json(autoFill(*a, "bunker", f))), R"({"src":{},"notes":[]})");
}

TEST_F(AutoFillTest, DistanceAndFuel) {
  report(
      "n1", "noon", "2026-05-07T06:00:00Z",
      {{"latD", "3"}, {"latM", "0"}, {"latH", "N"}, {"lonD", "89"}, {"lonM", "0"}, {"lonH", "E"}});
  // A fuel-log entry within 3 hours gives the ROB and, with the previous report, the use.
  a->profile.tz = 0;
  std::vector<FuelDay>& log = fuelOf(*a).days;
  log = {FuelDay{.when = *parseRFC3339("2026-05-08T05:00:00Z"),
                 .cons = {{"me", {{"vlsfo", 26.0}}}, {"ae", {{"vlsfo", 2.84}}}},
                 .rob = {{"vlsfo", 774.64}, {"lo", 3890.4}}}};
  Form f = {{"date", "2026-05-08"}, {"time", "06:00"}, {"latD", "4"}, {"latM", "0"},
            {"latH", "N"},          {"lonD", "89"},    {"lonM", "0"}, {"lonH", "E"}};
  AutoInfo i = autoFill(*a, "noon", f);
  EXPECT_EQ(f["dist"], "60.0");
  EXPECT_EQ(src(i, "dist"), "calc");
  EXPECT_EQ(f["rob_vlsfo"], "774.6");
  EXPECT_EQ(f["rob_lo"], "3890");
  EXPECT_EQ(f["cons_vlsfo"], "28.8");
  EXPECT_EQ(f["consBy"], "ME 26.0 VLSFO / AE 2.8 VLSFO");
  EXPECT_EQ(codes(i), (std::vector<std::string>{"eng.day/info"}));
  ASSERT_TRUE(i.prev);
  EXPECT_EQ(i.prev->txt, "03-00.0N  089-00.0E");

  // An entry 18 hours before: the estimate carried at its burn, "est", a warning, the split
  // of the use since the previous report and no consumption fields.
  log = {FuelDay{.when = *parseRFC3339("2026-05-07T12:00:00Z"),
                 .cons = {{"me", {{"vlsfo", 28.0}}}},
                 .rob = {{"vlsfo", 777}}}};
  f = {{"date", "2026-05-08"}, {"time", "06:00"}};
  i = autoFill(*a, "arrival", f);
  EXPECT_EQ(f["rob_vlsfo"], "756.0");
  EXPECT_EQ(src(i, "rob_vlsfo"), "est");
  EXPECT_FALSE(f.contains("cons_vlsfo"));
  EXPECT_EQ(f["consBy"], "ME 28.0 VLSFO");
  EXPECT_EQ(i.notes.back().code, "eng.est");
  EXPECT_EQ(i.notes.back().args, (std::vector<std::string>{"C/E entry 07 May 12:00", "28.0"}));
  f = {};
  EXPECT_TRUE(autoFill(*a, "nor", f).notes.empty());
}

TEST(PosText, FormatsAndBounds) {
  EXPECT_EQ(posText(-33.5, 151.2), "33-30.0S  151-12.0E");
  EXPECT_TRUE(posFieldsSafe(95, 0));
  EXPECT_FALSE(posFieldsSafe(601, 0));
  EXPECT_FALSE(posFieldsSafe(std::nan(""), 0));
  EXPECT_EQ(fmtPlain(1, 12345.67), "12345.7");
}

}  // namespace
}  // namespace brinmar
