/*
 * Tests the handover page, compared by pieces of its HTML, and the reports workbook, read back by
 * other programs. The ShipOutput fixture fixes the clock at 12:00 UTC on 10 March 2026 and the
 * ship's zone at UTC+3, and the late marks and day counts on the page follow from that moment.
 * Page tests fill the App and then call page(); the workbook test writes a file, reads it with
 * openpyxl and, where installed, converts it with LibreOffice.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "desk/handover.h"
#include "mailwork/mailwork_state.h"
#include "mailwork/tasklist.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "reports/render.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
// Debian's Python, which python3-openpyxl installs into.
constexpr const char* kPython = "/usr/bin/python3";

// Dereferences without a check, so the text must be a valid RFC 3339 time.
Time at(const char* s) { return *parseRFC3339(s); }

class ShipOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    setClock(at("2026-03-10T12:00:00Z"));
    a = newApp();
    // The markup characters in the name make a missing escape in the title or the ship line
    // visible.
    a->profile.vessel = "Star <&> One";
    a->profile.tz = 180;
  }
  void TearDown() override {
    setClock(Time{});
    resetDataDirForTest("");
  }
  std::string page(std::string_view lang = "en") {
    // handoverHTML expects its caller to hold the lock. It is released on return, so a test may
    // change the App between two pages.
    std::lock_guard lock(a->mu);
    return handoverHTML(*a, lang);
  }
  TestDir dir;
  std::unique_ptr<App> a;
};

TEST_F(ShipOutput, HandoverLanguageAndEscapedShipName) {
  const struct {
    std::string_view lang, h1, title;
  } cases[] = {
      {"ru", "<h1>Передача дел капитану-сменщику</h1>", "Передача дел — MV STAR &lt;&amp;&gt; ONE"},
      {"en", "<h1>Handover to relieving Master</h1>", "Handover — MV STAR &lt;&amp;&gt; ONE"},
      {"de", "<h1>Handover to relieving Master</h1>", "Handover — "},
      {"", "<h1>Handover to relieving Master</h1>", "Handover — "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const std::string h = page(c.lang);
    EXPECT_THAT(h, HasSubstr(c.h1));
    EXPECT_THAT(h, HasSubstr("<title>" + std::string(c.title)));
    // The closing tag right after the name shows that an empty IMO number and call sign add
    // nothing.
    EXPECT_THAT(h, HasSubstr("<p class=\"sub\">MV STAR &lt;&amp;&gt; ONE</p>"));
    EXPECT_THAT(h, Not(HasSubstr("<&>")));
    // The footer begins by closing the contacts table, which is open even when there are no
    // contacts.
    EXPECT_THAT(h, HasSubstr("</table><p class=\"sub\" style=\"margin-top:22px\">Brinmar Mail "));
    EXPECT_TRUE(h.ends_with(" · 2026-03-10 15:00</p></div></body></html>"));
  }
}

TEST_F(ShipOutput, HandoverCertificatesByDaysLeft) {
  // Counted from 10 March: 21 days are left in March, so 8 April is 21 + 8 = 29 days away and 8
  // June is 21 + 30 + 31 + 8 = 90. The entries lie on both sides of the limits at 30 and 90.
  crewOf(*a).certs = {{.name = "Safety", .number = "S1", .expires = "2026-04-08"},     // 29 days
                      {.name = "Load line", .number = "L1", .expires = "2026-04-09"},  // 30
                      {.name = "IOPP", .number = "I1", .expires = "2026-06-08"},       // 90
                      {.name = "Class", .number = "C1", .expires = "2026-06-09"},      // 91
                      {.name = "Radio", .number = "R1", .expires = "2026-03-05"},      // expired
                      {.name = "Tonnage", .number = "T1", .expires = "soon"}};
  const std::string h = page();
  EXPECT_THAT(h, HasSubstr("<td>Safety</td><td class=\"mono\">S1</td>"
                           "<td class=\"bad\">08 APR 2026 (29 days)</td>"));
  EXPECT_THAT(h, HasSubstr("<td class=\"warn\">09 APR 2026 (30 days)</td>"));
  EXPECT_THAT(h, HasSubstr("<td class=\"warn\">08 JUN 2026 (90 days)</td>"));
  EXPECT_THAT(h, HasSubstr("<td class=\"bad\">05 MAR 2026 (-5 days)</td>"));
  // The comparison respects case, so the class attributes of the page do not count as a match.
  EXPECT_THAT(h, Not(HasSubstr("Class")));
  EXPECT_THAT(h, Not(HasSubstr("Tonnage")));
  EXPECT_THAT(page("ru"), HasSubstr("(-5 дн.)"));
}

TEST_F(ShipOutput, HandoverOnlyOpenTasks) {
  auto mail = [](std::string id, std::string subject, std::string body) {
    return MailItem{.id = std::move(id),
                    .subject = std::move(subject),
                    .senderName = "Agent <Ops>",
                    .senderAddr = "ops@agent.example",
                    .received = at("2026-03-09T08:00:00Z"),
                    .body = std::move(body)};
  };
  // The first request is already late on the fixed clock, and the second has no date and so a dash
  // for its due time; the last two are taken off the page below by their state.
  mailOf(*a).cache.inbox = {mail("late", "Crew list", "Please send the crew list by 9 Mar 1200."),
                            mail("asap", "Stores", "Please send the stores list asap."),
                            mail("done", "Waste", "Please send the waste declaration by 20 Mar."),
                            mail("snz", "Bunkers", "Please confirm the bunker figures by 21 Mar.")};
  {
    // The keys are taken from the list itself, because a state is stored per task key and not per
    // mail. The inner block ends the lock before page() takes it again.
    std::lock_guard lock(a->mu);
    for (const Task& t : taskList(*a)) {
      if (t.itemId == "done") mailworkOf(*a).tasks[t.key] = {.state = "done"};
      // The snooze ends twelve hours after the fixed clock, so it is still in force.
      if (t.itemId == "snz")
        mailworkOf(*a).tasks[t.key] = {.state = "snoozed", .until = at("2026-03-11T00:00:00Z")};
    }
  }
  const std::string h = page();
  EXPECT_THAT(h, HasSubstr("<td class=\"mono bad\">09 MAR 2026 1200 LT</td>"
                           "<td><b>Crew list</b><br><span class=\"sub\">Agent &lt;Ops&gt;</span>"));
  EXPECT_THAT(h, HasSubstr("<td class=\"mono \">—</td><td><b>Stores</b>"));
  EXPECT_THAT(h, Not(HasSubstr("Waste")));
  EXPECT_THAT(h, Not(HasSubstr("Bunkers")));
  mailOf(*a).cache.inbox.clear();
  EXPECT_THAT(page(), HasSubstr("<tr><td colspan=\"3\" class=\"empty\">No open items</td></tr>"));
}

TEST_F(ShipOutput, HandoverTenLatestReportsAndEmptySections) {
  std::string h = page();
  EXPECT_THAT(h, HasSubstr("<h2>Port call</h2><p class=\"empty\">—</p>"));
  EXPECT_THAT(h, HasSubstr("<h2>Recent reports</h2><table><tr><td class=\"empty\">—</td></tr>"));
  EXPECT_THAT(h, Not(HasSubstr("Ship system items")));  // no source, nothing due
  EXPECT_THAT(h, HasSubstr("<tr><td class=\"empty\">No issues</td></tr>"));

  // Report i lies i days after 1 March, so number 12 is dated 13 March; ten of the twelve fit,
  // which leaves out 2 and 1.
  for (int i = 12; i >= 1; i--)  // newest first, as the history is stored
    reportsOf(*a).reports.push_back(
        {.type = "noon",
         .when = at("2026-03-01T09:00:00Z").add(std::chrono::hours(24 * i)),
         .fields = {{"tz", "60"}},
         .subject = "Noon " + std::to_string(i)});
  h = page();
  // The angle brackets make the match exact: without them "Noon 1" would be found in "Noon 12".
  for (int i = 3; i <= 12; i++) EXPECT_THAT(h, HasSubstr(">Noon " + std::to_string(i) + "<"));
  EXPECT_THAT(h, Not(HasSubstr(">Noon 2<")));
  EXPECT_THAT(h, Not(HasSubstr(">Noon 1<")));
  // 09:00 UTC in the report's own zone of 60 minutes, not the ship's 180.
  EXPECT_THAT(h, HasSubstr("<td class=\"mono\">13 MAR 2026 1000 LT</td><td>Noon 12</td>"));
}

TEST_F(ShipOutput, HandoverPortCallAndContacts) {
  a->profile.groups = {
      {.id = "ag",
       .kind = "agent",
       .name = "Sea Agency",
       .port = "Kiel",
       .emails = {"ops@sea.example", "24h@sea.example"}},
      {.id = "na", .kind = "agent", .name = "No mail"},
      {.id = "co", .kind = "company", .emails = {"ops@owner.example"}},
      {.id = "xx", .kind = "press", .name = "Press", .emails = {"news@x.example"}}};
  reportsOf(*a).ports = {PortCall{.id = "c1",
                                  .port = "Kiel",
                                  .tz = 60,
                                  .agent = "ag",
                                  .eta = at("2026-03-12T06:00:00Z"),
                                  .status = "planned",
                                  .notes = "Berth <5>"}};
  std::string h = page();
  EXPECT_THAT(h, HasSubstr("<td><b>Kiel</b></td><td class=\"mono\">12 MAR 2026 0700 LT (UTC+1)"
                           "</td><td>Sea Agency ops@sea.example, 24h@sea.example</td>"));
  EXPECT_THAT(h, HasSubstr("</table><p>Berth &lt;5&gt;</p>"));
  EXPECT_THAT(h, HasSubstr("<td>Company / Operations</td><td class=\"mono\">ops@owner.example"));
  EXPECT_THAT(h, HasSubstr("<td>Agent · Sea Agency · Kiel</td>"));
  // The company comes before the agent; groups without mail or of other kinds are left out.
  EXPECT_LT(h.find("Company / Operations"), h.find("Agent · Sea Agency"));
  EXPECT_THAT(h, Not(HasSubstr("No mail")));
  EXPECT_THAT(h, Not(HasSubstr("news@x.example")));

  // An agent id without a group and a missing ETA both end as a dash, and the call itself stays on
  // the page.
  reportsOf(*a).ports[0].agent = "gone";
  reportsOf(*a).ports[0].eta.reset();
  h = page("ru");
  EXPECT_THAT(h, HasSubstr("<td><b>Kiel</b></td><td class=\"mono\">—</td><td>—</td>"));
  EXPECT_THAT(h, HasSubstr("<td>Компания / оперотдел</td>"));
}

// The workbook's sheets read by openpyxl: per sheet its name, column count, whether the header
// row is bold, and the values of every row.
Json readWorkbook(const std::string& xlsx, const std::string& path) {
  // EXPECT is used because ASSERT cannot return from a function with a result. If the reading
  // fails, the caller gets a null value, and its own size check stops the test.
  EXPECT_TRUE(writeSync(path, xlsx));
  // Cached values are not asked for, so a formula would arrive as its text; numbers in the result
  // mean that the cells hold plain values.
  auto out = runOutput({kPython, "-c",
                        "import sys, json, openpyxl\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "print(json.dumps([[ws.title, ws.max_column, all(c.font.b for c in ws[1]),"
                        " [[c.value for c in r] for r in ws.iter_rows()]] for ws in wb],"
                        " ensure_ascii=False))",
                        path},
                       1 << 20, std::chrono::seconds(60));
  EXPECT_TRUE(out) << out.error().detail;
  auto j = out ? jsonParse(*out) : std::nullopt;
  return j ? *j : Json();
}

TEST_F(ShipOutput, WorkbookSheetsOldestFirstWithComputedValues) {
  if (!runOutput({kPython, "-c", "import openpyxl"}, 1024))
    GTEST_SKIP() << "python3-openpyxl is not installed";
  const std::string path = (dir.path() / "reports.xlsx").string();
  Json wb = readWorkbook(
      [&] {
        std::lock_guard lock(a->mu);
        return reportsXLSX(*a);
      }(),
      path);
  ASSERT_EQ(wb.size(), 2u);
  EXPECT_EQ(wb[0][0], "Reports");
  EXPECT_EQ(wb[1][0], "Noon reports");
  EXPECT_EQ(wb[0][1], 9);
  EXPECT_EQ(wb[1][1], 18);
  EXPECT_EQ(wb[0][2], true);
  EXPECT_EQ(wb[1][2], true);
  EXPECT_EQ(wb[0][3].size(), 1u);  // header rows only
  EXPECT_EQ(wb[1][3].size(), 1u);

  auto noon = [](const char* when, std::map<std::string, std::string> f) {
    // emplace leaves a key that the caller already gave. 04:00 UTC in a zone of 480 minutes is
    // 12:00, so the date and time fields agree with when.
    f.emplace("tz", "480");
    f.emplace("date", std::string(when, 10));
    f.emplace("time", "12:00");
    return Report{.id = when,
                  .type = "noon",
                  .when = at(when),
                  .fields = std::move(f),
                  .subject = std::string("Noon ") + when,
                  .status = "copied"};
  };
  // Has no latD: a noon report adds its own, and the newest one, which does not use these values,
  // has no position at all.
  const std::map<std::string, std::string> pos = {{"latM", "00.0"}, {"latH", "N"},
                                                  {"lonD", "100"},  {"lonM", "0"},
                                                  {"lonH", "E"},    {"rob_hfo", "500"}};
  auto with = [&pos](std::map<std::string, std::string> f) {
    // insert keeps existing keys, so a report's own latM of 34.5 wins over the 00.0 here.
    f.insert(pos.begin(), pos.end());
    return f;
  };
  // Stored newest first; the arrival and the third noon share a report time.
  reportsOf(*a).reports = {
      noon("2026-03-03T04:00:00Z", {{"dist", "1,234.5"}, {"course", "245"}, {"rob_hfo", "480"}}),
      Report{.type = "arrival",
             .when = at("2026-03-03T04:00:00Z"),
             .subject = "Arrival",
             .to = {"a@x.example", "b@x.example"},
             .status = "draft",
             .port = "Kiel"},
      noon("2026-03-02T04:00:00Z", with({{"latD", "13"}, {"dist", " "}})),
      noon("2026-03-01T04:00:00Z", with({{"latD", " 12 "}, {"latM", "34.5"}}))};
  wb = readWorkbook(
      [&] {
        std::lock_guard lock(a->mu);
        return reportsXLSX(*a);
      }(),
      path);
  ASSERT_EQ(wb.size(), 2u);
  const Json& rows = wb[0][3];
  ASSERT_EQ(rows.size(), 5u);
  // Cells without a value come back as null; the last one is how a time that was never set is
  // written.
  EXPECT_EQ(rows[1], Json::parse(R"(["Noon Report", "2026-03-01 04:00", "2026-03-01 12:00 UTC+8",
      null, "Noon 2026-03-01T04:00:00Z", null, null, "copied", "0001-01-01 00:00"])"));
  // The noon is stored before the arrival. Reversing the list would put the arrival first; a sort
  // that keeps equal items in order passes.
  EXPECT_EQ(rows[3][0], "Noon Report");  // stored order kept at equal times
  EXPECT_EQ(rows[4][0], "Arrival Report");
  EXPECT_EQ(rows[4][2], "2026-03-03 07:00 UTC+3");  // the profile's zone without a field
  EXPECT_EQ(rows[4][5], "a@x.example; b@x.example");

  const Json& n = wb[1][3];
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[1][0], "2026-03-01 04:00");
  EXPECT_EQ(n[1][1], "UTC+8");
  EXPECT_EQ(n[1][2], "12-34.5N");
  EXPECT_EQ(n[1][3], "100-0E");
  EXPECT_EQ(n[2][2], "13-00.0N");
  // From 12-34.5N to 13-00.0N on one meridian is 25.5 minutes of latitude, and a minute of
  // latitude is about a nautical mile.
  EXPECT_EQ(n[2][5], 25.5);  // blank: the rendering's distance from the previous noon
  EXPECT_EQ(n[2][6], 24);
  EXPECT_EQ(n[3][2], "-");
  EXPECT_EQ(n[3][3], "-");
  EXPECT_EQ(n[3][4], 245);
  // The comma in "1,234.5" separates thousands, and the cell holds a number.
  EXPECT_EQ(n[3][5], 1234.5);
  EXPECT_EQ(n[3][13], 480);

  if (!runOutput({"which", "soffice"}, 1024)) GTEST_SKIP() << "LibreOffice is not installed";
  // A profile of its own keeps the conversion apart from a LibreOffice that the user has set up or
  // running.
  const std::string profile =
      "-env:UserInstallation=file://" + (dir.path() / "lo-profile").string();
  auto conv = runOutput({"soffice", profile, "--headless", "--convert-to", "csv", "--outdir",
                         (dir.path() / "lo").string(), path},
                        1 << 16, std::chrono::seconds(120));
  ASSERT_TRUE(conv) << conv.error().detail;
  // The converter names the result after the input, so reports.xlsx becomes reports.csv in the
  // output directory.
  auto csv = readFile((dir.path() / "lo" / "reports.csv").string());
  ASSERT_TRUE(csv);
  EXPECT_THAT(*csv, HasSubstr("Noon Report,2026-03-01 04:00"));
}

}  // namespace
}  // namespace brinmar
