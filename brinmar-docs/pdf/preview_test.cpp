/*
 * Compares the preview's HTML character by character with a written-out string, first for a
 * document without pages, then for a hand-filled one whose places cover text, choices and
 * checkboxes. The last test takes another path: it builds a PDF in memory, opens it, and uses the
 * result through the Layout interface. There the written bytes are opened again to see that the
 * value reached the page.
 */
#include <gtest/gtest.h>

#include "fill/table.h"
#include "pdf/open.h"
#include "pdf/testpdf.h"

namespace brinmar::docs {
namespace {

FieldSpec place(std::string id, int page, std::vector<double> rect, std::string kind = "text",
                std::vector<std::string> opts = {}) {
  return FieldSpec{.id = std::move(id),
                   .label = "x",
                   .kind = std::move(kind),
                   .opts = std::move(opts),
                   .page = page,
                   .rect = std::move(rect)};
}

Field value(std::string v, std::string conf = "green") {
  Field f;
  f.value = std::move(v);
  f.conf = std::move(conf);
  return f;
}

TEST(PdfPreview, NoPages) {
  EXPECT_EQ(PdfDoc().preview({}, {}, "en"), R"(<div class="pdfprev" data-pages="0"></div>)");
}

TEST(PdfPreview, PlacesOverPages) {
  PdfDoc doc;
  // The first page keeps its default geometry, which the expected text shows as 595 by 842; the
  // second gets a shifted origin, so that the subtraction of X0 and Y0 is tested.
  doc.pages.resize(2);
  doc.pages[1] = pPageInfo{.W = 600, .H = 800, .X0 = 10, .Y0 = 20};
  const std::vector<std::string> row = {"Yes", "No", "N/A"};
  doc.fspecs = {
      place("q1", 1, {100, 700, 200, 710}),
      place("q2", 1, {100, 600, 200, 620}),
      place("q3", 1, {150, 500, 260, 510}, "choice", row),
      place("q4", 1, {150, 500, 260, 510}, "choice", row),
      place("q5", 1, {50, 400, 60, 410}, "check", {"", "On"}),
      place("q6", 1, {50, 400, 60, 410}, "check", {"On"}),
      place("q7", 2, {110, 720, 210, 740}),
      place("q8", 1, {}),
  };
  // Both places share the same three boxes, but only q3 has a value, so q3 shows its cross in the
  // second box and q4 an empty span over the full rectangle.
  for (const char* id : {"q3", "q4"})
    doc.anchors[id] =
        pAnchor{.Page = 1,
                .Rect = {150, 500, 260, 510},
                .Mode = "box",
                .Boxes = {{150, 500, 160, 510}, {200, 500, 210, 510}, {250, 500, 260, 510}},
                .Opts = row};
  // q2 and q4 are left out to get the red, empty look; q8 has a value but no rectangle, so it must
  // leave no trace in the output.
  const std::map<std::string, Field> values = {
      {"q1", value("<b>\"Aurora\" & 'Co'</b>")},
      {"q3", value("no", "yellow")},
      {"q5", value("on")},
      {"q6", value("no")},
      {"q7", value("x")},
      {"q8", value("unplaced")},
  };
  // For q1, left is 100/595 = 16.807%, top is (842 - 710)/842 = 15.677%, and the font size 0.72 *
  // 10 = 7.2 over 842 gives 0.86.
  const std::string want =
      R"(<div class="pdfprev" data-pages="2">)"
      R"(<div class="pp" data-page="1" style="aspect-ratio:595.00/842.00"><canvas></canvas><div class="pov">)"
      R"(<span class="fv c-green" data-fid="q1" style="left:16.807%;top:15.677%;width:16.807%;height:1.188%;--fs:0.86">&lt;b&gt;&#34;Aurora&#34; &amp; &#39;Co&#39;&lt;/b&gt;</span>)"
      R"(<span class="fv c-red fv-empty" data-fid="q2" style="left:16.807%;top:26.366%;width:16.807%;height:2.375%;--fs:1.19"></span>)"
      R"(<span class="fv c-yellow fchk" data-fid="q3" style="left:33.613%;top:39.430%;width:1.681%;height:1.188%;--fs:0.86">✕</span>)"
      R"(<span class="fv c-red fv-empty fchk" data-fid="q4" style="left:25.210%;top:39.430%;width:18.487%;height:1.188%;--fs:0.86"></span>)"
      R"(<span class="fv c-green fchk" data-fid="q5" style="left:8.403%;top:51.306%;width:1.681%;height:1.188%;--fs:0.86">✕</span>)"
      R"(<span class="fv c-green fchk" data-fid="q6" style="left:8.403%;top:51.306%;width:1.681%;height:1.188%;--fs:0.86"></span>)"
      R"(</div></div>)"
      R"(<div class="pp" data-page="2" style="aspect-ratio:600.00/800.00"><canvas></canvas><div class="pov">)"
      R"(<span class="fv c-green" data-fid="q7" style="left:16.667%;top:10.000%;width:16.667%;height:2.500%;--fs:1.25">x</span>)"
      R"(</div></div></div>)";
  EXPECT_EQ(doc.preview(values, {}, "en"), want);
}

TEST(PdfLayout, AnOpenedFormAsLayout) {
  auto doc = openPDF(makePDF({.contents = {"BT /F1 18 Tf 50 800 Td (Crew declaration) Tj ET "
                                           "BT /F1 10 Tf 50 700 Td (Name of ship ______) Tj ET"}}));
  ASSERT_TRUE(doc) << doc.error().detail;
  doc->notDoc = true;
  const Layout& l = *doc;
  EXPECT_EQ(l.title(), "Crew declaration");
  EXPECT_TRUE(l.dateSamples().empty());
  const SpecLists specs = l.specs();
  ASSERT_EQ(specs.fields.size(), 1u);
  EXPECT_EQ(specs.fields[0].label, "Name of ship");
  EXPECT_TRUE(specs.tables.empty());
  EXPECT_TRUE(dynamic_cast<const NotFormLayout&>(l).notForm());
  // With the confidence "skip" the value is not written, and the result must equal the input byte
  // for byte.
  auto same = l.write({{"q1", value("Aurora", "skip")}}, {}, "");
  ASSERT_TRUE(same) << same.error().detail;
  EXPECT_EQ(*same, doc->raw);
  auto written = l.write({{"q1", value("Aurora")}}, {}, "");
  ASSERT_TRUE(written) << written.error().detail;
  auto again = openPDF(*written);
  ASSERT_TRUE(again) << again.error().detail;
  bool drawn = false;
  // The match is on a whole text item, so the value must come back as one piece.
  for (const pText& t : again->pages[0].Items) drawn = drawn || t.S == "Aurora";
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace brinmar::docs
