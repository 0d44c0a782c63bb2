/*
 * Runs tables of recorded work through the rest evaluation and compares the issues it reports with
 * hand-worked text lines. A table row passes through one loop that builds a fresh store, writes
 * the fills day by day, applies an optional setup, evaluates a date range and formats the issues.
 * Setup has to come after the fills, since it may reuse or overwrite stored days. Extra checks on
 * the per-day maps run last, on the same result. One test covers edge cases of the evaluation, the
 * other cases worked from the convention's limits.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <numeric>

#include "safety/rest.h"

namespace brinmar {
namespace {

// One stretch of identical days, both ends included: equal dates in from and to fill a single day.
// The work text goes through restParseWork, and an empty text still records a day, one with no
// work in it.
struct Fill {
  std::string from, to, work;
};

// One scenario. An empty want is itself a check, since it demands that no issue at all is
// reported. The range lo to hi may be narrower than the fills, which lets a row put work before
// the judged days.
struct Row {
  std::string_view why;
  std::string preset;
  std::vector<Fill> fills;  // later fills replace earlier days
  std::string lo, hi;
  std::vector<std::string> want;  // "rule date from|to val/lim exc", in result order
  // Both hooks are optional; an empty std::function tests false and is passed over.
  std::function<void(RestStore&)> setup = nullptr;
  std::function<void(const restEval&)> more = nullptr;
};

std::string issueLine(const RestIssue& i) {
  // The exception brings its own leading space, so an issue without one ends right after the
  // limit. A changed format here would break every non-empty want list.
  return fmt::format("{} {} {}|{} {}/{}{}", i.rule, i.date, i.from, i.to, hrs(i.val), hrs(i.lim),
                     i.exc.empty() ? "" : " " + i.exc);
}

// Half-open, a up to b - 1, like the half-hour cell ranges it is compared with: 06:00 to 22:00 is
// span(12, 44). It needs b >= a, as the difference becomes the vector's size.
std::vector<int> span(int a, int b) {
  std::vector<int> v(b - a);
  std::iota(v.begin(), v.end(), a);
  return v;
}

void runRows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    // Adds the row's title to a failure message, because all rows share the same assertion lines.
    SCOPED_TRACE(r.why);
    RestStore s;
    s.rules = restPreset(r.preset);
    s.normalize();
    for (const Fill& f : r.fills) {
      const auto c = restParseWork(f.work);
      // A failed ASSERT returns from runRows, so the rows after it are not run, while a failed
      // EXPECT lets them go on.
      ASSERT_TRUE(c) << f.work;
      for (const std::string& d : dateSeq(f.from, f.to)) ASSERT_TRUE(s.setDay("c1", d, {.c = *c}));
    }
    // The fills are stored by now, so a setup can read back a day's cells, as the clock row does.
    if (r.setup) r.setup(s);
    // The last argument stands for today. It lies after the dates of all rows, so no judged day
    // counts as being in the future.
    const restEval ev = s.restEvaluate("c1", r.lo, r.hi, "2025-04-30");
    std::vector<std::string> got;
    for (const RestIssue& i : ev.Issues) {
      EXPECT_EQ(i.crew, "c1");
      got.push_back(issueLine(i));
    }
    // Compares whole vectors, so the order of the issues counts as well as their text.
    EXPECT_EQ(got, r.want);
    if (r.more) r.more(ev);
  }
}

// Breaks no limit by itself: 8 h of work leave 15 h of rest overnight and 1 h at noon, 16 h in two
// periods. Rows use it as quiet background, so the reported issues come from the odd day alone.
const std::string kDayWork = "SN 08:00-12:00, 13:00-17:00";

TEST(RestEvaluate, MeetsTheEdgeCasesOfTheRules) {
  // The split row rests 8 h at night plus three single hours, 11 h in all, but its two longest
  // periods give only 8 + 1 = 9 of 10. Under the exceptions, work from 08:00 to 21:30 leaves 7 x
  // 10.5 = 73.5 h a week. Weeks ending on the 7th through the 21st are 15 days below 77, one more
  // than two weeks hold, so x2w falls on the 21st.
  const std::vector<Row> rows = {
      {"two watches a day",
       "std",
       {{"2025-03-01", "2025-03-14", "SW 00:00-04:00, 12:00-16:00"}},
       "2025-03-01",
       "2025-03-14",
       {},
       nullptr,
       [](const restEval& ev) {
         EXPECT_EQ(ev.Rest.at("2025-03-05"), 16);
         // Seven days of 16 h each.
         EXPECT_EQ(ev.Rest7.at("2025-03-10"), 112);
         EXPECT_EQ(ev.Rest7.at("2025-03-03"), -1);  // its 7 days reach unrecorded ones
         EXPECT_EQ(ev.Len.at("2025-03-05"), 24);
         EXPECT_TRUE(ev.Missing.empty());
         EXPECT_TRUE(ev.Bad.empty());
       }},
      {"work until 22:30 every day",
       "std",
       {{"2025-03-01", "2025-03-07", "SN 08:00-22:30"}},
       "2025-03-01",
       "2025-03-07",
       {"r24 2025-03-01 2025-02-28 22:30|2025-03-01 22:30 9.5/10",
        "gap 2025-03-01 2025-03-01 08:00|2025-03-01 22:30 14.5/14",
        "gap 2025-03-02 2025-03-02 08:00|2025-03-02 22:30 14.5/14",
        "gap 2025-03-03 2025-03-03 08:00|2025-03-03 22:30 14.5/14",
        "gap 2025-03-04 2025-03-04 08:00|2025-03-04 22:30 14.5/14",
        "gap 2025-03-05 2025-03-05 08:00|2025-03-05 22:30 14.5/14",
        "gap 2025-03-06 2025-03-06 08:00|2025-03-06 22:30 14.5/14",
        "r7 2025-03-07 2025-02-28 22:30|2025-03-07 22:30 66.5/77",
        "gap 2025-03-07 2025-03-07 08:00|2025-03-07 22:30 14.5/14"}},
      {"one long day among day work",
       "std",
       {{"2025-03-01", "2025-03-10", kDayWork}, {"2025-03-05", "2025-03-05", "SN 06:00-22:00"}},
       "2025-03-01",
       "2025-03-10",
       {"r24 2025-03-05 2025-03-04 22:00|2025-03-05 22:00 8/10",
        "gap 2025-03-05 2025-03-05 06:00|2025-03-05 22:00 16/14"},
       nullptr,
       [](const restEval& ev) {
         // Guards the lookup below, since at() throws on a missing key; the failed ASSERT would
         // leave just this lambda.
         ASSERT_EQ(ev.Bad.size(), 1u);
         EXPECT_EQ(ev.Bad.at("2025-03-05"), span(12, 44));
       }},
      {"8 h at night and three breaks: split, one issue per run",
       "std",
       {{"2025-03-01", "2025-03-05", "04:00-08:00, 09:00-13:00, 14:00-18:00, 19:00-20:00"}},
       "2025-03-01",
       "2025-03-05",
       {"split 2025-03-01 2025-03-01 04:00|2025-03-02 04:00 9/10",
        "split 2025-03-02 2025-03-02 04:00|2025-03-03 04:00 9/10",
        "split 2025-03-03 2025-03-03 04:00|2025-03-04 04:00 9/10",
        "split 2025-03-04 2025-03-04 04:00|2025-03-05 04:00 9/10"}},
      {"four periods of 3 h: long, split not judged",
       "std",
       {{"2025-03-01", "2025-03-03", "03:00-06:00, 09:00-12:00, 15:00-18:00, 21:00-24:00"}},
       "2025-03-01",
       "2025-03-03",
       {"long 2025-03-01 2025-03-01 03:00|2025-03-02 03:00 3/6"}},
      {"a drill day is an exception",
       "std",
       {{"2025-03-01", "2025-03-07", kDayWork},
        {"2025-03-08", "2025-03-08", "DR 02:00-04:00, SN 08:00-12:00, 13:00-22:00"}},
       "2025-03-01",
       "2025-03-08",
       {"r24 2025-03-08 2025-03-07 22:00|2025-03-08 22:00 9/10 drill"},
       nullptr,
       [](const restEval& ev) { EXPECT_TRUE(ev.Bad.empty()); }},
      {"the drill day when drills are not excused",
       "std",
       {{"2025-03-01", "2025-03-07", kDayWork},
        {"2025-03-08", "2025-03-08", "DR 02:00-04:00, SN 08:00-12:00, 13:00-22:00"}},
       "2025-03-01",
       "2025-03-08",
       {"r24 2025-03-08 2025-03-07 22:00|2025-03-08 22:00 9/10"},
       [](RestStore& s) { s.rules.excuseDrills = false; },
       [](const restEval& ev) {
         // The outlined cells are the work of that day: 02:00-04:00 is 4 to 7, 08:00-12:00 is 16
         // to 23 and 13:00-22:00 is 26 to 43. The noon hour, 24 and 25, stays out.
         std::vector<int> want = span(4, 8);
         for (int i : span(16, 24)) want.push_back(i);
         for (int i : span(26, 44)) want.push_back(i);
         EXPECT_EQ(ev.Bad.at("2025-03-08"), want);
       }},
      {"three periods on more than two days in 7",
       "exc",
       {{"2025-03-01", "2025-03-07", kDayWork},
        {"2025-03-08", "2025-03-11", "SN 06:00-12:00, 14:00-20:00, 22:00-24:00"}},
       "2025-03-01",
       "2025-03-11",
       {"x3 2025-03-11 2025-03-11|2025-03-11 3/2"}},
      {"weeks below 77 h under the exceptions",
       "exc",
       {{"2025-03-01", "2025-03-31", "SN 08:00-21:30"}},
       "2025-03-01",
       "2025-03-31",
       {"x2w 2025-03-21 2025-03-07|2025-03-21 15/2"}},
      {"a worst window mostly before lo is booked on lo",
       "std",
       {{"2025-03-01", "2025-03-10", kDayWork},
        {"2025-03-04", "2025-03-04", "SN 10:00-24:00"},
        {"2025-03-05", "2025-03-05", "SN 00:00-02:00, 08:00-12:00, 13:00-17:00"}},
       "2025-03-05",
       "2025-03-10",
       {"r24 2025-03-05 2025-03-04 10:00|2025-03-05 10:00 6/10",
        "gap 2025-03-05 2025-03-04 10:00|2025-03-05 02:00 16/14"}},
      {"missing days between records and before today",
       "std",
       {{"2025-03-01", "2025-03-02", kDayWork},
        {"2025-03-04", "2025-03-04", kDayWork},
        {"2025-03-06", "2025-03-06", kDayWork}},
       "2025-02-27",
       "2025-03-08",
       {},
       nullptr,
       [](const restEval& ev) {
         // February 27 and 28 are in the range but precede the first record, so they are not
         // missing. The 7th and 8th follow the last record and are, being before today.
         EXPECT_EQ(ev.Missing, std::vector<std::string>(
                                   {"2025-03-03", "2025-03-05", "2025-03-07", "2025-03-08"}));
         EXPECT_EQ(ev.Rest7.at("2025-03-06"), -1);
         EXPECT_FALSE(ev.Rest.contains("2025-03-05"));
         // Len covers all ten days from February 27 to March 8, recorded or not, unlike Rest.
         EXPECT_EQ(ev.Len.size(), 10u);
       }},
  };
  runRows(rows);

  // Missing days stop at today.
  RestStore s;
  s.normalize();
  for (const char* d : {"2025-03-01", "2025-03-04"})
    ASSERT_TRUE(s.setDay("c1", d, {.c = std::string(48, '0')}));
  // Today is the 3rd here: the 2nd is missing, today itself is not yet, although a record on the
  // 4th follows it.
  EXPECT_EQ(s.restEvaluate("c1", "2025-03-01", "2025-03-10", "2025-03-03").Missing,
            std::vector<std::string>({"2025-03-02"}));
  // A date without leading zeros is refused, and the result comes back empty.
  EXPECT_TRUE(s.restEvaluate("c1", "2025-3-1", "2025-03-10", "2025-03-03").Len.empty());
}

// Cases worked from the rule texts themselves: at least 10 h of rest in any 24 h and 77 h in any
// 7 days, in at most two periods one of at least 6 h, at most 14 h between periods; the
// exceptions of 70 h a week for at most two weeks.
TEST(RestEvaluate, FollowsTheConventionRuleTexts) {
  // Limits are inclusive: 7 x 11 = 77 h passes, 6 x 11 + 10 = 76 h does not. In the first row rest
  // runs from 20:00 to 05:00, so the 24 h from 06:00 hold 9 h although both calendar days look
  // fine. At 70 h a week r7 is expected once, on the first day of the run, not again on later
  // days.
  const std::vector<Row> rows = {
      {"rest 00-06 and 20-24, next day work 05-10: 06:00 to 06:00 holds 9 h",
       "std",
       {{"2025-03-10", "2025-03-10", "06:00-20:00"}, {"2025-03-11", "2025-03-11", "05:00-10:00"}},
       "2025-03-10",
       "2025-03-11",
       {"r24 2025-03-10 2025-03-10 06:00|2025-03-11 06:00 9/10"}},
      {"rest 00-04, 08-12, 16-20 daily: no period of 6 h",
       "std",
       {{"2025-03-01", "2025-03-07", "04:00-08:00, 12:00-16:00, 20:00-24:00"}},
       "2025-03-01",
       "2025-03-07",
       {"long 2025-03-01 2025-03-01 04:00|2025-03-02 04:00 4/6"}},
      {"7 days of 11 h rest make 77 h",
       "std",
       {{"2025-03-01", "2025-03-07", "08:00-21:00"}},
       "2025-03-01",
       "2025-03-07",
       {}},
      {"6 days of 11 h and one of 10 h make 76 h",
       "std",
       {{"2025-03-01", "2025-03-07", "08:00-21:00"}, {"2025-03-04", "2025-03-04", "08:00-22:00"}},
       "2025-03-01",
       "2025-03-07",
       {"r7 2025-03-07 2025-02-28 21:00|2025-03-07 21:00 76/77"}},
      {"work 05:00-19:30 daily",
       "std",
       {{"2025-03-01", "2025-03-03", "05:00-19:30"}},
       "2025-03-01",
       "2025-03-03",
       {"r24 2025-03-01 2025-02-28 19:30|2025-03-01 19:30 9.5/10",
        "gap 2025-03-01 2025-03-01 05:00|2025-03-01 19:30 14.5/14",
        "gap 2025-03-02 2025-03-02 05:00|2025-03-02 19:30 14.5/14",
        "gap 2025-03-03 2025-03-03 05:00|2025-03-03 19:30 14.5/14"}},
      {"72 h of work in 7 days, at most 14 h in 24",
       "std",
       {{"2025-03-01", "2025-03-04", "08:00-22:00"},
        {"2025-03-05", "2025-03-05", "08:00-16:00"},
        {"2025-03-06", "2025-03-07", "08:00-12:00"}},
       "2025-03-01",
       "2025-03-07",
       {}},
      {"the same with one day of 14.5 h",
       "std",
       {{"2025-03-01", "2025-03-04", "08:00-22:00"},
        {"2025-03-02", "2025-03-02", "08:00-22:30"},
        {"2025-03-05", "2025-03-05", "08:00-16:00"},
        {"2025-03-06", "2025-03-07", "08:00-12:00"}},
       "2025-03-01",
       "2025-03-07",
       {"r24 2025-03-02 2025-03-01 22:30|2025-03-02 22:30 9.5/10",
        "gap 2025-03-02 2025-03-02 08:00|2025-03-02 22:30 14.5/14"}},
      {"rest 22:00-08:00 daily: 70 h a week",
       "std",
       {{"2025-03-01", "2025-03-31", "08:00-22:00"}},
       "2025-03-01",
       "2025-03-31",
       {"r7 2025-03-07 2025-02-28 22:00|2025-03-07 22:00 70/77"}},
      {"the same under the exceptions: two weeks at most",
       "exc",
       {{"2025-03-01", "2025-03-31", "08:00-22:00"}},
       "2025-03-01",
       "2025-03-31",
       {"x2w 2025-03-21 2025-03-07|2025-03-21 15/2"}},
      {"a day retarded 1 h is judged in real half hours",
       "std",
       {{"2025-03-09", "2025-03-09", ""}, {"2025-03-10", "2025-03-10", "00:00-14:00"}},
       "2025-03-09",
       "2025-03-10",
       {"r24 2025-03-10 2025-03-09 15:00|2025-03-10 14:00 9/10",
        "gap 2025-03-10 2025-03-10 00:00|2025-03-10 14:00 15/14"},
       [](RestStore& s) {
         ASSERT_TRUE(s.setClock("2025-03-10", {{.min = -60, .at = 4}}));
         // Keeps the cells the fill stored and adds work in the two repeated half hours. The day
         // then has 14 + 1 = 15 h of work, which is the 15/14 gap expected above.
         ASSERT_TRUE(s.setDay("c1", "2025-03-10", {.c = s.days["c1"]["2025-03-10"].c, .x = "11"}));
       },
       [](const restEval& ev) {
         EXPECT_EQ(ev.Len.at("2025-03-10"), 25);
         // 25 h of day less 15 h of work.
         EXPECT_EQ(ev.Rest.at("2025-03-10"), 10);
         EXPECT_EQ(ev.Len.at("2025-03-09"), 24);
         EXPECT_EQ(ev.Bad.at("2025-03-10"), span(0, 28));  // repeated cells not outlined
       }},
  };
  runRows(rows);
}

}  // namespace
}  // namespace brinmar
