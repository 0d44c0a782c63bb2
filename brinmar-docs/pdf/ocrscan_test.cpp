#include "pdf/ocrscan.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/ocr.h"
#include "fill/table.h"
#include "pdf/testpdf.h"
#include "platform/files.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr double kPW = 595, kPH = 842;

// The words of a line of text at (x, y), 6 pt a character, 4 pt between words.
void line(std::vector<ocrWord>& out, std::string_view text, double x, double y, double h = 10) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      const std::string w(text.substr(start, end - start));
      const double width = 6.0 * double(brinmar::runeCount(w));
      out.push_back({.T = w, .X = x, .Y = y, .W = width, .H = h, .Conf = 90});
      x += width + 4;
    }
    start = end + 1;
  }
}
ocrWord box(double x, double y) {
  return {.X = x, .Y = y, .W = 10, .H = 10, .Conf = 100, .Box = true};
}
ocrWord hRule(double x, double y, double w) {
  return {.X = x, .Y = y, .W = w, .H = 1, .Rule = 'h'};
}
ocrWord vRule(double x, double y, double h) {
  return {.X = x, .Y = y, .W = 1, .H = h, .Rule = 'v'};
}

const ocrKeepFn kNever = [](std::string_view) { return false; };
const ocrKeepFn kAlways = [](std::string_view) { return true; };

// Lines of running text, 14 pt apart from `y`, `words` words each.
void prose(std::vector<ocrWord>& out, int lines, int words, double y) {
  std::string text;
  for (int i = 0; i < words; ++i) text += i ? " word" : "word";
  for (int i = 0; i < lines; ++i) line(out, text, 50, y + 14 * i);
}

TEST(OcrDetect, ProseAndTheScoreRule) {
  std::vector<ocrWord> letter;
  prose(letter, 12, 7, 100);
  ocrPageFind f = ocrDetect(letter, kAlways, kPW, kPH);
  EXPECT_TRUE(f.areas.empty());
  EXPECT_EQ(f.proseLines, 12);
  EXPECT_TRUE(f.prose);
  std::vector<ocrWord> eleven;
  prose(eleven, 11, 7, 100);
  EXPECT_FALSE(ocrDetect(eleven, kAlways, kPW, kPH).prose);

  // One strong place scores 1: prose needs 40 words.
  for (const int lines : {4, 5}) {
    std::vector<ocrWord> w;
    line(w, "Port of registry:", 50, 60);
    prose(w, lines, 8, 300);
    f = ocrDetect(w, kNever, kPW, kPH);
    ASSERT_EQ(f.areas.size(), 1u) << lines;
    EXPECT_EQ(f.proseWords, lines * 8);
    EXPECT_EQ(f.prose, lines == 5) << lines;
  }
}

TEST(OcrDetect, PlacesBesideAndUnderLabels) {
  std::vector<ocrWord> w;
  line(w, "Port of registry:", 50, 100);
  ocrPageFind f = ocrDetect(w, kNever, kPW, kPH);
  ASSERT_EQ(f.areas.size(), 1u);
  const ocrArea& a = f.areas[0];
  EXPECT_EQ(a.Label, "Port of registry");
  EXPECT_EQ(a.Kind, "text");
  EXPECT_EQ(a.How, "text");
  EXPECT_TRUE(a.Strong);
  EXPECT_DOUBLE_EQ(a.R[0], 50 + 24 + 4 + 12 + 4 + 54 + 6);  // 0.6 × the row height after it
  EXPECT_DOUBLE_EQ(a.R[2], kPW - 18);
  EXPECT_DOUBLE_EQ(a.R[1], 97.5);
  EXPECT_DOUBLE_EQ(a.R[3], 112.5);

  w.push_back(vRule(400, 90, 30));  // a rule crossing the row ends the place before it
  f = ocrDetect(w, kNever, kPW, kPH);
  ASSERT_EQ(f.areas.size(), 1u);
  EXPECT_DOUBLE_EQ(f.areas[0].R[2], 398);

  // Without a colon only a label the keep function takes; no room to the right puts the place
  // under the label.
  std::vector<ocrWord> m;
  line(m, "Name of master", 50, 100);
  line(m, "Flag", 280, 100);
  EXPECT_TRUE(ocrDetect(m, kNever, kPW, kPH).areas.empty());
  f = ocrDetect(m, kAlways, kPW, kPH);
  ASSERT_EQ(f.areas.size(), 2u);
  EXPECT_EQ(f.areas[0].Label, "Name of master");
  EXPECT_EQ(f.areas[0].How, "text");
  EXPECT_FALSE(f.areas[0].Strong);
  line(m, "Remarks", 50, 200);
  line(m, "Signature", 50, 240);
  f = ocrDetect(m, kAlways, kPW, kPH);
  ASSERT_EQ(f.areas.size(), 4u);
  EXPECT_EQ(f.areas[2].Label, "Remarks");
  EXPECT_EQ(f.areas[2].How, "text");  // the whole width is free

  // A printed blank after a label.
  std::vector<ocrWord> b;
  line(b, "Date:", 50, 100);
  line(b, "__________", 90, 100);
  f = ocrDetect(b, kNever, kPW, kPH);
  ASSERT_EQ(f.areas.size(), 1u);
  EXPECT_EQ(f.areas[0].How, "fill");
  EXPECT_EQ(f.areas[0].R, (ocrRect{90, 98, 150, 110}));
}

TEST(OcrDetect, CellUnderALabel) {
  std::vector<ocrWord> w;
  line(w, "Description of cargo:", 50, 100);
  line(w, "Consignee:", 190, 100);
  line(w, "Marks", 300, 160);
  const ocrPageFind f = ocrDetect(w, kNever, kPW, kPH);
  ASSERT_GE(f.areas.size(), 1u);
  EXPECT_EQ(f.areas[0].How, "cell");
  EXPECT_DOUBLE_EQ(f.areas[0].R[1], 111);
  EXPECT_DOUBLE_EQ(f.areas[0].R[3], 110 + 25);  // 2.5 row heights
  EXPECT_DOUBLE_EQ(f.areas[0].R[2], 172);       // 120 pt, or the label's width
}

TEST(OcrDetect, CheckBoxRows) {
  std::vector<ocrWord> w;
  line(w, "Condition", 50, 100);
  w.push_back(box(120, 100));
  line(w, "Loaded", 135, 100);
  w.push_back(box(190, 100));
  line(w, "Ballast", 205, 100);
  line(w, "Dangerous goods", 50, 160);
  w.push_back(box(160, 160));
  const ocrPageFind f = ocrDetect(w, kNever, kPW, kPH);
  ASSERT_EQ(f.areas.size(), 2u);
  EXPECT_EQ(f.areas[0].Kind, "choice");
  EXPECT_EQ(f.areas[0].Opts, (std::vector<std::string>{"Loaded", "Ballast"}));
  ASSERT_EQ(f.areas[0].Boxes.size(), 2u);
  EXPECT_EQ(f.areas[0].Boxes[1], (ocrRect{190, 100, 200, 110}));
  EXPECT_EQ(f.areas[0].R, (ocrRect{120, 100, 200, 110}));
  EXPECT_EQ(f.areas[1].Kind, "check");
  EXPECT_EQ(f.areas[1].Label, "Dangerous goods");
  EXPECT_EQ(f.areas[1].Opts, std::vector<std::string>{""});
}

TEST(OcrDetect, RowsAlreadyFilledIn) {
  for (const bool digit : {true, false}) {
    std::vector<ocrWord> w;
    line(w, "Ship name", 50, 100);
    line(w, "Aurora", 150, 100);
    line(w, "Call sign", 50, 130);
    line(w, digit ? "9HA1234" : "Nine", 150, 130);
    line(w, "Flag", 50, 160);
    line(w, "Malta", 150, 160);
    const ocrPageFind f = ocrDetect(w, kAlways, kPW, kPH);
    EXPECT_EQ(f.areas.empty(), digit) << f.areas.size();
  }
  std::vector<ocrWord> one;
  line(one, "Master:", 50, 100);
  line(one, "J. Smith", 110, 100);
  EXPECT_TRUE(ocrDetect(one, kAlways, kPW, kPH).areas.empty());
}

TEST(OcrDetect, CrewTableUnderItsHeader) {
  std::vector<ocrWord> w;
  line(w, "Name", 50, 200);
  line(w, "Rank", 150, 200);
  line(w, "Nationality", 250, 200);
  std::vector<ocrWord> ruled = w;
  for (int i = 0; i < 8; ++i) ruled.push_back(hRule(46, 220 + 18 * i, 380));
  ocrPageFind f = ocrDetect(ruled, kNever, kPW, kPH);
  ASSERT_EQ(f.tables.size(), 1u);
  const ocrTableGeo& t = f.tables[0];
  EXPECT_EQ(t.Kind, "crew");
  EXPECT_EQ(t.Headers, (std::vector<std::string>{"Name", "Rank", "Nationality"}));
  EXPECT_EQ(t.Rows, 7);
  EXPECT_DOUBLE_EQ(t.Pitch, 18);
  EXPECT_DOUBLE_EQ(t.Top, 220.5);
  EXPECT_EQ(t.RowY.size(), 8u);
  ASSERT_EQ(t.Cols.size(), 3u);
  EXPECT_DOUBLE_EQ(t.Cols[0][0], 46);
  EXPECT_DOUBLE_EQ(t.Cols[0][1], 146);  // the next header's left edge
  EXPECT_DOUBLE_EQ(t.Cols[2][1], 316 + 120);
  EXPECT_TRUE(f.areas.empty());

  f = ocrDetect(w, kNever, kPW, kPH);  // no rules: rows at 2.1 line heights, at most 30
  ASSERT_EQ(f.tables.size(), 1u);
  EXPECT_DOUBLE_EQ(f.tables[0].Pitch, 21);
  EXPECT_EQ(f.tables[0].Rows, 30);
  EXPECT_TRUE(f.tables[0].RowY.empty());
  line(w, "Port of departure:", 50, 200 + 11 + 5 * 21);  // the table ends at a label
  f = ocrDetect(w, kNever, kPW, kPH);
  ASSERT_EQ(f.tables.size(), 1u);
  EXPECT_EQ(f.tables[0].Rows, 5);
}

TEST(OcrDetect, TableColumnsFromHeaderEdgesAndRules) {
  // A crew list whose columns are No. 45-75, Name 75-225, Rank 225-345, Nationality 345-460.
  struct Case {
    std::string_view name;
    std::vector<double> headerX;  // No., Name, Rank, Nationality
    bool ruled;
    std::vector<std::array<double, 2>> want;
  };
  const Case cases[] = {
      // Left-aligned headers: each column starts at its header; the midpoints between headers
      // would put the ranks under Name and the nationalities under Rank.
      {"left", {48, 80, 228, 348}, false, {{44, 76}, {76, 224}, {224, 344}, {344, 534}}},
      // Centred headers: a value still starts under its header, inside its column.
      {"centred", {51, 138, 273, 370}, false, {{47, 134}, {134, 269}, {269, 366}, {366, 556}}},
      // Printed vertical rules give the columns as printed.
      {"ruled", {51, 138, 273, 370}, true, {{45, 75}, {75, 225}, {225, 345}, {345, 460}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ocrWord> w;
    const char* heads[] = {"No.", "Name", "Rank", "Nationality"};
    for (size_t i = 0; i < 4; ++i) line(w, heads[i], c.headerX[i], 200);
    for (int i = 0; i < 8; ++i) w.push_back(hRule(45, 215 + 18 * i, 490));
    if (c.ruled)
      for (double x : {45.0, 75.0, 225.0, 345.0, 460.0}) w.push_back(vRule(x - 0.5, 195, 150));
    const ocrPageFind f = ocrDetect(w, kNever, kPW, kPH);
    ASSERT_EQ(f.tables.size(), 1u);
    EXPECT_EQ(f.tables[0].Cols, c.want);
    EXPECT_EQ(f.tables[0].Rows, 7);
  }
}

TEST(OcrDetect, AHeadingOverATableIsNoLabel) {
  std::vector<ocrWord> w;
  line(w, "2. CREW LIST", 50, 170);
  line(w, "Name", 50, 200);
  line(w, "Rank", 150, 200);
  line(w, "Nationality", 250, 200);
  line(w, "Remarks:", 50, 420);
  ocrPageFind f = ocrDetect(w, kAlways, kPW, kPH);
  ASSERT_EQ(f.tables.size(), 1u);
  ASSERT_EQ(f.areas.size(), 1u) << "the heading gets no value, the label below does";
  EXPECT_EQ(f.areas[0].Label, "Remarks");
  EXPECT_EQ(f.areas[0].Section, "CREW LIST") << "the heading still names the section";

  // A label with a colon above the header keeps its place.
  std::vector<ocrWord> m;
  line(m, "Port of arrival:", 50, 170);
  line(m, "Name", 50, 200);
  line(m, "Rank", 150, 200);
  line(m, "Nationality", 250, 200);
  f = ocrDetect(m, kNever, kPW, kPH);
  ASSERT_EQ(f.areas.size(), 1u);
  EXPECT_EQ(f.areas[0].Label, "Port of arrival");
}

TEST(OcrDetect, AValueSitsOnItsPrintedLine) {
  struct Case {
    std::string_view name;
    double ruleX, ruleY, ruleW;
    std::string_view how;
    double x1, x2;
  };
  // "Name of ship:" at 50..124 on a row of 100..110.
  const Case cases[] = {
      {"line on the baseline", 200, 111, 230, "fill", 200, 430},
      {"line a little below", 140, 115, 200, "fill", 140, 340},
      {"line under the label too", 40, 111, 400, "text", 130, kPW - 18},  // an underline
      {"line far below", 200, 124, 230, "text", 130, kPW - 18},
      {"short line", 200, 111, 20, "text", 130, kPW - 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ocrWord> w;
    line(w, "Name of ship:", 50, 100);
    w.push_back(hRule(c.ruleX, c.ruleY, c.ruleW));
    const ocrPageFind f = ocrDetect(w, kNever, kPW, kPH);
    ASSERT_EQ(f.areas.size(), 1u);
    EXPECT_EQ(f.areas[0].How, c.how);
    EXPECT_DOUBLE_EQ(f.areas[0].R[0], c.x1);
    EXPECT_DOUBLE_EQ(f.areas[0].R[2], c.x2);
    if (c.how == "fill") EXPECT_LT(f.areas[0].R[3], c.ruleY + 0.5) << "above the line";
  }
}

TEST(OcrDetect, RunnerRulesReplaceTheRecognisersLooseOnes) {
  // The recogniser boxes a line loosely (12 pt high: no rule at all); the runner's lines at
  // 290 dpi are exact, horizontal when wider than high.
  std::vector<ocrWord> words = {{.T = "Name", .X = 50, .Y = 100, .W = 24, .H = 10, .Conf = 90},
                                {.X = 43, .Y = 118, .W = 4, .H = 150, .Rule = 'v'}};
  const std::vector<ocrWord> got =
      withRules(words, {{181, 471, 1812, 3}, {174, 464, 3, 580}, {10, 10, 0, 5}}, 290);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].T, "Name");
  EXPECT_EQ(got[1].Rule, 'h');
  EXPECT_NEAR(got[1].X, 44.9, 0.1);
  EXPECT_NEAR(got[1].W, 449.9, 0.1);
  EXPECT_EQ(got[2].Rule, 'v');
  EXPECT_NEAR(got[2].H, 144, 0.1);
  EXPECT_EQ(withRules(words, {}, 290).size(), 2u);
}

TEST(OcrDetect, OverlapsSectionsAndTitle) {
  std::vector<ocrWord> w;
  line(w, "ARRIVAL REPORT", 150, 40, 20);
  line(w, "3. PORT DETAILS", 50, 100);
  line(w, "Agent:", 50, 140);
  line(w, "Port:", 50, 149);  // its place overlaps the one above by 40 %
  line(w, "Berth:", 50, 200);
  const ocrPageFind f = ocrDetect(w, kNever, kPW, kPH);
  EXPECT_EQ(f.title, "ARRIVAL REPORT");
  ASSERT_EQ(f.areas.size(), 2u);
  EXPECT_EQ(f.areas[0].Label, "Agent");
  EXPECT_EQ(f.areas[0].Section, "PORT DETAILS");
  EXPECT_EQ(f.areas[1].Label, "Berth");
  EXPECT_DOUBLE_EQ(overlapFrac({0, 0, 10, 10}, {0, 6, 10, 100}), 0.4);
  EXPECT_EQ(overlapFrac({0, 0, 10, 10}, {10, 0, 20, 10}), 0);
}

TEST(OcrDetect, LabelTests) {
  struct Case {
    std::string s;
    bool label;
  };
  for (const Case& c : std::vector<Case>{{"Flag", true},
                                         {"12/05/2025", false},
                                         {"x", false},
                                         {"", false},
                                         {"We thank you for your kind attention.", false},
                                         {"Number of the certificate of registry no.", true},
                                         {std::string(81, 'a'), false}})
    EXPECT_EQ(ocrLabelLike(c.s), c.label) << c.s;
  EXPECT_EQ(cleanOcrLabel("|Port of call:|"), "Port of call");
  EXPECT_TRUE(ocrKeep("Name of master"));
  EXPECT_FALSE(ocrKeep("Colour of the funnel"));
}

// A page record of words in points (72 dpi TSV).
OCRPage record(int page, const std::vector<ocrWord>& words, std::vector<double> tf = {}) {
  OCRPage p{.page = page, .w = kPW, .h = kPH, .dpi = 72, .tf = std::move(tf)};
  for (const ocrWord& w : words) {
    if (w.Box) {
      p.boxes.push_back({w.X, w.Y, w.W, w.H});
      continue;
    }
    p.tsv += fmt::format("5\t1\t1\t1\t1\t1\t{}\t{}\t{}\t{}\t{}\t{}\n", w.X, w.Y, w.W, w.H, 90, w.T);
  }
  return p;
}

PdfDoc twoPageScan() {
  auto doc = openPDF(
      makePDF({.contents = {"q 595 0 0 842 0 0 cm /Im Do Q", "q 595 0 0 842 0 0 cm /Im Do Q"}}));
  EXPECT_TRUE(doc) << doc.error().code;
  return std::move(*doc);
}

TEST(ScanLayout, PointsOfTheViewInPDFSpace) {
  pPageInfo pg{.W = 595, .H = 842, .X0 = 10, .Y0 = 20};
  EXPECT_EQ(viewToPDF({1, 0, 0, -1, 0, 842}, pg, 100, 42), (std::array<double, 2>{100, 800}));
  EXPECT_EQ(viewToPDF({}, pg, 100, 42), (std::array<double, 2>{110, 20 + 842 - 42}));
  EXPECT_EQ(viewToPDF({0, 0, 0, 0, 0, 0}, pg, 100, 42), (std::array<double, 2>{110, 820}));
  // A page turned a quarter: the view's x runs down the PDF's y.
  EXPECT_EQ(viewToPDF({0, 1, 1, 0, 0, 0}, pg, 100, 42), (std::array<double, 2>{42, 100}));
  EXPECT_EQ(rectToPDF({1, 0, 0, -1, 0, 842}, pg, 100, 42, 200, 62),
            (std::vector<double>{100, 780, 200, 800}));
}

TEST(ScanLayout, PlacesTablesAndIds) {
  std::vector<ocrWord> form;
  line(form, "Port of registry:", 50, 60);
  line(form, "Condition", 50, 100);
  form.push_back(box(120, 100));
  line(form, "Loaded", 135, 100);
  form.push_back(box(190, 100));
  line(form, "Ballast", 205, 100);
  line(form, "Name", 50, 200);
  line(form, "Rank", 150, 200);
  line(form, "Nationality", 250, 200);
  for (int i = 0; i < 11; ++i) form.push_back(hRule(46, 220 + 18 * i, 380));
  const std::vector<double> tf = {1, 0, 0, -1, 0, 842};
  auto lay = buildScanLayout(twoPageScan(),
                             {record(0, form, tf), record(3, form, tf), record(2, form, tf)},
                             kNever, false);
  ASSERT_EQ(lay->fspecs.size(), 2u);
  const FieldSpec& port = lay->fspecs[0];
  EXPECT_EQ(port.id, "o2_1");
  EXPECT_EQ(port.where, "2");
  EXPECT_EQ(port.page, 2);
  EXPECT_EQ(port.near, "text");
  EXPECT_EQ(port.order, 0);
  EXPECT_DOUBLE_EQ(port.rect[3], 842 - 57.5);
  const FieldSpec& cond = lay->fspecs[1];
  EXPECT_EQ(cond.id, "o2_2");
  EXPECT_EQ(cond.kind, "choice");
  const pAnchor& an = lay->anchors.at("o2_2");
  EXPECT_EQ(an.Mode, "box");
  ASSERT_EQ(an.Boxes.size(), 2u);
  EXPECT_EQ(an.Boxes[1], (pBox{190, 732, 200, 742}));
  EXPECT_EQ(an.Opts, (std::vector<std::string>{"Loaded", "Ballast"}));
  EXPECT_EQ(lay->anchors.at("o2_1").Mode, "text");
  ASSERT_EQ(lay->tspecs.size(), 1u);
  EXPECT_EQ(lay->tspecs[0].id, "ot2_1");
  EXPECT_EQ(lay->tspecs[0].rows, 10);
  EXPECT_EQ(lay->tspecs[0].order, 2);
  EXPECT_FALSE(lay->notForm());

  // A crew table of ten rows with three members: rows 1 to 3 only, green read as yellow.
  Table crew;
  crew.id = "ot2_1";
  crew.conf = "green";
  crew.data = {{"Ivanov", "Master", "RU"}, {"Petrov", "", "RU"}, {"Smith", "Cook", " "}};
  const scanLayout::Cells cells = lay->cellFields({{"ot2_1", crew}});
  EXPECT_EQ(cells.fields.size(), 7u);
  ASSERT_TRUE(cells.fields.contains("ot2_1_r3c2"));
  EXPECT_FALSE(cells.fields.contains("ot2_1_r2c2"));
  EXPECT_FALSE(cells.fields.contains("ot2_1_r3c3"));
  const Field& cook = cells.fields.at("ot2_1_r3c2");
  EXPECT_EQ(cook.value, "Cook");
  EXPECT_EQ(cook.conf, "yellow");
  EXPECT_EQ(cook.page, 2);
  // Row 3 runs from the rule at 256.5 to the one at 274.5, column 2 from 146 to 246.
  EXPECT_EQ(cells.anchors.at("ot2_1_r3c2").Rect, (pBox{148.5, 842 - 273, 243.5, 842 - 258}));
  EXPECT_TRUE(lay->cellFields({}).fields.empty());

  // Written over the scan: the place's value and the three members' cells on page 2.
  Field portValue;
  portValue.id = "o2_1";
  portValue.value = "Valletta";
  portValue.conf = "yellow";
  auto bytes = lay->write({{"o2_1", portValue}}, {{"ot2_1", crew}}, "");
  ASSERT_TRUE(bytes) << bytes.error().text();
  auto back = openPDF(*bytes);
  ASSERT_TRUE(back) << back.error().code;
  std::vector<std::string> drawn;
  for (const pText& t : back->pages[1].Items) drawn.push_back(t.S);
  EXPECT_EQ(drawn, (std::vector<std::string>{"Valletta", "Ivanov", "Master", "RU", "Petrov", "RU",
                                             "Smith", "Cook"}));
  EXPECT_TRUE(back->pages[0].Items.empty());
  const std::string html = lay->preview({{"o2_1", portValue}}, {{"ot2_1", crew}}, "en");
  EXPECT_NE(html.find("ot2_1_r3c2"), std::string::npos);
  EXPECT_EQ(html.find("ot2_1_r4c1"), std::string::npos);
}

TEST(ScanLayout, CoverLetterThenForm) {
  std::vector<ocrWord> letter;
  line(letter, "Dear Master", 50, 40, 20);
  line(letter, "Ref:", 50, 80);
  prose(letter, 12, 8, 120);
  std::vector<ocrWord> form;
  line(form, "Port of registry:", 50, 60);
  const std::vector<OCRPage> pages = {record(1, letter), record(2, form)};
  auto lay = buildScanLayout(twoPageScan(), pages, kNever, false);
  ASSERT_EQ(lay->fspecs.size(), 1u);
  EXPECT_EQ(lay->fspecs[0].id, "o2_1");
  EXPECT_EQ(lay->title(), "Dear Master");
  EXPECT_EQ(lay->docPages, 1);
  EXPECT_FALSE(lay->notForm());
  auto forced = buildScanLayout(twoPageScan(), pages, kNever, true);
  ASSERT_EQ(forced->fspecs.size(), 2u);
  EXPECT_EQ(forced->fspecs[0].id, "o1_1");
  EXPECT_EQ(forced->fspecs[0].label, "Ref");

  auto letters =
      buildScanLayout(twoPageScan(), {record(1, letter), record(2, letter)}, kNever, false);
  EXPECT_TRUE(letters->fspecs.empty());
  EXPECT_TRUE(letters->notForm());
}

TEST(ScanLayout, NotFormByProseWords) {
  // Five short lines that run on are prose words without a page of prose: 12, then 11.
  for (const int words : {12, 11}) {
    std::vector<ocrWord> w;
    line(w, words == 12 ? "word word word word" : "word word word", 50, 100);
    for (int i = 1; i <= 4; ++i) line(w, "word word", 50, 100.0 + 14 * i);
    auto lay = buildScanLayout(twoPageScan(), {record(1, w)}, kNever, false);
    EXPECT_EQ(lay->words, words);
    EXPECT_EQ(lay->docPages, 0);
    EXPECT_EQ(lay->notForm(), words == 12) << words;
  }
}

TEST(ScanLayout, AIPlacesFollowTheScans) {
  PdfDoc pd = twoPageScan();
  pd.addAIPlace(FieldSpec{.id = "ai1", .label = "Flag", .page = 1, .rect = {10, 10, 100, 30}});
  std::vector<ocrWord> form;
  line(form, "Port of registry:", 50, 60);
  auto lay = buildScanLayout(std::move(pd), {record(1, form)}, kNever, false);
  ASSERT_EQ(lay->fspecs.size(), 2u);
  EXPECT_EQ(lay->fspecs[0].id, "o1_1");
  EXPECT_EQ(lay->fspecs[1].id, "ai1");
  EXPECT_EQ(lay->anchors.at("ai1").Rect, (pBox{10, 10, 100, 30}));
}

// What Debian's tesseract reads from the fixture scans (testdata/ocr/make_ocr.sh), at 290 dpi.
OCRPage fixture(int page, std::string_view name) {
  auto tsv = brinmar::readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/ocr/" +
                               std::string(name) + ".tsv");
  EXPECT_TRUE(tsv) << name;
  return {.page = page,
          .w = 595,
          .h = 842,
          .dpi = 290,
          .tf = {1, 0, 0, -1, 0, 842},
          .tsv = tsv ? *tsv : ""};
}

TEST(ScanLayout, TheRecognisersReadingOfAFormAndALetter) {
  const OCRPage form = fixture(2, "form");
  const std::vector<ocrWord> words = parseTSV(form.tsv, 290);
  const ocrPageFind f = ocrDetect(words, ocrKeep, 595, 842);
  EXPECT_EQ(f.title, "PRE-ARRIVAL INFORMATION");
  EXPECT_FALSE(f.prose);
  std::vector<std::string> got;
  for (const ocrArea& a : f.areas)
    got.push_back(a.Label + "|" + a.Kind + "|" + a.How + "|" + a.Section);
  // A numbered heading is looked at like any label once it has set the section, unless it is
  // the heading of a table; "Ship's name:" is written on its printed line.
  EXPECT_EQ(got, (std::vector<std::string>{"1. SHIP PARTICULARS|text|text|SHIP PARTICULARS",
                                           "Ship's name|text|fill|SHIP PARTICULARS",
                                           "Port of registry|text|text|SHIP PARTICULARS",
                                           "IMO number|text|text|SHIP PARTICULARS",
                                           "Name of master|text|text|SHIP PARTICULARS",
                                           "Condition|choice|box|SHIP PARTICULARS"}));
  ASSERT_EQ(f.areas.size(), 6u);
  EXPECT_EQ(f.areas[5].Opts, (std::vector<std::string>{"Loaded", "Ballast"}));
  ASSERT_EQ(f.tables.size(), 1u);
  EXPECT_EQ(f.tables[0].Kind, "crew");
  EXPECT_EQ(f.tables[0].Headers, (std::vector<std::string>{"Name", "Rank", "Nationality"}));
  EXPECT_EQ(f.tables[0].Rows, 7);
  EXPECT_NEAR(f.tables[0].Pitch, 18, 0.3);

  const ocrPageFind l = ocrDetect(parseTSV(fixture(1, "letter").tsv, 290), ocrKeep, 595, 842);
  EXPECT_TRUE(l.prose);
  EXPECT_GE(l.proseLines, 12);

  // The letter in front of the form: only the form's places, the letter's prose counted.
  auto lay = buildScanLayout(twoPageScan(), {fixture(1, "letter"), form}, ocrKeep, false);
  ASSERT_EQ(lay->fspecs.size(), 6u);
  EXPECT_EQ(lay->fspecs[0].id, "o2_1");
  EXPECT_EQ(lay->tspecs.size(), 1u);
  EXPECT_EQ(lay->docPages, 1);
  EXPECT_FALSE(lay->notForm());
}

}  // namespace
}  // namespace brinmar::docs
