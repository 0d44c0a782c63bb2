/*
 * Builds small Word documents in memory from XML strings, opens them and compares the HTML that
 * preview returns with literal markup. The helpers nest: R makes a run, P a paragraph around runs,
 * row a table row with a paragraph in each cell, body the whole document, and open zips and parses
 * it. The preview depends on detection as well, because the parse makes the field specs, marks and
 * table anchors whose ids the tests pass back in the field and table maps. Expected strings such
 * as d0:0 or dy0:1 therefore fail when detection numbers its places differently, even if the
 * rendering is unchanged.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fill/table.h"
#include "forms/docx.h"
#include "forms/testzip.h"

namespace brinmar::docs {
namespace {

// Both arguments are pasted in as raw XML, so callers write entities themselves. The section
// properties follow the blocks as the last child of the body.
std::string body(std::string_view inner, std::string_view sect = "") {
  return fmt::format(
      R"(<w:document xmlns:w="w" xmlns:r="r" xmlns:wp="wp" xmlns:a="a"><w:body>{}{}</w:body></w:document>)",
      inner, sect);
}
// The text is not escaped here: the escaping case passes entities and gets a plain less-than sign
// and ampersand in the parsed text. The preserve attribute keeps blanks at the ends of a run,
// which matters where a text is split over runs.
std::string R(std::string_view t, std::string_view rpr = "") {
  return fmt::format(R"(<w:r><w:rPr>{}</w:rPr><w:t xml:space="preserve">{}</w:t></w:r>)", rpr, t);
}
std::string P(std::string_view runs, std::string_view ppr = "") {
  return fmt::format("<w:p><w:pPr>{}</w:pPr>{}</w:p>", ppr, runs);
}
// An empty string still yields a cell with a paragraph and a run, so it previews as the no-break
// space of an empty paragraph, not as a cell without content.
std::string row(std::initializer_list<std::string_view> cells) {
  std::string x = "<w:tr>";
  for (std::string_view c : cells) x += fmt::format("<w:tc>{}</w:tc>", P(R(c)));
  return x + "</w:tr>";
}

// Gives null when the document does not open. An ASSERT cannot be used in a function that returns
// a value, so each caller asserts the pointer before it goes on.
std::unique_ptr<DocxDoc> open(const std::string& inner, std::vector<TestPart> more = {},
                              std::string_view sect = "") {
  auto d = openDOCX(makeDocx(body(inner, sect), std::move(more)));
  // The streamed message is evaluated on failure alone, so error() is not called on a result that
  // holds a document.
  EXPECT_TRUE(d) << d.error().text();
  return d ? std::move(*d) : nullptr;
}

Field field(std::string value, std::string conf, std::string kind = "text") {
  Field f;
  f.value = std::move(value);
  f.conf = std::move(conf);
  f.kind = std::move(kind);
  return f;
}

// The fragment between the page division's opening and its close.
std::string inside(const std::string& html) {
  // The first closing bracket ends the division's own tag, and 6 is the length of its end tag.
  // With a one-letter content the page is 26 long and the bracket is at 18, so 26 - 18 - 1 - 6 = 1
  // character is returned.
  const size_t open = html.find('>');
  EXPECT_TRUE(html.starts_with(R"(<div class="dpage")")) << html;
  EXPECT_TRUE(html.ends_with("</div>")) << html;
  return html.substr(open + 1, html.size() - open - 1 - 6);
}

// Each case is one body fragment and the exact markup expected inside the page division, so a
// change in the order of style properties fails here too.
TEST(DocxPreview, ParagraphsRunsAndColours) {
  struct Case {
    std::string name, xml, want;
  };
  // Sizes in w:sz are half points: 28 is 14 points and shows as 17.2px, 24 is 12 points and shows
  // as 14.7px, in both cases on the paragraph and not on the run. Run styles come out as weight,
  // slant, underline, colour whatever the order in the XML. A paragraph becomes a heading when its
  // text is bold throughout and it stands outside a table; bold "x" followed by plain "y" is none.
  const Case cases[] = {
      {"empty paragraph", "<w:p/>", R"(<p class="dp">&nbsp;</p>)"},
      {"bold paragraph is a heading", P(R("Crew", "<w:b/>")),
       R"(<p class="dp dh"><span style="font-weight:700">Crew</span></p>)"},
      {"bold paragraph in a cell is not",
       "<w:tbl>" + fmt::format("<w:tr><w:tc>{}</w:tc></w:tr>", P(R("Crew", "<w:b/>"))) + "</w:tbl>",
       R"(<table class="dt"><tr><td><p class="dp"><span style="font-weight:700">Crew</span></p></td></tr></table>)"},
      {"switches off and automatic colour",
       P(R("x",
           R"(<w:b w:val="false"/><w:u w:val="none"/><w:i w:val="0"/><w:color w:val="auto"/>)")),
       R"(<p class="dp">x</p>)"},
      {"run formatting in order",
       P(R("x", R"(<w:color w:val="C00000"/><w:u/><w:i/><w:b/><w:sz w:val="28"/>)") + R("y")),
       R"(<p class="dp" style="font-size:17.2px"><span style="font-weight:700;font-style:italic;text-decoration:underline;color:#C00000">x</span>y</p>)"},
      {"black and short colours are dropped",
       P(R("a", R"(<w:color w:val="000000"/>)") + R("b", R"(<w:color w:val="12345"/>)")),
       R"(<p class="dp">ab</p>)"},
      {"hostile colour is dropped", P(R("x", R"(<w:color w:val="&quot;&gt;&lt;img"/><w:b/>)")),
       R"(<p class="dp dh"><span style="font-weight:700">x</span></p>)"},
      {"12 points and alignments",
       P(R("x", R"(<w:sz w:val="24"/>)"), R"(<w:jc w:val="center"/>)") +
           P(R("y"), R"(<w:jc w:val="both"/>)") + P(R("z"), R"(<w:jc w:val="end"/>)") +
           P(R("w"), R"(<w:jc w:val="distribute"/>)"),
       R"(<p class="dp" style="text-align:center;font-size:14.7px">x</p>)"
       R"(<p class="dp" style="text-align:justify">y</p><p class="dp" style="text-align:right">z</p>)"
       R"(<p class="dp">w</p>)"},
      {"tabs and breaks", P(R("a") + "<w:r><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>"),
       R"(<p class="dp">a<span class="tab"></span>b<br>c</p>)"},
      {"text is escaped", P(R("a &lt; b &amp; c's")),
       R"(<p class="dp">a &lt; b &amp; c&#39;s</p>)"},
      {"hostile shade is dropped, a good one kept",
       R"(<w:tbl><w:tr><w:tc><w:tcPr><w:shd w:fill="&quot;&gt;&lt;img"/></w:tcPr><w:p/></w:tc>)"
       R"(<w:tc><w:tcPr><w:shd w:fill="D9D9D9"/><w:gridSpan w:val="2"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>)",
       R"(<table class="dt"><tr><td><p class="dp">&nbsp;</p></td><td colspan="2" style="background:#D9D9D9"><p class="dp">&nbsp;</p></td></tr></table>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(c.xml);
    ASSERT_TRUE(d);
    const std::string html = d->preview({}, {}, "en");
    EXPECT_EQ(inside(html), c.want);
    // Two cases carry a quote, a bracket and the start of an image tag inside an attribute value.
    // No case here has a picture, so an image tag in the result means that such a value got out of
    // its attribute.
    EXPECT_EQ(html.find("<img"), std::string::npos);
  }
}

// The same text stands in the header and in the body, so the test can tell which of the two is
// drawn with its field.
TEST(DocxPreview, PageWidthAndHeaderWithoutMarks) {
  const std::string hdr = R"(<w:hdr xmlns:w="w">)" + P(R("Port: ______")) + "</w:hdr>";
  auto d = open(P(R("Port: ______")),
                {{"word/_rels/document.xml.rels",
                  R"(<Relationships><Relationship Id="h1" Target="header1.xml"/></Relationships>)"},
                 {"word/header1.xml", hdr}},
                R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/></w:sectPr>)");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->header.size(), 1u);
  // One spec for two equal paragraphs: the header's blank makes no field of its own.
  ASSERT_EQ(d->fspecs.size(), 1u);
  const std::string id = d->fspecs[0].id;
  // Gives the header paragraph the body paragraph's marks. Without this the header would show
  // plain text simply for lack of marks, and the test would not prove that the preview ignores
  // them there.
  d->marks[d->header[0].para] = d->marks.at(d->paras[0]);
  const std::map<std::string, Field> fields = {{id, field("Riga", "green")}};
  const std::string html = d->preview(fields, {}, "");
  // The expected text stops at the opening quote of data-fid, since the id comes from the parse.
  // The section has no page size, and the width is then 640px.
  EXPECT_TRUE(html.starts_with(
      R"(<div class="dpage" style="width:640px"><div class="dhdr"><p class="dp">Port: ______</p></div><p class="dp">Port: <span class="fv c-green" data-fid=")"))
      << html;
  // A fractional width is written in whole pixels: 661.4667 gives 661.
  d->pageW = 661.4667;
  EXPECT_TRUE(d->preview({}, {}, "").starts_with(R"(<div class="dpage" style="width:661px">)"));
}

TEST(DocxPreview, ParagraphMarks) {
  struct Case {
    std::string name, para;
    Field f;
    std::string want;
  };
  // The confidence becomes the class suffix, with red for an empty one. For boxes the value sets
  // the state of each one: "female" ticks the box before "Female" despite the case, and an empty
  // value clears a box that was ticked in the form. data-pos counts the boxes from 0.
  const Case cases[] = {
      {"filler", "Name of vessel:______", field("Aurora <1>", "green"),
       R"(Name of vessel:<span class="fv c-green" data-fid="d0:0">Aurora &lt;1&gt;</span>)"},
      {"no confidence is red and empty", "Name of vessel:______", field("", ""),
       R"(Name of vessel:<span class="fv c-red fv-empty" data-fid="d0:0"></span>)"},
      {"skip without a value keeps the form's text", "Name of vessel:______", field("", "skip"),
       "Name of vessel:______"},
      {"skip with a value", "Name of vessel:______", field("Aurora", "skip"),
       R"(Name of vessel:<span class="fv c-skip" data-fid="d0:0">Aurora</span>)"},
      {"append", "Master:", field("J. Smith", "yellow"),
       R"(Master: <span class="fv c-yellow" data-fid="d0:0">J. Smith</span>)"},
      {"choice boxes", "Sex: ☐ Male ☐ Female", field("female", "green", "choice"),
       R"(Sex: <span class="fbox c-green" data-fid="d0:0" data-pos="0">☐</span> Male )"
       R"(<span class="fbox c-green" data-fid="d0:0" data-pos="1">☒</span> Female)"},
      {"empty value unticks", "Sex: ☐ Male ☒ Female", field("", "red", "choice"),
       R"(Sex: <span class="fbox c-red" data-fid="d0:0" data-pos="0">☐</span> Male )"
       R"(<span class="fbox c-red" data-fid="d0:0" data-pos="1">☐</span> Female)"},
      {"one check box", "☐ I confirm the above", field("Yes", "green", "check"),
       R"(<span class="fbox c-green" data-fid="d0:0" data-pos="0">☒</span> I confirm the above)"},
      {"hostile confidence is escaped", "Name of vessel:______", field("x", R"("><img)"),
       R"(Name of vessel:<span class="fv c-&#34;&gt;&lt;img" data-fid="d0:0">x</span>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(P(R(c.para)));
    ASSERT_TRUE(d);
    // The paragraph is the first of the document and holds one place, hence the id d0:0 in all the
    // cases.
    ASSERT_EQ(d->fspecs.size(), 1u);
    EXPECT_EQ(inside(d->preview({{"d0:0", c.f}}, {}, "")), R"(<p class="dp">)" + c.want + "</p>");
    // A field the map does not hold shows the form's own text.
    EXPECT_EQ(inside(d->preview({}, {}, "")), R"(<p class="dp">)" + c.para + "</p>");
  }
}

// One document with two tables covers both anchor kinds: the first is read as yes/no questions,
// the second as a list to be filled with rows.
TEST(DocxPreview, TablesFieldsAndLists) {
  auto d = open("<w:tbl>" + row({"Question", "Yes", "No"}) + row({"Stowaways", "☐", "☐"}) +
                "</w:tbl><w:p/><w:tbl>" + row({"No.", "Family name", "Given names", "Rank"}) +
                row({"1", "", "", ""}) + row({"2.", "", "", ""}) + row({"3", "___", "", ""}) +
                "</w:tbl>");
  ASSERT_TRUE(d);
  // Table 0, row 1: the row of "Stowaways" below the header.
  ASSERT_TRUE(d->anchors.contains("dy0:1"));
  ASSERT_EQ(d->tanch.size(), 1u);
  const auto& [tkey, ta] = *d->tanch.begin();
  // Rows count from 0 with the header at 0. The numbers "1", "2." and "3" and the rule "___" all
  // pass as blank, so the three rows below the header belong to the list.
  ASSERT_EQ(ta.first, 1);
  ASSERT_EQ(ta.last, 3);
  Table t;
  // Five rows of values meet three rows in the form, so two must be added. Row 3 has an empty
  // value, row 4 a text that needs escaping, and row 5 fewer values than there are columns.
  t.data = {{"1", "Ivanov", "Ivan", "Master"},
            {"2", "Petrov", "Pyotr", "C/O"},
            {"3", "Sidorov", "", "2/O"},
            {"4", "Orlov", "Oleg", "<b>"},
            {"5", "Belov"}};
  const std::string html = d->preview({{"dy0:1", field("no", "yellow")}}, {{tkey, t}}, "");
  const std::string tid = fmt::format("t{}", ta.table->index);
  auto tv = [&](std::string_view v) {
    return fmt::format(R"(<td><span class="tv" data-tid="{}">{}</span></td>)", tid, v);
  };
  auto own = [](std::string_view v) { return fmt::format(R"(<td><p class="dp">{}</p></td>)", v); };
  // The answer "no" puts an X under No and leaves an empty mark under Yes. Both cells and the
  // question carry the same id.
  const std::string yn =
      R"(<tr><td><span class="fl" data-fid="dy0:1"><p class="dp">Stowaways</p></span></td>)"
      R"(<td><span class="fv c-yellow fv-empty" data-fid="dy0:1"></span></td>)"
      R"(<td><span class="fv c-yellow" data-fid="dy0:1">X</span></td></tr>)";
  EXPECT_NE(html.find(yn), std::string::npos) << html;
  // The form's own numbers stay; added rows take every value.
  const std::string list = "<tr>" + own("1") + tv("Ivanov") + tv("Ivan") + tv("Master") +
                           "</tr><tr>" + own("2.") + tv("Petrov") + tv("Pyotr") + tv("C/O") +
                           "</tr><tr>" + own("3") + tv("Sidorov") + own("&nbsp;") + tv("2/O") +
                           R"(</tr><tr class="added">)" + tv("4") + tv("Orlov") + tv("Oleg") +
                           tv("&lt;b&gt;") + R"(</tr><tr class="added">)" + tv("5") + tv("Belov") +
                           "<td></td><td></td></tr></table>";
  EXPECT_NE(html.find(list), std::string::npos) << html;
  // Without values the list shows the form's rows and nothing added.
  EXPECT_EQ(d->preview({}, {}, "").find("added"), std::string::npos);
}

TEST(DocxPreview, PicturesWithinTheLimit) {
  struct Case {
    std::string name, target;
    size_t bytes;
    bool shown;
  };
  // The limit includes its last byte: 300 * 1024 = 307200 is shown and 307201 is not. The type is
  // taken from the extension of the file name without regard to case, so a dot in the folder name
  // does not count.
  const Case cases[] = {
      {"png", "media/a.png", 100, true},
      {"upper-case jpeg", "media/a.JPEG", 307'200, true},
      {"too large", "media/a.png", 307'201, false},
      {"bitmap", "media/a.bmp", 100, false},
      {"dot in a folder only", "media.png/a", 100, false},
      {"missing part", "media/none.png", 0, false},
      {"empty part", "media/a.gif", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TestPart> parts = {
        {"word/_rels/document.xml.rels",
         fmt::format(R"(<Relationships><Relationship Id="rId9" Target="{}"/></Relationships>)",
                     c.target)}};
    // For this target the relationship stays but the part it points to is left out, unlike the
    // empty part, which is in the package with 0 bytes.
    if (c.target != "media/none.png")
      parts.push_back({"word/" + c.target, std::string(c.bytes, 'x')});
    // Extents are in EMU, 9525 to a pixel at 96 dpi: 952500 gives 100px and 476250 gives 50px.
    auto d = open(
        R"(<w:p><w:r><w:drawing><wp:extent cx="952500" cy="476250"/><a:blip r:embed="rId9"/></w:drawing></w:r></w:p>)",
        parts);
    ASSERT_TRUE(d);
    const std::string html = d->preview({}, {}, "");
    const size_t at = html.find(R"(<img class="dimg" src="data:image/)");
    // The page is cut to 200 characters in the message, because a shown picture puts its whole
    // data into the HTML.
    EXPECT_EQ(at != std::string::npos, c.shown) << html.substr(0, 200);
    if (c.shown)
      EXPECT_NE(html.find(R"(" style="width:100px;height:50px" alt=""></p>)"), std::string::npos);
    else
      EXPECT_NE(html.find(R"(<p class="dp">&nbsp;</p>)"), std::string::npos);
  }
}

}  // namespace
}  // namespace brinmar::docs
