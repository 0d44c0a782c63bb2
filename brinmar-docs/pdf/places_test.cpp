#include "pdf/places.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "fill/table.h"
#include "pdf/testpdf.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/regex.h"
#include "platform/test_dir.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

std::string txt(double x, double y, const std::string& s) {
  return fmt::format("BT /F1 10 Tf 1 0 0 1 {} {} Tm ({}) Tj ET ", x, y, s);
}

// Points to two decimals at most ("697.5", "121.64").
std::string numbers(const std::vector<double>& v) {
  std::vector<std::string> out;
  for (double d : v) {
    std::string n = fmt::format("{:.2f}", d);
    while (n.back() == '0') n.pop_back();
    if (n.back() == '.') n.pop_back();
    out.push_back(n == "-0" ? "0" : n);
  }
  return joined(out, " ");
}

// One place as "id|label|kind|opts|page|rect", the anchor's mode and boxes after it.
std::string show(const PdfDoc& doc, const FieldSpec& s) {
  std::string out = fmt::format("{}|{}|{}|{}|p{}|{}", s.id, s.label, s.kind, joined(s.opts, ","),
                                s.page, numbers(s.rect));
  const pAnchor& a = doc.anchors.at(s.id);
  if (!a.Mode.empty()) out += "|" + a.Mode;
  for (const pBox& b : a.Boxes) out += "|" + numbers({b.begin(), b.end()});
  return out;
}

TEST(ReadableName, FieldNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"topmostSubform[0].Page1[0].VesselName[0]", "Vessel Name"},
      {"port_of_call", "port of call"},
      {"crew.Port-of-Call2", "Port of Call"},
      {"IMO_Number12", "IMO Number"},
      {"grossTonnage[3]", "gross Tonnage"},
      {"Text5", ""},
      {"form.Check Box3", ""},
      {"untitled", ""},
      {"12_3", ""},
      {"ab1", ""},
      {"ИмяСудна", "Имя Судна"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(readableName(name), want) << name;
}

TEST(NearText, SidesAndChoice) {
  PdfDoc doc;
  doc.pages.resize(1);
  const pBox field{300, 700, 400, 712};
  struct Case {
    std::string name;
    std::vector<pText> items;
    bool preferRight;
    std::string want;
  };
  const pText above{300, 720, 60, 10, "Harbour master"};
  const Case cases[] = {
      {"nothing near", {{50, 500, 40, 10, "Far away"}}, false, ""},
      {"left within 120 beats above", {{200, 702, 60, 10, "Port"}, above}, false, "Port"},
      {"left 150 away loses to above", {{90, 702, 60, 10, "Port"}, above}, false, "Harbour master"},
      {"left 150 away ending in a colon wins",
       {{90, 702, 60, 10, "Port of arrival:"}, above},
       false,
       "Port of arrival:"},
      {"left 150 away without anything above", {{90, 702, 60, 10, "Port"}}, false, "Port"},
      {"left 260 away is too far", {{10, 702, 30, 10, "Port"}}, false, ""},
      {"right preferred", {{200, 702, 60, 10, "Port"}, {405, 702, 30, 10, "Yes"}}, true, "Yes"},
      {"right not preferred",
       {{200, 702, 60, 10, "Port"}, {405, 702, 30, 10, "Yes"}},
       false,
       "Port"},
      {"the nearer left run",
       {{100, 702, 60, 10, "Name"}, {200, 702, 60, 10, "Rank"}},
       false,
       "Rank"},
      {"not label-like", {{200, 702, 60, 10, "12:30"}}, false, ""},
  };
  for (const Case& c : cases) {
    doc.pages[0].Items = c.items;
    EXPECT_EQ(nearText(doc, 1, c.preferRight, field), c.want) << c.name;
  }
  EXPECT_EQ(nearText(doc, 2, false, field), "");  // a page not read
}

// nearText as it was first written: every run of the page's lines tried in reading order.
std::string nearByScan(const std::vector<pLine>& lines, bool preferRight, const pBox& r) {
  const double inf = std::numeric_limits<double>::infinity();
  const auto [x1, y1, x2, y2] = r;
  std::string left, right, above;
  double dl = inf, dr = inf, da = inf;
  for (const pLine& line : lines) {
    for (const pText& t : line.Items) {
      const std::string_view s = trimSpace(t.S);
      if (!labelLike(s)) continue;
      const double rx = t.X + t.W;
      if (t.Y >= y1 - 3 && t.Y <= y2 + 2 && rx <= x1 + 4 && x1 - rx < 260 && x1 - rx < dl) {
        dl = x1 - rx;
        left = s;
      }
      if (t.Y >= y1 - 4 && t.Y <= y2 + 3 && t.X >= x2 - 2 && t.X - x2 < 120 && t.X - x2 < dr) {
        dr = t.X - x2;
        right = s;
      }
      if (t.Y > y2 - 1 && t.Y < y2 + std::max(24.0, 1.6 * (y2 - y1)) && t.X < x2 && rx > x1 - 30) {
        if (const double score = (t.Y - y2) + 0.05 * std::abs(t.X - x1); score < da) {
          da = score;
          above = s;
        }
      }
    }
  }
  if (preferRight && dr < inf) return right;
  if (dl < inf && (dl < 120 || left.ends_with(':') || da == inf)) return left;
  return da < inf ? above : std::string();
}

// The baseline index gives what the scan gave, on generated pages of crowded label runs and
// fields of every height.
TEST(NearText, AsByScan) {
  uint64_t seed = 7;
  auto next = [&seed](int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((seed >> 33) % uint64_t(n));
  };
  PdfDoc doc;
  doc.pages.resize(1);
  const char* words[] = {"Port", "Name:", "12", "Rank", "Date of arrival", "x"};
  for (int page = 0; page < 60; ++page) {
    std::vector<pText> items;
    for (int i = 0, n = 1 + next(300); i < n; ++i)
      items.push_back({double(next(550)), double(800 - 7 * next(100)), double(5 + next(80)),
                       double(4 + next(12)), words[next(6)]});
    doc.pages[0].Items = items;
    const std::vector<pLine> lines = textLines(items);
    for (int f = 0; f < 20; ++f) {
      const double x = next(500), y = 800 - 7 * next(100), h = next(3) ? 12 : next(200);
      const pBox box{x, y, x + 20 + next(200), y + h};
      const bool right = next(2) != 0;
      ASSERT_EQ(nearText(doc, 1, right, box), nearByScan(lines, right, box))
          << "page " << page << " field " << f;
    }
  }
}

TEST(FormSpecs, LabelsKindsAndOrder) {
  auto fields = [](QPDF& q, const std::vector<QPDFObjectHandle>& pages) {
    QPDFObjectHandle list = QPDFObjectHandle::newArray();
    auto add = [&](int page, const std::string& dict) {
      list.appendItem(widget(q, pages[size_t(page)], dict));
    };
    add(0, "<< /T (Text1) /FT /Tx /Rect [270 695 400 710] >>");
    add(0, "<< /T (Text7) /TU (Port of arrival) /FT /Tx /Rect [270 600 400 615] /V (Rotterdam) >>");
    add(0, "<< /T (ok) /FT /Btn /Rect [50 500 60 510] /AP << /N << /On 1 0 R /Off 1 0 R >> >> >>");
    add(0, "<< /T (Print) /FT /Btn /Ff 65536 /Rect [50 450 90 470] >>");
    add(0,
        "<< /T (topmostSubform[0].Page1[0].VesselName[0]) /FT /Tx /Rect [300 300 500 312] "
        "/MaxLen 30 >>");
    add(0, "<< /T (Text5) /FT /Tx /Rect [300 200 500 212] >>");
    add(0, "<< /T (eta) /TU (Date of arrival \\(DD/MM/YYYY\\)) /FT /Tx /Rect [300 250 500 262] >>");
    add(0, "<< /T (kind) /FT /Ch /Opt [(Bulk) (Tanker)] /V (Tanker) /Rect [300 150 500 162] >>");
    QPDFObjectHandle radio = q.makeIndirectObject(
        QPDFObjectHandle::parse(&q, "<< /T (clean) /FT /Btn /Ff 32768 /V /Off /Kids [] >>"));
    for (const char* on : {"Yes1", "No1"})
      radio.getKey("/Kids").appendItem(
          widget(q, pages[0],
                 std::string("<< /Rect [300 400 310 410] /AP << /N << /Off 1 0 R /") + on +
                     " 1 0 R >> >> >>"));
    list.appendItem(radio);
    add(63, "<< /T (Text9) /FT /Tx /Rect [300 700 400 712] >>");
    add(1, "<< /T (master) /FT /Tx /Rect [300 700 400 712] >>");
    return list;
  };
  std::vector<std::string> contents(70, "");
  contents[0] = txt(50, 700, "Port of arrival:") + txt(270, 720, "Harbour master") +
                txt(65, 502, "Garbage landed");
  contents[63] = txt(200, 702, "Cargo");
  auto doc = openPDF(makePDF({.contents = contents, .more = acroForm(fields)}));
  ASSERT_TRUE(doc) << doc.error().detail;
  std::vector<std::string> got;
  for (const FieldSpec& s : doc->fspecs) {
    EXPECT_EQ(s.order + 1, std::stoi(s.id.substr(1))) << s.id;
    got.push_back(fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}", s.id, s.label, s.kind,
                              joined(s.opts, ","), s.existing, s.where, s.near, s.hint, s.max));
    const pAnchor& a = doc->anchors.at(s.id);
    EXPECT_EQ(doc->fields.at(size_t(a.field)).Rect[3], s.rect[3]) << s.id;
    EXPECT_EQ(a.Opts, s.opts) << s.id;
    EXPECT_EQ(a.Page, s.page) << s.id;
  }
  const std::vector<std::string> want = {
      "p1|Port of arrival|text|||1|Port of arrival:||0",  // a date style only
      "p2|Port of arrival|text||Rotterdam|1|||0",
      "p3|Garbage landed|check|On||1|Garbage landed||0",
      "p4|clean|choice|Yes1,No1||1|||0",
      "p5|Vessel Name|text|||1|||30",
      "p6|Date of arrival (DD/MM/YYYY)|text|||1||dd/mm/yyyy|0",
      "p7|Text5|text|||1|||0",
      "p8|kind|choice|Bulk,Tanker|Tanker|1|||0",
      "p9|master|text|||2|||0",
      "p10|Text9|text|||64|||0",  // page 64 is not read: no near text
  };
  EXPECT_EQ(got, want);
}

TEST(FlatSpecs, Blanks) {
  struct Case {
    std::string name;
    std::vector<pText> items;
    std::vector<pSeg> rules = {};
    std::vector<pRect> rects = {};
    std::vector<std::string> want = {};
  };
  const std::string longLabel(95, 'a');
  const Case cases[] = {
      {"filler in the run",
       {{50, 700, 132, 10, "Port of call: ________"}},
       {},
       {},
       {"q1|Port of call|text||p1|121.64 697.5 182 708.5"}},
      {"dot leader in the run, Helvetica's own widths",  // the value clears "number:"
       {{50, 700, 116.73, 10, "IMO number: ...................."}},
       {},
       {},
       {"q1|IMO number|text||p1|111.13 697.5 166.73 708.5"}},
      {"filler after a label run",
       {{50, 700, 30, 10, "Name"}, {100, 700, 60, 10, "__________"}},
       {},
       {},
       {"q1|Name|text||p1|100 697.5 160 708.5"}},
      {"filler first of its line", {{100, 700, 60, 10, "__________"}}},
      {"two fillers in a run",
       {{50, 700, 190, 10, "Name ____ Rank ____"}},
       {},
       {},
       {"q1|Name|text||p1|104.42 697.5 145.51 708.5"}},
      {"label over 90 characters", {{50, 700, 600, 10, longLabel + " ____"}}},
      {"rule 10 after a label",
       {{50, 700, 50, 10, "Master"}},
       {{110, 699, 310, 699}},
       {},
       {"q1|Master|text||p1|110 699.8 310 712"}},
      {"rule starting under the label's end",
       {{50, 700, 50, 10, "Master:"}},
       {{97, 699, 300, 699}},
       {},
       {"q1|Master|text||p1|101 699.8 300 712"}},
      {"the nearer of two rules",
       {{50, 700, 50, 10, "Master"}},
       {{140, 699, 310, 699}, {110, 698, 130, 698}, {104, 700, 300, 700}},
       {},
       {"q1|Master|text||p1|104 700.8 300 713"}},
      {"rule 80 away, nothing between",
       {{50, 700, 50, 10, "Master"}},
       {{180, 699, 380, 699}},
       {},
       {"q1|Master|text||p1|180 699.8 380 712"}},
      {"rule 250 away, nothing between",
       {{50, 700, 50, 10, "Master"}},
       {{350, 698, 545, 698}},
       {},
       {"q1|Master|text||p1|350 698.8 545 711"}},
      {"far rule past a vertical line",
       {{50, 700, 50, 10, "Master"}},
       {{200, 690, 200, 715}, {350, 698, 545, 698}}},
      {"far rule past a short rule",
       {{50, 700, 50, 10, "Master"}},
       {{150, 699, 170, 699}, {350, 698, 545, 698}}},
      {"far rule past a frame's edge",
       {{50, 700, 50, 10, "Master"}},
       {{350, 698, 545, 698}},
       {{200, 600, 100, 200}}},
      {"far rule past a number of another line",
       {{50, 700, 50, 10, "Master"}, {200, 701.6, 10, 4, "12"}},
       {{350, 698, 545, 698}}},
      {"far rule inside a frame of the page",
       {{50, 700, 50, 10, "Master"}},
       {{350, 698, 545, 698}},
       {{20, 20, 555, 800}},
       {"q1|Master|text||p1|350 698.8 545 711"}},
      {"far box, nothing between",
       {{50, 700, 50, 10, "Flag"}},
       {},
       {{300, 695, 200, 20}},
       {"q1|Flag|text||p1|302 696 498 714"}},
      {"rule past another run",
       {{50, 700, 50, 10, "Master"}, {115, 700, 5, 10, "/"}},
       {{160, 699, 360, 699}}},
      {"box to the right",
       {{50, 700, 50, 10, "Flag"}},
       {},
       {{105, 695, 100, 20}},
       {"q1|Flag|text||p1|107 696 203 714"}},
      {"box too high", {{50, 700, 50, 10, "Flag"}}, {}, {{105, 680, 100, 80}}},
      {"caption box",
       {{45, 650, 40, 10, "Remarks"}},
       {},
       {{40, 600, 300, 60}},
       {"q1|Remarks|text||p1|43 602 337 648"}},
      {"caption box before a rule far along its line",
       {{45, 650, 40, 10, "Remarks"}},
       {{250, 649, 330, 649}},
       {{40, 600, 300, 60}},
       {"q1|Remarks|text||p1|43 602 337 648"}},
      {"box near before a rule far",
       {{50, 700, 50, 10, "Flag"}},
       {{400, 699, 500, 699}},
       {{300, 695, 90, 20}, {105, 695, 100, 20}},
       {"q1|Flag|text||p1|107 696 203 714"}},
      {"caption 20 points inside the box",
       {{60, 650, 40, 10, "Remarks"}},
       {},
       {{40, 600, 300, 60}}},
      {"caption box already written in",
       {{45, 650, 40, 10, "Remarks"}, {60, 620, 30, 10, "none"}},
       {},
       {{40, 600, 300, 60}}},
      {"check row with caption",
       {{50, 700, 90, 10, "Cargo hold cleaned"},
        {163, 700, 15, 10, "Yes"},
        {213, 700, 12, 10, "No"},
        {263, 700, 18, 10, "N/A"}},
       {},
       {{250, 698, 10, 10}, {150, 698, 10, 10}, {200, 698.5, 10, 10}},
       {"q1|Cargo hold cleaned|choice|Yes,No,N/A|p1|150 698 260 708|box|150 698 160 708|200 "
        "698.5 210 708.5|250 698 260 708"}},
      {"single box",
       {{63, 602, 70, 10, "Garbage landed"}},
       {},
       {{50, 600, 10, 10}},
       {"q1|Garbage landed|check|Garbage landed|p1|50 600 60 610|box|50 600 60 610"}},
      {"row without caption or words", {}, {}, {{50, 600, 10, 10}, {80, 600, 10, 10}}},
      {"boxes of two rows",
       {{65, 602, 30, 10, "Oil"}, {65, 572, 30, 10, "Water"}},
       {},
       {{50, 600, 10, 10}, {50, 570, 12, 12}, {150, 570, 10, 10}},
       {"q1|Oil|check|Oil|p1|50 600 60 610|box|50 600 60 610",
        "q2|Water|choice|Water,|p1|50 570 160 582|box|50 570 62 582|150 570 160 580"}},
  };
  for (const Case& c : cases) {
    PdfDoc doc;
    doc.pages.resize(1);
    doc.pages[0].Items = c.items;
    doc.pages[0].Lines = c.rules;
    doc.pages[0].Rects = c.rects;
    flatSpecs(doc);
    std::vector<std::string> got;
    for (const FieldSpec& s : doc.fspecs) got.push_back(show(doc, s));
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(doc.anchors.size(), doc.fspecs.size()) << c.name;
  }
}

// A value written on a flat form starts past its label's colon, as pdftotext places the words:
// after a dot leader (narrower than the label's letters), and on a rule that starts under the
// label's end.
TEST(FlatSpecs, ValuesClearTheLabel) {
  const struct {
    std::string content, label;
  } cases[] = {
      {"BT /F1 10 Tf 50 700 Td (IMO number: ....................) Tj ET", "number:"},
      {"BT /F1 10 Tf 50 700 Td (Call sign:) Tj ET 88 699 m 300 699 l S", "sign:"},
  };
  TestDir dir("flatclear");
  const std::string path = (dir / "out.pdf").string();
  const Regex word(
      R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto doc = openPDF(makePDF({.contents = {c.content}}));
    ASSERT_TRUE(doc) << doc.error().detail;
    ASSERT_EQ(doc->fspecs.size(), 1u);
    Field v;
    v.value = "9472153";
    v.conf = "green";
    auto out = doc->write({{doc->fspecs[0].id, v}}, {}, "");
    ASSERT_TRUE(out) << out.error().detail;
    ASSERT_TRUE(writeSync(path, *out));
    auto boxes = runOutput({"pdftotext", "-bbox", path, "-"}, 1 << 16);
    ASSERT_TRUE(boxes) << boxes.error().detail;
    double labelEnd = -1, valueStart = -1;
    for (const Match& m : word.findAll(*boxes)) {
      if (m[3] == c.label) labelEnd = std::stod(std::string(m[2]));
      if (m[3] == "9472153") valueStart = std::stod(std::string(m[1]));
    }
    ASSERT_GT(labelEnd, 0) << *boxes;
    ASSERT_GT(valueStart, 0) << *boxes;
    EXPECT_GT(valueStart, labelEnd) << *boxes;
  }
}

TEST(FlatSpecs, IdsAsFoundOrderAsRead) {
  PdfDoc doc;
  doc.pages.resize(2);
  doc.pages[0].Items = {{50, 700, 60, 10, "Name ____"},
                        {50, 650, 600, 10, std::string(95, 'a') + " ____"},
                        {50, 600, 60, 10, "Rank ____"},
                        {63, 782, 70, 10, "Garbage landed"}};
  doc.pages[0].Rects = {{50, 780, 10, 10}};
  doc.pages[1].Items = {{50, 800, 60, 10, "Port ____"}};
  flatSpecs(doc);
  std::vector<std::string> got;
  for (const FieldSpec& s : doc.fspecs)
    got.push_back(fmt::format("{}:{}:{}:{}", s.id, s.label, s.order, s.where));
  EXPECT_EQ(got, (std::vector<std::string>{"q3:Garbage landed:0:1", "q1:Name:1:1", "q2:Rank:2:1",
                                           "q4:Port:3:2"}));
}

TEST(FlatSpecs, DemoBallastForm) {
  auto bytes = readFile(std::string(BRINMAR_SOURCE_DIR) +
                        "/brinmar-docs/demo/demoforms/10_ballast_water_report.pdf");
  ASSERT_TRUE(bytes);
  auto doc = openPDF(*bytes);
  ASSERT_TRUE(doc) << doc.error().detail;
  ASSERT_TRUE(doc->flat);
  // The rules begin at x 300, up to 250 points after the labels, with nothing between.
  std::vector<std::string> got;
  for (const FieldSpec& s : doc->fspecs) got.push_back(s.id + ":" + s.label);
  EXPECT_EQ(got,
            (std::vector<std::string>{
                "q1:Vessel name", "q2:IMO number", "q3:Flag", "q4:Arrival port", "q5:Arrival date",
                "q6:Total ballast water capacity (m3)", "q7:Total number of tanks on board",
                "q8:Total ballast water on board (m3)", "q9:Number of tanks in ballast",
                "q10:Was ballast water exchange conducted? (Yes/No)", "q11:Method",
                "q12:Ballast water management system", "q13:Ballast water management plan on board",
                "q14:Ballast water to be discharged (m3)", "q15:Source of ballast water",
                "q16:Responsible officer's name and title"}));
  for (const FieldSpec& s : doc->fspecs) EXPECT_EQ(s.rect[0], 300) << s.label;
}

// Two-column flat forms of outside writers (testdata/make_texts.sh): each label's blank as
// the place's left and right ends; the labels' positions are those pdftotext -bbox gives.
TEST(FlatSpecs, TwoColumnFormsOfOutsideWriters) {
  struct Case {
    std::string file;
    std::vector<std::string> want;  // label|x1 x2
  };
  const Case cases[] = {
      // pdfLaTeX: labels at x 133.8 in a 7 cm box, 0.5 pt rules and grey boxes from x 332.2.
      {"form2col_tex.pdf",
       {"Vessel name|332 502", "IMO number|332 502", "Flag|332 502", "Arrival port|334 495",
        "Total ballast water capacity (m3)|334 495", "Name|166 251"}},
      // LibreOffice: labels at x 56.8, drawn lines from the 9 cm tab stop to 16 cm.
      {"form2col_lo.pdf",
       {"Vessel name|312 510", "IMO number|312 510", "Flag|312 510",
        "Total number of tanks on board|312 510"}},
  };
  for (const Case& c : cases) {
    auto bytes = readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/" + c.file);
    ASSERT_TRUE(bytes) << c.file;
    auto doc = openPDF(*bytes);
    ASSERT_TRUE(doc) << doc.error().detail;
    ASSERT_TRUE(doc->flat) << c.file;
    std::vector<std::string> got;
    for (const FieldSpec& s : doc->fspecs)
      got.push_back(fmt::format("{}|{:.0f} {:.0f}", s.label, s.rect[0], s.rect[2]));
    EXPECT_EQ(got, c.want) << c.file;
  }
}

}  // namespace
}  // namespace brinmar::docs
