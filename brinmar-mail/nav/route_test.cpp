/*
 * Tests route reading, progress and the country list through the public functions, so the format
 * readers are reached by way of ParseRoute. Most inputs are tiny routes near the equator, where
 * one degree comes to 60 NM after rounding and the expected values can be worked out by hand.
 */
#include "nav/route.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Success gives an empty string, so a route that parses by mistake fails the comparison with the
// expected code.
std::string failCode(const Result<Route>& r) { return r ? "" : r.error().text(); }

TEST(ParseRoute, ChoosesTheFormatByNameAndContent) {
  const std::string gpx = R"(<?xml version="1.0"?><gpx><rte><name>G</name><rtept lat="1" lon="2"/>)"
                          R"(<rtept lat="3" lon="4"><name> B </name></rtept></rte></gpx>)";
  const std::string rtz =
      R"(<route><routeInfo routeName="R"/><waypoints><waypoint name="a"><position lat="1" lon="2"/>)"
      R"(</waypoint><waypoint><position lat="3" lon="4"/></waypoint></waypoints></route>)";
  // The rows set name against content: JSON inside a ".gpx" name, leading blanks, a byte order
  // mark, keys in another case, a dot in a directory and an upper-case extension. All hold the
  // same second point, so one set of checks serves every row.
  const struct {
    const char* name;
    std::string data;
    const char* format;
  } cases[] = {
      {"plan.gpx", R"({"wps":[{"lat":1,"lon":2},{"lat":3,"lon":4}]})", "bxnav"},
      {"route.txt", "  " + gpx, "gpx"},
      {"route.dat", "\xEF\xBB\xBF" + rtz, "rtz"},
      {"x.bxnav.json", R"({"WPS":[{"Lat":1,"Lon":2},{"lat":3,"lon":4}]})", "bxnav"},
      {"dir.rtz/route", "lat,lon\n1,2\n3,4\n", "csv"},
      {"x.RTZ", rtz, "rtz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ParseRoute(c.name, c.data);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->format, c.format);
    EXPECT_EQ(r->file, c.name);
    ASSERT_EQ(r->wps.size(), 2u);
    EXPECT_EQ(r->wps[1].lat, 3);
    EXPECT_EQ(r->wps[1].lon, 4);
  }
  // Point names are trimmed, so " B " comes back as "B".
  auto g = ParseRoute("route.txt", gpx);
  EXPECT_EQ(g->name, "G");
  EXPECT_EQ(g->wps[1].name, "B");
}

// The text holds 14 semicolons against 5 decimal commas, so the semicolon is chosen. The row "bad"
// has no readable latitude and is skipped without failing the file.
TEST(ParseRoute, ReadsCSVWithEitherSeparator) {
  auto r = ParseRoute("r.csv",
                      "Name;Lat (dec);Lon (dec);Speed kn;ETA UTC\n"
                      "Start;-33,5;18,25;;2025-01-01T00:00:00Z\n"
                      "bad;x;1\n"
                      "End;-34,75;\"19,5\";11,5;2025-02-01T00:00:00Z\n");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->wps.size(), 2u);
  EXPECT_EQ(r->wps[0].lat, -33.5);
  EXPECT_EQ(r->wps[0].lon, 18.25);
  EXPECT_EQ(r->wps[1].lon, 19.5);
  EXPECT_EQ(r->wps[1].speed, 11.5);
  // The departure comes from the first waypoint; the February time in the last row is ignored.
  EXPECT_EQ(r->etd, parseRFC3339("2025-01-01T00:00:00Z"));
  // The file gives no route name, so finish() builds it from the end waypoints.
  EXPECT_EQ(r->name, "Start – End");

  // The first text has no latitude column, the second has a header but no rows.
  EXPECT_EQ(failCode(ParseRoute("r.csv", "name,lon\na,1\nb,2\n")), "route_bad: csv columns");
  EXPECT_EQ(failCode(ParseRoute("r.csv", "lat,lon\n")), "route_bad: csv");
}

// 190 wraps to -170 and -200 to 160, while longitude 361 and latitude 91 are out of range and drop
// out.
TEST(ParseRoute, DropsAndWrapsWaypoints) {
  auto r = ParseRoute("r.csv", "lat,lon\n1,190\n2,361\n91,0\n3,-200\n");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->wps.size(), 2u);
  EXPECT_EQ(r->wps[0].lon, -170);
  EXPECT_EQ(r->wps[1].lon, 160);
  // One of the two points is dropped, and a single waypoint is not a route.
  EXPECT_EQ(failCode(ParseRoute("r.csv", "lat,lon\n1,2\n91,0\n")), "route_nowp");
  EXPECT_EQ(failCode(ParseRoute("r.gpx", "<gpx><trk/></gpx>")), "route_nowp");
  EXPECT_TRUE(failCode(ParseRoute("r.gpx", "<gpx><rte>")).starts_with("route_bad: "));
  // A latitude given as a string fails the whole file, unlike a null one, which only skips its
  // waypoint.
  EXPECT_TRUE(failCode(ParseRoute("r.json", R"({"wps":[{"lat":"1","lon":2}]})"))
                  .starts_with("route_bad: "));
}

// The speed true reads as 0, so that leg runs at the default 12 kn, and the waypoint with a null
// latitude is left out.
TEST(ParseRoute, OwnJSONSpeedsAndTotals) {
  // Two legs of 60 NM due north; ETD 2025-01-01 00:00 UTC.
  auto r = ParseRoute("p.json", R"({"from":{"name":"Santos","cty":"Brazil"},"etd":1735689600000,
      "wps":[{"lat":0,"lon":0,"name":" A "},{"lat":1,"lon":0,"speed":true},
             {"lat":2,"lon":0,"speed":"11,5"},{"lat":null,"lon":5}]})");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->wps.size(), 3u);
  EXPECT_EQ(r->wps[0].name, "A");
  EXPECT_EQ(r->wps[1].speed, 0);
  EXPECT_EQ(r->wps[2].speed, 11.5);
  EXPECT_EQ(r->total, 120);
  // 60 NM at 12 kn and 60 NM at 11.5 kn: 5 h + 5 h 13 min.
  EXPECT_EQ(formatRFC3339(*r->planEta), "2025-01-01T10:13:00Z");
  EXPECT_EQ(r->name, "Santos");  // the last waypoint has no name
  EXPECT_EQ(r->fromCty, "Brazil");

  // Built without any speeds: 120 NM at the default 12 kn takes 10 hours.
  Route p{.etd = Time::fromCivil(2025, 1, 1), .wps = {{0, 0}, {1, 0}, {2, 0}}};
  p.finish();
  EXPECT_EQ(formatRFC3339(*p.planEta), "2025-01-01T10:00:00Z");
  // A second finish() without etd has to remove the arrival worked out by the first.
  p.etd.reset();
  p.finish();
  EXPECT_FALSE(p.planEta);

  // With one end unnamed the dash must vanish as well, and with both unnamed the fixed name is
  // used.
  const struct {
    const char *from, *to, *name;
  } names[] = {
      {"Santos", "Qingdao", "Santos – Qingdao"}, {"", "Qingdao", "Qingdao"}, {"", "", "Route"}};
  for (const auto& n : names) {
    Route q{.wps = {{0, 0}, {1, 0, n.to}}};
    q.wps[0].name = n.from;
    q.finish();
    EXPECT_EQ(q.name, n.name);
  }
}

// The ids run 7, 2, 5, 1, so sorting by id would show up in the names. The first schedule element
// has no etd and is passed over; the second sets the departure and the third is not used.
TEST(ParseRoute, RTZAcrossTheAntimeridianKeepsDocumentOrder) {
  auto r = ParseRoute("r.rtz", R"(<?xml version="1.0" encoding="UTF-8"?>
<route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0">
  <routeInfo routeName="Yokohama – Vancouver"/>
  <waypoints>
    <waypoint id="7" name="W1"><position lat="40.0" lon="178.5"/><leg speedMax="14.5"/></waypoint>
    <waypoint id="2" name="W2"><position lat="41.0" lon="-179.5"/><leg speedMax="x"/></waypoint>
    <waypoint id="5"><position lat=" 42" lon="-178"/></waypoint>
    <waypoint id="1" name="W4"><position lat="43" lon="-177"/></waypoint>
  </waypoints>
  <schedules><schedule><calculated>
    <scheduleElement waypointId="7"/>
    <scheduleElement waypointId="2" etd="2025-03-01T06:00:00Z"/>
    <scheduleElement waypointId="5" etd="2025-04-01T06:00:00Z"/>
  </calculated></schedule></schedules>
</route>)");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->wps.size(), 3u);  // " 42" does not parse as it stands
  EXPECT_EQ(r->wps[0].name, "W1");
  EXPECT_EQ(r->wps[0].speed, 14.5);
  EXPECT_EQ(r->wps[1].name, "W2");
  // The speedMax "x" is no number, so the waypoint stays and its speed remains 0.
  EXPECT_EQ(r->wps[1].speed, 0);
  EXPECT_EQ(r->wps[2].name, "W4");
  EXPECT_EQ(r->from, "Yokohama");
  EXPECT_EQ(r->to, "Vancouver");
  EXPECT_EQ(formatRFC3339(*r->etd), "2025-03-01T06:00:00Z");
  // The short way across 180°, not round the world.
  EXPECT_LT(r->total, 300);
}

// pugixml's default parse skips the document type. "root" in the name would show that the external
// file was read, and "Big" that the inline entity was expanded.
TEST(ParseRoute, IgnoresADocumentTypeAndItsEntities) {
  auto r = ParseRoute("r.gpx", R"(<?xml version="1.0"?>
<!DOCTYPE gpx [<!ENTITY x SYSTEM "file:///etc/passwd"><!ENTITY n "Big">]>
<gpx><rte><name>&n;&x;</name><rtept lat="1" lon="2"/><rtept lat="3" lon="4"/></rte></gpx>)");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->name.find("root"), std::string::npos);
  EXPECT_EQ(r->name.find("Big"), std::string::npos);
}

TEST(RouteProgress, NearestLegSideAndRemainder) {
  // North from (0,0) to (1,0), then east to (1,1); planned 10 kn.
  Route r{.speed = 10, .wps = {{0, 0}, {1, 0}, {1, 1, "End"}}};
  r.finish();
  // The position is the waypoint shared by both legs, at distance 0 from each, and the tie goes to
  // leg 1. Its end has no name, hence "WP2".
  auto on = r.Progress(1, 0);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->leg, 1);
  EXPECT_EQ(on->xtd, 0);
  EXPECT_EQ(on->nextWp, "WP2");
  EXPECT_EQ(on->along, 60);

  // 0.1 degree of longitude is about 6 NM here. Halfway up leg 1 leaves 30 + 60 = 90 NM, which
  // takes 9 hours at 10 kn.
  auto east = r.Progress(0.5, 0.1), west = r.Progress(0.5, -0.1);
  EXPECT_EQ(east->leg, 1);
  EXPECT_EQ(east->xtd, 6);
  EXPECT_EQ(west->xtd, -6);
  EXPECT_EQ(east->along, 30);
  EXPECT_EQ(east->dtg, 90);
  EXPECT_EQ(east->planHrs, 9);

  // Half a degree past the end the foot point stays on the last waypoint, so the 30 NM of
  // overshoot appear as xtd while dtg and planHrs are 0.
  auto beyond = r.Progress(1, 1.5);
  EXPECT_EQ(beyond->leg, 2);
  EXPECT_EQ(beyond->nextWp, "End");
  EXPECT_EQ(beyond->dtg, 0);
  EXPECT_EQ(beyond->planHrs, 0);
  // Fixes the written keys and their order; alongRaw must not appear.
  EXPECT_EQ(Json(*beyond).dump(),
            R"({"leg":2,"xtd":30.0,"along":120.0,"dtg":0.0,"nextWp":"End","planHrs":0.0})");

  // One waypoint makes no leg.
  EXPECT_FALSE((Route{.wps = {{0, 0}}}.Progress(0, 0)));
}

// "Czechia" is not on the list and so counts as known but not European, while a blank name is not
// known at all.
TEST(EuCountry, ListAndCase) {
  const struct {
    const char* name;
    bool eu, ok;
  } cases[] = {{" norway ", true, true}, {"Czechia", false, true}, {"", false, false},
               {"  ", false, false},     {"ICELAND", true, true},  {"Singapore", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(euCountry(c.name), std::make_pair(c.eu, c.ok));
  }
}

}  // namespace
}  // namespace brinmar
