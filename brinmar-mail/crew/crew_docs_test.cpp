#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crew/crew.h"
#include "crew/crewlist.h"
#include "crew/datecheck_export.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/regex.h"
#include "platform/test_dir.h"
#include "reports/pdfgen.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kDumpWorkbook =
    "import sys, json, openpyxl\n"
    "wb = openpyxl.load_workbook(sys.argv[1])\n"
    "out = []\n"
    "for ws in wb:\n"
    "  bold = [bool(r[0].font.b) for r in ws.iter_rows()]\n"
    "  rows = [['' if c.value is None else str(c.value) for c in r] for r in ws.iter_rows()]\n"
    "  for r in rows:\n"
    "    while r and r[-1] == '': r.pop()\n"
    "  out.append({'name': ws.title, 'bold': bold, 'rows': rows})\n"
    "print(json.dumps(out, ensure_ascii=False))\n";

// Writes documents into a folder of their own and reads them back with the outside tools.
class Docs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdfinfo", "pdftotext"})
      if (!runOutput({"which", tool}, 1024)) GTEST_SKIP() << tool << " missing";
    if (!runOutput({kPython, "-c", "import openpyxl"}, 1024)) GTEST_SKIP() << "no openpyxl";
  }
  std::string save(const std::string& name, const std::string& bytes) {
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(writeSync(path, bytes));
    return path;
  }
  // The text of page `page` (0: all), after qpdf accepted the file.
  std::string pdfText(const std::string& pdf, int page = 0) {
    const std::string path = save("out.pdf", pdf);
    EXPECT_TRUE(runOutput({"qpdf", "--check", path}, 1 << 16));
    std::vector<std::string> argv = {"pdftotext", "-layout", "-enc", "UTF-8"};
    if (page > 0) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    argv.insert(argv.end(), {path, "-"});
    auto t = runOutput(argv, 1 << 22);
    EXPECT_TRUE(t);
    return t ? *t : "";
  }
  // The page contents uncompressed, so that a text's blanks can be seen as written.
  std::string pdfRaw(const std::string& pdf) {
    const std::string in = save("raw.pdf", pdf), out = (dir.path() / "qdf.pdf").string();
    EXPECT_TRUE(runOutput({"qpdf", "--qdf", "--object-streams=disable", in, out}, 1 << 16));
    auto bytes = readFile(out);
    return bytes ? *bytes : "";
  }
  std::string info(const std::string& pdf, std::string_view field) {
    auto out = runOutput({"pdfinfo", save("info.pdf", pdf)}, 1 << 16);
    const Regex re(std::string(field) + R"(:\s+([^\n]+))");
    auto m = out ? re.find(*out) : std::nullopt;
    return m ? std::string((*m)[1]) : "";
  }
  Json workbook(const std::string& xlsx) {
    auto out = runOutput({kPython, "-c", kDumpWorkbook, save("out.xlsx", xlsx)}, 1 << 22,
                         std::chrono::seconds(60));
    EXPECT_TRUE(out);
    return out ? jsonParse(*out).value_or(Json()) : Json();
  }
  TestDir dir{"crewdocs"};
};

std::vector<CrewMember> crewOf(size_t n) {
  std::vector<CrewMember> out;
  for (size_t i = 0; i < n; ++i)
    out.push_back({.family = "Member" + std::to_string(i + 1), .given = "Ann", .rank = "AB"});
  return out;
}

Profile ship() {
  Profile p;
  p.vessel = "Northern Star";
  p.imo = "9123456";
  p.callSign = "5bxy2";
  p.flag = "Malta";
  p.master = "Ivan Petrov";
  return p;
}

TEST(FalRows, Cells) {
  const auto rows = falRows({
      {.family = "ivanov",
       .given = "Ivan",
       .rank = "Master",
       .nationality = "RUS",
       .dob = "1970-03-05",
       .pob = "Riga",
       .docType = "Passport",
       .docNo = "123",
       .docState = "RUS",
       .docExp = "2031-03-05"},
      {.family = "Lee", .dob = "5.3.1970", .docState = "RUS", .docExp = "soon"},
      {.family = "Ng", .pob = "Hue"},
  });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"1", "IVANOV", "Ivan", "Master", "RUS", "05 MAR 1970, Riga",
                                      "Passport 123 (RUS)", "05 MAR 2031"}));
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][5], "5.3.1970");  // not a stored date: printed as it is
  EXPECT_EQ(rows[1][6], " (RUS)");
  EXPECT_EQ(rows[1][7], "soon");
  EXPECT_EQ(rows[2][5], "Hue");
  const auto head = falHeadFields(ship(), {.arrival = true,
                                           .port = "St Petersburg",
                                           .date = "2025-03-22",
                                           .lastPort = "Kiel",
                                           .voyage = "v12"});
  EXPECT_EQ(head[0], (std::pair<std::string, std::string>{"1.1 Name of ship", "MV NORTHERN STAR"}));
  EXPECT_EQ(head[2].second, "5BXY2");
  EXPECT_EQ(head[3].second, "V12");
  EXPECT_EQ(head[4].second, "ST PETERSBURG");
  EXPECT_EQ(head[5].second, "22 MAR 2025");
  EXPECT_EQ(head[7], (std::pair<std::string, std::string>{"5 Last port of call", "KIEL"}));
}

TEST_F(Docs, CrewListPagesAndBlocks) {
  struct Case {
    size_t crew;
    std::string pages;
    bool headOnPage2;
  };
  const Case cases[] = {
      {0, "1", false},
      {18, "1", false},
      {21, "2", false},  // 21 rows fill page 1; the closing block goes alone on a headless page
      {22, "2", true},   // the 22nd row under a full head
  };
  const FALHead h{.arrival = true, .port = "Singapore"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crew);
    const std::string pdf = CrewListPDF(ship(), crewOf(c.crew), h);
    EXPECT_EQ(info(pdf, "Pages"), c.pages);
    EXPECT_THAT(info(pdf, "Page size"), HasSubstr("842 x 595"));
    const std::string all = pdfText(pdf);
    EXPECT_THAT(all, HasSubstr("CREW LIST"));
    EXPECT_THAT(all, HasSubstr("IMO FAL Form 5"));
    EXPECT_THAT(all, HasSubstr("Total persons on board (crew): " + std::to_string(c.crew)));
    if (c.pages == "2") {
      const std::string p2 = pdfText(pdf, 2);
      EXPECT_EQ(p2.find("CREW LIST") != std::string::npos, c.headOnPage2);
      EXPECT_THAT(p2, HasSubstr("Capt. Ivan Petrov, Master"));
    }
  }
}

TEST_F(Docs, CrewListPdfTexts) {
  std::vector<CrewMember> crew = {{.family = "Ivanov",
                                   .given = "Aleksandr Konstantinovich Maximilian Bartholomew",
                                   .docType = "Passport",
                                   .docNo = "123",
                                   .docState = "RUS"}};
  Profile p = ship();
  p.master.clear();
  const std::string pdf = CrewListPDF(p, crew, {.arrival = true});
  const std::string arr = pdfText(pdf);
  EXPECT_THAT(arr, HasSubstr("Passport 123 (RUS)"));
  EXPECT_THAT(arr, HasSubstr("IVANOV"));
  EXPECT_THAT(arr, HasSubstr("Aleksandr Konstantinovic..."));  // cut to its 110-point column
  EXPECT_THAT(arr, Not(HasSubstr("Maximilian")));
  EXPECT_THAT(arr, HasSubstr("12. Nature and No. of identity document"));
  // The narrow columns' titles wrap inside the head row, never cut: "identity" in the titles of
  // columns 12 and 13, and "..." only after the long given names.
  EXPECT_THAT(arr, HasSubstr("13. Expiry"));
  EXPECT_NE(arr.find("identity", arr.find("identity") + 1), std::string::npos);
  EXPECT_EQ(arr.find("..."), arr.rfind("..."));
  EXPECT_THAT(arr, HasSubstr("MV NORTHERN STAR"));
  EXPECT_THAT(arr, HasSubstr("Capt. , Master"));
  EXPECT_THAT(pdfRaw(pdf), HasSubstr("([X] Arrival    [  ] Departure)"));
  EXPECT_THAT(pdfRaw(CrewListPDF(p, crew, {.arrival = false})),
              HasSubstr("([  ] Arrival    [X] Departure)"));
}

TEST_F(Docs, CrewListWorkbook) {
  const Json wb = workbook(CrewListXLSX(ship(), crewOf(2), {.arrival = false, .port = "Kiel"}));
  ASSERT_EQ(wb.size(), 1u);
  EXPECT_EQ(wb[0]["name"], "Crew list");
  const Json& rows = wb[0]["rows"];
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0][0], "CREW LIST (IMO FAL Form 5) - Departure");
  EXPECT_EQ(rows[1], Json::parse(R"j(["1.1 Name of ship", "MV NORTHERN STAR", "",
                                     "1.2 IMO number", "9123456"])j"));
  EXPECT_EQ(rows[3][1], "KIEL");
  EXPECT_EQ(rows[6][6], "Nature and No. of identity document");
  EXPECT_EQ(rows[7][0], "1");
  EXPECT_EQ(rows[8][1], "MEMBER2");
  EXPECT_EQ(rows[10][0], "Date and signature by master, authorized agent or officer:");
  EXPECT_EQ(rows[10][4], "Capt. Ivan Petrov");
  const Json& bold = wb[0]["bold"];
  for (size_t i = 0; i < bold.size(); ++i) EXPECT_EQ(bold[i], i == 0 || i == 6) << i;
}

// The blank table as openpyxl sees it, and as LibreOffice saves it again, reads back whole.
TEST_F(Docs, CrewTemplateOutside) {
  const std::string bytes = CrewTemplateXLSX();
  const Json wb = workbook(bytes);
  ASSERT_EQ(wb.size(), 1u);
  EXPECT_EQ(wb[0]["name"], "Crew");
  ASSERT_EQ(wb[0]["rows"].size(), 2u);
  EXPECT_EQ(wb[0]["rows"][0].size(), 12u);
  EXPECT_EQ(wb[0]["bold"], Json::parse("[true, false]"));
  EXPECT_EQ(wb[0]["rows"][1][2], "Master");
  std::vector<std::string> saved = {save("Crew_list_template.xlsx", bytes)};
  if (runOutput({"which", "soffice"}, 1024)) {
    const std::string profile =
        "-env:UserInstallation=file://" + (dir.path() / "lo-profile").string();
    auto conv = runOutput({"soffice", profile, "--headless", "--convert-to", "xlsx", "--outdir",
                           (dir.path() / "lo").string(), saved[0]},
                          1 << 16, std::chrono::seconds(120));
    ASSERT_TRUE(conv) << conv.error().detail;
    saved.push_back((dir.path() / "lo" / "Crew_list_template.xlsx").string());
  }
  for (const std::string& path : saved) {
    SCOPED_TRACE(path);
    auto file = readFile(path);
    ASSERT_TRUE(file);
    auto rows = ReadTable(path, *file);
    ASSERT_TRUE(rows);
    auto got = ImportCrew(*rows);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->cols.size(), 12u);
    ASSERT_EQ(got->crew.size(), 1u);
    EXPECT_EQ(got->crew[0].family, "HALVORSEN");
    EXPECT_EQ(got->crew[0].docNo, "12 3456789");
    EXPECT_EQ(got->crew[0].dob, "1974-03-12");
    EXPECT_EQ(got->crew[0].sbExp, "2030-09-30");
  }
}

DCReport report() {
  DCReport r;
  r.at = *parseRFC3339("2026-01-12T08:30:00Z");
  r.vessel = "Northern Star";
  r.imo = "9123456";
  r.certs = 3;
  r.crew = 2;
  return r;
}

DCItem conflict() {
  return {.id = "c:pp",
          .cat = "conflict",
          .level = "ok",
          .title = "Lee Ann",
          .doc = "seamanBook",
          .msg = {.ru = "", .en = "The sources give different expiry dates"},
          .key = "crew:lee|ann:seamanBook",
          .values = {{"2026-01-11", {"crew list"}}, {"2026-02-01", {"a.pdf", "b.pdf"}}},
          .resolved = "2026-01-11"};
}

TEST(DateCheckText, DetailSubAndWrap) {
  const DCItem c = conflict();
  EXPECT_EQ(dcDetail(c),
            "The sources give different expiry dates: 11 Jan 2026 in crew list; 01 Feb 2026 in "
            "a.pdf, b.pdf. Master confirmed 11 Jan 2026");
  EXPECT_EQ(dcSubEN(c), "Seaman's book");
  EXPECT_EQ(dcSubEN({.cat = "cert", .sub = "No 12", .doc = "seamanBook"}), "No 12");
  EXPECT_EQ(dcSubEN({.cat = "conflict", .sub = "x", .doc = "nosuch"}), "Document x");
  EXPECT_EQ(wrapText("", 100), std::vector<std::string>{""});
  EXPECT_EQ(wrapText("  a  b ", 100), std::vector<std::string>{"a b"});
  const auto lines = wrapText("Supercalifragilisticexpialidocious is long", 40);
  EXPECT_EQ(lines, (std::vector<std::string>{"Supercalifragilisticexpialidocious", "is long"}));
}

TEST_F(Docs, DateCheckEmptyReport) {
  const DCReport r = report();
  const std::string pdf = DateCheckPDF(r);
  EXPECT_EQ(info(pdf, "Pages"), "1");
  const std::string t = pdfText(pdf);
  for (const char* s :
       {"DATE CHECK — Northern Star", "IMO 9123456", "Generated 12 Jan 2026 08:30 UTC",
        "No issues found: all known dates are in order.",
        "Sources: 3 certificates, 2 crew members, 0 files in 0 ship folder(s)."})
    EXPECT_THAT(t, HasSubstr(s));
  EXPECT_THAT(t, Not(HasSubstr("Next port")));
  const Json wb = workbook(DateCheckXLSX(r));
  ASSERT_EQ(wb.size(), 2u);
  EXPECT_EQ(wb[0]["name"], "Date check");
  EXPECT_EQ(wb[0]["rows"], Json::parse(R"j([["DATE CHECK — Northern Star (IMO 9123456)"],
      ["Generated", "2026-01-12 08:30 UTC"], [],
      ["Status", "Category", "Item", "Reference", "Details", "Date", "Days", "Files"]])j"));
  EXPECT_EQ(wb[1]["name"], "Conflicts");
  EXPECT_EQ(wb[1]["rows"], Json::parse(R"j([["Key", "Item", "Value", "Sources", "Confirmed"]])j"));
}

TEST_F(Docs, DateCheckFindingsAndPages) {
  DCReport r = report();
  r.port = "Santos";
  r.eta = parseRFC3339("2026-01-20T12:00:00Z");
  r.portTz = -180;
  r.items.push_back(conflict());
  for (int i = 0; i < 40; ++i)
    r.items.push_back({.id = "x" + std::to_string(i),
                       .cat = "cert",
                       .level = "bad",
                       .title = "Cert " + std::to_string(i),
                       .date = "2026-01-05",
                       .days = -7,
                       .msg = {.ru = "", .en = "Expired"},
                       .files = {"a.pdf", "b.pdf"}});
  const std::string pdf = DateCheckPDF(r);
  EXPECT_EQ(info(pdf, "Pages"), "2");  // 41 rows of 17 points: 27 on page 1
  const std::string p2 = pdfText(pdf, 2);
  EXPECT_THAT(p2, HasSubstr("DATE CHECK"));  // the header repeats
  EXPECT_THAT(p2, HasSubstr("Sources: "));
  const std::string p1 = pdfText(pdf, 1);
  EXPECT_THAT(p1,
              HasSubstr("Next port: Santos, ETA 20 Jan 2026 09:00 LT, checked to ETA + 7 days"));
  EXPECT_THAT(p1, HasSubstr("Lee Ann (Seaman's book)"));
  EXPECT_THAT(p1, HasSubstr("ACTION"));
  EXPECT_THAT(p1, HasSubstr("-7"));
  const Json wb = workbook(DateCheckXLSX(r));
  const Json& rows = wb[0]["rows"];
  EXPECT_EQ(rows[2], Json::parse(R"j(["Next port", "Santos"])j"));
  EXPECT_EQ(rows[3], Json::parse(R"j(["ETA", "2026-01-20 09:00 LT"])j"));
  EXPECT_EQ(rows[4], Json::parse(R"j(["Margin, days", "7"])j"));
  EXPECT_EQ(rows[7][3], "Seaman's book");
  EXPECT_THAT(rows[7][4].get<std::string>(), ::testing::EndsWith(". Master confirmed 11 Jan 2026"));
  EXPECT_EQ(rows[8], Json::parse(R"j(["ACTION", "Certificate", "Cert 0", "", "Expired",
                                     "2026-01-05", "-7", "a.pdf; b.pdf"])j"));
  EXPECT_EQ(wb[1]["rows"], Json::parse(R"j([["Key", "Item", "Value", "Sources", "Confirmed"],
      ["crew:lee|ann:seamanBook", "Lee Ann Seaman's book", "2026-01-11", "crew list", "yes"],
      ["crew:lee|ann:seamanBook", "Lee Ann Seaman's book", "2026-02-01", "a.pdf; b.pdf"]])j"));
}

}  // namespace
}  // namespace brinmar
