// The statement of facts as a PDF to sign and as a minimal Word document to edit.

#include <fmt/format.h>

#include <set>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/profile.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/report.h"
#include "reports/xlsx.h"
#include "voyage/sof.h"

namespace brinmar {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kDash = "\u2014";
// The sentence is cut where the zone label goes in: the bracket opened here is closed by the first
// character of kClosing2, and closing() joins the three pieces.
constexpr std::string_view kClosing1 = "All times are local time (";
constexpr std::string_view kClosing2 =
    ") unless marked UTC. Signed for receipt and as a true statement of facts, subject to the "
    "terms of the Charter Party.";

// Only an exactly empty value becomes the dash, which is why sofHeadKV trims the IMO number, flag,
// call sign and Master before passing them in.
std::string orDash(std::string_view v) { return v.empty() ? std::string(kDash) : std::string(v); }

// Any operation outside the three named ones, an empty string included, prints as "Other";
// "bunkers" is such a case.
std::string opText(std::string_view op) {
  if (op == "load") return "Loading";
  if (op == "discharge") return "Discharging";
  if (op == "both") return "Loading / discharging";
  return "Other";
}

// A quantity that reads as a number is regrouped with at most three decimals, so "1,234.500" in m3
// prints as "1,234.5 m³". Wording that is no number, such as "about 5000", is printed as typed.
// Every unit other than "m3", the empty one too, prints as MT, while a blank quantity gives the
// bare dash without a unit.
std::string qtyText(const SOF& s) {
  const std::string q(trimSpace(s.qty));
  if (q.empty()) return std::string(kDash);
  std::string out = q;
  if (const auto v = engNum(q)) {
    out = fmtNum(3, *v);
    // Zeros are stripped only behind a decimal point; without this test 64,500 would lose its own
    // zeros and print as 64,5.
    if (out.find('.') != std::string::npos) {
      while (out.back() == '0') out.pop_back();
      // When all decimals were zeros the point itself is left at the end and has to go too.
      if (out.back() == '.') out.pop_back();
    }
  }
  return out + (s.unit == "m3" ? " m\u00B3" : " MT");
}

std::string subtitle(const Profile& p, const SOF& s) {
  return p.VesselFull() + "  -  " + toUpper(s.port);
}

// For a zone of 330 minutes the sentence starts "All times are local time (UTC+5:30) unless marked
// UTC."
std::string closing(const SOF& s) {
  return std::string(kClosing1) + tzLabel(s.tz) + std::string(kClosing2);
}

// Without a Master the line stays a bare "Name:" to be filled in by hand, like those of the other
// two signatories.
std::string nameLine(const Profile& p) {
  const std::string_view m = trimSpace(p.master);
  return m.empty() ? "Name:" : "Capt. " + std::string(m);
}

// Lines of the text that fit `width` points, words kept whole; every line-feed piece gives a line.
std::vector<std::string> pdfWrap(std::string_view text, bool bold, double size, double width) {
  // The result holds at least one line, even for an empty text, because each piece pushes its last
  // line unconditionally. SOFPDF relies on this for its row height. A text ending in a line feed
  // gives a final empty line.
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    const size_t j = std::min(text.find('\n', i), text.size());
    const std::string_view piece = text.substr(i, j - i);
    std::string line, word;
    // Moves the pending word onto the current line, or closes that line and starts the next one
    // with the word. Runs of blanks collapse, since an empty word is ignored and words are joined
    // by one space.
    const auto put = [&] {
      if (word.empty()) return;
      const std::string cand = line.empty() ? word : line + " " + word;
      // The check for an empty line keeps a word wider than the column from pushing a blank line
      // before itself; such a word stands unbroken on its own line.
      if (textW(cand, size, bold) > width && !line.empty()) {
        out.push_back(line);
        line = word;
      } else {
        line = cand;
      }
      word.clear();
    };
    for (char c : piece) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        put();
      } else {
        word += c;
      }
    }
    // The last word of a piece has no blank after it, so it must be placed here before the line is
    // stored.
    put();
    out.push_back(line);
    if (j >= text.size()) break;
    i = j + 1;
  }
  return out;
}

// Sizes are in half-points, so 18 means 9 pt; 0 writes no size and leaves the document's default.
// Text passes through xmlEsc here, so callers hand in plain text and must not escape it
// themselves.
std::string docxRun(std::string_view text, bool bold, int size) {
  std::string rpr = R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri"/>)";
  if (bold) rpr += "<w:b/>";
  if (size > 0) rpr += fmt::format(R"(<w:sz w:val="{0}"/><w:szCs w:val="{0}"/>)", size);
  rpr += "</w:rPr>";
  std::string out;
  size_t i = 0;
  for (bool first = true;; first = false) {
    const size_t j = std::min(text.find('\n', i), text.size());
    // WordprocessingML does not show a raw line feed as a line break, so each one becomes a break
    // run between two text runs. The preserve attribute below keeps leading and trailing blanks.
    if (!first) out += "<w:r>" + rpr + "<w:br/></w:r>";
    out += "<w:r>" + rpr + R"(<w:t xml:space="preserve">)" + xmlEsc(text.substr(i, j - i)) +
           "</w:t></w:r>";
    if (j >= text.size()) break;
    i = j + 1;
  }
  return out;
}

// The spacing is in twentieths of a point, so an `after` of 120 leaves 6 pt. An empty text gives a
// paragraph without a run, which SOFDOCX uses as a spacer. `align` goes in unescaped and is meant
// for fixed words such as "center".
std::string docxPara(std::string_view text, bool bold, int size, std::string_view align,
                     int after) {
  std::string out = fmt::format(R"(<w:p><w:pPr><w:spacing w:before="0" w:after="{}"/>)", after);
  if (!align.empty()) out += fmt::format(R"(<w:jc w:val="{}"/>)", align);
  out += "</w:pPr>";
  if (!text.empty()) out += docxRun(text, bold, size);
  return out + "</w:p>";
}

// A table cell must hold at least one paragraph to be valid, and docxPara returns one even for an
// empty text, so blank cells need no special case.
std::string docxCell(std::string_view text, int width, bool bold, bool shaded, int size) {
  std::string out = fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="{}" w:type="dxa"/>)", width);
  if (shaded) out += R"(<w:shd w:val="clear" w:color="auto" w:fill="E7EDF0"/>)";
  return out + "</w:tcPr>" + docxPara(text, bold, size, "", 0) + "</w:tc>";
}

// Column widths are in twentieths of a point and the layout is fixed, so long text wraps instead
// of widening its column. With `header` set, row 0 is bold and shaded, and Word repeats it on each
// page the table runs over. Columns in `boldCols` count from 0; a cell beyond the end of `widths`
// gets 1000.
std::string docxTable(const std::vector<std::vector<std::string>>& rows,
                      const std::vector<int>& widths, bool header, bool borders,
                      const std::set<size_t>& boldCols) {
  std::string out =
      R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblLayout w:type="fixed"/>)";
  if (borders) {
    out += "<w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
      out += fmt::format(R"(<w:{} w:val="single" w:sz="4" w:color="9AA9B2"/>)", side);
    out += "</w:tblBorders>";
  }
  out +=
      R"(<w:tblCellMar><w:left w:w="80" w:type="dxa"/><w:right w:w="80" w:type="dxa"/></w:tblCellMar>)";
  out += "</w:tblPr><w:tblGrid>";
  for (int w : widths) out += fmt::format(R"(<w:gridCol w:w="{}"/>)", w);
  out += "</w:tblGrid>";
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool head = header && r == 0;
    out += "<w:tr>";
    if (head) out += "<w:trPr><w:tblHeader/></w:trPr>";
    for (size_t c = 0; c < rows[r].size(); ++c)
      out += docxCell(rows[r][c], c < widths.size() ? widths[c] : 1000,
                      head || boldCols.contains(c), head, 18);
    out += "</w:tr>";
  }
  return out + "</w:tbl>";
}

}  // namespace

// Both documents print the two lists side by side by index, and the tests read values by position,
// so the order of the entries matters. The right list is two longer than the left.
std::pair<Pairs, Pairs> sofHeadKV(const Profile& p, const SOF& s) {
  Pairs left = {{"Vessel", orDash(p.VesselFull())},
                {"IMO No.", orDash(trimSpace(p.imo))},
                {"Flag", orDash(trimSpace(p.flag))},
                {"Call sign", orDash(toUpper(trimSpace(p.callSign)))},
                {"Master", orDash(trimSpace(p.master))},
                {"Voyage No.", orDash(s.voy)}};
  Pairs right = {{"Port", orDash(toUpper(s.port))},
                 {"Berth / terminal", orDash(s.berth)},
                 {"Operation", opText(s.op)},
                 {"Cargo", orDash(toUpper(s.cargo))},
                 {"Quantity", qtyText(s)},
                 {"Agent", orDash(s.agent)},
                 {"Charterers", orDash(s.charterer)},
                 {"Time zone", "Local time " + tzLabel(s.tz)}};
  return {left, right};
}

std::string SOFPDF(const Profile& p, const SOF& s) {
  // A4 in points with margins of 40: D is the 515 usable points and E half of them. Vertical
  // positions grow down the page.
  constexpr double W = 595, H = 842, D = W - 80, E = D / 2;
  PDFDoc doc = NewPDF(W, H);
  doc.Page();
  const std::string title = "STATEMENT OF FACTS";
  doc.Text((W - textW(title, 17, true)) / 2, 58, 17, title, true);
  const std::string sub = subtitle(p, s);
  doc.Text((W - textW(sub, 10, false)) / 2, 74, 10, sub, false);

  const auto [left, right] = sofHeadKV(p, s);
  const size_t n = std::max(left.size(), right.size());
  for (size_t i = 0; i < n; ++i) {
    const double y = 96 + 14 * double(i);
    if (i < left.size()) {
      doc.Text(40, y, 9, left[i].first, false);
      // The value may take E - 90 = 167.5 points from x = 118, ending at 285.5, short of the right
      // column's start at 297.5.
      doc.Text(118, y, 9.5, fitText(left[i].second, 9.5, true, E - 90), true);
    }
    if (i < right.size()) {
      doc.Text(40 + E, y, 9, right[i].first, false);
      doc.Text(40 + E + 88, y, 9.5, fitText(right[i].second, 9.5, true, E - 92), true);
    }
  }
  double y = 96 + 14 * double(n);

  // The header band of the events table, on every page it runs over.
  const double colX[] = {40, 118, 160, 236, 436};
  const char* cols[] = {"Date (LT)", "Time LT", "Time UTC", "Event", "Remarks"};
  const auto band = [&](double top) {
    doc.Rect(40, top, D, 18, 0.9);
    for (int c = 0; c < 5; ++c) doc.Text(colX[c] + 4, top + 12.5, 8.5, cols[c], true);
  };
  double top = y + 8;
  band(top);
  top += 18;
  const auto rows = sofRows(s);
  for (const auto& r : rows) {
    // The wrap widths are the column widths less 4 points on either side: 436 - 236 - 8 = 192 for
    // the event and 555 - 436 - 8 = 111 for the remarks. Moving a column means changing them as
    // well.
    const auto ev = pdfWrap(r[3], false, 9, 192), rem = pdfWrap(r[4], false, 8.5, 111);
    // The longer of the two wrapped cells sets the height: one line gives 17.5 points, three lines
    // give 40.5.
    const double h = double(std::max(ev.size(), rem.size())) * 11.5 + 6;
    // The test comes before anything of the row is drawn, so a row is not split between pages. The
    // new page repeats the band at 50, and its 18 points put the next row at 68.
    if (top + h > H - 50) {
      doc.Page();
      band(50);
      top = 68;
    }
    const double base = top + 12;
    doc.Text(44, base, 9, r[0], false);
    doc.Text(122, base, 9, r[1], true);
    doc.Text(164, base, 8.5, r[2], false);
    for (size_t k = 0; k < ev.size(); ++k) doc.Text(240, base + 11.5 * double(k), 9, ev[k], false);
    for (size_t k = 0; k < rem.size(); ++k)
      doc.Text(440, base + 11.5 * double(k), 8.5, rem[k], false);
    top += h;
    doc.Line(40, top, 40 + D, top, 0.4);
  }
  if (rows.empty()) {
    doc.Text(44, top + 14, 9, "No events recorded.", false);
    top += 20;
  }
  y = top;

  const auto summary = sofSummary(s);
  // pdfWrap returns one blank line for an empty text, which would print a REMARKS heading over
  // nothing, so empty remarks are kept away from it.
  const auto remarks =
      s.remarks.empty() ? std::vector<std::string>{} : pdfWrap(s.remarks, false, 9, D);
  // Space for the closing line and the signatures, whose lowest text sits 118 points below y. The
  // 10 points to spare also cover the 4 and 2 points by which the summary and remarks estimates
  // fall short of the 20 each block adds to its lines.
  double need = 128;
  if (!summary.empty()) need += double(summary.size()) * 13 + 16;
  if (!remarks.empty()) need += double(remarks.size()) * 12 + 18;
  y += 14;
  // Summary, remarks, closing line and signatures move to a new page together. With two summary
  // rows and no remarks, need is 128 + 26 + 16 = 170, so they stay if y is at most 642.
  if (y + need > H - 30) {
    doc.Page();
    y = 50;
  }
  if (!summary.empty()) {
    doc.Text(40, y, 9.5, "TIME SUMMARY", true);
    y += 14;
    for (const auto& [label, dur] : summary) {
      doc.Text(40, y, 9, label, false);
      doc.Text(270, y, 9, dur, true);
      y += 13;
    }
    y += 6;
  }
  if (!remarks.empty()) {
    doc.Text(40, y, 9.5, "REMARKS", true);
    y += 14;
    for (const std::string& l : remarks) {
      doc.Text(40, y, 9, l, false);
      y += 12;
    }
    y += 6;
  }
  doc.Text(40, y, 8, closing(s), false);

  // Three columns of 161 points with gaps of 16 fill the 515 points exactly: they start at 40, 217
  // and 394, and the last ends at 555.
  const double C = (D - 32) / 3, O = y + 34;
  const std::string roles[] = {"Master", "Agent", "Terminal / Shippers / Receivers"};
  for (int k = 0; k < 3; ++k) {
    const double x = 40 + k * (C + 16);
    doc.Line(x, O + 44, x + C, O + 44, 0.6);
    doc.Text(x, O + 56, 9, roles[k], true);
    doc.Text(x, O + 70, 8.5, fitText(k == 0 ? nameLine(p) : "Name:", 8.5, false, C), false);
    doc.Text(x, O + 84, 8.5, "Signature / stamp, date", false);
  }
  return doc.Bytes();
}

Result<std::string> SOFDOCX(const Profile& p, const SOF& s) {
  std::string body;
  body += docxPara("STATEMENT OF FACTS", true, 32, "center", 40);
  body += docxPara(subtitle(p, s), false, 20, "center", 200);
  const auto [left, right] = sofHeadKV(p, s);
  std::vector<std::vector<std::string>> head;
  for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const auto l = i < left.size() ? left[i] : std::pair<std::string, std::string>{};
    // The shorter list is padded with empty pairs so that every row has the four cells the table
    // grid declares.
    const auto r = i < right.size() ? right[i] : std::pair<std::string, std::string>{};
    head.push_back({l.first, l.second, r.first, r.second});
  }
  body += docxTable(head, {1500, 3200, 1700, 3200}, false, false, {1, 3});
  // Word joins tables that follow each other directly, so this empty paragraph keeps the facts and
  // the events apart.
  body += docxPara("", false, 0, "", 120);
  std::vector<std::vector<std::string>> ev = {
      {"Date (LT)", "Time LT", "Time UTC", "Event", "Remarks"}};
  // The cells arrive in the order of the five headings above; the rows belong to a temporary, so
  // they can be moved out.
  for (auto& r : sofRows(s)) ev.push_back(std::move(r));
  body += docxTable(ev, {1450, 850, 1500, 3500, 2300}, true, true, {1});
  if (const auto sum = sofSummary(s); !sum.empty()) {
    body += docxPara("", false, 0, "", 80);
    body += docxPara("TIME SUMMARY", true, 19, "", 60);
    std::vector<std::vector<std::string>> rows;
    for (const auto& [l, d] : sum) rows.push_back({l, d});
    body += docxTable(rows, {4500, 3000}, false, false, {1});
  }
  if (!s.remarks.empty()) {
    body += docxPara("", false, 0, "", 80);
    body += docxPara("REMARKS", true, 19, "", 60);
    body += docxPara(s.remarks, false, 18, "", 120);
  }
  body += docxPara(closing(s), false, 16, "", 600);
  const std::string line(22, '_');
  const std::string sig = "Signature / stamp, date";
  body += docxTable({{line, line, line},
                     {"Master", "Agent", "Terminal / Shippers / Receivers"},
                     {nameLine(p), "Name:", "Name:"},
                     {sig, sig, sig}},
                    {3200, 3200, 3200}, false, false, {});

  constexpr std::string_view decl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  // The page is A4 in twentieths of a point. Side margins of 900 leave 10106 for text, enough for
  // the 9600 of the widest tables.
  const std::string doc =
      std::string(decl) +
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
      body +
      R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1000" w:right="900" w:bottom="1000" w:left="900" w:header="500" w:footer="500" w:gutter="0"/></w:sectPr></w:body></w:document>)";
  const std::string types =
      std::string(decl) +
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
  const std::string rels =
      std::string(decl) +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
  // Dated 1980-01-01, the first day a ZIP entry can carry.
  auto zip = zipPartsAt(
      {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", doc}},
      ZipTime{.time = 0, .date = 33});
  // The caller gets the fixed code to act on, with the ZIP writer's own text as the detail.
  if (!zip) return fail("zip_fail", zip.error().text());
  return std::move(*zip);
}

}  // namespace brinmar
