/*
 * Covers the drill register: filling in kinds, the plan, the rule on missed drills, storing
 * records, marking hours of rest and leaving old records in the file. Most store tests start from
 * a store holding just the built-in kinds, or set `recs` directly so that `put` cannot clean or
 * re-sort them. Dates sit on the edges of a rule, one day or one participant either side. Where
 * `put` stamps times the clock is fixed first. The last store test runs two ways of loading over
 * the same text and requires equal results.
 */
#include "safety/drills.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/clock.h"
#include "safety/rest.h"

namespace brinmar {
namespace {

// normalize has to run because an empty store has no kinds: plan would have no rows to give and
// put would refuse every type as unknown.
DrillStore freshStore() {
  DrillStore s;
  s.normalize();
  return s;
}

// Ids run c1..cn in list order, and the expected `missed` lists follow that order. Member 2 is "G2
// F2", rank AB, which is the form later expected in a record's names.
std::vector<CrewMember> crewOf(int n) {
  std::vector<CrewMember> c;
  for (int i = 1; i <= n; ++i)
    c.push_back({.id = "c" + std::to_string(i),
                 .family = "F" + std::to_string(i),
                 .given = "G" + std::to_string(i),
                 .rank = "AB"});
  return c;
}

// The reference points into `rows`, so the vector must outlive its use; a temporary plan is fine
// only within one expression. A key without a row gives a default row, whose level is "never".
const DrillPlanRow& row(const std::vector<DrillPlanRow>& rows, std::string_view key) {
  for (const DrillPlanRow& r : rows)
    if (r.type.key == key) return r;
  static const DrillPlanRow none;
  return none;
}

TEST(DrillStore, NormalizeAddsMissingBuiltinsAndRepairsMonths) {
  const DrillStore s = freshStore();
  std::vector<std::string> keys, off;
  for (const DrillType& t : s.types) {
    keys.push_back(t.key);
    if (!t.on) off.push_back(t.key);
    EXPECT_TRUE(t.builtin);
  }
  EXPECT_EQ(keys, std::vector<std::string>({"abandon", "fire", "enclosed", "lifeboat", "freefall",
                                            "rescue", "steering", "security", "sopep", "mob"}));
  EXPECT_EQ(off, std::vector<std::string>({"freefall", "mob"}));
  // With no records the member must still be an array, not null.
  EXPECT_TRUE(Json(s)["recs"].is_array());

  // Months 0 and 40 lie just below and well above the range 1..36, "cown" is a user's own kind,
  // and a null `recs` must load without harm.
  DrillStore t;
  from_json(*jsonParse(R"({"types":[{"key":"fire","name":"Fire","months":0,"on":false},
    {"key":"cown","name":"Own","months":40,"on":true}],"recs":null})"),
            t);
  t.normalize();
  // Two kinds were loaded and fire is one of the ten built-in ones, so nine are appended: 2 + 9 =
  // 11.
  ASSERT_EQ(t.types.size(), 11u);
  EXPECT_EQ(t.types[0].key, "fire");
  EXPECT_FALSE(t.types[0].on);  // switched off by the user: stays off
  EXPECT_EQ(t.types[0].months, 1);
  EXPECT_EQ(t.types[1].months, 1);
  EXPECT_EQ(t.types[2].key, "abandon");  // the missing ones are appended
}

TEST(DrillStore, PlanLevelsAndOrder) {
  DrillStore s = freshStore();
  // The second interval shows that the "due" window grows with it: 7 days before a monthly drill,
  // 14 before a two-monthly one.
  for (DrillType& t : s.types)
    if (t.key == "enclosed") t.months = 2;
  // Record "a" falls on the 31st, so one month on is clamped to 2025-02-28. "a0" is older and must
  // change nothing, and "m" is years old, yet its kind is off.
  s.recs = {{.id = "a", .type = "abandon", .date = "2025-01-31", .att = {"c1"}},
            {.id = "a0", .type = "abandon", .date = "2024-12-31"},
            {.id = "e", .type = "enclosed", .date = "2025-01-07"},
            {.id = "m", .type = "mob", .date = "2020-01-01"}};
  const std::vector<CrewMember> crew = crewOf(3);
  struct Case {
    const char* today;
    const char* abandon;
    int days;
  };
  // Days are counted to 2025-02-28: 7 left is the last step into "due", 8 is still "ok", and the
  // day after gives -1.
  const Case cases[] = {
      {"2025-02-21", "due", 7}, {"2025-02-20", "ok", 8}, {"2025-03-01", "overdue", -1}};
  for (const Case& c : cases) {
    const auto rows = s.plan(c.today, crew);
    const DrillPlanRow& a = row(rows, "abandon");
    EXPECT_EQ(a.next, "2025-02-28");
    EXPECT_EQ(a.lastId, "a");
    EXPECT_EQ(a.level, c.abandon) << c.today;
    EXPECT_EQ(a.days, c.days) << c.today;
    EXPECT_EQ(a.missed, std::vector<std::string>({"c2", "c3"}));
  }
  // enclosed, every two months: next 2025-03-07.
  EXPECT_EQ(row(s.plan("2025-02-21", crew), "enclosed").level, "due");  // 14 days
  EXPECT_EQ(row(s.plan("2025-02-20", crew), "enclosed").level, "ok");   // 15 days
  const auto rows = s.plan("2025-03-01", crew);
  EXPECT_EQ(row(rows, "mob").level, "off");
  // A kind never held has no latest record to be absent from, so nobody is listed as missed,
  // rather than the whole crew.
  EXPECT_TRUE(row(rows, "fire").missed.empty());
  std::vector<std::string> order;
  for (const DrillPlanRow& r : rows) order.push_back(r.type.key + ":" + r.level);
  // Levels come in drillRank order, and rows of one level keep the order of the kinds: fire to
  // sopep among "never", freefall before mob among "off".
  EXPECT_EQ(order,
            std::vector<std::string>({"abandon:overdue", "enclosed:due", "fire:never",
                                      "lifeboat:never", "rescue:never", "steering:never",
                                      "security:never", "sopep:never", "freefall:off", "mob:off"}));
}

TEST(DrillStore, Rule25) {
  const std::vector<CrewMember> crew = crewOf(4);
  const auto held = [](std::string type, std::string date, std::vector<std::string> att) {
    return DrillRec{.type = std::move(type), .date = std::move(date), .att = std::move(att)};
  };
  DrillStore s;
  EXPECT_FALSE(s.rule25("2025-03-31", crew).active);  // no records: never active
  // Today 2025-03-31: the cut-off is 2025-02-28, which itself does not miss.
  s.recs = {held("abandon", "2025-02-28", {"c1", "c2", "c3"}),
            held("fire", "2025-03-10", {"c1", "c2", "c3", "c4"}),
            held("abandon", "2025-03-01", {"c4"})};
  Rule25 r = s.rule25("2025-03-31", crew);
  EXPECT_TRUE(r.missed.empty());
  // c4 still has the fire drill of 10 March; lacking one of the two kinds is enough to be counted.
  s.recs[2].att.clear();
  s.recs[2].abs = {{"c4", "on watch"}};  // only absent: missed
  r = s.rule25("2025-03-31", crew);
  EXPECT_EQ(r.missed, std::vector<std::string>({"c4"}));
  // One of four is exactly a quarter, and the rule needs more than that.
  EXPECT_DOUBLE_EQ(r.share, 0.25);
  EXPECT_FALSE(r.active);
  // c3 loses the fire drill while c4 still lacks abandon-ship, so two of four, 0.5, miss for
  // different reasons.
  s.recs[1].att = {"c1", "c2", "c4"};
  r = s.rule25("2025-03-31", crew);
  EXPECT_EQ(r.missed, std::vector<std::string>({"c3", "c4"}));
  EXPECT_TRUE(r.active);
}

TEST(DrillStore, PutCleansRecordsAndKeepsPlaces) {
  setClock(Time::fromCivil(2025, 3, 10, 8, 0));
  DrillStore s = freshStore();
  std::vector<CrewMember> crew = crewOf(2);
  // The stray blanks must be gone from the name put builds: "Ivan Petrov|Bosun".
  crew[0].given = " Ivan";
  crew[0].family = "Petrov ";
  crew[0].rank = "Bosun";

  DrillRec bad{.type = "fire", .date = "someday"};
  auto st = s.put(crew, bad);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "bad_request");
  EXPECT_EQ(st.error().detail, "drill");
  DrillRec unknown{.type = "party", .date = "2025-03-01"};
  EXPECT_FALSE(s.put(crew, unknown));
  EXPECT_TRUE(s.recs.empty());

  // Each field tries one cleaning rule: an unknown id, a day-first date, a time without a colon, a
  // duration above 1440, an overlong place, c1 listed both as participant and absentee, and x9,
  // who is not in the crew list.
  DrillRec r{.id = "notstored",
             .type = "fire",
             .date = "05.03.2025",
             .time = "0930",
             .min = 1500,
             .place = std::string(310, 'p'),
             .att = {"c1", "x9"},
             .abs = {{"c1", "sick"}, {"c2", " watch "}},
             .names = {{"x9", "Old Name|Cadet"}}};
  // `st` tells whether the record was accepted, and the optional inside it holds the replaced
  // version, so both layers are tested separately.
  st = s.put(crew, r);
  ASSERT_TRUE(st);
  EXPECT_FALSE(*st);  // new record
  EXPECT_NE(r.id, "notstored");
  EXPECT_EQ(r.date, "2025-03-05");
  EXPECT_EQ(r.time, "09:30");
  // A duration out of range becomes 0, "not given", instead of being cut to 1440.
  EXPECT_EQ(r.min, 0);
  EXPECT_EQ(r.place.size(), 300u);
  // Taking part wins over the absence, so c1's reason goes and c2's is trimmed.
  EXPECT_EQ(r.abs, (std::map<std::string, std::string>{{"c2", "watch"}}));
  // Participants and absentees in the crew list take their current name and rank from it; x9 keeps
  // the name the record came with.
  EXPECT_EQ(r.names,
            (std::map<std::string, std::string>{
                {"c1", "Ivan Petrov|Bosun"}, {"c2", "G2 F2|AB"}, {"x9", "Old Name|Cadet"}}));

  DrillRec late{.type = "fire", .date = "2025-03-05", .time = "25:00"};
  ASSERT_TRUE(s.put(crew, late));  // a bad time is dropped, not refused
  EXPECT_EQ(late.time, "");
  DrillRec early{.type = "abandon", .date = "2025-03-01", .time = "10:00"};
  ASSERT_TRUE(s.put(crew, early));
  // Newest first by date and time: a record with a time comes before one without.
  ASSERT_EQ(s.recs.size(), 3u);
  EXPECT_EQ(s.recs[0].id, r.id);
  EXPECT_EQ(s.recs[1].id, late.id);
  EXPECT_EQ(s.recs[2].id, early.id);

  // An edited date keeps its place; the previous version comes back.
  DrillRec edit = s.recs[2];
  const Time created = edit.created;
  edit.date = "2025-03-09";
  // The clock moves on a day, so a `created` stamped anew by the edit would differ from the one
  // saved above.
  setClock(Time::fromCivil(2025, 3, 11, 8, 0));
  st = s.put(crew, edit);
  ASSERT_TRUE(st && *st);
  EXPECT_EQ((*st)->date, "2025-03-01");
  EXPECT_EQ(s.recs[2].date, "2025-03-09");
  EXPECT_EQ(s.recs[2].created, created);
  setClock(Time{});
}

TEST(DrillTimes, ParseHMsAndCells) {
  EXPECT_EQ(parseHMs("0930"), "09:30");
  // The part after the dot is minutes, not a fraction of an hour: "9.5" is 09:05, not half past
  // nine.
  EXPECT_EQ(parseHMs(" 9.5 "), "09:05");
  EXPECT_EQ(parseHMs("24:00"), std::nullopt);
  EXPECT_EQ(parseHMs(""), std::nullopt);
  struct Case {
    const char* time;
    int min;
    std::optional<std::pair<int, int>> want;
  };
  // Cell n starts n half hours after midnight and the end is exclusive. 10:10 plus 30 minutes ends
  // at 10:40 and touches cells 20 and 21, giving [20, 22); plus 20 it ends at 10:30 sharp and cell
  // 21 stays out. 23:30 plus 60 would reach cell 49 and is cut at 48.
  const Case cases[] = {
      {"23:30", 60, std::pair{47, 48}}, {"10:10", 30, std::pair{20, 22}},
      {"10:10", 20, std::pair{20, 21}}, {"10:00", 45, std::pair{20, 22}},
      {"10:00", 0, std::nullopt},       {"", 30, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drillCells({.time = c.time, .min = c.min}), c.want) << c.time << " " << c.min;
}

TEST(DrillMarks, MarkAndUnmarkLeaveWorkAndOtherDrills) {
  RestStore rest;
  std::string c(48, '0');
  c[21] = 'w';  // a watch cell inside the drill
  ASSERT_TRUE(rest.setDay("c1", "2025-03-05", {.c = c}));
  ASSERT_TRUE(rest.setDay("c2", "2025-03-05", {.c = std::string(48, '0')}));
  const DrillRec d{.id = "d",
                   .type = "fire",
                   .date = "2025-03-05",
                   .time = "10:00",
                   .min = 45,
                   .att = {"c1", "c2", "c3"},
                   .markRest = true};
  // 10:00 plus 45 minutes covers cells 20 and 21. The substrings below show cells 19 to 22, so an
  // overrun on either side would be seen too. In c1's day the watch in cell 21 stays.
  EXPECT_EQ(markDrill(rest, false, d, {}), 2);  // c3 has no day and gets none
  EXPECT_FALSE(rest.days.count("c3"));
  EXPECT_EQ(rest.days["c1"]["2025-03-05"].c.substr(19, 4), "02w0");
  EXPECT_EQ(rest.days["c2"]["2025-03-05"].c.substr(19, 4), "0220");

  // A second marked drill of c2 overlapping cell 21: unmarking the first keeps it.
  const DrillRec e{.id = "e",
                   .type = "abandon",
                   .date = "2025-03-05",
                   .time = "10:30",
                   .min = 30,
                   .att = {"c2"},
                   .markRest = true};
  // Cell 21 of c2 is a drill cell already, yet the result is 1: it counts participants with a day,
  // not cells changed.
  EXPECT_EQ(markDrill(rest, false, e, {}), 1);
  const std::vector<DrillRec> stored = {d, e};
  // `stored` holds d itself, which must not protect its own cells. Record e covers cell 21 for c2
  // only, so c2 keeps that cell and loses cell 20, while c1 loses cell 20 and keeps the watch.
  EXPECT_EQ(markDrill(rest, true, d, stored), 2);
  EXPECT_EQ(rest.days["c1"]["2025-03-05"].c.substr(19, 4), "00w0");
  EXPECT_EQ(rest.days["c2"]["2025-03-05"].c.substr(19, 4), "0020");
  // A record no longer marked covers nothing.
  std::vector<DrillRec> unmarked = stored;
  unmarked[0].markRest = false;
  EXPECT_EQ(markDrill(rest, true, e, unmarked), 1);
  EXPECT_EQ(rest.days["c2"]["2025-03-05"].c.substr(19, 4), "0000");
  // c1 has a day on that date, but a record without time and duration has no cells to mark.
  EXPECT_EQ(markDrill(rest, false, {.date = "2025-03-05", .att = {"c1"}}, {}), 0);  // no span
}

TEST(DrillPeople, NamesWhenAndAbsentees) {
  EXPECT_EQ(splitName("Ivan Petrov|Bosun"),
            (std::pair<std::string, std::string>{"Ivan Petrov", "Bosun"}));
  EXPECT_EQ(splitName("Solo"), (std::pair<std::string, std::string>{"Solo", ""}));
  // c2 has no entry in `names`, and the absentees' ids run opposite to their names, so ordering by
  // id would put Zed before Bob.
  const DrillRec r{.date = "2025-03-05",
                   .time = "23:30",
                   .min = 60,
                   .att = {"c2", "c1"},
                   .abs = {{"c4", "sick"}, {"c3", ""}},
                   .names = {{"c1", "Anna B|AB"}, {"c3", "Zed|OS"}, {"c4", "Bob|"}}};
  // The end wraps past midnight to 00:30, while the date stays that of the start. The zone is in
  // minutes: 180 is UTC+3, 330 is UTC+5:30.
  EXPECT_EQ(drillWhen(180, r), "05 Mar 2025, 23:30-00:30 ship's time (UTC+3)");
  EXPECT_EQ(drillWhen(330, {.date = "2025-03-05", .time = "10:00"}),
            "05 Mar 2025, 10:00 ship's time (UTC+5:30)");
  EXPECT_EQ(drillWhen(0, {.date = "2025-03-05"}), "05 Mar 2025");
  const DrillPeople p = drillPeople(r);
  ASSERT_EQ(p.att.size(), 2u);
  EXPECT_EQ(p.att[0].name, "c2");  // no name: the id stands in
  EXPECT_EQ(p.att[1].rank, "AB");
  ASSERT_EQ(p.abs.size(), 2u);
  EXPECT_EQ(p.abs[0].name, "Bob");
  EXPECT_EQ(p.abs[0].reason, "sick");
  EXPECT_EQ(p.abs[1].name, "Zed");
}

// loadHeld leaves and notes the old records as a whole decode and leaveOld do, or declines.
TEST(DrillStore, LoadHeldMatchesWholeDecode) {
  // The member after `recs` makes sure the end of the array is found inside the text, not taken to
  // be the end of the file.
  const auto file = [](std::vector<std::string> recs) {
    std::string out = R"({"types": [{"key": "fire", "name": "Fire", "months": 1}], "recs": [)";
    for (size_t i = 0; i < recs.size(); ++i) out += (i ? ",\n " : "") + recs[i];
    return out + "],\n \"x\": 1}";
  };
  // `rest` supplies the last members, so a case can leave out `att`, make it null or repeat a
  // member. Doubled braces are fmt's escape for literal ones.
  const auto rec = [](std::string_view id, std::string_view type, std::string_view date,
                      std::string_view rest = R"("att": ["a", "b"])") {
    return fmt::format(R"({{"id": "{}", "type": "{}", "date": "{}", "time": "10:00", {}}})", id,
                       type, date, rest);
  };
  const std::string before = "2024-01-01";
  struct Case {
    const char* name;
    std::string text;
    bool held;  // loadHeld takes it
  };
  // In "tail left" three records share 2023-06-01, which tries the tie rule: o2, not o3, is the
  // latest abandon drill. In "unsorted tail" only o3 can be left, since o2 of 2023 is newer than
  // o1 before it. The escaped date is valid JSON for 2023-01-01, but loadHeld must decline rather
  // than misread it.
  const Case cases[] = {
      {"tail left", file({rec("n1", "fire", "2024-05-01"), rec("o1", "fire", "2023-06-01"),
                          rec("o2", "abandon", "2023-06-01", R"("att": ["b", "c"], "min": 30)"),
                          rec("o3", "abandon", "2023-06-01", R"("att": null, "place": "x\"y")"),
                          rec("o4", "fire", "2022-01-01", R"("att": ["c"], "lead": null)")}),
       true},
      {"all left", file({rec("o1", "fire", "2023-02-01"), rec("o2", "mob", "2022-02-01")}), true},
      {"nothing old", file({rec("n1", "fire", "2024-05-01")}), false},
      {"unsorted tail", file({rec("n1", "fire", "2024-05-01"), rec("o1", "fire", "2022-01-01"),
                              rec("o2", "fire", "2023-01-01"), rec("o3", "fire", "2021-01-01")}),
       true},
      {"escaped date", file({rec("n1", "fire", "2024-05-01"), rec("o1", "fire", "2023-0\\u0031-01")}),
       false},
      {"date twice", file({rec("n1", "fire", "2024-05-01"),
                           rec("o1", "fire", "2023-01-01", R"("date": "2025-01-01")")}),
       false},
      {"att not strings", file({rec("n1", "fire", "2024-05-01"),
                                rec("o1", "fire", "2023-01-01", R"("att": [1])")}),
       false},
      {"record no object", file({rec("n1", "fire", "2024-05-01"), "[]"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrillStore held;
    ASSERT_EQ(held.loadHeld(c.text, before), c.held);
    // After a refusal the store is only fit to be reset, so nothing in it is compared.
    if (!c.held) continue;
    DrillStore whole;
    jsonParse(c.text).value().get_to(whole);
    whole.leaveOld(c.text, before);
    EXPECT_FALSE(held.cold.empty());
    EXPECT_EQ(Json(held), Json(whole));
    // Records are compared through their JSON, as DrillRec declares no equality.
    EXPECT_EQ(Json(held.coldLatest), Json(whole.coldLatest));
    EXPECT_EQ(held.coldAtt, whole.coldAtt);
    ASSERT_EQ(held.cold.size(), whole.cold.size());
    for (size_t i = 0; i < held.cold.size(); ++i) {
      const auto &a = held.cold.items()[i], &b = whole.cold.items()[i];
      EXPECT_EQ(std::tie(a.off, a.len, a.date, a.id), std::tie(b.off, b.len, b.date, b.id));
    }
  }
}

}  // namespace
}  // namespace brinmar
