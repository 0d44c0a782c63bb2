/*
 * Turns the rows of an imported sheet into one string of 48 half-hour cells per date for one
 * seafarer and month. A layout is either given by the caller or detected from header words, runs
 * of clock times and counts of cells that parse. It names one of three modes: a grid of cells,
 * pairs of start and end columns, or one column of range text. Parsing then follows that layout
 * row by row and sorts what it cannot use into skipped, other and outside. Small readers for
 * dates, times, marks and names serve both stages, so detection counts a date exactly when parsing
 * would accept it.
 */
#include "safety/rest_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/regex.h"
#include "platform/text.h"
#include "platform/time.h"
#include "safety/rest.h"

namespace brinmar {
namespace {

// Not anchored at the end, so a time after the date is ignored: "2025-3-1 08:00" reads as
// 2025-03-01. Like the other patterns here it is compiled once, on first use, because it is tried
// on a great many cells.
const Regex& isoRe() {
  static const Regex re(R"(^(\d{4})-(\d{1,2})-(\d{1,2}))");
  return re;
}
// The day comes first. The closing word boundary stops a longer run of digits from being cut to a
// four-digit year.
const Regex& dmyRe() {
  static const Regex re(R"(^(\d{1,2})[./-](\d{1,2})[./-](\d{2,4})\b)");
  return re;
}
// A bare day of the month, optionally with a short weekday after it, as in "5 Wed". It means
// nothing without a month, so restImpDate tries it only when it has one.
const Regex& dayRe() {
  static const Regex re(R"(^(\d{1,2})(?:\s+[A-Za-zА-Яа-я]{2,3}\.?)?$)");
  return re;
}
// The separator is optional and backtracking divides the digits: "830" gives 8 and 30. Minutes
// need two digits, and a lone "8" is a full hour.
const Regex& hmRe() {
  static const Regex re(R"(^(\d{1,2})(?:[:.hH]?(\d{2}))?$)");
  return re;
}
const Regex& dateHd() {
  static const Regex re(R"((?i)\b(date|day|datum)\b|дата|день|число)");
  return re;
}
const Regex& nameHd() {
  static const Regex re(R"((?i)\b(name|seafarer|crew|employee)\b|имя|фио|моряк)");
  return re;
}
// Anchored at the start so that words inside a longer heading don't count, while "Start 1" and
// "Start 2" both do. The caller trims the cell first.
const Regex& startHd() {
  static const Regex re(R"((?i)^(start|from|begin|work from|time from)\b|^с$|^начало|^от$)");
  return re;
}
const Regex& endHd() {
  static const Regex re(
      R"((?i)^(end|to|finish|until|work to|time to)\b|^по$|^до$|^конец|^окончание)");
  return re;
}

// Gives 0 when nothing can be read. Callers pass digit groups of a match, so a 0 normally is a
// real one, and ymd turns it down as a month or day.
int num(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// The month must be 1..12, as it indexes the table; ymd tests it before calling.
int monthDays(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return 29;
  return kDays[m - 1];
}

// The one gate for calendar dates: April 31 or February 29 of a common year gives nullopt. Years
// below 100 are put in the 2000s. The fixed zero-padded form is what lets the parser test the
// month by prefix.
std::optional<std::string> ymd(int y, int m, int d) {
  if (y < 100) y += 2000;
  if (y > 9999 || m < 1 || m > 12 || d < 1 || d > monthDays(y, m)) return std::nullopt;
  return fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
}

// 1..12 of a month name: its three-letter abbreviation, or with `full` the whole name.
int monthOf(std::string_view s, bool full) {
  const std::string low = asciiLower(s);
  for (int m = 1; m <= 12; m++) {
    const std::string name = asciiLower(monthName(m));
    if (full ? low == name : low == name.substr(0, 3)) return m;
  }
  return 0;
}

bool isWeekday(std::string_view s) {
  static const char* kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  // Only the word is tested; whether that weekday fits the date is not looked at.
  const std::string low = asciiLower(s);
  return std::any_of(std::begin(kDays), std::end(kDays), [&](const char* d) { return low == d; });
}

// The written English forms, each a whole-text pattern and the groups of day, month, year.
struct Written {
  Regex re;
  int day, month, year;
  bool full = false;  // the month's whole name
  int weekday = 0;    // the group of a weekday, 0: none
};
const std::vector<Written>& writtenForms() {
  // Tried in order, and the first form that yields a real date wins. The numbers are the match
  // groups of day, month and year, so they must be changed along with the pattern.
  static const std::vector<Written> forms = [] {
    std::vector<Written> f;
    f.push_back({Regex(R"(^(\d{2}) ([A-Za-z]{3}) (\d{4})$)"), 1, 2, 3});
    f.push_back({Regex(R"(^(\d{1,2}) ([A-Za-z]{3}) (\d{4})$)"), 1, 2, 3});
    f.push_back({Regex(R"(^(\d{2})-([A-Za-z]{3})-(\d{2})$)"), 1, 2, 3});
    f.push_back({Regex(R"(^(\d{1,2})-([A-Za-z]{3})-(\d{2})$)"), 1, 2, 3});
    f.push_back({Regex(R"(^(\d{2})-([A-Za-z]{3})-(\d{4})$)"), 1, 2, 3});
    f.push_back({Regex(R"(^([A-Za-z]{3}) (\d{1,2}), (\d{4})$)"), 2, 1, 3});
    f.push_back({Regex(R"(^(\d{2}) ([A-Za-z]+) (\d{4})$)"), 1, 2, 3, true});
    f.push_back({Regex(R"(^([A-Za-z]{3}), (\d{2}) ([A-Za-z]{3}) (\d{4})$)"), 2, 3, 4, false, 1});
    f.push_back({Regex(R"(^([A-Za-z]{3}) (\d{2}) ([A-Za-z]{3}) (\d{4})$)"), 2, 3, 4, false, 1});
    return f;
  }();
  return forms;
}

std::optional<std::string> writtenDate(std::string_view t) {
  for (const Written& w : writtenForms()) {
    const auto m = w.re.find(t);
    if (!m) continue;
    // A form that matches but fails a word or calendar test does not end the search; the next ones
    // still get their turn.
    if (w.weekday && !isWeekday((*m)[w.weekday])) continue;
    const int month = monthOf((*m)[w.month], w.full);
    if (!month) continue;
    int year = num((*m)[w.year]);
    // A two-digit year as spreadsheets and Go read it: 69..99 in the 1900s.
    if ((*m)[w.year].size() == 2) year += year >= 69 ? 1900 : 2000;
    if (auto d = ymd(year, month, num((*m)[w.day]))) return d;
  }
  return std::nullopt;
}

std::optional<double> number(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be the number, so "12 h" fails. The finite test is needed because
  // from_chars also accepts "inf" and "nan".
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A column of -1, meaning none, and one past the end of a short row both read as empty, so callers
// need no bounds checks. The result is a view into the row and must not outlive it.
std::string_view cellAt(const std::vector<std::string>& row, long long col) {
  if (col < 0 || col >= (long long)row.size()) return {};
  return trimSpace(row[size_t(col)]);
}

bool blankRow(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(),
                     [](const std::string& c) { return trimSpace(c).empty(); });
}

// Splits at commas, dots and spaces: "Smith, J.P." gives smith, j and p. Working in code points
// makes a Cyrillic initial one letter long, which the one-letter rule in wordsMatch relies on.
std::vector<std::u32string> nameWords(std::string_view s) {
  std::u32string low = toRunes(toLower(s));
  std::vector<std::u32string> out;
  std::u32string w;
  for (char32_t c : low) {
    if (c == ',' || c == '.' || isUnicodeSpace(c)) {
      if (!w.empty()) out.push_back(std::move(w));
      // A moved-from string has no specified content, so it is cleared before the next word.
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// Every word of the shorter list (a's when equally long) is in the other; a one-letter word
// stands for a word it begins.
bool wordsMatch(const std::vector<std::u32string>& a, const std::vector<std::u32string>& b) {
  // Without this an empty list would match everybody, as all_of is true for no words.
  if (a.empty() || b.empty()) return false;
  const auto& shorter = b.size() < a.size() ? b : a;
  const auto& other = b.size() < a.size() ? a : b;
  const auto found = [&other](const std::u32string& w) {
    return std::any_of(other.begin(), other.end(), [&w](const std::u32string& o) {
      // "Smith J" matches "John Smith" through j and john, in either direction. Words from
      // nameWords are never empty, so w[0] and o[0] exist.
      return w == o || ((w.size() == 1 || o.size() == 1) && w[0] == o[0]);
    });
  };
  return std::all_of(shorter.begin(), shorter.end(), found);
}

}  // namespace

// The order decides: once the ISO or day-first pattern matches, its answer is final, even when it
// is nullopt for an impossible date. Weaker readings follow only if neither matched.
std::optional<std::string> restImpDate(std::string_view text, std::string_view month) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return std::nullopt;
  if (auto m = isoRe().find(t)) return ymd(num((*m)[1]), num((*m)[2]), num((*m)[3]));
  if (auto m = dmyRe().find(t)) return ymd(num((*m)[3]), num((*m)[2]), num((*m)[1]));
  if (month.size() == 7) {
    if (auto m = dayRe().find(t))
      return ymd(num(month.substr(0, 4)), num(month.substr(5, 2)), num((*m)[1]));
  }
  // A spreadsheet's day number, counted from 1899-12-30: 45717 is 2025-03-01, and the cast drops a
  // time of day in the fraction. The bounds keep a bare year such as 2025 from passing as a date.
  if (auto v = number(t); v && *v > 20000 && *v < 80000) {
    const Time d = Time::fromCivil(1899, 12, 30).add(std::chrono::hours(24) * int64_t(*v));
    return formatDate(d);
  }
  return writtenDate(t);
}

// Empty cells and the known words for rest give '0', but text nobody recognises gives '1'. An
// unfamiliar mark therefore counts as work and is not lost as rest.
char restImpCell(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return '0';
  // Most cells are ASCII: upper-cased without the Unicode tables.
  const bool ascii =
      std::all_of(t.begin(), t.end(), [](char c) { return (unsigned char)c < 0x80; });
  std::string u;
  if (ascii) {
    u.assign(t);
    for (char& c : u)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  } else {
    u = toUpper(t);
  }
  static const std::map<std::string, char, std::less<>> kWords = {
      {"", '0'},           {"-", '0'},           {".", '0'},           {"0", '0'},
      {"C", '0'},          {"N", '0'},           {"O", '0'},           {"R", '0'},
      {"NO", '0'},         {"REST", '0'},        {"FALSE", '0'},       {"CLEAR", '0'},
      {"ОТДЫХ", '0'},      {"DRILL", '2'},       {"MUSTER", '2'},      {"EMERGENCY", '3'},
      {"SEA WATCH", 'w'},  {"SEA WORK", 's'},    {"SEA NORMAL", 's'},  {"PORT WATCH", 'p'},
      {"PORT WORK", 'n'},  {"PORT NORMAL", 'n'}, {"SHORT BREAK", 'b'}, {"STUDY", 't'},
      {"STUDY HOUR", 't'}, {"TRAINING", 't'}};
  // The word list goes before the task codes, so "NO" is rest whatever codes exist.
  if (const auto it = kWords.find(u); it != kWords.end()) return it->second;
  if (u.size() == 2)
    if (const restTask* k = restTaskByCode(u)) return k->C;
  return '1';
}

std::optional<int> restImpMinutes(std::string_view text) {
  std::string t(trimSpace(text));
  // A fraction of a day, as spreadsheets store times: 0.3333 x 1440 rounds to 480, or 08:00. Text
  // such as "08.30" is above 1 and goes on to the clock pattern, which reads 8:30.
  if (t.size() > 4 && t.find('.') != std::string::npos) {
    if (auto v = number(t); v && *v > 0 && *v <= 1) return int(std::round(*v * 1440));
  }
  if (t.size() == 4 && t.find_first_of(":.h") == std::string::npos) t.insert(2, ":");
  const auto m = hmRe().find(t);
  if (!m) return std::nullopt;
  const int h = num((*m)[1]), min = m->has(2) ? num((*m)[2]) : 0;
  // 24:00 is allowed as the end of a day and gives 1440; 24:30 fails the sum.
  if (h > 24 || min > 59 || h * 60 + min > 1440) return std::nullopt;
  return h * 60 + min;
}

// Length of the run of strictly rising times that starts at midnight in this column. Headings 0,
// 1, 2 to 23 give 24; a column that isn't midnight gives 0, so a run is found only from its first
// cell.
int timeRun(const std::vector<std::string>& row, int col) {
  int n = 0, last = -1;
  for (long long c = col; c >= 0 && c < (long long)row.size(); c++) {
    const auto m = restImpMinutes(row[size_t(c)]);
    if (!m || (n == 0 ? *m != 0 : *m <= last)) break;
    last = *m;
    n++;
  }
  return n;
}

bool restNameMatch(std::string_view a, std::string_view b) {
  return wordsMatch(nameWords(a), nameWords(b));
}

restImpMap restImpDetect(const RestRows& rows, std::string_view month) {
  restImpMap m;
  if (rows.empty()) return m;  // nothing to find: the defaults
  int cols = 0;
  for (const auto& r : rows) cols = std::max(cols, int(r.size()));
  for (size_t i = 0; i < rows.size() && i < 15 && m.head < 0; i++) {
    for (size_t c = 0; c < rows[i].size(); c++) {
      // Either a date word or twelve rising times make a row the header. The head test in the
      // outer loop then stops the search at the first such row.
      if (dateHd().search(rows[i][c]) || timeRun(rows[i], int(c)) >= 12) {
        m.head = int(i);
        break;
      }
    }
  }
  const size_t from = size_t(m.head + 1);
  const size_t to = std::min(rows.size(), from + 40);
  int best = 0;
  for (int c = 0; c < cols; c++) {
    int n = 0;
    for (size_t i = from; i < to; i++)
      if (restImpDate(cellAt(rows[i], c), month)) n++;
    // A tie keeps the leftmost column. That matters when a month is given, because small numbers
    // in the work cells then pass as days of the month too.
    if (n > best) {
      best = n;
      m.date = c;
    }
  }
  // Without a header only the range columns and the cells after the date are left.
  if (m.head >= 0) {
    const auto& h = rows[size_t(m.head)];
    for (size_t c = 0; c < h.size(); c++) {
      if (int(c) != m.date && nameHd().search(h[c])) {
        m.name = int(c);
        break;
      }
    }
    for (size_t c = 0; c < h.size(); c++) {
      const int run = timeRun(h, int(c));
      // The surest sign, so it is tried before start and end headings. A run of 49, with a closing
      // 24:00, still counts as 48, and anything from 24 to 47 as hourly.
      if (run >= 24) {
        m.mode = "cells";
        m.first = int(c);
        m.count = run >= 48 ? 48 : 24;
        return m;
      }
    }
    std::vector<int> starts, ends;
    for (size_t c = 0; c < h.size(); c++) {
      const std::string_view v = trimSpace(h[c]);
      if (startHd().search(v)) {
        starts.push_back(int(c));
      } else if (endHd().search(v)) {
        ends.push_back(int(c));
      }
    }
    // The first start goes with the first end, and so on from left to right. Unequal numbers can't
    // be paired, and detection goes on to range text.
    if (!starts.empty() && starts.size() == ends.size()) {
      m.mode = "times";
      for (size_t i = 0; i < starts.size(); i++) m.pairs.push_back({starts[i], ends[i]});
      return m;
    }
  }
  int rangeCol = -1, rangeN = 0;
  for (int c = 0; c < cols; c++) {
    if (c == m.date) continue;
    int n = 0;
    for (size_t i = from; i < rows.size(); i++)
      if (restRangeRe().search(cellAt(rows[i], c))) n++;
    if (n > rangeN) {
      rangeN = n;
      rangeCol = c;
    }
  }
  // With 24 or more columns after the date there is room for an hourly grid, and that reading wins
  // even if some cells hold ranges.
  if (rangeCol >= 0 && cols - m.date - 1 < 24) {
    m.mode = "periods";
    m.text = rangeCol;
    return m;
  }
  m.mode = "cells";
  // Last resort: the grid begins right after the date, or one further if the name stands there.
  // With the date in column 0, the name in 1 and 50 columns, first is 2 and 48 remain, so the
  // cells are half hours.
  m.first = m.date + 1 + (m.name >= 0 && m.name == m.date + 1 ? 1 : 0);
  m.count = cols - m.first >= 48 ? 48 : 24;
  return m;
}

restImport restImportParse(const RestRows& rows, std::string_view month,
                           std::optional<restImpMap> layout, std::string_view name) {
  restImport out;
  for (const auto& r : rows) out.cols = std::max(out.cols, int(r.size()));
  out.map = layout ? std::move(*layout) : restImpDetect(rows, month);
  restImpMap& m = out.map;
  // A caller's layout may hold any numbers. The loop below starts at head + 1, which must not be
  // negative, and the cell loop fills 48 places only with a count of 24 or 48.
  if (m.head < -1) m.head = -1;
  if (m.count != 24) m.count = 48;
  if (m.head >= 0 && size_t(m.head) < rows.size()) out.headers = rows[size_t(m.head)];
  const std::vector<std::u32string> seafarer = nameWords(name);
  for (size_t i = size_t(m.head + 1); i < rows.size(); i++) {
    const std::vector<std::string>& row = rows[i];
    // Numbered from 1, as a sheet shows its rows, for the skipped list.
    const int r = int(i) + 1;
    if (blankRow(row)) continue;
    if (out.sample.size() < 8) out.sample.push_back(row);
    out.rows++;
    const std::string_view dateCell = cellAt(row, m.date);
    const auto date = restImpDate(dateCell, month);
    if (!date) {
      // A row with text but no date, such as a total, is counted in rows but not reported as
      // skipped.
      if (!dateCell.empty()) out.skipped.push_back({r, "date", std::string(dateCell)});
      continue;
    }
    if (m.name >= 0) {
      const std::string_view who = cellAt(row, m.name);
      // An empty name cell counts as the seafarer's own. A filled one is never matched by an empty
      // seafarer name, so such rows all land in other.
      if (!who.empty() && !wordsMatch(nameWords(who), seafarer)) {
        out.other++;
        continue;
      }
    }
    // An empty month is a prefix of any date and lets all of them through.
    if (!date->starts_with(month)) {
      out.outside++;
      continue;
    }
    std::string cells(48, '0');
    if (m.mode == "times" || m.mode == "periods") {
      // Several rows of one date add up in these two modes, for instance one row per watch. Work
      // is done on a copy, so a row that fails halfway leaves the day as it was. In a grid a later
      // row replaces the earlier one.
      if (const auto it = out.days.find(*date); it != out.days.end()) cells = it->second;
    }
    if (m.mode == "times") {
      bool bad = false;
      for (const auto& [a, b] : m.pairs) {
        const std::string_view s = cellAt(row, a), e = cellAt(row, b);
        // An unused pair is fine, but a pair with one side filled is not: the empty side has no
        // minutes and the whole row is skipped.
        if (s.empty() && e.empty()) continue;
        const auto sm = restImpMinutes(s), em = restImpMinutes(e);
        bad = !sm || !em;
        if (!bad) {
          const std::string range =
              fmt::format("{:02d}:{:02d}-{:02d}:{:02d}", *sm / 60, *sm % 60, *em / 60, *em % 60);
          bad = !restApplyRanges(cells, range, '1');
        }
        if (bad) {
          out.skipped.push_back({r, "time", std::string(s) + "-" + std::string(e)});
          break;
        }
      }
      if (bad) continue;
    } else if (m.mode == "periods") {
      const std::string_view text = cellAt(row, m.text);
      if (!restApplyRanges(cells, text, '1')) {
        out.skipped.push_back({r, "period", std::string(text)});
        continue;
      }
    } else {
      for (int k = 0; k < m.count; k++) {
        // Cells beyond the end of a short row read as empty and so become rest.
        const char c = restImpCell(cellAt(row, (long long)m.first + k));
        if (m.count == 24) {
          // One hour covers two half hours: column 8 fills cells 16 and 17.
          cells[size_t(2 * k)] = cells[size_t(2 * k + 1)] = c;
        } else {
          cells[size_t(k)] = c;
        }
      }
    }
    // Reached also by a dated row with no work marked, in a grid or in start and end columns, so a
    // day off is recorded as a day of rest and not left out.
    out.days[*date] = std::move(cells);
  }
  return out;
}

}  // namespace brinmar
