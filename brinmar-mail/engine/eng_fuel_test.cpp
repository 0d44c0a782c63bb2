/*
 * Pins the fuel engine to literal expected figures: calibration tables and their import from
 * spreadsheet rows, the correction of volumes to 15 °C, the sounding round, and the bunker check
 * with its note of protest. The table and import tests work on plain values. RoundTest adds a
 * blank App holding one tank, since calcRound, lastBDN and bunkerCalc read the engine state, and
 * BunkerTest replaces that setup with a vessel profile and two stored rounds. Several results are
 * compared as dumped JSON, which fixes member order, omitted members and number formatting along
 * with the values.
 */
#include "engine/eng_fuel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/state.h"
#include "engine/eng_upload.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

// Runs normalize() before returning, so a test sees the sorted and repaired table, not the rows as
// it listed them.
CalTable table(std::vector<double> trims, std::vector<CalRow> rows) {
  CalTable t;
  t.trims = std::move(trims);
  t.rows = std::move(rows);
  t.normalize();
  return t;
}

TEST(CalTable, NormalizeSortsTrimsAndRowsAndKeepsTheLaterOfEqualLevels) {
  // The value columns move with their trims: {30, 10, 20} under trims {1, -1, 0} becomes {10, 20,
  // 30} under {-1, 0, 1}. Level 50 is listed twice and the second set of sixes must win.
  CalTable t = table({1, -1, 0}, {{50, {5, 5, 5}}, {10, {30, 10, 20}}, {50, {6, 6, 6}}, {60, {1}}});
  EXPECT_THAT(t.trims, ElementsAre(-1, 0, 1));
  ASSERT_EQ(t.rows.size(), 2u);  // the short row is dropped
  EXPECT_THAT(t.rows[0].v, ElementsAre(10, 20, 30));
  EXPECT_EQ(t.rows[1].h, 50);
  EXPECT_THAT(t.rows[1].v, ElementsAre(6, 6, 6));

  t = table({0}, {{0, {1, 2}}});  // one trim is no trim; extra values go
  EXPECT_TRUE(t.trims.empty());
  EXPECT_THAT(t.rows[0].v, ElementsAre(1));
  // The kind is matched with its case: a capitalised word is not recognised and falls back to
  // soundings.
  t.kind = "Ullage";
  t.normalize();
  EXPECT_EQ(t.kind, "sounding");
}

TEST(CalTable, VolumeIsLinearInLevelAndTrimAndClamped) {
  const CalTable t = table({-1, 0, 1, 2}, {{20, {4, 4.8, 5.6, 6}}, {40, {8, 9.6, 11.2, 12}}});
  struct Case {
    double level, trim;
    double want;
    std::vector<std::string> warn;
  };
  // Level 25 lies a quarter of the way from 20 to 40, so at trim 0 the volume is 4.8 + 0.25 × (9.6
  // − 4.8) = 6.0. Outside the table the nearest row or column is used and a warning added: trim 3
  // reads the +2 column. A value exactly on the edge gives no warning, and with both limits passed
  // the trim warning comes before the level one.
  const Case cases[] = {
      {25, 0, 6.0, {}},
      {20, 0.5, 5.2, {}},  // the mean of the 0 and +1 columns
      {20, 3, 6, {"trimHigh"}},
      {20, 2, 6, {}},
      {40, -1.5, 8, {"trimLow"}},
      {10, 0, 4.8, {"below"}},
      {20, 0, 4.8, {}},  // exactly the first row
      {50, 5, 12, {"trimHigh", "above"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warn;
    const auto v = t.Volume(c.level, c.trim, warn);
    ASSERT_TRUE(v);
    EXPECT_NEAR(*v, c.want, 1e-12) << c.level << " " << c.trim;
    EXPECT_EQ(warn, c.warn) << c.level << " " << c.trim;
  }
  std::vector<std::string> warn;
  // A table without rows yields no volume at all, which callers can tell apart from an empty tank.
  EXPECT_FALSE(CalTable{}.Volume(1, 0, warn));
}

TEST(CalFromRows, ReadsHeadingsUnitsAndTrims) {
  auto r = CalFromRows(Rows{{"Level (mm)", "Volume (l)"}, {"100", "1500"}, {"200", "3100"}}, "");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->second.unit, "mm");
  EXPECT_TRUE(r->second.volLitre);
  ASSERT_EQ(r->first.rows.size(), 2u);
  // Levels are kept in cm and volumes in m³, whatever the headings use: 100 mm is stored as 10 and
  // 1500 l as 1.5. A single volume column needs no trim heading.
  EXPECT_EQ(r->first.rows[0].h, 10);
  EXPECT_THAT(r->first.rows[0].v, ElementsAre(1.5));
  EXPECT_THAT(r->first.rows[1].v, ElementsAre(3.1));

  r = CalFromRows(Rows{{"Sounding (cm)", "Trim -1.0 m", "E.K.", "Trim 50 cm"},
                       {"0", "1", "2", "3"},
                       {"10", "2", "", "4"},  // a missing middle value
                       {"20", "3", "4", "5"},
                       {},
                       {"end of table"}},
                  "");
  ASSERT_TRUE(r) << r.error().text();
  // "E.K." counts as trim 0, and a trim given in centimetres is brought to metres, so 50 cm is
  // 0.5.
  EXPECT_THAT(r->first.trims, ElementsAre(-1, 0, 0.5));
  EXPECT_EQ(r->second.rows, 2);
  // The row with the gap and the closing text row are counted as skipped; the empty row between
  // them is not.
  EXPECT_EQ(r->second.skipped, 2);
  EXPECT_EQ(r->second.unit, "cm");
  EXPECT_EQ(r->second.kind, "sounding");

  // Cyrillic headings: the word boundaries hold between Cyrillic letters too.
  r = CalFromRows(Rows{{"Уровень, м", "Объём, л"}, {"1", "1000"}, {"2", "2000"}}, "");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->second.unit, "m");
  EXPECT_TRUE(r->second.volLitre);
  EXPECT_EQ(r->first.rows[1].h, 200);
  EXPECT_THAT(r->first.rows[1].v, ElementsAre(2));
  // No level unit is recognised here, so centimetres are assumed, and the cubic metres of the
  // second heading must not be mistaken for a level in metres.
  r = CalFromRows(Rows{{"Объём", "м3"}, {"1", "1"}, {"2", "2"}}, "");  // "м" inside a word
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.unit, "cm");
  EXPECT_FALSE(r->second.volLitre);

  r = CalFromRows(Rows{{"Ullage, cm", "m3"}, {"0", "9"}, {"5", "8"}}, "mm");  // unit given
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first.kind, "ullage");
  EXPECT_EQ(r->second.unit, "mm");
  // The given unit replaces only the "cm" of the heading: 5 is read as millimetres and stored as
  // 0.5 cm, while the kind still comes from the heading.
  EXPECT_EQ(r->first.rows[1].h, 0.5);
}

TEST(CalFromRows, RefusesTablesItCannotRead) {
  struct Case {
    Rows rows;
    std::string code, detail;
  };
  // In the first table the data has four columns and the headings three, so the error names column
  // 4. "Trim 1" and "Trim 1.0" differ as text but are the same number, hence "dup". The last table
  // has two rows of equal level, which merge into one and leave fewer than the two a table needs.
  const Case cases[] = {
      {{{"Sounding", "Trim -1", "Trim 0"}, {"0", "1", "2", "3"}, {"1", "1", "2", "3"}},
       "cal_trims",
       "4"},
      {{{"h", "Trim 1", "Trim 1.0"}, {"0", "1", "2"}, {"1", "1", "2"}}, "cal_trims", "dup"},
      {{{"h", "v"}, {"0", "1"}}, "cal_nodata", ""},
      {{{"h", "v"}, {"a", "b"}}, "cal_nodata", ""},
      {{{"0", "1"}, {"0", "2"}}, "cal_nodata", ""},  // one row after repair
  };
  for (const Case& c : cases) {
    auto r = CalFromRows(c.rows, "");
    ASSERT_FALSE(r) << c.code;
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().detail, c.detail);
  }
}

TEST(CalTemplate, ReadsBackInBothLanguages) {
  const std::string ru = calTemplateCSV("ru"), en = calTemplateCSV("en");
  // The file opens with the UTF-8 byte order mark, ahead of the first heading. Reading the text
  // back below shows that the mark does not spoil that heading.
  EXPECT_TRUE(
      ru.starts_with("\xEF\xBB\xBF"
                     "Sounding (cm);Trim -1.0 m;Trim +0.0 m;Trim +1.0 m;"
                     "Trim +2.0 m\r\n0;2,88;0,00;0,00;0,00\r\n"));
  EXPECT_TRUE(
      en.starts_with("\xEF\xBB\xBF"
                     "Sounding (cm),Trim -1.0 m,Trim +0.0 m,Trim +1.0 m,"
                     "Trim +2.0 m\r\n0,2.88,0.00,0.00,0.00\r\n"));
  EXPECT_TRUE(en.ends_with("\r\n300,72.00,72.00,69.12,66.24\r\n"));
  for (const std::string* csv : {&ru, &en}) {
    auto rows = engReadTable("Tank_calibration_template.csv", *csv);
    ASSERT_TRUE(rows);
    // One heading row and 16 data rows. The JSON further down reports the 16 and leaves out
    // volLitre because it is false, yet it keeps a skipped count of 0.
    EXPECT_EQ(rows->size(), 17u);
    auto r = CalFromRows(*rows, "");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(
        Json(r->second).dump(),
        R"({"rows":16,"kind":"sounding","unit":"cm","trims":[-1.0,0.0,1.0,2.0],"skipped":0})");
  }
}

TEST(Table54B, BandsAndCorrectionFactors) {
  struct Case {
    double rho, temp;
    const char* band;
    double vcf;
  };
  // Worked by hand from alpha = K0/rho² + K1/rho, VCF = exp(-a·dt·(1 + 0.8·a·dt)).
  const Case cases[] = {
      {991, 40, "fuel", 0.9829},       {991, 15, "fuel", 1},     {700, 15, "gasoline", 1},
      {780, 20, "transition", 0.9948}, {800, 25, "jet", 0.9907}, {700, 30, "gasoline", 0.9799},
      {1100, 40, "out", 0.985},        {600, 15, "out", 1},      {838.5, 15, "fuel", 1},
      {991, 0, "fuel", 1.0102},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alpha54B(c.rho).first, c.band) << c.rho;
    EXPECT_EQ(vcf54B(c.rho, c.temp), c.vcf) << c.rho << " " << c.temp;
  }
  // Comparisons with NaN are false, so it is not reported as "out"; this fixes the band it gets
  // instead.
  EXPECT_EQ(alpha54B(std::nan("")).first, "gasoline");
}

// Gives a test an App with one hfo tank of 60 m³ whose table is linear, 0.5 m³ per cm, so that
// expected volumes can be checked in the head.
class RoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FuelTank t{.id = "t1", .name = "HFO 1P", .grade = "hfo", .capacity = 60};
    t.cal.rows = {{0, {0}}, {100, {50}}};
    engOf(a).Tanks = {t};
  }
  SoundLine line(std::string tank, std::optional<double> reading, std::optional<double> temp,
                 std::optional<double> dens) {
    SoundLine l{.tank = tank};
    l.reading = reading;
    l.temp = temp;
    l.dens = dens;
    return l;
  }
  // Members are initialised in the order of declaration, so the owner has to stand before the
  // reference bound to it.
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
};

TEST_F(RoundTest, WorksOutTheExampleLine) {
  // The density may be typed in t/m³ or kg/m³; both runs must end at densUsed 0.991, while "dens"
  // keeps what was typed.
  for (double dens : {0.9910, 991.0}) {
    SoundRound r{.date = "2026-03-10", .time = "0800", .lines = {line("t1", 50, 40, dens)}};
    calcRound(a, r);
    const SoundLine& l = r.lines[0];
    // The chain is 50 cm → 25 m³, × 0.9829 = 24.573 at 15 °C, × (0.991 − 0.0011) = 24.325 t in air
    // and × 0.991 = 24.352 t in vacuo. The mass follows from the rounded 24.573; the unrounded
    // 24.5725 would give 24.324. The fill is 25 of 60, or 41.7 %.
    EXPECT_EQ(Json(l).dump(),
              R"({"tank":"t1","reading":50.0,"temp":40.0,"dens":)" + Json(dens).dump() +
                  R"(,"name":"HFO 1P","grade":"hfo","densUsed":0.991,"densSrc":"manual",)"
                  R"("level":50.0,"vObs":25.0,"vcf":0.9829,"v15":24.573,"mass":24.325,)"
                  R"("massVac":24.352,"pct":41.7,"band":"fuel","ok":true})");
    EXPECT_EQ(r.when, *parseRFC3339("2026-03-10T08:00:00Z"));
  }
}

TEST_F(RoundTest, LineWarningsStopWhereTheyArise) {
  FuelTank& t = engOf(a).Tanks[0];
  t.method = "ullage";
  t.refHeight = 300;
  // An ullage is turned into a level by subtracting it from the reference height: 300 − 100 = 200
  // cm, at 0.5 m³ per cm 100 m³.
  t.cal.rows = {{0, {0}}, {300, {150}}};
  struct Case {
    double ref, reading;
    std::optional<double> temp;
    double vObs;
    std::vector<std::string> warn;
  };
  // A missing reference height, a reading beyond it and a negative reading end the line before any
  // volume, so vObs stays 0. A missing or unlikely temperature comes later and leaves the observed
  // 100 m³ in place.
  const Case cases[] = {
      {300, 100, 15, 100, {}},  // looks up 200 cm
      {0, 100, 15, 0, {"needRef"}},
      {300, 300.5, 15, 0, {"overRef"}},
      {300, -1, 15, 0, {"negReading"}},
      {300, 100, std::nullopt, 100, {"overCap", "noTemp"}},
      {300, 100, 200, 100, {"tempRange"}},
  };
  for (const Case& c : cases) {
    t.refHeight = c.ref;
    // Capacity 0 turns the overfill check off. Only the case without a temperature sets 60, so its
    // 100 m³ raises "overCap" ahead of "noTemp".
    t.capacity = c.temp ? 0 : 60;
    SoundRound r{.lines = {line("t1", c.reading, c.temp, 0.85), line("gone", 1, 15, 0.9)}};
    calcRound(a, r);
    EXPECT_EQ(r.lines[0].vObs, c.vObs) << c.ref << " " << c.reading;
    EXPECT_EQ(r.lines[0].warn, c.warn) << c.ref << " " << c.reading;
    EXPECT_EQ(r.lines[1].warn, std::vector<std::string>{"noTank"});
  }
  SoundRound r{.lines = {line("t1", 100, 15, std::nullopt)}};
  calcRound(a, r);
  EXPECT_EQ(r.lines[0].warn, std::vector<std::string>{"noDens"});
  EXPECT_FALSE(r.lines[0].ok);
}

TEST_F(RoundTest, TrimAndGradeTotals) {
  engOf(a).Tanks.push_back(engOf(a).Tanks[0]);
  engOf(a).Tanks[1].id = "t2";
  FuelTank lo{.id = "l1", .name = "LO", .grade = "lo"};
  lo.cal.rows = {{0, {0}}, {10, {10}}};
  engOf(a).Tanks.push_back(lo);
  engOf(a).Tanks.push_back(lo);
  engOf(a).Tanks.back().id = "l2";
  SoundRound r{.draftF = 8.0,
               .draftA = 9.2,
               .lines = {line("t1", 50, 15, 0.9), line("t2", 20, 15, 0.9),
                         line("l1", 1.234, 15, 0.9), line("l2", 2.345, 15, 0.9)}};
  calcRound(a, r);
  // EXPECT_EQ compares exactly, and 9.2 − 8.0 in doubles is not quite 1.2, so the trim (aft minus
  // forward) has to be rounded. A typed trim then takes precedence over the drafts.
  EXPECT_EQ(r.trimUsed, 1.2);
  r.trim = 0.8;
  calcRound(a, r);
  EXPECT_EQ(r.trimUsed, 0.8);
  ASSERT_EQ(r.totals.size(), 2u);
  EXPECT_EQ(Json(r.totals[0]).dump(),
            R"({"grade":"hfo","tanks":2,"vObs":35.0,"v15":35.0,"mass":31.462,"massVac":31.5,)"
            R"("rob":"31.5","unit":"MT"})");
  // At 15 °C the volumes stay as sounded: 1.234 + 2.345 = 3.579 m³. Lubricating oil is shown in
  // whole litres, fuel in tonnes with one decimal.
  EXPECT_EQ(r.totals[1].v15, 3.579);
  EXPECT_EQ(r.totals[1].rob, "3579");
  EXPECT_EQ(r.totals[1].unit, "LTR");
}

TEST_F(RoundTest, DeliveryNoteDensityFromReportsAndChecks) {
  reportsOf(a).reports = {
      Report{.id = "r1",
             .type = "bunker",
             .when = *parseRFC3339("2026-03-01T00:00:00Z"),
             .fields = {{"grade", "VLSFO"}, {"density", "991,0"}, {"bdn", " b-1 "}}},
      Report{.id = "r2",
             .type = "bunker",
             .when = *parseRFC3339("2026-03-02T00:00:00Z"),
             .fields = {{"grade", "vlsfo"}, {"density", "0.9500"}, {"bdn", "b-2"}}}};
  BunkerCheck c{.date = "2026-03-03", .grade = "VLSFO", .bdn = "c-1"};
  c.bdnDens = 0.97;
  engOf(a).Bunkers = {c};
  // The check of 3 March is the newest note, but its grade is in capitals and checks are matched
  // exactly, so the report of 2 March wins. Once the grade is in small letters, the check takes
  // over. References come back trimmed and in capitals.
  auto b = lastBDN(a, "vlsfo");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->dens, 0.95);
  EXPECT_EQ(b->ref, "B-2");
  engOf(a).Bunkers[0].grade = "vlsfo";
  b = lastBDN(a, "vlsfo");
  EXPECT_EQ(b->ref, "C-1");
  EXPECT_EQ(b->when, *parseRFC3339("2026-03-03T12:00:00Z"));  // no time: noon
  EXPECT_EQ(bdnMap(a).size(), 1u);
}

// Two rounds of two hfo tanks, masses in air and in vacuo.
class BunkerTest : public RoundTest {
 protected:
  SoundRound round(std::string id, std::string when,
                   std::vector<std::pair<std::string, double>> m) {
    // The lines are filled in by hand and marked ok, because calcRound is not run on these rounds.
    // The vacuum mass is one tonne higher, so the two bases can be told apart.
    SoundRound r{.id = id, .when = *parseRFC3339(when)};
    for (auto& [tank, mass] : m) {
      SoundLine l{.tank = tank, .name = "Tank " + tank, .grade = "hfo"};
      l.mass = mass;
      l.massVac = mass + 1;
      l.ok = true;
      r.lines.push_back(l);
    }
    return r;
  }
  // Does not call the base SetUp, so the App has no tanks here and the names come from the round
  // lines. The ids run against time: "b" is the earlier round, "a" the later.
  void SetUp() override {
    a.profile.vessel = "Brinmar Star";
    a.profile.prefix = "MV";
    a.profile.imo = "9000001";
    a.profile.master = " Jan Berg ";
    engOf(a).Rounds = {round("b", "2026-03-10T08:00:00Z", {{"1P", 100}, {"2S", 50}}),
                       round("a", "2026-03-10T20:00:00Z", {{"1P", 400.1}, {"2S", 375.712}})};
  }
  BunkerCheck check() {
    BunkerCheck c{.date = "2026-03-10",
                  .port = "Rotterdam",
                  .grade = "hfo",
                  .bdn = "bd-77",
                  .supplier = "Nordic Bunkers",
                  .barge = "Wave 2",
                  .before = "b",
                  .after = "a"};
    c.bdnQty = 630;
    c.bdnDens = 938;
    return c;
  }
};

TEST_F(BunkerTest, FiguresFromRoundsOrTypedAgainstTheTolerance) {
  BunkerCheck c = check();
  BunkerCalc f = bunkerCalc(a, c);
  EXPECT_TRUE(f.fromRounds);
  // (400.1 + 375.712) − (100 + 50) = 625.812. Against the 630 of the note that is −4.188, or −0.66
  // %, which is beyond the default tolerance of 0.5 %.
  EXPECT_EQ(f.shipQty, 625.812);
  EXPECT_EQ(f.diff, -4.188);
  EXPECT_EQ(f.pct, -0.66);
  EXPECT_TRUE(f.over);
  EXPECT_EQ(Json(f.tanks[0]).dump(),
            R"({"tank":"1P","name":"Tank 1P","before":100.0,"after":400.1,"recv":300.1})");
  EXPECT_TRUE(f.warn.empty());

  c.basis = "vacuum";
  EXPECT_EQ(bunkerCalc(a, c).shipQty, 625.812);  // one more tonne on each side

  c.shipQty = 626.85;  // -0.50 %: at the tolerance, not over
  f = bunkerCalc(a, c);
  EXPECT_FALSE(f.fromRounds);
  EXPECT_EQ(f.pct, -0.5);
  EXPECT_FALSE(f.over);
  EXPECT_TRUE(f.protest.empty());
  // A threshold of 0 is taken at its word: 626.85 is over, and 630 is not because the difference
  // must exceed the limit. A negative threshold falls back to 0.5.
  c.threshold = 0;
  EXPECT_TRUE(bunkerCalc(a, c).over);
  c.shipQty = 630;
  EXPECT_FALSE(bunkerCalc(a, c).over);
  c.threshold = -1;
  EXPECT_EQ(bunkerCalc(a, c).thr, 0.5);

  // With the rounds swapped, the one named as before is the later, hence "order". Dropping a line
  // from round "a" leaves tank 2S in one round only, hence "oneSide". Both appear although the
  // ship's quantity is typed.
  std::swap(c.before, c.after);
  engOf(a).Rounds[1].lines.pop_back();
  EXPECT_THAT(bunkerCalc(a, c).warn, ElementsAre("order", "oneSide"));
  c.grade = "mgo";
  c.shipQty.reset();
  f = bunkerCalc(a, c);
  EXPECT_THAT(f.warn, ElementsAre("order", "noTanks"));
  EXPECT_FALSE(f.haveShip);
  EXPECT_EQ(Json(bunkerCalc(a, BunkerCheck{})).dump(),
            R"({"haveShip":false,"shipQty":0.0,"fromRounds":false,"diff":0.0,"pct":0.0,)"
            R"("thr":0.5,"over":false,"tanks":[],"protest":"","warn":[]})");
}

TEST_F(BunkerTest, NoteOfProtestByTheChief) {
  BunkerCheck c = check();
  c.shipQty = 625.812;
  c.issuedBy = "chief";
  // The padding of the tank column has to count characters, not bytes, or this row's figures would
  // shift to the left.
  engOf(a).Rounds[0].lines[1].name = "Ø Tank 2S";  // a name of multi-byte letters
  const std::string want =
      "NOTE OF PROTEST\n"
      "\n"
      "To:      The Master of bunker barge WAVE 2\n"
      "         and Nordic Bunkers\n"
      "Vessel:  MV BRINMAR STAR (IMO 9000001)\n"
      "Port:    ROTTERDAM\n"
      "Date:    10 MAR 2026\n"
      "\n"
      "Dear Sirs,\n"
      "\n"
      "On 10 MAR 2026 at ROTTERDAM, HFO was supplied to MV BRINMAR STAR by Nordic Bunkers under "
      "Bunker Delivery Note No. BD-77, which states a quantity of 630.000 metric tons in air, "
      "density at 15 °C 0.9380 kg/l.\n"
      "\n"
      "The quantity received on board, as determined by the ship's figures, is 625.812 metric "
      "tons.\n"
      "\n"
      "This is a shortfall of 4.188 metric tons (0.66%) against the quantity stated in the BDN, "
      "which exceeds the accepted tolerance of 0.5%.\n"
      "\n"
      "Receiving tanks (metric tons in air):\n"
      "  Tank          Before      After   Received\n"
      "  Tank 1P      100.000    400.100    300.100\n"
      "  Ø Tank 2S     50.000    375.712    325.712\n"
      "  Total                              625.812\n"
      "\n"
      "I hereby lodge this protest and hold the supplier and the barge responsible for the "
      "shortfall. The Bunker Delivery Note has been signed for receipt only, the quantity being "
      "disputed. Owners and Charterers reserve all their rights to claim for any loss, damage or "
      "expense arising from this discrepancy.\n"
      "\n"
      "Kindly acknowledge receipt by signing and returning a copy of this letter.\n"
      "\n"
      "Yours faithfully,\n"
      "\n"
      "\n"
      "Chief Engineer, MV BRINMAR STAR\n"
      "Acknowledged: Capt. Jan Berg, Master\n"
      "\n"
      "Received by (barge master / supplier's representative): ______________________   "
      "Date/time: ____________\n";
  EXPECT_EQ(bunkerCalc(a, c).protest, want);
}

TEST_F(BunkerTest, NoteOfProtestBlanksAndTheMastersSignature) {
  a.profile = Profile{};
  BunkerCheck c{.date = "10/03/2026", .grade = "lo", .basis = "vacuum"};
  c.bdnQty = 1;
  // The figures are set by hand, so this tests the wording alone. fromRounds is true but there are
  // no tanks, and the tank table must then be left out.
  BunkerCalc f{.haveShip = true,
               .shipQty = 1.5,
               .fromRounds = true,
               .diff = 0.5,
               .pct = 50,
               .thr = 1,
               .over = true};
  const std::string text = protestText(a.profile, c, f);
  for (const char* part :
       {"To:      The Master of bunker barge ______\nVessel:  the vessel\nPort:    ______\n"
        "Date:    10/03/2026\n",
        "LO was supplied to the vessel by the bunker supplier under Bunker Delivery Note No. "
        "______, which states a quantity of 1.000 metric tons in vacuo.\n",
        "converted to mass in vacuo, is 1.500 metric tons.",
        "This is an excess of 0.500 metric tons (50.00%)", "tolerance of 1%.",
        "reserve all their rights in this respect.",
        "Capt. ______________________\nMaster, the vessel\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(text.find("Receiving tanks"), std::string::npos);
}

}  // namespace
}  // namespace brinmar
