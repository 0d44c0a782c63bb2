/*
 * Checks hours-of-rest records from work text to finished month view. A day is a string of 48
 * cells, one per half hour, where '0' is rest and other characters are kinds of work; clock
 * changes make a real day shorter or longer than that. The first tests use a bare RestStore,
 * filled through setClock and setDay, in that order where repeated cells matter, because setDay
 * keeps those only on a date whose clocks go back. The RestMonth tests at the end put the same
 * records into an app's store and read them back through the month view, the people lists and the
 * checks of unsaved edits.
 */
#include "safety/rest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/test_app.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/json.h"
#include "reports/report.h"
#include "safety/safety.h"

namespace brinmar {
namespace {

// Paints runs over a day of rest. Each run is half-open and counted in half hours, so {16, 24} is
// 08:00 to 12:00; a later run overwrites an earlier one. Indexes are not checked, so runs must
// stay within 0 to 48.
std::string cells(std::initializer_list<std::pair<std::pair<int, int>, char>> runs) {
  std::string c(48, '0');
  for (const auto& [r, ch] : runs)
    for (int i = r.first; i < r.second; ++i) c[i] = ch;
  return c;
}

// normalize() is what fills in the rules, the built-in templates and the version; a RestStore that
// skips it has none of the templates the later tests name.
RestStore freshStore() {
  RestStore s;
  s.normalize();
  return s;
}

// Keeps the list order, so the comparisons below also pin where normalize() puts each template.
std::vector<std::string> ids(const RestStore& s) {
  std::vector<std::string> out;
  for (const RestTemplate& t : s.templates) out.push_back(t.id);
  return out;
}

// Pins the defaults as literals instead of comparing with restPreset("std"), so a change to the
// preset itself is noticed here too.
TEST(RestStore, FreshStoreHasStandardRulesBuiltinsAndVersion) {
  const RestStore s = freshStore();
  const RestRules& r = s.rules;
  EXPECT_EQ(r.preset, "std");
  EXPECT_EQ(std::vector<double>({r.min24, r.min7, r.min7norm, r.minLong, r.minOther, r.maxGap}),
            std::vector<double>({10, 77, 77, 6, 0, 14}));
  EXPECT_EQ(std::vector<int>({r.maxPeriods, r.excDays7, r.excWeeks}), std::vector<int>({2, 2, 2}));
  EXPECT_TRUE(r.excuseDrills && r.excuseEmerg && !r.shadeWork);
  EXPECT_EQ(r.basis, "");
  EXPECT_EQ(r.set, "stcw");
  EXPECT_EQ(ids(s),
            std::vector<std::string>({"w04", "w48", "w812", "day", "day6", "galley", "mess"}));
  EXPECT_EQ(s.ver, 2);
}

TEST(RestStore, JSONKeepsOrderAndLeavesOutEmptyMembers) {
  // Not normalized on purpose: ver is still unset and no built-in templates are added, so the
  // output holds just what is assigned below.
  RestStore s;
  s.rules = restPreset("std");
  s.templates = {{"own", "Own", "08-12", false}, {"w04", "W", "SW 00-04", true}};
  // c2 goes in before c1, and 2 March before 1 March, to show that people and days are written in
  // key order and not in order of entry.
  s.people["c2"] = {.name = "B", .rank = "AB"};
  s.people["c1"] = {.name = "A", .rank = "OS", .watch = false, .tpl = "own", .on = "2025-03-01"};
  s.days["c1"]["2025-03-02"] = {.c = std::string(48, '0')};
  s.days["c1"]["2025-03-01"] = {.c = std::string(48, '1'), .x = "00", .n = "note"};
  s.clock["2025-03-01"] = {{.min = -60, .at = 4}};
  const Json j = s;
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // remarks is written even with nothing in it, while ver and dismissed are missing until they
  // hold something.
  EXPECT_EQ(keys,
            std::vector<std::string>({"rules", "templates", "people", "days", "clock", "remarks"}));
  EXPECT_EQ(
      jsonText(j["templates"]),
      R"([{"id":"own","name":"Own","work":"08-12"},{"id":"w04","name":"W","work":"SW 00-04","builtin":true}])");
  // watch has three states: c1's explicit false is written, c2's unset one is left out. Dropping
  // false as if it were empty would turn a decision into "use the rank's default".
  EXPECT_EQ(
      jsonText(j["people"]),
      R"({"c1":{"name":"A","rank":"OS","watch":false,"tpl":"own","on":"2025-03-01"},"c2":{"name":"B","rank":"AB"}})");
  EXPECT_EQ(j["days"]["c1"].begin().key(), "2025-03-01");
  EXPECT_EQ(jsonText(j["days"]["c1"]["2025-03-02"]), R"({"c":")" + std::string(48, '0') + R"("})");
  // A change without a time still writes its zero time, whereas the flag for automatic changes is
  // left out when false.
  EXPECT_EQ(jsonText(j["clock"]),
            R"({"2025-03-01":[{"min":-60,"at":4,"set":"0001-01-01T00:00:00Z"}]})");
  // Comparing the raw text pins the order of the rule members, which a comparison of Json values
  // might not show.
  EXPECT_EQ(jsonText(j["rules"]).substr(0, 60),
            R"({"preset":"std","min24":10,"min7":77,"min7norm":77,"maxPerio)");

  s.ver = 2;
  s.dismissed["p1"] = "2025-03-01";
  const Json k = s;
  EXPECT_EQ(k["ver"], 2);
  // The Json type keeps insertion order, so the last member shows that dismissed is written after
  // ver.
  EXPECT_EQ((--k.end()).key(), "dismissed");
  // It reads back the same.
  RestStore back = k.get<RestStore>();
  EXPECT_EQ(Json(back), k);
}

TEST(RestStore, NormalizeMigratesVersionOneAndAddsMissingBuiltins) {
  // The three templates are the three cases of the migration: a built-in with its old standard
  // text, a user's own template that has a built-in's id, and a built-in whose text was edited.
  // Only the first may be rewritten.
  RestStore v1;
  v1.rules = restPreset("std");
  v1.templates = {{"w04", "Watch", "00:00-04:00, 12:00-16:00", true},
                  {"day", "Mine", " 08:00-12:00, 13:00-17:00 ", false},
                  {"w48", "Changed", "04:00-08:00", true}};
  v1.normalize();
  // Four built-ins were missing and are put in front, so the given templates move from 0, 1, 2 to
  // 4, 5, 6. "day" is not among the added ones, because the user's template already holds that id
  // and ids stay unique.
  EXPECT_EQ(v1.templates[4].work, "SW 00:00-04:00, 12:00-16:00");
  EXPECT_EQ(v1.templates[5].work, " 08:00-12:00, 13:00-17:00 ");  // not built in: kept
  EXPECT_EQ(v1.templates[6].work, "04:00-08:00");                 // changed by the user
  EXPECT_EQ(ids(v1),
            std::vector<std::string>({"w812", "day6", "galley", "mess", "w04", "day", "w48"}));
  EXPECT_EQ(v1.ver, 2);

  RestStore one;
  one.templates = {{"u1", "User", "08-12"}};
  one.normalize();
  EXPECT_EQ(ids(one), std::vector<std::string>(
                          {"w04", "w48", "w812", "day", "day6", "galley", "mess", "u1"}));
  EXPECT_EQ(one.rules.min24, 10);  // rules of nothing become the standard set
}

// Each case spoils one field of the standard rules and normalizes. Values are rounded to half
// hours: 10.25 is 20.5 half hours, goes to 21 and gives 10.5, while 10.2 is 20.4 and gives 10. A
// value out of range falls back to the default and is not clamped: 30 becomes 10, not 24.
TEST(RestRules, NormalizeBringsValuesIntoRange) {
  struct Case {
    std::function<void(RestRules&)> set;
    std::function<bool(const RestRules&)> want;
    std::string_view why;
  };
  const Case cases[] = {
      {[](RestRules& r) { r.min24 = 10.25; }, [](const RestRules& r) { return r.min24 == 10.5; },
       "quarter up"},
      {[](RestRules& r) { r.min24 = 10.2; }, [](const RestRules& r) { return r.min24 == 10; },
       "to the half hour"},
      {[](RestRules& r) { r.min24 = 0; }, [](const RestRules& r) { return r.min24 == 10; }, "zero"},
      {[](RestRules& r) { r.min24 = 30; }, [](const RestRules& r) { return r.min24 == 10; },
       "above 24"},
      {[](RestRules& r) { r.maxGap = std::nan(""); },
       [](const RestRules& r) { return r.maxGap == 14; }, "not a number"},
      {[](RestRules& r) { r.minOther = 1.3; }, [](const RestRules& r) { return r.minOther == 1.5; },
       "other rounded"},
      {[](RestRules& r) { r.minOther = -1; }, [](const RestRules& r) { return r.minOther == 0; },
       "other below"},
      {[](RestRules& r) { r.minOther = 25; }, [](const RestRules& r) { return r.minOther == 0; },
       "other above"},
      {[](RestRules& r) { r.maxPeriods = 7; }, [](const RestRules& r) { return r.maxPeriods == 2; },
       "periods"},
      {[](RestRules& r) { r.excDays7 = 8; }, [](const RestRules& r) { return r.excDays7 == 2; },
       "days"},
      {[](RestRules& r) { r.excWeeks = 0; }, [](const RestRules& r) { return r.excWeeks == 2; },
       "weeks"},
      {[](RestRules& r) { r.preset = "flag"; },
       [](const RestRules& r) { return r.preset == "custom"; }, "preset"},
      {[](RestRules& r) { r.set = "STCW"; }, [](const RestRules& r) { return r.set == "stcw"; },
       "set case"},
      {[](RestRules& r) { r.set = "mlc"; }, [](const RestRules& r) { return r.set == "mlc"; },
       "mlc stays"},
      {[](RestRules& r) { r.basis = "  Flag circular 5 \n"; },
       [](const RestRules& r) { return r.basis == "Flag circular 5"; }, "basis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RestRules r = restPreset("std");
    c.set(r);
    r.normalize();
    EXPECT_TRUE(c.want(r));
  }
  // The exception preset lowers min7 to 70 but leaves min7norm at 77, so the two must not be taken
  // for one limit although they are equal in the standard set.
  const RestRules exc = restPreset("exc");
  EXPECT_EQ(exc.preset, "exc");
  EXPECT_EQ(exc.min7, 70);
  EXPECT_EQ(exc.maxPeriods, 3);
  EXPECT_EQ(exc.minOther, 1);
  EXPECT_EQ(exc.min7norm, 77);
}

// The case table the month editor's reader and writer are tested on as well.
TEST(RestParseWork, ReadsWorkStrings) {
  // The path starts at the source directory, so the test does not depend on where it is run from;
  // a file that cannot be read ends the test at the next line.
  auto text = readFile(std::string(BRINMAR_SOURCE_DIR) + "/tests/rest_work_cases.json");
  ASSERT_TRUE(text) << text.error().text();
  const std::optional<Json> table = jsonParse(*text);
  ASSERT_TRUE(table && table->is_object());
  // Builds the expected day from triples of first half hour, end and code, independently of the
  // parser under test.
  const auto cellsOf = [](const Json& runs) {
    std::string c(48, '0');
    for (const Json& r : runs)
      for (int i = r[0].get<int>(); i < r[1].get<int>(); ++i) c[i] = r[2].get<std::string>()[0];
    return c;
  };
  // Guards against a table that lost its entries: the loop below would pass without checking
  // anything.
  ASSERT_GT(table->at("read").size(), 30u);
  for (const Json& c : table->at("read")) {
    const std::string in = c.at("in").get<std::string>();
    SCOPED_TRACE(in);
    const auto got = restParseWork(in);
    if (c.contains("err")) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().code, "rest_range");
      // The error detail names what could not be read, so the table gives it case by case while
      // the code is the same for all of them.
      EXPECT_EQ(got.error().detail, c.at("err").get<std::string>());
    } else {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(*got, cellsOf(c.at("runs")));
    }
  }
  // What the editor writes, the server reads back as the same day.
  for (const Json& c : table->at("write")) {
    const std::string in = c.at("text").get<std::string>();
    SCOPED_TRACE(in);
    const auto got = restParseWork(in);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, cellsOf(c.at("runs")));
  }
  // The predicate picks the cells, so the 's' run from 12:00 to 16:00 is left out. The run that
  // reaches cell 48 ends as 24:00, not 00:00.
  EXPECT_EQ(restRanges(cells({{{0, 8}, 'w'}, {{24, 32}, 's'}, {{46, 48}, 'w'}}),
                       [](char c) { return c == 'w'; }),
            "00:00-04:00, 23:00-24:00");
}

// setDay refuses what it cannot interpret (cells, date, person) and quietly repairs the rest:
// repeated cells that do not fit the date are dropped and notes are trimmed and cut, with the call
// still succeeding.
TEST(RestStore, SetDayValidatesAndRepairs) {
  RestStore s = freshStore();
  // A retard of 60 minutes repeats two half hours, which is why a two-character x can be kept on
  // this date. It has to be set before setDay looks for it.
  ASSERT_TRUE(s.setClock("2025-03-09", {{.min = -60, .at = 6}}));
  struct Case {
    std::string crew, date;
    RestDay day;
    std::string err;  // "code/detail"
  };
  // 'u' marks unrecorded time on the timeline and is refused as a stored cell. The date must be
  // zero-padded, and a missing person is reported with the date as detail.
  const Case cases[] = {
      {"c1", "2025-03-01", {.c = std::string(47, '0')}, "bad_request/cells"},
      {"c1", "2025-03-01", {.c = std::string(47, '0') + "u"}, "bad_request/cells"},
      {"c1", "2025-2-3", {.c = std::string(48, '0')}, "bad_request/2025-2-3"},
      {"", "2025-03-01", {.c = std::string(48, '0')}, "bad_request/2025-03-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const auto st = s.setDay(c.crew, c.date, c.day);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code + "/" + st.error().detail, c.err);
  }
  // A refused day must not leave an empty entry for its person either, since stored days alone
  // make somebody known crew.
  EXPECT_TRUE(s.days.empty());

  std::string note;
  // One code point over the limit, in a letter of two bytes, so that a cut counted in bytes would
  // give a different length.
  for (int i = 0; i < 301; ++i) note += "Ж";
  ASSERT_TRUE(s.setDay("c1", "2025-03-09", {.c = std::string(48, '0'), .x = "w1", .n = note}));
  ASSERT_TRUE(s.setDay("c1", "2025-03-10", {.c = std::string(48, '0'), .x = "w1", .n = " a "}));
  ASSERT_TRUE(s.setDay("c1", "2025-03-08", {.c = std::string(48, '0'), .x = "u1"}));
  const RestDays& d = s.days["c1"];
  EXPECT_EQ(d.at("2025-03-09").x, "w1");                 // two repeated half hours on that date
  EXPECT_EQ(d.at("2025-03-09").n, note.substr(0, 600));  // 300 code points of two bytes
  EXPECT_EQ(d.at("2025-03-10").x, "");                   // no clock change there
  EXPECT_EQ(d.at("2025-03-10").n, "a");
  EXPECT_EQ(d.at("2025-03-08").x, "");
}

// Both ends of a sequence are included. A reversed range or a date without padding gives an empty
// list, and addDate hands text it cannot read back unchanged, so callers get no error from either.
TEST(RestDates, SequencesAndSteps) {
  EXPECT_EQ(dateSeq("2024-02-27", "2024-03-01"),
            std::vector<std::string>({"2024-02-27", "2024-02-28", "2024-02-29", "2024-03-01"}));
  EXPECT_TRUE(dateSeq("2024-03-01", "2024-02-27").empty());
  EXPECT_TRUE(dateSeq("2024-3-1", "2024-03-02").empty());
  EXPECT_EQ(addDate("2024-03-01", -1), "2024-02-29");
  EXPECT_EQ(addDate("2024-12-31", 1), "2025-01-01");
  EXPECT_EQ(addDate("soon", 3), "soon");
  EXPECT_EQ(monthDates("2024-02").size(), 29u);
  EXPECT_EQ(monthDates("2025-12").back(), "2025-12-31");
  // The month must be exactly four digits, a dash and two digits from 01 to 12; anything else
  // yields no dates.
  for (std::string_view bad : {"2025-13", "2025-1", "202501", "2025-00"})
    EXPECT_TRUE(monthDates(bad).empty()) << bad;
}

// min is the change in minutes and at the half hour where it happens. Changes must be non-zero
// whole half hours, and 150 minutes is already too much. An advance must end within the day (two
// cells from 47 would reach 49), and a retard needs enough day before it to repeat (two cells
// before 1 do not exist).
TEST(RestClock, ChecksChangeLists) {
  struct Case {
    std::vector<ClockChange> in;
    std::string err;  // detail; empty: accepted
  };
  // The overlap pair shows the limit: an advance of 60 at 4 skips cells 4 and 5, so a change at 5
  // falls inside it, while one at 6 is just clear.
  const Case cases[] = {
      {{{.min = 45, .at = 4}}, "45"},
      {{{.min = 150, .at = 4}}, "150"},
      {{{.min = 0, .at = 4}}, "0"},
      {{{.min = 60, .at = 47}}, "47"},
      {{{.min = -60, .at = 1}}, "1"},
      {{{.min = -30, .at = 48}}, ""},
      {{{.min = -30, .at = 5}, {.min = 60, .at = 4}}, "overlap"},  // sorted first
      {{{.min = 60, .at = 4}, {.min = -30, .at = 6}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<ClockChange> in = c.in;
    const auto st = restClockOK(in);
    if (c.err.empty()) {
      EXPECT_TRUE(st);
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().code, "rest_clock");
      EXPECT_EQ(st.error().detail, c.err);
    }
  }
}

// clockFromTZ takes the old offset, the new one and the moment of the change. The automatic
// changes of one date are kept as a single entry holding their sum, and that entry disappears when
// the sum is zero or is not a change restClockOK would accept.
TEST(RestClock, ZoneChangesRecordAutomaticChanges) {
  const auto at = [](int h, int m, int tz) { return Time::fromCivil(2025, 3, 9, h, m, 0, 0, tz); };
  // Writes the date's changes as "minutes@half hour", with an "a" for automatic ones; an empty
  // text means the date has no entry at all.
  const auto list = [](const RestStore& s) {
    std::string out;
    const auto it = s.clock.find("2025-03-09");
    if (it == s.clock.end()) return out;
    for (const ClockChange& c : it->second)
      out += fmt::format("{}@{}{} ", c.min, c.at, c.isAuto ? "a" : "");
    return out;
  };
  RestStore s = freshStore();
  // 10:20 lies between half hours 20 and 21 and is recorded at 21, which is 10:30.
  s.clockFromTZ(180, 240, at(10, 20, 180));
  EXPECT_EQ(list(s), "60@21a ");
  EXPECT_EQ(s.clock["2025-03-09"][0].set, at(10, 20, 180));
  s.clockFromTZ(240, 300, at(15, 0, 240));  // merged into the first
  EXPECT_EQ(list(s), "120@21a ");
  // The sum is now 60 + 60 - 120 = 0, so the entry is removed instead of staying as a change of
  // nothing.
  s.clockFromTZ(300, 180, at(16, 0, 300));  // back where it was
  EXPECT_EQ(list(s), "");

  RestStore late = freshStore();
  // So late in the day an advance of two half hours no longer fits, so it is pulled back to 46,
  // the last place where it ends by 24:00.
  late.clockFromTZ(180, 240, at(23, 50, 180));
  EXPECT_EQ(list(late), "60@46a ");
  late.clockFromTZ(240, 330, at(23, 55, 240));  // +150 in all: too much
  EXPECT_EQ(list(late), "");

  RestStore back = freshStore();
  back.clockFromTZ(180, 240, at(10, 20, 180));
  back.clockFromTZ(240, 180, at(12, 0, 240));
  EXPECT_TRUE(back.clock.empty());

  RestStore odd = freshStore();
  // 45 minutes cannot be expressed in half-hour cells, so nothing is recorded rather than a
  // rounded change.
  odd.clockFromTZ(330, 375, at(10, 0, 330));
  EXPECT_TRUE(odd.clock.empty());

  // A manual change stays beside the automatic one.
  RestStore both = freshStore();
  ASSERT_TRUE(both.setClock("2025-03-09", {{.min = -60, .at = 4}}));
  both.clockFromTZ(120, 60, at(20, 0, 120));
  EXPECT_EQ(list(both), "-60@4 -60@40a ");
}

// The repeated cells x describe particular half hours, those lived twice because of a retard. They
// survive any edit of the clock list that leaves the retards alone and are cleared as soon as a
// retard moves or goes; the day's own cells and note are not touched.
TEST(RestClock, RepeatedCellsStayWhileTheRetardsDoNot) {
  RestStore s = freshStore();
  ASSERT_TRUE(s.setClock("2025-03-09", {{.min = -60, .at = 4}}));
  ASSERT_TRUE(s.setDay("c1", "2025-03-09", {.c = std::string(48, '0'), .x = "ww", .n = "n"}));
  // Reads the store afresh on each call, because the steps below change the day through setClock
  // and not through a copy held here.
  const auto x = [&] { return s.days["c1"]["2025-03-09"].x; };
  // A zone change adds an advance beside the manual retard.
  s.clockFromTZ(180, 240, Time::fromCivil(2025, 3, 9, 20, 0, 0, 0, 180));
  EXPECT_EQ(x(), "ww");
  ASSERT_TRUE(s.setClock("2025-03-09", s.clock["2025-03-09"]));  // the same list saved again
  EXPECT_EQ(x(), "ww");
  ASSERT_TRUE(s.setClock("2025-03-09", {{.min = -60, .at = 6}}));  // the retard moved
  EXPECT_EQ(x(), "");
  EXPECT_EQ(s.days["c1"]["2025-03-09"].n, "n");
  ASSERT_TRUE(s.setDay("c1", "2025-03-09", {.c = std::string(48, '0'), .x = "ww"}));
  // An empty list is how a clock change is deleted: the date itself leaves the map, and the
  // repeated cells go with the retard.
  ASSERT_TRUE(s.setClock("2025-03-09", {}));
  EXPECT_EQ(x(), "");
  EXPECT_FALSE(s.clock.contains("2025-03-09"));

  const auto bad = s.setClock("2025-03-09", {{.min = 45, .at = 4}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().detail, "45");
  // The date is checked even when the list is empty, so a deletion with a bad date is reported and
  // not ignored.
  EXPECT_EQ(s.setClock("9 March", {}).error().text(), "bad_request: 9 March");
}

// The timeline lays consecutive days end to end in lived half hours. st holds where each day
// starts plus one final end, v the cells, slot the clock half hour of each cell, and label the
// local time, with * on a repeated half hour.
TEST(RestTimeline, LaysDaysInRealHalfHours) {
  RestStore s = freshStore();
  // The four changes cover the lengths a day can take here: 46 cells for an advance of an hour, 50
  // for a retard of an hour and 49 for one of 30 minutes, with the unchanged 4 March at 48.
  ASSERT_TRUE(s.setClock("2025-03-02", {{.min = 60, .at = 4}}));
  ASSERT_TRUE(s.setClock("2025-03-03", {{.min = -60, .at = 4}}));
  ASSERT_TRUE(s.setClock("2025-03-05", {{.min = -60, .at = 4}}));
  ASSERT_TRUE(s.setClock("2025-03-06", {{.min = -30, .at = 48}}));
  const std::string day = cells({{{0, 48}, 's'}});
  for (const char* d : {"2025-03-02", "2025-03-06"}) ASSERT_TRUE(s.setDay("c1", d, {.c = day}));
  ASSERT_TRUE(s.setDay("c1", "2025-03-03", {.c = std::string(48, '0'), .x = "ww"}));
  ASSERT_TRUE(s.setDay("c1", "2025-03-04", {.c = cells({{{2, 4}, 'p'}})}));
  const restTL tl = s.timeline("c1", "2025-03-02", "2025-03-06");
  ASSERT_EQ(tl.dates.size(), 5u);
  // Adding up the lengths 46, 50, 48, 50 and 49 gives these starts. Indexes below are built from
  // them, for example 46 + 4 for the fifth cell of 3 March.
  EXPECT_EQ(tl.st, std::vector<int>({0, 46, 96, 144, 194, 243}));
  EXPECT_EQ(tl.slot[3], 3);
  EXPECT_EQ(tl.slot[4], 6);  // 02:00-03:00 does not exist
  // The retard at half hour 4 sends the clock back to 01:00, so the repeated cells come straight
  // after cells 0 to 3, and 02:00 follows them.
  EXPECT_EQ(tl.v.substr(46 + 4, 2), "ww");
  EXPECT_EQ(tl.label(46 + 4), "2025-03-03 01:00*");
  EXPECT_EQ(tl.label(46 + 5), "2025-03-03 01:30*");
  EXPECT_EQ(tl.label(46 + 6), "2025-03-03 02:00");
  EXPECT_EQ(tl.v.substr(144, 50), std::string(50, 'u'));  // unrecorded, retarded
  EXPECT_EQ(tl.label(242), "2025-03-06 23:30*");          // retard at 24:00
  EXPECT_EQ(tl.label(243), "2025-03-06 24:00");
  EXPECT_EQ(std::vector<char>(tl.has.begin(), tl.has.end()), std::vector<char>({1, 1, 1, 0, 1}));

  // Without recorded repeated cells the day repeats its own.
  const RestCells own = restExpand(cells({{{2, 4}, 'p'}}), "", {{.min = -60, .at = 4}});
  EXPECT_EQ(own.v.substr(0, 8), "00pppp00");
  EXPECT_TRUE(s.timeline("c1", "2025-03-06", "2025-03-02").dates.empty());

  // Repeated cells of the wrong length (a hand-edited file): a short text is completed from the
  // day, a long one's surplus is not lived.
  const std::vector<ClockChange> back60 = {{.min = -60, .at = 4}};
  // The single "w" covers the first repeated half hour; the second is taken from cell 3, a 'p'.
  // That keeps the length at 50 whatever the stored text holds, so the starts of later days stay
  // right.
  EXPECT_EQ(restExpand(cells({{{2, 4}, 'p'}}), "w", back60).v.substr(0, 8), "00ppwp00");
  EXPECT_EQ(restExpand(std::string(48, '0'), "wsss", back60).v.size(), 50u);
  // A stored list the check refuses counts as no change.
  s.clock["2025-03-04"] = {{.min = 45, .at = 4}};
  EXPECT_EQ(s.timeline("c1", "2025-03-04", "2025-03-04").v.size(), 48u);
}

TEST(RestTexts, WordsIssuesRulesAndClocks) {
  // Normalized like the rules of a store. The underscore keeps the name from hiding namespace std,
  // which is still needed below.
  const RestRules std_ = [] {
    RestRules r = restPreset("std");
    r.normalize();
    return r;
  }();
  const RestIssue r24{.rule = "r24",
                      .date = "2025-03-09",
                      .from = "2025-03-08 22:00",
                      .to = "2025-03-09 22:00",
                      .val = 8,
                      .lim = 10};
  // The last argument picks the short form for a list; without it the text adds the rule
  // references and, for an excused breach, the reason.
  EXPECT_EQ(restIssueEN(r24, std_, true),
            "NC: rest 8 h in 24 h (min 10 h), 08 Mar 22:00 - 09 Mar 22:00");
  // Only exc turns a breach into an exception: 9 h is still under the limit of 10, but the text no
  // longer starts with NC.
  RestIssue drill = r24;
  drill.val = 9;
  drill.exc = "drill";
  EXPECT_EQ(
      restIssueEN(drill, std_, false),
      "Exception (drill/muster): rest 9 h in 24 h (min 10 h) (08 Mar 22:00 to 09 Mar 22:00). "
      "MLC A2.3.5(b); STCW A-VIII/1.2; rest disturbed by drills/musters (STCW A-VIII/1.4, MLC "
      "A2.3.7) - compensatory rest to be given");
  drill.exc = "drill+emerg";
  EXPECT_TRUE(restIssueEN(drill, std_, false)
                  .ends_with("; rest disturbed by drills and emergency work (STCW A-VIII/1.4, 1.8; "
                             "MLC A2.3.7, A2.3.14) - compensatory rest to be given"));
  // This rule counts differently from the others: from and to are plain dates, val is in days and
  // lim in weeks. 7 to 21 March, both included, makes the 15.
  const RestIssue x2w{.rule = "x2w",
                      .date = "2025-03-21",
                      .from = "2025-03-07",
                      .to = "2025-03-21",
                      .val = 15,
                      .lim = 2};
  EXPECT_EQ(restIssueEN(x2w, std_, true),
            "NC: weekly rest below 77 h for 15 consecutive days (max 2 weeks), 07 Mar - 21 Mar");
  const RestIssue split{
      .rule = "split", .from = "2025-03-08 04:00", .to = "2025-03-09 04:00", .val = 9, .lim = 10};
  EXPECT_EQ(restIssueEN(split, std_, true),
            "NC: rest divided into more than 2 periods: the 2 longest give 9 h (min 10 h), 08 Mar "
            "04:00 - 09 Mar 04:00");
  // An unknown rule name gives the bare prefix and does not fail, so an issue of a kind the texts
  // do not know can still be printed.
  EXPECT_EQ(restIssueEN(RestIssue{.rule = "odd"}, std_, true), "NC: ");

  EXPECT_EQ(
      restRulesEN(std_),
      "Vessel rule: IMO STCW 2010. Minimum hours of rest: 10 h in any 24-hour period and 77 h in "
      "any 7-day period; rest may be divided into no more than 2 periods, one of at least 6 h; "
      "interval between consecutive rest periods not more than 14 h.");
  // Three parts of the text depend on the values: minOther above 0 adds the clause on the other
  // periods, the exception preset adds its own sentence, and a basis is appended at the end
  // without doubling its full stop.
  RestRules exc = restPreset("exc");
  exc.basis = "Flag circular 5.";
  exc.normalize();
  EXPECT_EQ(
      restRulesEN(exc),
      "Vessel rule: IMO STCW 2010 (Manila exception, A-VIII/1.9). Minimum hours of rest: 10 h in "
      "any 24-hour period and 70 h in any 7-day period; rest may be divided into no more than 3 "
      "periods, one of at least 6 h and the others at least 1 h; interval between consecutive "
      "rest periods not more than 14 h. Exceptions under STCW Code A-VIII/1.9 apply. Basis: Flag "
      "circular 5.");
  RestRules custom = std_;
  custom.preset = "custom";
  custom.set = "mlc";
  EXPECT_EQ(restRuleName(custom), "ILO MLC 2006 (flag / company rules)");

  // The second argument is the length of the day in hours, which the text takes over as given.
  EXPECT_EQ(clockEN({{.min = 60, .at = 4}}, 23), "Clocks advanced 1 h at 02:00 (23 h day)");
  EXPECT_EQ(clockEN({{.min = -30, .at = 48}}, 24.5),
            "Clocks retarded 30 min at 24:00 (24.5 h day)");
  // Given in the wrong order, the changes are worded in the order of the day. The length fits
  // them: 24 + 1 - 1.5 = 23.5.
  EXPECT_EQ(clockEN({{.min = -60, .at = 40}, {.min = 90, .at = 4}}, 23.5),
            "Clocks advanced 90 min at 02:00; Clocks retarded 1 h at 20:00 (23.5 h day)");
  EXPECT_EQ(clockEN({}, 24), "");

  struct Case {
    std::string_view in, want;
  };
  // The * of a repeated half hour and the time 24:00 must survive the shortening, as they tell
  // otherwise equal times apart. Text that is not a date, including month 13, comes back
  // unchanged.
  const Case dts[] = {
      {"2025-03-09 02:30*", "09 Mar 02:30*"},   {"2025-03-09", "09 Mar"},
      {"2025-03-09 24:00", "09 Mar 24:00"},     {"soon", "soon"},
      {"2025-13-09 02:30", "2025-13-09 02:30"},
  };
  for (const Case& c : dts) EXPECT_EQ(shortDT(c.in), c.want) << c.in;
  EXPECT_EQ(hrs(73.5), "73.5");
  EXPECT_EQ(hrs(24), "24");
  EXPECT_EQ(hrs(-1), "-1");
}

// A rank is free text, so it is first reduced to a key. The key, with the person's place among
// those of the same rank, picks a template, so that several people of one rank get different
// watches.
TEST(RestTemplates, RankKeysTemplatesAndWatches) {
  struct Case {
    std::string_view rank, key;
  };
  // Different spellings of a rank must meet in one key, since people are counted per key; a rank
  // that is not recognised gives "other" and not an error.
  const Case cases[] = {
      {"Master", "master"},  {"Ch. Off.", "co"},
      {"C/O", "co"},         {"2nd Officer", "2o"},
      {"3/O", "3o"},         {"Chief Engineer", "ce"},
      {"2/E", "2e"},         {"Electro-technical officer", "eto"},
      {"Bosun", "bosun"},    {"A.B.", "ab"},
      {"O.S.", "os"},        {"Motorman", "oiler"},
      {"Pumpman", "fitter"}, {"Chief cook", "cook"},
      {"Steward", "mess"},   {"Quartermaster", "master"},
      {"2nd Off.", "other"}, {"Engine cadet", "other"},
  };
  for (const Case& c : cases) EXPECT_EQ(restRankKey(c.rank), c.key) << c.rank;
  // Able seamen take the three watches in turn, so place 3 starts again at w48. A negative place
  // counts as the first; wrapping -4 round would have given w812.
  EXPECT_EQ(rankTemplate("AB", 0), "w48");
  EXPECT_EQ(rankTemplate("AB", 1), "w04");
  EXPECT_EQ(rankTemplate("AB", 2), "w812");
  EXPECT_EQ(rankTemplate("AB", 3), "w48");
  EXPECT_EQ(rankTemplate("AB", -4), "w48");
  EXPECT_EQ(rankTemplate("Messman", 0), "mess");

  // watchDefault reads the rank text by its own rule and not through restRankKey: "A.B." has the
  // key ab, yet it gets no watch by default.
  for (std::string_view r : {"2nd Engineer", "Chief Officer", "Able seaman", "o/s"})
    EXPECT_TRUE(watchDefault(r)) << r;
  for (std::string_view r :
       {"Chief Engineer", "ETO", "Electro-technical officer", "Bosun", "Cook", "A.B."})
    EXPECT_FALSE(watchDefault(r)) << r;

  // templateForN tries three steps: the person's own template if it still exists, then the one for
  // the rank and place, then "day". Deleting a template therefore needs no clean-up of the people
  // who refer to it.
  RestStore s = freshStore();
  s.people["c1"] = {.tpl = "gone"};
  s.people["c2"] = {.tpl = "day6"};
  EXPECT_EQ(s.templateForN("c2", "AB", 0), "day6");  // own template
  EXPECT_EQ(s.templateForN("c1", "AB", 1), "w04");   // own one removed: the rank's
  std::erase_if(s.templates, [](const RestTemplate& t) { return t.id == "w04"; });
  EXPECT_EQ(s.templateForN("c1", "AB", 1), "day");  // the rank's removed too
}

TEST(RestTemplates, FillsDaysFromWorkAndFromTheDayBefore) {
  RestStore s = freshStore();
  ASSERT_TRUE(s.setClock("2025-03-02", {{.min = -60, .at = 4}}));
  ASSERT_TRUE(s.setDay("c1", "2025-03-02", {.c = std::string(48, '0'), .x = "ww", .n = "kept"}));

  // 1 March to 2 May is 31 + 30 + 2 = 63 days, one more than a single call accepts. The one day
  // still stored afterwards shows that the limit is checked before anything is written.
  const RestApplied tooLong =
      s.applyWorkMap({"c1"}, "2025-03-01", "2025-05-02", "SN 08-12", nullptr, true);
  ASSERT_TRUE(tooLong.err);
  EXPECT_EQ(tooLong.err->text(), "bad_request: dates");
  EXPECT_EQ(s.days["c1"].size(), 1u);
  EXPECT_EQ(s.applyWorkMap({"c1"}, "2025-03-01", "2025-03-02", "25-26", nullptr, true).err->code,
            "rest_range");
  EXPECT_EQ(s.applyWorkMap({"c1"}, "2025-03-02", "2025-03-01", "8-12", nullptr, true).err->detail,
            "dates");

  // Two people over three dates make six days. Without overwriting, c1's existing 2 March is
  // counted as skipped and stays whole, with its repeated cells and note.
  const RestApplied keep =
      s.applyWorkMap({"c1", "c2"}, "2025-03-01", "2025-03-03", "SN 08-12", nullptr, false);
  EXPECT_FALSE(keep.err);
  EXPECT_EQ(keep.applied, 5);
  EXPECT_EQ(keep.skipped, 1);
  EXPECT_EQ(s.days["c1"]["2025-03-02"].x, "ww");

  // The callback gets each person, date and parsed day and returns the cells to store, which lets
  // a caller vary one template by date. Overwriting keeps the note but drops the repeated cells,
  // as they belonged to the replaced day.
  const RestApplied over = s.applyWorkMap(
      {"c1"}, "2025-03-01", "2025-03-02", "SN 08-12",
      [](const std::string&, const std::string& date, const std::string& c) {
        return date == "2025-03-02" ? std::string(48, 'p') : c;
      },
      true);
  EXPECT_EQ(over.applied, 2);
  EXPECT_EQ(s.days["c1"]["2025-03-02"].c, std::string(48, 'p'));
  EXPECT_EQ(s.days["c1"]["2025-03-02"].n, "kept");
  EXPECT_EQ(s.days["c1"]["2025-03-02"].x, "");

  // 1 May as the last date makes exactly 62 days, the longest range accepted.
  const RestApplied full =
      s.applyWorkMap({"c3"}, "2025-03-01", "2025-05-01", "8-12", nullptr, false);
  EXPECT_EQ(full.applied, 62);

  ASSERT_TRUE(s.setDay("c2", "2025-03-04", {.c = std::string(48, '0'), .n = "own"}));
  const RestApplied copy = s.copyPrev({"c1", "c2", "c9"}, "2025-03-04", false);
  EXPECT_EQ(copy.applied, 1);  // c1; c2 has a day, c9 no day before
  EXPECT_EQ(copy.skipped, 2);
  EXPECT_EQ(s.days["c1"]["2025-03-04"].c, s.days["c1"]["2025-03-03"].c);
  // With overwriting, the cells come from the day before, while the note remains the one of the
  // day being filled.
  const RestApplied copy2 = s.copyPrev({"c2"}, "2025-03-04", true);
  EXPECT_EQ(copy2.applied, 1);
  EXPECT_EQ(s.days["c2"]["2025-03-04"].n, "own");
  EXPECT_EQ(s.days["c2"]["2025-03-04"].c, cells({{{16, 24}, 's'}}));
}

}  // namespace
}  // namespace brinmar

namespace brinmar {
namespace {

// Adds a crew to a fresh app. Three of the five are able seamen under different spellings, so
// their places 0, 1 and 2 can be told apart, and c2 has no given name.
class RestMonth : public FreshAppTest {  // today is 2026-05-08 in the ship's zone
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    crewOf(*a).crew = {{.id = "c1", .family = "Able", .given = "Ann", .rank = "AB"},
                       {.id = "c2", .family = "Bosun", .given = "", .rank = "Bosun"},
                       {.id = "c3", .family = "Best", .given = "Bo", .rank = "A/B"},
                       {.id = "c4", .family = "Ord", .given = "Olga", .rank = "OS"},
                       {.id = "c5", .family = "Third", .given = "Tim", .rank = "Able seaman"}};
  }
  RestStore& rest() { return restOf(*a); }
  // Stores a day from work text. The text must be readable, as the parser's result is used
  // unchecked. A failed ASSERT here ends this helper only and not the test that called it.
  void day(const std::string& crew, const std::string& date, const std::string& work) {
    ASSERT_TRUE(rest().setDay(crew, date, {.c = *restParseWork(work)})) << date;
  }
  // Asks for the full view without edits. On an error it records the failure and returns a null
  // Json, so the test goes on instead of reading a missing value.
  Json view(const std::string& crew, const std::string& month) {
    auto v = restMonthOut(*a, crew, month, nullptr, true);
    EXPECT_TRUE(v) << (v ? "" : v.error().text());
    return v ? *v : Json();
  }
  // Asks for the check alone and puts the outcome into one text. A null e means no edits, which is
  // not the same as an empty draft.
  std::string failure(const std::string& crew, const std::string& month, const RestDraft* e) {
    auto v = restMonthOut(*a, crew, month, e, false);
    return v ? "ok" : v.error().code + "/" + v.error().detail;
  }
};

TEST_F(RestMonth, EmptyViewAndBadRequests) {
  // Set aside and put back further down, so that one test covers both an empty and a full crew
  // list. A moved-from vector has no guaranteed content, hence the clear().
  std::vector<CrewMember> crew = std::move(crewOf(*a).crew);
  crewOf(*a).crew.clear();
  const Json empty = view("", "2026-05");
  EXPECT_EQ(empty["empty"], true);
  EXPECT_EQ(empty["crew"], "");
  EXPECT_EQ(empty["people"], Json::array());
  EXPECT_EQ(empty["dates"].size(), 31u);
  for (const char* k : {"month", "today", "rules", "ruleName", "templates", "presets"})
    EXPECT_TRUE(empty.contains(k)) << k;
  EXPECT_FALSE(empty.contains("check"));
  // With nobody on board the view answers with an empty page, but a check needs someone to judge:
  // a draft, even an empty one, is then an error.
  const RestDraft none;
  EXPECT_EQ(failure("", "2026-05", &none), "bad_request/crew");

  crewOf(*a).crew = std::move(crew);
  EXPECT_EQ(failure("nobody", "2026-05", nullptr), "bad_request/crew");
  EXPECT_EQ(failure("c1", "2026-13", nullptr), "bad_request/month");
  EXPECT_EQ(view("c1", "2026-5")["month"], "2026-05");  // the ship's month
  EXPECT_EQ(view("", "2026-04")["crew"], "c1");          // the first person
  struct Case {
    std::string key;
    std::optional<RestDay> day;
  };
  // One bad entry refuses the whole draft and is named by its date. The last case shows that a key
  // must be a date even when the entry only deletes a day.
  const Case cases[] = {
      {"2026-05-03", RestDay{.c = std::string(47, '0')}},
      {"2026-05-04", RestDay{.c = std::string(47, '0') + "x"}},
      {"monday", RestDay{.c = std::string(48, '0')}},
      {"monday", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const RestDraft e{{"2026-05-01", RestDay{.c = std::string(48, '0')}}, {c.key, c.day}};
    EXPECT_EQ(failure("c1", "2026-05", &e), "bad_request/" + c.key);
  }
}

TEST_F(RestMonth, FullViewAndChecksOfEdits) {
  // Has both an own template and a watch setting that differ from what the rank would give, so the
  // view must show the person's choice beside the rank's.
  rest().people["c3"] = {.watch = false, .tpl = "day", .on = "2026-04-01"};
  day("c3", "2026-04-23", "SN 08:00-12:00");  // 8 days before: not in the view
  day("c3", "2026-04-24", "SN 08:00-12:00");
  day("c3", "2026-05-01", "SN 08:00-12:00");
  day("c3", "2026-05-07", "SN 02:00-20:00");  // 6 h rest
  day("c3", "2026-05-10", "SN 08:00-12:00");
  day("c3", "2026-05-14", "SN 00:00-20:00");
  // The view's clock list covers the dates the days cover: 30 April lies in the week before the
  // month and is included, 1 June is past its end and is not.
  ASSERT_TRUE(rest().setClock("2026-04-30", {{.min = 60, .at = 4}}));
  ASSERT_TRUE(rest().setClock("2026-05-20", {{.min = -60, .at = 4}}));
  ASSERT_TRUE(rest().setClock("2026-06-01", {{.min = 60, .at = 4}}));
  // Without a departure the stay counts as 24 hours, from 23:00 on the 12th to 23:00 on the 13th,
  // so both dates are marked as in port.
  reportsOf(*a).ports = {{.id = "p", .ata = Time::fromCivil(2026, 5, 12, 23, 0)}};

  const Json v = view("c3", "2026-05");
  EXPECT_EQ(v["crew"], "c3");
  EXPECT_EQ(v["today"], "2026-05-08");
  EXPECT_EQ(v["tz"], 0);
  EXPECT_EQ(v["person"], Json::parse(R"({"id":"c3","name":"Bo Best","family":"Best","given":"Bo",
    "rank":"A/B","inCrew":true,"watch":false,"on":"2026-04-01","off":"","tpl":"day",
    "tplOwn":"day","tplRank":"w04"})"));  // the second AB's watch
  std::vector<std::string> keys;
  for (const auto& [d, x] : v["days"].items()) keys.push_back(d);
  EXPECT_EQ(keys, (std::vector<std::string>{"2026-04-24", "2026-05-01", "2026-05-07",
                                            "2026-05-10", "2026-05-14"}));
  keys.clear();
  for (const auto& [d, x] : v["clock"].items()) keys.push_back(d);
  EXPECT_EQ(keys, (std::vector<std::string>{"2026-04-30", "2026-05-20"}));
  EXPECT_EQ(v["port"], Json::parse(R"({"2026-05-12":true,"2026-05-13":true})"));
  EXPECT_EQ(v["proposals"], Json::array());
  EXPECT_EQ(v["presets"]["exc"]["min7"], 70);
  EXPECT_EQ(v["people"].size(), 5u);
  EXPECT_FALSE(v["people"][0].contains("nth"));

  const Json& ck = v["check"];
  for (const char* k : {"issues", "rest", "rest7", "len", "bad", "status", "fixes", "missing"})
    EXPECT_TRUE(ck.contains(k)) << k;
  // The status depends on today, 8 May. A breach is nc on a past date and fnc on a coming one; a
  // good day is ok in the past and plan in the future; a past date without a record is miss.
  EXPECT_EQ(ck["status"]["2026-05-01"], "ok");
  EXPECT_EQ(ck["status"]["2026-05-07"], "nc");
  EXPECT_EQ(ck["status"]["2026-05-10"], "plan");
  EXPECT_EQ(ck["status"]["2026-05-14"], "fnc");
  EXPECT_EQ(ck["status"]["2026-05-02"], "miss");
  EXPECT_FALSE(ck["status"].contains("2026-05-09"));  // after today, no record: no entry
  EXPECT_TRUE(ck["fixes"].contains("2026-05-07"));
  EXPECT_TRUE(ck["bad"].contains("2026-05-07"));
  EXPECT_EQ(ck["missing"][0], "2026-05-02");

  // A check judges the edits and answers the check object alone, storing nothing.
  const std::string before = Json(rest()).dump();
  // An entry with a day replaces the stored one and nullopt removes it, both for this check only.
  const RestDraft e{{"2026-05-07", RestDay{.c = *restParseWork("SN 08:00-12:00")}},
                    {"2026-05-01", std::nullopt}};
  const auto check = restMonthOut(*a, "c3", "2026-05", &e, false);
  ASSERT_TRUE(check);
  EXPECT_FALSE(check->contains("person"));
  EXPECT_EQ((*check)["status"]["2026-05-07"], "ok");
  EXPECT_EQ((*check)["status"]["2026-05-01"], "miss");
  // Still an empty object and not a missing member, even though the stored 14 May, which the draft
  // leaves alone, stays in breach.
  EXPECT_EQ((*check)["fixes"], Json::object());
  EXPECT_EQ(Json(rest()).dump(), before);
}

// Days with work from 06:00 to 22:00 leave 8 h of rest against the required 10, so 1 to 15 April
// are all in breach. Proposals stop after twelve dates, while the status goes on marking the rest.
// The whole month is past, so none of this is planned work.
TEST_F(RestMonth, FixesForTheFirstTwelveNonConformingDates) {
  for (const std::string& d : dateSeq("2026-04-01", "2026-04-30"))
    day("c1", d, d <= "2026-04-15" ? "SN 06:00-22:00" : "SN 08:00-12:00");
  const Json v = view("c1", "2026-04");
  std::vector<std::string> fixed;
  for (const auto& [d, x] : v["check"]["fixes"].items()) fixed.push_back(d);
  EXPECT_EQ(fixed, dateSeq("2026-04-01", "2026-04-12"));
  EXPECT_EQ(v["check"]["status"]["2026-04-15"], "nc");
}

// Crew members come first, in the order of the crew list, then former ones by id. A former person
// appears only in a month with recorded days, which is why z5, with a day in April only, is not
// listed for May.
TEST_F(RestMonth, PeopleOfTheMonth) {
  rest().people["z9"] = {.name = "Old Hand", .rank = "Oiler", .watch = false, .on = "2026-01-02",
                         .off = "2026-05-03"};
  day("z9", "2026-05-02", "SN 08:00-12:00");
  day("z9", "2026-04-30", "SN 08:00-12:00");
  day("z1", "2026-05-05", "SN 08:00-12:00");  // former, no settings
  day("z5", "2026-04-05", "SN 08:00-12:00");  // former, another month only
  day("c4", "2026-05-06", "SN 08:00-12:00");

  std::vector<std::string> rows;
  // nth counts the earlier crew members with the same rank key, so c1, c3 and c5 get 0, 1 and 2
  // despite their spellings. Those no longer aboard stay at 0.
  for (const restPersonRef& p : restPeopleList(*a, "2026-05"))
    rows.push_back(fmt::format("{}|{}|{}|{}|{}", p.id, p.name, p.rank, p.inCrew, p.nth));
  EXPECT_EQ(rows, (std::vector<std::string>{"c1|Ann Able|AB|true|0", "c2|Bosun|Bosun|true|0",
                                            "c3|Bo Best|A/B|true|1", "c4|Olga Ord|OS|true|0",
                                            "c5|Tim Third|Able seaman|true|2", "z1|||false|0",
                                            "z9|Old Hand|Oiler|false|0"}));
  EXPECT_EQ(restNth(*a), (std::map<std::string, int>{
                             {"c1", 0}, {"c2", 0}, {"c3", 1}, {"c4", 0}, {"c5", 2}}));

  // The same seven people as in the list above, now with their settings, their days of this month
  // and the evaluation of those days.
  const auto pm = restPeople(*a, "2026-05");
  ASSERT_EQ(pm.size(), 7u);
  EXPECT_TRUE(pm[0].Watch);  // the rank's default
  const restPersonMonth& old = pm[6];
  EXPECT_EQ(old.Name, "Old Hand");
  // A former person is known only by the one name kept in the settings; it is not split into
  // family and given name.
  EXPECT_TRUE(old.Family.empty() && old.Given.empty());
  EXPECT_FALSE(old.Watch);
  EXPECT_EQ(old.On + " " + old.Off, "2026-01-02 2026-05-03");
  ASSERT_EQ(old.Days.size(), 1u);  // this month's only
  // Four hours of work leave 24 - 4 = 20 hours of rest.
  EXPECT_EQ(old.Ev.Rest.at("2026-05-02"), 20);
  EXPECT_TRUE(restPeople(*a, "2026-13").empty());

  // Being on the crew list, having stored days or having a settings entry is each enough to be
  // known; an empty settings entry counts as well.
  EXPECT_FALSE(knownCrew(*a, ""));
  EXPECT_TRUE(knownCrew(*a, "z1"));  // stored days only
  EXPECT_TRUE(knownCrew(*a, "c2"));
  EXPECT_FALSE(knownCrew(*a, "z7"));
  rest().people["z7"] = {};
  EXPECT_TRUE(knownCrew(*a, "z7"));

  // Settings are made for a member with days only; members without either get none.
  rest().people["c1"] = {.name = "old", .rank = "OS", .tpl = "w04"};
  // Copies name and rank from the crew list into the settings, so that a person's records can
  // still be labelled after leaving. The chosen template is kept, and z9, who is no longer on the
  // list, keeps the old name.
  snapPeople(*a);
  EXPECT_EQ(rest().people["c4"].name + "|" + rest().people["c4"].rank, "Olga Ord|OS");
  EXPECT_EQ(rest().people["c1"].name + "|" + rest().people["c1"].rank + "|" +
                rest().people["c1"].tpl,
            "Ann Able|AB|w04");
  EXPECT_FALSE(rest().people.contains("c2"));
  EXPECT_EQ(rest().people["z9"].name, "Old Hand");
}

// Only departure reports count, and only those whose time lies in the past and within the span.
// The noon report dated now would otherwise make the five-hour check true.
TEST_F(RestMonth, DepartedWithin) {
  const auto hours = [](int h) { return std::chrono::hours(h); };
  EXPECT_FALSE(departedWithin(*a, hours(24)));
  Report dep{.id = "d", .type = "departure", .when = now().add(-hours(5))};
  reportsOf(*a).reports = {dep, {.id = "n", .type = "noon", .when = now()}};
  EXPECT_TRUE(departedWithin(*a, hours(24)));
  // The departure was five hours ago, and at that age it no longer counts as within five hours.
  EXPECT_FALSE(departedWithin(*a, hours(5)));
  reportsOf(*a).reports[0].when = now().add(hours(2));  // a report of a planned departure
  EXPECT_FALSE(departedWithin(*a, hours(24)));
}

}  // namespace
}  // namespace brinmar
