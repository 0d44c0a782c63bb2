/*
 * Checks the HTML of the Excel form preview by searching it for exact fragments. Most tests build
 * a workbook in memory through Book: sheets, cells, styles and anchors are set first, done()
 * indexes them, and preview() then renders the document. The last test opens a workbook file
 * instead, so that its styles pass through the reader. The expected pixel numbers rest on the
 * default sizes of a sheet, 64 px for a column and 20 px for a row.
 */
#include <gtest/gtest.h>

#include <string>

#include "fill/table.h"
#include "forms/testfixture.h"
#include "forms/xlsx.h"

namespace brinmar::docs {
namespace {

// A workbook made by hand; cells are set before done() indexes them.
struct Book {
  XlsxDoc d;

  // The extent is given by hand because put() does not widen it: a cell beyond maxR or maxC would
  // not be drawn. Each sheet has its own allocation, so the reference stays good when another
  // sheet is added.
  XSheet& sheet(std::string name, int maxR, int maxC) {
    auto& sh = d.sheets.emplace_back(std::make_unique<XSheet>());
    sh->Name = std::move(name);
    sh->maxR = maxR;
    sh->maxC = maxC;
    return *sh;
  }
  // Returns the stored cell so that a test can still set Num on it.
  static XCell& put(XSheet& sh, int r, int c, std::string text, int style = 0) {
    return sh.cells[r].put({.R = r, .C = c, .S = style, .Text = std::move(text)});
  }
  // Fills index 0 with a default style first, since put() uses style 0 when none is named; the
  // first style added here is therefore 1.
  int style(XStyle st) {
    if (d.styles.empty()) d.styles.emplace_back();
    d.styles.push_back(std::move(st));
    return int(d.styles.size()) - 1;
  }
  // Must run after the last merge and cell are set and before preview(), which finds both through
  // these indexes.
  void done() {
    for (auto& sh : d.sheets) {
      sh->indexMerges();
      sh->indexCells();
    }
  }
};

TEST(XlsxPreview, GridSizesMergesAndBorders) {
  Book b;
  XSheet& sh = b.sheet("Arrival", 3, 5);
  sh.colW[1] = 10;  // 75 px
  sh.hidC[3] = true;
  sh.rowH[2] = 30;  // 40 px
  // Rows 2 to 3 and columns 2 to 4, with the hidden column 3 inside.
  sh.merges.push_back({2, 2, 3, 4});
  const int thin = b.style({.BL = "thin", .BT = "thin"});
  // For the last cell of the merge, whose right and bottom lines the merged cell must take over.
  // "mediumDashDotDot" is not among the dashed names, so the plain solid line is expected.
  const int end = b.style({.BR = "mediumDashDotDot", .BB = "medium"});
  Book::put(sh, 2, 2, "Port", thin);
  Book::put(sh, 3, 4, "", end);
  Book::put(sh, 1, 5, "42", 0).Num = true;
  b.done();
  const std::string h = b.d.preview({}, {}, "");
  EXPECT_EQ(h.find("xs-name"), std::string::npos);
  // total 75 + 64 + 0 + 64 + 64
  EXPECT_NE(h.find("<div class=\"xsheet\" data-sheet=\"Arrival\"><div class=\"xs-wrap\" "
                   "style=\"width:267px\"><table class=\"xs\" style=\"width:267px\"><colgroup>"
                   "<col style=\"width:75px\"><col style=\"width:64px\"><col style=\"width:64px\">"
                   "<col style=\"width:64px\"></colgroup>"),
            std::string::npos)
      << h;
  // Row 3 has two cells, for columns 1 and 5, because the merge above covers the rest.
  EXPECT_NE(
      h.find("<tr style=\"height:40px\"><td></td><td colspan=\"3\" rowspan=\"2\" "
             "style=\"border-left:1px solid #555;border-right:1px solid #555;"
             "border-top:1px solid #555;border-bottom:2px solid #333\">Port</td><td></td></tr>"
             "<tr style=\"height:20px\"><td></td><td></td></tr>"),
      std::string::npos)
      << h;
  EXPECT_NE(h.find("<td style=\"text-align:right\">42</td>"), std::string::npos) << h;
  EXPECT_EQ(h.find('\n'), std::string::npos);
}

TEST(XlsxPreview, CellStyles) {
  // Each case is drawn as the style of a single cell. The whole opening tag is compared, so an
  // extra declaration or a changed order fails as well. 10 points give 10 * 4/3 * 0.92 = 12.3 px.
  // Two of the bad fills are exactly six characters long, so it is the digit check and not the
  // length that must drop them.
  const struct {
    XStyle st;
    bool num;
    std::string want;  // the td's style attribute, empty for none
  } cases[] = {
      {{.Size = 11}, false, ""},
      {{.Size = 10}, false, "font-size:12.3px"},
      {{.Color = "000000"}, false, ""},
      {{.Color = "FF0000", .Fill = "00ff00"}, false, "background:#00ff00;color:#FF0000"},
      {{.Color = "000000\"/><script>x</script>"}, false, ""},
      {{.Fill = "\"><img"}, false, ""},
      {{.Fill = "12345G"}, false, ""},
      {{.Bold = true, .Ital = true, .Under = true},
       false,
       "font-weight:700;font-style:italic;text-decoration:underline"},
      {{.HAlign = "left"}, true, ""},
      {{.HAlign = "centerContinuous", .VAlign = "center", .Wrap = true},
       false,
       "text-align:center;vertical-align:middle;white-space:pre-wrap"},
      {{.BL = "hair", .BR = "dashDot", .BT = "thick", .BB = "double"},
       false,
       "border-left:1px dotted #666;border-right:1px dashed #666;border-top:3px solid "
       "#222;border-bottom:3px solid #222"},
  };
  for (const auto& c : cases) {
    Book b;
    XSheet& sh = b.sheet("S", 1, 1);
    Book::put(sh, 1, 1, "x", b.style(c.st)).Num = c.num;
    b.done();
    const std::string h = b.d.preview({}, {}, "");
    const std::string td = c.want.empty() ? "<td>x</td>" : "<td style=\"" + c.want + "\">x</td>";
    EXPECT_NE(h.find(td), std::string::npos) << h;
    EXPECT_FALSE(holdsInjected(h)) << h;
  }
}

TEST(XlsxPreview, FieldLabelAndTableMarks) {
  Book b;
  XSheet& sh = b.sheet("Crew & <list>", 6, 4);
  // Has no rows and is not drawn, but it counts as visible, which is why the first sheet shows its
  // name.
  b.sheet("Empty", 0, 0);
  Book::put(sh, 1, 1, "Vessel");
  Book::put(sh, 1, 2, "");
  Book::put(sh, 1, 3, "Name ________ (caps)");
  Book::put(sh, 1, 4, "\u2610 Yes \u2610 No");
  Book::put(sh, 2, 1, "Sign");
  Book::put(sh, 2, 2, "Official use");
  Book::put(sh, 4, 1, "1");  // a printed row number stays
  b.d.anchors["v"] = {.Sheet = 0, .R = 1, .C = 2, .Mode = "cell", .LR = 1, .LC = 1};
  // Label and target are the same cell, so no label span is expected here, nor for the box below.
  b.d.anchors["n"] = {.Sheet = 0, .R = 1, .C = 3, .Mode = "inline", .LR = 1, .LC = 3};
  b.d.anchors["b"] = {.Sheet = 0, .R = 1, .C = 4, .Mode = "box", .LR = 1, .LC = 4};
  b.d.anchors["s"] = {.Sheet = 0, .R = 2, .C = 2, .Mode = "cell", .LR = 2, .LC = 1};
  // The form has rows 4 and 5 for this table and the data has three, so the third becomes an added
  // row after row 5.
  b.d.tanch["crew"] = {.Sheet = 0, .Head = 3, .Cols = {1, 2}, .First = 4, .Last = 5};
  b.done();
  std::map<std::string, Field> fields;
  fields["v"].value = "M/V <Polar>";
  fields["v"].conf = "green";
  fields["n"].value = "Smith";
  fields["n"].conf = "yellow";
  // Has no conf, so its class falls back to red.
  fields["b"].value = "Yes";
  fields["s"].conf = "skip";
  std::map<std::string, Table> tables;
  tables["crew"].data = {{"a1", "Ivanov"}, {"", ""}, {"c1", "Petrov"}};
  const std::string h = b.d.preview(fields, tables, "en");
  // The value "a1" must give way to the printed "1" in row 4, while "Ivanov" fills the blank cell
  // beside it.
  const char* want[] = {
      "<div class=\"xsheet\" data-sheet=\"Crew &amp; &lt;list&gt;\"><div class=\"xs-name\">Crew "
      "&amp; &lt;list&gt;</div>",
      "<td><span class=\"fl\" data-fid=\"v\">Vessel</span></td>"
      "<td><span class=\"fv c-green\" data-fid=\"v\">M/V &lt;Polar&gt;</span></td>"
      "<td>Name <span class=\"fv c-yellow\" data-fid=\"n\">Smith</span> (caps)</td>"
      "<td><span class=\"fv c-red\" data-fid=\"b\" data-box=\"1\">\u2612 Yes \u2610 No</span></td>",
      "<td><span class=\"fl\" data-fid=\"s\">Sign</span></td><td>Official use</td>",
      "<td>1</td><td><span class=\"tv\" data-tid=\"crew\">Ivanov</span></td>",
      "<tr class=\"added\" style=\"height:20px\"><td><span class=\"tv\" "
      "data-tid=\"crew\">c1</span></td><td><span class=\"tv\" data-tid=\"crew\">Petrov</span></td>"
      "<td></td><td></td></tr>",
  };
  for (const char* w : want) EXPECT_NE(h.find(w), std::string::npos) << w << "\n" << h;
  EXPECT_EQ(h.find("data-sheet=\"Empty\""), std::string::npos);
  // With neither value nor conf, the cell keeps a span that still carries the id, marked red and
  // empty.
  fields["v"].value.clear();
  fields["v"].conf.clear();
  EXPECT_NE(b.d.preview(fields, tables, "")
                .find("<span class=\"fv c-red fv-empty\" data-fid=\"v\"></span>"),
            std::string::npos);
}

TEST(XlsxPreview, Pictures) {
  Book b;
  XSheet& sh = b.sheet("S", 1, 3);
  // The first picture has its own size: left 2 + 64 = 66, top 1 + 20 = 21. The second is measured
  // to its far corner: 4 + 2 * 64 = 132 wide, 5 + 2 * 20 = 45 high. The third has neither a size
  // nor a far corner and is left out.
  sh.images = {
      {.FromR = 2, .FromC = 2, .FromRO = 1, .FromCO = 2, .W = 30, .H = 10, .Data = "data:a"},
      {.FromR = 1, .FromC = 1, .ToR = 3, .ToC = 3, .ToRO = 5, .ToCO = 4, .Data = "data:b"},
      {.FromR = 1, .FromC = 1, .Data = "data:none"},
  };
  b.done();
  const std::string h = b.d.preview({}, {}, "");
  EXPECT_NE(h.find("</table><img class=\"xs-img\" src=\"data:a\" "
                   "style=\"left:66px;top:21px;width:30px;height:10px\" alt=\"\">"
                   "<img class=\"xs-img\" src=\"data:b\" "
                   "style=\"left:0px;top:0px;width:132px;height:45px\" alt=\"\"></div></div>"),
            std::string::npos)
      << h;
  EXPECT_EQ(h.find("data:none"), std::string::npos);
  // A document without sheets gives an empty text, not an empty frame.
  XlsxDoc none;
  EXPECT_EQ(none.preview({}, {}, ""), "");
}

TEST(XlsxPreview, HostileColoursFromTheFileAreDropped) {
  auto book = openXLSX(fixture("hostile_colours.xlsx"));
  ASSERT_TRUE(book) << book.error().text();
  // The styles keep what the file says; six characters that are no hex digits included.
  EXPECT_NE((*book)->style(1).Color.find("<SCRIPT>"), std::string::npos);
  EXPECT_EQ((*book)->style(1).Fill, "\"><IMG");
  const std::string h = (*book)->preview({}, {}, "");
  // The cell has no style attribute at all, so both colours were dropped when drawing, not when
  // reading.
  EXPECT_NE(h.find("<td>x</td>"), std::string::npos) << h;
  EXPECT_FALSE(holdsInjected(h)) << h;
}

}  // namespace
}  // namespace brinmar::docs
