#pragma once
// Dates in document text: every calendar date of a free text, a table cell or a typed value,
// with impossible dates (31.02.2025) kept apart and day/month ambiguity marked, never guessed;
// the common written layouts as YYYY-MM-DD and a table's date texts in a day/month order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regex.h"
#include "platform/time.h"

namespace brinmar {

// A date written in one of the common layouts as YYYY-MM-DD (numeric dates day first: 03/04/2025
// is 3 April; a two-digit year 69-99 is 19xx, 00-68 20xx); else the trimmed text unchanged.
// Layouts, the first that fits the whole text: YYYY-MM-DD, DD.MM.YYYY, D.M.YYYY, DD/MM/YYYY,
// D/M/YYYY, DD-MM-YYYY, DD Mon YYYY, D Mon YYYY, DD-Mon-YYYY, DD Month YYYY, Mon D, YYYY,
// YYYY/MM/DD, DD.MM.YY (month names in any case, a blank for one or more blanks, no
// impossible day).
std::string normDate(std::string_view s);

// One layout over the whole text: Y four-digit year, y two-digit year, M two-digit month,
// m one or two, D two-digit day, d one or two, N month abbreviation, F full month name, a
// blank for one or more blanks; any other character as written.
std::optional<std::string> layoutDate(std::string_view layout, std::string_view s);

// A date text of a table in the stored form YYYY-MM-DD when it can be read, else the text:
// with order "mdy", a numeric date with two equal separators other than "." and no time part
// has its first two numbers swapped first (kept as written when the swap names no day); every
// other text and order goes through normDate (day first).
std::string normDateOrd(std::string_view text, std::string_view order);
// A date text at midnight UTC: normDateOrd, then eight further layouts ("05/Mar/2026",
// "Mar 05, 2026", "2026.03.05" …), then the first 10 bytes of an ISO date with a time, then the
// text before a last blank followed by a clock time; none when nothing reads.
std::optional<Time> parseAnyDateOrd(std::string_view text, std::string_view order);
// Whether the text is a YYYY-MM-DD date of the calendar.
bool isYMD(std::string_view s);

// A cell's vote on the order of dates: 'd' day first, 'm' month first, 'a' ambiguous, 0 none.
char dateVote(std::string_view text);

// One date found in a text.
struct fDate {
  std::string ISO;     // YYYY-MM-DD; empty when impossible
  std::string Raw;     // the date's text as written
  int Pos = 0;         // byte offset of its first character
  int End = 0;         // byte offset just past its last character
  bool Bad = false;    // date-shaped, but no real day
  bool Ambig = false;  // numeric, day and month could be swapped (possible dates only)
};

// The month names of English and Russian (full and short) as one alternation, longest first.
const std::string& fdMonthAlternation();
// The month number of a name of that alternation in any case; 0 for none.
int fdMonthNumber(std::string_view name);

// A two-digit year 70-99 as 1970-1999, 00-69 as 2000-2069; other lengths as written.
int fdYear(std::string_view digits);
// The ISO date of a real day of 1900..2200; none otherwise.
std::optional<std::string> fdISO(int year, int month, int day);

// Every date of the text, sorted by Pos: day-month name-year, month name-day-year,
// year-month-day, then day-month-year in numbers (dotted dates day first; "mdy" reads an
// ambiguous numeric date month first, any other hint day first). A candidate overlapping a
// date already found is dropped.
std::vector<fDate> findDates(std::string_view text, std::string_view hint);

// The date after a label: for each match of `label` in order, the first date starting at or
// after its end, taken when it starts at most maxGap bytes after it.
struct LabelDate {
  std::string iso;  // empty when impossible or none
  std::string raw;
  bool bad = false;
};
LabelDate labelDate(std::string_view text, const std::vector<fDate>& dates, const Regex& label,
                    int maxGap);

// One cell or field value as a date: an ISO date as it is, else normDateOrd's reading, else
// the first date findDates finds. ok with the date, or bad for an impossible one, or neither.
struct DocDate {
  std::string iso;
  bool ok = false;
  bool bad = false;
};
DocDate parseDocDate(std::string_view value, std::string_view hint);

// Whole days (toward zero) from the reference's calendar day, in its own zone, to an ISO date;
// none when the text is not a strict YYYY-MM-DD date.
std::optional<int> daysFrom(std::string_view iso, const Time& ref);

}  // namespace brinmar
