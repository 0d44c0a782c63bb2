#include <gtest/gtest.h>

#include <deque>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "engine/eng_pms.h"
#include "engine/engine.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "safety/rest.h"
#include "safety/safety.h"
#include "sources/pal.h"
#include "sources/pal_standin.h"

namespace brinmar {
namespace {

class PalReads : public ::testing::Test {
 protected:
  // Both places are set before the test body runs, so a palSvc made there finds only what the test
  // itself has put on disk.
  void SetUp() override {
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    resetDataDirForTest((dir.path() / "data").string());
  }
  void TearDown() override { resetDataDirForTest(""); }
  // Returns void because ASSERT_ macros leave the function they stand in with a plain return.
  // SetSystem comes first, since Login is then made against the chosen system.
  void signIn(palSvc& s) {
    ASSERT_TRUE(s.SetSystem("pal4"));
    auto st = s.Login(pal.base(), pal.user, pal.pass, "seafarer");
    ASSERT_TRUE(st) << st.error().text();
  }
  // Counts logged calls that contain the text anywhere, in the path or in the query. It takes
  // pal.mu itself, so call it with that lock released.
  int callsTo(const std::string& what) {
    std::lock_guard lock(pal.mu);
    return static_cast<int>(
        std::count_if(pal.calls.begin(), pal.calls.end(),
                      [&](const std::string& c) { return c.find(what) != std::string::npos; }));
  }

  TestDir dir{"palreads"};
  EnvGuard env;
  PalStandIn pal;
  // A fixed day and time passed to the reads, so that date windows in requests can be compared as
  // exact strings. The time of day matters too: 14:20:07 turns up again in the rest and voyage
  // requests.
  const Time today = Time::fromCivil(2025, 3, 5, 14, 20, 7);
};

// `n` job rows numbered from `from`.
std::string jobRows(int from, int n) {
  // The numbering decides whether a page brings anything new: jobRows(500, 500) gives ids 500 to
  // 999, while asking twice from 0 gives the same ids again.
  Json rows = Json::array();
  for (int i = 0; i < n; ++i)
    rows.push_back({{"jobOrderId", from + i}, {"nextDueDate", "2025-04-01T00:00:00"}});
  return jsonText(rows);
}

// Paging goes on until a short page, a page without new ids, a failed page or the twelfth page.
// The older request is made when the very first page fails.
TEST_F(PalReads, JobsArePagedAndFallBackOnce) {
  struct Case {
    const char* name;
    std::function<int(int page)> rows;  // rows of each page; -1 answers HTTP 500
    bool repeat;                        // every page the same rows
    int wantCalls;
    size_t wantJobs;
  };
  // In the first case 500 + 499 = 999 jobs come from two calls, because a page below 500 rows is
  // the last. In the last case pages 0 to 3 give 2000 jobs and the fifth call fails, which ends
  // the reading but does not lose what was read.
  const Case cases[] = {
      {"a page of 499 ends it", [](int p) { return p == 0 ? 500 : 499; }, false, 2, 999},
      {"a full page without a new row", [](int) { return 500; }, true, 2, 500},
      {"twelve full pages at most", [](int) { return 500; }, false, 12, 6000},
      {"a failing fifth page keeps four", [](int p) { return p == 4 ? -1 : 500; }, false, 5, 2000},
  };
  palSvc s;
  signIn(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(pal.mu);
      pal.calls.clear();
    }
    // Registered anew for each case, because the handler works from the case it captured by
    // reference.
    pal.handle("Maintenance/DueJobsTabular/DoDmlDueJobsTabular",
               [&](const httplib::Request& req, httplib::Response& res) {
                 auto body = jsonParse(req.body);
                 const int skip = (*body)["skip"].get<int>();
                 // Pins the number of fields in the request, so a field added or dropped there has
                 // to be matched here.
                 EXPECT_EQ(body->size(), 42u);
                 // Turns the row offset into a page number: skip 0 is page 0 and skip 2000 is page
                 // 4, the one that fails in the last case.
                 const int n = c.rows(skip / 500);
                 if (n < 0) {
                   res.status = 500;
                   return;
                 }
                 res.set_content(jobRows(c.repeat ? 0 : skip, n), "application/json");
               });
    auto jobs = s.readJobs(today);
    ASSERT_TRUE(jobs) << jobs.error().text();
    EXPECT_EQ(jobs->size(), c.wantJobs);
    EXPECT_EQ(callsTo("DoDmlDueJobsTabular"), c.wantCalls);
    // Even the case with a failed later page must not turn to the older request, since its first
    // page was read.
    EXPECT_EQ(callsTo("GetAllDueJobs"), 0);
  }

  // A first page answered 500: one request of the older kind, whose rows are taken as they are.
  pal.answer("Maintenance/DueJobsTabular/DoDmlDueJobsTabular", 500, "");
  std::string fallbackBody;
  pal.handle("Maintenance/plannedJobsTabular/GetAllDueJobs",
             [&](const httplib::Request& req, httplib::Response& res) {
               fallbackBody = req.body;
               res.set_content(R"({"data":[
                 {"jobOrderId":1,"jobTitle":"Overhaul","nextDueDate":"2024-07-01T00:00:00","interval":"3"},
                 {"jobOrderId":2,"nextDueDate":"0001-01-01T00:00:00","interval":"3","frequency":"Months"}],
                 "Items":[{"jobOrderId":2,"frequency":"Monthly","start":"05.03.2025"}]})",
                               "application/json");
             });
  auto jobs = s.readJobs(today);
  ASSERT_TRUE(jobs) << jobs.error().text();
  // The window is counted from today, 5 March 2025: two years back and one month ahead, both at
  // midnight.
  EXPECT_EQ(fallbackBody, R"({"fromDate":"05-Mar-2023 00:00:00","toDate":"05-Apr-2025 00:00:00"})");
  // Two rows from "data" and one from "Items". Id 2 stands in both lists and is kept twice, unlike
  // in the paged read, where repeated ids are dropped.
  ASSERT_EQ(jobs->size(), 3u);
  EXPECT_EQ((*jobs)[0].id, 2);  // no due date sorts first
  EXPECT_EQ((*jobs)[0].due, "");
  EXPECT_EQ((*jobs)[0].freq, "3 Months");
  EXPECT_EQ((*jobs)[1].due, "2024-07-01");
  EXPECT_EQ((*jobs)[1].freq, "");  // an interval without a frequency
  // This row has no nextDueDate, so its "start" is used, and the day-first form 05.03.2025 is
  // turned into 2025-03-05.
  EXPECT_EQ((*jobs)[2].due, "2025-03-05");
  EXPECT_EQ((*jobs)[2].freq, "Monthly");
}

TEST_F(PalReads, CrewCountersCertsAndDefects) {
  palSvc s;
  signIn(s);
  // Two of the four rows survive. A sign-off dated today counts as gone while one dated tomorrow
  // is still aboard, and a VIS record is no crew member. The third row shows that fullName serves
  // when empName is absent and that the blanks around it are trimmed.
  pal.answer("Crewing/Crewlist/GetCrewlist", 200, R"([
    {"empName":"Petrov, Ivan Ivanovich","empId":"101","tourId":7,"rankName":"Master",
     "passportNo":null,"_DocNo":"P1","_validUntil":"2030-01-31T00:00:00","signOffDate":"2025-03-06"},
    {"empName":"Left Today","signOffDate":"2025-03-05T00:00:00"},
    {"fullName":"  Single  ","recordType":"EMP"},
    {"empName":"Visitor One","recordType":"VIS"}])");
  auto crew = s.readCrew(today);
  ASSERT_TRUE(crew) << crew.error().text();
  ASSERT_EQ(crew->size(), 2u);
  EXPECT_EQ((*crew)[0].family, "Petrov");
  EXPECT_EQ((*crew)[0].given, "Ivan Ivanovich");
  EXPECT_EQ((*crew)[0].empId, 101);
  EXPECT_EQ((*crew)[0].passport, "P1");  // null passes to the next name
  EXPECT_EQ((*crew)[0].passExp, "2030-01-31");
  EXPECT_EQ((*crew)[1].family, "Single");
  EXPECT_EQ((*crew)[1].given, "");
  {
    std::lock_guard lock(pal.mu);
    // The crew list is asked for from nine months before today up to today. The check looks at the
    // last logged call, so it has to come before the next read.
    EXPECT_NE(pal.calls.back().find("pFromDate=05-Jun-2024&pShowTravelDate=false&pSortBy=N"
                                    "&pToDate=05-Mar-2025&pViewType=LIST"),
              std::string::npos)
        << pal.calls.back();
  }

  // A null presentReading gives way to counterReading, even when that is text, but a reading of 0
  // is a real value and is kept. A row without a reading or with a blank name is dropped, which
  // leaves two of the four.
  pal.answer("Maintenance/RunningHourProd/GetRunningHourData", 200, R"({"items":[
    {"equipName":"Main Engine","presentReading":null,"counterReading":"1234.5","readingDate":"2025-03-01"},
    {"equipName":"Boiler","presentReading":0},
    {"equipName":"Ghost"},{"equipName":"  ","presentReading":5}]})");
  auto counters = s.readCounters();
  ASSERT_TRUE(counters) << counters.error().text();
  ASSERT_EQ(counters->size(), 2u);
  EXPECT_EQ((*counters)[0].hours, 1234.5);
  EXPECT_EQ((*counters)[1].hours, 0);

  // The names differ only in case and count as one certificate. Their issue dates are equal, so
  // the first row stays, and its extension date replaces the due date: 2025-04-30, not 2025-01-31.
  // Inactive and undated certificates are left out.
  pal.answer("Certification/CertificateDetails/GetCertificateDetailsData", 200, R"([
    {"certificateName":"Load Line","issuedDate":"2020-01-01","dueDate":"2025-01-31","extensionDate":"2025-04-30"},
    {"certificateName":"LOAD LINE","issuedDate":"2020-01-01","dueDate":"2026-01-01"},
    {"certificateName":"Old","active":false,"issuedDate":"2020-01-01"},
    {"certificateName":"Undated"}])");
  auto certs = s.readCerts();
  ASSERT_TRUE(certs) << certs.error().text();
  ASSERT_EQ(certs->size(), 1u);
  EXPECT_EQ((*certs)[0].expires, "2025-04-30");

  // An object without a known list of rows is an error and not an empty result, so a changed
  // answer can't pass for "no defects".
  pal.answer("Maintenance/DefectList/GetUnPlanChildProd", 200, R"({"nothing":1})");
  auto defects = s.readDefects();
  ASSERT_FALSE(defects);
  EXPECT_EQ(defects.error().code, "pal_api");
  std::lock_guard lock(pal.mu);
  // The token's claim goes into the query escaped.
  EXPECT_NE(pal.calls.back().find("pVesselObjectId=12+34%265&equipmentCode="), std::string::npos)
      << pal.calls.back();
}

TEST(PalRows, CellsPositionsNamesAndValues) {
  struct CellCase {
    std::string in;
    std::optional<std::string> want;
  };
  // A day is 48 cells. Input of 24 has each cell doubled, so a leading "1" becomes "11". Input of
  // 96 is taken in pairs, and a pair with a 1 in it gives 1, so "01" becomes "1". Other lengths,
  // such as 47, give nothing, and a character such as x counts as 0.
  const CellCase cells[] = {
      {"1" + std::string(23, '0'), "11" + std::string(46, '0')},
      {std::string(47, '1'), std::nullopt},
      {"01" + std::string(94, '0'), "1" + std::string(47, '0')},
      {std::string(48, 'x'), std::string(48, '0')},
  };
  for (const CellCase& c : cells) EXPECT_EQ(palCells(c.in), c.want) << c.in.size();
  // Degrees plus minutes over 60: 12 + 30/60 = 12.5, negative for south. The letter may be in
  // lower case and have blanks around it.
  EXPECT_DOUBLE_EQ(palPos(" s ", 12, 30), -12.5);
  EXPECT_DOUBLE_EQ(palPos("E", 1, 6), 1.1);
  // Without a comma the first word is the family name and the rest is the given name.
  EXPECT_EQ(palSplitName("X Y Z"), std::make_pair(std::string("X"), std::string("Y Z")));
  // A comma with nothing before it does not split the name. The split falls back to the first
  // blank, so the comma itself ends up as the family name.
  EXPECT_EQ(palSplitName(", X"), std::make_pair(std::string(","), std::string("X")));
  const palRow r{*jsonParse(R"({"a":"  ","b":null,"c":false,"d":1250,"e":12.5,"f":" x \n y ",
                                "g":"0001-01-01T00:00:00","h":"2024-03-05T00:00:00","i":"05-Mar-2024"})")};
  // The names are tried in order, and blank text, null and false are passed over until "d" gives a
  // value. A whole number is written without decimals.
  EXPECT_EQ(r.s({"a", "b", "c", "d"}), "1250");
  EXPECT_EQ(r.s({"e"}), "12.5");
  EXPECT_EQ(r.s({"f"}), "x y");
  // A date in year 1 means "no date" and reads as empty.
  EXPECT_EQ(r.d({"g"}), "");
  EXPECT_EQ(r.d({"h"}), "2024-03-05");
  EXPECT_EQ(r.d({"i"}), "2024-03-05");
  EXPECT_EQ(r.n("d"), 1250);
  EXPECT_EQ(r.n("f"), std::nullopt);
  auto bad = palRows(*jsonParse(R"({"rows":[]})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "pal_api");
}

TEST_F(PalReads, RestAndVoyage) {
  palSvc s;
  signIn(s);
  std::vector<std::string> months;
  // Person 2 is answered with a 500 for both months, while person 1 gets the same rows twice. Each
  // request is noted before it is answered, so the failed ones are in the list as well.
  pal.handle("SeaRoster/MonthlyPlanLog/GetAllSchedules",
             [&](const httplib::Request& req, httplib::Response& res) {
               auto b = *jsonParse(req.body);
               months.push_back(b["currentDateMnth"].get<std::string>() + " " +
                                std::to_string(b["empId"].get<int>()));
               if (b["empId"] == 2) {
                 res.status = 500;
                 return;
               }
               res.set_content(R"([{"id":1,"scheduleDate":"2025-03-05T00:00:00","schedule":")" +
                                   std::string(24, '1') + R"("},
                 {"id":2,"scheduleDate":"2025-03-06","schedule":")" +
                                   std::string(48, '1') + R"("},
                 {"id":0,"scheduleDate":"2025-03-04","schedule":")" +
                                   std::string(48, '1') + R"("}])",
                               "application/json");
             });
  const std::vector<PALCrew> crew = {{.empId = 1, .family = "Petrov", .given = "Ivan"},
                                     {.empId = 2, .family = "Other"},
                                     {.family = "No Id"}};
  auto rest = s.readRest(crew, today);
  ASSERT_TRUE(rest) << rest.error().text();
  // Two requests a person: the current moment, then noon on the first of the previous month. A
  // failure in the first month does not stop the second, and the person without an empId is not
  // asked for at all.
  EXPECT_EQ(months, (std::vector<std::string>{"05-Mar-2025 14:20:07 1", "01-Feb-2025 12:00:00 1",
                                              "05-Mar-2025 14:20:07 2", "01-Feb-2025 12:00:00 2"}));
  // One person's failure does not spoil the read. Of the three rows, the one for tomorrow and the
  // one with id 0 are dropped, and the 24 cells of the remaining day are widened to 48.
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ(
      rest->at("PETROV IVAN"),
      (std::map<std::string, std::string>{{"2025-03-05", std::string(48, '1')}}));  // not tomorrow
  // When nobody could be read, the result is an error that carries the failed request.
  auto none = s.readRest({{.empId = 2, .family = "Other"}}, today);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "pal_api: SeaRoster/MonthlyPlanLog/GetAllSchedules: HTTP 500");

  // A leg id of "0" means there is no current voyage, which is a good result without a value. The
  // empty list further down is an unusable answer and gives an error.
  pal.answer("Voyage/LogBookVMRC/GetVoyageDetails", 200, R"({"voyageLegId":"0"})");
  auto v = s.readVoyage(today);
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_FALSE(v->has_value());
  pal.answer("Voyage/LogBookVMRC/GetVoyageDetails", 200, R"([])");
  v = s.readVoyage(today);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().text(), "pal_api: voyage");

  // The blank and the ampersand show that the leg id is escaped in the later query, where it
  // appears as L+1%262.
  pal.answer("Voyage/LogBookVMRC/GetVoyageDetails", 200, R"({"voyageLegId":"L 1&2"})");
  pal.answer(
      "Voyage/LogBook/GetcurLegDetails", 200,
      R"({"legNumber":"12","portName":"Rotterdam","eta":"2025-03-05T14:30:00","etb":"0001-01-01T00:00:00","ets":"soon"})");
  pal.answer("Voyage/LogBookVMRC/GetLogInitialDataVmrc", 200, R"({"currentLegLogsList":[
    {"dateLocal":"2025-03-04 12:00","logNumber":"7","logType":"Noon","logId":"a"},
    {"dateLocal":"2025-03-01 12:00","logNumber":"6","logId":"b"}]})");
  // Minutes are given for the latitude only, so the longitude is 4 degrees even, negative for
  // west. VLSFO comes twice to show how rows of one grade are joined, and the MGO row has its name
  // under another key.
  pal.answer("Voyage/LogBookVMRC/getVMRCLogbookData", 200, R"({"dateUTC":"2025-03-04T08:00:00.5",
    "latitudeDegree":12,"latitudeMinutes":30,"latitudeDirection":" s ","longitudeDegree":"4","longitudeDirection":"W",
    "positionDistData":[{"symbol":"DOG_dCnt","paramValue":"301.26"},{"symbol":"SOGcal_avg","paramValue":12.55}],
    "positionTimeData":[{"symbol":"HrTEOSP","paramValue":1.006}],
    "fuelSplitUp":[{"gradermk":"VLSFO","robvalue":800.123,"calculatedMassCons":10.1234},
                   {"gradename":"MGO","robvalue":90},{"gradermk":"VLSFO","robvalue":790,"calculatedMassCons":5}]})");
  v = s.readVoyage(today);
  ASSERT_TRUE(v && v->has_value());
  const PALVoyage& vo = **v;
  EXPECT_EQ(vo.leg, "12");
  EXPECT_EQ(vo.port, "Rotterdam");
  // A date with a time keeps hours and minutes, a year 1 date becomes empty, and text that is no
  // date is passed on as it is.
  EXPECT_EQ(vo.eta, "2025-03-05 14:30");
  EXPECT_EQ(vo.etb, "");
  EXPECT_EQ(vo.ets, "soon");
  EXPECT_EQ(vo.logNo, "7");
  EXPECT_EQ(vo.logType, "Noon");
  EXPECT_EQ(formatRFC3339(vo.logUtc), "2025-03-04T08:00:00.5Z");
  EXPECT_EQ(vo.lat, -12.5);
  EXPECT_EQ(vo.lon, -4.0);
  // Distance and speed are rounded to one decimal, 301.26 to 301.3 and 12.55 to 12.6, while days
  // to go keep two, 1.006 to 1.01.
  EXPECT_EQ(vo.dist, 301.3);
  EXPECT_EQ(vo.speed, 12.6);
  EXPECT_EQ(vo.daysTo, 1.01);
  ASSERT_EQ(vo.fuel.size(), 2u);
  EXPECT_EQ(vo.fuel[0].grade, "VLSFO");
  // For a repeated grade the last quantity on board replaces the earlier one, but consumption is
  // added up: 10.1234 + 5 = 15.1234, rounded to 15.123.
  EXPECT_DOUBLE_EQ(vo.fuel[0].rob, 790);
  EXPECT_DOUBLE_EQ(vo.fuel[0].cons, 15.123);
  std::lock_guard lock(pal.mu);
  EXPECT_NE(
      std::find(pal.calls.begin(), pal.calls.end(),
                "GET Voyage/LogBookVMRC/getVMRCLogbookData?appType=VMRC&legId=L+1%262&logBookId=a"),
      pal.calls.end());
  bool sawDate = false;
  for (const std::string& c : pal.calls)
    sawDate |=
        c.find(
            "logdate=Wed+Mar+05+2025+14%3A20%3A07+GMT%2B0000+%28Coordinated+Universal+Time%29") !=
        std::string::npos;
  EXPECT_TRUE(sawDate);
}

// Older data on disk for the service to load.
void writeOlder() {
  // One record of each kind, so that a size of 1 after a sync shows that the older part was kept.
  PALData d{.at = Time::fromCivil(2025, 3, 1, 6, 0, 0)};
  d.jobs = {{.id = 9, .no = "J9"}};
  d.defects = {{.no = "D1"}};
  d.counters = {{.equip = "ME", .hours = 5}};
  d.crew = {{.family = "Old", .given = "Crew"}};
  d.certs = {{.name = "Old cert"}};
  ASSERT_TRUE(saveJSON("pal_data.json", d));
}

// A sync in which nothing could be read is refused if there is older data to protect, but accepted
// if there is none. When some parts are read, they replace the old ones, and a failed part keeps
// its older records and is named in errs.
TEST_F(PalReads, SyncAcceptsOrRefusesAndKeepsOlderParts) {
  struct Case {
    const char* name;
    bool older;
    bool jobs;  // 12 jobs read; else every part fails
    std::string wantErr;
    std::vector<std::string> wantErrs;
    size_t wantJobs, wantCrew;
  };
  const Case cases[] = {
      {"refused over older data",
       true,
       false,
       "pal_api: pal_api: Maintenance/plannedJobsTabular/GetAllDueJobs: HTTP 404",
       {},
       1,
       1},
      {"accepted with older parts",
       true,
       true,
       "",
       {"certs", "counters", "crew", "defects", "voyage"},
       12,
       1},
      {"accepted without older data",
       false,
       false,
       "",
       {"certs", "counters", "crew", "defects", "jobs", "voyage"},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeData("pal_data.json");
    if (c.older) writeOlder();
    // Read before the sync, to prove that a refused one leaves the file byte for byte as it was. A
    // missing file reads as empty text.
    const std::string before =
        readFile((dir.path() / "data" / "pal_data.json").string()).value_or("");
    palSvc s;
    signIn(s);
    {
      std::lock_guard lock(pal.mu);
      // Done after sign-in. From here on a data path without an answer gives HTTP 404, so a part
      // fails unless the case sets an answer for it.
      pal.api.clear();
    }
    if (c.jobs) pal.answer("Maintenance/DueJobsTabular/DoDmlDueJobsTabular", 200, jobRows(1, 12));
    int hooked = 0;
    s.onSync = [&](const PALData&) { ++hooked; };
    auto r = s.Sync();
    if (c.wantErr.empty()) {
      ASSERT_TRUE(r.st) << r.st.error().text();
      EXPECT_EQ(hooked, 1);
      EXPECT_EQ(s.status().err, "");
    } else {
      ASSERT_FALSE(r.st);
      EXPECT_EQ(r.st.error().text(), c.wantErr);
      EXPECT_EQ(hooked, 0);
      EXPECT_EQ(s.status().err, "pal_api");
      EXPECT_EQ(readFile((dir.path() / "data" / "pal_data.json").string()).value_or(""), before);
    }
    // A refused sync still hands back data, namely the older set. That is why the sizes below are
    // checked for refused cases too.
    ASSERT_TRUE(r.data);
    std::vector<std::string> errs;
    for (const auto& [k, v] : r.data->errs) errs.push_back(k);
    if (c.wantErr.empty()) {
      EXPECT_EQ(errs, c.wantErrs);
    }
    EXPECT_EQ(r.data->jobs.size(), c.wantJobs);
    EXPECT_EQ(r.data->crew.size(), c.wantCrew);
    // The vessel name comes with an accepted sync. The older file has none, so a refused sync
    // leaves it empty.
    EXPECT_EQ(r.data->vessel, c.wantErr.empty() ? "MV STAND IN" : "");
    EXPECT_FALSE(s.status().syncing);
  }
}

TEST_F(PalReads, StatusCountsWhatIsDue) {
  {
    palSvc none;
    const Json j = none.status();
    EXPECT_EQ(jsonText(j["counts"]), "{}");
    EXPECT_FALSE(j.contains("at"));
    EXPECT_EQ(j["systems"].size(), 10u);
  }
  // status() takes no date, so the clock is set to make "today" 5 March 2025. It is put back right
  // after the call, so that later tests run on the real time.
  setClock(Time::fromCivil(2025, 3, 5, 12, 0, 0));
  PALData d{.at = Time::fromCivil(2025, 3, 5, 6, 0, 0)};
  d.jobs = {{.due = "2025-03-04"},  // overdue
            {.due = "2025-09-01", .state = "OVER_DUE"},
            {.due = "2025-03-12"},  // due within 7 days
            {.due = "2025-03-13"},
            {}};
  // The limit is 30 days: 4 April is day 30 and counts, 5 April is day 31 and does not.
  d.certs = {{.name = "a", .expires = "2025-04-04"}, {.name = "b", .expires = "2025-04-05"}};
  d.defects = {{.no = "D1"}};
  d.rest = {{"A B", {{"2025-03-01", std::string(48, '0')}}}};
  ASSERT_TRUE(saveJSON("pal_data.json", d));
  palSvc s;
  const PALStatus st = s.status();
  setClock(Time{});
  // The second overdue job is due only in September and is counted for its OVER_DUE state alone.
  EXPECT_EQ(st.overdue, 2);
  // 12 March is exactly 7 days ahead and counts, 13 March does not. The job without a due date
  // adds to the total of 5 and to nothing else.
  EXPECT_EQ(st.dueSoon, 1);
  EXPECT_EQ(st.certsSoon, 1);
  EXPECT_EQ(st.openDefects, 1);
  EXPECT_EQ(st.counts.at("rest"), 1);
  EXPECT_EQ(st.counts.at("jobs"), 5);
}

// The injected clock and wait let the loop pass hours without sleeping. Each wait moves the clock
// to the next entry of at, and an empty queue makes wait return false, which ends the loop.
TEST_F(PalReads, TheLoopReadsAboutEverySixHours) {
  palSvc s;
  signIn(s);
  ASSERT_TRUE(s.Sync().st);  // data of now
  const Time t0 = s.Data()->at;
  Time clock = t0;
  std::deque<int> at;  // minutes after t0 of each check
  std::vector<std::chrono::milliseconds> waits;
  s.clock = [&] { return clock; };
  s.wait = [&](std::chrono::milliseconds d) {
    waits.push_back(d);
    if (at.empty()) return false;
    clock = t0.add(std::chrono::minutes(at.front()));
    at.pop_front();
    return true;
  };
  auto reads = [&] { return callsTo("DoDmlDueJobsTabular"); };
  const int first = reads();
  // Brackets the age at which data is read again: at 358 minutes it is still fresh, at 359 it is
  // due, a little short of the full 360.
  at = {2, 358, 359};
  s.start();
  // The loop fills waits, so it is stopped before the list is looked at. Three checks need four
  // waits, the last being the one that returns false.
  s.stop();
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{
                       std::chrono::seconds(120), std::chrono::minutes(30),
                       std::chrono::minutes(30), std::chrono::minutes(30)}));
  EXPECT_EQ(reads(), first + 1);  // at 359 min, not at 358

  // The data is 48 hours old in both passes, so age alone would make a read due. First the
  // automatic reading is off, then it is on again but nobody is signed in.
  for (int off = 0; off < 2; ++off) {
    if (off == 0) s.SetAuto(false);
    if (off == 1) {
      s.SetAuto(true);
      s.Logout();
    }
    clock = t0.add(std::chrono::hours(48));
    EXPECT_FALSE(s.readDue());
  }
}

// Each merge on a store that refuses the save: "write_fail" and its register as it was.
TEST_F(PalReads, RefusedSaveLeavesTheRegisters) {
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  crewOf(a).crew = {{.id = "c9", .family = "Petrov", .given = "Ivan"}};
  engOf(a).Mach.machines = {
      {.id = "m1", .name = "Main Engine", .hours = 1000, .date = "2025-03-01"}};
  TestDir standin{"standin"};
  EnvGuard env;
  env.set("BRINMAR_STANDIN", standin.path().string());
  // The mere presence of this file makes the store refuse saves. It is created after the registers
  // are filled and before the merges run.
  ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
  // Each merge would change something if it could: a person added and another removed, a new
  // certificate, 1100 hours instead of 1000, a first day of rest. The checks after the loop
  // therefore show that memory is unchanged as well as the disk.
  const std::pair<std::string, Result<PALApplied>> merges[] = {
      {"crew", applyPALCrew(a, {{.family = "New", .given = "Person"}}, true)},
      {"certs", applyPALCerts(a, {{.name = "IOPP", .issued = "2021-01-01"}})},
      {"counters", applyPALCounters(a, {{.equip = "Main Engine", .hours = 1100, .date = "2025-03-05"}})},
      {"rest", applyPALRest(a, {{"PETROV IVAN", {{"2025-03-01", std::string(48, '1')}}}})},
  };
  for (const auto& [kind, r] : merges) {
    SCOPED_TRACE(kind);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "write_fail");
  }
  ASSERT_EQ(crewOf(a).crew.size(), 1u);
  EXPECT_EQ(crewOf(a).crew[0].id, "c9");
  EXPECT_TRUE(crewOf(a).certs.empty());
  EXPECT_EQ(engOf(a).Mach.machines[0].hours, 1000);
  EXPECT_EQ(restOf(a).daysOf("c9"), nullptr);
}

TEST_F(PalReads, CopyIntoTheRegisters) {
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  crewOf(a).crew = {
      {.id = "c1", .family = "X Y", .given = "Z", .docType = "ID card", .docNo = "ID1"},
      {.id = "c2", .family = "Petrov", .given = "Ivan", .docType = "passport"}};
  // "X-Y" is matched with "X Y", so punctuation does not make a new person. The last row finds the
  // person added by the row before it, and its empty passport counts as no change, which gives the
  // one "same".
  const std::vector<PALCrew> crew = {
      {.family = "X-Y", .given = "Z", .rank = "Master", .passport = "P1", .passExp = "2030-01-01"},
      {.family = "Petrov", .given = "Ivan", .passport = "P2", .passExp = "2031-01-01"},
      {.family = "New", .given = "Person", .passport = "P3"},
      {.family = "New", .given = "Person"}};
  PALApplied r = applyPALCrew(a, crew, false).value();
  EXPECT_EQ(std::tie(r.added, r.updated, r.same), std::make_tuple(1, 2, 1));
  EXPECT_EQ(crewOf(a).crew[0].rank, "Master");
  // A document of another type is not overwritten by the passport from PAL, though the rank is
  // still filled in. For c2, whose document is already a passport, number and expiry are taken
  // over.
  EXPECT_EQ(crewOf(a).crew[0].docType, "ID card");
  EXPECT_EQ(crewOf(a).crew[0].docNo, "ID1");
  EXPECT_EQ(crewOf(a).crew[1].docType, "Passport");
  EXPECT_EQ(crewOf(a).crew[1].docNo, "P2");
  EXPECT_EQ(crewOf(a).crew[1].docExp, "2031-01-01");
  EXPECT_EQ(crewOf(a).crew[2].docType, "Passport");
  // An empty list removes nobody even with removal on, so a read that brought no one can't clear
  // the register.
  EXPECT_EQ(applyPALCrew(a, {}, true).value().removed, 0);
  // With removal on, those not in the list go: of three people only Petrov is named, so two are
  // removed.
  r = applyPALCrew(a, {crew[1]}, true).value();
  EXPECT_EQ(r.removed, 2);
  ASSERT_EQ(crewOf(a).crew.size(), 1u);

  crewOf(a).certs = {
      {.name = "Safety Equipment Certificate", .issued = "2023-01-01", .expires = "2028-01-01"},
      {.name = "IOPP", .issued = "2020-01-01", .permanent = true}};
  // The name matches despite hyphen and case, but the copy was issued in 2022 and the register's
  // in 2023, so the newer one stays.
  r = applyPALCerts(a, {{.name = "Safety-Equipment certificate",
                         .issued = "2022-01-01",
                         .expires = "2027-01-01"}})
          .value();
  EXPECT_EQ(std::tie(r.added, r.updated, r.same), std::make_tuple(0, 0, 1));
  // A later issue date replaces both dates. An expiry date ends the permanent mark on IOPP, while
  // Load Line comes without one and is entered as permanent.
  r = applyPALCerts(a, {{.name = "Safety Equipment Certificate",
                         .issued = "2024-01-01",
                         .expires = "2029-01-01"},
                        {.name = "IOPP", .expires = "2030-01-01"},
                        {.name = "Load Line", .issued = "2021-05-05"}})
          .value();
  EXPECT_EQ(std::tie(r.added, r.updated, r.same), std::make_tuple(1, 2, 0));
  EXPECT_EQ(crewOf(a).certs[0].issued, "2024-01-01");
  EXPECT_EQ(crewOf(a).certs[0].expires, "2029-01-01");
  EXPECT_FALSE(crewOf(a).certs[1].permanent);
  EXPECT_TRUE(crewOf(a).certs[2].permanent);

  engOf(a).Mach.machines = {
      {.id = "m1", .name = "Main Engine", .hours = 1000, .date = "2025-03-01"}};
  r = applyPALCounters(a, {{.equip = "MAIN ENGINE", .hours = 1000, .date = "2025-03-01"},
                           {.equip = "Main Engine", .hours = 900, .date = "2025-03-04"},
                           {.equip = "Aux Engine No.1", .hours = 50, .date = "2025-03-04"},
                           {.equip = "Undated", .hours = 5}})
          .value();
  EXPECT_EQ(std::tie(r.added, r.updated, r.same), std::make_tuple(1, 1, 1));
  // A reading may not go down: 900 hours after 1000 is refused and reported under the machine's
  // name. A reading without a date is skipped too, and no machine is created for it.
  EXPECT_EQ(r.skipped,
            (std::vector<std::string>{"Main Engine: pms_lower: Main Engine", "Undated: no date"}));
  ASSERT_EQ(engOf(a).Mach.machines.size(), 2u);
  EXPECT_EQ(engOf(a).Mach.machines[1].group, guessMachGroup("Aux Engine No.1"));

  crewOf(a).crew = {{.id = "c9", .family = "Petrov", .given = "Ivan"}};
  const std::string pal1(48, '0'), pal2 = std::string(16, '1') + std::string(32, '0'),
                                   mine = std::string(8, '1') + std::string(40, '0');
  // Rest is keyed by family and given name in capitals, the form readRest returns. A name that is
  // not in the crew list is reported and not stored.
  r = applyPALRest(a, {{"PETROV IVAN", {{"2025-03-01", pal1}, {"2025-03-02", pal1}}},
                       {"GHOST X", {{"2025-03-01", pal1}}}})
          .value();
  EXPECT_EQ(std::tie(r.added, r.updated, r.same), std::make_tuple(2, 0, 0));
  EXPECT_EQ(r.skipped, std::vector<std::string>{"GHOST X: not in the crew list"});
  EXPECT_EQ(restOf(a).people["c9"].name, "Ivan Petrov");  // the rest store knows the person
  ASSERT_TRUE(restOf(a).setDay("c9", "2025-03-02", RestDay{.c = mine}));  // the user's own
  r = applyPALRest(a, {{"PETROV IVAN", {{"2025-03-01", pal2}, {"2025-03-02", pal2}}}}).value();
  // The first day still holds what the earlier copy wrote, so the new cells replace it. The second
  // was changed by the user in between, so it is left alone and counted as the same.
  EXPECT_EQ(std::tie(r.added, r.updated, r.same), std::make_tuple(0, 1, 1));
  EXPECT_EQ(restOf(a).daysOf("c9")->at("2025-03-01").c, pal2);
  EXPECT_EQ(restOf(a).daysOf("c9")->at("2025-03-02").c, mine);
}

TEST_F(PalReads, TheCopyOffersTheLatestLogToThePositionLog) {
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  PALData d;
  d.voyage = PALVoyage{.logNo = "123", .logType = "Noon", .lat = 10.5, .lon = -20.25, .speed = 55};
  // Taken from the running clock and not from a fixed date, because palCopyAll is given no time
  // and judges the log's age itself.
  d.voyage->logUtc = Time::fromUnix(now().unix() - 6 * 86400);
  auto out = palCopyAll(a, d);
  ASSERT_TRUE(out.contains("position"));
  EXPECT_EQ(out["position"].added, 1);
  std::vector<PosRec> log;
  {
    std::lock_guard lock(a.mu);
    log = navd(a)->gps->Log(Time{}, Time{});
  }
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].note, "PAL noon 123");
  // A speed of 55 is not believed and is stored as -1, unknown, while the position itself is still
  // kept.
  EXPECT_EQ(log[0].sog, -1);
  EXPECT_EQ(log[0].src, "pms");
  out = palCopyAll(a, d);  // the same record again is refused as a duplicate
  EXPECT_EQ(out["position"].added, 0);
  // At eight days the log is too old and there is no "position" entry at all, unlike the duplicate
  // above, which has an entry with nothing added.
  d.voyage->logUtc = Time::fromUnix(now().unix() - 8 * 86400);
  EXPECT_FALSE(palCopyAll(a, d).contains("position"));
}

TEST(PalPosRec, ARecentLogGivesOnePosition) {
  const Time now = Time::fromCivil(2025, 3, 10, 12, 0, 0);
  PALVoyage v{.logNo = "123", .logType = "Noon", .lat = 10.5, .lon = -20.25, .speed = 55};
  // Six days old and so recent enough. The extra 700 ms show that the fraction of a second is
  // dropped from the position's time.
  v.logUtc = now.add(-std::chrono::days(6)).add(std::chrono::milliseconds(700));
  auto r = palPosRec(v, now);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->t.unix(), now.add(-std::chrono::days(6)).unix());
  EXPECT_EQ(r->t.utc.time_since_epoch().count() % 1000000, 0);
  EXPECT_EQ(r->sog, -1);
  EXPECT_EQ(r->cog, -1);
  EXPECT_EQ(r->src, "pms");
  EXPECT_EQ(r->note, "PAL noon 123");
  v.speed = 12;
  // A believable speed is passed on, in contrast to the 55 above.
  EXPECT_EQ(palPosRec(v, now)->sog, 12);
  v.logUtc = now.add(-std::chrono::days(8));
  EXPECT_FALSE(palPosRec(v, now));
  // A log without a time gives no position, just like one that is too old or a missing voyage.
  v.logUtc = Time{};
  EXPECT_FALSE(palPosRec(v, now));
  EXPECT_FALSE(palPosRec(std::nullopt, now));
}

}  // namespace
}  // namespace brinmar
