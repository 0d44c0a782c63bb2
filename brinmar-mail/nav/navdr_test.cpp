#include "nav/navdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/test_app.h"
#include "nav/nav.h"
#include "platform/process.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

Time at(const char* s) { return *parseRFC3339(s); }

TEST(PosAt, InterpolatesOrTakesTheNearSide) {
  const std::vector<PosRec> log = {{.t = at("2026-01-01T10:00:00Z"), .lat = 10, .lon = 179},
                                   {.t = at("2026-01-01T11:00:00Z"), .lat = 12, .lon = -179}};
  const struct {
    const char* t;
    int gapMin;
    std::optional<std::pair<double, double>> want;
  } cases[] = {
      {"2026-01-01T10:30:00Z", 40, std::pair(10.0, 179.0)},
      {"2026-01-01T10:45:00Z", 40, std::pair(12.0, -179.0)},
      {"2026-01-01T10:30:00Z", 120, std::pair(11.0, 180.0)},
      {"2026-01-01T10:15:00Z", 120, std::pair(10.5, 179.5)},
      {"2026-01-01T10:45:00Z", 120, std::pair(11.5, -179.5)},
      {"2026-01-01T11:00:00Z", 1, std::pair(12.0, -179.0)},
      {"2026-01-01T09:30:00Z", 30, std::pair(10.0, 179.0)},
      {"2026-01-01T09:29:59Z", 30, std::nullopt},
      {"2026-01-01T11:30:01Z", 30, std::nullopt},
      {"2026-01-01T10:30:00Z", 20, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    auto p = posAt(log, at(c.t), minutes(c.gapMin));
    ASSERT_EQ(p.has_value(), c.want.has_value());
    if (!p) continue;
    EXPECT_NEAR(p->first, c.want->first, 1e-9);
    EXPECT_NEAR(p->second, c.want->second, 1e-9);
    EXPECT_TRUE(p->second >= -180 && p->second <= 180);
  }
  EXPECT_FALSE(posAt({}, at("2026-01-01T10:00:00Z"), hours(1)));
}

TEST(TrackDist, CountsAHoleAsGapHours) {
  // North along 0° at 10 kn with a 3-hour hole: 10:00, 11:00, 14:00, 15:00.
  std::vector<PosRec> log;
  for (int h : {10, 11, 14, 15})
    log.push_back({.t = at("2026-01-01T00:00:00Z").add(hours(h)), .lat = (h - 10) / 6.0});
  auto r = TrackDist(log, at("2026-01-01T10:00:00Z"), at("2026-01-01T15:00:00Z"));
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->nm, 50, 1e-9);
  EXPECT_NEAR(r->gapH, 3, 1e-9);
  EXPECT_FALSE(TrackDist(log, at("2026-01-01T15:00:00Z"), at("2026-01-01T10:00:00Z")));
  EXPECT_FALSE(TrackDist(log, at("2026-01-01T10:00:00Z"), at("2026-01-01T16:00:00Z")));
}

// North along 0° at 10 kn, a record every 10 minutes, with wrong records between them: one
// alone, two in a row, one 3° off a minute after a true one. None of them is run.
TEST(TrackDist, PassesOverRecordsNoShipCouldReach) {
  const Time t0 = at("2026-01-01T10:00:00Z");
  std::vector<PosRec> log;
  for (int m = 0; m <= 120; m += 10) log.push_back({.t = t0.add(minutes(m)), .lat = m / 360.0});
  for (auto [m, lat] : {std::pair{35, 20.0}, {65, -30.0}, {67, 40.0}, {91, 3.0}})
    log.push_back({.t = t0.add(minutes(m)), .lat = lat});
  std::sort(log.begin(), log.end(), [](const PosRec& x, const PosRec& y) { return x.t < y.t; });
  auto r = TrackDist(log, t0, t0.add(minutes(120)));
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->nm, 20, 1e-9);
  EXPECT_EQ(r->gapH, 0);
}

// Against GeographicLib's RhumbSolve (direct problem) on the sphere of the nautical mile,
// from both sides of 180° and across it.
TEST(DrPos, AgreesWithRhumbSolve) {
  TestDir dir("drpos");
  std::vector<std::array<double, 4>> runs;
  for (double lat : {-55.0, -3.25, 0.0, 20.0, 61.5})
    for (double lon : {-179.8, -30.0, 0.0, 100.0, 179.6})
      for (double course : {0.0, 45.0, 90.0, 133.3, 180.0, 270.0, 301.0})
        for (double dist : {0.5, 120.0, 900.0}) runs.push_back({lat, lon, course, dist});
  const std::string in = (dir.path() / "runs.txt").string();
  {
    std::ofstream f(in);
    f.precision(17);
    for (const auto& r : runs)
      f << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] * 1852 << '\n';
  }
  auto out =
      runOutput({"RhumbSolve", "-e", "6366707.0195", "0", "-p", "12", "--input-file", in}, 1 << 24);
  if (!out && out.error().code == "spawn_fail") GTEST_SKIP() << "RhumbSolve is not installed";
  ASSERT_TRUE(out) << out.error().detail;
  std::istringstream lines(*out);
  for (const auto& r : runs) {
    double lat2 = 0, lon2 = 0, area = 0;
    ASSERT_TRUE(lines >> lat2 >> lon2 >> area);
    SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2] << " " << r[3]);
    auto [la, lo] = drPos(r[0], r[1], r[2], r[3]);
    EXPECT_NEAR(la, lat2, 1e-8);
    EXPECT_NEAR(std::remainder(lo - lon2, 360.0), 0, 1e-8);
    EXPECT_TRUE(lo >= -180 && lo <= 180);
  }
}

TEST(FixPair, NeedsOneTo36HoursAndAPlausibleSpeed) {
  const Time t = at("2026-01-01T12:00:00Z");
  auto fix = [&](double hBefore, double lat) {
    return PosRec{.t = t.add(-std::chrono::duration_cast<Micros>(
                      std::chrono::duration<double, std::ratio<3600>>(hBefore))),
                  .lat = lat};
  };
  // 50 minutes is too short: the earlier fix 2 h back serves.
  auto mg = fixPair({fix(2, 0), fix(50 / 60.0, 0.2), fix(0, 0.4)}, t, nullptr);
  ASSERT_TRUE(mg);
  EXPECT_EQ(mg->speed, 12);
  EXPECT_EQ(mg->course, 0);
  EXPECT_FALSE(fixPair({fix(37, 0), fix(0, 5)}, t, nullptr));
  EXPECT_FALSE(fixPair({fix(2, 0), fix(0, 0.01)}, t, nullptr));  // 0.3 kn
  EXPECT_FALSE(fixPair({fix(1, 0), fix(0, 0.6)}, t, nullptr));   // 36 kn
  EXPECT_FALSE(fixPair({fix(0, 0)}, t, nullptr));
}

class DRTest : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    T = now();
    // Due north along 0° at 10 kn: legs of 60 NM, the end waypoint (index 3) unnamed.
    Route r{.speed = 10, .wps = {{0, 0, "A"}, {1, 0, "B"}, {2, 0, "C"}, {3, 0}}};
    r.finish();
    navd(*a)->route = r;
  }
  void logFixes(std::vector<PosRec> recs) {
    gpsSvc& g = *navd(*a)->gps;
    std::lock_guard lock(g.mu);
    g.log = std::move(recs);
  }
  PosRec fix(double hBefore, double lat, double lon, double sog) {
    return {.t = T.add(-std::chrono::duration_cast<Micros>(
                std::chrono::duration<double, std::ratio<3600>>(hBefore))),
            .lat = lat,
            .lon = lon,
            .sog = sog};
  }
  Time T;
};

TEST_F(DRTest, SpeedSourcesAndLegs) {
  const struct {
    const char* what;
    std::vector<PosRec> fixes;
    const char* src;
    double speed, lat;
    int leg;
    const char* next;
  } cases[] = {
      {"sog 1", {fix(1, 0, 0, 1)}, "sog", 1, 1 / 60.0, 1, "B"},
      {"sog 30", {fix(1, 0, 0, 30)}, "sog", 30, 0.5, 1, "B"},
      {"0.9 kn, made good", {fix(3, 0, 0, 12), fix(1, 0.5, 0, 0.9)}, "fixes", 15, 0.75, 1, "B"},
      {"0.9 kn, no pair", {fix(1, 0.5, 0, 0.9)}, "plan", 10, 0.5 + 1 / 6.0, 1, "B"},
      {"at anchor",
       {fix(3, 1, 0, 0.2), fix(1, 1.0033, 0, 0.2)},
       "plan",
       10,
       1.0033 + 1 / 6.0,
       2,
       "C"},
      {"across legs", {fix(1, 0.9, 0, 12)}, "sog", 12, 1.1, 2, "C"},
      {"last leg", {fix(1, 2.5, 0, 10)}, "sog", 10, 2.5 + 1 / 6.0, 3, "WP4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logFixes(c.fixes);
    auto d = drAt(*a, T);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->speedSrc, c.src);
    EXPECT_EQ(d->speed, c.speed);
    EXPECT_NEAR(d->lat, c.lat, 2e-4);  // the foot point's fraction is taken on the chart
    EXPECT_NEAR(d->lon, 0, 1e-9);
    EXPECT_EQ(d->course, 0);
    EXPECT_EQ(d->leg, c.leg);
    EXPECT_EQ(d->nextWp, c.next);
    EXPECT_EQ(d->ageH, 1);
    EXPECT_FALSE(d->warn);
    EXPECT_EQ(d->fixTag, "gpslog");
  }
}

TEST_F(DRTest, AgeEndOffRouteAndJSON) {
  logFixes({fix(96.5, 0, 0, 0.1)});
  EXPECT_FALSE(drAt(*a, T));
  logFixes({fix(95, 0, 0, 0.1)});
  auto d = drAt(*a, T);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ageH, 95);
  EXPECT_TRUE(d->warn);

  // Past the end: the last waypoint.
  logFixes({fix(2, 2.9, 0, 10)});
  d = drAt(*a, T.add(hours(5)));  // a later instant counts as now
  ASSERT_TRUE(d);
  EXPECT_EQ(d->at, T);
  EXPECT_TRUE(d->atEnd && d->warn);
  EXPECT_EQ(d->lat, 3);
  EXPECT_EQ(d->nextWp, "WP4");

  logFixes(
      {{.t = T.add(-hours(1)), .lat = 1.5, .lon = 0.1, .sog = 6, .src = "peer", .via = "PC2"}});
  d = drAt(*a, T);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->offRoute, 6);
  EXPECT_FALSE(d->warn);
  EXPECT_EQ(d->fixTag, "peer:PC2");
  EXPECT_NEAR(d->lat, 1.6, 2e-4);
  EXPECT_NEAR(d->lon, 0, 1e-9);  // on the route line
  Json j = *d;
  EXPECT_EQ(j["offRoute"], 6);
  EXPECT_FALSE(j.contains("atEnd"));
  logFixes({fix(1, 1.5, 0.35, 6)});
  d = drAt(*a, T);
  EXPECT_EQ(d->offRoute, 21);
  EXPECT_TRUE(d->warn);
  logFixes({fix(1, 1.5, 0, 6)});
  j = *drAt(*a, T);
  EXPECT_FALSE(j.contains("offRoute"));

  // No fix at or before the instant; no route; a route of one waypoint.
  EXPECT_FALSE(drAt(*a, T.add(-hours(2))));
  navd(*a)->route->wps.resize(1);
  EXPECT_FALSE(drAt(*a, T));
  navd(*a)->route.reset();
  EXPECT_FALSE(drAt(*a, T));
}

TEST_F(DRTest, NoonReportsJoinTheFixList) {
  const std::map<std::string, std::string> pos = {{"latD", "1"}, {"latM", "30"}, {"latH", "N"},
                                                  {"lonD", "0"}, {"lonM", "0"},  {"lonH", "E"}};
  const Time noon = T.add(-hours(2));
  reportsOf(*a).reports = {
      {.id = "n", .type = "noon", .when = noon, .fields = pos},
      {.id = "d", .type = "departure", .when = noon.add(-hours(1)), .fields = pos}};
  logFixes({{.t = noon.add(minutes(9) + seconds(59)), .lat = 1.4}});
  EXPECT_EQ(fixList(*a).size(), 1u);
  logFixes({{.t = noon.add(minutes(10)), .lat = 1.4}});
  const std::vector<PosRec> x = fixList(*a);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].src, "report");
  EXPECT_EQ(x[0].lat, 1.5);
  EXPECT_EQ(x[0].sog, -1);
  logFixes({});
  auto d = drAt(*a, T);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->fixTag, "report");
  EXPECT_EQ(d->speedSrc, "plan");
  EXPECT_NEAR(d->lat, 1.5 + 20 / 60.0, 2e-4);
}

}  // namespace
}  // namespace brinmar
