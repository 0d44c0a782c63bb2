#include <gtest/gtest.h>

#include "core/test_app.h"
#include "crew/crew.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "reports/report.h"
#include "safety/rest.h"
#include "safety/safety.h"
#include "voyage/voyage.h"

namespace brinmar {
namespace {

const std::string kDayWork = "SN 08:00-12:00, 13:00-17:00";

RestStore store(std::initializer_list<std::pair<std::string, std::string>> days) {
  RestStore s;
  s.normalize();
  for (const auto& [date, work] : days) {
    const auto c = restParseWork(work);
    EXPECT_TRUE(c) << work;
    EXPECT_TRUE(s.setDay("c1", date, {.c = *c}));
  }
  return s;
}

RestStore dayWork(std::string_view from, std::string_view to) {
  RestStore s = store({});
  for (const std::string& d : dateSeq(std::string(from), std::string(to)))
    EXPECT_TRUE(s.setDay("c1", d, {.c = *restParseWork(kDayWork), .n = "note"}));
  return s;
}

TEST(RestFix, ProposesTheFirstPassingCorrection) {
  // One day of 16 h of work: no shift or move lowers the day's work; the block is trimmed.
  RestStore s = dayWork("2025-03-01", "2025-03-10");
  ASSERT_TRUE(
      s.setDay("c1", "2025-03-05", {.c = *restParseWork("SN 06:00-22:00"), .x = "", .n = "long"}));
  const auto trim = s.restFix("c1", "2025-03-05", "2025-03-20");
  ASSERT_TRUE(trim);
  EXPECT_EQ(Json(*trim), Json::parse(R"({"date":"2025-03-05","for":"2025-03-05","kind":"trim",
    "a":12,"b":44,"to":40,"n":4,"c":")" +
                                     *restParseWork("SN 06:00-20:00") + R"("})"));
  // The trim is the 138th check: 44 shifts and 93 moves fail before it (day, day after, day
  // before). One check fewer and the search ends with none.
  EXPECT_EQ(s.restFix("c1", "2025-03-05", "2025-03-20", 138)->Kind, "trim");
  const auto capped = s.restFix("c1", "2025-03-05", "2025-03-20", 137);
  EXPECT_EQ(capped->Kind, "none");
  EXPECT_EQ(capped->Need, 2);

  // A "long" breach: only the aligned day window misses a 6-hour period. Moving the last hour
  // one half hour earlier lets the day end in rest, joined to the unrecorded day after. With the
  // clocks advanced at 22:00 (a retard at 01:00 keeps 48 real half hours) the lost half hours
  // 22:00-23:00 are passed over.
  RestStore lost = store({{"2025-03-05", "00:00-01:00, 06:00-12:00, 17:00-18:00, 23:00-24:00"}});
  const auto shift = lost.restFix("c1", "2025-03-05", "2025-03-20");
  ASSERT_TRUE(shift);
  EXPECT_EQ(shift->Kind, "shift");
  EXPECT_EQ(shift->To, 45);
  ASSERT_TRUE(lost.setClock("2025-03-05", {{.min = -60, .at = 2}, {.min = 60, .at = 44}}));
  const auto around = lost.restFix("c1", "2025-03-05", "2025-03-20");
  ASSERT_TRUE(around);
  EXPECT_EQ(around->Kind, "shift");
  EXPECT_EQ(std::vector<int>({around->A, around->B, around->To, around->N}),
            std::vector<int>({46, 48, 42, 2}));
  EXPECT_EQ(around->C.substr(42, 6), "110000");

  // A 15-hour run under rules asking 8 h in 24: shifts keep the run whole; the last hour moves
  // away from the block, not to the cell just after it (p = b), but one further.
  RestStore gap = store({{"2025-03-05", "SN 04:00-19:00"}});
  gap.rules.min24 = 8;
  gap.rules.preset = "custom";
  const auto move = gap.restFix("c1", "2025-03-05", "2025-03-20");
  ASSERT_TRUE(move);
  EXPECT_EQ(move->Kind, "move");
  EXPECT_EQ(std::vector<int>({move->A, move->B, move->To, move->N}),
            std::vector<int>({36, 38, 39, 2}));
  EXPECT_EQ(move->C, *restParseWork("SN 04:00-18:00, 19:30-20:30"));
}

TEST(RestFix, CorrectsTheNeighbourWhenTheDayCannotMove) {
  // The day's one block holds a drill, so it stays; the breach of 08:00 to 08:00 is cured by
  // the next day's early work starting five hours later, when what is still short is the drill's
  // hour alone (excused).
  RestStore s =
      store({{"2025-03-05", "SN 10:00-21:00, DR 21:00-22:00"}, {"2025-03-06", "SN 02:00-08:00"}});
  const auto fix = s.restFix("c1", "2025-03-05", "2025-03-20");
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->Date, "2025-03-06");
  EXPECT_EQ(fix->For, "2025-03-05");
  EXPECT_EQ(fix->Kind, "shift");
  EXPECT_EQ(std::vector<int>({fix->A, fix->B, fix->To, fix->N}), std::vector<int>({4, 16, 14, 12}));
  EXPECT_EQ(fix->C, *restParseWork("SN 07:00-13:00"));
}

TEST(RestFix, GivesNothingOrNoneWhereNothingMayMove) {
  // Excused breaches only: no proposal.
  RestStore drill = dayWork("2025-03-01", "2025-03-07");
  ASSERT_TRUE(drill.setDay("c1", "2025-03-08",
                           {.c = *restParseWork("DR 02:00-04:00, SN 08:00-12:00, 13:00-22:00")}));
  EXPECT_FALSE(drill.restFix("c1", "2025-03-08", "2025-03-20"));
  EXPECT_FALSE(drill.restFix("c1", "2025-03-09", "2025-03-20"));  // no record
  EXPECT_FALSE(drill.restFix("c1", "2025-03-03", "2025-03-20"));  // no breach
  drill.rules.excuseDrills = false;
  EXPECT_TRUE(drill.restFix("c1", "2025-03-08", "2025-03-20"));

  // Unexcused drills never move, and a block of one half hour is only shifted: cutting it
  // would clear the day, but neither move nor trim may take a whole block.
  RestStore one = store({{"2025-03-05", "DR 00:00-14:00, WK 18:00-18:30"}});
  one.rules.excuseDrills = false;
  const auto none = one.restFix("c1", "2025-03-05", "2025-03-20");
  ASSERT_TRUE(none);
  EXPECT_EQ(Json(*none), Json::parse(R"({"date":"2025-03-05","for":"2025-03-05","kind":"none",
    "a":0,"b":0,"to":0,"n":0,"need":0.5})"));

  // Only drills divide the rest into periods under 6 h: a "long" breach, nothing to move.
  RestStore drills =
      store({{"2025-03-05", "DR 00:00-00:30, 05:30-06:00, 11:30-12:00, 17:30-18:00, 23:30-24:00"}});
  drills.rules.excuseDrills = false;
  const auto noNeed = drills.restFix("c1", "2025-03-05", "2025-03-20");
  ASSERT_TRUE(noNeed);
  EXPECT_EQ(jsonText(Json(*noNeed)),
            R"({"date":"2025-03-05","for":"2025-03-05","kind":"none","a":0,"b":0,"to":0,"n":0})");
}

TEST(RestStore, OverlayLaysADraftOverOneSeafarer) {
  RestStore s = dayWork("2025-03-01", "2025-03-03");
  ASSERT_TRUE(s.setDay("c2", "2025-03-01", {.c = std::string(48, 'w')}));
  const std::string before = jsonText(Json(s));
  const RestDraft draft = {{"2025-03-02", RestDay{.c = std::string(48, '1')}},
                           {"2025-03-03", std::nullopt}};
  const RestStore ov = s.overlay("c1", draft);
  EXPECT_EQ(jsonText(Json(s)), before);
  const RestDays* mine = ov.daysOf("c1");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->size(), 2u);
  EXPECT_EQ(mine->at("2025-03-02").c, std::string(48, '1'));
  EXPECT_EQ(ov.daysOf("c2"), s.daysOf("c2"));  // read from the store, not copied
  EXPECT_EQ(ov.restEvaluate("c1", "2025-03-01", "2025-03-03", "2025-03-05").Missing,
            std::vector<std::string>({"2025-03-03"}));
  EXPECT_TRUE(s.restEvaluate("c1", "2025-03-01", "2025-03-03", "2025-03-05").Missing.empty());
  // An overlay of an overlay keeps both drafts.
  const RestStore ov2 = ov.overlay("c2", {{"2025-03-02", RestDay{.c = std::string(48, '0')}}});
  EXPECT_EQ(ov2.daysOf("c1")->size(), 2u);
  EXPECT_EQ(ov2.daysOf("c2")->size(), 2u);
}

}  // namespace
}  // namespace brinmar

namespace brinmar {
namespace {

class RestProposals : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    crewOf(*a).crew = {{.id = "ck", .family = "Cook", .given = "C", .rank = "Cook"},
                       {.id = "co", .family = "Mate", .given = "C", .rank = "Chief Officer"},
                       {.id = "ce", .family = "Eng", .given = "C", .rank = "Chief Engineer"},
                       {.id = "3e", .family = "Eng", .given = "T", .rank = "3rd Engineer"}};
  }
  RestStore& rest() { return restOf(*a); }
  // The proposals of one seafarer over May 2026 as "id a-b".
  std::vector<std::string> ids(const std::string& crew, const std::string& rank) {
    std::vector<std::string> out;
    for (const RestProposal& p : restProposals(*a, crew, rank, 0, monthDates("2026-05")))
      out.push_back(p.id + " " + std::to_string(p.a) + "-" + std::to_string(p.b));
    return out;
  }
  void sofFile(const std::string& text) {
    ASSERT_TRUE(writeSync((dir.path() / "data" / "sof.json").string(), text));
    loadNav(*a);
  }
};

TEST_F(RestProposals, DrillsTheSeafarerAttended) {
  DrillStore& d = safetyOf(*a).drills;
  d.recs = {{.id = "r2", .type = "fire", .date = "2026-05-04", .time = "10:00", .min = 30,
             .att = {"ck"}},
            {.id = "r1", .type = "abandon", .date = "2026-05-02", .time = "09:00", .min = 60,
             .att = {"ck"}},
            {.id = "r0", .type = "own", .date = "2026-05-02", .time = "06:00", .min = 30,
             .att = {"ck"}},
            {.id = "r9", .type = "fire", .date = "2026-05-03", .time = "10:00", .min = 30,
             .att = {"co"}},                                                         // not him
            {.id = "r8", .type = "fire", .date = "2026-05-03", .time = "", .att = {"ck"}},  // no time
            {.id = "r7", .type = "fire", .date = "2026-04-30", .time = "10:00", .min = 30,
             .att = {"ck"}}};  // before the month
  const auto props = restProposals(*a, "ck", "Cook", 0, monthDates("2026-05"));
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(Json(props[2]), Json::parse(R"({"id":"drill:r2:ck","date":"2026-05-04","a":20,"b":21,
    "code":"2","src":"drill","op":"fire","what":"Fire drill, 10:00",
    "ru":")" + d.typeOf("fire")->ru + R"(","base":")" + *restParseWork("SN 05:30-09:00, "
    "10:30-13:30, 16:00-18:30") + R"("})"));
  EXPECT_EQ(props[0].id, "drill:r0:ck");  // by date, then a
  EXPECT_EQ(props[0].what, "own, 06:00");
  EXPECT_FALSE(Json(props[0]).contains("ru"));
  EXPECT_EQ(props[1].id, "drill:r1:ck");

  // Recorded as drill over the whole span: none; other work over part of it still proposes.
  std::string c(48, '0');
  c[20] = '2';
  ASSERT_TRUE(rest().setDay("ck", "2026-05-04", {.c = c}));
  c = std::string(48, '0');
  c[18] = '2';
  c[19] = '1';
  ASSERT_TRUE(rest().setDay("ck", "2026-05-02", {.c = c}));
  EXPECT_EQ(ids("ck", "Cook"), (std::vector<std::string>{"drill:r0:ck 12-13", "drill:r1:ck 18-20"}));
  EXPECT_FALSE(Json(restProposals(*a, "ck", "Cook", 0, monthDates("2026-05"))[1]).contains("base"));

  rest().dismissed["drill:r0:ck"] = "2026-05-03";
  rest().people["ck"].on = "2026-05-03";
  EXPECT_TRUE(ids("ck", "Cook").empty());
  rest().people["ck"] = {.off = "2026-05-01"};
  EXPECT_TRUE(ids("ck", "Cook").empty());
  EXPECT_TRUE(restProposals(*a, "ck", "Cook", 0, {}).empty());
}

TEST_F(RestProposals, StatementsOfFactsByRole) {
  // Zone +3: the first line at 00:00 local of 05 May, all fast 01:00; pob 5 h before widens the
  // arrival, the second statement's pob 7 h before does not.
  sofFile(R"([{"id":"s1","port":"Novo","tz":180,"events":[
      {"id":"e1","code":"first_line","when":"2026-05-04T21:00:00Z"},
      {"id":"e2","code":"all_fast","when":"2026-05-04T22:00:00Z"},
      {"id":"e3","code":"comm_load","label":"Loading grain","when":"2026-05-05T05:00:00Z"},
      {"id":"e4","code":"other","label":"Hoses","note":"BUNKER barge alongside",
       "when":"2026-05-05T09:00:00Z"},
      {"id":"e5","code":"anch_dropped","when":"2026-05-06T09:00:00Z"},
      {"id":"e6","code":"last_line","when":"2026-05-07T09:00:00Z"},
      {"id":"e7","code":"compl_load","when":""},
      {"id":"e8","code":"other","note":"fresh water","when":"2026-05-05T12:00:00Z"}]},
    {"id":"s2","port":"Pier","tz":0,"events":[
      {"id":"f1","code":"pob","when":"2026-05-10T03:00:00Z"},
      {"id":"f2","code":"first_line","when":"2026-05-10T10:00:00Z"},
      {"id":"f3","code":"pob","when":"2026-05-11T03:00:00Z"},
      {"id":"f4","code":"pob_dep","when":"2026-05-12T10:00:00Z"},
      {"id":"f5","code":"last_line","when":"2026-05-12T10:30:00Z"},
      {"id":"f6","code":"pilot_away","when":"2026-05-12T13:00:00Z"}]},
    {"id":"s3","port":"Widen","tz":0,"events":[
      {"id":"g1","code":"first_line","when":"2026-05-20T10:00:00Z"},
      {"id":"g2","code":"pob","when":"2026-05-20T05:00:00Z"}]},
    "damaged"])");
  const std::vector<SOF> sofs = readSOFs(sofsOf(*a));
  ASSERT_EQ(sofs.size(), 3u);
  EXPECT_TRUE(sofs[0].events[6].when.isZero());
  const auto hm = [](const restWin& w) {
    return formatRFC3339(w.from) + " " + formatRFC3339(w.to) + " " + w.ref + " " + w.what;
  };
  std::vector<std::string> got;
  for (const restWin& w : restSOFWins(sofs[1])) got.push_back(hm(w));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "2026-05-10T09:00:00Z 2026-05-10T11:00:00Z s2:arr Arrival: stand-by and mooring",
                     "2026-05-12T09:30:00Z 2026-05-12T13:00:00Z s2:dep Departure: stand-by and "
                     "unmooring"}));
  EXPECT_EQ(hm(restSOFWins(sofs[2])[0]),
            "2026-05-20T04:30:00Z 2026-05-20T11:00:00Z s3:arr Arrival: stand-by and mooring");

  // The arrival crosses local midnight: two segments with ids by date; the departure from the
  // last line alone is last line - 90 min .. + 30 min. The day template's work covers s2's
  // arrival (09:00-11:00), so that one is not proposed.
  EXPECT_EQ(ids("ce", "Chief Engineer"),
            (std::vector<std::string>{"sof:s1:arr:2026-05-04 46-48", "sof:s1:arr:2026-05-05 0-3",
                                      "sof:s1:e4-ce:2026-05-05 22-25",
                                      "sof:s1:e5:2026-05-06 22-25", "sof:s1:dep:2026-05-07 21-25",
                                      "sof:s2:dep:2026-05-12 19-26",
                                      "sof:s3:arr:2026-05-20 9-22"}));
  EXPECT_EQ(ids("co", "Chief Officer")[2], "sof:s1:e3:2026-05-05 14-17");
  const auto co = restProposals(*a, "co", "Chief Officer", 0, monthDates("2026-05"));
  EXPECT_EQ(co[2].what, "Loading grain");
  EXPECT_EQ(co[2].port, "Novo");
  EXPECT_EQ(co[2].code, "n");
  EXPECT_EQ(ids("3e", "3rd Engineer")[2], "sof:s1:e4:2026-05-05 18-25");
  EXPECT_TRUE(ids("ck", "Cook").empty());

  // Work recorded over the whole segment hides it; one rest cell keeps it.
  std::string c(48, '0');
  std::fill(c.begin() + 9, c.begin() + 22, 'p');
  ASSERT_TRUE(rest().setDay("ce", "2026-05-20", {.c = c}));
  EXPECT_EQ(ids("ce", "Chief Engineer").size(), 6u);
  c[21] = '0';
  ASSERT_TRUE(rest().setDay("ce", "2026-05-20", {.c = c}));
  EXPECT_EQ(ids("ce", "Chief Engineer").size(), 7u);
}

TEST_F(RestProposals, BunkerReports) {
  a->profile.tz = 120;
  Report r{.id = "b1", .type = "bunker"};
  r.fields = {{"date", "2026-05-06"}, {"time", "14:00"}, {"grade", "vlsfo"},
              {"remarks", "Barge commenced 0815 after delay"}, {"port", "Ghent"}};
  Report plain = r;
  plain.id = "b2";
  plain.fields["date"] = "2026-05-07";
  plain.fields["remarks"] = "";
  plain.fields["tz"] = "0";
  Report bad = r;
  bad.id = "b3";
  bad.fields["time"] = "late";
  reportsOf(*a).reports = {r, plain, bad};
  for (const char* c : {"ce", "3e"})  // recorded rest: no template hides a window
    for (const char* d : {"2026-05-06", "2026-05-07"})
      ASSERT_TRUE(rest().setDay(c, d, {.c = std::string(48, '0')}));
  EXPECT_EQ(ids("3e", "3rd Engineer"),
            (std::vector<std::string>{"bunker:b1:2026-05-06 15-29", "bunker:b2:2026-05-07 19-29"}));
  EXPECT_EQ(ids("ce", "Chief Engineer"),
            (std::vector<std::string>{"bunker:b1-s:2026-05-06 15-19", "bunker:b1-e:2026-05-06 26-29",
                                      "bunker:b2-s:2026-05-07 19-22",
                                      "bunker:b2-e:2026-05-07 26-29"}));
  EXPECT_EQ(restProposals(*a, "ce", "CE", 0, {"2026-05-06"})[0].what,
            "Bunkering VLSFO (commencement)");
  EXPECT_TRUE(ids("co", "Chief Officer").empty());
}

TEST_F(RestProposals, PortStaysTurnSeaCodesIntoPortCodes) {
  reportsOf(*a).ports = {{.id = "p1",
                          .tz = 60,
                          .eta = Time::fromCivil(2026, 5, 3, 23, 0),
                          .ata = Time::fromCivil(2026, 5, 4, 5, 0),
                          .atd = Time::fromCivil(2026, 5, 4, 9, 0)},
                         {.id = "p2", .tz = 0, .eta = Time::fromCivil(2026, 5, 6, 12, 0)},  // 24 h
                         {.id = "p3", .tz = 0}};  // no arrival
  const auto days = restTplMonth(*a, "SW 00:00-12:00, SN 12:00-24:00", monthDates("2026-05"));
  ASSERT_TRUE(days);
  // 05:00-09:00 UTC is 06:00-10:00 in the call's zone.
  EXPECT_EQ(days->at("2026-05-04"), std::string(12, 'w') + std::string(8, 'p') +
                                        std::string(4, 'w') + std::string(24, 's'));
  EXPECT_EQ(days->at("2026-05-06"), std::string(24, 'w') + std::string(24, 'n'));
  EXPECT_EQ(days->at("2026-05-07"), std::string(24, 'p') + std::string(24, 's'));
  EXPECT_EQ(days->at("2026-05-05"), std::string(24, 'w') + std::string(24, 's'));
  const auto mask = restPortMask(*a, monthDates("2026-05"));
  EXPECT_EQ(std::vector<std::string>({"2026-05-04", "2026-05-06", "2026-05-07"}),
            [&] {
              std::vector<std::string> k;
              for (const auto& [d, m] : mask) k.push_back(d);
              return k;
            }());
  const auto bad = restTplMonth(*a, "SW 25:00-26:00", monthDates("2026-05"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "rest_range");
}

}  // namespace
}  // namespace brinmar
