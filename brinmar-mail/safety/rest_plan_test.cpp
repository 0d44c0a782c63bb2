#include <gtest/gtest.h>

#include "safety/rest.h"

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
