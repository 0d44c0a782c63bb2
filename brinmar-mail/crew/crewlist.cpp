// The IMO FAL Form 5 crew list.

#include "crew/crewlist.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

const std::array<std::string, 8> kCols = {"No.",
                                          "Family name",
                                          "Given names",
                                          "Rank or rating",
                                          "Nationality",
                                          "Date and place of birth",
                                          "Nature and No. of identity document",
                                          "Expiry date of identity document"};
constexpr std::array<double, 8> kWidths = {28, 105, 110, 95, 75, 125, 160, 78};
constexpr double kLeft = 34, kRight = 810, kTableW = kRight - kLeft;
constexpr double kRowH = 18, kFirstRow = 146, kRowsEnd = 525, kBlockEnd = 571;
constexpr std::string_view kSignature =
    "Date and signature by master, authorized agent or officer:";

void pageHead(PDFDoc& d, const std::vector<std::pair<std::string, std::string>>& fields,
              bool arrival) {
  d.Page();
  d.Text(kLeft, 40, 15, "CREW LIST", true);
  d.Text(144, 40, 9, "IMO FAL Form 5", false);
  d.Text(344, 40, 10, arrival ? "[X] Arrival    [  ] Departure" : "[  ] Arrival    [X] Departure",
         false);
  for (size_t k = 0; k < fields.size(); ++k) {
    const double x = kLeft + double(k % 4) * 194, y = 54 + double(k / 4) * 30;
    d.Rect(x, y, 188, 26, 0.96);
    d.Text(x + 5, y + 9, 6.5, fields[k].first, false);
    d.Text(x + 5, y + 21, 9.5, fitText(fields[k].second, 9.5, true, 178), true);
    d.Line(x, y + 26, x + 188, y + 26, 0.25);
  }
  d.Rect(kLeft, 122, kTableW, 24, 0.88);
  double x = kLeft;
  for (size_t c = 0; c < kCols.size(); ++c) {
    // A title wraps to two lines of its box, or three at a smaller size; never cut.
    const std::string title = c == 0 ? "6. No." : fmt::format("{}. {}", c + 6, kCols[c]);
    const double w = kWidths[c] - 6;
    double size = 7, lead = 8.5, top = 131;
    std::vector<std::string> lines = wrapText(title, w, size, true);
    if (lines.size() == 1) top = 137;
    if (lines.size() > 2) {
      size = 6;
      lead = 7;
      top = 129;
      lines = wrapText(title, w, size, true);
    }
    for (size_t i = 0; i < lines.size() && i < 3; ++i)
      d.Text(x + 4, top + lead * double(i), size, lines[i], true);
    x += kWidths[c];
  }
}

}  // namespace

std::vector<std::vector<std::string>> falRows(const std::vector<CrewMember>& crew) {
  std::vector<std::vector<std::string>> out;
  out.reserve(crew.size());
  for (size_t i = 0; i < crew.size(); ++i) {
    const CrewMember& m = crew[i];
    std::string birth = fmtDMY(m.dob);
    if (!birth.empty() && !m.pob.empty()) birth += ", ";
    birth += m.pob;
    std::string doc(trimSpace(m.docType + " " + m.docNo));
    if (!m.docState.empty()) doc += " (" + m.docState + ")";
    out.push_back({std::to_string(i + 1), toUpper(m.family), m.given, m.rank, m.nationality,
                   std::move(birth), std::move(doc), fmtDMY(m.docExp)});
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> falHeadFields(const Profile& p, const FALHead& h) {
  return {{"1.1 Name of ship", p.VesselFull()},
          {"1.2 IMO number", p.imo},
          {"1.3 Call sign", toUpper(p.callSign)},
          {"1.4 Voyage number", toUpper(h.voyage)},
          {"2 Port of arrival/departure", toUpper(h.port)},
          {"3 Date of arrival/departure", fmtDMY(h.date)},
          {"4 Flag State of ship", toUpper(p.flag)},
          {"5 Last port of call", toUpper(h.lastPort)}};
}

std::string CrewListPDF(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h) {
  const auto fields = falHeadFields(p, h);
  PDFDoc d = NewPDF(842, 595);
  pageHead(d, fields, h.arrival);
  double y = kFirstRow;
  const auto rows = falRows(crew);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (y + kRowH > kRowsEnd) {
      pageHead(d, fields, h.arrival);
      y = kFirstRow;
    }
    if (r % 2 == 1) d.Rect(kLeft, y, kTableW, kRowH, 0.975);
    double x = kLeft;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const bool bold = c == 1;
      d.Text(x + 4, y + 12, 8.5, fitText(rows[r][c], 8.5, bold, kWidths[c] - 7), bold);
      x += kWidths[c];
    }
    y += kRowH;
    d.Line(kLeft, y, kRight, y, 0.3);
  }
  y += 22;
  if (y + 40 > kBlockEnd) {
    d.Page();
    y = 60;
  }
  d.Text(kLeft, y, 8.5, fmt::format("Total persons on board (crew): {}", crew.size()), true);
  d.Text(364, y, 8.5, kSignature, false);
  d.Line(364, y + 26, kRight, y + 26, 0.6);
  d.Text(364, y + 38, 8, "Capt. " + p.master + ", Master", false);
  return d.Bytes();
}

std::string CrewListXLSX(const Profile& p, const std::vector<CrewMember>& crew, const FALHead& h) {
  Sheet s{.Name = "Crew list", .Widths = {6, 22, 22, 20, 16, 26, 34, 20}};
  s.Rows.push_back(
      {std::string("CREW LIST (IMO FAL Form 5) - ") + (h.arrival ? "Arrival" : "Departure")});
  const auto fields = falHeadFields(p, h);
  for (size_t k = 0; k + 1 < fields.size(); k += 2)
    s.Rows.push_back(
        {fields[k].first, fields[k].second, "", fields[k + 1].first, fields[k + 1].second});
  s.Rows.push_back({});
  s.Rows.push_back({kCols.begin(), kCols.end()});
  s.Bold[0] = s.Bold[6] = true;
  for (auto& row : falRows(crew)) s.Rows.push_back(std::move(row));
  s.Rows.push_back({});
  s.Rows.push_back({std::string(kSignature), "", "", "", "Capt. " + p.master});
  return WriteXLSX({s});
}

}  // namespace brinmar
