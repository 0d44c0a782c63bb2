/*
 * Checks the report helpers: picking the latest report, reading form fields, formatting numbers
 * and text, rhumb-line sailing, ETA and position, and the more lenient number and duration helpers
 * of the engine side. Most tests run a table of inputs beside the expected results, refused inputs
 * included, so a new edge case is usually one more row. The rhumb-line functions are also compared
 * with the external program RhumbSolve, and that test is skipped where the program cannot be
 * started.
 */
#include "reports/report.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/numbers.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "reports/fuelcf.h"

namespace brinmar {
namespace {

// Reports b and c share the latest time. Departure is named first in the type list, yet b wins
// because it stands earlier in the reports: the order of the types carries no preference.
TEST(LatestOf, LatestTimeEarlierInListWinsTies) {
  const Time t1 = *parseRFC3339("2026-03-01T00:00:00Z"), t2 = *parseRFC3339("2026-03-02T00:00:00Z");
  const std::vector<Report> list = {{.id = "a", .type = "noon", .when = t1},
                                    {.id = "b", .type = "arrival", .when = t2},
                                    {.id = "c", .type = "departure", .when = t2},
                                    {.id = "d", .type = "noon", .when = t1}};
  EXPECT_EQ(latestOf(list, {"noon"})->id, "a");
  EXPECT_EQ(latestOf(list, {"departure", "arrival"})->id, "b");
  EXPECT_EQ(latestOf(list, {"nor"}), nullptr);
}

// The parse result is dereferenced unchecked, so pass only text that parses.
Time utc(const char* s) { return *parseRFC3339(s); }

// Refused text must leave v at 0 with bad set, while empty or blank text sets neither flag.
// "1,234.5" is refused because its comma turns into a point, which leaves two points.
TEST(Fields, NumReadsDecimalCommaAndBlanksRefusesTheRest) {
  struct Case {
    const char* in;
    double v;
    bool present, bad;
  };
  // 400 nines are well-formed digits but exceed the largest 64-bit float, about 1.8e308, so the
  // field must be bad rather than infinite.
  const std::string digits400(400, '9');
  const std::map<std::string, std::string> m = {{"big", digits400}};
  EXPECT_TRUE(fields{m}.num("big").bad);
  for (const Case& c :
       {Case{"12,5", 12.5, true, false}, Case{"1 234", 1234, true, false},
        Case{" 1 234,5 ", 1234.5, true, false}, Case{"-.5", -0.5, true, false},
        Case{"+5", 5, true, false}, Case{"5.", 5, true, false}, Case{"", 0, false, false},
        Case{"   ", 0, false, false}, Case{"1,234.5", 0, false, true}, Case{"1e5", 0, false, true},
        Case{"abc", 0, false, true}, Case{".", 0, false, true}, Case{"--1", 0, false, true}}) {
    SCOPED_TRACE(c.in);
    // fields holds a reference to the map, not a copy, so the map has to outlive it.
    const std::map<std::string, std::string> f = {{"x", c.in}};
    const NumRead n = fields{f}.num("x");
    EXPECT_EQ(n.v, c.v);
    EXPECT_EQ(n.present, c.present);
    EXPECT_EQ(n.bad, c.bad);
  }
  const std::map<std::string, std::string> none;
  EXPECT_FALSE(fields{none}.num("x").present);  // a missing key reads as empty
}

// The default 45 differs from the numbers in the table, so a fallback cannot be mistaken for a
// parsed value. 840 and -720 are the inclusive ends of the range; 841 is just outside.
TEST(Fields, ZoneTakesWholeMinutesInRangeElseTheDefault) {
  for (auto [in, want] : std::vector<std::pair<const char*, int>>{{"+60", 60},
                                                                  {" 840 ", 840},
                                                                  {"-720", -720},
                                                                  {"841", 45},
                                                                  {"60.5", 45},
                                                                  {"abc", 45},
                                                                  {"", 45},
                                                                  {"++5", 45}}) {
    const std::map<std::string, std::string> f = {{"tz", in}};
    EXPECT_EQ(fields{f}.tz(45), want) << in;
  }
}

// With an offset of 180 minutes, 01:00 on 5 March falls on the previous day in UTC, 22:00 on 4
// March. Both texts empty means not present, but one without the other is bad.
TEST(Fields, ShipTimeToUTCAndRefusedDates) {
  struct Case {
    const char *date, *time;
    const char* want;  // empty: not present
    bool bad;
  };
  for (const Case& c : {Case{"2025-03-05", "01:00", "2025-03-04T22:00:00Z", false},
                        Case{"2025-03-05", "0930", "2025-03-05T06:30:00Z", false},
                        Case{"", "", "", false}, Case{"2025-02-30", "10:00", "", true},
                        Case{"2025-3-5", "10:00", "", true}, Case{"2025-03-05", "", "", true},
                        Case{"", "10:00", "", true}, Case{"2025-03-05", "930", "", true}}) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    const std::map<std::string, std::string> f = {{"d", c.date}, {"t", c.time}};
    const TimeRead r = fields{f}.lt("d", "t", 180);
    EXPECT_EQ(r.bad, c.bad);
    EXPECT_EQ(r.present, *c.want != 0);
    if (r.present) EXPECT_EQ(formatRFC3339(r.t), c.want);
  }
}

// Without a separator exactly four digits are needed, so "930" is refused; with one, single digits
// pass, as in "1:5".
TEST(Formats, ParseHM) {
  using HM = std::optional<std::pair<int, int>>;
  for (auto [in, want] : std::vector<std::pair<const char*, HM>>{{"09:30", std::pair{9, 30}},
                                                                 {"0930", std::pair{9, 30}},
                                                                 {"7.05", std::pair{7, 5}},
                                                                 {" 23:59 ", std::pair{23, 59}},
                                                                 {"1:5", std::pair{1, 5}},
                                                                 {"930", std::nullopt},
                                                                 {"24:00", std::nullopt},
                                                                 {"12:60", std::nullopt},
                                                                 {"09:30:00", std::nullopt},
                                                                 {"", std::nullopt},
                                                                 {"ab:cd", std::nullopt},
                                                                 {"12:", std::nullopt}})
    EXPECT_EQ(parseHM(in), want) << in;
}

// Exact halves go to the even digit, so 0.5 gives 0 and 2.5 gives 2. 0.05 gives 0.1 because the
// nearest binary value lies slightly above it. -0.04 loses its sign, since only zeros show.
TEST(Formats, NumbersRoundFromTheBinaryValueAndGroupByThree) {
  struct Case {
    int dec;
    double v;
    const char* want;
  };
  for (const Case& c :
       {Case{0, 0.5, "0"}, Case{0, 1.5, "2"}, Case{0, 2.5, "2"}, Case{1, -0.04, "0.0"},
        Case{0, 1000, "1,000"}, Case{0, 99999, "99,999"}, Case{1, 1234567.89, "1,234,567.9"},
        Case{2, -3.456, "-3.46"}, Case{1, 0.05, "0.1"}, Case{3, 100000, "100,000.000"}})
    EXPECT_EQ(fmtNum(c.dec, c.v), c.want) << c.v;
}

// "aaa bbb" fills the width of 7 exactly, and the blanks at the break are dropped. A 60-character
// word is longer than the limit of 51 and gets a line of its own, unbroken.
TEST(Formats, WrapKeepsWordsAndLines) {
  using L = std::vector<std::string>;
  EXPECT_EQ(wrap("", 51), L{""});
  EXPECT_EQ(wrap("a\r\n\r\nb", 51), (L{"a", "", "b"}));
  EXPECT_EQ(wrap("aaa bbb  ccc", 7), (L{"aaa bbb", "ccc"}));
  const std::string word(60, 'x');
  EXPECT_EQ(wrap("go " + word + " on", 51), (L{"go", word, "on"}));
  // The text has 9 characters but 17 bytes in UTF-8, so a count of bytes would break it in two.
  EXPECT_EQ(wrap("ёжик ёжик", 9), L{"ёжик ёжик"});  // characters, not bytes
}

// From 179 to -179 the short way is 2 degrees east, 120 miles, not 358 degrees west. Along a
// parallel the Mercator quotient of latitude differences becomes 0/0, so the rows on the equator
// cover the case that needs its own treatment.
TEST(Formats, RhumbLineAcrossTheDateLine) {
  EXPECT_EQ(rhumbNM(10, 20, 10, 20), 0);
  EXPECT_NEAR(rhumbNM(0, 0, 0, 1), 60, 1e-9);
  EXPECT_NEAR(rhumbNM(0, 179, 0, -179), 120, 1e-9);
  EXPECT_NEAR(rhumbCourse(0, 179, 0, -179), 90, 1e-9);
  EXPECT_NEAR(rhumbCourse(0, 0, 1, 0), 0, 1e-9);
  EXPECT_NEAR(rhumbCourse(0, 0, 0, 1), 90, 1e-9);
  EXPECT_NEAR(rhumbCourse(0, 0, 0, -1), 270, 1e-9);
  EXPECT_NEAR(rhumbNM(0, 0, 1, 0), 60, 1e-9);
}

// Against GeographicLib's RhumbSolve on the sphere of the nautical mile (one minute of arc),
// over pairs on both sides of the 180° meridian and far from it. Latitudes 1e-7° apart lose
// a few parts in 1e9 to the logarithm of Mercator sailing, hence the relative margin.
TEST(Formats, RhumbLineAgreesWithRhumbSolve) {
  TestDir dir("rhumb");
  // Five values in each of four places make 625 pairs, among them identical points and latitudes
  // only 1e-7 degrees apart.
  std::vector<std::array<double, 4>> pairs;
  for (double lat1 : {-60.0, -25.5, 0.0, 12.0, 48.9})
    for (double lat2 : {-59.0, 0.0, 12.0, 12.0000001, 61.3})
      for (double lon1 : {-179.5, -10.0, 0.0, 103.7, 179.0})
        for (double lon2 : {-179.0, -100.25, 0.0, 45.0, 179.9})
          pairs.push_back({lat1, lon1, lat2, lon2});
  const std::string in = (dir.path() / "pairs.txt").string();
  {
    // The inner block closes the stream, so the pairs are written out before RhumbSolve opens the
    // file.
    std::ofstream f(in);
    // 17 digits carry a double over unchanged; with the default of six, 12.0000001 would be
    // written as 12.
    f.precision(17);
    for (const auto& p : pairs) f << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << p[3] << '\n';
  }
  auto out = runOutput(
      {"RhumbSolve", "-i", "-e", "6366707.0195", "0", "-p", "9", "--input-file", in}, 1 << 24);
  // Only a failure to start the program skips the test; other errors fail it at the assertion
  // below.
  if (!out && out.error().code == "spawn_fail") GTEST_SKIP() << "RhumbSolve is not installed";
  ASSERT_TRUE(out) << out.error().detail;
  std::istringstream lines(*out);
  for (const auto& p : pairs) {
    // The area is not compared, but it has to be read to keep the stream in step with the pairs.
    double azi = 0, s12 = 0, area = 0;
    ASSERT_TRUE(lines >> azi >> s12 >> area);
    SCOPED_TRACE(testing::Message() << p[0] << " " << p[1] << " " << p[2] << " " << p[3]);
    // RhumbSolve answers in metres, hence the division by 1852. The tolerance grows with the
    // distance: at 6000 miles it is 1e-6 + 6e-5 miles.
    EXPECT_NEAR(rhumbNM(p[0], p[1], p[2], p[3]), s12 / 1852, 1e-6 + s12 / 1852 * 1e-8);
    // Identical points have no course. The same guard leaves out points on one meridian 1e-7
    // degrees apart, which are only about 1 cm from each other.
    if (s12 > 1) {
      const double c = rhumbCourse(p[0], p[1], p[2], p[3]);
      // The difference is folded by full turns, so a course of 270 agrees with an azimuth of -90.
      EXPECT_NEAR(std::remainder(c - azi, 360.0), 0, 1e-7);
      EXPECT_TRUE(c >= 0 && c < 360);
    }
  }
}

// 10 miles at 12 knots take 50 minutes, so 10:00:20 becomes 10:50:20 and rounds down to 10:50. A
// NaN distance fails no "less than zero" comparison, and 1e300 / 1e-300 overflows to infinity;
// both must still give no ETA.
TEST(Formats, EtaFromRoundsToTheMinute) {
  const Time t = utc("2025-03-05T10:00:20Z");
  EXPECT_EQ(formatRFC3339(*etaFrom(t, 10, 12)), "2025-03-05T10:50:00Z");
  EXPECT_EQ(formatRFC3339(*etaFrom(t, 0, 12)), "2025-03-05T10:00:00Z");
  EXPECT_EQ(formatRFC3339(*etaFrom(utc("2025-03-05T10:00:30Z"), 0, 12)), "2025-03-05T10:01:00Z");
  EXPECT_EQ(etaFrom(t, 10, 0), std::nullopt);
  EXPECT_EQ(etaFrom(t, -1, 12), std::nullopt);
  EXPECT_EQ(etaFrom(t, std::nan(""), 12), std::nullopt);
  EXPECT_EQ(etaFrom(t, 1e300, 1e-300), std::nullopt);
}

// 12 degrees 30 minutes with a lower-case "s" is -12.5, so the hemisphere letter is read in either
// case.
TEST(Formats, PosOf) {
  using M = std::map<std::string, std::string>;
  const M south = {{"latD", "12"}, {"latM", "30"}, {"latH", "s"}, {"lonD", "100"}, {"lonH", "W"}};
  auto p = posOf(fields{south});
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->first, -12.5);
  EXPECT_DOUBLE_EQ(p->second, -100);  // missing minutes count as 0
  const M noDeg = {{"latD", "12"}};
  EXPECT_FALSE(posOf(fields{noDeg}));
}

TEST(Services, EngNumCo2AndDurations) {
  using N = std::optional<double>;
  // Unlike fields::num, this reader takes an exponent and a thousands separator when the decimal
  // mark is the other sign. A lone comma is a decimal mark, so "1,234" is 1.234. The literals with
  // byte escapes are the Unicode minus and the no-break space; they are split because a hex escape
  // would swallow the digits after it.
  for (auto [in, want] : std::vector<std::pair<const char*, N>>{{"1 234,5", 1234.5},
                                                                {"1.234,5", 1234.5},
                                                                {"1,234.5", 1234.5},
                                                                {"12,5", 12.5},
                                                                {"1,234", 1.234},
                                                                {"+5", 5},
                                                                {"\xE2\x88\x92"
                                                                 "3",
                                                                 -3},
                                                                {"1e3", 1000},
                                                                {"1\xC2\xA0"
                                                                 "000",
                                                                 1000},
                                                                {"1,234,567", std::nullopt},
                                                                {"", std::nullopt},
                                                                {"  ", std::nullopt},
                                                                {"NaN", std::nullopt},
                                                                {"Inf", std::nullopt},
                                                                {"3.0.", std::nullopt}})
    EXPECT_EQ(engNum(in), want) << in;
  EXPECT_EQ(co2Of({{"hfo", 20}, {"mgo", 2}, {"lo", 5}}), 68.69);
  // 0.125 is exact in binary and so a true half; rounding to even would give 0.12.
  EXPECT_EQ(engRound(2, 0.125), 0.13);  // halves away from zero
  using std::chrono::minutes, std::chrono::seconds;
  // Seconds round to the nearest minute, with 30 going up. Days appear once there is a full one:
  // 33 hours are 1 day and 9 hours.
  EXPECT_EQ(sofDuration(minutes(90) + seconds(29)), "1 h 30 min");
  EXPECT_EQ(sofDuration(seconds(29)), "0 h 00 min");
  EXPECT_EQ(sofDuration(seconds(30)), "0 h 01 min");
  EXPECT_EQ(sofDuration(minutes(33 * 60)), "1 d 09 h 00 min");
}

}  // namespace
}  // namespace brinmar
