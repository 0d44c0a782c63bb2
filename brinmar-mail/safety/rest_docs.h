#pragma once
// The documents of hours of rest: the monthly record (one A4 landscape page or one sheet per
// seafarer), the styled workbook writer, and the Master's non-conformity summary (PDF and
// workbook). Every function works on the values it is given, so the documents are built after
// App::mu is released; nothing here reads the application state.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "platform/result.h"
#include "reports/pdfgen.h"
#include "safety/rest.h"

namespace brinmar {

// The store's clock changes by ISO date.
using RestClockTable = std::map<std::string, std::vector<ClockChange>>;

// "MARCH 2025" of "2025-03"; any other text unchanged.
std::string monthTitle(std::string_view month);

// The comments of one day: clock changes with the day's length, drill and emergency runs, the
// short form of every issue dated on it, the repeated hours of retarded clocks, the note.
// `changes` are the day's accepted clock changes.
std::vector<std::string> dayComments(const std::string& date, std::string_view c,
                                     std::string_view x, std::string_view n,
                                     const std::vector<ClockChange>& changes,
                                     const std::vector<RestIssue>& issues, const RestRules& rules);

// One line of the record.
struct restDayRow {
  std::string date;
  std::string label;  // "05 Tue"
  bool has = false;   // a stored day
  std::string c;
  std::vector<char> skip;  // 48 flags: half hours lost to an advanced clock
  std::string rest, rest7;
  std::string status;  // ok nc exc plan fnc miss, or empty
  std::string comments;
};
// One line per date of the month.
std::vector<restDayRow> restDayRows(const RestRules& rules, const RestClockTable& clock,
                                    const std::string& month, const std::string& today,
                                    const restPersonMonth& p);
// "SW sea watch 112 h, DR drill / muster 1.5 h": the month's work by task; empty without work.
std::string restTaskTotals(const restPersonMonth& p, const std::string& month);

// Draws one seafarer's record on a new page of doc (and its foot on a further page when it
// would pass the bottom margin).
void restRecordPage(PDFDoc& doc, const Profile& prof, const RestRules& rules,
                    const RestClockTable& clock, const std::string& month, const std::string& today,
                    const restPersonMonth& p);
// The record as PDF: a page per person in the given order, one blank page for nobody.
std::string RestRecordPDF(const Profile& prof, const RestRules& rules, const RestClockTable& clock,
                          const std::string& month, const std::string& today,
                          const std::vector<restPersonMonth>& people);

// One cell of the styled writer: a text that reads as a number is written as one; S is the
// style 0..13 of the fixed table.
struct xCell {
  std::string V;
  int S = 0;
};
struct xSheet {
  std::string Name;  // cleaned and made unique by the writer
  std::vector<std::vector<xCell>> Rows;
  std::vector<double> Widths;       // from column A, in characters
  std::vector<std::string> Merges;  // "A1:AZ1"
  std::map<int, double> Heights;    // row number from 1 → points
};
// The workbook of the sheets, every entry dated 2020-01-01 00:00, so equal input gives equal
// bytes. "write_fail" when the archive refuses a part.
[[nodiscard]] Result<std::string> writeXLSXStyled(const std::vector<xSheet>& sheets);
// "A1:AZ1" of 0-based columns and 1-based rows.
std::string xrange(int c1, int r1, int c2, int r2);
// The record sheet of one seafarer: 52 columns, A the day, B-AW the half hours, AX and AY the
// rest, AZ the comments.
xSheet restRecordSheet(const Profile& prof, const RestRules& rules, const RestClockTable& clock,
                       const std::string& month, const std::string& today,
                       const restPersonMonth& p);
// The record workbook: a sheet per person ("Record" for a blank name), "No crew" for nobody.
[[nodiscard]] Result<std::string> RestRecordXLSX(const Profile& prof, const RestRules& rules,
                                                 const RestClockTable& clock,
                                                 const std::string& month, const std::string& today,
                                                 const std::vector<restPersonMonth>& people);

// One seafarer's counts of the summary.
struct restSumRow {
  const restPersonMonth* pm = nullptr;
  int recorded = 0, missing = 0;
  int r24 = 0, r7 = 0, per = 0, gap = 0, xx = 0;
  int exc = 0;    // issues with an exception
  int total = 0;  // issues without
};
// The rows refer to `people`, which must outlive them.
std::vector<restSumRow> restSummaryRows(const std::vector<restPersonMonth>& people,
                                        const std::string& month);
// Every person's issues with `crew` set to the name, by date then name (stable).
std::vector<RestIssue> allIssues(const std::vector<restPersonMonth>& people);
// The summary as PDF; the signature date is today in the zone tz (minutes east of UTC).
std::string RestSummaryPDF(const Profile& prof, const RestRules& rules, const std::string& month,
                           const std::vector<restPersonMonth>& people, const std::string& remarks,
                           int tz);
// The summary workbook: sheets "Summary" and "Non-conformities". "write_fail" as the writer.
[[nodiscard]] Result<std::string> RestSummaryXLSX(const Profile& prof, const RestRules& rules,
                                                  const std::string& month,
                                                  const std::vector<restPersonMonth>& people,
                                                  const std::string& remarks);

}  // namespace brinmar
