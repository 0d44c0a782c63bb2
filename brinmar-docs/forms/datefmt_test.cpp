#include "forms/datefmt.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "forms/values.h"

namespace brinmar::docs {
namespace {

TEST(DateStyles, EveryDocumentedExample) {
  enum Fn { kFmt, kParse, kSample, kDetect, kTime, kDetectTime };
  struct Case {
    Fn fn;
    std::string_view in, arg, want;
  };
  const Case cases[] = {
      {kFmt, "2024-03-05", "", "05-Mar-2024"},
      {kFmt, "2024-03-05", "dd.mm.yyyy", "05.03.2024"},
      {kFmt, "2024-03-05", "MMM d, yyyy", "MAR 5, 2024"},
      {kFmt, "2024-03-05", "Mmmm d yy", "March 5 24"},
      {kFmt, "2024-03-05", "DD/MM/YYYY", "DD/MM/YYYY"},  // capitals are no tokens
      {kFmt, "2024-03-05", "yyyy-mm-dd (m/d)", "2024-03-05 (3/5)"},
      {kFmt, " 2024-03-05 ", "dd/mm/yy", "05/03/24"},
      {kFmt, "2024-02-30", "dd.mm.yyyy", "2024-02-30"},
      {kFmt, "12.03.2024", "dd.mm.yyyy", "12.03.2024"},
      {kFmt, "2024-03-05x", "", "2024-03-05x"},
      {kParse, "2024-03-12", "", "2024-03-12"},
      {kParse, "2024-03-12 14:30", "", "2024-03-12"},
      {kParse, "12 Mar 2024", "", "2024-03-12"},
      {kParse, "12-MAR-24", "", "2024-03-12"},
      {kParse, "5 September 2024", "", "2024-09-05"},
      {kParse, "12-Mar.-2024", "", "2024-03-12"},
      {kParse, "March 12, 2024", "", "2024-03-12"},
      {kParse, "Mar 12 2024", "", "2024-03-12"},
      {kParse, "12.03.2024", "", "2024-03-12"},
      {kParse, "12/03/24", "", "2024-03-12"},
      {kParse, "03/25/2024", "", "2024-03-25"},
      {kParse, "05/03/2024", "", "2024-03-05"},  // day first when both could be a month
      {kParse, "25/13/2024", "", ""},
      {kParse, "31.04.2024", "", ""},
      {kParse, "1 Feb 25", "", "2025-02-01"},
      {kParse, "Feb 1, 2025", "", "2025-02-01"},
      {kParse, "2024-13-45", "", ""},  // no such day: empty like every other form
      {kParse, "2023-02-29", "", ""},
      {kParse, "2024-03-12T14:30:00Z", "", ""},
      {kParse, "ETA 12.03.2024 1400", "", "2024-03-12"},
      {kParse, "30 Feb 2024", "", ""},
      {kParse, "  ", "", ""},
      {kSample, "12 MAR 2024", "", "dd MMM yyyy"},
      {kSample, "12 March 2024", "", "dd Mmm yyyy"},
      {kSample, "12-Mar-2024", "", "dd-Mmm-yyyy"},
      {kSample, "03/25/24", "", "mm/dd/yy"},
      {kSample, "05.03.2024", "", "dd.mm.yyyy"},
      {kSample, "2024-03-12", "", "yyyy-mm-dd"},
      {kSample, "no date", "", ""},
      {kDetect, "Date (DD/MM/YYYY)", "", "dd/mm/yyyy"},
      {kDetect, "DD.MM.YYYY", "", "dd.mm.yyyy"},
      {kDetect, "d/m/yy", "", "dd/mm/yy"},
      {kDetect, "DD-MON-YY", "", "dd-MMM-yy"},
      {kDetect, "dd Mmm yyyy", "", "dd Mmm yyyy"},
      {kDetect, "day month year", "", ""},
      {kDetect, "MM/DD/YYYY", "", "mm/dd/yyyy"},
      {kDetect, "yyyy-mm-dd", "", "yyyy-mm-dd"},
      {kDetect, "Date of birth (dd-mmm-yyyy)", "", "dd-Mmm-yyyy"},
      {kDetect, "DD-MMM-YYYY", "", "dd-MMM-yyyy"},
      {kDetect, "dd / month / yr", "", "dd/Mmmm/yyyy"},
      {kDetect, "Дата рождения (ДД.ММ.ГГГГ)", "", "dd.mm.yyyy"},  // a Russian skeleton
      {kDetect, "дд/мм/гг", "", "dd/mm/yy"},
      {kDetect, "Дата рождения", "", ""},
      {kTime, "14:30", "HHMM", "1430"},
      {kTime, "14:30", "HH:MM LT", "14:30 LT"},
      {kTime, "9:5", "HHMM", "9:5"},  // under four bytes
      {kTime, " 14:30 ", "", "14:30"},
      {kDetectTime, "Time (HHMM)", "", "HHMM"},
      {kDetectTime, "ETA 1400 hrs", "", "HHMM"},
      {kDetectTime, "Time hh:mm", "", "HH:MM"},
      {kDetectTime, "Time", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("fn {} in '{}' arg '{}'", int(c.fn), c.in, c.arg));
    std::string got;
    switch (c.fn) {
      case kFmt:
        got = fmtDateStyle(c.in, c.arg);
        break;
      case kParse:
        got = parseAnyDate(c.in);
        break;
      case kSample:
        got = styleFromSample(c.in);
        break;
      case kDetect:
        got = detectDateStyle(c.in);
        break;
      case kTime:
        got = fmtTimeStyle(c.in, c.arg);
        break;
      case kDetectTime:
        got = detectTimeStyle(c.in);
        break;
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(DateStyles, ValuesAndSerials) {
  struct Case {
    std::string_view key, type, value, dateStyle, timeStyle, want;
  };
  const Case cases[] = {
      {"voyage.etd", "datetime", "2024-03-12 14:30", "dd.mm.yyyy", "", "12.03.2024 14:30 LT"},
      {"voyage.etd", "datetime", "2024-03-12 14:30", "dd.mm.yyyy", "none", "12.03.2024"},
      {"voyage.etd", "datetime", "2024-03-12T14:30", "", "HHMM", "12-Mar-2024 1430"},
      {"voyage.etd", "datetime", "2024-03-12", "dd.mm.yyyy", "", "12.03.2024"},
      {"voyage.eta_time", "text", "14:30", "", "HHMM", "1430"},
      {"voyage.eta_time", "text", "14:30", "", "none", "14:30"},
      {"crew.dob", "date", "1980-07-01 00:00", "dd/mm/yyyy", "", "01/07/1980"},
      {"crew.dob", "date", "01.07.1980", "dd/mm/yyyy", "", "01.07.1980"},  // not ISO
      {"vessel.grt", "num", "12,345", "", "", "12,345"},
      {"", "", "text stays", "dd", "HHMM", "text stays"},
      {"crew.dob", "date", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.key, c.value));
    EXPECT_EQ(fmtValue(c.key, c.type, c.value, c.dateStyle, c.timeStyle), c.want);
  }
  EXPECT_EQ(excelSerial("2024-03-12"), 45363.0);
  EXPECT_EQ(excelSerial("2024-03-12 18:00"), 45363.75);
  EXPECT_EQ(excelSerial("1900-03-01"), 61.0);
  EXPECT_EQ(excelSerial("2024-03-12 14:30:00"), 45363.0);  // seconds: time ignored
  EXPECT_EQ(excelSerial("2024-03-12 9:00"), 45363.375);
  EXPECT_FALSE(excelSerial("12.03.2024"));
  EXPECT_FALSE(excelSerial("2024-02-30"));
  EXPECT_EQ(isoDate(2024, 2, 29), "2024-02-29");
  EXPECT_EQ(isoDate(2023, 2, 29), "");
  EXPECT_EQ(isoDate(2024, 4, 31), "");
  EXPECT_EQ(isoDate(2024, 1, 0), "");
}

TEST(ShipValues, SplitsDateTimesAndReadsNumbers) {
  EXPECT_EQ(splitDT(" 2024-03-12 14:30 ").first, "2024-03-12");
  EXPECT_EQ(splitDT(" 2024-03-12 14:30 ").second, "14:30");
  EXPECT_EQ(splitDT("2024-03-12T09:00").second, "09:00");
  EXPECT_EQ(splitDT("12 Mar 2024").first, "12 Mar 2024");  // space not at byte 11
  EXPECT_EQ(splitDT("12 Mar 2024").second, "");
  EXPECT_EQ(parseNum(" 1,234.5 "), 1234.5);
  EXPECT_EQ(parseNum("12 000"), 12000.0);
  EXPECT_EQ(parseNum("12,5"), 12.5);
  EXPECT_EQ(parseNum("12 345,6"), 12345.6);
  EXPECT_EQ(parseNum("12,500"), 12500.0);
  EXPECT_EQ(parseNum("-1,234,567.25"), -1234567.25);
  EXPECT_FALSE(parseNum("1,2,3"));
  EXPECT_FALSE(parseNum(",5"));
  EXPECT_EQ(parseNum("-3e2"), -300.0);
  EXPECT_FALSE(parseNum(""));
  EXPECT_FALSE(parseNum("12 t"));
  EXPECT_FALSE(parseNum("inf"));
}

}  // namespace
}  // namespace brinmar::docs
