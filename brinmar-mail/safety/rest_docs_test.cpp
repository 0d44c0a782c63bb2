/*
 * Checks the monthly rest record and the non-conformity summary, both as PDF pages and as
 * workbooks, against one made-up month of duty. march() fills a store, evaluates it and returns
 * store and person together; the tests then alter that copy and pass it to the row, page and
 * workbook builders. Finished files go to a temporary directory and are read back by outside
 * programs, so the expectations rest on what another reader sees. A test skips the part for which
 * a program is absent, and as GTEST_SKIP leaves the function, nothing after it runs. One test sets
 * the clock, because the summary prints the current date.
 */
#include "safety/rest_docs.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "core/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "platform/text.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Debian's Python, which python3-openpyxl installs into.
constexpr const char* kPython = "/usr/bin/python3";

Profile ship() {
  Profile p;
  p.vessel = "Blue Heron";
  p.imo = "9123456";
  p.flag = "Malta";
  p.master = "J. Smith";
  return p;
}

// March 2025 of one seafarer judged on 2025-03-25: an advance on the 9th, a retard on the 20th,
// a drill on the 5th, 16 h of work on the 12th, planned days after today, no record on the 2nd.
struct Month {
  RestStore store;
  restPersonMonth pm;
};
// The evaluation is taken last, once every clock change and day is in the store, and it is kept by
// value. A test that later edits Days, the rules or the clock table does not change Ev, and a test
// that wants another issue adds it to Ev.Issues itself.
Month march(std::string name = "Ann Able", std::string id = "c1") {
  Month m;
  RestStore& s = m.store;
  s.normalize();
  // The change's place is counted in half-hour slots, so 4 is 02:00. Plus 60 minutes drops the
  // slots 02:00 and 02:30 and leaves a 23 h day; minus 60 on the 20th repeats an hour and makes 25
  // h.
  EXPECT_TRUE(s.setClock("2025-03-09", {{.min = 60, .at = 4}}));
  EXPECT_TRUE(s.setClock("2025-03-20", {{.min = -60, .at = 4}}));
  for (const std::string& d : dateSeq("2025-03-01", "2025-03-31")) {
    if (d == "2025-03-02") continue;
    std::string work = "SW 00:00-04:00, 12:00-16:00";
    if (d == "2025-03-05") work += ", DR 10:00-10:30";
    // This replaces the usual 8 h of work instead of adding to it. The day keeps 24 - 16 = 8 h of
    // rest, under the 10 h minimum, and is the breach the later tests look for.
    if (d == "2025-03-12") work = "SW 00:00-16:00";
    EXPECT_TRUE(s.setDay(id, d, {.c = *restParseWork(work), .n = d == "2025-03-07" ? "boat" : ""}));
  }
  restPersonMonth& p = m.pm;
  p.ID = id;
  p.Name = std::move(name);
  p.Rank = "AB";
  p.Watch = true;
  p.InCrew = true;
  p.On = "2025-01-15";
  p.Days = *s.daysOf(id);
  p.Ev = s.restEvaluate(id, "2025-03-01", "2025-03-31", "2025-03-25");
  return m;
}

// The pages of a PDF as pdftotext -layout reads them, after qpdf --check passed.
std::vector<std::string> pdfPages(const std::string& pdf) {
  // The directory belongs to this call, so every call can use the same file name.
  TestDir dir("restpdf");
  const std::string path = (dir.path() / "r.pdf").string();
  EXPECT_TRUE(writeSync(path, pdf));
  const auto check = runOutput({"qpdf", "--check", path}, 1 << 16);
  EXPECT_TRUE(check) << (check ? "" : check.error().detail);
  // The size is A4 on its side in points, the same 842 x 595 that the tests give to NewPDF.
  const auto info = runOutput({"pdfinfo", path}, 1 << 16);
  EXPECT_TRUE(info);
  EXPECT_TRUE(info && info->find("842 x 595 pts") != std::string::npos);
  const auto text = runOutput({"pdftotext", "-layout", path, "-"}, 1 << 22);
  std::vector<std::string> pages;
  if (!text) return pages;
  // pdftotext ends each page with a form feed, so a page is the text up to the next one. Whatever
  // follows the last form feed is not a page and is dropped.
  size_t at = 0;
  for (size_t ff; (ff = text->find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(text->substr(at, ff - at));
  // The number of pages cut from the text must equal the count pdfinfo reads from the file itself,
  // so a lost or extra form feed cannot pass as a different page count.
  std::smatch n;
  EXPECT_TRUE(info && std::regex_search(*info, n, std::regex("Pages: +(\\d+)\n")) &&
              n[1] == std::to_string(pages.size()))
      << (info ? *info : "");
  return pages;
}

// pdfPages runs all three programs, so one missing is enough to skip.
bool havePdfTools() {
  return runOutput({"which", "qpdf"}, 1024) && runOutput({"which", "pdftotext"}, 1024) &&
         runOutput({"which", "pdfinfo"}, 1024);
}

// Every sheet as openpyxl reads it: title, the merges, column widths, and per cell its
// coordinate → [value, type, bold, fill colour, fill pattern]; warnings fail the script.
Json readWorkbook(const std::string& xlsx, const std::string& path) {
  EXPECT_TRUE(writeSync(path, xlsx));
  // A cell without a value is still listed if it has a style, which is how the tests can look at
  // the shading of empty cells. One with neither is left out, so a missing key means an empty,
  // unstyled cell.
  auto out = runOutput(
      {kPython, "-W", "error", "-c",
       "import sys, json, openpyxl\n"
       "wb = openpyxl.load_workbook(sys.argv[1])\n"
       "out = []\n"
       "for ws in wb:\n"
       "  cells = {}\n"
       "  for row in ws.iter_rows():\n"
       "    for c in row:\n"
       "      if c.value is None and c.style_id == 0: continue\n"
       "      cells[c.coordinate] = [c.value, c.data_type, bool(c.font.b),\n"
       "                             c.fill.fgColor.rgb if c.fill.fill_type else None,\n"
       "                             c.fill.fill_type]\n"
       "  out.append({'title': ws.title, 'merges': sorted(str(m) for m in "
       "ws.merged_cells.ranges),\n"
       "              'widths': {k: v.width for k, v in ws.column_dimensions.items()},\n"
       "              'heights': {k: v.height for k, v in ws.row_dimensions.items() if v.height},\n"
       "              'landscape': ws.page_setup.orientation, 'cells': cells})\n"
       "print(json.dumps(out, ensure_ascii=False))",
       path},
      1 << 24, std::chrono::seconds(60));
  // The message after << is evaluated only when the expectation fails, so error() is not read on a
  // result that holds a value.
  EXPECT_TRUE(out) << out.error().detail;
  // Output that does not parse gives an empty Json, and the tests that assert the number of sheets
  // stop there.
  auto j = out ? jsonParse(*out) : std::nullopt;
  return j ? *j : Json();
}

bool haveOpenpyxl() { return bool(runOutput({kPython, "-c", "import openpyxl"}, 1024)); }

// LibreOffice converts the workbook to CSV (its first sheet); the text, or the error.
Result<std::string> libreCSV(const TestDir& dir, const std::string& path) {
  // A profile directory of its own keeps the conversion apart from the user's LibreOffice, which
  // may be running and hold its profile locked.
  const std::string profile = "-env:UserInstallation=file://" + (dir.path() / "lo").string();
  auto conv = runOutput({"soffice", profile, "--headless", "--convert-to", "csv", "--outdir",
                         (dir.path() / "csv").string(), path},
                        1 << 16, std::chrono::seconds(120));
  if (!conv) return std::unexpected(conv.error());
  // A conversion that ended well but speaks of a repair is turned into an error, since the
  // workbook should open without one.
  if (conv->find("repair") != std::string::npos) return fail("repair", *conv);
  // LibreOffice names its output after the input, so record.xlsx becomes csv/record.csv.
  const std::string stem = std::filesystem::path(path).stem().string();
  return readFile((dir.path() / "csv" / (stem + ".csv")).string());
}

// A month that cannot be read comes back unchanged as its own title, both for the number 13 and
// for a plain word.
TEST(RestDocs, TitlesCommentsAndTotals) {
  EXPECT_EQ(monthTitle("2025-03"), "MARCH 2025");
  EXPECT_EQ(monthTitle("2025-13"), "2025-13");
  EXPECT_EQ(monthTitle("March"), "March");

  RestRules r;
  // This issue bears the date asked for and gives the NC text with its 9 h against 10 h. The gap
  // issue passed beside it is dated the 21st and adds nothing to the comments of the 20th.
  const RestIssue is{.rule = "r24",
                     .date = "2025-03-20",
                     .from = "2025-03-20 00:00",
                     .to = "2025-03-21 00:00",
                     .val = 9,
                     .lim = 10};
  // The expected order is clock change, drill, emergency work, non-conformities, repeated hours
  // and last the note, whose outer blanks are kept.
  const std::string c = *restParseWork("SN 00:00-04:00, DR 06:00-07:00, EM 20:00-21:00");
  // The day's changes: a retard of 1 h at 02:00 repeats 01:00-02:00, which was work.
  EXPECT_EQ(joined(dayComments("2025-03-20", c, "", "  late  ", {{.min = -60, .at = 4}},
                               {is, RestIssue{.rule = "gap", .date = "2025-03-21"}}, r),
                   " | "),
            "Clocks retarded 1 h at 02:00 (25 h day) | Drill/muster 06:00-07:00 | "
            "Emergency work 20:00-21:00 | NC: rest 9 h in 24 h (min 10 h), 20 Mar 00:00 - 21 Mar "
            "00:00 | repeated hour(s): work 1 h, rest 0 h |   late  ");
  // Recorded repeated cells of the right count are taken as they are.
  EXPECT_EQ(dayComments("2025-03-20", c, "0s", "", {{.min = -60, .at = 4}}, {}, r).back(),
            "repeated hour(s): work 0.5 h, rest 0.5 h");
  // A day of 48 rest cells with no change, note or issue has nothing to say.
  EXPECT_TRUE(dayComments("2025-03-20", std::string(48, '0'), "", "", {}, {}, r).empty());

  // The sea watch total is 29 days of 8 h and the 12th with 16 h: 232 + 16 = 248. The two repeated
  // cells "pp" on the 20th are the 1 h of port watch, and the half-hour drill on the 5th gives 0.5
  // h.
  Month m = march();
  m.pm.Days["2025-03-20"].x = "pp";
  m.pm.Days["2025-04-01"] = {.c = std::string(48, 'w')};  // another month: not counted
  EXPECT_EQ(restTaskTotals(m.pm, "2025-03"),
            "SW sea watch 248 h, PW port watch 1 h, DR drill / muster 0.5 h");
  EXPECT_EQ(restTaskTotals(m.pm, "2025-05"), "");
}

TEST(RestDocs, DayRows) {
  Month m = march();
  m.store.clock["2025-03-14"] = {{.min = 45, .at = 4}};  // rejected: no change at all
  // Both added issues are excused, but one lies after today and the other before it. The past day
  // becomes "exc", while the future one stays "plan".
  m.pm.Ev.Issues.push_back({.rule = "r24", .date = "2025-03-27", .exc = "drill"});
  m.pm.Ev.Issues.push_back({.rule = "r24", .date = "2025-03-06", .exc = "drill"});
  const std::vector<restDayRow> rows =
      restDayRows(m.store.rules, m.store.clock, "2025-03", "2025-03-25", m.pm);
  ASSERT_EQ(rows.size(), 31u);
  // Rows start at index 0 and days at 1, so at(5) is the 5th; the raw index 27 further down is the
  // 28th.
  const auto at = [&](int day) -> const restDayRow& { return rows[day - 1]; };
  EXPECT_EQ(at(1).label, "01 Sat");
  EXPECT_EQ(at(2).status + "|" + at(2).comments, "miss|No record");
  EXPECT_EQ(at(5).comments, "Drill/muster 10:00-10:30");
  EXPECT_EQ(at(6).status, "exc");
  EXPECT_EQ(at(7).comments, "boat");
  // The hour lost at 02:00 is two half-hour cells, both marked as skipped.
  EXPECT_EQ(std::count(at(9).skip.begin(), at(9).skip.end(), 1), 2);
  EXPECT_EQ(at(9).comments, "Clocks advanced 1 h at 02:00 (23 h day)");
  EXPECT_EQ(at(12).status, "nc");
  EXPECT_THAT(at(12).comments, HasSubstr("NC: rest 8 h in 24 h"));
  EXPECT_EQ(at(12).rest, "8");
  EXPECT_EQ(at(14).comments, "");
  EXPECT_EQ(at(20).comments,
            "Clocks retarded 1 h at 02:00 (25 h day); repeated hour(s): work 1 h, "
            "rest 0 h");
  EXPECT_EQ(at(25).status, "ok");
  EXPECT_EQ(at(26).status, "plan");
  EXPECT_EQ(at(27).status, "plan");  // an excused issue does not make a plan non-conforming
  EXPECT_EQ(at(3).rest7, "-");       // the week holds the unrecorded 2nd
  // The 4th to the 10th hold 167 real hours because the 9th has 23, so the week reaches back to
  // 23:00 on the 3rd. Rest is 6 x 16 h, 15.5 h on the drill day and that 1 h: 96 + 15.5 + 1 =
  // 112.5.
  EXPECT_EQ(at(10).rest7, "112.5");  // 7 x 24 real hours: one of the 3rd too
  // An issue without an excuse does turn a planned day into a forecast status of its own, "fnc".
  m.pm.Ev.Issues.push_back({.rule = "r24", .date = "2025-03-28"});
  EXPECT_EQ(restDayRows(m.store.rules, m.store.clock, "2025-03", "2025-03-25", m.pm)[27].status,
            "fnc");
  EXPECT_TRUE(restDayRows(m.store.rules, m.store.clock, "2025-13", "2025-03-25", m.pm).empty());
}

// The bottoms of the record lines: the y of every grid line across the page.
std::vector<double> lineBottoms(const std::string& page) {
  std::vector<double> out;
  static const std::regex re(R"(0\.25 w 28\.00 ([0-9.]+) m 814\.00 ([0-9.]+) l S)");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back(595 - std::stod((*it)[1]));
  return out;
}

TEST(RestRecordPDF, PagesRowsAndTexts) {
  Month m = march();
  // A month of 31 days gets lower rows: 31 x 11.1 = 344.1 points against 30 x 11.5 = 345, so the
  // table stays about the same height. February keeps 11.5 and is simply shorter.
  for (const auto& [month, n, h] :
       {std::tuple{"2025-03", 31u, 11.1}, {"2025-04", 30u, 11.5}, {"2025-02", 28u, 11.5}}) {
    SCOPED_TRACE(month);
    PDFDoc doc = NewPDF(842, 595);
    restRecordPage(doc, ship(), m.store.rules, m.store.clock, month, "2025-03-25", m.pm);
    // The page's drawing commands are read straight from the document here, so this part needs
    // none of the PDF programs.
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::vector<double> ys = lineBottoms(doc.pages[0]);
    ASSERT_EQ(ys.size(), n);
    EXPECT_NEAR(ys[1] - ys[0], h, 0.02);
    EXPECT_NEAR(ys.back() - ys.front(), h * (n - 1), 0.05);
  }
  if (!havePdfTools()) GTEST_SKIP() << "qpdf, pdfinfo or pdftotext is not installed";
  // With nobody to print the document still has one page.
  EXPECT_EQ(
      pdfPages(RestRecordPDF(ship(), m.store.rules, m.store.clock, "2025-03", "2025-03-25", {}))
          .size(),
      1u);

  // Markup characters, a quote and a parenthesis in the name must reach the page as they are;
  // parentheses delimit strings in PDF and need escaping there.
  Month b = march("<b>&\"x (Bo)", "c2");
  const auto pages = pdfPages(
      RestRecordPDF(ship(), m.store.rules, m.store.clock, "2025-03", "2025-03-25", {m.pm, b.pm}));
  ASSERT_EQ(pages.size(), 2u);
  const std::string& p = pages[0];
  for (const char* want :
       {"RECORD OF HOURS OF REST", "Month and year: MARCH 2025", "Name of ship", "IMO number",
        "Flag of ship", "Seafarer (full name)", "Position / rank", "Watchkeeper", "BLUE HERON",
        "Ann Able", "No record", "Clocks advanced 1 h at 02:00 (23 h day)",
        "Drill/muster 10:00-10:30",
        // The comments are fitted to their column: the repeated hours follow the clock text.
        "Clocks retarded 1 h at 02:00 (25 h day); repeated hour(s): work 1 h, ...",
        "Shaded = hours of rest. d = drill or muster, e = emergency work on master's order; "
        "hatched = hour not kept (clocks advanced). Non-conformities this month: ",
        "Hours of work this month by task: SW sea watch", "Capt. J. Smith, Master",
        "A copy of this record is to be given to the seafarer."})
    EXPECT_THAT(p, HasSubstr(want)) << want;
  // The expected count is taken from the evaluation, not written as a number, so the page must
  // agree with whatever the evaluation found without an excuse.
  const size_t ncs = std::count_if(m.pm.Ev.Issues.begin(), m.pm.Ev.Issues.end(),
                                   [](const RestIssue& i) { return i.exc.empty(); });
  EXPECT_THAT(p, HasSubstr(fmt::format("Non-conformities this month: {}; exceptions (drills / "
                                       "emergency): 0.",
                                       ncs)));
  EXPECT_TRUE(std::regex_search(p, std::regex("Sign-on: 15 Jan 2025 +Sign-off: -")));
  EXPECT_THAT(pages[1], HasSubstr("<b>&\"x (Bo)"));

  // A long basis of the rules pushes the foot onto a page of its own under the page head.
  RestRules wordy = m.store.rules;
  while (wordy.basis.size() < 600) wordy.basis += "FLAG CIRCULAR 12/2025 ";
  // Cutting to 600 characters fixes the length, as the loop above may overshoot by part of its
  // phrase.
  wordy.basis.resize(600);
  const auto two =
      pdfPages(RestRecordPDF(ship(), wordy, m.store.clock, "2025-03", "2025-03-25", {m.pm}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_THAT(two[0], Not(HasSubstr("I agree that this record")));
  EXPECT_THAT(two[1], HasSubstr("RECORD OF HOURS OF REST"));
  EXPECT_THAT(two[1], HasSubstr("Ann Able"));
  EXPECT_THAT(two[1], HasSubstr("I agree that this record is an accurate reflection"));
}

TEST(RestRecordXLSX, StyledWorkbook) {
  if (!haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  TestDir dir("restxlsx");
  // Two people with the same 40-letter name and one with a blank name try the cutting, numbering
  // and fallback of sheet titles.
  Month m = march(std::string(40, 'N'));
  std::vector<restPersonMonth> people = {m.pm, m.pm, m.pm};
  people[1].Name = std::string(40, 'N');
  people[2].Name = "  ";
  m.store.rules.shadeWork = true;
  const auto bytes =
      RestRecordXLSX(ship(), m.store.rules, m.store.clock, "2025-03", "2025-03-25", people);
  ASSERT_TRUE(bytes);
  // Building the same workbook twice must give the same bytes.
  EXPECT_EQ(*RestRecordXLSX(ship(), m.store.rules, m.store.clock, "2025-03", "2025-03-25", people),
            *bytes);  // no time of writing in the archive

  // The archive's entries in order, each dated 2020-01-01 00:00:00.
  const std::string path = (dir.path() / "record.xlsx").string();
  ASSERT_TRUE(writeSync(path, *bytes));
  const auto zip = runOutput({kPython, "-c",
                              "import sys, zipfile\n"
                              "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                              "  print(i.filename, i.date_time, i.compress_type)",
                              path},
                             1 << 16);
  ASSERT_TRUE(zip);
  // The last number on each line is zipfile's code for deflate.
  EXPECT_EQ(*zip,
            "[Content_Types].xml (2020, 1, 1, 0, 0, 0) 8\n_rels/.rels (2020, 1, 1, 0, 0, 0) 8\n"
            "xl/workbook.xml (2020, 1, 1, 0, 0, 0) 8\n"
            "xl/_rels/workbook.xml.rels (2020, 1, 1, 0, 0, 0) 8\n"
            "xl/styles.xml (2020, 1, 1, 0, 0, 0) 8\n"
            "xl/worksheets/sheet1.xml (2020, 1, 1, 0, 0, 0) 8\n"
            "xl/worksheets/sheet2.xml (2020, 1, 1, 0, 0, 0) 8\n"
            "xl/worksheets/sheet3.xml (2020, 1, 1, 0, 0, 0) 8\n");

  const Json wb = readWorkbook(*bytes, path);
  ASSERT_EQ(wb.size(), 3u);
  // Titles are cut to 28 characters, which leaves room for a suffix such as " 2" (30 in all)
  // within Excel's limit of 31.
  EXPECT_EQ(wb[0]["title"], std::string(28, 'N'));
  EXPECT_EQ(wb[1]["title"], std::string(28, 'N') + " 2");
  EXPECT_EQ(wb[2]["title"], "Record");
  const Json& s = wb[0];
  EXPECT_EQ(s["landscape"], "landscape");
  // The columns are the day label in A, 48 half hours in B to AW, then rest in AX, 7-day rest in
  // AY and comments in AZ: 1 + 48 + 3 = 52.
  EXPECT_EQ(s["widths"].size(), 52u);
  EXPECT_EQ(s["widths"]["A"], 9);
  EXPECT_EQ(s["widths"]["B"], 2.7);
  EXPECT_EQ(s["widths"]["AW"], 2.7);
  EXPECT_EQ(s["widths"]["AX"], 8);
  EXPECT_EQ(s["widths"]["AZ"], 60);
  // Row 6 holds the hour heads, each merged over its two half-hour columns, hence 24 merges.
  int row6 = 0;
  for (const Json& r : s["merges"]) row6 += r.get<std::string>().ends_with("6");
  EXPECT_EQ(row6, 24);
  EXPECT_THAT(s["merges"].dump(), HasSubstr("\"A1:AZ1\""));
  EXPECT_THAT(s["merges"].dump(), HasSubstr("\"B6:C6\""));
  const Json& c = s["cells"];
  EXPECT_EQ(c["A1"][0], "RECORD OF HOURS OF REST");
  // The leading zero makes "00" a text, while 10 is stored as a number. V is the 22nd column, and
  // (22 - 2) / 2 = 10 is the hour it heads.
  EXPECT_EQ(c["B6"][0], "00");  // a text
  EXPECT_EQ(c["V6"][0], 10);    // a number
  EXPECT_EQ(c["V6"][1], "n");
  // Row 7 is 01 Mar: SW 00:00-04:00 shaded (shadeWork), rest plain, 7-day rest "-".
  EXPECT_EQ(c["A7"][0], "01 Sat");
  EXPECT_EQ(c["B7"], Json::parse(R"(["SW","s",false,"FFB4C3CA","solid"])"));
  EXPECT_EQ(c["J7"], Json::parse(R"([null,"n",false,null,null])"));
  EXPECT_EQ(c["AX7"][0], 16);
  EXPECT_EQ(c["AY7"][0], "-");
  // 05 Mar: the drill half hour; 09 Mar: the lost hour hatched; 12 Mar: the breach coloured.
  EXPECT_EQ(c["V11"][0], "D");
  EXPECT_EQ(c["V11"][3], "FFE8B6D3");
  EXPECT_EQ(c["F15"][4], "darkUp");
  EXPECT_EQ(c["AX18"][3], "FFF2B8AE");
  EXPECT_EQ(c["AX18"][0], 8);
  EXPECT_EQ(c["AZ18"][2], true);
  EXPECT_EQ(c["AZ8"][0], "No record");
  EXPECT_THAT(c["A38"][0].get<std::string>(), HasSubstr("Shaded = hours of work."));
  EXPECT_EQ(c["A42"][0], "Name of master or authorized person: Capt. J. Smith");
  EXPECT_EQ(c["A45"][0], "A copy of this record is to be given to the seafarer.");
  EXPECT_EQ(s["heights"]["5"], 36);
  if (runOutput({"which", "soffice"}, 1024)) {
    const auto csv = libreCSV(dir, path);
    ASSERT_TRUE(csv) << csv.error().text();
    EXPECT_THAT(*csv, HasSubstr("01 Sat,SW,SW,SW,SW,SW,SW,SW,SW,,"));
  }

  // A workbook must have at least one sheet, so an empty crew gives one with a title and no cells.
  const auto none =
      RestRecordXLSX(ship(), m.store.rules, m.store.clock, "2025-03", "2025-03-25", {});
  ASSERT_TRUE(none);
  const Json empty = readWorkbook(*none, (dir.path() / "none.xlsx").string());
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0]["title"], "No crew");
  EXPECT_EQ(empty[0]["cells"], Json::object());
}

TEST(RestRecordXLSX, CellTypesAndSheetNames) {
  if (!haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  TestDir dir("restcells");
  // The first name holds the characters Excel forbids in sheet names: brackets become parentheses,
  // the colon a blank, slashes hyphens, and the star and question mark go. The next two names
  // differ only in case, which Excel treats as equal, so the second gets a number.
  std::vector<xSheet> sheets = {
      {.Name = "a[1]:b/c\\d*?",
       .Rows = {{{"10.5", 3}, {"24"}, {"0"}, {"-"}, {"05"}, {"1.50x"}, {"", 0}, {"z", 13}}}},
      {.Name = "ИВАНОВ И."},
      {.Name = "Иванов И."},
      {.Name = ""}};
  const auto bytes = writeXLSXStyled(sheets);
  ASSERT_TRUE(bytes);
  const Json wb = readWorkbook(*bytes, (dir.path() / "cells.xlsx").string());
  ASSERT_EQ(wb.size(), 4u);
  EXPECT_EQ(wb[0]["title"], "a(1) b-c-d");
  EXPECT_EQ(wb[1]["title"], "ИВАНОВ И.");
  EXPECT_EQ(wb[2]["title"], "Иванов И. 2");
  EXPECT_EQ(wb[3]["title"], "Sheet");
  const Json& c = wb[0]["cells"];
  // Only text that reads as a plain number is stored as one. "05" would lose its zero and "1.50x"
  // is no number, so both stay text, as does "-".
  for (const char* n : {"A1", "B1", "C1"}) EXPECT_EQ(c[n][1], "n") << n;
  for (const char* n : {"D1", "E1", "F1"}) EXPECT_EQ(c[n][1], "s") << n;
  EXPECT_EQ(c["E1"][0], "05");
  EXPECT_FALSE(c.contains("G1"));  // an empty unstyled cell is left out, H keeps its column
  EXPECT_EQ(c["H1"][0], "z");

  if (!runOutput({"which", "soffice"}, 1024)) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string path = (dir.path() / "cells.xlsx").string();
  const auto csv = libreCSV(dir, path);
  ASSERT_TRUE(csv) << csv.error().text();
  EXPECT_THAT(*csv, HasSubstr("10.5,24,0,-,05,1.50x,,z"));
}

TEST(RestSummary, PDFAndWorkbook) {
  setClock(*parseRFC3339("2025-04-02T22:30:00Z"));  // 03 Apr in the ship's zone +3
  Month m = march("<b>&\"x");
  Month old = march("Old Hand", "z9");
  old.pm.InCrew = false;
  old.pm.Ev.Issues.clear();
  std::vector<restPersonMonth> people = {m.pm, old.pm};
  // The 40 extra people and the first two make 42, each with 30 recorded days and one missing,
  // hence the 1260 and 42 expected on the page. Their issues are cleared, so the 2
  // non-conformities both belong to the first person.
  for (int i = 0; i < 40; ++i) {  // a table longer than the first page
    Month extra = march(fmt::format("Crew {:02d}", i), fmt::format("x{}", i));
    extra.pm.Ev.Issues.clear();
    people.push_back(extra.pm);
  }
  const std::vector<restSumRow> rows = restSummaryRows(people, "2025-03");
  EXPECT_EQ(rows[0].recorded, 30);
  EXPECT_EQ(rows[0].missing, 1);
  EXPECT_EQ(rows[0].total, rows[0].r24 + rows[0].r7 + rows[0].per + rows[0].gap + rows[0].xx);
  EXPECT_GT(rows[0].r24, 0);
  const std::vector<RestIssue> all = allIssues(people);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].crew, "<b>&\"x");

  if (!havePdfTools()) GTEST_SKIP() << "qpdf, pdfinfo or pdftotext is not installed";
  // The last argument is the ship's zone in minutes: 22:30 UTC plus 180 is 01:30 on 3 April. The
  // quiet summary below passes 0 and so prints 2 April from the same clock.
  const auto pages = pdfPages(RestSummaryPDF(ship(), m.store.rules, "2025-03", people,
                                             "Rest made up (see log) \\ C:\\x", 180));
  ASSERT_GE(pages.size(), 2u);
  EXPECT_THAT(pages[0], HasSubstr("HOURS OF REST - MONTHLY NON-CONFORMITY SUMMARY"));
  EXPECT_TRUE(std::regex_search(pages[0],
                                std::regex("MV BLUE HERON +IMO 9123456 +Flag: Malta +MARCH 2025")));
  EXPECT_TRUE(std::regex_search(
      pages[0], std::regex("Crew: 42 +Days recorded: 1260 +Days missing: 42 +Non-conformities: 2 "
                           "+Exceptions \\(drills / emergency\\): 0")));
  EXPECT_THAT(pages[0], HasSubstr("NC 14 h"));
  EXPECT_THAT(pages[0], HasSubstr("Old Hand *"));
  std::smatch row;
  // Counts of zero print as "-" in the PDF, while the workbook keeps a numeric 0, as L7 shows
  // below.
  EXPECT_TRUE(std::regex_search(pages[0], row, std::regex("Crew 00 +AB +Yes +30 +1 +- +- +- +-")));
  EXPECT_THAT(pages[1], HasSubstr("HOURS OF REST - MONTHLY NON-CONFORMITY SUMMARY"));
  EXPECT_THAT(pages[1], HasSubstr("Seafarer"));  // the table head again
  const std::string last = pages.back();
  EXPECT_THAT(last, HasSubstr("* no longer in the crew list."));
  EXPECT_THAT(last, HasSubstr("Rest made up (see log) \\ C:\\x"));
  EXPECT_TRUE(std::regex_search(last, std::regex("Master: Capt. J. Smith +Date: 03 APR 2025")));
  std::string text;
  for (const std::string& p : pages) text += p;
  EXPECT_THAT(text, HasSubstr(fmt::format("Non-conformities and exceptions ({})", all.size())));

  // A note of blanks only and a person without issues still make a full page, with a sentence in
  // place of the issue table.
  const auto quiet = pdfPages(RestSummaryPDF(ship(), m.store.rules, "2025-03", {old.pm}, " ", 0));
  ASSERT_EQ(quiet.size(), 1u);
  EXPECT_THAT(quiet[0], HasSubstr("No non-conformities recorded this month."));
  EXPECT_THAT(quiet[0], HasSubstr("Date: 02 APR 2025"));
  setClock(Time{});

  if (!haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  TestDir dir("restsum");
  const auto xlsx = RestSummaryXLSX(ship(), m.store.rules, "2025-03", people, " Done.\nChecked. ");
  ASSERT_TRUE(xlsx);
  const Json wb = readWorkbook(*xlsx, (dir.path() / "summary.xlsx").string());
  ASSERT_EQ(wb.size(), 2u);
  EXPECT_EQ(wb[0]["title"], "Summary");
  EXPECT_EQ(wb[1]["title"], "Non-conformities");
  const Json& s = wb[0]["cells"];
  EXPECT_EQ(s["A1"][0], "HOURS OF REST - MONTHLY NON-CONFORMITY SUMMARY - MARCH 2025");
  EXPECT_EQ(s["A2"][0], "MV BLUE HERON  IMO 9123456  Flag: Malta");
  EXPECT_EQ(s["I5"][0], "NC 14 h");
  EXPECT_EQ(s["A6"][0], "<b>&\"x");
  EXPECT_EQ(s["A7"][0], "Old Hand *");
  EXPECT_EQ(s["D6"][0], 30);
  EXPECT_EQ(s["L6"][3], "FFF2B8AE");
  EXPECT_EQ(s["L7"][0], 0);
  // The 42 people fill rows 6 to 47, and the note follows in row 50 with its outer blanks trimmed
  // and its line break kept.
  EXPECT_EQ(s["A50"][0], "Done.\nChecked.");
  EXPECT_EQ(wb[0]["widths"]["A"], 30);
  EXPECT_THAT(wb[0]["merges"].dump(), HasSubstr("\"A3:L3\""));
  EXPECT_THAT(wb[0]["merges"].dump(), HasSubstr("\"A50:L50\""));
  const Json& n = wb[1]["cells"];
  EXPECT_EQ(n["I1"][0], "Description");
  EXPECT_EQ(n["A2"][0], "<b>&\"x");
  EXPECT_EQ(n["H2"][0], "Non-conformity");
  EXPECT_EQ(n["H2"][3], nullptr);
  EXPECT_EQ(n["H2"][2], true);

  if (!runOutput({"which", "soffice"}, 1024)) GTEST_SKIP() << "LibreOffice is not installed";
  const auto csv = libreCSV(dir, (dir.path() / "summary.xlsx").string());
  ASSERT_TRUE(csv) << csv.error().text();
  EXPECT_THAT(*csv, HasSubstr("Old Hand *"));
}

TEST(RestSummary, LabelsFollowTheRuleSet) {
  // Flag rules with a 12 h interval and a 7 h period print their own limits.
  RestRules r;
  r.maxGap = 12;
  r.minLong = 7;
  restPersonMonth p{.Name = "A", .Rank = "AB", .InCrew = true};
  p.Ev.Issues = {{.rule = "gap", .date = "2025-03-03", .val = 13, .lim = 12},
                 {.rule = "long", .date = "2025-03-04", .val = 6, .lim = 7}};
  // An if is used here instead of a skip, so the workbook half still runs where the PDF programs
  // are absent.
  if (havePdfTools()) {
    const auto pages = pdfPages(RestSummaryPDF(ship(), r, "2025-03", {p}, "", 0));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], HasSubstr("NC 12 h"));
    EXPECT_THAT(pages[0], Not(HasSubstr("NC 14 h")));
  }
  if (!haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  TestDir dir("restlabels");
  const auto xlsx = RestSummaryXLSX(ship(), r, "2025-03", {p}, "");
  ASSERT_TRUE(xlsx);
  const Json wb = readWorkbook(*xlsx, (dir.path() / "s.xlsx").string());
  EXPECT_EQ(wb[0]["cells"]["I5"][0], "NC 12 h");
  EXPECT_EQ(wb[1]["cells"]["C2"][0], "12 h interval");
  EXPECT_EQ(wb[1]["cells"]["C3"][0], "7 h period");
}

}  // namespace
}  // namespace brinmar
