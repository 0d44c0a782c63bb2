#include "reports/docdates.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/words.h"

namespace brinmar {
namespace {

// The dates as "ISO|Raw" with a for ambiguous and ! for impossible.
std::string shown(const std::vector<fDate>& ds) {
  std::string out;
  for (const fDate& d : ds) {
    if (!out.empty()) out += "; ";
    out += d.ISO + "|" + d.Raw + (d.Ambig ? " a" : "") + (d.Bad ? " !" : "");
  }
  return out;
}

TEST(FindDates, Table) {
  struct Case {
    std::string text, hint, want;
  };
  const Case cases[] = {
      {"05.06.2024", "mdy", "2024-06-05|05.06.2024"},  // dotted: day first whatever the hint
      {"05/06/2024", "", "2024-06-05|05/06/2024 a"},
      {"05/06/2024", "mdy", "2024-05-06|05/06/2024 a"},
      {"06/06/2024", "", "2024-06-06|06/06/2024"},
      {"13/05/2024", "", "2024-05-13|13/05/2024"},
      {"05/13/2024", "", "2024-05-13|05/13/2024"},  // 13 cannot be a month
      {"05.13.2024", "", "|05.13.2024 !"},
      {"29.02.2023", "", "|29.02.2023 !"},
      {"31.04.2024", "", "|31.04.2024 !"},
      {"29.02.2024", "", "2024-02-29|29.02.2024"},
      {"2024-13-05", "", "|2024-13-05 !"},
      {"2024-00-05", "", "|2024-00-05 !"},
      {"2024-03-05", "", "2024-03-05|2024-03-05"},
      {"00.05.2024", "", ""},
      {"05.32.2024", "", ""},
      {"12.05-2024", "", ""},  // mixed separators
      {"2024-40-05", "", ""},
      {"112.05.2024", "", ""},  // a digit before the day
      {"12.05.24", "", "2024-05-12|12.05.24"},
      {"12.05.70", "", "1970-05-12|12.05.70"},
      {"12.05.69", "", "2069-05-12|12.05.69"},
      {"5 Mar 24", "", "2024-03-05|5 Mar 24"},
      {"5-Mar-24", "", "2024-03-05|5-Mar-24"},
      {"05.Mar.2024", "", "2024-03-05|05.Mar.2024"},
      {"5th day of March 2024", "", "2024-03-05|5th day of March 2024"},
      {"5th of March 2024", "", ""},
      {"March 5th, 2024", "", "2024-03-05|March 5th, 2024"},
      {"Mar 5 24", "", ""},  // month first needs a four-digit year
      {"1 September 2025", "", "2025-09-01|1 September 2025"},  // not "sep"
      {"12 мая 2024 г.", "", "2024-05-12|12 мая 2024"},
      {"12 МАЯ 2024", "", "2024-05-12|12 МАЯ 2024"},
      {"до 3 нояб. 2025", "", "2025-11-03|3 нояб. 2025"},
      {"valid from 12 May 2024", "", "2024-05-12|12 May 2024"},  // once, by the month pass
      {"31 Feb 2025", "", "|31 Feb 2025 !"},
      {"01.02.2024-03.04.2025", "", "2024-02-01|01.02.2024; 2025-04-03|03.04.2025"},
      {"12 / 05 / 2024", "", "2024-05-12|12 / 05 / 2024 a"},
      {"issued 2024-05-12, expires 12.05.2029", "", "2024-05-12|2024-05-12; 2029-05-12|12.05.2029"},
      {"no date here, 12:30 and 1.5 tonnes", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.hint);
    EXPECT_EQ(shown(findDates(c.text, c.hint)), c.want);
  }
  const auto d = findDates("Expiry: 01.02.2024", "");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Pos, 8);
  EXPECT_EQ(d[0].End, 18);
}

TEST(FindDates, YearsAndDays) {
  EXPECT_EQ(fdYear("24"), 2024);
  EXPECT_EQ(fdYear("70"), 1970);
  EXPECT_EQ(fdYear("0999"), 999);
  EXPECT_EQ(fdISO(2024, 2, 29), "2024-02-29");
  EXPECT_EQ(fdISO(1900, 2, 29), std::nullopt);  // not a leap year
  EXPECT_EQ(fdISO(2201, 1, 1), std::nullopt);
}

const RuleRegex kExpiry("test expiry label", R"((?i)date\s+of\s+expiry|valid\s+until)", kRE2);

TEST(LabelDate, TakesTheDateThatFollowsItsLabel) {
  struct Case {
    std::string text;
    int gap;
    LabelDate want;
  };
  const std::string far(100, ' ');
  const Case cases[] = {
      {"date of expiry 12.05.2029 ... date of issue 12.05.2024", 80, {"2029-05-12", "12.05.2029"}},
      {"date of issue 12.05.2024 date of expiry 31.02.2030", 80, {"", "31.02.2030", true}},
      {"Date of expiry:" + far + "12.05.2029 valid until 01.01.2030",
       80,
       {"2030-01-01", "01.01.2030"}},  // the first label's date is out of reach
      {"Date of expiry:" + far + "12.05.2029", 80, {}},
      {"12.05.2029 date of expiry", 80, {}},  // a date before the label is never taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LabelDate got = labelDate(c.text, findDates(c.text, ""), kExpiry, c.gap);
    EXPECT_EQ(got.iso, c.want.iso);
    EXPECT_EQ(got.raw, c.want.raw);
    EXPECT_EQ(got.bad, c.want.bad);
  }
}

TEST(ParseDocDate, OneValue) {
  struct Case {
    std::string value, hint;
    DocDate want;
  };
  const Case cases[] = {
      {" 2024-03-05 ", "", {"2024-03-05", true}},
      {"31.02.2025", "", {"", false, true}},
      {"n/a", "", {}},
      {"", "", {}},
      {"valid until 31 Dec 2026", "", {"2026-12-31", true}},
      {"03/04/2025", "mdy", {"2025-03-04", true}},  // through normDateOrd
      {"03/04/2025", "", {"2025-04-03", true}},
      {"Apr 3, 2025", "", {"2025-04-03", true}},
      {"expires 12 мая 2031 г.", "", {"2031-05-12", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " / " + c.hint);
    const DocDate got = parseDocDate(c.value, c.hint);
    EXPECT_EQ(got.iso, c.want.iso);
    EXPECT_EQ(got.ok, c.want.ok);
    EXPECT_EQ(got.bad, c.want.bad);
  }
}

TEST(DaysFrom, WholeDaysFromTheReferenceDay) {
  const Time ref = *parseRFC3339("2026-03-10T23:30:00+03:00");  // the 10th in its own zone
  EXPECT_EQ(daysFrom("2026-03-10", ref), 0);
  EXPECT_EQ(daysFrom("2026-03-11", ref), 1);
  EXPECT_EQ(daysFrom("2026-03-09", ref), -1);
  EXPECT_EQ(daysFrom("2027-03-10", ref), 365);
  EXPECT_EQ(daysFrom("2024-5-1", ref), std::nullopt);
  EXPECT_EQ(daysFrom("2026-02-30", ref), std::nullopt);
}

TEST(NormDate, CommonLayoutsDayFirst) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {" 3.4.2025 ", "2025-04-03"},  {"03/04/2025", "2025-04-03"},  // numeric dates are day first
      {"Apr 3, 2025", "2025-04-03"}, {"03.04.25", "2025-04-03"},       {"03.04.70", "1970-04-03"},
      {"03.04.68", "2068-04-03"},    {"12 MARCH  2024", "2024-03-12"},  // any case, a run of blanks
      {"5 sep 2026", "2026-09-05"},  {"05-Mar-2026", "2026-03-05"},    {"2026/03/05", "2026-03-05"},
      {"2024-02-29", "2024-02-29"},  {"31.02.2025", "31.02.2025"},  // no such day
      {"2025-4-3", "2025-4-3"},                                     // not a layout
      {"next week", "next week"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normDate(c.in), c.want);
  }
}

TEST(NormDateOrd, MonthFirstSwapsPlainNumericDatesOnly) {
  struct Case {
    std::string in, order, want;
  };
  const Case cases[] = {
      {"12/31/2026", "mdy", "2026-12-31"},
      {"31.12.2026", "mdy", "2026-12-31"},              // dots are day first
      {"02/30/2026", "mdy", "02/30/2026"},              // no day after the swap
      {"12/31/2026 10:00", "mdy", "12/31/2026 10:00"},  // a time part is not swapped
      {" 03-04-2026 ", "mdy", "2026-03-04"},
      {"03/04-2026", "mdy", "03/04-2026"},  // mixed separators
      {"03/04/2026", "dmy", "2026-04-03"},
      {"03/04/2026", "", "2026-04-03"},
      {"Apr 3, 2025", "mdy", "2025-04-03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.order);
    EXPECT_EQ(normDateOrd(c.in, c.order), c.want);
  }
}

TEST(ParseAnyDateOrd, LayoutsTimesAndOrder) {
  struct Case {
    std::string in, order, want;  // "" for none
  };
  const Case cases[] = {
      {"2026-03-05T10:00:00Z", "", "2026-03-05"},  // the first 10 bytes
      {"05.03.2026 14:30", "", "2026-03-05"},      // a clock time after the last blank
      {"sometime", "", ""},
      {"", "", ""},
      {"03/05/2026", "mdy", "2026-03-05"},
      {"03/05/2026", "", "2026-05-03"},
      {"05/Mar/2026", "", "2026-03-05"},
      {"Mar 05, 2026", "", "2026-03-05"},
      {"Mar 5 2026", "", "2026-03-05"},
      {"05-Mar-26", "", "2026-03-05"},
      {"March 5, 2026", "", "2026-03-05"},
      {"05 Mar 26", "", "2026-03-05"},
      {"2026.03.05", "", "2026-03-05"},
      {"2026.02.30", "", ""},
      {"30/Feb/2026", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.order);
    const auto t = parseAnyDateOrd(c.in, c.order);
    EXPECT_EQ(t ? formatDate(*t) : "", c.want);
    if (t) {
      EXPECT_EQ(formatRFC3339(*t), c.want + "T00:00:00Z");
    }
  }
}

}  // namespace
}  // namespace brinmar
