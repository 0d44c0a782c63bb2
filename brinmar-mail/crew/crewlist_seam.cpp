// Seam: the crew documents replace this file.

#include <fmt/format.h>

#include "crew/crewlist.h"
#include "reports/pdfgen.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

// The lines above the table: the ship, then arrival or departure with port, date and voyage.
std::vector<std::string> headLines(const Profile& p, const FALHead& h) {
  std::string ship = p.vessel;
  if (!p.imo.empty()) ship += ", IMO " + p.imo;
  if (!p.callSign.empty()) ship += ", call sign " + p.callSign;
  if (!p.flag.empty()) ship += ", flag " + p.flag;
  std::string call = h.arrival ? "Arrival" : "Departure";
  if (!h.port.empty()) call += ": " + h.port;
  if (!h.date.empty()) call += ", " + h.date;
  if (!h.lastPort.empty()) call += ", last port " + h.lastPort;
  if (!h.voyage.empty()) call += ", voyage " + h.voyage;
  return {ship, call};
}

const std::vector<std::string> kColumns = {
    "No.", "Family name", "Given names", "Rank", "Nationality", "Identity document", "Doc. expiry"};

std::vector<std::string> row(size_t i, const CrewMember& m) {
  return {std::to_string(i + 1), m.family, m.given, m.rank, m.nationality, m.docNo, m.docExp};
}

}  // namespace

std::string CrewListPDF(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h) {
  static const double kX[] = {40, 70, 210, 350, 480, 580, 700};
  PDFDoc d = NewPDF(842, 595);
  d.Text(40, 50, 16, "Crew list", true);
  double y = 72;
  for (const std::string& l : headLines(p, h)) {
    d.Text(40, y, 10, fitText(l, 10, false, 760), false);
    y += 14;
  }
  y += 10;
  d.Rect(36, y - 12, 770, 16, 0.85);
  for (size_t c = 0; c < kColumns.size(); ++c) d.Text(kX[c], y, 9, kColumns[c], true);
  y += 18;
  for (size_t i = 0; i < crew.size(); ++i) {
    if (y > 560) {  // a longer crew goes on to the next page
      d.Page();
      y = 50;
    }
    const std::vector<std::string> cells = row(i, crew[i]);
    for (size_t c = 0; c < cells.size(); ++c) {
      const double w = (c + 1 < kColumns.size() ? kX[c + 1] : 806) - kX[c] - 6;
      d.Text(kX[c], y, 9, fitText(cells[c], 9, false, w), false);
    }
    d.Line(36, y + 4, 806, y + 4, 0.3);
    y += 15;
  }
  return d.Bytes();
}

std::string CrewListXLSX(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h) {
  Sheet s{.Name = "Crew list", .Widths = {6, 22, 22, 18, 14, 18, 12}};
  s.Rows.push_back({"Crew list"});
  for (const std::string& l : headLines(p, h)) s.Rows.push_back({l});
  s.Rows.push_back({});
  s.Bold[0] = true;
  s.Bold[int(s.Rows.size())] = true;
  s.Rows.push_back(kColumns);
  for (size_t i = 0; i < crew.size(); ++i) s.Rows.push_back(row(i, crew[i]));
  return WriteXLSX({s});
}

}  // namespace brinmar
