/*
 * Checks which files the pack plans, how the list head is filled, how files reach the call's
 * folder, which tasks may be closed, the covering text and the drawn PDFs. The Pack tests put
 * calls, reports, crew and certificates straight into the app's state, then run the plan and,
 * where files are needed, packSource and prearrivalWrite on it. The PackPDF tests need no app:
 * they draw from a Profile and a FALHead, save the bytes in a temporary folder and let
 * command-line PDF tools judge the result. Expected names and page counts are exact, so a change
 * of layout or wording shows up here.
 */
#include "auto/autodocs_pack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/clock.h"
#include "core/test_app.h"
#include "crew/crew.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/regex.h"
#include "reports/report.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The parse result is dereferenced unchecked, so pass only well-formed RFC 3339 literals.
Time at(const char* rfc) { return *parseRFC3339(rfc); }

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The count is what matters: three pairs keep the particulars out of the plan, four bring them in.
Pairs pairs(int n) {
  Pairs out;
  for (int i = 0; i < n; ++i) out.emplace_back("Label " + std::to_string(i), "Value");
  return out;
}

class Pack : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    a->profile.vessel = "Ocean Star";
    a->profile.master = "Ivan Petrov";
  }
  // The reference points into the ports vector, so adding another call may leave it dangling. With
  // tz 480 minutes, the ETA of 20:00 UTC on 10 May is 04:00 on 11 May in the call's zone.
  PortCall& call(const char* port, const char* status = "planned") {
    PortCall p{.id = "c1", .port = port, .tz = 480, .eta = at("2026-05-10T20:00:00Z"),
               .status = status};
    return reportsOf(*a).ports.emplace_back(std::move(p));
  }
  // Joins kind and name so that one comparison checks the order, the kinds and the file names
  // together.
  std::vector<std::string> names(const std::set<std::string>& covered, const docs::PackData& pd) {
    std::vector<std::string> out;
    for (const packFile& f : prearrivalPlan(*a, covered, pd)) out.push_back(f.kind + " " + f.name);
    return out;
  }
};

TEST_F(Pack, PlanNamesAndKindsByDataAndCover) {
  // "Other" must not appear below, because the profile's ship name goes before the pack's. Three
  // pairs are too few for particulars, so the certificate is the sole data that gives a file.
  docs::PackData pd{.Vessel = "Other", .Port = "Busan", .Vals = pairs(3)};
  crewOf(*a).certs = {Cert{.id = "c", .name = "IOPP"}};
  // No call: the voyage port; the profile's ship word in capitals.
  EXPECT_EQ(names({}, pd),
            (std::vector<std::string>{"certs OCEAN STAR - Ship's certificates - Busan.pdf"}));
  // Without a port the whole " - Busan" tail goes, separator included.
  pd.Port.clear();
  EXPECT_EQ(names({}, pd),
            (std::vector<std::string>{"certs OCEAN STAR - Ship's certificates.pdf"}));
  // A blank name counts as none, so the leading "OCEAN STAR - " is dropped too.
  a->profile.vessel = " ";
  pd.Vessel = "";
  EXPECT_EQ(names({}, pd), (std::vector<std::string>{"certs Ship's certificates.pdf"}));

  // The call's port, even through safeName; every kind with its data, particulars from four.
  a->profile.vessel = "Ocean Star";
  // A slash left in the name would split it into a folder and a file; it must come out as "_".
  call("Rio/Grande");
  crewOf(*a).crew = {CrewMember{.id = "m1", .family = "Petrov"},
                     CrewMember{.id = "m2", .family = "Li"}};
  pd.Vals = pairs(4);
  pd.Ports = {docs::PortRow{.port = "P1"}};
  pd.Stores = {docs::StoreRow{.item = "Beer"}};
  pd.Effects = {{"PETROV, Ivan", "Camera"}};
  const auto plan = prearrivalPlan(*a, {}, pd);
  EXPECT_EQ(names({}, pd),
            (std::vector<std::string>{
                "crew OCEAN STAR - Crew list (FAL 5) - Rio_Grande.pdf",
                "crewx OCEAN STAR - Crew list (FAL 5) - Rio_Grande.xlsx",
                "certs OCEAN STAR - Ship's certificates - Rio_Grande.pdf",
                "ports OCEAN STAR - Last 10 ports of call - Rio_Grande.pdf",
                "particulars OCEAN STAR - Ship particulars - Rio_Grande.pdf",
                "stores OCEAN STAR - Ship's stores declaration (FAL 3) - Rio_Grande.pdf",
                "effects OCEAN STAR - Crew's effects declaration (FAL 4) - Rio_Grande.pdf"}));
  // rows counts the data behind a file: two crew members at index 0, and at index 4, the
  // particulars, four pairs.
  EXPECT_EQ(plan[0].rows, 2);
  EXPECT_EQ(plan[4].rows, 4);
  // The comparison is with the whole object, so a "path" key would fail it.
  const Json j = plan[0];
  EXPECT_EQ(j, (Json{{"kind", "crew"}, {"name", plan[0].name}, {"rows", 2}}));

  // Covered kinds drop their files ("crew" both); particulars are never covered.
  EXPECT_EQ(names({"crew", "certs", "ports", "stores", "effects", "particulars"}, pd),
            (std::vector<std::string>{
                "particulars OCEAN STAR - Ship particulars - Rio_Grande.pdf"}));
  pd.Vals = pairs(3);
  // "crew" is not in the covered set here; both crew files vanish because there are no crew
  // members.
  crewOf(*a).crew.clear();
  EXPECT_EQ(names({"certs", "ports", "stores", "effects"}, pd), std::vector<std::string>{});
}

TEST_F(Pack, HeadFromTheCallAndTheLatestDeparture) {
  docs::PackData pd{.Ports = {docs::PortRow{.port = "Jeddah"}, docs::PortRow{.port = "Suez"}}};
  FALHead h = falHead(*a, pd);
  EXPECT_TRUE(h.arrival);
  EXPECT_EQ(h.port, "");
  EXPECT_EQ(h.date, "");
  EXPECT_EQ(h.lastPort, "Jeddah");  // the first port row

  // The reference stays good through this test, as no second call is added; changes through it
  // reach the state that falHead reads.
  PortCall& c = call("Busan");
  h = falHead(*a, pd);
  EXPECT_TRUE(h.arrival);
  EXPECT_EQ(h.date, "2026-05-11");  // the ETA at UTC+8
  c.status = "arrived";
  // The ETA would give 11 May, so the expected 10 May proves that the ATA is the one used.
  c.ata = at("2026-05-10T15:30:00Z");
  h = falHead(*a, pd);
  EXPECT_FALSE(h.arrival);          // a departure list
  EXPECT_EQ(h.date, "2026-05-10");  // by the ATA, 23:30 in the call's zone

  // The noon report is the newest but of the wrong type, and "d2" is later than "d1", so Colombo
  // must win. The port rows still begin with Jeddah, which shows that a departure report goes
  // before them.
  reportsOf(*a).reports = {Report{.id = "d1",
                                  .type = "departure",
                                  .when = at("2026-05-01T00:00:00Z"),
                                  .fields = {{"port", "Singapore"}, {"voy", "12A"}}},
                           Report{.id = "d2",
                                  .type = "departure",
                                  .when = at("2026-05-03T00:00:00Z"),
                                  .fields = {{"port", "Colombo"}, {"voy", "12B"}}},
                           Report{.id = "n",
                                  .type = "noon",
                                  .when = at("2026-05-04T00:00:00Z"),
                                  .fields = {{"port", "Nowhere"}}}};
  h = falHead(*a, pd);
  EXPECT_EQ(h.lastPort, "Colombo");
  EXPECT_EQ(h.voyage, "12B");
}

TEST_F(Pack, WritesIntoTheCallsFolderOnlyInsideTheBase) {
  // The folder is not made here beforehand; the write has to create it.
  const std::string base = (dir.path() / "out").string();
  call("Busan");
  crewOf(*a).certs = {Cert{.id = "c", .name = "IOPP", .permanent = true}};
  docs::PackData pd{.Vals = pairs(4), .OutDir = base + "/2026-05-08 Busan", .OutBase = base};
  const auto plan = prearrivalPlan(*a, {}, pd);
  // One certificate and four particulars give two files; there is no data for the other kinds.
  ASSERT_EQ(plan.size(), 2u);
  auto w = prearrivalWrite(packSource(*a, pd), plan, pd);
  ASSERT_TRUE(w) << w.error().text();
  ASSERT_EQ(w->size(), 2u);
  EXPECT_EQ((*w)[0].path, base + "/2026-05-08 Busan/" + plan[0].name);
  EXPECT_TRUE(fs::is_regular_file((*w)[1].path));
  EXPECT_FALSE(fs::exists((*w)[1].path + ".tmp"));
  EXPECT_FALSE(Json((*w)[0]).contains("path"));

  // A folder name from mail cannot leave the base.
  for (const char* out : {"/../../etc", "/x/../../elsewhere", "", "/a/b"}) {
    SCOPED_TRACE(out);
    // The cases in turn climb out at once, climb out after a step down, name the base itself, and
    // go one level too deep.
    pd.OutDir = base + out;
    auto bad = prearrivalDir(pd);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, "write_fail");
  }
  pd.OutDir = "/etc/cron.d";
  EXPECT_FALSE(prearrivalDir(pd));
  pd.OutDir = base + "/2026-05-08 A:B";  // the folder's name is made safe
  EXPECT_EQ(prearrivalDir(pd).value_or(""), base + "/2026-05-08 A_B");

  // A write failing half-way keeps the good file of the earlier pack.
  pd.OutDir = base + "/2026-05-08 Busan";
  const std::string good = (*w)[0].path;
  const auto before = readFile(good);
  // A non-empty folder standing where the second file's ".tmp" should go makes that write fail.
  // The plan is passed in reverse so that the blocked file comes first.
  fs::create_directories(base + "/2026-05-08 Busan/" + plan[1].name + ".tmp/x");
  auto failed = prearrivalWrite(packSource(*a, pd), {plan[1], plan[0]}, pd);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "write_fail");
  // The two fallbacks differ, so a file that cannot be read either time would fail the check
  // instead of passing as equal.
  EXPECT_EQ(readFile(good).value_or("x"), before.value_or(""));
  // The blocked file's earlier version must survive as well, since the new bytes never got as far
  // as the rename.
  EXPECT_TRUE(fs::is_regular_file(base + "/2026-05-08 Busan/" + plan[1].name));
}

TEST_F(Pack, ClosesOnlyTheOfferedTasks) {
  const std::vector<Task> offered = {{.key = "t:a", .subject = "Crew list", .state = "open"},
                                     {.key = "t:b", .subject = "ISPS", .state = "open"}};
  // An unknown key and an empty one are passed over without stopping the keys after them.
  EXPECT_EQ(closePackTasks(*a, offered, {"t:a", "t:other", "", "t:b"}),
            (std::vector<std::string>{"t:a", "t:b"}));
  EXPECT_EQ(mailworkOf(*a).tasks.all().at("t:a").via, "draft");
  EXPECT_FALSE(mailworkOf(*a).tasks.contains("t:other"));  // a key the preview did not offer
}

TEST(PackText, CoveringText) {
  EXPECT_EQ(prearrivalText("MV OCEAN STAR", "Busan", {"a.pdf", "b.xlsx"}),
            "Dear Sirs,\n\nGood day.\n\nPlease find attached the pre-arrival documents of MV "
            "OCEAN STAR for our call at Busan:\n  - a.pdf\n  - b.xlsx\n\nKindly advise if "
            "anything further is required.\n\nBest regards,");
  // With no ship, port or files, the phrases around them go too, and the colon is followed
  // directly by the blank line.
  EXPECT_THAT(prearrivalText("", "", {}),
              HasSubstr("the pre-arrival documents:\n\nKindly advise"));
}

// The printouts as the outside tools read them.
class PackPDF : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing tool skips the test instead of failing it.
    for (const char* tool : {"qpdf", "pdfinfo", "pdftotext", "pdftoppm"})
      if (!runOutput({"which", tool}, 1024)) GTEST_SKIP() << tool << " missing";
    p.vessel = "Ocean Star";
    p.imo = "9123456";
    // Given in lower case on purpose: the head must print D5AB7.
    p.callSign = "d5ab7";
    p.flag = "Liberia";
    p.master = "Ivan Petrov";
  }
  // Each call overwrites the same t.pdf. Every document read through text or info passes the qpdf
  // structure check on the way.
  std::string save(const std::string& pdf) {
    const std::string path = (dir.path() / "t.pdf").string();
    EXPECT_TRUE(writeSync(path, pdf));
    EXPECT_TRUE(runOutput({"qpdf", "--check", path}, 1 << 16));
    return path;
  }
  // Page 0 means the whole document. "-layout" keeps the cells of a row on one line, which the
  // certificate pattern relies on. A failed run gives empty text, which would satisfy a Not check,
  // so each of those stands beside a positive check on the same text.
  std::string text(const std::string& pdf, int page = 0) {
    std::vector<std::string> argv = {"pdftotext", "-layout", "-enc", "UTF-8"};
    if (page) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    const std::string path = save(pdf);
    argv.insert(argv.end(), {path, "-"});
    return runOutput(argv, 1 << 22).value_or("");
  }
  // Returns the rest of the line after the label and its colon, such as "2" for "Pages", or ""
  // when the label is not found.
  std::string info(const std::string& pdf, std::string_view field) {
    auto out = runOutput({"pdfinfo", save(pdf)}, 1 << 16);
    const Regex re(std::string(field) + R"(:\s+([^\n]+))");
    auto m = out ? re.find(*out) : std::nullopt;
    return m ? std::string((*m)[1]) : "";
  }
  // The number column counts from 1 and the name from 0, so the 38th row reads "38" and "Row 37".
  static std::vector<std::vector<std::string>> rows(int n) {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < n; ++i) out.push_back({std::to_string(i + 1), "Row " + std::to_string(i)});
    return out;
  }
  std::string list(int n) {
    // Widths 1 and 3 give the number column a quarter of the table.
    return tablePDF(p, "TEST LIST", "A subtitle", {"No.", "Name"}, false, h, {1, 3}, rows(n));
  }
  Profile p;
  FALHead h{.arrival = true, .port = "Busan", .date = "2026-05-11"};
  TestDir dir{"packpdf"};
};

TEST_F(PackPDF, HeadRowsPagesAndSignature) {
  const std::string one = list(3);
  EXPECT_EQ(info(one, "Page size"), "595 x 842 pts (A4)");
  EXPECT_EQ(info(one, "Pages"), "1");
  const std::string t = text(one);
  // The ship's name is fitted to its box.
  for (const char* want : {"TEST LIST", "A subtitle", "Name of ship", "MV OCEAN ST...", "IMO number",
                           "9123456", "Call sign", "D5AB7", "Flag", "Liberia", "BUSAN",
                           "11 MAY 2026", "Row 2", "Date and signature by master:",
                           "Capt. Ivan Petrov, Master"})
    EXPECT_THAT(t, HasSubstr(want));

  // 40 rows: 38 on the first page, the head again on the second.
  const std::string forty = list(40);
  EXPECT_EQ(info(forty, "Pages"), "2");
  EXPECT_THAT(text(forty, 1), HasSubstr("Row 37"));
  EXPECT_THAT(text(forty, 1), Not(HasSubstr("Row 38")));
  const std::string second = text(forty, 2);
  for (const char* want : {"TEST LIST", "Name of ship", "Row 39", "Date and signature"})
    EXPECT_THAT(second, HasSubstr(want));

  // 38 rows fill the page: the signature alone on a fresh page without the head.
  const std::string full = list(38);
  EXPECT_EQ(info(full, "Pages"), "2");
  EXPECT_THAT(text(full, 2), HasSubstr("Date and signature by master:"));
  EXPECT_THAT(text(full, 2), Not(HasSubstr("TEST LIST")));

  // Landscape.
  EXPECT_EQ(info(tablePDF(p, "L", "", {"A"}, true, h, {1}, rows(1)), "Page size"),
            "842 x 595 pts (A4)");
}

TEST_F(PackPDF, SecondRowIsBanded) {
  const std::string path = save(list(3));
  const std::string out = (dir.path() / "page").string();
  // At 72 dpi one pixel is one point, so the A4 page becomes 595 by 842 pixels and the positions
  // below are in points from the top left.
  ASSERT_TRUE(runOutput({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", path, out}, 1024));
  // pdftoppm adds a page number to the name it is given, so the file is found by its extension.
  std::string pgm;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".pgm") pgm = e.path().string();
  const auto img = readFile(pgm);
  ASSERT_TRUE(img);
  // "P5\n595 842\n255\n" then one byte a pixel.
  const size_t start = img->find("255\n") + 4;
  // The cast matters where char is signed: white, 255, would otherwise read as -1. Pixel (500,
  // 140) lies 140 * 595 + 500 = 83800 bytes after the header.
  const auto px = [&](int x, int y) { return uint8_t((*img)[start + size_t(y) * 595 + size_t(x)]); };
  // Rows are 17 points apart, and x = 500 is clear of the short names, so the samples hit
  // background. Grey 0.975 * 255 is about 249 and 0.88 * 255 about 224; the tolerance of 2 allows
  // for rounding.
  EXPECT_EQ(px(500, 140), 255);          // first row: white
  EXPECT_NEAR(px(500, 157), 249, 2);     // second row: the band (grey 0.975)
  EXPECT_EQ(px(500, 174), 255);          // third row
  EXPECT_NEAR(px(300, 120), 224, 2);     // the column-head band (grey 0.88)
}

TEST_F(PackPDF, TheFivePrintouts) {
  // The names are out of order, and each certificate shows one case: a date, permanent, or
  // neither.
  std::vector<Cert> certs = {Cert{.name = "Safety Radio", .number = "R-1", .expires = "2027-01-31"},
                             Cert{.name = "IOPP", .number = "I-9", .permanent = true},
                             Cert{.name = "Load Line", .number = "L-3"}};
  std::string t = text(certsListPDF(p, certs, h));
  EXPECT_THAT(t, HasSubstr("LIST OF SHIP'S CERTIFICATES"));
  const Regex order(R"((?s)IOPP.*Permanent.*Load Line.*L-3\s+—.*Safety Radio.*31 JAN 2027)");
  EXPECT_TRUE(order.search(t)) << t;  // sorted by name; "—" without a date, as the screen shows

  std::vector<docs::PortRow> ports;
  // The modulo keeps the day to one digit: port 1 arrives on 02 April, port 9 on 01. Twelve rows
  // go in so that the cut after ten can be seen.
  for (int i = 1; i <= 12; ++i)
    ports.push_back({.port = "Port" + std::to_string(i), .arr = "2026-04-0" + std::to_string(i % 9 + 1)});
  t = text(portsListPDF(p, ports, h));
  EXPECT_THAT(t, HasSubstr("Port10"));
  EXPECT_THAT(t, Not(HasSubstr("Port11")));
  EXPECT_THAT(t, HasSubstr("02 APR 2026"));

  // One pair is enough to draw; the minimum of four is applied by the plan, not by the printout.
  t = text(particularsPDF(p, {{"Gross tonnage", "32 500"}}, h));
  EXPECT_THAT(t, HasSubstr("SHIP PARTICULARS"));
  EXPECT_THAT(t, HasSubstr("Gross tonnage"));
  t = text(storesPDF(p, {{.item = "Beer", .qty = "20 cases", .location = "Bond store"}}, h));
  EXPECT_THAT(t, HasSubstr("IMO FAL Form 3"));
  EXPECT_THAT(t, HasSubstr("20 cases"));
  t = text(effectsPDF(p, {{"PETROV, Ivan", "Camera"}}, h));
  EXPECT_THAT(t, HasSubstr("CREW'S EFFECTS DECLARATION"));
  EXPECT_THAT(t, HasSubstr("PETROV, Ivan"));
}

}  // namespace
}  // namespace brinmar
