#include "desk/status.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(NextNoon, FollowsTheShipsDay) {
  const int tz = 360;  // UTC+6: 11:00 on board is 05:00 UTC
  auto at = [](std::string_view s) { return *parseRFC3339(s); };
  Report noonToday{.id = "n", .type = "noon", .when = at("2026-05-14T06:00:00Z")};
  Report arrival{.id = "a", .type = "arrival", .when = at("2026-05-13T06:00:00Z")};
  Report departure{.id = "d", .type = "departure", .when = at("2026-05-13T09:00:00Z")};
  struct Case {
    std::string_view now;
    std::vector<Report> reports;
    std::optional<std::string_view> at;
    bool due;
  };
  const Case cases[] = {
      {"2026-05-14T05:00:00Z", {}, "2026-05-14T06:00:00Z", false},  // 11:00 on board
      {"2026-05-14T07:00:00Z", {}, "2026-05-14T06:00:00Z", true},   // 13:00
      {"2026-05-14T12:00:00Z", {}, "2026-05-14T06:00:00Z", true},   // 18:00 exactly
      {"2026-05-14T12:01:00Z", {}, "2026-05-15T06:00:00Z", false},  // 18:01
      {"2026-05-14T07:00:00Z", {noonToday}, "2026-05-15T06:00:00Z", false},
      {"2026-05-14T07:00:00Z", {arrival}, std::nullopt, false},  // in port
      {"2026-05-14T07:00:00Z", {arrival, departure}, "2026-05-14T06:00:00Z", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    const auto n = nextNoon(c.reports, tz, at(c.now));
    ASSERT_EQ(n.has_value(), c.at.has_value());
    if (!n) continue;
    EXPECT_EQ(formatRFC3339(n->at), *c.at);
    EXPECT_EQ(n->due, c.due);
  }
  // A noon report counts in the zone of its own tz field: 23:30 UTC is the next day at UTC+1.
  Report late{
      .id = "l", .type = "noon", .when = at("2026-05-13T23:30:00Z"), .fields = {{"tz", "60"}}};
  const auto n = nextNoon({late}, 60, at("2026-05-14T12:00:00Z"));
  ASSERT_TRUE(n);
  EXPECT_EQ(formatRFC3339(n->at), "2026-05-15T11:00:00Z");
  // A tz field the report renderer does not read as a zone leaves the report in the ship's zone.
  late.fields["tz"] = "60.5";
  const auto ship = nextNoon({late}, 0, at("2026-05-14T12:00:00Z"));
  ASSERT_TRUE(ship);
  EXPECT_EQ(formatRFC3339(ship->at), "2026-05-14T12:00:00Z");
  EXPECT_TRUE(ship->due);
}

TEST(StatusPos, AgeRoundsAndDeadReckoningCountsFromItsFix) {
  const Time now = *parseRFC3339("2026-05-14T06:30:00Z");
  EXPECT_FALSE(statusPos(std::nullopt, now));
  EXPECT_FALSE(statusPos(ShipNow{.lat = 1}, now));  // no source tag
  ShipNow gps{.lat = 1.5, .lon = 103.8, .t = *parseRFC3339("2026-05-14T06:27:30Z"), .src = "usb"};
  EXPECT_EQ(jsonText(*statusPos(gps, now)),
            R"({"ageMin":3,"lat":1.5,"lon":103.8,"src":"usb","t":"2026-05-14T06:27:30Z"})");
  ShipNow dr{.t = now,
             .src = "dr",
             .dr = DRInfo{.fixT = *parseRFC3339("2026-05-14T04:30:00Z"), .fixTag = "gps"}};
  const Json j = *statusPos(dr, now);
  EXPECT_EQ(j["ageMin"], 120);
  EXPECT_EQ(j["fixTag"], "gps");
  // A position stamped three days ahead of the clock is not three days old.
  gps.t = now.add(std::chrono::hours(72));
  EXPECT_EQ((*statusPos(gps, now))["ageMin"], 0);
}

}  // namespace
}  // namespace brinmar
