/*
 * Renders one drill record twice, as plain text and as a PDF, from the same profile, drill type
 * and people lists. Both renderers use small local helpers that skip blank values, so an unfilled
 * field leaves no label behind. In the PDF all drawing shares one cursor, the page object's y:
 * code first reserves height, which may start a new page and reset y, then draws at y and moves it
 * down. Reading y before reserving would place text by the old page's position. Wrapping measures
 * words in the size and weight they are drawn in.
 */
#include "safety/report.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Returns an owning copy, so the result doesn't depend on the lifetime of the text that was
// trimmed.
std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

// The separator appears only between two present parts. With neither name nor IMO number the
// result is empty, and the caller's row is dropped.
std::string vesselHead(const Profile& p, std::string_view sep) {
  std::string v = p.VesselFull();
  const std::string imo = trimmed(p.imo);
  if (!imo.empty()) v += (v.empty() ? "" : std::string(sep)) + "IMO " + imo;
  return v;
}

std::string personLine(const DrillPerson& d) {
  return d.rank.empty() ? d.name : d.name + " - " + d.rank;
}

// The pieces are views into s, which must outlive them. Empty lines are kept: "a\n\nb" gives three
// pieces, an empty text gives one empty piece, and a final line feed adds an empty last one.
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t at = 0;;) {
    const size_t nl = s.find('\n', at);
    out.push_back(s.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
    if (nl == std::string_view::npos) return out;
    at = nl + 1;
  }
}

// Page layout of the PDF report: top-left origin, bottom limit 772.
constexpr double kBottom = 772, kTop = 86, kLeft = 48, kRight = 547;

// Holds the document, the head repeated on each page, and the cursor. The constructor finishes
// head_ before it calls page(), which draws it.
class ReportPage {
 public:
  ReportPage(const Profile& p) : doc_(NewPDF(595, 842)) {
    head_ = p.VesselFull();
    const std::string imo = trimmed(p.imo), flag = trimmed(p.flag);
    if (!imo.empty()) head_ += "   IMO " + imo;
    if (!flag.empty()) head_ += "   Flag: " + flag;
    page();
  }
  void page() {
    doc_.Page();
    doc_.Text(kLeft, 56, 15, "DRILL REPORT", true);
    // Right-aligned: the start is the right margin less the measured width, so size and weight
    // must match those of the drawing call.
    if (!head_.empty()) doc_.Text(kRight - textW(head_, 9, false), 56, 9, head_, false);
    doc_.Line(kLeft, 64, kRight, 64, 0.8);
    y = kTop;
  }
  // A new page unless h points fit above the bottom.
  void keep(double h) {
    // Reaching the limit exactly still fits: at y 738 a height of 34 stays, at 739 it starts a new
    // page.
    if (y + h > kBottom) page();
  }
  PDFDoc& doc() { return doc_; }
  // The height at which the next text is drawn, growing downwards. Callers advance it themselves
  // after drawing.
  double y = kTop;

 private:
  PDFDoc doc_;
  std::string head_;
};

void section(ReportPage& pg, std::string_view title, std::string_view text) {
  if (trimSpace(text).empty()) return;
  pg.keep(34);
  pg.y += 8;
  pg.doc().Text(kLeft, pg.y, 10, title, true);
  pg.y += 15;
  for (std::string_view line : splitLines(text)) {
    // A blank line wraps to no lines, so paragraph gaps in the text close up in the PDF, while the
    // plain text report keeps them.
    for (const std::string& w : wrapPDF(line, false, 10, 499)) {
      pg.keep(14);
      pg.doc().Text(kLeft, pg.y, 10, w, false);
      pg.y += 14;
    }
  }
}

}  // namespace

std::string fmtDMYLong(std::string_view ymd) {
  const auto t = parseYMD(ymd);
  // Text that can't be read as a date is printed as it was entered instead of being lost.
  if (!t) return std::string(ymd);
  const Civil c = t->civil();
  return fmt::format("{:02} {} {:04}", c.day, monthAbbr(c.month), c.year);
}

std::vector<std::string> wrapPDF(std::string_view text, bool bold, double size, double width) {
  std::vector<std::string> out;
  std::string cur;
  // Line feeds count as blanks too, so wrapping joins the lines of its input. A caller that wants
  // them kept splits the text first, as section does.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !blank(text[j])) ++j;
    const std::string_view word = text.substr(i, j - i);
    i = j;
    // Trailing blanks yield one last empty word, which mustn't open a line.
    if (word.empty()) continue;
    const std::string joined = cur + " " + std::string(word);
    // Greedy fill: a word joins the open line while the joined text is no wider than width,
    // equality included. An empty cur means that no line is open.
    if (!cur.empty() && textW(joined, size, bold) <= width) {
      cur = joined;
      continue;
    }
    // The moved-from cur is given a new value on the next line before it is read again.
    if (!cur.empty()) out.push_back(std::move(cur));
    cur = textW(word, size, bold) > width ? fitText(word, size, bold, width) : std::string(word);
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string DrillReportText(const Profile& p, const DrillType& kind, int tz, const DrillRec& r) {
  std::string out = "DRILL REPORT\n\n";
  const auto row = [&out](std::string_view label, const std::string& value) {
    if (trimSpace(value).empty()) return;
    // The colon is padded together with the label to 18 characters, and one space follows, so
    // values line up at offset 19.
    out += fmt::format("{:<18} {}\n", std::string(label) + ":", value);
  };
  row("Vessel", vesselHead(p, "  "));
  row("Flag", trimmed(p.flag));
  row("Drill", kind.ref.empty() ? kind.name : kind.name + " (" + kind.ref + ")");
  row("Date / time", drillWhen(tz, r));
  // A duration of 0 or less gives an empty value, and row then prints nothing.
  row("Duration", r.min > 0 ? fmt::format("{} min", r.min) : "");
  row("Location", r.place);
  row("Conducted by", r.lead);
  const auto block = [&out](std::string_view title, std::string_view text) {
    const std::string_view t = trimSpace(text);
    if (t.empty()) return;
    out += fmt::format("\n{}:\n{}\n", title, t);
  };
  block("Scenario", r.scenario);
  const DrillPeople people = drillPeople(r);
  // The total is present plus absent: 7 present and 2 absent print "7 of 9". The heading appears
  // even when nobody took part.
  out += fmt::format("\nParticipants ({} of {}):\n", people.att.size(),
                     people.att.size() + people.abs.size());
  for (size_t i = 0; i < people.att.size(); ++i)
    out += fmt::format("{:>3}. {}\n", i + 1, personLine(people.att[i]));
  if (!people.abs.empty()) {
    out += fmt::format("\nAbsent ({}):\n", people.abs.size());
    for (const DrillPerson& a : people.abs)
      out += "  - " + personLine(a) + (a.reason.empty() ? "" : ": " + a.reason) + "\n";
  }
  block("Equipment used", r.equipment);
  block("Observations / lessons learned", r.lessons);
  block("Corrective actions", r.actions);
  const std::string line(22, '_');
  // "Master:" starts at offset 47 (17 for the label, 22 for the line, 8 spaces), so the 48 spaces
  // below bring the name under it.
  out += "\n\nDrill in charge: " + line + "        Master: " + line + "\n";
  if (const std::string m = trimmed(p.master); !m.empty())
    out += std::string(48, ' ') + "Capt. " + m + "\n";
  return out;
}

std::string DrillReportPDF(const Profile& p, const DrillType& kind, int tz, const DrillRec& r) {
  ReportPage pg(p);
  PDFDoc& d = pg.doc();
  const auto row = [&](std::string_view label, const std::string& value, bool bold) {
    // Values start at 158, and 389 points more reach the right margin at 547.
    const std::vector<std::string> lines = wrapPDF(trimSpace(value), bold, 10, 389);
    if (lines.empty()) return;
    // Reserved for all lines at once and before the label is drawn, so that label and value aren't
    // parted by a page break.
    pg.keep(double(lines.size()) * 14);
    d.Text(kLeft, pg.y, 9, label, false);
    for (const std::string& l : lines) {
      d.Text(158, pg.y, 10, l, bold);
      pg.y += 14;
    }
  };
  // Just the name: the IMO number and the flag already stand in the head of each page.
  row("Vessel", p.VesselFull(), false);
  row("Drill", kind.name, true);
  row("Requirement", kind.ref, false);
  row("Date / time", drillWhen(tz, r), false);
  row("Duration", r.min > 0 ? fmt::format("{} min", r.min) : "", false);
  row("Location", r.place, false);
  row("Conducted by", r.lead, false);
  section(pg, "Scenario", r.scenario);

  const DrillPeople people = drillPeople(r);
  pg.keep(40);
  pg.y += 8;
  d.Text(kLeft, pg.y, 10,
         fmt::format("Participants ({} of {})", people.att.size(),
                     people.att.size() + people.abs.size()),
         true);
  pg.y += 15;
  // Two columns per page, the left one holding the first half of what is left; a list longer
  // than a page continues in both columns of the next one, under its page head.
  size_t at = 0;
  while (at < people.att.size()) {
    const size_t rest = people.att.size() - at;
    // Rows that fit below y. A fresh page starts at 86, so (772 - 86) / 13 gives 52 per column.
    // The minimum of 1 keeps the loop advancing.
    const size_t cap = std::max<size_t>(1, size_t((kBottom - pg.y) / 13));
    // If the rest fits on this page it is halved, the odd one going left: 7 people give 4 and 3.
    // Otherwise both columns are filled: 120 people on a fresh page give 52 and 52, and the last
    // 16 go 8 and 8 on the next.
    const size_t left = rest <= 2 * cap ? (rest + 1) / 2 : cap;
    const size_t right = std::min(rest - left, left);
    const auto entry = [&](size_t i) {
      // 241.5 points from the left margin end at 289.5, 8 points short of the right column at
      // 297.5.
      return fitText(fmt::format("{}. {}", i + 1, personLine(people.att[i])), 9, false, 241.5);
    };
    const double top = pg.y;
    for (size_t k = 0; k < left; ++k) d.Text(kLeft, top + 13 * double(k), 9, entry(at + k), false);
    for (size_t k = 0; k < right; ++k)
      d.Text(297.5, top + 13 * double(k), 9, entry(at + left + k), false);
    at += left + right;
    // The left column is never the shorter one, so its height sets where the next part begins.
    pg.y = top + 13 * double(left);
    // A new page starts only while people remain, so a list that just fills a page leaves no empty
    // one behind.
    if (at < people.att.size()) pg.page();
  }

  if (!people.abs.empty()) {
    pg.keep(30);
    pg.y += 8;
    d.Text(kLeft, pg.y, 10, fmt::format("Absent ({})", people.abs.size()), true);
    pg.y += 15;
    for (const DrillPerson& a : people.abs) {
      // Checked per entry, so a long list of absentees can run on over several pages.
      pg.keep(13);
      d.Text(
          kLeft, pg.y, 9,
          fitText("- " + personLine(a) + (a.reason.empty() ? "" : ": " + a.reason), 9, false, 499),
          false);
      pg.y += 13;
    }
  }
  section(pg, "Equipment used", r.equipment);
  section(pg, "Observations / lessons learned", r.lessons);
  section(pg, "Corrective actions", r.actions);

  // The block needs 46 + 12 points. Reserving 70 before moving y keeps the lines and their labels
  // on one page.
  pg.keep(70);
  pg.y += 46;
  d.Line(kLeft, pg.y, 248, pg.y, 0.6);
  d.Line(347, pg.y, kRight, pg.y, 0.6);
  pg.y += 12;
  d.Text(kLeft, pg.y, 8, "Drill in charge", false);
  const std::string m = trimmed(p.master);
  d.Text(347, pg.y, 8, m.empty() ? "Master" : "Master: Capt. " + m, false);
  return d.Bytes();
}

}  // namespace brinmar
