/*
 * Checks the drill report in both forms from one made-up ship and drill. The text form is compared
 * as a whole, while the PDF is written to a temporary directory, checked by qpdf and read back
 * page by page with pdftotext. As those two programs may be absent, tests that read pages ask
 * haveTools first and skip without them. Layout is judged by where entries land in the extracted
 * text: same line, same page, before or after the page head.
 */
#include "safety/report.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "reports/pdfgen.h"

namespace brinmar {
namespace {

// The name is given in mixed case without a prefix; the reports are expected to show it as "MV
// BLUE HERON". Only the master varies, because an empty one changes the signature block.
Profile ship(std::string master) {
  Profile p;
  p.vessel = "Blue Heron";
  p.imo = "9123456";
  p.flag = "Malta";
  p.master = std::move(master);
  return p;
}

const DrillType kFire{.key = "fire", .name = "Fire drill", .ref = "SOLAS III/19.3.2"};

// People are listed by id in att, and names maps each id to "name|rank", so c1 prints as "Person1
// Family - AB". The blank line in the scenario is there to show that the text report keeps it.
DrillRec drill(int people) {
  DrillRec r{.type = "fire",
             .date = "2025-03-05",
             .time = "10:00",
             .min = 45,
             .place = "Engine room",
             .lead = "C/O Smith",
             .scenario = "Fire in the purifier room.\n\nBoundary cooling."};
  for (int i = 1; i <= people; ++i) {
    const std::string id = fmt::format("c{}", i);
    r.att.push_back(id);
    r.names[id] = fmt::format("Person{} Family|AB", i);
  }
  return r;
}

// The pages of a PDF as pdftotext -layout reads them; empty without the tools.
std::vector<std::string> pdfPages(const std::string& pdf) {
  TestDir dir("drillpdf");
  const std::string path = (dir.path() / "r.pdf").string();
  EXPECT_TRUE(writeSync(path, pdf));
  // A PDF that qpdf rejects fails the test here, even if its text could still be extracted.
  EXPECT_TRUE(runOutput({"qpdf", "--check", path}, 1 << 16));
  const auto text = runOutput({"pdftotext", "-layout", path, "-"}, 1 << 20);
  std::vector<std::string> pages;
  if (!text) return pages;
  size_t at = 0;
  // pdftotext ends each page with a form feed, the last one included, so each one found closes a
  // page and the number of pieces is the page count.
  for (size_t ff; (ff = text->find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(text->substr(at, ff - at));
  return pages;
}

// To be asked before pdfPages, whose qpdf expectation would fail, not skip, on a machine without
// the tool.
bool haveTools() {
  return runOutput({"which", "qpdf"}, 1024) && runOutput({"which", "pdftotext"}, 1024);
}

TEST(DrillReport, DatesAndWrap) {
  EXPECT_EQ(fmtDMYLong("2025-03-05"), "05 Mar 2025");
  EXPECT_EQ(fmtDMYLong("5.3.2025"), "5.3.2025");
  EXPECT_TRUE(wrapPDF("  \n ", false, 10, 100).empty());
  // The width is exactly that of "one two", so the first line holds only if an exact fit is
  // accepted. The double space and the tab also show that runs of blanks act as a single break.
  const auto lines = wrapPDF("one two  three\tfour", false, 10, textW("one two", 10, false));
  EXPECT_EQ(lines, std::vector<std::string>({"one two", "three", "four"}));
  const std::string wide(120, 'W');  // far wider than 499 points
  // The short word is closed off on its own line; the wide one then gets a line to itself and is
  // cut to fit.
  const auto cut = wrapPDF("a " + wide, false, 10, 499);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], "a");
  EXPECT_TRUE(cut[1].ends_with("..."));
  EXPECT_LE(textW(cut[1], 10, false), 499);
}

TEST(DrillReport, TextLayout) {
  DrillRec r = drill(7);
  r.equipment = "2 SCBA";
  // Stored with Zed first but expected with Adam first, so the report doesn't follow the record's
  // order. Adam has neither rank nor reason, which must leave no dash or colon after the name.
  r.abs = {{"c9", "on watch"}, {"c8", ""}};
  r.names["c9"] = "Zed Z|OS";
  r.names["c8"] = "Adam A|";
  const std::string want = R"(DRILL REPORT

Vessel:            MV BLUE HERON  IMO 9123456
Flag:              Malta
Drill:             Fire drill (SOLAS III/19.3.2)
Date / time:       05 Mar 2025, 10:00-10:45 ship's time (UTC+3)
Duration:          45 min
Location:          Engine room
Conducted by:      C/O Smith

Scenario:
Fire in the purifier room.

Boundary cooling.

Participants (7 of 9):
  1. Person1 Family - AB
  2. Person2 Family - AB
  3. Person3 Family - AB
  4. Person4 Family - AB
  5. Person5 Family - AB
  6. Person6 Family - AB
  7. Person7 Family - AB

Absent (2):
  - Adam A
  - Zed Z - OS: on watch

Equipment used:
2 SCBA


Drill in charge: ______________________        Master: ______________________
                                                Capt. J. Brown
)";
  // The zone is given in minutes: 180 prints as UTC+3. The whole text is compared, so padding and
  // blank lines count too.
  EXPECT_EQ(DrillReportText(ship("J. Brown"), kFire, 180, r), want);

  // No Master named, no reference, no time, no absentees.
  DrillRec bare = drill(7);
  // Without a start time no range can be printed, although the 45 minutes are still set; the date
  // stands alone.
  bare.time.clear();
  const std::string text = DrillReportText(ship(""), {.name = "Fire drill"}, 180, bare);
  // The line feed in the searched text proves that nothing, such as empty brackets for the missing
  // reference, follows the name.
  EXPECT_NE(text.find("Drill:             Fire drill\n"), std::string::npos);
  EXPECT_NE(text.find("Date / time:       05 Mar 2025\n"), std::string::npos);
  EXPECT_NE(text.find("Participants (7 of 7):\n"), std::string::npos);
  EXPECT_EQ(text.find("Absent"), std::string::npos);
  EXPECT_EQ(text.find("Capt."), std::string::npos);
}

TEST(DrillReport, PdfColumnsAndSignatures) {
  const std::string pdf = DrillReportPDF(ship(""), kFire, 180, drill(7));
  // Searched in the raw bytes and ahead of the tool check, so the page size is tested on every
  // machine.
  EXPECT_NE(pdf.find("/MediaBox [0 0 595 842]"), std::string::npos);  // A4 portrait
  if (!haveTools()) GTEST_SKIP() << "qpdf or pdftotext is not installed";
  const auto pages = pdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const std::string& p = pages[0];
  EXPECT_NE(p.find("DRILL REPORT"), std::string::npos);
  EXPECT_NE(p.find("Requirement"), std::string::npos);
  EXPECT_NE(p.find("05 Mar 2025, 10:00-10:45 ship's time (UTC+3)"), std::string::npos);
  EXPECT_NE(p.find("Participants (7 of 7)"), std::string::npos);
  // Four in the left column, three in the right one.
  const size_t one = p.find("1. Person1 Family - AB"), five = p.find("5. Person5 Family - AB");
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(five, std::string::npos);
  // Both searches reach the same line feed, so entries 1 and 5 share a line: the right column
  // starts level with the left.
  EXPECT_EQ(p.find('\n', one), p.find('\n', five));
  const size_t four = p.find("4. Person4 Family - AB");
  ASSERT_NE(four, std::string::npos);
  // The line ends right after entry 4, so nothing stands beside it in the right column.
  EXPECT_EQ(p.substr(four, p.find('\n', four) - four), "4. Person4 Family - AB");
  EXPECT_EQ(p.find("Absent"), std::string::npos);
  EXPECT_NE(p.find("Master\n"), std::string::npos);  // no name: the label alone

  // Long sections push the signatures onto a second page under its own head.
  DrillRec longer = drill(7);
  // Thirty lines of 14 points take 420 for each section. Both together need 840, more than the 686
  // points between a page's head and its bottom limit, so a second page is certain.
  for (std::string* s : {&longer.lessons, &longer.actions})
    for (int i = 0; i < 30; ++i) *s += fmt::format("Line {} of a long section.\n", i);
  const auto two = pdfPages(DrillReportPDF(ship("J. Brown"), kFire, 180, longer));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].find("Drill in charge"), std::string::npos);
  EXPECT_NE(two[1].find("DRILL REPORT"), std::string::npos);
  EXPECT_LT(two[1].find("DRILL REPORT"), two[1].find("Drill in charge"));
  EXPECT_NE(two[1].find("Master: Capt. J. Brown"), std::string::npos);
}

TEST(DrillReport, LongParticipantListsContinueOnTheNextPage) {
  if (!haveTools()) GTEST_SKIP() << "qpdf or pdftotext is not installed";
  DrillRec r = drill(60);
  // The 25 steps push the participants down the first page. Seven rows and 27 scenario lines bring
  // the list's start to 608, where (772 - 608) / 13 leaves 12 rows per column. So 24 people go on
  // the first page and the other 36 on the second, 18 in each column.
  for (int i = 0; i < 25; ++i) r.scenario += fmt::format("\nStep {} of the scenario.", i);
  const auto pages = pdfPages(DrillReportPDF(ship(""), kFire, 180, r));
  ASSERT_EQ(pages.size(), 2u);
  std::string all;
  for (const std::string& p : pages) {
    EXPECT_NE(p.find("DRILL REPORT"), std::string::npos);
    all += p;
  }
  // Searched across both pages joined, so an entry dropped at the page break would be missed here,
  // whichever page it belonged to.
  for (int i = 1; i <= 60; ++i) {
    const std::string entry = fmt::format("{}. Person{} Family - AB", i, i);
    EXPECT_NE(all.find(entry), std::string::npos) << entry;
  }
  for (const char* label :
       {"Vessel", "MV BLUE HERON", "Requirement", "SOLAS III/19.3.2", "Date / time", "Duration",
        "45 min", "Location", "Engine room", "Conducted by", "C/O Smith", "Scenario"})
    EXPECT_NE(pages[0].find(label), std::string::npos) << label;
  // Both pages hold participants; the second one's come after its head.
  EXPECT_NE(pages[0].find("1. Person1 Family"), std::string::npos);
  EXPECT_NE(pages[1].find("60. Person60 Family"), std::string::npos);
  // The first entry on the second page must come after the head, so the list restarted below it
  // and not at its old height.
  EXPECT_LT(pages[1].find("DRILL REPORT"), pages[1].find("Family - AB"));
}

}  // namespace
}  // namespace brinmar
