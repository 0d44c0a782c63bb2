/*
 * Checks the demo engine room from the outside: the generated tables and readings directly, then a
 * whole seeding through seedEngine. The seeding tests set the clock, seed, and read the result
 * back from the app's state. They work out masses, bunker figures and job dates again with the
 * program's own calculations, so a seed that disagrees with those fails here. The chosen times lie
 * near midnight or a month's edge, where the zones of the rounds, the bunkering and the ship's
 * books give different dates.
 */
#include "engine/eng_demo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/demo.h"
#include "core/numbers.h"
#include "core/store.h"
#include "core/test_app.h"
#include "engine/eng_fuel.h"
#include "engine/eng_orb.h"
#include "engine/eng_pms.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using ::testing::HasSubstr;

// The expected row count is the number of whole steps plus the row at 0: 1450 / 20 is 72.5, so 73
// rows end at 1440, while 1200 / 20 is 60 and gives 61 rows that reach the height itself. Only the
// latter kind can hold the full capacity in its last trim-0 value.
TEST(DemoCal, TablesEndAtTheLastWholeStepAndReachTheCapacityOnlyAtTheFullHeight) {
  struct Case {
    bool trims;
    double cap, height, step, factor;
    size_t rows;
    double last;
  };
  for (const Case& c : std::initializer_list<Case>{{true, 520, 1450, 20, 18, 73, 1440},
                                                   {true, 360, 1200, 20, 12, 61, 1200},
                                                   {false, 48, 600, 10, 0, 61, 600},
                                                   {true, 120, 900, 20, 8, 46, 900},
                                                   {false, 18, 400, 10, 0, 41, 400},
                                                   {false, 14, 350, 10, 0, 36, 350}}) {
    const CalTable t = demoCal(c.trims, c.cap, c.height, c.step, c.factor);
    ASSERT_EQ(t.rows.size(), c.rows) << c.cap;
    EXPECT_EQ(t.rows.back().h, c.last) << c.cap;
    EXPECT_EQ(t.trims, c.trims ? std::vector<double>({-1, 0, 1, 2, 3}) : std::vector<double>{});
    const size_t zero = c.trims ? 1 : 0;  // the trim-0 column
    EXPECT_EQ(t.rows.front().v[zero], 0) << c.cap;
    if (c.last == c.height) EXPECT_EQ(t.rows.back().v[zero], c.cap) << c.cap;
  }
  const CalTable t = demoCal(true, 520, 1450, 20, 18);
  EXPECT_LT(t.rows.back().v[1], 520);   // trim 0 at 1440 cm
  EXPECT_EQ(t.rows.back().v[0], 520);   // trim -1 reads 1458 cm, cut to the full height
  EXPECT_NEAR(t.rows[2].v[1], 32 * 520 / 1442.0, 0.0005);  // 40 cm, where the two pieces meet
}

// Goes the way back from the reading to the mass: ullage to level, level to volume, volume to 15
// °C, then the density in air.
TEST(DemoReading, TheReadingGivesTheMassToWithinHalfACentimetre) {
  FuelTank t{.grade = "vlsfo", .capacity = 520, .method = "ullage", .refHeight = 1480,
             .cal = demoCal(true, 520, 1450, 20, 18)};
  const double r = demoReading(t, 450, 0.45, 37.5, 0.9384);
  // Halves are exact in a double, so the remainder can be compared with 0 without a tolerance.
  EXPECT_EQ(std::fmod(r * 2, 1), 0);  // to 0.5 cm
  std::vector<std::string> warn;
  const double level = 1480 - r;
  const double mass = *t.cal.Volume(level, 0.45, warn) * vcf54B(938.4, 37.5) * (0.9384 - 0.0011);
  // The tank holds about 0.36 m³ per cm, so half a centimetre is 0.18 m³ or some 0.17 t, which the
  // 0.2 t leaves room for.
  EXPECT_NEAR(mass, 450, 0.2);
  t.method = "sounding";
  EXPECT_EQ(demoReading(t, 450, 0.45, 37.5, 938.4), level);  // kg/m³ reads as kg/l
}

class EngDemo : public FreshAppTest {
 protected:
  // An unknown id is recorded as a failure, and the first round is returned so that the caller
  // still has a valid reference; the test then runs on.
  const SoundRound& round(const std::string& id) {
    for (const SoundRound& r : engOf(*a).Rounds)
      if (r.id == id) return r;
    ADD_FAILURE() << id;
    return engOf(*a).Rounds.front();
  }
  // The clock has to be set before now() is read for the seeding. With tz 0 the rounds that follow
  // the profile's zone are dated in UTC. The assertion leaves only this helper, not the calling
  // test.
  void seedAt(const char* rfc) {
    setClock(*parseRFC3339(rfc));
    a->profile.tz = 0;
    ASSERT_TRUE(seedEngine(*a, now()));
  }
};

// The order of the tanks and of the rounds, newest first, is part of what is checked; the masses
// come from the seeded readings by way of the tables, hence the 0.1 t tolerance.
TEST_F(EngDemo, RoundsComeBackAtThePlannedMassesAndTheCheckIsShort) {
  seedAt("2026-05-08T06:00:00Z");
  std::vector<std::string> ids;
  for (const FuelTank& t : engOf(*a).Tanks) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"tk-fo2p", "tk-fo2s", "tk-fo3c", "tk-fosett",
                                           "tk-foserv", "tk-mgost", "tk-mgoserv", "tk-losys"}));
  ids.clear();
  for (const SoundRound& r : engOf(*a).Rounds) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"snd-today", "snd-rb-after", "snd-rb-before"}));

  struct Plan {
    const char *round, *tank;
    double mass;
  };
  for (const Plan& p : std::initializer_list<Plan>{{"snd-rb-before", "tk-fo2p", 275},
                                                   {"snd-rb-before", "tk-fo3c", 42.2},
                                                   {"snd-rb-after", "tk-fo2s", 448},
                                                   {"snd-rb-after", "tk-fo3c", 300},
                                                   {"snd-today", "tk-fosett", 38.5},
                                                   {"snd-today", "tk-mgoserv", 11.2},
                                                   {"snd-today", "tk-losys", 3.47}}) {
    const SoundRound& r = round(p.round);
    const auto l = std::find_if(r.lines.begin(), r.lines.end(),
                                [&](const SoundLine& x) { return x.tank == p.tank; });
    ASSERT_NE(l, r.lines.end()) << p.round << " " << p.tank;
    EXPECT_TRUE(l->ok) << p.tank;
    EXPECT_NEAR(l->mass, p.mass, 0.1) << p.round << " " << p.tank;
  }
  // The after line of tk-fo3c has no density: the bunker report's BDN gives it.
  const SoundLine& fo3c = round("snd-rb-after").lines[2];
  // An empty dens with a filled densUsed shows that the value was looked up and not entered.
  EXPECT_FALSE(fo3c.dens);
  EXPECT_EQ(fo3c.densUsed, 0.9398);
  EXPECT_EQ(round("snd-today").lines.size(), 8u);
  EXPECT_EQ(round("snd-rb-before").by, "Andriy Kovalenko, 3rd Engineer");
  EXPECT_EQ(round("snd-rb-before").saved, round("snd-rb-before").when.add(std::chrono::minutes(40)));

  ASSERT_EQ(reportsOf(*a).reports.size(), 1u);
  const Report& rep = reportsOf(*a).reports[0];
  EXPECT_EQ(rep.type, "bunker");
  EXPECT_EQ(rep.fields.at("qty"), "630");
  EXPECT_EQ(rep.fields.at("date"), "2026-04-24");
  EXPECT_THAT(rep.fields.at("supplier"), HasSubstr(" / "));

  ASSERT_EQ(engOf(*a).Bunkers.size(), 1u);
  const BunkerCheck& c = engOf(*a).Bunkers[0];
  EXPECT_EQ(c.id, "bc-rb");
  const BunkerCalc f = bunkerCalc(*a, c);
  EXPECT_EQ(f.tanks.size(), 3u);
  EXPECT_TRUE(f.warn.empty());
  // Against the 630 t of the report the tanks took about 4.2 t less. The flag `over` is expected
  // here together with a negative diff, so it does not stand for a surplus.
  EXPECT_NEAR(f.shipQty, 625.8, 0.3);
  EXPECT_TRUE(f.over);
  EXPECT_LT(f.diff, 0);
  EXPECT_THAT(f.protest, HasSubstr("a shortfall"));
  EXPECT_THAT(f.protest, HasSubstr("Capt. "));

  // Each of the six saves must have left a readable file, not only the state in memory.
  for (const char* file : {"reports.json", "tanks.json", "soundings.json", "bunkercheck.json",
                           "orb.json", "machinery.json"})
    EXPECT_TRUE(readFile(dataDir() + "/" + file)) << file;
}

TEST_F(EngDemo, TheBookAndTheMachineryFollowTheirOwnZonesNearMidnight) {
  // 22:30 UTC: the next day at UTC+02:00 and UTC+06:00, the first of June at UTC+06:00.
  seedAt("2026-05-31T22:30:00Z");
  EXPECT_EQ(round("snd-today").date, "2026-05-31");
  // At UTC+02:00 it is already 1 June, and 14 days earlier is 18 May; counted from the UTC date it
  // would be 17 May.
  EXPECT_EQ(round("snd-rb-before").date, "2026-05-18");
  EXPECT_EQ(round("snd-rb-after").tz, 120);

  const ORBBook& b = engOf(*a).ORB;
  ASSERT_EQ(b.tanks.size(), 4u);
  EXPECT_EQ(b.openDate, "2026-05-01");
  EXPECT_EQ(b.officer, "Janis OZOLS");
  ASSERT_EQ(b.entries.size(), 12u);
  EXPECT_EQ(b.entries[0].id, "orb-01");
  EXPECT_EQ(b.entries[0].date, "2026-05-03");
  EXPECT_EQ(b.entries[11].id, "orb-12");
  EXPECT_EQ(b.entries[1].officer, "Andriy KOVALENKO");
  EXPECT_EQ(b.entries[1].rank, "3rd Engineer");
  EXPECT_EQ(b.entries[0].f.at("q:orb-sludge"), "3.25");
  const ORBEntry& h = b.entries[4];
  EXPECT_EQ(h.op, "h");
  EXPECT_EQ(h.date, "2026-05-18");
  const BunkerCalc f = bunkerCalc(*a, engOf(*a).Bunkers[0]);
  // The bunkering entry must repeat the check's tanks in the same order: name, quantity received
  // and quantity after, formatted by engQ in the same way. A change to the seeded soundings
  // therefore has to reach both.
  for (size_t i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(h.f.at("t" + n), f.tanks[i].name);
    EXPECT_EQ(h.f.at("q" + n), engQ(1, f.tanks[i].recv));
    EXPECT_EQ(h.f.at("c" + n), engQ(1, f.tanks[i].after));
  }
  // The log carries warnings on its entries; no entry may have one that starts with either of
  // these two prefixes, while other warnings do not fail the test.
  const auto [log, state] = b.log();
  for (const ORBEntry& e : log) EXPECT_EQ(std::count_if(e.warn.begin(), e.warn.end(), [](const std::string& w) {
                                            return w.starts_with("negTank") || w.starts_with("overTank");
                                          }),
                                          0)
                                << e.id;

  const MachBook& m = engOf(*a).Mach;
  ASSERT_EQ(m.machines.size(), 10u);
  for (const EngMachine& x : m.machines) EXPECT_EQ(x.date, "2026-05-31") << x.id;
  EXPECT_EQ(m.machines[0].hours, 48712);
  EXPECT_EQ(m.readings.size(), 30u);
  ASSERT_EQ(m.jobs.size(), 17u);
  EXPECT_EQ(m.jobs[1].lastDate, "2024-07-18");
  EXPECT_EQ(m.jobs[2].lastDate, "2026-05-04");  // today − 28 at UTC+06:00
  EXPECT_EQ(m.jobs[16].id, "j-17");
  EXPECT_EQ(m.jobs[16].machine, "");
  EXPECT_EQ(m.jobs[16].component, "Emergency Generator");
  EXPECT_EQ(m.jobs[15].everyH, 8000);
  EXPECT_EQ(m.jobs[15].everyM, 24);
  // Jobs with a history are few, and the list fixes both which they are and their order.
  std::vector<std::string> done;
  for (const MaintJob& j : m.jobs)
    if (!j.history.empty()) done.push_back(j.id);
  EXPECT_EQ(done, (std::vector<std::string>{"j-04", "j-08", "j-13"}));
  EXPECT_EQ(m.jobs[12].history[0].note, "Bowl disc stack cleaned, O-rings renewed");
  EXPECT_EQ(m.jobs[12].history[0].by, "Andriy Kovalenko");
}

// The completions agree with the counter readings, and a due date lies before today only for an
// overdue job, on any day of the month.
TEST_F(EngDemo, CompletionsAgreeWithTheCountersAndDueDatesLieAhead) {
  // Each pass seeds over the state of the one before. The last time is already 29 December at
  // UTC+06:00.
  for (const char* at : {"2026-06-01T06:00:00Z", "2026-12-16T06:00:00Z", "2026-12-28T20:00:00Z"}) {
    SCOPED_TRACE(at);
    seedAt(at);
    const MachBook& b = engOf(*a).Mach;
    for (const MaintJob& j : b.jobs) {
      const EngMachine* m = b.machine(j.machine);
      // Only a completion on or after the day of the reading can be compared: its hours must then
      // be no lower than the counter's. Jobs without hours or without a machine are passed over.
      if (!j.lastH || !m || j.lastDate < m->date) continue;
      EXPECT_GE(*j.lastH, m->hours) << j.id << " done " << j.lastDate << " after the reading of "
                                    << m->date;
    }
    // The 360 minutes are UTC+06:00. Dates as year, month and day sort as text in calendar order,
    // so a plain string comparison finds those already past.
    const std::string today = ymd(now(), 360);
    for (const MaintView& v : jobViews(b, now()))
      if (!v.st.nextDate.empty() && v.st.nextDate < today)
        EXPECT_EQ(v.st.status, "overdue") << v.job.id << " due " << v.st.nextDate;
  }
}

}  // namespace
}  // namespace brinmar
