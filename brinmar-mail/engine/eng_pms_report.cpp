// The monthly running-hours report: machine rows, due and done jobs, as PDF and XLSX.

#include <algorithm>
#include <cstdio>

#include "core/numbers.h"
#include "core/state.h"
#include "crew/crew.h"
#include "engine/eng_pms.h"
#include "engine/engine.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

constexpr std::string_view kDueHead = "Maintenance overdue and due within 14 days";
constexpr std::string_view kDoneHead = "Maintenance done in the month";
// The order must match the cells pushed into Due and the widths given in hoursPDF. The heading
// loop there takes a width for each name, so a column added here needs a width as well.
const std::vector<std::string> kDueCols = {"Machinery", "Job",      "Interval",
                                           "Last done", "Next due", "Status"};
const std::vector<std::string> kDoneCols = {"Date", "Machinery", "Job", "Counter, h", "Remarks"};

std::string shipLine(const Profile& p) {
  std::string s = p.VesselFull();
  if (!p.imo.empty()) s += "   IMO " + p.imo;
  return s;
}

// Blanks and slashes cut from both ends.
std::string trimSlash(std::string s) {
  const auto cut = [](char c) { return c == ' ' || c == '/'; };
  while (!s.empty() && cut(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && cut(s[i])) ++i;
  return s.substr(i);
}

std::string dayMon(const Time& t) {
  const Civil c = t.toUTC().civil();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d ", c.day);
  return buf + toUpper(monthAbbr(c.month));
}

// A dash marks a value that is not known, which keeps it apart from a real 0.
std::string num(const std::optional<double>& v) { return v ? fmtNum(0, *v) : "-"; }

}  // namespace

Result<std::pair<Time, Time>> reportMonth(std::string_view month) {
  static const Regex re(R"(^\d{4}-\d{2}$)");
  int y = 0, m = 0;
  // A month outside 1..12 names no last day: refused like any other malformed month.
  if (!re.full(month) || !fixedDigits(month, 0, 4, y) || !fixedDigits(month, 5, 2, m) || m < 1 ||
      m > 12)
    return fail("bad_request", "month");
  const Time first = Time::fromCivil(y, m, 1);
  // The last day is the first of the next month less 24 hours, which settles month lengths and
  // leap years: 2024-02 gives 1 March less a day, 29 February. For December, fromCivil gets month
  // 13 and carries it into the next year.
  return std::pair{first, Time::fromCivil(y, m + 1, 1).add(-Micros(std::chrono::hours(24)))};
}

Result<std::vector<HoursRow>> hoursReport(App& a, std::string_view month) {
  auto span = reportMonth(month);
  if (!span) return std::unexpected(span.error());
  const auto [first, last] = *span;
  // The views are worked out for the ship's today, not for the reported month, so "next
  // maintenance" shows the present state even in a report on an earlier month.
  const std::vector<MaintView> views = jobViews(a);
  const MachBook& b = engOf(a).Mach;
  const std::vector<std::string>& groups = machGroups();
  std::vector<HoursRow> out;
  for (const std::string& g : groups) {
    for (const EngMachine& m : b.machines) {
      // A machine whose group is not in the list is printed with "other", so each machine gets
      // exactly one row.
      const bool known = std::find(groups.begin(), groups.end(), m.group) != groups.end();
      if (m.group != g && !(g == "other" && !known)) continue;
      HoursRow r{.name = m.name, .group = m.group};
      // Readings come sorted by date, so the last assignment wins: start ends up as the newest
      // reading before the month, and end as the newest one within it.
      for (const HourReading& h : b.readingsOf(m.id)) {
        auto d = engISO(h.date);
        if (!d) continue;
        if (*d < first) {
          r.start = h.hours;
          r.startD = h.date;
        } else if (*d <= last) {
          r.end = h.hours;
          r.endD = h.date;
        }
      }
      // Needs both ends: 1200 before the month and 1650.5 in it give 450.5. A machine first read
      // during the month has no figure.
      if (r.start && r.end) r.run = engRound(1, *r.end - *r.start);
      // The views are sorted by urgency, so the first one for this machine is its next job, and
      // the loop stops there.
      for (const MaintView& v : views) {
        if (v.job.machine != m.id) continue;
        r.next = v.job.title;
        // Hours left are shown only when the hour side decided the status; otherwise the date is
        // given, if there is one.
        if (v.st.leftH && v.st.by == "hours") {
          r.next += " (in " + engQ(0, *v.st.leftH) + " h)";
        } else if (!v.st.nextDate.empty()) {
          r.next += " (" + fmtDMY(v.st.nextDate) + ")";
        }
        if (v.st.status == "overdue") r.next = "OVERDUE: " + r.next;
        break;
      }
      out.push_back(std::move(r));
    }
  }
  return out;
}

Result<hoursData> hoursReportData(App& a, std::string_view month) {
  auto rows = hoursReport(a, month);
  if (!rows) return std::unexpected(rows.error());
  // hoursReport has already refused a malformed month, so this second parse of the same text
  // yields a value.
  const auto [first, last] = *reportMonth(month);
  const Civil fc = first.civil();
  hoursData d;
  d.Title = "MONTHLY RUNNING HOURS REPORT - " + toUpper(monthName(fc.month)) + " " +
            std::to_string(fc.year);
  // The opening column is labelled with the day before the month begins, though the counter below
  // it may come from an earlier reading.
  d.Head = {"Machinery", "Counter at " + dayMon(first.add(-Micros(std::chrono::hours(24)))),
            "Counter at " + dayMon(last), "Hours in month", "Next maintenance"};
  for (const HoursRow& r : *rows)
    d.Rows.push_back({r.name, num(r.start), num(r.end), num(r.run), r.next});
  for (const MaintView& v : jobViews(a)) {
    if (v.st.status != "overdue" && v.st.status != "due") continue;
    // Date and counter are joined with a slash, and trimSlash removes it again when one side is
    // empty: " / 500 h" becomes "500 h".
    std::string lastDone = fmtDMY(v.job.lastDate);
    if (v.job.lastH) lastDone += " / " + engQ(0, *v.job.lastH) + " h";
    std::string nextDue = fmtDMY(v.st.nextDate);
    if (v.st.nextH) nextDue += " / " + engQ(0, *v.st.nextH) + " h";
    d.Due.push_back({v.machName, v.job.title, v.interval, trimSlash(lastDone), trimSlash(nextDue),
                     toUpper(v.st.status)});
  }
  // Keeps the parsed date beside the row, because the row holds display text that would not sort
  // by time.
  struct Done {
    Time when;
    std::vector<std::string> row;
  };
  std::vector<Done> done;
  const MachBook& b = engOf(a).Mach;
  for (const MaintJob& j : b.jobs) {
    const EngMachine* m = b.machine(j.machine);
    for (const JobDone& h : j.history) {
      auto t = engISO(h.date);
      // Both the first and the last day of the month count.
      if (!t || *t < first || *t > last) continue;
      std::string remark = h.by + " " + h.note;
      done.push_back({*t,
                      {fmtDMY(h.date), m ? m->name : j.component, j.title,
                       h.hours ? engQ(0, *h.hours) : "", std::string(trimSpace(remark))}});
    }
  }
  // Entries were gathered job by job; sorting puts them in time order, and those of one day keep
  // the order of the jobs.
  std::stable_sort(done.begin(), done.end(),
                   [](const Done& x, const Done& y) { return x.when < y.when; });
  for (Done& x : done) d.Done.push_back(std::move(x.row));
  return d;
}

// Draws the three tables one below another on landscape A4, with y as the running position that
// the helpers share. page resets it to just below the title, and table leaves it under its last
// row.
std::string hoursPDF(const hoursData& d, const Profile& p) {
  const std::string ship = shipLine(p);
  PDFDoc pdf = NewPDF(842, 595);
  double y = 0;
  const auto page = [&] {
    pdf.Page();
    pdf.Text(34, 42, 14, d.Title, true);
    pdf.Text(34, 58, 9, ship, false);
    y = 68;
  };
  const auto table = [&](const std::vector<std::string>& heads, const std::vector<double>& widths,
                         const std::vector<std::vector<std::string>>& rows) {
    double total = 0;
    for (double w : widths) total += w;
    const auto band = [&] {
      pdf.Rect(34, y, total, 18, 0.9);
      double x = 34;
      for (size_t c = 0; c < heads.size(); ++c) {
        pdf.Text(x + 4, y + 12, 8, fitText(heads[c], 8, true, widths[c] - 8), true);
        x += widths[c];
      }
      y += 18;
    };
    // A table starts at 515 at the lowest, so its 18-high heading band and one 16-high row still
    // end at 549.
    if (y > 515) page();
    band();
    for (size_t r = 0; r < rows.size(); ++r) {
      // A row may start at 549 at the lowest and so ends by 565 of 595; after a page break the
      // heading band is drawn again.
      if (y > 549) {
        page();
        band();
      }
      if (r % 2 == 1) pdf.Rect(34, y, total, 16, 0.975);
      double x = 34;
      for (size_t c = 0; c < widths.size() && c < rows[r].size(); ++c) {
        pdf.Text(x + 4, y + 11, 8.5, fitText(rows[r][c], 8.5, false, widths[c] - 8), false);
        x += widths[c];
      }
      pdf.Line(34, y + 16, 34 + total, y + 16, 0.3);
      y += 16;
    }
  };
  page();
  // The widths add up to 774, as they do for the two tables below, which leaves a margin of 34 on
  // either side of the 842 width.
  table(d.Head, {190, 100, 100, 90, 294}, d.Rows);
  if (d.Rows.empty()) {
    pdf.Text(34, y + 20, 9, "No machinery in the list.", false);
    y += 20;
  }
  y += 20;
  if (y > 505) page();
  pdf.Text(34, y + 8, 10.5, kDueHead, true);
  y += 20;
  table(kDueCols, {150, 204, 100, 130, 120, 70}, d.Due);
  if (d.Due.empty()) pdf.Text(34, y + 8, 9, "None.", false);
  y += 22;
  if (y > 505) page();
  pdf.Text(34, y + 8, 10.5, kDoneHead, true);
  y += 20;
  table(kDoneCols, {80, 150, 304, 80, 160}, d.Done);
  if (d.Done.empty()) pdf.Text(34, y + 8, 9, "None recorded.", false);
  y += 22;
  // The signature line needs room for its offset of 26 below y; past 535 it moves to a new page.
  if (y > 535) page();
  y += 10;
  pdf.Text(34, y + 16, 9,
           "Chief Engineer: _______________________________      Date: _______________      "
           "Master: _______________________________",
           false);
  return pdf.Bytes();
}

// Takes its own copy of the data, so the rows can be moved into the sheet. The three tables share
// one sheet and therefore one set of column widths.
std::string hoursXLSX(hoursData d, const Profile& p) {
  Sheet s{.Name = "Running hours", .Widths = {30, 40, 18, 22, 22, 14}};
  const auto bold = [&](std::vector<std::string> row) {
    // The index is the row about to be added, so it has to be taken before the push.
    s.Bold[int(s.Rows.size())] = true;
    s.Rows.push_back(std::move(row));
  };
  bold({d.Title});
  s.Rows.push_back({shipLine(p)});
  s.Rows.push_back({});
  bold(d.Head);
  for (auto& r : d.Rows) s.Rows.push_back(std::move(r));
  s.Rows.push_back({});
  bold({std::string(kDueHead)});
  bold(kDueCols);
  for (auto& r : d.Due) s.Rows.push_back(std::move(r));
  s.Rows.push_back({});
  bold({std::string(kDoneHead)});
  bold(kDoneCols);
  for (auto& r : d.Done) s.Rows.push_back(std::move(r));
  s.Rows.push_back({});
  s.Rows.push_back({"Chief Engineer:", "", "", "Master:"});
  return WriteXLSX({s});
}

Result<std::string> HoursReportPDF(App& a, std::string_view month) {
  auto d = hoursReportData(a, month);
  if (!d) return std::unexpected(d.error());
  return hoursPDF(*d, a.profile);
}

Result<std::string> HoursReportXLSX(App& a, std::string_view month) {
  auto d = hoursReportData(a, month);
  if (!d) return std::unexpected(d.error());
  // Moved, because hoursXLSX takes the data by value and would otherwise copy all the tables.
  return hoursXLSX(std::move(*d), a.profile);
}

}  // namespace brinmar
