#pragma once
// The import of company rest sheets: the layout of a table found by itself (header row, date and
// name columns, work as one column per half hour or hour, as start and end times, or as time
// ranges), the dates, times and cell words read in many forms, and the preview of one seafarer's
// month. Nothing here takes a lock or writes a file.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace brinmar {

using RestRows = std::vector<std::vector<std::string>>;

// The layout of a sheet; column and row indexes count from 0.
struct restImpMap {
  int head = -1;  // the header row; -1: none
  int date = 0;
  std::string mode = "cells";             // "cells", "times" or "periods"
  int first = 1;                          // cells: the first cell's column
  int count = 48;                         // cells: 48 (per half hour) or 24 (per hour)
  std::vector<std::array<int, 2>> pairs;  // times: start and end columns
  int text = -1;                          // periods: the column of time ranges
  int name = -1;                          // the name column; -1: none
};
BRINMAR_JSON(restImpMap, head, date, mode, first, count, pairs, text, name)

struct restImpSkip {
  int row = 0;      // from 1
  std::string why;  // "date", "time" or "period"
  std::string val;
};
BRINMAR_JSON(restImpSkip, row, why, val)

// The preview of an imported sheet.
struct restImport {
  restImpMap map;
  std::vector<std::string> headers;
  RestRows sample;                          // the first 8 non-blank rows after the header
  std::map<std::string, std::string> days;  // date → 48 cells
  int rows = 0;                             // non-blank rows after the header
  std::vector<restImpSkip> skipped;
  int outside = 0;  // rows of a date outside the month
  int other = 0;    // rows of another seafarer
  int cols = 0;
};
BRINMAR_JSON(restImport, map, headers, sample, days, rows, skipped, outside, other, cols)

// An ISO date of a cell: year-month-day, day.month.year (also / and -), a day number alone in
// `month` ("YYYY-MM"), a spreadsheet serial number, or an English written form.
std::optional<std::string> restImpDate(std::string_view text, std::string_view month);
// The work-code character of a cell word ('0' rest, '1' work for any word it does not know).
char restImpCell(std::string_view text);
// Minutes after midnight (0..1440) of a time cell: a day fraction such as 0.375, hhmm, h, h:mm.
std::optional<int> restImpMinutes(std::string_view text);
// How many cells of `row` from `col` on are times beginning at 00:00 and rising strictly.
int timeRun(const std::vector<std::string>& row, int col);
// Whether two names are the same person: every word of the shorter is in the other, an initial
// (one letter, any script, any case) standing for a word it begins.
bool restNameMatch(std::string_view a, std::string_view b);
// The layout found in the table.
restImpMap restImpDetect(const RestRows& rows, std::string_view month);
// The days of the seafarer named `name` for `month` read with `layout` (detected without one).
// Never fails: what cannot be read is listed or counted.
restImport restImportParse(const RestRows& rows, std::string_view month,
                           std::optional<restImpMap> layout, std::string_view name);

}  // namespace brinmar
