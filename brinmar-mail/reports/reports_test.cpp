/*
 * Runs small field maps through RenderReport and checks the subject, text, HTML, computed values
 * and message codes that come back; other tests call the text and HTML writers, the history
 * look-ups and the recipient functions directly. The helpers ship and noonAt supply valid base
 * data, which a test then alters field by field. The clock is shared by the whole process, so a
 * test that needs a fixed now sets it and puts Time{} back at its end. HistoryIndex is held
 * against the plain walks over the same list, on histories generated from fixed seeds.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "core/clock.h"
#include "reports/rctx.h"
#include "reports/render.h"

namespace brinmar {
namespace {

using F = std::map<std::string, std::string>;

Time utc(const char* s) { return *parseRFC3339(s); }

// The groups differ where the recipient rules do: two companies share an address, one agent has no
// port, two serve Rotterdam, and the last has company as its name but not its kind. The expected
// lists follow their order.
Profile ship() {
  Profile p;
  p.vessel = "Ocean Star";
  p.imo = "9123456";
  p.callSign = "abcd";
  p.master = "J. Smith";
  p.groups = {{.id = "co1", .kind = "company", .emails = {"ops@co.example"}},
              {.id = "tech", .kind = "technical", .emails = {"tech@co.example"}},
              {.id = "chr", .kind = "charterer", .emails = {"chr@ch.example"}},
              {.id = "co2", .kind = "company", .emails = {"hseq@co.example", "ops@co.example"}},
              {.id = "agt-x", .kind = "agent", .port = "", .emails = {"x@ag.example"}},
              {.id = "agt-rtm", .kind = "agent", .port = "Rotterdam", .emails = {"r@ag.example"}},
              {.id = "agt-rtm2", .kind = "agent", .port = "Rotterdam", .emails = {"r2@ag.example"}},
              {.id = "oth", .kind = "other", .name = "company", .emails = {"o@x.example"}}};
  return p;
}

// History comes before the profile here, the reverse of RenderReport, so a call can give a history
// and leave the profile out. No id to skip and no index is passed.
RenderResult render(const std::string& type, const F& f, const std::vector<Report>& h = {},
                    const Profile& p = ship()) {
  return RenderReport(type, f, p, h);
}

// With a left empty the arguments are not compared at all, so such a call checks the field and the
// code only.
bool has(const std::vector<FieldMsg>& v, std::string_view f, std::string_view c,
         std::vector<std::string> a = {}) {
  for (const FieldMsg& m : v)
    if (m.f == f && m.c == c && (a.empty() || m.a == a)) return true;
  return false;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The text with its wrapped lines joined again.
std::string flat(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// A noon position and ROB that pass every check.
F noonAt(const char* date, const char* time, const char* tz, const char* lonD) {
  // rob_hfo is included because a noon report without it gets the robreq error.
  return {{"date", date}, {"time", time}, {"tz", tz},    {"latD", "10"}, {"latM", "0"},
          {"latH", "N"},  {"lonD", lonD}, {"lonM", "0"}, {"lonH", "E"},  {"rob_hfo", "500"}};
}

Report stored(std::string id, std::string type, const char* when, F f) {
  return {.id = std::move(id), .type = std::move(type), .when = utc(when), .fields = std::move(f)};
}

// Covers the layout rules: a leading gap vanishes, two gaps make one empty line, keys are padded
// to 17 characters and a longer one runs on, and an unknown block kind prints nothing. The
// Cyrillic key has 8 bytes but 4 characters and gets 13 blanks, so padding counts characters.
TEST(ReportText, LinesColumnsAndEmptyLines) {
  EXPECT_EQ(renderText({}), "\n");
  const std::vector<block> b = {
      {.k = "gap"},
      {.k = "title", .a = "MV X - NOON REPORT"},
      {.k = "gap"},
      {.k = "gap"},
      {.k = "kv", .a = "POSITION", .b = "12-34.5N"},
      {.k = "kv", .a = "A KEY LONGER THAN 17", .b = "v"},
      {.k = "kv", .a = "КУРС", .b = "062"},
      {.k = "table", .rows = {{"", "HFO", "LO"}, {"", "MT", "LTR"}, {"ROB", "500.0", "4,200"}}},
      {.k = "odd", .a = "ignored"},
      {.k = "sig", .a = "Best regards,\nMaster"},
      {.k = "para", .a = "last"}};
  EXPECT_EQ(renderText(b),
            "MV X - NOON REPORT\n"
            "\n"
            "POSITION         : 12-34.5N\n"
            "A KEY LONGER THAN 17: v\n"
            "КУРС             : 062\n"
            "          HFO      LO\n"
            "           MT     LTR\n"
            "ROB     500.0   4,200\n"
            "Best regards,\n"
            "Master\n"
            "last\n");

  std::string words;
  for (int i = 0; i < 24; i++) words += "word ";  // 120 characters
  const std::string t = renderText({{.k = "kv", .a = "REMARK", .b = words}});
  // The key column and ": " take 19 of the 70 characters, leaving 51. Ten words with their blanks
  // need 49 and eleven would need 54, so 24 words fall into lines of 10, 10 and 4.
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 3);
  EXPECT_TRUE(contains(t, "\n" + std::string(19, ' ') + "word"));
  const std::string para = renderText({{.k = "para", .a = words}});
  EXPECT_EQ(para.substr(0, para.find('\n')).size(), 69u);  // 14 words within 70
}

TEST(ReportHTML, StylesTablesAndEscaping) {
  EXPECT_EQ(
      renderHTML({}),
      R"(<div style="font-family:Calibri,Arial,sans-serif;font-size:11pt;color:#14232e"></div>)");
  const std::string h =
      renderHTML({{.k = "kv", .a = "A", .b = "1"},
                  {.k = "kv", .a = "B", .b = "2"},
                  {.k = "gap"},
                  {.k = "kv", .a = "C", .b = "<a & \"b\">"},
                  {.k = "para", .a = "x\ny"},
                  {.k = "table", .rows = {{"", "HFO"}, {"", "MT"}, {"ROB", "1"}}}});
  const std::string kvTable =
      R"(<table cellpadding="0" cellspacing="0" style="border-collapse:collapse;font-size:11pt">)";
  size_t n = 0;
  // p++ steps off the match just found; without it find would return the same place for ever.
  for (size_t p = 0; (p = h.find(kvTable, p)) != std::string::npos; p++) n++;
  EXPECT_EQ(n, 2u);  // the gap splits the run
  EXPECT_TRUE(contains(h, "&lt;a &amp; &#34;b&#34;&gt;"));
  EXPECT_TRUE(contains(h, R"(<p style="margin:0 0 10px">x<br>y</p>)"));
  n = 0;
  for (size_t p = 0; (p = h.find("background:#eef3f5", p)) != std::string::npos; p++) n++;
  EXPECT_EQ(n, 4u);  // the cells of the first two rows only
  EXPECT_TRUE(h.ends_with("</table></div>"));
}

TEST(RenderReport, UnknownKindAndSubjects) {
  RenderResult r = render("weekly", {});
  EXPECT_EQ(r.errors.size(), 1u);
  EXPECT_TRUE(has(r.errors, "type", "req"));
  EXPECT_TRUE(r.subject.empty() && r.to.empty() && r.cc.empty() && r.text.empty());

  setClock(utc("2026-03-10T12:00:00Z"));
  r = render("noon", {{"to", "Rotterdam"}});  // no report time: today, no slot left
  EXPECT_EQ(r.subject, "MV OCEAN STAR / Noon Report / 10 MAR 2026");
  Profile p = ship();
  p.subjects["noon"] = "   ";
  EXPECT_EQ(render("noon", {}, {}, p).subject, "MV OCEAN STAR / Noon Report / 10 MAR 2026");
  // A known token without a value, here TIME and VOY, disappears together with its separator,
  // while an unknown one stays in the subject as typed. PORT comes from the to field, trimmed and
  // in capitals.
  p.subjects["noon"] = "{VESSEL} / {PORT} / {NOPE} / {TIME} / {VOY} / {DATE}";
  EXPECT_EQ(render("noon", {{"to", " Rotterdam "}}, {}, p).subject,
            "MV OCEAN STAR / ROTTERDAM / {NOPE} / 10 MAR 2026");
  p.vessel.clear();
  EXPECT_EQ(render("bunker", {{"tz", "0"}}, {}, p).subject, "Bunker Report / 10 MAR 2026");
  setClock(Time{});
}

// Minutes are shown with one decimal, and 59.97 rounds to 60.0, which has to carry into the
// degrees: 12 and 59.97 give 13-00.0, not 12-60.0.
TEST(RenderReport, PositionRoundsAndCarries) {
  struct Case {
    const char *latD, *latM, *lonD, *lonM, *want;
  };
  // Two blanks between the halves; the text's wrapping makes them one.
  for (const Case& c : {Case{"12", "59.97", "179", "59.97", "13-00.0N  180-00.0E"},
                        Case{"12", "34.5", "103", "45.2", "12-34.5N  103-45.2E"},
                        Case{"90", "0", "0", "0.04", "90-00.0N  000-00.0E"}}) {
    F f = noonAt("2025-03-05", "12:00", "0", c.lonD);
    f["latD"] = c.latD, f["latM"] = c.latM, f["lonM"] = c.lonM;
    const RenderResult r = render("noon", f);
    EXPECT_TRUE(r.errors.empty()) << c.want;
    EXPECT_TRUE(contains(r.html, c.want)) << r.html;
    std::string one = c.want;
    one.erase(one.find("  "), 1);
    EXPECT_TRUE(contains(r.text, "POSITION         : " + one)) << r.text;
  }
  F f = noonAt("2025-03-05", "12:00", "0", "10");
  // At 90 degrees no minutes are left, so the allowed range shrinks to 0 to 0. At 10 degrees it
  // ends at 59.99, and 60 is refused.
  f["latD"] = "90", f["latM"] = "0.5", f["latH"] = "";
  const RenderResult r = render("noon", f);
  EXPECT_TRUE(has(r.errors, "latM", "range", {"0", "0"}));
  EXPECT_TRUE(has(r.errors, "latH", "req"));
  f = noonAt("2025-03-05", "12:00", "0", "10");
  f["latM"] = "60";
  EXPECT_TRUE(has(render("noon", f).errors, "latM", "range", {"0", "59.99"}));
}

// 12:00 at +8 and 13:00 at +9 are both 04:00 UTC, one day apart. That makes 24 h steamed, although
// the local clocks differ by 25, and a clock hint of 540 - 480 = 60 minutes.
TEST(NoonReport, ComputedFromThePreviousReport) {
  // The previous noon 24 h earlier at +8, this one at +9: 6° of longitude on 10° N.
  const std::vector<Report> h = {stored("p", "noon", "2025-03-04T04:00:00Z",
                                        {{"tz", "480"},
                                         {"latD", "10"},
                                         {"latH", "N"},
                                         {"lonD", "100"},
                                         {"lonH", "E"},
                                         {"dtg", "100"},
                                         {"rob_hfo", "520"}})};
  F f = noonAt("2025-03-05", "13:00", "540", "106");
  f["to"] = "Rotterdam";
  RenderResult r = render("noon", f, h);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.computed["steam"], "24.0");
  EXPECT_EQ(r.hints["clock"], "60");
  // 6 degrees are 360 minutes of longitude; times cos 10°, 0.9848, that is 354.5 NM, and over 24 h
  // 14.77 kn.
  EXPECT_EQ(r.computed["dist"], "354.5");
  EXPECT_EQ(r.computed["spd"], "14.77");
  EXPECT_EQ(r.computed["dtg"], "0.0");  // the run is longer than the distance to go
  ASSERT_TRUE(r.prev);
  EXPECT_EQ(r.prev->id, "p");
  EXPECT_EQ(r.prev->tz, 480);
  EXPECT_EQ(r.port, "Rotterdam");
  EXPECT_TRUE(contains(r.text, "DISTANCE RUN     : 354.5 NM IN 24.0 HRS\n"));
  EXPECT_TRUE(contains(r.text, "DISTANCE TO GO   : 0.0 NM TO ROTTERDAM\n"));
  EXPECT_TRUE(contains(r.text, "DATE/TIME LT     : 05 MAR 2025 1300 LT (UTC+9)\n"));

  struct Case {
    const char *key, *value, *code;
    std::vector<std::string> args;
  };
  for (const Case& c :
       {Case{"steam", "0", "range", {"0", "200"}}, Case{"spd", "41", "range", {"0", "40"}},
        Case{"dist", "x", "num", {}}, Case{"plSpd", "0", "range", {"0", "40"}},
        Case{"course", "360", "range", {"0", "359.9"}},
        Case{"dtg", "25001", "range", {"0", "25,000"}}}) {
    // Each case spoils one key in a copy of the valid map. The lower limit named for steam and
    // plSpd is 0, yet 0 itself is refused; course stops at 359.9 because north is 0.
    F g = f;
    g[c.key] = c.value;
    r = render("noon", g, h);
    EXPECT_TRUE(has(r.errors, c.key, c.code, c.args)) << c.key;
  }
  F g = f;
  g["spd"] = "41";
  r = render("noon", g, h);
  EXPECT_TRUE(contains(r.text, "AVERAGE SPEED    : 14.77 KN"));  // the computed one instead
  g["spd"] = "31";
  EXPECT_TRUE(has(render("noon", g, h).warnings, "spd", "fast"));

  // 90 NM in 2 h: 45 kn, too fast for an ETA speed, so no ETA is computed.
  const std::vector<Report> close = {stored("q", "noon", "2025-03-05T02:00:00Z",
                                            {{"latD", "10"},
                                             {"latH", "N"},
                                             {"lonD", "104"},
                                             {"lonM", "28.6"},
                                             {"lonH", "E"},
                                             {"dtg", "2000"},
                                             {"rob_hfo", "520"}})};
  r = render("noon", f, close);
  EXPECT_EQ(r.computed["spd"], "45.01");
  EXPECT_TRUE(has(r.warnings, "spd", "fast"));
  // The earlier report had 2000 NM to go, so distance is left and it is the speed that stops the
  // ETA.
  EXPECT_FALSE(r.computed.contains("eta"));
  EXPECT_FALSE(r.eta);

  // The first report ever: nothing computed, ROB still required.
  f.erase("rob_hfo");
  r = render("noon", f);
  EXPECT_TRUE(r.computed.empty() && r.hints.empty() && !r.prev);
  EXPECT_TRUE(has(r.errors, "rob_hfo", "robreq"));
}

// 1200 NM at 12 kn take 100 h, which is 4 days and 4 hours: from 1 March 06:00 to 5 March 10:00.
TEST(NoonReport, EtaFromDistanceToGo) {
  F f = noonAt("2025-03-01", "06:00", "0", "10");
  f["dtg"] = "1200";
  f["plSpd"] = "12";
  RenderResult r = render("noon", f);
  ASSERT_TRUE(r.eta);
  EXPECT_EQ(formatRFC3339(*r.eta), "2025-03-05T10:00:00Z");
  EXPECT_EQ(r.computed["etaDate"], "2025-03-05");
  EXPECT_EQ(r.computed["etaTime"], "10:00");
  EXPECT_TRUE(contains(r.text, "SPEED FOR ETA    : 12.0 KN"));
  // A typed ETA takes the place of the computed one, and the line with the speed behind the
  // computed one goes. Lying before the report, it is warned about, not refused.
  f["etaDate"] = "2025-02-28";
  f["etaTime"] = "09:00";
  r = render("noon", f);
  EXPECT_TRUE(has(r.warnings, "etaDate", "etapast"));
  EXPECT_FALSE(contains(r.text, "SPEED FOR ETA"));
  f["etaTime"] = "9";
  r = render("noon", f);
  EXPECT_TRUE(has(r.errors, "etaDate", "datetime"));
  EXPECT_EQ(formatRFC3339(*r.eta), "2025-03-05T10:00:00Z");  // the computed one still
}

// Consumption is the previous ROB plus bunkers since, less the new ROB: 520 + 30 - 500 = 50.0.
// With 590 it is -40.0 and warns. With 550.04 it is -0.04, which must print as 0.0 without a sign
// and give no warning.
TEST(RobTable, ConsumptionBunkersAndFuelLines) {
  const std::vector<Report> h = {
      stored("b", "bunker", "2025-03-04T12:00:00Z", {{"grade", "HFO"}, {"qty", "30"}}),
      stored("p", "noon", "2025-03-04T00:00:00Z", {{"rob_hfo", "520"}, {"rob_lo", "4000"}})};
  struct Case {
    const char *rob, *cons;
    bool negcons;
  };
  for (const Case& c :
       {Case{"500", "50.0", false}, Case{"590", "-40.0", true}, Case{"550.04", "0.0", false}}) {
    F f = noonAt("2025-03-05", "00:00", "0", "10");
    f["rob_hfo"] = c.rob;
    RenderResult r = render("noon", f, h);
    EXPECT_EQ(r.computed["cons_hfo"], c.cons) << c.rob;
    EXPECT_EQ(has(r.warnings, "cons_hfo", "negcons"), c.negcons) << c.rob;
    EXPECT_EQ(r.hints["rob_hfo"], "520.0");
    EXPECT_EQ(r.hints["bunk_hfo"], "30.0");
    EXPECT_EQ(r.hints["rob_lo"], "4,000");
  }
  F f = noonAt("2025-03-05", "00:00", "0", "10");
  // The typed 20 replaces the computed 50 in the table and in the CO2: with the IMO factors, 20 x
  // 3.114 + 2 x 3.206 = 68.7. The comma in 2,0 is a decimal comma.
  f["cons_hfo"] = "20";
  f["cons_mgo"] = "2,0";
  f["consBy"] = " me 24.1   ae 3.2 ";
  f["rob_lo"] = "1000000";
  RenderResult r = render("noon", f, h);
  EXPECT_EQ(r.computed["cons_hfo"], "50.0");  // still returned beside the typed one
  EXPECT_EQ(r.computed["co2"], "68.7");
  EXPECT_TRUE(has(r.errors, "rob_lo", "range", {"0", "999,999"}));
  EXPECT_TRUE(contains(r.text, "CONS BY CONSUMER : ME 24.1 AE 3.2\n"));
  EXPECT_TRUE(contains(r.text, "CO2 SINCE LAST   : 68.7 MT (EST., IMO CF)\n"));
  EXPECT_TRUE(contains(r.text, "CONS SINCE LAST      20.0       -   2.0"));

  f = noonAt("2025-03-05", "00:00", "0", "10");
  f["rob_lng"] = "5";
  r = render("noon", f);
  EXPECT_TRUE(contains(r.text, "LNG"));
}

// A bad value drops its own part of the line and leaves the rest: windBf 5.5 is an error, but the
// direction is still printed. The heading is absent when no weather is given.
TEST(WeatherBlock, WindSeaSwell) {
  struct Case {
    F f;
    std::vector<std::string> lines;
    const char* errKey;
  };
  for (const Case& c : std::vector<Case>{
           {{{"windDir", "sw"}, {"windBf", "6"}},
            {"WIND             : SW / BF 6 (STRONG BREEZE)"},
            ""},
           {{{"windDir", "NE"}, {"windBf", "5.5"}}, {"WIND             : NE"}, "windBf"},
           {{{"sea", "4"}}, {"WEATHER\nSEA STATE        : 4 - MODERATE"}, ""},
           {{{"swellDir", "nw"}, {"swellH", "25"}}, {"SWELL            : NW\n"}, "swellH"},
           {{{"swellH", "2.5"}}, {"SWELL            : 2.5 M"}, ""}}) {
    F f = noonAt("2025-03-05", "00:00", "0", "10");
    // merge takes the nodes out of its argument, and c is const, so a copy is handed over. Keys
    // already in f would win; the weather keys are not among them.
    f.merge(F(c.f));
    const RenderResult r = render("noon", f);
    for (const std::string& l : c.lines) EXPECT_TRUE(contains(r.text, l)) << r.text;
    EXPECT_EQ(r.errors.size(), *c.errKey ? 1u : 0u);
  }
  const RenderResult r = render("noon", noonAt("2025-03-05", "00:00", "0", "10"));
  EXPECT_FALSE(contains(r.text, "WEATHER"));
  F f = noonAt("2025-03-05", "00:00", "0", "10");
  f["windBf"] = "13";
  EXPECT_TRUE(has(render("noon", f).errors, "windBf", "range", {"0", "12"}));
}

TEST(PortReports, ArrivalDepartureAnchorage) {
  F a = {{"port", "Rotterdam"}, {"date", "2025-03-05"},
         {"time", "1000"},      {"anchDate", "2025-03-05"},
         {"anchTime", "0900"},  {"anchorage", "outer anchorage"},
         {"rob_hfo", "1"}};
  RenderResult r = render("arrival", a);
  EXPECT_TRUE(has(r.errors, "anchDate", "order"));
  EXPECT_TRUE(contains(r.text, "ANCHORED         : 05 MAR 2025 0900 LT - OUTER ANCHORAGE"));
  // Without an arrival time the anchoring has nothing to contradict and its error goes. pobDate at
  // 0800 is then held against the anchoring at 0900 and fails.
  a.erase("date");
  a.erase("time");
  a["pobDate"] = "2025-03-05", a["pobTime"] = "0800";
  r = render("arrival", a);
  EXPECT_TRUE(has(r.errors, "pobDate", "order"));
  EXPECT_FALSE(has(r.errors, "anchDate", "order"));

  F d = {{"port", "Santos"},     {"llDate", "2025-03-01"}, {"llTime", "07:00"},
         {"date", "2025-03-01"}, {"time", "06:00"},        {"tz", "0"},
         {"rob_hfo", "1"}};
  EXPECT_TRUE(has(render("departure", d).errors, "date", "order"));
  d.erase("llDate");
  d.erase("llTime");
  d["dtg"] = "1200", d["plSpd"] = "12", d["cargo"] = "wheat", d["cargoQty"] = "25000";
  d["nextPort"] = "Rotterdam";
  r = render("departure", d);
  for (auto& e : r.errors) ADD_FAILURE() << e.f << " " << e.c;
  EXPECT_TRUE(contains(r.text, "ETA (LT)         : 05 MAR 2025 1000 LT (UTC)"));
  EXPECT_TRUE(contains(r.text, "SPEED FOR ETA    : 12.0 KN"));
  EXPECT_TRUE(contains(r.text, "CARGO ON BOARD   : 25,000 MT WHEAT"));
  // The lower limit for plSpd is 0.1 here; below it the speed is refused and no ETA follows from
  // the distance.
  d["plSpd"] = "0.05";
  r = render("departure", d);
  EXPECT_TRUE(has(r.errors, "plSpd", "range", {"0.1", "40"}));
  EXPECT_FALSE(r.eta);

  F n = {{"port", "Santos"},         {"date", "2025-03-04"}, {"time", "1400"},
         {"anchDate", "2025-03-03"}, {"anchTime", "0830"},   {"anchor", "port 7 shackles"},
         {"anchorage", "outer"},     {"rob_hfo", "1"},       {"status", "Drifting"}};
  // status is matched exactly: Drifting with a capital still gives the anchorage report. From 3
  // March 0830 to 4 March 1400 is 29 h 30 min, printed as 1 D 05 H 30 MIN.
  r = render("anchor", n);
  // The streamed text is evaluated only when the check fails, so errors[0] is read only when there
  // is an error.
  EXPECT_TRUE(r.errors.empty()) << testing::PrintToString(r.errors.size()) << r.errors[0].f
                                << r.errors[0].c;
  EXPECT_TRUE(contains(r.text, "TIME AT ANCHOR   : 1 D 05 H 30 MIN"));
  EXPECT_TRUE(contains(r.text, "ANCHOR           : PORT 7 SHACKLES"));
  EXPECT_TRUE(contains(r.text, "ANCHORAGE REPORT"));
  n["status"] = "drifting";
  r = render("anchor", n);
  EXPECT_TRUE(contains(r.text, "MV OCEAN STAR - DRIFTING REPORT\n"));
  EXPECT_TRUE(contains(r.text, "AREA             : OUTER"));
  EXPECT_TRUE(contains(r.text, "DRIFTING SINCE   : 03 MAR 2025 0830 LT / 0830 UTC"));
  EXPECT_TRUE(contains(r.text, "TIME DRIFTING    : 1 D 05 H 30 MIN"));
  // The blanks are the key's padding, so the search would find an ANCHOR line but not a word such
  // as ANCHORAGE.
  EXPECT_FALSE(contains(r.text, "ANCHOR      "));
  EXPECT_EQ(r.subject, "MV OCEAN STAR / Drifting Report / SANTOS / 04 MAR 2025");
  n["anchDate"] = "2025-03-05";
  EXPECT_TRUE(has(render("anchor", n).errors, "anchDate", "order"));
}

TEST(Letters, NoticeOfReadinessAndEtaNotice) {
  F n = {{"op", "Load"}, {"port", "Santos"},      {"date", "2025-03-05"}, {"time", "1430"},
         {"tz", "480"},  {"cargo", "bulk wheat"}, {"cargoQty", "12500"},  {"cpDate", "2025-03-01"}};
  RenderResult r = render("nor", n);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(contains(flat(r.text), "ready to discharge her cargo of 12,500 MT BULK WHEAT"));
  EXPECT_TRUE(contains(flat(r.text), "arrived at SANTOS on ______ and"));
  EXPECT_TRUE(contains(flat(r.text), "Party dated 01 MAR 2025."));
  EXPECT_TRUE(contains(flat(r.text), "tendered on 05 MAR 2025 at 1430 hrs LT (UTC+8)."));
  EXPECT_EQ(r.subject, "MV OCEAN STAR / Notice of Readiness / SANTOS");
  n["cpDate"] = "1.3.2025";
  n["arrDate"] = "2025-03-05", n["arrTime"] = "15:00";
  r = render("nor", n);
  EXPECT_TRUE(has(r.errors, "cpDate", "date"));
  EXPECT_TRUE(has(r.errors, "date", "order"));
  // The stop directly after Party shows that the date clause was dropped; the blank is the line
  // end that flat replaced.
  EXPECT_TRUE(contains(flat(r.text), "Charter Party. "));

  // The clock must be fixed because the notice measures from it: the ETA at 09:00 lies 3 h before
  // 12:00, hence the warning and -3.0, and the report's own time is now.
  setClock(utc("2025-03-05T12:00:00Z"));
  F e = {{"hours", "36"}, {"port", "Santos"}, {"etaDate", "2025-03-05"}, {"etaTime", "09:00"},
         {"tz", "0"},     {"reqAgency", "1"}, {"cargoQty", "5"}};
  r = render("eta", e);
  EXPECT_TRUE(contains(flat(r.text), "This is our 72 hrs ETA notice."));
  EXPECT_TRUE(has(r.warnings, "etaDate", "etapast"));
  EXPECT_EQ(r.computed["hoursLeft"], "-3.0");
  EXPECT_TRUE(
      contains(flat(r.text), "Please advise any pre-arrival requirements and documents needed."));
  EXPECT_FALSE(contains(flat(r.text), "CARGO ON BOARD"));
  EXPECT_EQ(r.subject, "MV OCEAN STAR / ETA SANTOS / 72 hrs notice");
  EXPECT_EQ(formatRFC3339(r.when), "2025-03-05T12:00:00Z");
  e["revised"] = "1", e["prevEta"] = "2025-03-04 18:00";
  r = render("eta", e);
  EXPECT_TRUE(contains(flat(r.text), "Previously advised ETA: 04 MAR 2025 at 1800 hrs LT. "));
  EXPECT_TRUE(
      contains(flat(r.text), "has been revised to 05 MAR 2025 at 0900 hrs LT (05 MAR 2025 0900"));
  setClock(Time{});
}

// Without a history there is no ROB to start from, so the ROB BEFORE line and prev are absent. The
// grade may be in capitals and the density may have a decimal comma.
TEST(BunkerReport, LinesRobBeforeAndAfter) {
  const F b = {{"port", "Singapore"}, {"date", "2025-03-05"}, {"time", "10:00"},
               {"tz", "480"},         {"grade", "VLSFO"},     {"qty", "500"},
               {"bdn", "sg-123"},     {"density", "0,987"}};
  RenderResult r = render("bunker", b);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(contains(r.text, "QUANTITY         : 500.000 MT\n"));
  EXPECT_TRUE(contains(r.text, "BDN NO.          : SG-123\n"));
  EXPECT_TRUE(contains(r.text, "DENSITY @15C     : 0.9870 KG/L\n"));
  EXPECT_TRUE(r.subject.ends_with("/ Bunker Report / SINGAPORE / 05 MAR 2025"));
  EXPECT_FALSE(contains(r.text, "ROB BEFORE") || r.prev);

  // 10:00 at +8 is 02:00 UTC, the time of "same", so its 7 is left out: 450.3 + 200 = 650.3, and
  // 500 more make 1,150.3. prev is the noon report, though a bunker report is newer, as the base
  // must carry an ROB.
  const std::vector<Report> h = {
      stored("same", "bunker", "2025-03-05T02:00:00Z", {{"grade", "vlsfo"}, {"qty", "7"}}),
      stored("b", "bunker", "2025-03-04T12:00:00Z", {{"grade", "vlsfo"}, {"qty", "200"}}),
      stored("p", "noon", "2025-03-04T04:00:00Z", {{"rob_vlsfo", "450.3"}})};
  r = render("bunker", b, h);
  EXPECT_EQ(r.computed["robBefore"], "650.3");  // the copy at the same time not counted
  EXPECT_EQ(r.computed["robAfter"], "1,150.3");
  ASSERT_TRUE(r.prev);
  EXPECT_EQ(r.prev->id, "p");
  for (auto [typed, mismatch] :
       std::vector<std::pair<const char*, bool>>{{"1151.0", true}, {"1150.7", false}}) {
    F t = b;
    t["robAfter"] = typed;
    EXPECT_EQ(has(render("bunker", t, h).warnings, "robAfter", "mismatch"), mismatch) << typed;
  }
  for (const char* g : {"fw", "diesel", ""}) {
    F t = b;
    t["grade"] = g;
    EXPECT_TRUE(has(render("bunker", t).errors, "grade", "req")) << g;
  }
  F t = b;
  t["qty"] = "0";
  t["density"] = "1.3";
  r = render("bunker", t);
  EXPECT_TRUE(has(r.errors, "qty", "range", {"0.001", "100,000"}));
  EXPECT_TRUE(has(r.errors, "density", "range", {"0.6", "1.2"}));
}

// A history with the shapes the look-ups meet: equal times, repeated ids, every kind, bunker
// quantities that sum differently in another order, blank and broken times. Newest first.
std::vector<Report> mixedHistory(int n, uint64_t seed) {
  static const char* const kKinds[] = {"noon", "noon",   "noon",      "arrival", "departure",
                                       "anchor", "bunker", "eta", "nor"};
  // Near 1e16 neighbouring doubles are 2 apart, so 0.1 + 1e16 - 1e16 gives 0 while 1e16 - 1e16 +
  // 0.1 gives 0.1. An index that sums in another order than the walk therefore shows up. The last
  // entry is not a number.
  static const char* const kQty[] = {"0.1", "0.2", "0.3", "1e16", "-1e16", "2.5", "x"};
  std::mt19937_64 rng(seed);
  // The generator's output is fixed by the C++ standard, that of the library's distributions is
  // not, so a plain remainder makes a seed yield the same history with every library.
  auto pick = [&rng](size_t k) { return size_t(rng() % k); };
  std::vector<Report> h;
  Time t = utc("2025-06-01T12:00:00Z");
  for (int i = 0; i < n; ++i) {
    // One draw in three leaves t as it was, which makes equal times; the others go back 1 to 30
    // hours.
    if (pick(3) != 0) t = t.add(-std::chrono::hours(1 + pick(30)));
    const std::string kind = kKinds[pick(std::size(kKinds))];
    const Civil c = t.civil();
    F f = noonAt(fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day).c_str(),
                 fmt::format("{:02}:{:02}", c.hour, c.minute).c_str(), "0",
                 std::to_string(100 + pick(20)).c_str());
    f["rob_hfo"] = std::to_string(400 + pick(200));
    f["rob_vlsfo"] = std::to_string(100 + pick(50));
    if (kind == "bunker") {
      f["grade"] = pick(2) ? "HFO" : "vlsfo";
      f["qty"] = kQty[pick(std::size(kQty))];
    }
    if (pick(15) == 0) f.erase("date");
    // One id in four is built from half the position, so entry 10 may be r5 again. About one
    // report in 25 has an empty time, which breaks the newest-first order.
    h.push_back({.id = "r" + std::to_string(pick(4) == 0 ? i / 2 : i),
                 .type = kind,
                 .when = pick(25) == 0 ? Time{} : t,
                 .fields = std::move(f)});
  }
  return h;
}

TEST(HistoryIndex, AnswersAsTheWalkOverTheList) {
  for (uint64_t seed : {1, 2, 3}) {
    const std::vector<Report> h = mixedHistory(400, seed);
    const HistoryIndex idx(h);
    // Each report's own time and the second after it are asked for, so both sides of every limit
    // are met, beside an empty time and times beyond either end of the history.
    std::vector<Time> times = {Time{}, utc("2030-01-01T00:00:00Z"), utc("2000-01-01T00:00:00Z")};
    for (const Report& r : h) {
      times.push_back(r.when);
      times.push_back(r.when.add(std::chrono::seconds(1)));
    }
    for (size_t i = 0; i < times.size(); ++i) {
      const Time& t = times[i];
      const Report& r = h[i % h.size()];
      // The look-ups return pointers, so the answers must be the same element of h and not merely
      // an equal one.
      for (const std::string& skip : {std::string(), r.id, std::string("nope")})
        ASSERT_EQ(idx.prevWithROB(t, skip), prevWithROB(h, t, skip))
            << seed << " " << formatRFC3339(t) << " " << skip;
      // The factor spreads from over the list of times, so it falls before, on and after t, and
      // reversed intervals are compared too. The sums are compared without a tolerance.
      const Time& from = times[(i * 7) % times.size()];
      ASSERT_EQ(idx.bunkeredBetween(from, t), bunkeredBetween(h, from, t)) << seed;
    }
    EXPECT_EQ(idx.latestOf({"noon", "departure", "arrival"}),
              latestOf(h, {"noon", "departure", "arrival"}));
    EXPECT_EQ(idx.latestOf({"anchor"}), latestOf(h, {"anchor"}));
    EXPECT_EQ(idx.latestOf({"eta", "noon"}), latestOf(h, {"eta", "noon"}));
    EXPECT_EQ(idx.latestOf({"nothing"}), nullptr);
  }
  const std::vector<Report> none;
  EXPECT_EQ(HistoryIndex(none).prevWithROB(Time{}, ""), nullptr);
  EXPECT_EQ(HistoryIndex(none).latestOf({"noon"}), nullptr);
}

TEST(HistoryIndex, RenderingsAsAgainstTheList) {
  setClock(utc("2025-06-02T00:00:00Z"));
  const std::vector<Report> h = mixedHistory(300, 9);
  const HistoryIndex idx(h);
  Profile p = ship();
  p.tz = 480;
  int compared = 0;
  for (const Report& r : h) {
    if (r.type == "eta" || r.type == "nor") continue;
    // Each report is rendered against the list that holds it, so its id is passed to be skipped.
    // Comparing the JSON covers every part of the result that is written there.
    const std::string a = Json(RenderReport(r.type, r.fields, p, h, r.id, &idx)).dump();
    ASSERT_EQ(a, Json(RenderReport(r.type, r.fields, p, h, r.id)).dump()) << r.id;
    ++compared;
  }
  // Keeps the loop from passing by skipping nearly everything: seven of the nine entries in kKinds
  // are kept, about 233 of 300 reports.
  EXPECT_GT(compared, 200);
  setClock(Time{});
}

TEST(Recipients, DefaultsByKindAndGroupsResolved) {
  const Profile p = ship();
  using V = std::vector<std::string>;
  Recipients r = defaultRecipients(p, "noon", "Rotterdam");
  EXPECT_EQ(r.to, (V{"co1", "co2", "chr"}));
  EXPECT_EQ(r.cc, V{"tech"});
  r = defaultRecipients(p, "nor", "Santos");
  EXPECT_EQ(r.to, V{"chr"});
  EXPECT_EQ(r.cc, (V{"co1", "co2"}));
  // ship has no agent for Santos, and agt-x without a port does not stand in, so to is empty.
  r = defaultRecipients(p, "eta", "Santos");
  EXPECT_TRUE(r.to.empty());
  EXPECT_EQ(r.cc, (V{"chr", "co1", "co2"}));
  // The port is found inside a longer text in another letter case, and the first of the two
  // Rotterdam agents is taken.
  EXPECT_EQ(defaultRecipients(p, "eta", " ROTTERDAM EUROPOORT").to, V{"agt-rtm"});
  EXPECT_EQ(defaultRecipients(p, "departure", "Rotterdam").to, (V{"co1", "co2", "chr", "agt-rtm"}));
  r = defaultRecipients(p, "bunker", "Rotterdam");
  EXPECT_EQ(r.to, (V{"tech", "co1", "co2"}));
  EXPECT_TRUE(r.cc.empty());
  EXPECT_EQ(render("noon", {{"to", "Rotterdam"}}).to, (V{"co1", "co2", "chr"}));

  // The address typed with a name comes before co2, so its spelling in capitals is the one kept.
  // The display name is stripped, and nope, which is no group id, is dropped.
  EXPECT_EQ(resolveGroups(p, {"co1", "nope", "Hseq <HSEQ@co.example>", "co2", "x@y.example"}),
            (V{"ops@co.example", "HSEQ@co.example", "x@y.example"}));
}

}  // namespace
}  // namespace brinmar
