#include "safety/rest_import.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/eng_upload.h"

namespace brinmar {
namespace {

// A header row "Date" and the times from 00:00 in steps of `step` minutes, `n` of them.
std::vector<std::string> timeHead(int step, int n, bool hours) {
  std::vector<std::string> h = {"Date"};
  for (int i = 0; i < n; i++)
    h.push_back(hours ? std::to_string(i * step / 60)
                      : fmt::format("{:02d}:{:02d}", i * step / 60, i * step % 60));
  return h;
}

TEST(RestImport, DatesInEveryForm) {
  struct Case {
    std::string_view text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"2024-05-01", "2024-05-01"},
      {"2024-05-01 00:00:00", "2024-05-01"},  // a workbook's date cell
      {"1.5.24", "2024-05-01"},
      {"01/05/2024", "2024-05-01"},
      {"1 May 2024", "2024-05-01"},
      {"01 may 2024", "2024-05-01"},
      {"Wed, 01 May 2024", "2024-05-01"},
      {"Wed 01 May 2024", "2024-05-01"},
      {"01-May-24", "2024-05-01"},
      {"May 1, 2024", "2024-05-01"},
      {"01 January 2024", "2024-01-01"},
      {"45413", "2024-05-01"},  // days after 1899-12-30
      {"5", "2024-05-05"},      // a day of the month imported
      {"5 Ср", "2024-05-05"},
      {"31.04.2024", std::nullopt},
      {"29.02.2023", std::nullopt},
      {"Foo, 01 May 2024", std::nullopt},
      {"19999", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(restImpDate(c.text, "2024-05"), c.want);
  }
}

TEST(RestImport, TimesAndCellWords) {
  struct Case {
    std::string_view text;
    std::optional<int> want;
  };
  const Case times[] = {
      {"0800", 480},          {"8", 480},
      {"8h30", 510},          {"0.375", 540},  // a day fraction
      {"0.25", 25},           {"0.5", std::nullopt},
      {"24:00", 1440},        {"24:30", std::nullopt},
      {"7:60", std::nullopt},
  };
  for (const Case& c : times) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(restImpMinutes(c.text), c.want);
  }
  const std::pair<std::string_view, char> words[] = {
      {"R", '0'},         {" - ", '0'}, {"", '0'},  {"отдых", '0'}, {"DR", '2'}, {"Muster", '2'},
      {"Sea watch", 'w'}, {"sw", 'w'},  {"X", '1'}, {"1", '1'},     {"W", '1'},  {"✓", '1'},
  };
  for (const auto& [text, want] : words) EXPECT_EQ(restImpCell(text), want) << text;
}

TEST(RestImport, NamesMatchByWordsAndInitials) {
  struct Case {
    std::string_view a, b;
    bool want;
  };
  const Case cases[] = {
      {"Petrov I.", "Ivan Petrov", true},
      {"Иванов И.", "Иванов Иван", true},  // a Cyrillic initial is one letter too
      {"иванов и", "ИВАНОВ ИВАН", true},
      {"Petrov", "Ivan Petrov", true},
      {"Petrov Oleg", "Petrov Ivan", false},
      {"Petrov, S.", "Ivan Petrov", false},
      {"", "Ivan Petrov", false},
  };
  for (const Case& c : cases) EXPECT_EQ(restNameMatch(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(RestImport, LayoutsFoundAndRead) {
  // One column per half hour after a title row.
  RestRows rows = {{"Rest sheet"}, timeHead(30, 48, false)};
  std::vector<std::string> r = {"01.05.2024"};
  for (int i = 0; i < 48; i++) r.push_back(i >= 16 && i < 24 ? "X" : "");
  rows.push_back(r);
  restImport got = restImportParse(rows, "2024-05", std::nullopt, "");
  EXPECT_EQ(got.map.head, 1);
  EXPECT_EQ(got.map.mode, "cells");
  EXPECT_EQ(got.map.count, 48);
  EXPECT_EQ(got.map.first, 1);
  EXPECT_EQ(got.days["2024-05-01"],
            std::string(16, '0') + std::string(8, '1') + std::string(24, '0'));
  EXPECT_EQ(got.headers.size(), 49u);

  // One per hour: each fills two half hours.
  rows = {timeHead(60, 24, true), {"2024-05-02", "", "DR"}};
  got = restImportParse(rows, "2024-05", std::nullopt, "");
  EXPECT_EQ(got.map.count, 24);
  EXPECT_EQ(got.days["2024-05-02"].substr(0, 4), "0022");

  // Start and end times; a range past midnight wraps in its own day.
  rows = {{"Date", "From", "To"},           {"2024-05-01", "22:00", "06:00"},
          {"2024-05-01", "12:00", "12:30"},  // a second row of the date adds up
          {"2024-05-02", "25:00", "06:00"}, {"2024-06-01", "08:00", "12:00"},
          {"31.04.2024", "08:00", "12:00"}, {"", "", ""}};
  got = restImportParse(rows, "2024-05", std::nullopt, "");
  EXPECT_EQ(got.map.mode, "times");
  ASSERT_EQ(got.map.pairs.size(), 1u);
  EXPECT_EQ(got.map.pairs[0], (std::array<int, 2>{1, 2}));
  std::string want = std::string(12, '1') + std::string(12, '0') + "1" + std::string(19, '0') +
                     std::string(4, '1');
  EXPECT_EQ(got.days["2024-05-01"], want);
  EXPECT_EQ(got.days.size(), 1u);
  EXPECT_EQ(got.rows, 5);
  EXPECT_EQ(got.outside, 1);
  ASSERT_EQ(got.skipped.size(), 2u);
  EXPECT_EQ(Json(got.skipped[0]), (Json{{"row", 4}, {"why", "time"}, {"val", "25:00-06:00"}}));
  EXPECT_EQ(Json(got.skipped[1]), (Json{{"row", 6}, {"why", "date"}, {"val", "31.04.2024"}}));

  // Two pairs; rows of other seafarers counted.
  rows = {{"Name", "Date", "Start 1", "End 1", "Start 2", "End 2"},
          {"Petrov I.", "1", "0800", "1200", "13:00", "17:00"},
          {"Sidorov O.", "1", "0800", "1200", "", ""}};
  got = restImportParse(rows, "2024-05", std::nullopt, "Ivan Petrov");
  EXPECT_EQ(got.map.date, 1);
  EXPECT_EQ(got.map.name, 0);
  EXPECT_EQ(got.map.pairs.size(), 2u);
  EXPECT_EQ(got.other, 1);
  EXPECT_EQ(got.days["2024-05-01"].substr(16, 18), "111111110011111111");

  // Time ranges in one column, with codes.
  rows = {{"Day", "Work"}, {"3", "SW 00:00-04:00, 12:00-16:00"}, {"4", "whenever"}};
  got = restImportParse(rows, "2024-05", std::nullopt, "");
  EXPECT_EQ(got.map.mode, "periods");
  EXPECT_EQ(got.map.text, 1);
  EXPECT_EQ(got.days["2024-05-03"].substr(0, 9), "wwwwwwww0");
  ASSERT_EQ(got.skipped.size(), 1u);
  EXPECT_EQ(got.skipped[0].why, "period");

  // A layout sent back is used as it is; a header row below -1 counts as none.
  restImpMap m{.head = -7, .date = 0, .mode = "cells", .first = 1, .count = 30};
  got = restImportParse({{"2024-05-09", "x"}}, "2024-05", m, "");
  EXPECT_EQ(got.map.head, -1);
  EXPECT_EQ(got.map.count, 48);
  EXPECT_EQ(got.days["2024-05-09"], "1" + std::string(47, '0'));

  got = restImportParse({}, "2024-05", std::nullopt, "");
  EXPECT_TRUE(got.days.empty());
  EXPECT_EQ(Json(got.map), Json(restImpMap{}));
}

TEST(RestImport, SheetsAsRussianOfficesSaveThem) {
  // Excel's "Unicode text": UTF-16 with its mark, tab-separated.
  std::string u16 = "\xFF\xFE";
  for (const char c : std::string_view("Date\tFrom\tTo\r\n01.05.2024\t08:00\t12:00\r\n"))
    u16 += c, u16 += '\0';
  // CSV of a Russian Windows: the names in Windows-1251.
  const std::string cp1251 =
      "Name;Date;From;To\r\n\xCF\xE5\xF2\xF0\xEE\xE2 \xC8.;1;08:00;12:00\r\n"
      "\xD1\xE8\xE4\xEE\xF0\xEE\xE2 \xCE.;1;13:00;17:00\r\n";
  const struct {
    std::string why, data, name;
  } cases[] = {{"utf-16", u16, ""}, {"windows-1251", cp1251, "Иван Петров"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto rows = engReadTable("rest.csv", c.data);
    ASSERT_TRUE(rows);
    restImport got = restImportParse(*rows, "2024-05", std::nullopt, c.name);
    EXPECT_EQ(got.map.mode, "times");
    EXPECT_EQ(got.other, c.name.empty() ? 0 : 1);
    EXPECT_EQ(got.days["2024-05-01"].substr(14, 12), "001111111100");
  }
}

}  // namespace
}  // namespace brinmar
