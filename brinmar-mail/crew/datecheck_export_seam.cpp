// Seam: the crew and certificate service's export replaces this file.

#include <fmt/format.h>

#include "crew/datecheck_export.h"
#include "reports/pdfgen.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

const std::vector<std::string> kColumns = {"Level", "Category", "Item", "Detail", "Date", "Note"};

std::string word(const std::map<std::string, std::string, std::less<>>& table,
                 const std::string& k) {
  auto it = table.find(k);
  return it == table.end() ? k : it->second;
}

std::vector<std::string> row(const DCItem& d) {
  return {word(dcLevelEN(), d.level),
          word(dcCatEN(), d.cat),
          d.title,
          d.sub,
          dmy(d.date, "en"),
          d.msg.en};
}

std::string headLine(const DCReport& r) {
  std::string s = r.vessel;
  if (!r.imo.empty()) s += ", IMO " + r.imo;
  s += ", " + formatDate(r.at);
  if (!r.port.empty()) s += ", next port " + r.port;
  return s;
}

}  // namespace

std::string DateCheckPDF(const DCReport& r) {
  static const double kX[] = {40, 100, 170, 330, 430, 500};
  PDFDoc d = NewPDF(842, 595);
  d.Text(40, 50, 16, "Date check", true);
  d.Text(40, 72, 10, fitText(headLine(r), 10, false, 760), false);
  double y = 96;
  d.Rect(36, y - 12, 770, 16, 0.85);
  for (size_t c = 0; c < kColumns.size(); ++c) d.Text(kX[c], y, 9, kColumns[c], true);
  y += 18;
  if (r.items.empty()) d.Text(40, y, 9, "No findings.", false);
  for (const DCItem& it : r.items) {
    if (y > 560) {
      d.Page();
      y = 50;
    }
    const std::vector<std::string> cells = row(it);
    for (size_t c = 0; c < cells.size(); ++c) {
      const double w = (c + 1 < kColumns.size() ? kX[c + 1] : 806) - kX[c] - 6;
      d.Text(kX[c], y, 9, fitText(cells[c], 9, false, w), false);
    }
    d.Line(36, y + 4, 806, y + 4, 0.3);
    y += 15;
  }
  return d.Bytes();
}

std::string DateCheckXLSX(const DCReport& r) {
  Sheet s{.Name = "Date check", .Widths = {10, 12, 30, 20, 12, 80}};
  s.Rows.push_back({"Date check"});
  s.Rows.push_back({headLine(r)});
  s.Rows.push_back({});
  s.Bold[0] = true;
  s.Bold[int(s.Rows.size())] = true;
  s.Rows.push_back(kColumns);
  for (const DCItem& it : r.items) s.Rows.push_back(row(it));
  return WriteXLSX({s});
}

}  // namespace brinmar
