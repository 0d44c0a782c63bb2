// The date check's PDF and workbook.

#include "crew/datecheck_export.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

constexpr double kSize = 8.5;
constexpr double kTop = 102, kRowsEnd = 560, kLastEnd = 540;

std::string word(const std::map<std::string, std::string, std::less<>>& table,
                 const std::string& k) {
  auto it = table.find(k);
  return it == table.end() ? k : it->second;
}

// "02 Jan 2006 15:04", or with `iso` "2006-01-02 15:04", in t's own zone.
std::string stamp(const Time& t, bool iso) {
  const Civil c = t.civil();
  if (iso)
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute);
  return fmt::format("{:02} {} {:04} {:02}:{:02}", c.day, monthAbbr(c.month), c.year, c.hour,
                     c.minute);
}

bool hasNextPort(const DCReport& r) { return !r.port.empty() && r.eta.has_value(); }

void pageHead(PDFDoc& d, const DCReport& r) {
  d.Page();
  std::string title = "DATE CHECK";
  const std::string_view ship = trimSpace(r.vessel);
  if (!ship.empty()) title += " — " + std::string(ship);
  if (!r.imo.empty()) title += "  ·  IMO " + r.imo;
  d.Text(40, 46, 15, title, true);
  std::string line = "Generated " + stamp(r.at.toUTC(), false) + " UTC";
  if (hasNextPort(r))
    line += fmt::format("   ·   Next port: {}, ETA {} LT, checked to ETA + {} days", r.port,
                        stamp(r.eta->in(r.portTz), false), r.portDays);
  d.Text(40, 62, kSize, line, false);
  d.Rect(40, 74, 762, 16, 0.9);
  const std::pair<double, const char*> heads[] = {{44, "Status"}, {110, "Category"},
                                                  {190, "Item"},  {390, "Details"},
                                                  {700, "Date"},  {760, "Days"}};
  for (const auto& [x, h] : heads) d.Text(x, 85, kSize, h, true);
}

std::string itemText(const DCItem& d) {
  std::string s = d.title;
  const std::string sub(trimSpace(dcSubEN(d)));
  if (!sub.empty()) s += " (" + sub + ")";
  return s;
}

}  // namespace

std::string dcSubEN(const DCItem& d) {
  if (d.cat != "conflict" || d.doc.empty()) return d.sub;
  const auto& names = dcDocNames();
  auto it = names.find(d.doc);
  if (it == names.end()) it = names.find("other");
  return std::string(trimSpace(it->second[1] + " " + d.sub));
}

std::string dcDetail(const DCItem& d) {
  std::string s = d.msg.en;
  if (d.values.empty()) return s;
  std::vector<std::string> vals;
  for (const DCValue& v : d.values)
    vals.push_back(dmy(v.value, "en") + " in " + joined(v.sources, ", "));
  s += ": " + joined(vals, "; ");
  if (!d.resolved.empty()) s += ". Master confirmed " + dmy(d.resolved, "en");
  return s;
}

std::string DateCheckPDF(const DCReport& r) {
  PDFDoc d = NewPDF(842, 595);
  pageHead(d, r);
  double y = kTop;
  if (r.items.empty()) {
    d.Text(44, y + 4, 9.5, "No issues found: all known dates are in order.", false);
    y += 18;
  }
  for (const DCItem& it : r.items) {
    const std::vector<std::string> detail = wrapText(dcDetail(it), 300);
    const std::vector<std::string> item = wrapText(itemText(it), 190);
    const double h = 11 * double(std::max(detail.size(), item.size())) + 6;
    if (y + h > kRowsEnd) {
      pageHead(d, r);
      y = kTop;
    }
    d.Text(44, y + 8, kSize, word(dcLevelEN(), it.level), true);
    d.Text(110, y + 8, kSize, word(dcCatEN(), it.cat), false);
    for (size_t i = 0; i < item.size(); ++i)
      d.Text(190, y + 8 + 11 * double(i), kSize, item[i], false);
    for (size_t i = 0; i < detail.size(); ++i)
      d.Text(390, y + 8 + 11 * double(i), kSize, detail[i], false);
    if (!it.date.empty()) d.Text(700, y + 8, kSize, dmy(it.date, "en"), false);
    if (it.days) d.Text(760, y + 8, kSize, std::to_string(*it.days), false);
    y += h;
    d.Line(40, y, 802, y, 0.3);
  }
  if (y > kLastEnd) {
    pageHead(d, r);
    y = kTop;
  }
  const std::string closing = fmt::format(
      "Sources: {} certificates, {} crew members, {} files in {} ship folder(s). Prepared by "
      "Brinmar; verify against the original documents.",
      r.certs, r.crew, r.files, r.folders);
  d.Text(40, y + 16, 8, fitText(closing, 8, false, 760), false);
  return d.Bytes();
}

std::string DateCheckXLSX(const DCReport& r) {
  Sheet s{.Name = "Date check", .Widths = {10, 12, 34, 22, 70, 12, 7, 30}};
  std::string title = "DATE CHECK — " + std::string(trimSpace(r.vessel));
  if (!r.imo.empty()) title += " (IMO " + r.imo + ")";
  s.Rows.push_back({title});
  s.Rows.push_back({"Generated", stamp(r.at.toUTC(), true) + " UTC"});
  if (hasNextPort(r)) {
    s.Rows.push_back({"Next port", r.port});
    s.Rows.push_back({"ETA", stamp(r.eta->in(r.portTz), true) + " LT"});
    s.Rows.push_back({"Margin, days", std::to_string(r.portDays)});
  }
  s.Rows.push_back({});
  s.Bold[0] = true;
  s.Bold[int(s.Rows.size())] = true;
  s.Rows.push_back({"Status", "Category", "Item", "Reference", "Details", "Date", "Days", "Files"});
  Sheet c{.Name = "Conflicts", .Widths = {30, 34, 12, 40, 10}};
  c.Rows.push_back({"Key", "Item", "Value", "Sources", "Confirmed"});
  c.Bold[0] = true;
  for (const DCItem& it : r.items) {
    s.Rows.push_back({word(dcLevelEN(), it.level), word(dcCatEN(), it.cat), it.title, dcSubEN(it),
                      dcDetail(it), it.date, it.days ? std::to_string(*it.days) : "",
                      joined(it.files, "; ")});
    if (it.cat != "conflict") continue;
    const std::string item(trimSpace(it.title + " " + dcSubEN(it)));
    for (const DCValue& v : it.values)
      c.Rows.push_back(
          {it.key, item, v.value, joined(v.sources, "; "), v.value == it.resolved ? "yes" : ""});
  }
  return WriteXLSX({s, c});
}

}  // namespace brinmar
