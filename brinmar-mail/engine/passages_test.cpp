/*
 * Checks passages worked out from reports held in memory, and then what the HTTP routes and the
 * two downloads make of them. The first tests put reports, fuel log entries and a route straight
 * into a fresh app and call passages(), which builds the list anew, so a test can change one thing
 * and ask again. The export test formats a hand-made passage without any app. The route tests fill
 * the state under the app's lock and let it go before they send a request, because the passages
 * are worked out with that lock held.
 */
#include "engine/passages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/numbers.h"
#include "core/routes_test_util.h"
#include "core/test_app.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/process.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using Fields = std::map<std::string, std::string>;
using ::testing::HasSubstr;

// The parse result is dereferenced unchecked, so the text must be a valid RFC 3339 time.
Time at(const char* rfc) { return *parseRFC3339(rfc); }

// Appends without sorting, so the list stands in the order of the calls and the caller decides it.
// Fields left out stay absent, which is how a test says that a report lacks a port, a distance or
// a ROB.
void add(std::vector<Report>& list, const char* id, const char* type, const char* when,
         Fields f = {}) {
  list.push_back({.id = id, .type = type, .when = at(when), .fields = std::move(f)});
}

class Passages : public FreshAppTest {
 protected:
  // The base set-up has to run first, as it provides `a`. Zone 0 keeps the ship's time equal to
  // the UTC times used in the reports.
  void SetUp() override {
    FreshAppTest::SetUp();
    a->profile.tz = 0;
  }
  // departure A → noon (to B, 250) → noon (to C, 260) → arrival.
  void chain(Fields arrival) {
    // This noon and the arrival after it lie before the departure and must be ignored: if n0
    // counted, its 99 would turn the sum of 510 into 609.
    add(reportsOf(*a).reports, "n0", "noon", "2026-05-01T12:00:00Z", {{"dist", "99"}});
    add(reportsOf(*a).reports, "a0", "arrival", "2026-05-01T13:00:00Z", {{"port", "X"}});
    add(reportsOf(*a).reports, "d", "departure", "2026-05-02T12:00:00Z",
        {{"port", "A"}, {"voy", "7"}});
    add(reportsOf(*a).reports, "n1", "noon", "2026-05-03T12:00:00Z",
        {{"to", "B"}, {"dist", "250"}});
    add(reportsOf(*a).reports, "n2", "noon", "2026-05-04T12:00:00Z",
        {{"to", "C"}, {"dist", "260"}});
    add(reportsOf(*a).reports, "a", "arrival", "2026-05-05T00:00:00Z", std::move(arrival));
  }
};

// Without a port on the arrival the destination comes from the first noon's "to", so B is expected
// and not the later C. An arrival's own "dist" replaces the noon sum of 250 + 260 = 510 instead of
// being added to it, hence 530 and not 1040.
TEST_F(Passages, WalkFromDepartureToArrival) {
  const struct {
    Fields arrival;
    const char* to;
    double dist;
  } cases[] = {
      {{{"port", "B2"}}, "B2", 510},
      {{}, "B", 510},
      {{{"port", "B2"}, {"dist", "530"}}, "B2", 530},
  };
  for (const auto& c : cases) {
    // The chain is appended, so the reports of the case before must go first or there would be
    // more than one passage.
    reportsOf(*a).reports.clear();
    chain(c.arrival);
    const std::vector<Passage> ps = passages(*a);
    ASSERT_EQ(ps.size(), 1u);
    const Passage& p = ps[0];
    EXPECT_EQ(p.from, "A");
    EXPECT_EQ(p.to, c.to);
    EXPECT_EQ(p.dist, c.dist);
    EXPECT_FALSE(p.open);
    // From 2 May 12:00 to 5 May 00:00 is two and a half days, 60 hours; 510 over 60 gives 8.5 and
    // 530 over 60 gives 8.83.
    EXPECT_EQ(p.hours, 60);
    EXPECT_EQ(p.avgSpd, engRound(2, c.dist / 60));
    EXPECT_EQ(p.key, "d");
    EXPECT_EQ(p.voy, "7");
    EXPECT_TRUE(p.fuel.empty());  // no ROB on either side
    // The source still reads "rob" when the reports gave no figure, so it can't be used to tell
    // whether there is any fuel.
    EXPECT_EQ(p.fuelSrc, "rob");
    // There is no intensity because there is no fuel, and no ETS share because neither a user's
    // choice nor a route gives a scope.
    EXPECT_FALSE(p.euInt || p.etsCo2);
  }

  // A second departure closes the first; the last stays open to now, newest first.
  reportsOf(*a).reports.clear();
  // The arrival is the last report added, so pop_back removes that one. The second departure then
  // takes its place at the very same time, and the first passage keeps its distance of 510.
  chain({});
  reportsOf(*a).reports.pop_back();
  add(reportsOf(*a).reports, "d2", "departure", "2026-05-05T00:00:00Z",
      {{"port", "C"}, {"nextPort", "Z"}});
  const std::vector<Passage> ps = passages(*a);
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[0].key, "d2");
  EXPECT_TRUE(ps[0].open && !ps[0].eosp);
  EXPECT_EQ(ps[0].to, "Z");
  EXPECT_EQ(ps[0].hours, 78);  // to now, 2026-05-08 06:00
  EXPECT_EQ(ps[1].eosp, at("2026-05-05T00:00:00Z"));
  EXPECT_EQ(ps[1].dist, 510);
  EXPECT_FALSE(ps[1].open);
  // Values that are absent are left out of the JSON altogether, but an empty fuel map is still
  // written as an object, so a reader can index it without a check.
  const Json j = ps[0];
  EXPECT_FALSE(j.contains("eosp") || j.contains("byCons") || j.contains("euInt"));
  EXPECT_EQ(j["fuel"].dump(), "{}");
}

// The mixed case lies between the 91.39 of vlsfo and the 90.77 of mgo, close to the former because
// of its 100 t against 5 t. The last case has an unknown grade and a known one of 0 t, which
// leaves nothing to divide by and has to give 0.
TEST_F(Passages, FuelEUIntensityAndCO2) {
  const struct {
    GradeT fuel;
    double want;
  } cases[] = {
      {{{"hfo", 10}}, 91.74},
      {{{"vlsfo", 10}}, 91.39},
      {{{"mgo", 10}}, 90.77},
      {{{"lng", 10}}, 89.20},
      {{{"vlsfo", 100}, {"mgo", 5}}, 91.36},
      {{{"oth", 10}, {"vlsfo", 0}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fuelEUIntensity(c.fuel), c.want) << c.fuel.begin()->first;
  // 100 x 3.151 + 5 x 3.206 = 315.1 + 16.03 = 331.13.
  EXPECT_EQ(co2Of({{"vlsfo", 100}, {"mgo", 5}}), 331.13);
}

// From the reports the fuel is 900 at departure + 300 bunkered - 1050 at arrival = 150. The
// bunker's grade is in capitals and must still meet the rob_vlsfo field; without the delivery the
// result would be -150.
TEST_F(Passages, FuelFromTheLogElseFromTheReportsROB) {
  add(reportsOf(*a).reports, "d", "departure", "2026-05-02T12:00:00Z", {{"rob_vlsfo", "900"}});
  add(reportsOf(*a).reports, "b", "bunker", "2026-05-03T12:00:00Z",
      {{"grade", "VLSFO"}, {"qty", "300"}});
  add(reportsOf(*a).reports, "a", "arrival", "2026-05-05T12:00:00Z", {{"rob_vlsfo", "1050"}});
  Passage p = passages(*a).at(0);
  EXPECT_EQ(p.fuel, (GradeT{{"vlsfo", 150.0}}));
  EXPECT_EQ(p.fuelSrc, "rob");
  EXPECT_EQ(p.co2, co2Of(p.fuel));

  // Once the log has entries within the passage they replace the ROB figure of 150 entirely. The
  // sums run over days and consumers: vlsfo is 95 + 5 = 100, and the 5 t of mgo come from another
  // consumer.
  fuelOf(*a).days = {FuelDay{.when = at("2026-05-03T12:00:00Z"),
                             .cons = {{"me", {{"vlsfo", 95}}}, {"oth", {{"mgo", 5}}}}},
                     FuelDay{.when = at("2026-05-04T12:00:00Z"), .cons = {{"me", {{"vlsfo", 5}}}}}};
  p = passages(*a).at(0);
  EXPECT_EQ(p.fuel, (GradeT{{"mgo", 5}, {"vlsfo", 100}}));
  EXPECT_EQ(p.fuelSrc, "eng");
  EXPECT_EQ(p.byCons["me"]["vlsfo"], 100);
  EXPECT_EQ(p.co2, 331.13);
  EXPECT_EQ(p.euInt, 91.36);

  // Half of 331.13 is 165.565, given as 165.6. The choice is stored under the departure report's
  // id.
  fuelOf(*a).scopes["d"] = "half";
  p = passages(*a).at(0);
  EXPECT_EQ(p.scope, "half");
  EXPECT_EQ(p.scopeSrc, "user");
  EXPECT_EQ(p.etsCo2, 165.6);
  // An unknown scope is passed on as it stands, but no share can be worked out from it, so etsCo2
  // stays empty instead of becoming 0.
  fuelOf(*a).scopes["d"] = "odd";  // a hand-edited value
  p = passages(*a).at(0);
  EXPECT_EQ(p.scope, "odd");
  EXPECT_FALSE(p.etsCo2);
}

// The ends match without regard to case, and "ROTTERDAM EUROPOORT" matches the route's shorter
// "Rotterdam". One EU country gives half, two give full, none gives "none", and a missing country
// gives no scope at all.
TEST_F(Passages, ScopeFromTheRoute) {
  add(reportsOf(*a).reports, "d", "departure", "2026-05-02T12:00:00Z",
      {{"port", "ROTTERDAM EUROPOORT"}, {"nextPort", "santos"}});
  const struct {
    const char *fromCty, *toCty, *scope;
  } cases[] = {
      {"Netherlands", "Brazil", "half"},
      {" netherlands", "Germany", "full"},
      {"Brazil", "Chile", "none"},
      {"Netherlands", "", ""},
  };
  for (const auto& c : cases) {
    navd(*a)->route =
        Route{.from = "Rotterdam", .to = "Santos", .fromCty = c.fromCty, .toCty = c.toCty};
    const Passage p = passages(*a).at(0);
    EXPECT_EQ(p.scope, c.scope) << c.fromCty << "/" << c.toCty;
    EXPECT_EQ(p.scopeSrc, *c.scope ? "route" : "");
    // A scope of "none" still has a value, so a share of nothing differs from a share that isn't
    // known. The reports hold no fuel here, which shows that the scope alone decides whether the
    // value is present.
    EXPECT_EQ(p.etsCo2.has_value(), *c.scope != 0);
  }
  // Hamburg isn't where the passage began, so the route's countries must not be applied although
  // the other end matches.
  navd(*a)->route =
      Route{.from = "Hamburg", .to = "Santos", .fromCty = "Germany", .toCty = "Brazil"};
  EXPECT_EQ(passages(*a).at(0).scope, "");
}

// The values are picked for their edge cases: a leading "=" that a spreadsheet would run as a
// formula, a lone CR, and a comma with quotes. Grades without fuel give empty cells, while the ETS
// share of 0 is printed as 0.0.
TEST(PassageExports, CSVRows) {
  Passage p{.key = "d",
            .from = "=cmd",
            .to = "Port\rTwo",
            .cosp = at("2025-03-01T18:30:00Z"),
            .open = true,
            .hours = 12.26,
            .dist = 1234.5,
            .avgSpd = 10,
            .fuel = {{"vlsfo", 20}},
            .fuelSrc = "eng",
            .co2 = 63.02,
            .scope = "none",
            .etsCo2 = 0,
            .euInt = 91.4,
            .voy = "a,\"b\""};
  const std::string csv = passagesCSV({p});
  ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBFVoyage,From,To,COSP (UTC),"));
  // Skips the header line. The lone CR inside "Port\rTwo" isn't followed by LF, so the search for
  // the row's end doesn't stop there.
  const std::string row = csv.substr(csv.find("\r\n") + 2);
  EXPECT_EQ(row.substr(0, row.find("\r\n")),
            "\"a,\"\"b\"\"\",'=cmd,\"Port\rTwo\",2025-03-01 18:30,(open),12.3,1234.5,reports,"
            "10.00,,20.0,,,eng,63.0,none,0.0,91.40");
  EXPECT_THAT(csv, HasSubstr("\r\n\r\n\"CO2 = fuel x IMO Cf"));
  EXPECT_TRUE(csv.ends_with("not verified emissions.\"\r\n"));
  EXPECT_EQ(
      passagesCSV({}),
      "\xEF\xBB\xBF" +
          [] {
            // Joins the titles without quoting, which holds as long as no title contains a comma,
            // a quote or a line break.
            std::string h;
            for (const std::string& t : passageHead()) h += (h.empty() ? "" : ",") + t;
            return h;
          }() +
          "\r\n\r\n\"CO2 = fuel x IMO Cf (HFO 3.114, VLSFO/LFO 3.151, MGO/MDO 3.206, LNG 2.750 "
          "t/t). EU ETS and FuelEU figures are ESTIMATES by standard default factors, not "
          "verified emissions.\"\r\n");
}

constexpr const char* kPython = "/usr/bin/python3";

class PassageRoutes : public RouteTest {};

TEST_F(PassageRoutes, ViewScopeAndDownloads) {
  {
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Sea Star";
    add(reportsOf(*app).reports, "d", "departure", "2026-03-01T12:00:00Z", {{"port", "A,1"}});
    add(reportsOf(*app).reports, "a", "arrival", "2026-03-03T12:00:00Z", {{"port", "B"}});
    // The zone is in minutes: 12:00 at 180 is 09:00 UTC, which falls between departure and
    // arrival. The "ae" consumer has no figures, to show that it gets no row in the workbook.
    fuelOf(*app).days = {FuelDay{.date = "2026-03-02",
                                 .time = "12:00",
                                 .tz = 180,
                                 .when = at("2026-03-02T09:00:00Z"),
                                 .cons = {{"me", {{"vlsfo", 20.5}}}, {"ae", {}}},
                                 .note = "calm"}};
  }
  Json v = json("GET", "/api/fuel/passages");
  EXPECT_EQ(v["euTarget"], 89.34);
  EXPECT_EQ(v["cf"]["vlsfo"], 3.151);
  ASSERT_EQ(v["passages"].size(), 1u);
  EXPECT_EQ(v["passages"][0]["fuelSrc"], "eng");

  // The member names are in odd case on purpose, as they must be matched regardless of it. The
  // full share is 20.5 x 3.151 = 64.5955, shown as 64.6.
  v = json("POST", "/api/fuel/passages", R"({"KEY":"d","Scope":"full"})");
  EXPECT_EQ(v["passages"][0]["scope"], "full");
  EXPECT_EQ(v["passages"][0]["etsCo2"], 64.6);
  EXPECT_THAT(readFile(data + "/fuellog.json").value_or(""), HasSubstr("\"d\": \"full\""));
  // A failed save answers write_fail and keeps the scope as it was.
  std::filesystem::create_directories(data + "/fuellog.json.tmp/x");
  EXPECT_EQ(errCode("POST", "/api/fuel/passages", R"({"key":"d","scope":"half"})"), "write_fail");
  std::filesystem::remove_all(data + "/fuellog.json.tmp");
  EXPECT_EQ(json("GET", "/api/fuel/passages")["passages"][0]["scope"], "full");
  v = json("POST", "/api/fuel/passages", R"({"key":"d","scope":""})");
  EXPECT_EQ(v["passages"][0]["scope"], "");
  EXPECT_EQ(errCode("POST", "/api/fuel/passages", "{"), "bad_request");

  httplib::Response r = call("GET", "/api/fuel/passages.csv");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_THAT(r.get_header_value("Content-Disposition"),
              HasSubstr("Passages-Sea Star-2026-03-10.csv"));
  const std::string csvPath = (dir.path() / "p.csv").string();
  ASSERT_TRUE(writeSync(csvPath, r.body));
  r = call("GET", "/api/fuel/passages.xlsx");
  EXPECT_THAT(r.get_header_value("Content-Disposition"),
              HasSubstr("Passages-Sea Star-2026-03-10.xlsx"));
  const std::string xlsxPath = (dir.path() / "p.xlsx").string();
  ASSERT_TRUE(writeSync(xlsxPath, r.body));

  // The skip ends the test here, so whatever doesn't need openpyxl has to be checked above this
  // line.
  if (!runOutput({kPython, "-c", "import openpyxl"}, 1024)) GTEST_SKIP() << "no python3-openpyxl";
  auto out =
      runOutput({kPython, "-c",
                 "import csv, sys, json, openpyxl\n"
                 "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                 "wb = openpyxl.load_workbook(sys.argv[2])\n"
                 "print(json.dumps({'cols': [len(r) for r in rows], 'from': rows[1][1],\n"
                 "  'sheets': wb.sheetnames, 'cons': [[c.value for c in r] for r in wb['Daily "
                 "consumption'].iter_rows()],\n"
                 "  'bold': wb['Passages']['A1'].font.b}))\n",
                 csvPath, xlsxPath},
                1 << 20, std::chrono::seconds(60));
  ASSERT_TRUE(out);
  const Json j = jsonParse(*out).value_or(Json());
  // Header, one passage, the empty row and the note in a single cell. The comma in "A,1" doesn't
  // add a column, since the cell is quoted.
  EXPECT_EQ(j["cols"].dump(), "[18,18,0,1]");
  EXPECT_EQ(j["from"], "A,1");
  EXPECT_EQ(j["sheets"].dump(), R"(["Passages","Daily consumption"])");
  EXPECT_EQ(j["cons"][1].dump(),
            R"(["2026-03-02","12:00","UTC+3","ME",null,20.5,null,null,"calm"])");
  EXPECT_EQ(j["cons"].size(), 2u);
  EXPECT_EQ(j["bold"], true);
}

// The distances rendered for noon reports without "dist" are kept between requests: each
// change of the reports shows in the next GET of both routes.
TEST_F(PassageRoutes, RenderedDistancesFollowTheReports) {
  // Builds a noon on 10° N with the given longitude. Entries of `more` overwrite the defaults of
  // the same name.
  const auto noon = [](const char* id, const std::string& day, const std::string& hour,
                       const char* lonD, const Fields& more = {}) {
    Fields f = {{"date", day}, {"time", hour + ":00"}, {"tz", "0"},    {"latD", "10"},
                {"latM", "0"}, {"latH", "N"},          {"lonD", lonD}, {"lonM", "0"},
                {"lonH", "E"}, {"rob_hfo", "500"}};
    for (const auto& [k, v] : more) f[k] = v;
    return Report{.id = id,
                  .type = "noon",
                  .when = at((day + "T" + hour + ":00:00Z").c_str()),
                  .fields = std::move(f)};
  };
  {
    std::lock_guard lock(app->mu);
    app->profile.tz = 0;
    // The noons stand newest first, and the steps below reach them by index: 0 is n2, which has no
    // "dist", and 1 is n1.
    reportsOf(*app).reports = {noon("n2", "2026-03-08", "12", "101"),
                               noon("n1", "2026-03-07", "12", "100", {{"dist", "100"}})};
    add(reportsOf(*app).reports, "d", "departure", "2026-03-06T12:00:00Z", {{"port", "A"}});
  }
  struct Step {
    const char* name;
    std::function<void(App&)> change;
    double dist;  // of the open passage
  };
  // The steps build on one another, so their order matters. One degree here is about 59.1 miles.
  // With n15 in between, n2 is measured from 101°30' and no longer from n1: 100 + 30 + 29.5 =
  // 159.5. The edits in place change neither the ids nor the number of reports, so neither would
  // do as a sign that the kept distances are still good.
  const Step steps[] = {
      {"as stored", [](App&) {}, 159.1},  // 100 + 1° of longitude on 10° N
      {"the position edited in place",
       [](App& a) { reportsOf(a).reports[0].fields["lonD"] = "102"; }, 218.2},
      {"the previous noon moved", [](App& a) { reportsOf(a).reports[1].fields["lonD"] = "101"; },
       159.1},
      {"a noon put in between",
       [&](App& a) {
         reportsOf(a).reports.insert(
             reportsOf(a).reports.begin() + 1,
             noon("n15", "2026-03-07", "18", "101", {{"lonM", "30"}, {"dist", "30"}}));
       },
       159.5},
      {"that noon removed",
       [](App& a) { reportsOf(a).reports.erase(reportsOf(a).reports.begin() + 1); }, 159.1},
  };
  for (const Step& st : steps) {
    {
      std::lock_guard lock(app->mu);
      st.change(*app);
    }
    const Json v = json("GET", "/api/fuel/passages");
    ASSERT_EQ(v["passages"].size(), 1u) << st.name;
    EXPECT_EQ(v["passages"][0]["dist"], st.dist) << st.name;
    EXPECT_EQ(json("GET", "/api/nav/overview")["passages"][0]["dist"], st.dist) << st.name;
  }
}

}  // namespace
}  // namespace brinmar
