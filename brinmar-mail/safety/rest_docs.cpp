/*
 * Lays out evaluated months of rest as documents: a record page or sheet per seafarer, and a
 * summary of the whole crew as PDF or workbook. restDayRows reduces a month to display rows that
 * both record forms draw, with dayComments supplying the remarks, and restSummaryRows and
 * allIssues do the same for both summaries. The workbooks are first described as xSheet values,
 * whose cells name a format by number, and writeXLSXStyled then turns them into a zipped package.
 * No state is kept between calls; only the summary PDF reads the clock, for the date beside the
 * signature.
 */
#include "safety/rest_docs.h"  // own header first: proves it stands alone

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "core/clock.h"
#include "crew/certs_crew.h"
#include "platform/text.h"
#include "reports/report.h"
#include "reports/xlsx.h"
#include "safety/report.h"

namespace brinmar {
namespace {

// Sunday comes first because restDayRows takes the weekday modulo 7, so both 0 and 7 give "Sun".
constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The writing area of a record page ends here, as the summary's does: a foot that would pass it
// moves to a new page.
constexpr double kRecordFootLimit = 555;

// A text counts as a month exactly when monthDates finds dates for it.
bool isMonth(std::string_view month) { return !monthDates(month).empty(); }

// The day's clock changes as the record counts them: none when the list is rejected.
std::vector<ClockChange> acceptedChanges(const RestClockTable& clock, const std::string& date) {
  const auto c = clock.find(date);
  if (c == clock.end()) return {};
  // restClockOK takes the list by reference and sorts it, so it works on a copy of the table's
  // entry. The list returned is therefore ordered by slot.
  std::vector<ClockChange> changes = c->second;
  if (!restClockOK(changes)) return {};
  return changes;
}

int issuesOf(const restPersonMonth& p, const std::string& month, bool excused) {
  return int(std::count_if(p.Ev.Issues.begin(), p.Ev.Issues.end(), [&](const RestIssue& i) {
    // The comparison picks one of two groups: with excused false it counts the issues whose exc is
    // empty, with true those that carry an excuse. Issues dated outside the month are not counted.
    return i.date.starts_with(month) && i.exc.empty() != excused;
  }));
}

std::string yesNo(bool v) { return v ? "Yes" : "No"; }

// "NC 14 h", "14 h interval", "6 h period": the limits of the ship's rule set.
std::string gapHead(const RestRules& r) { return "NC " + hrs(r.maxGap) + " h"; }

// The names that do not depend on the ship's limits. An unknown rule gives an empty text.
std::string_view ruleLabelFixed(std::string_view rule) {
  if (rule == "r24") return "24 h rest";
  if (rule == "r7") return "7-day rest";
  if (rule == "split") return "Periods";
  if (rule == "x3") return "Exception 3 periods";
  if (rule == "x2w") return "Exception weeks";
  return "";
}

std::string ruleLabel(std::string_view rule, const RestRules& r) {
  // These two names carry the limit of the rule set, so they are built here before the fixed names
  // are tried: a maxGap of 14 gives "14 h interval".
  if (rule == "long") return hrs(r.minLong) + " h period";
  if (rule == "gap") return hrs(r.maxGap) + " h interval";
  return std::string(ruleLabelFixed(rule));
}

}  // namespace

std::string monthTitle(std::string_view month) {
  if (!isMonth(month)) return std::string(month);
  int m = 0;
  // The month number is read from the two digits at offset 5, so "2025-03" gives 3. isMonth has
  // already ruled out other texts, which are returned unchanged.
  fixedDigits(month, 5, 2, m);
  return toUpper(monthName(m)) + " " + std::string(month.substr(0, 4));
}

// Collects the remarks of one day in a fixed order: clock change, drills, emergency work, issues,
// repeated hours, then the seafarer's own comment. The callers join them with "; ". The changes
// must already have passed restClockOK, as they do in the CSV and in restDayRows; an empty list
// leaves out both clock remarks.
std::vector<std::string> dayComments(const std::string& date, std::string_view c,
                                     std::string_view x, std::string_view n,
                                     const std::vector<ClockChange>& changes,
                                     const std::vector<RestIssue>& issues, const RestRules& rules) {
  std::vector<std::string> out;
  if (!changes.empty()) {
    // Each half hour advanced takes a slot from the day and each one retarded adds a slot. A
    // change of +60 gives 48 - 2 = 46 slots, or 23 h; -60 gives 50 slots, or 25 h.
    int slots = 48;
    for (const ClockChange& ch : changes) slots -= ch.min / 30;
    out.push_back(clockEN(changes, slots * 0.5));
  }
  if (c.find('2') != std::string_view::npos)
    out.push_back("Drill/muster " + restRanges(c, [](char v) { return v == '2'; }));
  if (c.find('3') != std::string_view::npos)
    out.push_back("Emergency work " + restRanges(c, [](char v) { return v == '3'; }));
  for (const RestIssue& i : issues)
    if (i.date == date) out.push_back(restIssueEN(i, rules, true));
  // Counts the half hours lived twice. Only retards add to it, so a day with +30 and -60 has two
  // of them, although its length grows by just one.
  int k = 0;
  for (const ClockChange& ch : changes)
    if (ch.min < 0) k += -ch.min / 30;
  if (k > 0) {
    // The stored cells are used only when their number fits the retards of the date; otherwise
    // restDefaultX derives them from the day and its changes. Of two cells "0n", one is rest,
    // which reads as work 0.5 h and rest 0.5 h.
    const std::string rep = int(x.size()) == k ? std::string(x) : restDefaultX(c, changes);
    const int r = int(std::count(rep.begin(), rep.end(), '0'));
    out.push_back(fmt::format("repeated hour(s): work {} h, rest {} h",
                              hrs((int(rep.size()) - r) * 0.5), hrs(r * 0.5)));
  }
  if (!n.empty()) out.emplace_back(n);
  return out;
}

// Gives one row for every date of the month, recorded or not, so the printed grid has no holes. A
// recorded day gets cells, hours and a status. A date the evaluation lists as missing gets "miss"
// and a remark, and a date that is neither keeps only its label and clock flags. An invalid month
// gives no rows.
std::vector<restDayRow> restDayRows(const RestRules& rules, const RestClockTable& clock,
                                    const std::string& month, const std::string& today,
                                    const restPersonMonth& p) {
  std::vector<restDayRow> out;
  for (const std::string& date : monthDates(month)) {
    restDayRow row;
    row.date = date;
    // The date comes from monthDates, so the parse result is used without a test.
    const Civil cv = parseYMD(date)->civil();
    row.label = fmt::format("{:02d} {}", cv.day, kWeekdays[cv.weekday % 7]);
    const std::vector<ClockChange> changes = acceptedChanges(clock, date);
    // Set before the branch for unrecorded days, so that every row carries its flags. The page and
    // the sheet index them from 0 to 47.
    row.skip = restSkipCells(changes);
    const auto d = p.Days.find(date);
    row.has = d != p.Days.end();
    if (!row.has) {
      if (std::find(p.Ev.Missing.begin(), p.Ev.Missing.end(), date) != p.Ev.Missing.end()) {
        row.status = "miss";
        row.comments = "No record";
      }
      out.push_back(std::move(row));
      continue;
    }
    const RestDay& day = d->second;
    row.c = day.c;
    // One unexcused issue decides the status however many excused ones share the date, so "exc"
    // means that every issue of the day is excused.
    bool nc = false, any = false;
    for (const RestIssue& i : p.Ev.Issues) {
      if (i.date != date) continue;
      any = true;
      nc |= i.exc.empty();
    }
    // A date after today holds planned work: a breach there is a forecast, "fnc", and an excused
    // one leaves the day as "plan".
    if (date > today) {
      row.status = nc ? "fnc" : "plan";
    } else {
      row.status = nc ? "nc" : any ? "exc" : "ok";
    }
    const auto r = p.Ev.Rest.find(date);
    // A missing 24-hour figure prints as 0, while a 7-day figure that is missing or negative
    // prints as "-", since a gap in the seven days leaves no total to show.
    row.rest = hrs(r == p.Ev.Rest.end() ? 0 : r->second);
    const auto r7 = p.Ev.Rest7.find(date);
    row.rest7 = r7 != p.Ev.Rest7.end() && r7->second >= 0 ? hrs(r7->second) : "-";
    row.comments =
        joined(dayComments(date, day.c, day.x, day.n, changes, p.Ev.Issues, rules), "; ");
    out.push_back(std::move(row));
  }
  return out;
}

std::string restTaskTotals(const restPersonMonth& p, const std::string& month) {
  std::map<char, int> count;
  for (const std::string& date : monthDates(month)) {
    const auto d = p.Days.find(date);
    if (d == p.Days.end()) continue;
    // Repeated cells count as well as the 48 regular ones, because the hours of a retarded clock
    // are really worked twice.
    for (std::string_view cells : {std::string_view(d->second.c), std::string_view(d->second.x)})
      for (char c : cells)
        if (c != '0') ++count[c];
  }
  std::vector<std::string> parts;
  // Walking the task table rather than the counts gives the usual order of codes and passes over
  // characters that are no work code. Sixteen cells of one task make 8 h.
  for (const restTask& t : restTasks) {
    const auto n = count.find(t.C);
    if (n == count.end()) continue;
    parts.push_back(fmt::format("{} {} {} h", t.Code, toLower(t.Name), hrs(n->second * 0.5)));
  }
  return joined(parts, ", ");
}

namespace {

// The head every page of a seafarer's record starts with; the y below it.
double recordHead(PDFDoc& doc, const Profile& prof, const std::string& month,
                  const restPersonMonth& p) {
  doc.Page();
  doc.Text(28, 34, 13, "RECORD OF HOURS OF REST", true);
  const std::string m = "Month and year: " + monthTitle(month);
  // Aligned right: the text starts its own measured width to the left of the margin at 814.
  doc.Text(814 - textW(m, 10, true), 34, 10, m, true);
  doc.Text(28, 46, 6.5,
           "Maritime Labour Convention, 2006 (Standard A2.3) and STCW Code (Section A-VIII/1). "
           "Format based on the ILO/IMO model record of hours of rest. All times are ship's time.",
           false);
  // A caption with its value below. w limits the value, which fitText fits to that width, and each
  // column starts 10 points after the end of the one before: 28 + 190 + 10 = 228.
  struct Field {
    std::string_view label;
    std::string value;
    double x, w;
  };
  const Field fields[] = {
      {"Name of ship", toUpper(prof.VesselFull()), 28, 190},
      {"IMO number", prof.imo, 228, 70},
      {"Flag of ship", prof.flag, 308, 110},
      {"Seafarer (full name)", p.Name, 428, 170},
      {"Position / rank", p.Rank, 608, 110},
      {"Watchkeeper", yesNo(p.Watch), 728, 40},
  };
  for (const Field& f : fields) {
    doc.Text(f.x, 60, 6.5, f.label, false);
    doc.Text(f.x, 70, 9, fitText(f.value, 9, true, f.w), true);
  }
  const auto dmy = [](const std::string& d) { return d.empty() ? "-" : fmtDMYLong(d); };
  doc.Text(28, 86, 7, "Sign-on: " + dmy(p.On) + "    Sign-off: " + dmy(p.Off), false);
  // The baseline of the sign-on line. A continued page sets its foot from here, while the first
  // page starts the rule text at 96, ten points lower, so a taller head must change both.
  return 86;
}

}  // namespace

// Draws one seafarer's record: head, rule text, day grid and foot. The grid starts below however
// many lines the rule text takes, so a longer legal basis pushes everything down and may send the
// foot to a second page with the head repeated. The page is opened by recordHead, so the caller
// need not add one.
void restRecordPage(PDFDoc& doc, const Profile& prof, const RestRules& rules,
                    const RestClockTable& clock, const std::string& month, const std::string& today,
                    const restPersonMonth& p) {
  recordHead(doc, prof, month, p);
  const std::vector<std::string> ruleLines = wrapPDF(restRulesEN(rules), false, 6.5, 786);
  for (size_t i = 0; i < ruleLines.size(); ++i)
    doc.Text(28, 96 + 8 * double(i), 6.5, ruleLines[i], false);
  // The top of the table, two points clear of the line after the rule text: three lines give 96 +
  // 24 + 2 = 122.
  const double T = 96 + 8 * double(ruleLines.size()) + 2;
  const std::vector<restDayRow> rows = restDayRows(rules, clock, month, today, p);
  // A 31-day month uses lower rows so that the grid stays about as tall as for 30 days: 31 x 11.1
  // = 344.1 against 30 x 11.5 = 345.
  const double h = rows.size() >= 31 ? 11.1 : 11.5;

  doc.Rect(28, T, 786, 12, 0.9);
  doc.Text(31, T + 8.5, 6.5, "Date", true);
  // An hour is two cells of 10.5 points, so its label moves on by 21, set two points inside the
  // left line of the grid at 72.
  for (int hr = 0; hr < 24; ++hr)
    doc.Text(74 + 21 * hr, T + 8.5, 6.5, fmt::format("{:02d}", hr), true);
  doc.Text(639, T + 8.5, 6.5, "Comments", true);
  doc.Text(579, T + 5.5, 5.5, "Rest in", false);
  doc.Text(579, T + 10.5, 5.5, "24 h", true);
  doc.Text(609, T + 10.5, 5.5, "7 days", true);

  double B = T;
  double top = T + 12;
  for (const restDayRow& row : rows) {
    const double bottom = top + h;
    // Bold marks a breach on a day up to today. A forecast breach stays in normal type on this
    // page, whereas the sheet highlights both.
    const bool nc = row.status == "nc";
    if (row.has) {
      for (int i = 0; i < 48; ++i) {
        const double x = 72 + 10.5 * i;
        // A record shorter than 48 cells reads as rest to the end of the day.
        const char c = size_t(i) < row.c.size() ? row.c[i] : '0';
        // The skipped half hour is tested first, so its hatching replaces the shading whatever the
        // cell holds.
        if (row.skip[i]) {
          doc.Rect(x, top, 10.5, h, 0.6);
          doc.Line(x, bottom, x + 10.5, top, 0.3);
        } else if (rules.shadeWork == (c != '0')) {
          // Equal flags mean shade: with shadeWork off, the rest cells are filled; with it on, the
          // work cells are.
          doc.Rect(x, top, 10.5, h, 0.72);
        }
        // The letters follow the rectangles, since later drawing covers what lies below it.
        if (c == '2') doc.Text(x + 3.2, bottom - 3.2, 6, "d", true);
        if (c == '3') doc.Text(x + 3.2, bottom - 3.2, 6, "e", true);
      }
      doc.Text(579, bottom - 3.2, 7, row.rest, nc);
      doc.Text(609, bottom - 3.2, 7, row.rest7, false);
    }
    doc.Text(31, bottom - 3.2, 7, row.label, false);
    if (!row.comments.empty())
      doc.Text(639, bottom - 3.2, 5.5, fitText(row.comments, 5.5, nc, 172), nc);
    doc.Line(28, bottom, 814, bottom, 0.25);
    // Remembers the foot of the last row for the vertical lines and the text below. Without rows
    // it stays at T.
    B = bottom;
    top = bottom;
  }
  // Forty-nine lines bound the 48 cells, the even ones heavier because they fall on full hours.
  // They are drawn after the rows so that the grey fills do not hide them.
  for (int i = 0; i <= 48; ++i) {
    const double x = 72 + 10.5 * i;
    doc.Line(x, T, x, B, i % 2 == 0 ? 0.45 : 0.2);
  }
  for (double x : {28.0, 606.0, 636.0, 814.0}) doc.Line(x, T, x, B, 0.45);
  doc.Line(28, T, 814, T, 0.6);

  const std::string tasks = restTaskTotals(p, month);
  // Down to the descenders of the last line, 6 points high.
  const double footH = 9 + (tasks.empty() ? 0 : 8.5) + 11 + 22 + 18 + 1.3;
  double y = B;
  // With 31 rows and a task line the foot takes 69.8 points. Three lines of rule text end the grid
  // at 478.1 and leave it on the page; a fourth ends it at 486.1, and 555.9 is over the limit.
  if (y + footH > kRecordFootLimit) y = recordHead(doc, prof, month, p) + 4;
  y += 9;
  doc.Text(28, y, 6.5,
           fmt::format("Shaded = hours of {}. d = drill or muster, e = emergency work on master's "
                       "order; hatched = hour not kept (clocks advanced). Non-conformities this "
                       "month: {}; exceptions (drills / emergency): {}.",
                       rules.shadeWork ? "work" : "rest", issuesOf(p, month, false),
                       issuesOf(p, month, true)),
           false);
  if (!tasks.empty()) {
    y += 8.5;
    doc.Text(28, y, 6.5, fitText("Hours of work this month by task: " + tasks, 6.5, false, 786),
             false);
  }
  y += 11;
  doc.Text(28, y, 7.5,
           "I agree that this record is an accurate reflection of the hours of rest of the "
           "seafarer concerned.",
           true);
  const double S = y + 22;
  doc.Line(28, S, 268, S, 0.5);
  doc.Line(298, S, 528, S, 0.5);
  doc.Line(558, S, 814, S, 0.5);
  if (!prof.master.empty()) doc.Text(28, S - 3, 8, "Capt. " + prof.master + ", Master", false);
  doc.Text(28, S + 8, 6, "Name of master or person authorized by the master to sign this record",
           false);
  doc.Text(298, S + 8, 6, "Signature of master or authorized person", false);
  doc.Text(558, S + 8, 6, "Signature of seafarer", false);
  doc.Text(28, S + 18, 6, "A copy of this record is to be given to the seafarer.", false);
}

// Puts one record after another into a landscape A4 document. restRecordPage opens its own pages,
// so a page is added here only when there are no people, which keeps the document from being
// empty.
std::string RestRecordPDF(const Profile& prof, const RestRules& rules, const RestClockTable& clock,
                          const std::string& month, const std::string& today,
                          const std::vector<restPersonMonth>& people) {
  PDFDoc doc = NewPDF(842, 595);
  for (const restPersonMonth& p : people) restRecordPage(doc, prof, rules, clock, month, today, p);
  if (people.empty()) doc.Page();
  return doc.Bytes();
}

namespace {

constexpr std::string_view kXHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kXMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kXRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kXPkgRel =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// 2020-01-01 00:00:00 as a ZIP entry's DOS date: (2020 - 1980) << 9 | 1 << 5 | 1.
constexpr ZipTime kXTime{0, (40 << 9) | (1 << 5) | 1};

// Formats refer to these fonts, fills and borders by position, so a new one belongs at the end of
// its list, with the count raised. Excel reserves the first two fills for none and gray125, so the
// fills of the record begin at 2.
constexpr std::string_view kXStyles =
    R"(<fonts count="6">)"
    R"(<font><sz val="10"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="10"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="14"/><name val="Calibri"/></font>)"
    R"(<font><sz val="8"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="8"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="8"/><color rgb="FFB8392A"/><name val="Calibri"/></font>)"
    R"(</fonts><fills count="7">)"
    R"(<fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFB4C3CA"/><bgColor indexed="64"/></patternFill></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFE7EEF1"/><bgColor indexed="64"/></patternFill></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFE8B6D3"/><bgColor indexed="64"/></patternFill></fill>)"
    R"(<fill><patternFill patternType="darkUp"><fgColor rgb="FF8A9AA3"/><bgColor rgb="FFFFFFFF"/></patternFill></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFF2B8AE"/><bgColor indexed="64"/></patternFill></fill>)"
    R"(</fills><borders count="2">)"
    R"(<border><left/><right/><top/><bottom/><diagonal/></border>)"
    R"(<border><left style="thin"><color rgb="FF9AA6B0"/></left><right style="thin"><color rgb="FF9AA6B0"/></right>)"
    R"(<top style="thin"><color rgb="FF9AA6B0"/></top><bottom style="thin"><color rgb="FF9AA6B0"/></bottom><diagonal/></border>)"
    R"(</borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)";

// The fourteen cell formats: font, fill, border and the alignment element (empty for none).
struct XStyle {
  // Positions in the lists of kXStyles. Zero is the plain font, no fill or no border.
  int font, fill, border;
  std::string_view align;
};
// A cell's S is a position in this table, and the sheet builders write these numbers out: 3 is a
// bordered centred cell, 4 the same shaded, 5 a heading, 6 a drill or emergency, 7 hatched, 8 and
// 9 wrapped text in normal and coloured bold type, 12 a highlighted figure, 13 a label. Inserting
// a format in the middle would restyle every later one; append it and raise the count in stylesXML
// too.
constexpr XStyle kXFormats[14] = {
    {0, 0, 0, ""},
    {1, 0, 0, ""},
    {2, 0, 0, ""},
    {3, 0, 1, R"(<alignment horizontal="center" vertical="center"/>)"},
    {3, 2, 1, R"(<alignment horizontal="center" vertical="center"/>)"},
    {4, 3, 1, R"(<alignment horizontal="center" vertical="center" wrapText="1"/>)"},
    {4, 4, 1, R"(<alignment horizontal="center" vertical="center"/>)"},
    {3, 5, 1, ""},
    {3, 0, 1, R"(<alignment vertical="center" wrapText="1"/>)"},
    {5, 0, 1, R"(<alignment vertical="center" wrapText="1"/>)"},
    {4, 0, 0, ""},
    {3, 0, 0, R"(<alignment wrapText="1" vertical="top"/>)"},
    {4, 6, 1, R"(<alignment horizontal="center" vertical="center"/>)"},
    {3, 0, 1, R"(<alignment vertical="center"/>)"},
};

std::string stylesXML() {
  std::string s =
      fmt::format(R"({}<styleSheet xmlns="{}">{}<cellXfs count="14">)", kXHead, kXMain, kXStyles);
  for (const XStyle& x : kXFormats) {
    fmt::format_to(std::back_inserter(s),
                   R"(<xf numFmtId="0" fontId="{}" fillId="{}" borderId="{}" xfId="0")", x.font,
                   x.fill, x.border);
    // An index of zero is already the default of the base format, so only the others are marked as
    // applied.
    if (x.font) s += R"( applyFont="1")";
    if (x.fill) s += R"( applyFill="1")";
    if (x.border) s += R"( applyBorder="1")";
    if (x.align.empty()) {
      s += "/>";
      continue;
    }
    s += R"( applyAlignment="1">)";
    s += x.align;
    s += "</xf>";
  }
  return s + R"(</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/>)"
             R"(</cellStyles></styleSheet>)";
}

// A sheet name as Excel takes it, unique (by lower case) among `taken`.
std::string sheetName(std::string_view want, std::set<std::string>& taken) {
  std::string s;
  // The two texts are paired by position: brackets become parentheses, a colon, asterisk or
  // question mark a space, and a slash of either kind a hyphen. "A/B" turns into "A-B".
  constexpr std::string_view kFrom = "[]:*?/\\", kTo = "()   --";
  for (char c : want) {
    const size_t k = kFrom.find(c);
    s += k == std::string_view::npos ? c : kTo[k];
  }
  std::string name(trimSpace(s));
  // 28 characters leave room for a suffix of three, such as " 12", within the 31 that Excel
  // accepts.
  name = std::string(firstRunes(name, 28));
  if (name.empty()) name = "Sheet";
  std::string out = name;
  // Compared in lower case because Excel takes "Smith" and "SMITH" for the same sheet. Three
  // seafarers called "Ann" give "Ann", "Ann 2" and "Ann 3"; a suffix of four characters cuts the
  // name to 27.
  for (int n = 2; taken.contains(toLower(out)); ++n) {
    const std::string suffix = " " + std::to_string(n);
    // Excel's limit of 31 characters holds for any count of equal names.
    out = std::string(firstRunes(name, 31 - suffix.size())) + suffix;
  }
  taken.insert(toLower(out));
  return out;
}

// Writes one sheet as XML. The format fixes the order of the elements (columns, data, merges,
// margins, page setup), and Excel may refuse a file that has them in another order.
std::string worksheetXML(const xSheet& sh) {
  std::string s = fmt::format(R"({}<worksheet xmlns="{}"><sheetPr><pageSetUpPr fitToPage="1"/>)"
                              R"(</sheetPr>)",
                              kXHead, kXMain);
  auto out = std::back_inserter(s);
  if (!sh.Widths.empty()) {
    s += "<cols>";
    for (size_t c = 1; c <= sh.Widths.size(); ++c)
      fmt::format_to(out, R"(<col min="{}" max="{}" width="{:.1f}" customWidth="1"/>)", c, c,
                     sh.Widths[c - 1]);
    s += "</cols>";
  }
  s += "<sheetData>";
  for (size_t r = 0; r < sh.Rows.size(); ++r) {
    // Rows count from 1 in the file and in Heights, but from 0 in the vector.
    const int rn = int(r) + 1;
    if (const auto h = sh.Heights.find(rn); h != sh.Heights.end()) {
      fmt::format_to(out, R"(<row r="{}" ht="{:.1f}" customHeight="1">)", rn, h->second);
    } else {
      fmt::format_to(out, R"(<row r="{}">)", rn);
    }
    for (size_t ci = 0; ci < sh.Rows[r].size(); ++ci) {
      const xCell& c = sh.Rows[r][ci];
      // A blank cell is left out only when it is also unstyled. Shaded, hatched and bordered cells
      // often hold no text and must still be written to be seen.
      if (c.V.empty() && c.S == 0) continue;
      const std::string ref = colName(int(ci)) + std::to_string(rn);
      const std::string st = c.S ? fmt::format(R"( s="{}")", c.S) : "";
      if (c.V.empty()) {
        fmt::format_to(out, R"(<c r="{}"{}/>)", ref, st);
      } else if (xlsxNumRe().search(c.V)) {
        // Text that matches the number pattern is stored as a number, so hours and counts can be
        // summed. Everything else goes inline and escaped, which spares the package a table of
        // shared strings.
        fmt::format_to(out, R"(<c r="{}"{}><v>{}</v></c>)", ref, st, c.V);
      } else {
        fmt::format_to(out,
                       R"(<c r="{}"{} t="inlineStr"><is><t xml:space="preserve">{}</t></is></c>)",
                       ref, st, xmlEsc(c.V));
      }
    }
    s += "</row>";
  }
  s += "</sheetData>";
  if (!sh.Merges.empty()) {
    fmt::format_to(out, R"(<mergeCells count="{}">)", sh.Merges.size());
    for (const std::string& m : sh.Merges) fmt::format_to(out, R"(<mergeCell ref="{}"/>)", m);
    s += "</mergeCells>";
  }
  // One page wide and as many pages high as needed; this works only together with the fitToPage
  // flag at the head of the sheet. Paper size 9 is A4.
  return s +
         R"(<pageMargins left="0.3" right="0.3" top="0.4" bottom="0.4" header="0.2" footer="0.2"/>)"
         R"(<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/>)"
         "</worksheet>";
}

// A row holding one text in column A, merged over columns 0..last.
void textRow(xSheet& sh, std::string text, int style, int last) {
  // Taken before the row is added: with four rows present the new one is row 5, and the merge must
  // name that number.
  const int r = int(sh.Rows.size()) + 1;
  sh.Rows.push_back({{std::move(text), style}});
  sh.Merges.push_back(xrange(0, r, last, r));
}

}  // namespace

// Columns count from 0 and rows from 1, as in the rest of the sheet code: (1, 6, 2, 6) gives
// "B6:C6".
std::string xrange(int c1, int r1, int c2, int r2) {
  return colName(c1) + std::to_string(r1) + ":" + colName(c2) + std::to_string(r2);
}

// Builds the whole package in memory. Names are settled first, because the uniqueness of each
// depends on those before it. A single loop then writes the content type, the workbook entry and
// the relationship of each sheet, so that the three agree: sheet i has the id rId followed by i,
// and the styles take the next number after the last sheet.
Result<std::string> writeXLSXStyled(const std::vector<xSheet>& sheets) {
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (const xSheet& sh : sheets) names.push_back(sheetName(sh.Name, taken));

  std::string types = fmt::format(
      R"({}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
      R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)",
      kXHead);
  std::string book =
      fmt::format(R"({}<workbook xmlns="{}" xmlns:r="{}"><sheets>)", kXHead, kXMain, kXRel);
  std::string rels = fmt::format(R"({}<Relationships xmlns="{}">)", kXHead, kXPkgRel);
  for (size_t i = 1; i <= sheets.size(); ++i) {
    fmt::format_to(
        std::back_inserter(types),
        R"(<Override PartName="/xl/worksheets/sheet{}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)",
        i);
    fmt::format_to(std::back_inserter(book), R"(<sheet name="{}" sheetId="{}" r:id="rId{}"/>)",
                   xmlEsc(names[i - 1]), i, i);
    fmt::format_to(
        std::back_inserter(rels),
        R"(<Relationship Id="rId{}" Type="{}/worksheet" Target="worksheets/sheet{}.xml"/>)", i,
        kXRel, i);
  }
  fmt::format_to(std::back_inserter(rels),
                 R"(<Relationship Id="rId{}" Type="{}/styles" Target="styles.xml"/>)",
                 sheets.size() + 1, kXRel);
  types += "</Types>";
  book += "</sheets></workbook>";
  rels += "</Relationships>";

  std::vector<std::pair<std::string, std::string>> parts;
  // Five fixed parts plus one for each sheet.
  parts.reserve(sheets.size() + 5);
  parts.emplace_back("[Content_Types].xml", std::move(types));
  parts.emplace_back("_rels/.rels",
                     fmt::format(R"({}<Relationships xmlns="{}"><Relationship Id="rId1" )"
                                 R"(Type="{}/officeDocument" Target="xl/workbook.xml"/>)"
                                 R"(</Relationships>)",
                                 kXHead, kXPkgRel, kXRel));
  parts.emplace_back("xl/workbook.xml", std::move(book));
  parts.emplace_back("xl/_rels/workbook.xml.rels", std::move(rels));
  parts.emplace_back("xl/styles.xml", stylesXML());
  for (size_t i = 0; i < sheets.size(); ++i)
    parts.emplace_back(fmt::format("xl/worksheets/sheet{}.xml", i + 1), worksheetXML(sheets[i]));
  // Every entry gets the same fixed time, so the moment of export leaves no mark in the file.
  return zipPartsAt(parts, kXTime);
}

// Describes the record as a sheet of 52 columns: the date in A, the half hours in B to AW, the two
// rest figures in AX and AY, the comments in AZ. Five text rows and the heading come first, so the
// days begin in row 7. Several heights and merges name these rows by number and must move when a
// row is added above them.
xSheet restRecordSheet(const Profile& prof, const RestRules& rules, const RestClockTable& clock,
                       const std::string& month, const std::string& today,
                       const restPersonMonth& p) {
  constexpr int kLast = 51;  // AZ
  xSheet sh;
  // Left as the seafarer's name stands; forbidden characters and duplicates are dealt with in
  // writeXLSXStyled.
  sh.Name = p.Name;
  sh.Widths.assign(52, 2.7);
  sh.Widths[0] = 9;
  sh.Widths[49] = 8;
  sh.Widths[50] = 8;
  sh.Widths[51] = 60;
  textRow(sh, "RECORD OF HOURS OF REST", 2, kLast);
  textRow(sh,
          "Maritime Labour Convention, 2006 (Standard A2.3) and STCW Code (Section A-VIII/1). "
          "Format based on the ILO/IMO model record. All times are ship's time.",
          11, kLast);
  textRow(sh,
          "Name of ship: " + toUpper(prof.VesselFull()) + "     IMO number: " + prof.imo +
              "     Flag: " + prof.flag + "     Month and year: " + monthTitle(month),
          1, kLast);
  std::string service = "Sign-on: " + (p.On.empty() ? "-" : fmtDMYLong(p.On));
  if (!p.Off.empty()) service += "   Sign-off: " + fmtDMYLong(p.Off);
  textRow(sh,
          "Seafarer: " + p.Name + "     Position / rank: " + p.Rank +
              "     Watchkeeper: " + yesNo(p.Watch) + "     " + service,
          1, kLast);
  textRow(sh, restRulesEN(rules), 11, kLast);
  // Row 5 is the rule text just added. Its height is set by hand because it wraps in merged cells,
  // which Excel does not fit by itself.
  sh.Heights[5] = 36;

  std::vector<xCell> head(52, xCell{"", 5});
  head[0].V = "Date";
  for (int hr = 0; hr < 24; ++hr) {
    // The label goes into the left cell of the pair merged for the hour: 13 is at index 27, and
    // the merge is AB6:AC6.
    head[1 + 2 * hr].V = fmt::format("{:02d}", hr);
    sh.Merges.push_back(xrange(1 + 2 * hr, 6, 2 + 2 * hr, 6));
  }
  head[49].V = "Rest in 24 h";
  head[50].V = "Rest in 7 days";
  head[51].V = "Comments";
  sh.Rows.push_back(std::move(head));
  sh.Heights[6] = 24;

  for (const restDayRow& row : restDayRows(rules, clock, month, today, p)) {
    const bool nc = row.status == "nc" || row.status == "fnc";
    std::vector<xCell> line;
    line.reserve(52);
    line.push_back({row.label, 13});
    for (int i = 0; i < 48; ++i) {
      // An unrecorded day keeps its bordered cells but gets no shading, so it cannot be taken for
      // a day of rest.
      if (!row.has) {
        line.push_back({"", 3});
        continue;
      }
      const char c = size_t(i) < row.c.size() ? row.c[i] : '0';
      // As on the page, a skipped half hour comes before all else, but here it also hides a drill
      // or emergency letter.
      if (row.skip[i]) {
        line.push_back({"", 7});
      } else if (c == '2' || c == '3') {
        line.push_back({c == '2' ? "D" : "E", 6});
      } else {
        const restTask* t = restTaskOf(c);
        // Cells with the code '1' are shaded like other work but print no letters, nor does a
        // character without a task.
        const bool coded = t && c != '1';
        line.push_back({coded ? std::string(t->Code) : "", rules.shadeWork == (c != '0') ? 4 : 3});
      }
    }
    line.push_back({row.rest, nc ? 12 : 3});
    line.push_back({row.rest7, 3});
    line.push_back({row.comments, nc ? 9 : 8});
    sh.Rows.push_back(std::move(line));
  }

  std::string legend = std::string("Shaded = hours of ") + (rules.shadeWork ? "work" : "rest") +
                       ". D = drill or muster, E = emergency work on master's order; hatched = "
                       "hour not kept (clocks advanced). Work codes: SW sea watch, SN sea work, PW "
                       "port watch, PN port work, SB short break, ST study / training.";
  if (const std::string tasks = restTaskTotals(p, month); !tasks.empty())
    legend += " Work by task: " + tasks + ".";
  textRow(sh, std::move(legend), 11, kLast);
  // The row number depends on the length of the month, so it is read from the rows so far: after
  // 31 days the legend is row 38.
  sh.Heights[int(sh.Rows.size())] = 24;
  sh.Rows.emplace_back();
  textRow(sh,
          "I agree that this record is an accurate reflection of the hours of rest of the seafarer "
          "concerned.",
          10, kLast);
  sh.Rows.emplace_back();
  textRow(
      sh,
      "Name of master or authorized person: " + (prof.master.empty() ? "" : "Capt. " + prof.master),
      0, kLast);
  textRow(sh, "Signature of master or authorized person: ____________________", 0, kLast);
  textRow(sh, "Signature of seafarer: ____________________", 0, kLast);
  textRow(sh, "A copy of this record is to be given to the seafarer.", 11, kLast);
  return sh;
}

Result<std::string> RestRecordXLSX(const Profile& prof, const RestRules& rules,
                                   const RestClockTable& clock, const std::string& month,
                                   const std::string& today,
                                   const std::vector<restPersonMonth>& people) {
  std::vector<xSheet> sheets;
  for (const restPersonMonth& p : people) {
    sheets.push_back(restRecordSheet(prof, rules, clock, month, today, p));
    // A blank name is replaced here, before sheetName would fall back to "Sheet".
    if (trimSpace(sheets.back().Name).empty()) sheets.back().Name = "Record";
  }
  // A workbook must hold at least one sheet, so an empty crew still gets one.
  if (sheets.empty()) sheets.push_back({.Name = "No crew"});
  return writeXLSXStyled(sheets);
}

// Counts one row for each person, in the order given. Each row points at its person instead of
// copying the month, so `people` must outlive the rows.
std::vector<restSumRow> restSummaryRows(const std::vector<restPersonMonth>& people,
                                        const std::string& month) {
  std::vector<restSumRow> out;
  out.reserve(people.size());
  for (const restPersonMonth& p : people) {
    restSumRow r{.pm = &p};
    // Only days of the month count, while the missing days are taken as the evaluation lists them.
    for (const auto& [date, day] : p.Days)
      if (date.starts_with(month)) ++r.recorded;
    r.missing = int(p.Ev.Missing.size());
    for (const RestIssue& i : p.Ev.Issues) {
      if (!i.exc.empty()) {
        ++r.exc;
        continue;
      }
      // Excused issues have left the loop body by now, so total is the sum of r24, r7, per, gap
      // and xx. "long" and "split" share one count, and x3 and x2w fall into the last.
      ++r.total;
      if (i.rule == "r24") {
        ++r.r24;
      } else if (i.rule == "r7") {
        ++r.r7;
      } else if (i.rule == "long" || i.rule == "split") {
        ++r.per;
      } else if (i.rule == "gap") {
        ++r.gap;
      } else {
        ++r.xx;
      }
    }
    out.push_back(r);
  }
  return out;
}

std::vector<RestIssue> allIssues(const std::vector<restPersonMonth>& people) {
  std::vector<RestIssue> out;
  for (const restPersonMonth& p : people) {
    // Copied by value, because the crew field is overwritten with the name the documents show. The
    // evaluation itself stays as it was.
    for (RestIssue i : p.Ev.Issues) {
      i.crew = p.Name;
      out.push_back(std::move(i));
    }
  }
  // By date, then by name. The stable sort keeps issues of the same date and name in the order the
  // evaluation gave them.
  std::stable_sort(out.begin(), out.end(), [](const RestIssue& x, const RestIssue& y) {
    return x.date != y.date ? x.date < y.date : x.crew < y.crew;
  });
  return out;
}

namespace {

// The writing of the summary PDF: the current y and the page breaks under the page head.
class SumPages {
 public:
  SumPages(const Profile& prof, const std::string& month) : doc_(NewPDF(842, 595)) {
    // The head line must be complete before page() is called at the end, as that draws it at once;
    // later pages use it again.
    head_ = std::string(trimSpace(prof.VesselFull()));
    if (!prof.imo.empty()) head_ += "   IMO " + prof.imo;
    if (!prof.flag.empty()) head_ += "   Flag: " + prof.flag;
    head_ += "   " + monthTitle(month);
    page();
  }
  PDFDoc& doc() { return doc_; }
  // Where the next item goes. Callers move it on themselves after drawing, and page() sets it back
  // to just below the head.
  double y = 58;
  // A new page when `need` more points would pass the writing area.
  bool keep(double need) {
    // Ending exactly on the limit still fits. The result tells the caller that a page was started,
    // which lets the crew table repeat its heading.
    if (y + need <= kBottom) return false;
    page();
    return true;
  }
  void page() {
    doc_.Page();
    doc_.Text(30, 36, 12, "HOURS OF REST - MONTHLY NON-CONFORMITY SUMMARY", true);
    doc_.Text(812 - textW(head_, 9, false), 36, 9, head_, false);
    doc_.Line(30, 43, 812, 43, 0.8);
    y = 58;
  }

 private:
  static constexpr double kBottom = 555;
  PDFDoc doc_;
  std::string head_;
};

struct SumCol {
  std::string title;
  double x;
};

// Turns column widths into left edges by adding them up from 30: Rank starts at 200, Watch at 320.
// The last width is 0 because nothing follows it; Total NC runs from 748 to the margin.
// RestSummaryPDF reaches the columns by index, so the order here binds its rows.
std::vector<SumCol> sumCols(const RestRules& rules) {
  const std::pair<std::string, double> cols[] = {
      {"Seafarer", 170},    {"Rank", 120},    {"Watch", 38},      {"Days rec.", 46},
      {"Missing", 46},      {"NC 24 h", 46},  {"NC 7 days", 50},  {"NC periods", 54},
      {gapHead(rules), 46}, {"NC other", 46}, {"Exceptions", 56}, {"Total NC", 0},
  };
  std::vector<SumCol> out;
  double x = 30;
  for (const auto& [title, w] : cols) {
    out.push_back({title, x});
    x += w;
  }
  return out;
}

std::string dash(int n) { return n == 0 ? "-" : std::to_string(n); }

}  // namespace

std::string RestSummaryPDF(const Profile& prof, const RestRules& rules, const std::string& month,
                           const std::vector<restPersonMonth>& people, const std::string& remarks,
                           int tz) {
  SumPages pg(prof, month);
  PDFDoc& doc = pg.doc();
  const std::vector<SumCol> cols = sumCols(rules);
  // Draws the heading at the current y and moves below it. It is called again after each page
  // break within the table.
  const auto tableHead = [&] {
    doc.Rect(30, pg.y, 782, 14, 0.9);
    for (const SumCol& c : cols) doc.Text(c.x + 3, pg.y + 10, 7.5, c.title, true);
    pg.y += 14;
  };

  for (const std::string& line :
       wrapPDF("Applicable requirements: " + restRulesEN(rules) +
                   " References: MLC 2006 Standard A2.3; STCW Regulation VIII/1 and Code Section "
                   "A-VIII/1.",
               false, 7.5, 782)) {
    doc.Text(30, pg.y, 7.5, line, false);
    pg.y += 9.5;
  }
  const std::vector<restSumRow> rows = restSummaryRows(people, month);
  int recorded = 0, missing = 0, total = 0, exc = 0;
  for (const restSumRow& r : rows) {
    recorded += r.recorded;
    missing += r.missing;
    total += r.total;
    exc += r.exc;
  }
  pg.y += 6;
  doc.Text(30, pg.y, 9,
           fmt::format("Crew: {}   Days recorded: {}   Days missing: {}   Non-conformities: {}   "
                       "Exceptions (drills / emergency): {}",
                       rows.size(), recorded, missing, total, exc),
           true);
  pg.y += 10;
  tableHead();
  bool former = false;
  for (const restSumRow& r : rows) {
    // A row takes 13 points, and the heading is repeated only if the check opened a page.
    if (pg.keep(13)) tableHead();
    const restPersonMonth& p = *r.pm;
    // Remembers whether a row had an asterisk, so that the note below the table explains it only
    // when needed.
    former |= !p.InCrew;
    const double y = pg.y + 9.5;
    doc.Text(cols[0].x + 3, y, 8, fitText(p.Name + (p.InCrew ? "" : " *"), 8, true, 164), true);
    doc.Text(cols[1].x + 3, y, 8, fitText(p.Rank, 8, false, 114), false);
    doc.Text(cols[2].x + 3, y, 8, yesNo(p.Watch), false);
    doc.Text(cols[3].x + 3, y, 8, std::to_string(r.recorded), false);
    // In the order of columns 4 to 10, from Missing to Exceptions.
    const int counts[] = {r.missing, r.r24, r.r7, r.per, r.gap, r.xx, r.exc};
    for (size_t i = 0; i < std::size(counts); ++i)
      doc.Text(cols[4 + i].x + 3, y, 8, dash(counts[i]), false);
    doc.Text(cols[11].x + 3, y, 8, dash(r.total), r.total > 0);
    pg.y += 13;
    doc.Line(30, pg.y, 812, pg.y, 0.25);
  }
  pg.y += 9;
  doc.Text(30, pg.y, 6.5,
           std::string("NC periods: rest divided into more than the permitted number of periods "
                       "or no rest period of the minimum length.") +
               (former ? " * no longer in the crew list." : ""),
           false);
  pg.y += 16;

  // Keeps the heading of the list together with at least its first line.
  pg.keep(30);
  const std::vector<RestIssue> issues = allIssues(people);
  if (issues.empty()) {
    doc.Text(30, pg.y, 9, "No non-conformities recorded this month.", true);
    pg.y += 14;
  } else {
    doc.Text(30, pg.y, 9, fmt::format("Non-conformities and exceptions ({})", issues.size()), true);
    pg.y += 13;
    for (const RestIssue& i : issues) {
      // Continuation lines are indented by 8 points, so the text wraps at 774 instead of 782.
      const std::vector<std::string> lines = wrapPDF(
          shortDT(i.date) + "  " + i.crew + " - " + restIssueEN(i, rules, false), false, 7.5, 774);
      for (size_t k = 0; k < lines.size(); ++k) {
        // Checked for each line, not each issue, so a long description may run on to the next
        // page.
        pg.keep(10);
        doc.Text(k == 0 ? 30 : 38, pg.y, 7.5, lines[k], false);
        pg.y += 9.5;
      }
    }
  }

  pg.keep(60);
  pg.y += 8;
  doc.Text(30, pg.y, 9, "Master's remarks / corrective actions", true);
  pg.y += 12;
  const std::string_view rem = trimSpace(remarks);
  if (rem.empty()) {
    doc.Text(30, pg.y, 8, "-", false);
    pg.y += 11;
  } else {
    size_t at = 0;
    // Splits the remarks at line breaks and wraps each part by itself, so the master's own lines
    // are kept. "A\nB" yields "A" with the search resuming at 2, then "B", where no further break
    // ends the loop.
    while (at <= rem.size()) {
      const size_t nl = rem.find('\n', at);
      const std::string_view line =
          rem.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
      for (const std::string& w : wrapPDF(line, false, 8, 782)) {
        pg.keep(11);
        doc.Text(30, pg.y, 8, w, false);
        pg.y += 11;
      }
      if (nl == std::string_view::npos) break;
      at = nl + 1;
    }
  }

  // The space for the signature: 30 points to the line and 10 more to the text beneath it.
  pg.keep(40);
  pg.y += 30;
  doc.Line(30, pg.y, 290, pg.y, 0.5);
  std::string sign = "Master";
  if (!prof.master.empty()) sign += ": Capt. " + prof.master;
  // The day of printing in the zone of tz, not a date of the reported month.
  sign += "   Date: " + fmtDMY(formatDate(now().in(tzLoc(tz).offsetMin)));
  doc.Text(30, pg.y + 10, 8, sign, false);
  return doc.Bytes();
}

// Builds two sheets from the same rows and issues as the PDF: the table per person with remarks
// and signature, and a list of issues with a column for each value.
Result<std::string> RestSummaryXLSX(const Profile& prof, const RestRules& rules,
                                    const std::string& month,
                                    const std::vector<restPersonMonth>& people,
                                    const std::string& remarks) {
  constexpr int kLast = 11;  // L
  // Twelve widths for the twelve headings below; the merges run to the last of them, index 11.
  xSheet sum{.Name = "Summary", .Widths = {30, 22, 8, 12, 12, 10, 10, 11, 10, 10, 11, 10}};
  sum.Rows.push_back(
      {{"HOURS OF REST - MONTHLY NON-CONFORMITY SUMMARY - " + monthTitle(month), 2}});
  std::string ship(trimSpace(prof.VesselFull()));
  if (!prof.imo.empty()) ship += "  IMO " + prof.imo;
  if (!prof.flag.empty()) ship += "  Flag: " + prof.flag;
  sum.Rows.push_back({{ship, 1}});
  textRow(sum, "Applicable requirements: " + restRulesEN(rules), 11, kLast);
  // Row 3 holds the requirements, after the title and the ship. The heading gets its height as row
  // 5 in the same way, after an empty row 4.
  sum.Heights[3] = 40;
  sum.Rows.emplace_back();
  std::vector<xCell> head;
  for (const std::string& h :
       {std::string("Seafarer"), std::string("Rank"), std::string("Watch"),
        std::string("Days recorded"), std::string("Days missing"), std::string("NC 24 h"),
        std::string("NC 7 days"), std::string("NC periods"), gapHead(rules),
        std::string("NC other"), std::string("Exceptions"), std::string("Total NC")})
    head.push_back({h, 5});
  sum.Rows.push_back(std::move(head));
  sum.Heights[5] = 24;
  for (const restSumRow& r : restSummaryRows(people, month)) {
    const restPersonMonth& p = *r.pm;
    std::vector<xCell> row = {
        {p.Name + (p.InCrew ? "" : " *"), 13}, {p.Rank, 13}, {yesNo(p.Watch), 3}};
    // The order of the headings after Watch. Zeros stay digits here, where the PDF prints a dash,
    // so the columns can be summed.
    for (int n : {r.recorded, r.missing, r.r24, r.r7, r.per, r.gap, r.xx, r.exc})
      row.push_back({std::to_string(n), 3});
    row.push_back({std::to_string(r.total), r.total > 0 ? 12 : 3});
    sum.Rows.push_back(std::move(row));
  }
  sum.Rows.emplace_back();
  sum.Rows.push_back({{"Master's remarks / corrective actions:", 1}});
  textRow(sum, std::string(trimSpace(remarks)), 11, kLast);
  // Addresses the remarks row just added, whose number depends on the size of the crew. The height
  // is fixed, however long the remarks are.
  sum.Heights[int(sum.Rows.size())] = 80;
  sum.Rows.emplace_back();
  sum.Rows.push_back({{"Master: " + (prof.master.empty() ? "" : "Capt. " + prof.master) +
                           "   Signature: ____________________",
                       0}});

  xSheet nc{.Name = "Non-conformities", .Widths = {28, 12, 20, 16, 16, 9, 8, 26, 90}};
  std::vector<xCell> heads;
  for (std::string_view h :
       {"Seafarer", "Date", "Rule", "From", "To", "Value, h", "Limit", "Status", "Description"})
    heads.push_back({std::string(h), 5});
  nc.Rows.push_back(std::move(heads));
  for (const RestIssue& i : allIssues(people)) {
    // One line for each issue, under the nine headings above. The date stays in ISO form, which
    // sorts correctly as text, while the ends of the span are shortened for reading. An unexcused
    // issue gets the coloured bold format, and an excused one names its reason, as in "Exception
    // (drill)".
    nc.Rows.push_back(
        {{i.crew, 13},
         {i.date, 13},
         {ruleLabel(i.rule, rules), 13},
         {shortDT(i.from), 13},
         {shortDT(i.to), 13},
         {hrs(i.val), 3},
         {hrs(i.lim), 3},
         i.exc.empty() ? xCell{"Non-conformity", 9} : xCell{"Exception (" + i.exc + ")", 8},
         {restIssueEN(i, rules, false), 8}});
  }
  return writeXLSXStyled({sum, nc});
}

}  // namespace brinmar
