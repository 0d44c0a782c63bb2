/*
 * Pins the fuel log's rules with small planted histories: which entries count towards a span,
 * which one gives the fuel on board at a moment, and how that figure is carried forward at the
 * recent burn and split among consumers. The fixtures start a fresh app in UTC, and the cases
 * built on them fill its log, reports or sounding rounds before asking. Cases that depend on the
 * present also fix the clock, because an estimate is not carried past it.
 */
#include "engine/fuellog.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/test_app.h"
#include "engine/engine.h"
#include "nav/nav.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// The text must be valid RFC 3339, since the parse result is dereferenced without a check.
Time at(const char* rfc) { return *parseRFC3339(rfc); }

// Uses the timestamp as the id too, so that a test can tell by id which entry was picked. Only the
// instant is set; date, time and zone keep their defaults.
FuelDay day(const char* when, ConsT cons, GradeT rob = {}, double hours = 0) {
  return {.id = when, .when = at(when), .hours = hours, .cons = cons, .rob = rob};
}

class FuelLog : public FreshAppTest {
 protected:
  // With the ship at UTC, its dates and the times in the labels agree with the UTC literals of the
  // tests.
  void SetUp() override {
    FreshAppTest::SetUp();
    a->profile.tz = 0;
  }
  std::vector<FuelDay>& log() { return fuelOf(*a).days; }
  void noon(const char* when, std::map<std::string, std::string> f) {
    reportsOf(*a).reports.push_back(
        {.id = when, .type = "noon", .when = at(when), .fields = std::move(f)});
  }
};

TEST_F(FuelLog, NormalizeDropsZeroConsumersAndSetsWhenInUTC) {
  // A grade of zero and a consumer without grades must both vanish, so "cons" is written as an
  // empty object. The time is not given and becomes 12:00; at the offset of 180 minutes that is
  // 09:00 UTC.
  FuelDay d{.date = "2026-03-02", .tz = 0, .cons = {{"me", {{"vlsfo", 0}}}, {"ae", {}}}};
  d.normalize(180);
  EXPECT_EQ(d.time, "12:00");
  EXPECT_EQ(d.tz, 180);
  const Json j = d;
  EXPECT_EQ(j["cons"].dump(), "{}");
  EXPECT_EQ(j["rob"].dump(), "{}");
  EXPECT_EQ(j["when"], "2026-03-02T09:00:00Z");
}

TEST_F(FuelLog, UseBetweenCountsFromHalfAnHourAfterEachEnd) {
  fuelBook b;
  // The span 08:00 to 20:00 counts entries from 08:30 to 20:30. Both limits are included, so the
  // two middle entries count and those a minute outside do not.
  for (const char* w : {"2026-03-01T08:29:00Z", "2026-03-01T08:30:00Z", "2026-03-01T20:30:00Z",
                        "2026-03-01T20:31:00Z"})
    b.days.push_back(day(w, {{"me", {{"vlsfo", 10.004}}}, {"oth", {{"mgo", 0.5}}}}));
  const FuelUse u = b.UseBetween(at("2026-03-01T08:00:00Z"), at("2026-03-01T20:00:00Z"));
  EXPECT_EQ(u.days, 2);
  // Totals by grade are rounded to two places: twice 10.004 is 20.008, given as 20.01. The CO2 is
  // taken from these rounded totals.
  EXPECT_EQ(u.byGrade, (GradeT{{"mgo", 1.0}, {"vlsfo", 20.01}}));
  EXPECT_DOUBLE_EQ(u.byCons.at("me").at("vlsfo"), 20.008);  // per consumer not rounded
  EXPECT_DOUBLE_EQ(u.co2, co2Of(u.byGrade));
  EXPECT_EQ(u.from, at("2026-03-01T08:00:00Z"));

  // A span without entries is no error. The zero in days is what makePassage looks at before it
  // turns to the reported fuel on board instead.
  const FuelUse none = b.UseBetween(at("2026-03-02T08:00:00Z"), at("2026-03-02T20:00:00Z"));
  EXPECT_EQ(none.days, 0);
  EXPECT_TRUE(none.byGrade.empty() && none.byCons.empty());
  EXPECT_EQ(none.co2, 0);

  // Sums of typed tenths carry no binary noise into the reply.
  fuelBook n;
  // The sum per consumer has to lose its binary noise at a finer step than two places, since
  // 20.008 above must survive while 5.2 must print clean here.
  n.days.push_back(day("2026-03-01T09:00:00Z", {{"ae", {{"mgo", 1.1}}}}));
  n.days.push_back(day("2026-03-01T10:00:00Z", {{"ae", {{"mgo", 4.1}}}}));
  const FuelUse s = n.UseBetween(at("2026-03-01T08:00:00Z"), at("2026-03-01T20:00:00Z"));
  EXPECT_EQ(Json(s.byCons.at("ae").at("mgo")).dump(), "5.2");
  EXPECT_EQ(Json(s.byGrade.at("mgo")).dump(), "5.2");
}

TEST_F(FuelLog, ROBAtTakesTheLatestWithinThreeHours) {
  const struct {
    std::vector<const char*> entries;
    const char* want;  // nullptr: none
  } cases[] = {
      {{"2026-03-01T09:00:00Z", "2026-03-01T14:30:00Z"}, "2026-03-01T14:30:00Z"},
      {{"2026-03-01T08:59:00Z", "2026-03-01T15:01:00Z"}, nullptr},
      {{"2026-03-01T15:00:00Z", "2026-03-01T09:00:00Z"}, "2026-03-01T15:00:00Z"},
  };
  // Exactly three hours either way still counts, 3 h 1 min does not. The last case lists the later
  // entry first, so the choice must go by time and not by position.
  for (const auto& c : cases) {
    fuelBook b;
    for (const char* w : c.entries) b.days.push_back(day(w, {}));
    const FuelDay* d = b.ROBAt(at("2026-03-01T12:00:00Z"));
    if (!c.want) {
      EXPECT_EQ(d, nullptr) << c.entries[0];
    } else {
      ASSERT_NE(d, nullptr) << c.want;
      EXPECT_EQ(d->id, c.want);
    }
  }
}

TEST_F(FuelLog, NoonROBTodayNeedsAFuelFigureOtherThanZero) {
  const struct {
    std::map<std::string, std::string> f;
    bool want;
  } cases[] = {
      {{{"rob_vlsfo", "0"}}, false},
      {{{"rob_vlsfo", "0.0"}}, true},
      {{{"rob_lo", "3900"}, {"rob_hfo", " "}}, false},
      {{{"rob_lng", "12"}}, true},
  };
  // The zero is judged as text: "0" is no figure, yet "0.0" is one. Lube oil and a blank field do
  // not count as fuel.
  for (const auto& c : cases) {
    reportsOf(*a).reports.clear();
    noon("2026-05-08T05:00:00Z", c.f);
    EXPECT_EQ(noonROBToday(*a, "2026-05-08"), c.want) << c.f.begin()->second;
  }
  // The date is the report's own zone's: 22:00 UTC at UTC+3 is the next day.
  reportsOf(*a).reports.clear();
  noon("2026-05-07T22:00:00Z", {{"rob_vlsfo", "5"}, {"tz", "180"}});
  EXPECT_TRUE(noonROBToday(*a, "2026-05-08"));
  EXPECT_FALSE(noonROBToday(*a, "2026-05-07"));
  // The same figures on the same date count only in a noon report.
  reportsOf(*a).reports[0].type = "arrival";
  EXPECT_FALSE(noonROBToday(*a, "2026-05-08"));
}

// Starts from a single entry at 12:00 with 800 t of VLSFO and a burn of 30 a day, seen at 20:00.
class FuelEstimate : public FuelLog {
 protected:
  void SetUp() override {
    FuelLog::SetUp();
    setClock(at("2026-05-08T20:00:00Z"));
    log() = {
        day("2026-05-08T12:00:00Z", {{"me", {{"vlsfo", 30}}}}, {{"vlsfo", 800}, {"lo", 3900}})};
  }
};

TEST_F(FuelEstimate, CarriesTheEntryAtItsBurn) {
  // Six hours at 30 a day use 7.5, which leaves 792.5 of 800. Lube oil has no burn here and keeps
  // its figure.
  FuelEst e = fuelEstimate(*a, at("2026-05-08T18:00:00Z"));
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.rob, (GradeT{{"lo", 3900}, {"vlsfo", 792.5}}));
  EXPECT_EQ(e.hours, 6);
  EXPECT_EQ(e.src, "eng");
  EXPECT_EQ(e.txt, "C/E entry 08 May 12:00");
  EXPECT_EQ(e.burn, (GradeT{{"vlsfo", 30}}));

  // Five hours ahead: carried only to now (8 h).
  e = fuelEstimate(*a, at("2026-05-09T01:00:00Z"));
  EXPECT_EQ(e.hours, 8);
  EXPECT_EQ(e.rob["vlsfo"], 790);

  // Six hours would use 7.5 of the 5 left; the result stops at zero instead of going negative.
  log()[0].rob["vlsfo"] = 5;
  EXPECT_EQ(fuelEstimate(*a, at("2026-05-08T18:00:00Z")).rob["vlsfo"], 0);
  log().clear();
  EXPECT_FALSE(fuelEstimate(*a, at("2026-05-08T18:00:00Z")).ok);
}

TEST_F(FuelEstimate, AReportMoreThanHalfAnHourNewerTakesOver) {
  // At 20 minutes newer the report still loses to the engine entry; at 31 minutes it wins.
  noon("2026-05-08T12:20:00Z", {{"rob_vlsfo", "850"}});
  EXPECT_EQ(fuelEstimate(*a, at("2026-05-08T18:00:00Z")).src, "eng");
  reportsOf(*a).reports[0].when = at("2026-05-08T12:31:00Z");
  // A field that is no number must be left out of the base without spoiling the rest. The entry's
  // lube oil is not mixed in either.
  reportsOf(*a).reports[0].fields["rob_fw"] = "bad";
  const FuelEst e = fuelEstimate(*a, at("2026-05-08T18:00:00Z"));
  EXPECT_EQ(e.src, "report");
  EXPECT_EQ(e.txt, "noon report 08 May 12:31");
  EXPECT_EQ(e.base, (GradeT{{"vlsfo", 850}}));
  EXPECT_EQ(e.at, at("2026-05-08T12:31:00Z"));
}

TEST_F(FuelEstimate, ASoundingRoundCountsWithinThirtyHours) {
  // Moves the entry back so that the round is the newer source in both halves, and only the
  // round's age decides.
  log()[0].when = at("2026-05-06T12:00:00Z");
  SoundRound r{.id = "r", .tz = 240, .when = at("2026-05-07T11:00:00Z")};
  // The decimal comma is read, 812,5 as 812.5, and a grade with an empty figure is left out.
  r.totals = {GradeTotal{.grade = "vlsfo", .rob = "812,5"}, GradeTotal{.grade = "lo", .rob = ""}};
  engOf(*a).Rounds = {r};
  const Time t = at("2026-05-08T18:00:00Z");  // 31 h after the round
  EXPECT_EQ(fuelEstimate(*a, t).src, "eng");
  engOf(*a).Rounds[0].when = at("2026-05-07T13:00:00Z");  // 29 h
  const FuelEst e = fuelEstimate(*a, t);
  EXPECT_EQ(e.src, "sound");
  // The label is in the round's own zone: 13:00 UTC plus 240 minutes is 17:00.
  EXPECT_EQ(e.txt, "tank soundings 07 May 17:00");
  EXPECT_EQ(e.base, (GradeT{{"vlsfo", 812.5}}));
}

TEST_F(FuelEstimate, BurnOfTheLastThreeEntries) {
  const Time t = at("2026-05-08T12:00:00Z");
  // The entry of 5 May is the fourth back and the 13:00 one lies beyond 12:30, so neither may
  // affect the burn.
  log() = {day("2026-05-05T12:00:00Z", {{"me", {{"vlsfo", 50}}}}),
           day("2026-05-06T12:00:00Z", {{"me", {{"vlsfo", 28}}}}, {}, 72),
           day("2026-05-07T12:00:00Z", {{"me", {{"vlsfo", 26}}}, {"ae", {{"vlsfo", 6}}}}),
           day("2026-05-08T12:00:00Z", {{"me", {{"vlsfo", 30}}}}),
           day("2026-05-08T13:00:00Z", {{"me", {{"vlsfo", 99}}}})};  // after t + 30 min
  auto [burn, shares] = fuelBurn(*a, t);
  EXPECT_DOUBLE_EQ(burn["vlsfo"], 30);
  EXPECT_DOUBLE_EQ(shares["me"]["vlsfo"], 1);  // the newest entry with the grade
  // The boiler room's newest figure for this grade is a day older: 6 of that day's 32. Shares come
  // from different days, so they need not add up to 1.
  EXPECT_DOUBLE_EQ(shares["ae"]["vlsfo"], 6.0 / 32);

  log() = {day("2026-05-02T11:00:00Z", {{"me", {{"vlsfo", 90}}}}),  // 6 days old
           day("2026-05-07T12:00:00Z", {{"me", {{"vlsfo", 30}}}})};
  EXPECT_DOUBLE_EQ(fuelBurn(*a, t).first["vlsfo"], 30);
  log().clear();
  EXPECT_TRUE(fuelBurn(*a, t).first.empty());
}

TEST(FuelEstSplit, SplitsByTheSharesAndCarriesAtTheBurn) {
  FuelEst e{.burn = {{"vlsfo", 30}, {"mgo", 0}, {"lo", 20}},
            .byCons = {{"me", {{"vlsfo", 0.85}, {"hfo", 0.55}}},
                       {"ae", {{"vlsfo", 0.1}}},
                       {"blr", {{"vlsfo", 0.05}}},
                       {"oth", {{"hfo", 0.45}}}}};
  // Ten tonnes at shares of 0.85, 0.1 and 0.05, each rounded to a tenth.
  EXPECT_EQ(e.split({{"vlsfo", 10}}),
            (ConsT{{"ae", {{"vlsfo", 1.0}}}, {"blr", {{"vlsfo", 0.5}}}, {"me", {{"vlsfo", 8.5}}}}));
  // Grades without shares go whole to a default consumer, LNG to "me" and MGO to "oth", rounded as
  // well (2.345 to 2.3). Zero and negative amounts yield nothing.
  EXPECT_EQ(e.split({{"mgo", 3}, {"lng", 2.345}, {"hfo", 0}, {"vlsfo", -1}}),
            (ConsT{{"me", {{"lng", 2.3}}}, {"oth", {{"mgo", 3.0}}}}));
  // "oth" with a share of its own takes the rest (0.4, not its rounded share 0.5).
  EXPECT_EQ(e.split({{"hfo", 1}}), (ConsT{{"me", {{"hfo", 0.6}}}, {"oth", {{"hfo", 0.4}}}}));

  const Time t0 = at("2026-05-08T06:00:00Z");
  // A quarter of a day at 30 gives 7.5. The zero burn and the lube oil are left out of the result.
  EXPECT_EQ(e.consSince(t0, t0.add(std::chrono::hours(6))), (GradeT{{"vlsfo", 7.5}}));
  EXPECT_TRUE(e.consSince(t0, t0).empty());
}

TEST_F(FuelLog, HoursEstimate) {
  setClock(at("2026-05-08T15:00:00Z"));
  const Time today = todayShip(*a);
  EngMachine dg{.id = "dg", .group = "dg", .hours = 10000, .date = "2026-05-05"};
  // Three days since the reading at 12 hours a day add 36.
  auto e = hoursEstimate(*a, today, 12, dg);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->hours, 10036);
  EXPECT_EQ(e->src, "avg");
  EXPECT_FALSE(hoursEstimate(*a, today, 0, dg));
  // A reading dated today leaves no day to add, and a date in another form or an empty one cannot
  // be counted from.
  for (const char* d : {"2026-05-08", "08.05.2026", ""}) {
    dg.date = d;
    EXPECT_FALSE(hoursEstimate(*a, today, 12, dg)) << d;
  }

  EngMachine me{.id = "me", .group = "me", .hours = 10000, .date = "2026-05-07"};
  e = hoursEstimate(*a, today, 20, me);  // no noon report after the reading: by the rate
  ASSERT_TRUE(e);
  EXPECT_EQ(e->hours, 10020);
  EXPECT_EQ(e->src, "avg");
  reportsOf(*a).reports.push_back(
      {.id = "d", .type = "departure", .when = at("2026-05-06T10:00:00Z")});
  noon("2026-05-07T12:00:00Z", {{"steam", "24"}});  // before the cut: not counted
  noon("2026-05-08T12:00:00Z", {{"steam", "24"}});
  e = hoursEstimate(*a, today, 20, me);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->hours, 10027);  // 24 steamed and 3 h at sea since
  EXPECT_EQ(e->src, "noon");
  // Without steaming hours the noon report counts from the cut.
  reportsOf(*a).reports.back().fields.clear();
  // The cut is the midnight after the reading's date: 12 h from there to the noon report and 3 h
  // more to the clock.
  EXPECT_EQ(hoursEstimate(*a, today, 20, me)->hours, 10015);
}

}  // namespace
}  // namespace brinmar
