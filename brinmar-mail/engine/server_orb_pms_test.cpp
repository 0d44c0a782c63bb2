/*
 * Drives the oil record book export, the maintenance plan import and the running hours report over
 * HTTP, and checks the documents they return with outside tools. Each test plants its data
 * straight into the App under its mutex, lets the lock go, and then sends requests. PDF replies
 * are saved to the test's directory and read back through qpdf, pdfinfo and pdftotext, and
 * workbooks through a Python script that prints their cells as JSON. Tests that need these tools
 * skip themselves when one is missing; the import test needs none and looks at the stored file
 * instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/routes_test_util.h"
#include "engine/eng_orb.h"
#include "engine/eng_pms.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/regex.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The probe in haveTools and the dump in workbook must run the same interpreter, or the probe
// would say nothing about the openpyxl that is used later.
constexpr const char* kPython = "/usr/bin/python3";

// Every sheet: its name, the widths of its first columns, whether each row's first cell is
// bold, and its values as [value, "n" for a number or "s"].
constexpr const char* kDumpWorkbook =
    "import sys, json, openpyxl\n"
    "from openpyxl.utils import get_column_letter as L\n"
    "wb = openpyxl.load_workbook(sys.argv[1])\n"
    "out = []\n"
    "for ws in wb:\n"
    "  w = [ws.column_dimensions[L(i)].width for i in range(1, ws.max_column + 1)]\n"
    "  bold = [bool(r[0].font.b) for r in ws.iter_rows()]\n"
    "  rows = [[[c.value, 'n' if isinstance(c.value, (int, float)) else 's'] for c in r]"
    " for r in ws.iter_rows()]\n"
    "  out.append({'name': ws.title, 'widths': w, 'bold': bold, 'rows': rows})\n"
    "print(json.dumps(out, ensure_ascii=False))\n";

// Stops at the first tool that is missing. The openpyxl import is really run, because which finds
// programs and not Python modules.
bool haveTools() {
  for (const char* tool : {"qpdf", "pdfinfo", "pdftotext"})
    if (!runOutput({"which", tool}, 1024)) return false;
  return bool(runOutput({kPython, "-c", "import openpyxl"}, 1024));
}

// Fixture whose helpers turn reply bytes into text, page sizes or cell tables that the tests can
// compare.
class RecordsRoute : public RouteTest {
 protected:
  // A second save under the same name replaces the first file, so a path is good until the next
  // call of the same helper. The check is an EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  std::string save(const std::string& name, const std::string& bytes) {
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(writeSync(path, bytes));
    return path;
  }
  // The file must pass qpdf's structure check before its text is taken. A failed extraction
  // returns an empty string, so the caller's text matches fail with a message instead of the test
  // crashing.
  std::string pdfText(const std::string& pdf) {
    const std::string path = save("out.pdf", pdf);
    EXPECT_TRUE(runOutput({"qpdf", "--check", path}, 1 << 16));
    auto t = runOutput({"pdftotext", "-enc", "UTF-8", path, "-"}, 1 << 22);
    EXPECT_TRUE(t);
    return t ? *t : "";
  }
  // Returns width and height in points as pdfinfo prints them, for example "595 x 842" for upright
  // A4, without the unit that follows. It is empty when the tool fails or the line is not found.
  std::string pageSize(const std::string& pdf) {
    auto info = runOutput({"pdfinfo", save("info.pdf", pdf)}, 1 << 16);
    static const Regex re(R"(Page size:\s+([\d.]+ x [\d.]+))");
    auto m = info ? re.find(*info) : std::nullopt;
    return m ? std::string((*m)[1]) : "";
  }
  // A cell is reached as [sheet]["rows"][row][column], counted from zero, then [0] for its value
  // or [1] for its kind. A failed run or unreadable output gives a null Json.
  Json workbook(const std::string& xlsx) {
    auto out = runOutput({kPython, "-c", kDumpWorkbook, save("out.xlsx", xlsx)}, 1 << 22,
                         std::chrono::seconds(60));
    EXPECT_TRUE(out);
    return out ? jsonParse(*out).value_or(Json()) : Json();
  }
  // A missing header reads as an empty string, which lets a test state that a reply is not sent as
  // a download.
  std::string disposition(const httplib::Response& r) {
    return r.has_header("Content-Disposition") ? r.get_header_value("Content-Disposition") : "";
  }
  // The mutex is held for as long as f runs, so f must not send a request to a handler that takes
  // the same mutex.
  void withApp(const std::function<void(App&)>& f) {
    std::lock_guard lock(app->mu);
    f(*app);
  }
};

// Port and officer carry the same number n, so the two ends of one entry can be paired again in
// the printed text. Each entry takes 0.1 out of tank s1.
ORBEntry sludgeOut(int n, std::string date) {
  return {.id = "e" + std::to_string(n),
          .date = std::move(date),
          .op = "c121",
          .f = {{"qty", "0.1"},
                {"tank", "s1"},
                {"port", "Port" + std::to_string(n)},
                {"receipt", "118"}},
          .officer = "Officer" + std::to_string(n),
          .rank = "2/E"};
}

TEST_F(RecordsRoute, OilRecordBookWorkingCopyAsPdfAndWorkbook) {
  if (!haveTools()) GTEST_SKIP() << "the PDF tools or python3-openpyxl are missing";
  withApp([](App& a) {
    a.profile.vessel = "Sea Star";
    a.profile.imo = "9472153";
    ORBBook& b = engOf(a).ORB;
    b.openDate = "2025-03-01";
    b.tanks = {{.id = "s1", .name = "Sludge tank", .kind = "sludge", .capacity = 10, .open = 8},
               {.id = "b1", .name = "Bilge tank", .kind = "bilge", .capacity = 5, .open = 1}};
    b.entries.push_back(sludgeOut(0, "2025-03-02"));  // before the period
    // Forty entries are enough to run over more than two pages, which the page checks below need.
    for (int n = 1; n <= 40; ++n) b.entries.push_back(sludgeOut(n, "2025-03-05"));
  });

  httplib::Response r = call("GET", "/api/eng/orb/export?from=2025-03-05");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(disposition(r), "");
  EXPECT_EQ(pageSize(r.body), "595 x 842");
  const std::string text = pdfText(r.body);
  // Read in the page's own text: the PDF tools drop the open end of the period.
  EXPECT_THAT(r.body, HasSubstr("(MV SEA STAR   IMO 9472153   Period: 05-MAR-2025 - )"));
  EXPECT_THAT(text, HasSubstr("Working copy prepared with Brinmar for transcription"));
  EXPECT_THAT(text, HasSubstr("0.1 m3 of oil residues"));
  // The PDF spells the unit m3, while the workbook checked further down keeps the raised figure.
  EXPECT_THAT(text, Not(HasSubstr("m³")));
  EXPECT_THAT(text, Not(HasSubstr("Officer0,")));
  // Every page repeats the header, and each entry's first line and signature share a page.
  std::vector<std::string> pages;
  // pdftotext ends each page with a form feed, so the text up to each one is a page and nothing is
  // left over after the last.
  for (size_t at = 0, ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(text.substr(at, ff - at));
  ASSERT_GT(pages.size(), 2u);
  static const Regex port(R"(Port(\d+))"), signer(R"(Officer(\d+),)");
  int seen = 0;
  for (const std::string& p : pages) {
    EXPECT_THAT(p, HasSubstr("OIL RECORD BOOK PART I - MACHINERY SPACE OPERATIONS"));
    EXPECT_THAT(p, HasSubstr("Record of operations / signature of officer in charge"));
    // Sets, so a number printed twice on one page counts once.
    std::set<std::string> a, z;
    for (const Match& m : port.findAll(p)) a.insert(std::string(m[1]));
    for (const Match& m : signer.findAll(p)) z.insert(std::string(m[1]));
    // An entry that starts on one page and is signed on the next would put its number in a here
    // and in z there, and both pages would fail.
    EXPECT_EQ(a, z);
    seen += int(a.size());
  }
  // A lost entry would bring the sum below 40, and one whose port shows on two pages would bring
  // it above.
  EXPECT_EQ(seen, 40);

  // The period starts after the last entry, so the export is a valid PDF that says it is empty.
  // The date in the file name is the test clock's day, not the start of the period.
  r = call("GET", "/api/eng/orb/export?from=2026-01-01&download=1");
  EXPECT_THAT(
      disposition(r),
      HasSubstr("attachment; filename=\"ORB_Part_I_working_copy_Sea_Star_2026-03-10.pdf\""));
  EXPECT_THAT(pdfText(r.body), HasSubstr("No entries for the period."));

  // With to=2025-03-02 just entry 0 is left. The workbook is sent as a download without being
  // asked to.
  r = call("GET", "/api/eng/orb/export?format=xlsx&to=2025-03-02");
  EXPECT_THAT(disposition(r), HasSubstr("ORB_Part_I_working_copy_Sea_Star_2026-03-10.xlsx"));
  const Json wb = workbook(r.body);
  ASSERT_EQ(wb.size(), 3u);
  EXPECT_EQ(wb[0]["name"], "ORB Part I");
  EXPECT_EQ(wb[0]["widths"], Json::parse("[14, 7, 7, 110]"));
  EXPECT_EQ(wb[0]["bold"], Json::parse("[true, false, false, false, true, false, false]"));
  // Operation c121 becomes the number 12.1 in its cell, not text.
  EXPECT_EQ(wb[0]["rows"][5][2], Json::parse(R"([12.1, "n"])"));
  EXPECT_THAT(wb[0]["rows"][5][3][0].get<std::string>(), HasSubstr("0.1 m³ of oil residues"));
  EXPECT_EQ(wb[1]["name"], "Tank balance");
  // The number in brackets follows the tank's kind: 3.1 for sludge, 3.3 for bilge.
  EXPECT_EQ(wb[1]["rows"][0][3][0], "Sludge tank (3.1), m3");
  EXPECT_EQ(wb[1]["rows"][0][4][0], "Bilge tank (3.3), m3");
  EXPECT_EQ(wb[1]["rows"][1][0][0], "01-MAR-2025");
  EXPECT_EQ(wb[1]["rows"][1][2][0], "Opening quantities");
  EXPECT_EQ(wb[1]["rows"].size(), 3u);  // the opening row and the one entry of the period
  EXPECT_EQ(wb[1]["rows"][2][2][0], "Sludge to reception facility");
  // The opening 8 less the 0.1 landed.
  EXPECT_EQ(wb[1]["rows"][2][3][0], 7.9);
  EXPECT_EQ(wb[2]["name"], "IOPP tanks");
  EXPECT_EQ(wb[2]["rows"][2][0][0], "3.3 Bilge water holding tank");
}

TEST_F(RecordsRoute, MaintenancePlanParseAndImport) {
  httplib::Client c("127.0.0.1", listener.port());
  // Sends the plan as a multipart form with the token header set by hand. If the exchange itself
  // fails, an empty Response comes back and the status check reports it.
  const auto upload = [&](const std::string& csv) {
    httplib::Result r =
        c.Post("/api/eng/pms/parse", {{"X-BQX", token}},
               httplib::MultipartFormDataItems{{"file", csv, "plan.csv", "text/csv"}});
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  };
  // The header is the third line, below a title and a line of bare separators, so the parser has
  // to find it. Two data rows remain under it.
  httplib::Response r = upload(
      "Plan of the office;;\n;;\nEquipment;Job;Interval\nMain Engine;Overhaul;8000 h\n"
      "Boiler;Soot blow;weekly\n");
  ASSERT_EQ(r.status, 200) << r.body;
  Json t = *jsonParse(r.body);
  EXPECT_EQ(t["headers"], Json::parse(R"(["Equipment","Job","Interval"])"));
  EXPECT_EQ(t["rows"].size(), 2u);
  EXPECT_EQ(t["cols"][1], Json::parse(R"({"head":"Job","field":"job"})"));
  EXPECT_EQ(t["fields"], Json::parse(R"(["code","component","intervalH","intervalM","interval",
      "lastH","last","resp","job"])"));
  // No cell here names a known column, so there is no header to find and the file is refused.
  r = upload("a;b\nc;d\n");
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr("pms_nohead"));

  // The parse reply itself becomes the import request once mode and create are added, so the two
  // routes must agree on its shape.
  t["mode"] = "add";
  t["create"] = true;
  Json res = json("POST", "/api/eng/pms/import", t.dump());
  // Neither machine exists yet, so the two rows add two jobs and also create two machines.
  EXPECT_EQ(res, Json::parse(R"({"added":2,"updated":0,"machines":2,"skipped":0,"noInterval":0,
      "names":["Main Engine","Boiler"]})"));
  const Json disk = *jsonParse(*readFile(data + "/machinery.json"));
  EXPECT_EQ(disk["jobs"].size(), 2u);
  EXPECT_EQ(disk["jobs"][0]["everyH"], 8000);
  EXPECT_EQ(disk["readings"], Json::array());

  // A failed save answers write_fail and leaves the book as it was.
  fs::create_directories(data + "/machinery.json.tmp/x");
  t["mode"] = "replace";
  t["rows"] = Json::array();
  // The non-empty directory standing at the .tmp path blocks the save. Had it gone through,
  // replacing with no rows would have emptied the job list, so the two jobs left in memory show
  // the change was undone.
  EXPECT_EQ(errCode("POST", "/api/eng/pms/import", t.dump()), "write_fail");
  withApp([](App& a) { EXPECT_EQ(engOf(a).Mach.jobs.size(), 2u); });
  fs::remove_all(data + "/machinery.json.tmp");
  // The same request passes once the directory is gone, which shows that the save alone had
  // failed.
  res = json("POST", "/api/eng/pms/import", t.dump());
  EXPECT_EQ(res["added"], 0);
  withApp([](App& a) { EXPECT_TRUE(engOf(a).Mach.jobs.empty()); });
  EXPECT_EQ(errCode("POST", "/api/eng/pms/import", "{"), "bad_request");
}

TEST_F(RecordsRoute, MonthlyRunningHoursReport) {
  if (!haveTools()) GTEST_SKIP() << "the PDF tools or python3-openpyxl are missing";
  // The clock stands a month after the reported one, so the counters come from February while the
  // next job is judged as of 31 March.
  setClock(*parseRFC3339("2025-03-31T12:00:00Z"));
  withApp([](App& a) {
    a.profile.vessel = "Ocean Star";
    MachBook& b = engOf(a).Mach;
    b.machines = {{.id = "p1", .name = "FO Purifier No.1", .group = "pur"},
                  {.id = "me", .name = "Main Engine", .group = "me"},
                  {.id = "x", .name = "Sewage plant", .group = "odd"}};
    ASSERT_TRUE(b.addReading("me", "2025-01-31", 10000));
    ASSERT_TRUE(b.addReading("me", "2025-02-28", 10620));
    ASSERT_TRUE(b.addReading("me", "2025-03-01", 10630));
    ASSERT_TRUE(b.addReading("p1", "2025-02-10", 500));
    b.jobs = {{.id = "j1",
               .machine = "p1",
               .title = "Purifier cleaning",
               .everyM = 1,
               .lastDate = "2025-03-10",
               .history = {{.date = "2025-02-14", .hours = 480, .by = "3/E", .note = "ok"},
                           {.date = "2025-03-10"}}},
              {.id = "j2",
               .machine = "me",
               .title = "Cylinder head overhaul",
               .everyH = 1000,
               .lastDate = "2024-06-01",
               .lastH = 9510}};
  });

  // The cylinder head job: 120 h over at the reading of 1 March, and 30 days more at 21.7 h a
  // day by today.
  const Json j = json("GET", "/api/eng/hours/report?month=2025-02&format=json");
  EXPECT_EQ(j["month"], "2025-02");
  ASSERT_EQ(j["rows"].size(), 3u);
  // The run is 10620 - 10000 = 620. The job falls due at 9510 + 1000 = 10510. The rate is 630 h
  // over the 29 days from 31 January to 1 March, about 21.72 a day, so 30 days add 651.7 to the
  // 120 h already over: 771.7, shown as 772.
  EXPECT_EQ(j["rows"][0], Json::parse(R"x({"name":"Main Engine","group":"me","start":10000,
      "startD":"2025-01-31","end":10620,"endD":"2025-02-28","run":620,
      "next":"OVERDUE: Cylinder head overhaul (in -772 h)"})x"));
  EXPECT_EQ(j["rows"][1]["next"], "Purifier cleaning (10 APR 2025)");
  // The purifier has a single reading, on 10 February, and none before the month, so there is no
  // start and no run to work out.
  EXPECT_EQ(j["rows"][1]["start"], nullptr);
  EXPECT_EQ(j["rows"][1]["run"], nullptr);
  EXPECT_EQ(j["rows"][2]["name"], "Sewage plant");  // an unknown group is listed with "other"
  // Without a month the report takes the one before the clock's. The 31st is a telling day for
  // this, as February has no such date and plain month subtraction could slip back into March.
  EXPECT_EQ(json("GET", "/api/eng/hours/report?format=json")["month"], "2025-02");

  // A month needs two digits from 01 to 12. The refusal is the same JSON whichever format was
  // asked for.
  for (const char* month : {"2025-2", "2025-13", "2025-00", "march"})
    for (const char* format : {"json", "xlsx", "pdf"}) {
      httplib::Response r =
          call("GET", std::string("/api/eng/hours/report?month=") + month + "&format=" + format);
      EXPECT_EQ(r.status, 400) << month << format;
      EXPECT_EQ(*jsonParse(r.body),
                Json::parse(R"({"error":{"code":"bad_request","detail":"month"}})"));
    }

  httplib::Response r = call("GET", "/api/eng/hours/report?month=2025-02&download=1");
  EXPECT_THAT(disposition(r),
              HasSubstr("attachment; filename=\"Running_hours_Ocean_Star_2025-02.pdf\""));
  // The report lies on its side: the A4 width and height are swapped against the record book.
  EXPECT_EQ(pageSize(r.body), "842 x 595");
  const std::string text = pdfText(r.body);
  // The opening counter is headed with the last day before the month. The 9510 h and 10510 h are
  // the overhaul's last and next counter, and "3/E ok" joins who did the cleaning with the note.
  for (const char* want :
       {"MONTHLY RUNNING HOURS REPORT - FEBRUARY 2025", "Counter at 31 JAN", "Counter at 28 FEB",
        "Maintenance overdue and due within 14 days", "Maintenance done in the month",
        "14 FEB 2025", "3/E ok", "9510 h", "10510 h"})
    EXPECT_THAT(text, HasSubstr(want));

  r = call("GET", "/api/eng/hours/report?month=2025-02&format=xlsx");
  EXPECT_THAT(disposition(r), HasSubstr("Running_hours_Ocean_Star_2025-02.xlsx"));
  const Json wb = workbook(r.body);
  ASSERT_EQ(wb.size(), 1u);
  EXPECT_EQ(wb[0]["name"], "Running hours");
  const Json& row = wb[0]["rows"][4];
  EXPECT_EQ(row[0][0], "Main Engine");
  // The counter is text because of its thousands separator, while the month's run stays a number.
  EXPECT_EQ(row[2], Json::parse(R"(["10,620", "s"])"));
  EXPECT_EQ(row[3], Json::parse(R"([620, "n"])"));
  EXPECT_EQ(wb[0]["rows"][3][1][0], "Counter at 31 JAN");
  EXPECT_TRUE(wb[0]["bold"][3]);
  EXPECT_EQ(wb[0]["rows"].back()[3][0], "Master:");
}

// Nothing is planted, so each section has to print its own words for an empty list. With no format
// given the reply is a PDF.
TEST_F(RecordsRoute, EmptyReportSaysSo) {
  if (!haveTools()) GTEST_SKIP() << "the PDF tools are missing";
  const std::string text = pdfText(call("GET", "/api/eng/hours/report?month=2026-02").body);
  for (const char* want :
       {"No machinery in the list.", "None.", "None recorded.", "Chief Engineer: ____"})
    EXPECT_THAT(text, HasSubstr(want));
}

}  // namespace
}  // namespace brinmar
