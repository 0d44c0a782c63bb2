/*
 * Checks how a Word file is read into paragraphs, atoms, tables and headers, and how fill-in
 * places are then found in its paragraphs. Short helpers write XML fragments as strings, doc()
 * wraps them into a document part, and open() packs and opens the result. Reading tests look at
 * the opened structures directly; detection tests compare one printed line a place, or the offsets
 * of single anchors. Further tests cover the memory arena, the budget that bounds the number of
 * places and the limit on XML elements. Offsets count code points, and a box, field or control in
 * the text counts as one.
 */
#include "forms/docx.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory_resource>

#include "forms/testfixture.h"
#include "forms/testzip.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// The prefixes wp and a of the picture cases are not declared here and the pictures are still
// found, so the reader goes by the prefixed names as written. sect lands after body as the last
// child of w:body, where Word keeps the settings of the final section. Neither argument is
// escaped.
std::string doc(std::string_view body, std::string_view sect = "") {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
      R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<w:body>{}{}</w:body></w:document>)",
      body, sect);
}
// The attribute asks for outer spaces to be kept. Cases such as "Name: " followed by a field
// depend on them, both for the text and for the offsets.
std::string R(std::string_view t) {
  return fmt::format(R"(<w:r><w:t xml:space="preserve">{}</w:t></w:r>)", t);
}
std::string P(std::string_view t) { return fmt::format("<w:p>{}</w:p>", R(t)); }
// The only run is bold, which is what lets a detection test use the line as a title or section
// heading without any style.
std::string PB(std::string_view t) {
  return fmt::format(
      R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">{}</w:t></w:r></w:p>)", t);
}
const std::string TAB = "<w:r><w:tab/></w:r>";
// The code is the hexadecimal number of a glyph in the symbol font; the cases pass it in either
// letter case, as f0fe and F0A8.
std::string SYM(std::string_view c) {
  return fmt::format(R"(<w:r><w:sym w:font="Wingdings" w:char="{}"/></w:r>)", c);
}
// A legacy field is spread over five runs: the begin mark with its data, the instruction, the
// separator, the result and the end mark. The reader has to carry the state of the field from run
// to run to tell the result from ordinary text.
std::string FFTEXT(std::string_view result) {
  return fmt::format(
      R"(<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="Text1"/><w:textInput/></w:ffData></w:fldChar></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> FORMTEXT </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>{})"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)",
      R(result));
}
// There is no separator and no result, so the state of the box sits only in the w:checkBox
// children given by inner: w:default, w:checked, or both.
std::string FFCHECK(std::string_view inner) {
  return fmt::format(
      R"(<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="Check1"/><w:checkBox>{}</w:checkBox></w:ffData></w:fldChar></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)",
      inner);
}
// The content shows ☐ either way, so a result of ☒ can come only from w14:checked. When unticked
// that element is left out altogether, which tests that a missing state reads as unticked.
std::string SDTCB(bool checked) {
  return fmt::format(
      R"(<w:sdt><w:sdtPr><w14:checkbox>{}</w14:checkbox></w:sdtPr><w:sdtContent>{}</w:sdtContent></w:sdt>)",
      checked ? R"(<w14:checked w14:val="1"/>)" : "", R("☐"));
}
std::string SDT(std::string_view pr, std::string_view content) {
  return fmt::format("<w:sdt><w:sdtPr>{}</w:sdtPr><w:sdtContent>{}</w:sdtContent></w:sdt>", pr,
                     R(content));
}
std::string cellXml(std::string_view inner, std::string_view pr = "") {
  return fmt::format("<w:tc><w:tcPr>{}</w:tcPr>{}</w:tc>", pr, inner);
}

// The parts in more go into the package beside the document: styles, headers, relationships. The
// result is null after a failed open, so a test has to assert on it before going on.
std::unique_ptr<DocxDoc> open(const std::string& xml, std::vector<TestPart> more = {}) {
  auto d = openDOCX(makeDocx(xml, std::move(more)));
  EXPECT_TRUE(d) << d.error().text();
  return d ? std::move(*d) : nullptr;
}

// One line per place: id|kind|label|opts|existing|mode|section|hint.
std::vector<std::string> places(const DocxDoc& d) {
  std::vector<std::string> out;
  // Only fields are printed. A list table found in the form leaves no line here, so a test that
  // cares about one has to look at tspecs.
  for (const FieldSpec& f : d.fspecs) {
    out.push_back(fmt::format("{}|{}|{}|{}|{}|{}|{}|{}", f.id, f.kind, f.label,
                              fmt::join(f.opts, "/"), f.existing, d.anchors.at(f.id).mode,
                              f.section, f.hint));
  }
  return out;
}

// Code points that stand for boxes, form fields and controls, written readably.
std::string shown(const DPara& p) {
  std::string out;
  for (char32_t c : p.runes) {
    // These two are private-use code points with no readable glyph, so they are spelled out to
    // keep the expected texts and failure messages legible.
    if (c == 0xE000) {
      out += "{ff}";
    } else if (c == 0xE001) {
      out += "{sdt}";
    } else {
      appendRune(out, c);
    }
  }
  return out;
}

// Two arenas taken from in turn on one thread (the document's and a detection's) keep their own
// blocks: nothing overlaps, every piece is aligned, and what each gave out stays written.
TEST(DMem, InterleavedArenasGiveApartAlignedMemory) {
  DMem a, b, c, d, e;
  DMem* arenas[] = {&a, &b, &c, &d, &e};
  struct Piece {
    std::byte* at;
    size_t n;
    unsigned char fill;
  };
  std::vector<Piece> pieces;
  for (int i = 0; i < 4000; ++i) {
    DMem& m = *arenas[i % (i < 2000 ? 2 : 5)];  // two in turn, then five (more than it keeps)
    // Sizes run from 1 to 300 bytes, and up to 20000 when i divides by 97: i = 97 gives 1 + 3589 =
    // 3590. Small and large pieces are thus mixed within one arena.
    const size_t n = 1 + (i * 37) % (i % 97 == 0 ? 20000 : 300);
    // A third of the pieces goes through the standard memory_resource interface with 64-byte
    // alignment, the others through take(), which is held to 16. The two routes draw on the same
    // arena, so a stricter request must not upset the pieces after it.
    std::byte* at =
        i % 3 == 0
            ? static_cast<std::byte*>(static_cast<std::pmr::memory_resource&>(m).allocate(n, 64))
            : m.take(n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % (i % 3 == 0 ? 64 : 16), 0u) << i;
    // The fill is i cut to a byte, so pieces taken shortly after one another carry different
    // values.
    const auto fill = static_cast<unsigned char>(i);
    std::memset(at, fill, n);
    pieces.push_back({at, n, fill});
  }
  // Read back only after the last piece is written: memory given out twice then shows as a wrong
  // byte in the older piece.
  for (const Piece& p : pieces) {
    for (size_t k = 0; k < p.n; ++k) ASSERT_EQ(static_cast<unsigned char>(p.at[k]), p.fill);
  }
}

TEST(DocxRead, AtomsTieTextToElements) {
  struct Case {
    std::string name, para, text, kinds;
  };
  // Kinds lists the atoms in order, text is what shown() makes of the runes. A no-break hyphen is
  // an atom of kind tab though its text is a hyphen, the symbol F0B7 gives no atom, and a picture
  // gives an atom without text. Text in w:del and w:moveTo is dropped, while inserted and linked
  // text stays. A form field whose end is not in its own paragraph gives nothing, and its result
  // text goes with it.
  const Case cases[] = {
      {"one text run", P("Name: ____"), "Name: ____", "t"},
      {"tab between texts", R"(<w:p><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t></w:r></w:p>)", "A\tB",
       "t tab t"},
      {"breaks and hyphen", R"(<w:p><w:r><w:t>a</w:t><w:br/><w:cr/><w:noBreakHyphen/></w:r></w:p>)",
       "a\n\n-", "t br br tab"},
      {"legacy text field", "<w:p>" + R("Name: ") + FFTEXT("Smith") + "</w:p>", "Name: {ff}",
       "t ff"},
      {"legacy check box by default", "<w:p>" + FFCHECK(R"(<w:default w:val="1"/>)") + "</w:p>",
       "☒", "box"},
      {"checked 0 beats the default",
       "<w:p>" + FFCHECK(R"(<w:default w:val="1"/><w:checked w:val="0"/>)") + "</w:p>", "☐", "box"},
      {"symbol boxes", "<w:p>" + SYM("f0fe") + SYM("F0A8") + SYM("F0B7") + "</w:p>", "☒☐",
       "box box"},
      {"check-box control without checked", "<w:p>" + SDTCB(false) + "</w:p>", "☐", "box"},
      {"check-box control ticked", "<w:p>" + SDTCB(true) + "</w:p>", "☒", "box"},
      {"content control", "<w:p>" + R("Port: ") + SDT("", "Riga") + "</w:p>", "Port: {sdt}",
       "t sdt"},
      {"page number field reads as text",
       R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)",
       "3", "t"},
      {"tracked changes",
       "<w:p><w:ins>" + R("new ") + "</w:ins><w:del>" + R("old ") + "</w:del><w:moveTo>" +
           R("moved") + "</w:moveTo><w:hyperlink>" + R("link") + "</w:hyperlink></w:p>",
       "new link", "t t"},
      {"picture",
       R"(<w:p><w:r><w:drawing><wp:extent cx="952500" cy="476250"/><a:blip r:embed="rId9"/></w:drawing></w:r></w:p>)",
       "", "img"},
      {"field end in a later paragraph",
       R"(<w:p><w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:textInput/></w:ffData></w:fldChar></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)" +
           R("lost") + "</w:p>",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(
        doc(c.para),
        {{"word/_rels/document.xml.rels",
          R"(<Relationships><Relationship Id="rId9" Target="media/image1.png"/></Relationships>)"}});
    ASSERT_TRUE(d);
    ASSERT_EQ(d->paras.size(), 1u);
    const DPara& p = *d->paras[0];
    EXPECT_EQ(shown(p), c.text);
    std::vector<std::string> kinds;
    for (const DAtom& a : p.atoms) kinds.emplace_back(a.kind);
    EXPECT_EQ(fmt::format("{}", fmt::join(kinds, " ")), c.kinds);
    // atomAt maps a code point to the atom it came from and has to be as long as runes. The text
    // "Name: {ff}" has seven code points: 0 to 5 point at the text atom (start 0, len 6), and 6
    // points at the field atom (start 6, len 1).
    ASSERT_EQ(p.atomAt.size(), p.runes.size());
    for (size_t i = 0; i < p.atomAt.size(); ++i) {
      const DAtom& a = p.atoms[p.atomAt[i]];
      EXPECT_LE(a.start, int(i));
      EXPECT_LT(int(i), a.start + a.len);
    }
  }
}

TEST(DocxRead, AtomDetails) {
  auto d = open(
      doc("<w:p>" + R("Name: ") + FFTEXT("Smith") + "</w:p>" +
          R"(<w:p><w:r><w:drawing><wp:extent cx="952500" cy="476250"/><a:blip r:embed="rId9"/></w:drawing></w:r></w:p>)"),
      {{"word/_rels/document.xml.rels",
        R"(<Relationships><Relationship Id="rId9" Target="media/image1.png"/></Relationships>)"}});
  ASSERT_TRUE(d);
  // Atom 0 is the text before the field. In the runes the field is a single code point, so its
  // value has to be read from the atom: text gives Smith, and result holds the one run between
  // separator and end.
  const DAtom& ff = d->paras[0]->atoms[1];
  EXPECT_EQ(ff.text, "Smith");
  ASSERT_TRUE(ff.ff);
  EXPECT_EQ(ff.ff->name, "Text1");
  EXPECT_EQ(ff.ff->type, "text");
  EXPECT_EQ(ff.ff->result.size(), 1u);
  EXPECT_TRUE(ff.ff->sepRun);
  const DAtom& img = d->paras[1]->atoms[0];
  // The target in the relationships is relative to the word folder, hence the prefix. Sizes turn
  // from English Metric Units into pixels at 9525 a pixel: 952500 / 9525 = 100 and 476250 / 9525 =
  // 50.
  EXPECT_EQ(img.img, "word/media/image1.png");
  EXPECT_EQ(img.imgW, 100);
  EXPECT_EQ(img.imgH, 50);
}

TEST(DocxRead, BoldAndSizeFromStylesAndRuns) {
  // Sub sets nothing itself and tests inheritance through basedOn. TitleBig has only its id to
  // mark it as a heading, as its name is just Big.
  const std::string styles =
      R"(<w:styles><w:style w:styleId="Heading1"><w:name w:val="heading 1"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>)"
      R"(<w:style w:styleId="Sub"><w:name w:val="Sub"/><w:basedOn w:val="Heading1"/></w:style>)"
      R"(<w:style w:styleId="TitleBig"><w:name w:val="Big"/></w:style>)"
      R"(<w:style w:styleId="Plain"><w:name w:val="Plain"/><w:rPr><w:b w:val="false"/><w:sz w:val="20"/></w:rPr></w:style>)"
      R"(</w:styles>)";
  auto para = [](std::string_view style, std::string_view runs) {
    return fmt::format(
        R"(<w:p><w:pPr><w:pStyle w:val="{}"/><w:jc w:val="center"/></w:pPr>{}</w:p>)", style, runs);
  };
  const std::string body =
      para("Heading1", R("Title")) + para("Sub", R("x")) + para("TitleBig", R("x")) +
      para("Plain", R"(<w:r><w:rPr><w:sz w:val="28"/></w:rPr><w:t>big</w:t></w:r>)") +
      para("Heading1", R"(<w:r><w:rPr><w:sz w:val="16"/></w:rPr><w:t>small</w:t></w:r>)") +
      para(
          "",
          R"(<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:t xml:space="preserve">  </w:t></w:r>)") +
      para("", R"(<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>)" + R("plain")) +
      para("Heading1", R"(<w:r><w:rPr><w:b w:val="0"/></w:rPr><w:t>not bold</w:t></w:r>)") +
      para("", "");
  auto d = open(doc(body), {{"word/styles.xml", styles}});
  ASSERT_TRUE(d);
  struct Want {
    bool head, bold;
    double size;
  };
  // Sizes are in points, half the w:sz number, and 0 when nothing sets one. The larger of style
  // and run wins: Plain at 20 with a run at 28 gives 14, Heading1 at 32 with a run at 16 stays 16.
  // One run of unbolded text makes the paragraph not bold, while a run of spaces has no say.
  // Turning bold off in the run does not stop a Heading1 paragraph from being a heading.
  const Want want[] = {{true, true, 16},   {true, true, 16},  {true, false, 0},
                       {false, false, 14}, {true, true, 16},  {false, true, 0},
                       {false, false, 0},  {true, false, 16}, {false, false, 0}};
  // Has to stop the test, because the loop indexes paras by the length of want.
  ASSERT_EQ(d->paras.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d->paras[i]->head, want[i].head);
    EXPECT_EQ(d->paras[i]->bold, want[i].bold);
    EXPECT_EQ(d->paras[i]->size, want[i].size);
  }
  EXPECT_EQ(d->paras[0]->align, "center");
  EXPECT_EQ(d->paras[1]->style, "Sub");
}

TEST(DocxRead, TablesOnTheirGrid) {
  const std::string nested = "<w:tbl><w:tr>" + cellXml(P("inner")) + "</w:tr></w:tbl>";
  // Row 0 skips two grid columns, puts a in columns 2 to 4 and b in column 5, six columns in all.
  // Row 1 lies inside a tracked insertion and its second cell inside a content control, and the
  // reader must look through both. Row 2 continues a merge in column 0, not under a, so it must
  // not lengthen a beyond two rows.
  const std::string body =
      P("before") + "<w:tbl><w:tr><w:trPr><w:gridBefore w:val=\"2\"/></w:trPr>" +
      cellXml(
          P("a"),
          R"(<w:gridSpan w:val="3"/><w:vMerge w:val="restart"/><w:shd w:fill="D9D9D9"/><w:tcW w:w="1500" w:type="dxa"/>)") +
      cellXml(P("b"), R"(<w:shd w:fill="ffffff"/><w:tcW w:w="50" w:type="pct"/>)") +
      "</w:tr><w:ins><w:tr><w:trPr><w:gridBefore w:val=\"2\"/></w:trPr>" +
      cellXml(P("c1") + P("c2"), R"(<w:gridSpan w:val="3"/><w:vMerge/>)") +
      "<w:sdt><w:sdtContent>" + cellXml(nested + P("d"), R"(<w:gridSpan w:val="x"/>)") +
      "</w:sdtContent></w:sdt></w:tr></w:ins><w:tr>" + cellXml(P("e"), "<w:vMerge/>") +
      "</w:tr></w:tbl>" + P("after");
  auto d = open(doc(
      body,
      R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:left="1134" w:right="850"/></w:sectPr>)"));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->blocks.size(), 3u);
  ASSERT_EQ(d->tables.size(), 2u);  // outer first, then the nested one
  const DTable& t = *d->tables[0];
  EXPECT_EQ(t.index, 0);
  EXPECT_EQ(d->tables[1]->index, 1);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.cols, 6);
  const DCell& a = *t.rows[0][0];
  EXPECT_EQ(a.col, 2);
  EXPECT_EQ(a.span, 3);
  EXPECT_EQ(a.vspan, 2);
  EXPECT_FALSE(a.vcont);
  EXPECT_EQ(a.shade, "D9D9D9");
  // Widths in twentieths of a point become pixels at 15 a pixel: 1500 / 15 = 100. The width of b
  // is in percent and gives 0, and its white fill counts as no shade.
  EXPECT_EQ(a.w, 100);
  const DCell& b = *t.rows[0][1];
  EXPECT_EQ(b.col, 5);
  EXPECT_EQ(b.shade, "");
  EXPECT_EQ(b.w, 0);
  const DCell& c = *t.rows[1][0];
  EXPECT_TRUE(c.vcont);
  EXPECT_EQ(c.vspan, 1);
  EXPECT_EQ(c.text, "c1\nc2");
  const DCell& dcell = *t.rows[1][1];
  // The span given for this cell is x, which is no number, so it falls back to 1.
  EXPECT_EQ(dcell.span, 1);
  EXPECT_EQ(dcell.text, "d");  // the nested table's text is not the cell's
  EXPECT_EQ(t.rows[2][0]->col, 0);
  // cellAt answers for the column in which a cell starts. Column 4 is covered by c, which starts
  // at 2 and spans 3, and still gives null.
  EXPECT_EQ(t.cellAt(1, 5), &dcell);
  EXPECT_EQ(t.cellAt(1, 4), nullptr);
  // The paragraphs of a nested table take their place where that table stands in the cell: inner
  // comes before d, which follows it in the outer cell.
  std::vector<std::string> texts;
  for (const DPara* p : d->paras) texts.emplace_back(p->text());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"before", "a", "b", "c1", "c2", "inner", "d", "e", "after"}));
  for (size_t i = 0; i < d->paras.size(); ++i) EXPECT_EQ(d->paras[i]->index, int(i));
  EXPECT_EQ(d->paras[5]->cell->table, d->tables[1]);
  // Page width less both margins, in pixels: (11906 - 1134 - 850) / 15 = 661.4667.
  EXPECT_NEAR(d->pageW, 661.4667, 1e-3);
  auto noWidth = open(doc(P("x"), R"(<w:sectPr><w:pgSz w:h="16838"/></w:sectPr>)"));
  EXPECT_EQ(noWidth->pageW, 0);
  // Only the body's own page size counts: the first one in it, wherever it stands.
  std::string outside =
      doc(P("x") + R"(<w:p><w:pPr><w:sectPr><w:pgSz w:w="4440"/></w:sectPr></w:pPr></w:p>)",
          R"(<w:sectPr><w:pgSz w:w="11906"/></w:sectPr>)");
  outside.insert(outside.find("<w:body>"), R"(<w:background><w:pgSz w:w="30000"/></w:background>)");
  outside.insert(outside.find("</w:document>"), R"(<w:pgSz w:w="30000"/>)");
  // The first size in the body wins over the later 11906. No margins are given, and 2880 is taken
  // off for the two of them: (4440 - 2880) / 15 = 104. The sizes of 30000 stand before and after
  // w:body and do not count.
  EXPECT_NEAR(open(outside)->pageW, (4440.0 - 2880) / 15, 1e-3);

  // Cells after a nested table in the same row, and rows after it, stay the outer table's.
  const std::string two = "<w:tbl><w:tr>" + cellXml(P("n1")) + cellXml(P("n2")) + "</w:tr><w:tr>" +
                          cellXml(P("n3")) + "</w:tr></w:tbl>";
  auto mid = open(doc("<w:tbl><w:tr>" + cellXml(P("x") + two) + cellXml(P("y1") + P("y2")) +
                      "</w:tr><w:tr>" + cellXml(P("z")) + "</w:tr></w:tbl>"));
  ASSERT_TRUE(mid);
  ASSERT_EQ(mid->tables.size(), 2u);
  const DTable& outer = *mid->tables[0];
  const DTable& inner = *mid->tables[1];
  ASSERT_EQ(outer.rows.size(), 2u);
  ASSERT_EQ(outer.rows[0].size(), 2u);
  ASSERT_EQ(outer.rows[1].size(), 1u);
  EXPECT_EQ(outer.rows[0][0]->text, "x");
  EXPECT_EQ(outer.rows[0][1]->text, "y1\ny2");
  EXPECT_EQ(outer.rows[0][1]->col, 1);
  EXPECT_EQ(outer.rows[1][0]->text, "z");
  // rowNs holds the XML element of each row at the same index as rows. This row is read after the
  // nested table's rows, so it shows that they did not slip into the outer list.
  EXPECT_EQ(outer.rowNs[1]->name, "w:tr");
  ASSERT_EQ(inner.rows.size(), 2u);
  ASSERT_EQ(inner.rows[0].size(), 2u);
  EXPECT_EQ(inner.rows[0][1]->text, "n2");
  EXPECT_EQ(inner.rows[1][0]->text, "n3");
  EXPECT_EQ(inner.rows[1][0]->table, &inner);
  EXPECT_EQ(inner.rowNs[0]->parent, inner.node);

  // A column of vertical merges in every column: each top cell spans all rows.
  std::string grid = "<w:tbl>";
  constexpr int kN = 120;
  for (int r = 0; r < kN; ++r) {
    grid += "<w:tr>";
    for (int c = 0; c < kN; ++c)
      grid += cellXml(P("v"), r == 0 ? R"(<w:vMerge w:val="restart"/>)" : "<w:vMerge/>");
    grid += "</w:tr>";
  }
  auto merged = open(doc(grid + "</w:tbl>"));
  ASSERT_TRUE(merged);
  const DTable& g = *merged->tables[0];
  // A cell in row 0 counts all 120 rows, while one that continues a merge counts only itself.
  EXPECT_EQ(g.rows[0][0]->vspan, kN);
  EXPECT_EQ(g.rows[0][kN - 1]->vspan, kN);
  EXPECT_EQ(g.rows[1][0]->vspan, 1);
}

// A body long enough to be walked in several runs reads as one walk would: blocks, paragraphs
// (those of cells, nested tables and controls among them) and tables in document order, each
// index its place in its list, and each cell's text its own paragraphs'.
TEST(DocxRead, ALongBodyKeepsItsOrderAcrossTheWalksRuns) {
  constexpr int kGroups = 700;  // three blocks each
  std::string body;
  // A group adds five paragraphs, two tables and three blocks, so group i starts at paragraph 5i,
  // table 2i and block 3i. The index sums in the checks rest on that and change with the shape of
  // a group.
  std::vector<std::string> texts;
  for (int i = 0; i < kGroups; ++i) {
    const std::string nested =
        "<w:tbl><w:tr>" + cellXml(P(fmt::format("n{}", i))) + "</w:tr></w:tbl>";
    body += P(fmt::format("p{}", i)) + "<w:tbl><w:tr>" +
            cellXml(P(fmt::format("c{}a", i)) + P(fmt::format("c{}b", i)) + nested) +
            "</w:tr></w:tbl><w:sdt><w:sdtContent>" + P(fmt::format("s{}", i)) +
            "</w:sdtContent></w:sdt>";
    // The list gives the document order within a group; the nested n follows the cell's own two
    // paragraphs. These format strings are loop values and not compile-time constants, so fmt
    // accepts them only through runtime().
    for (const char* f : {"p{}", "c{}a", "c{}b", "n{}", "s{}"})
      texts.push_back(fmt::format(fmt::runtime(f), i));
  }
  auto d = open(doc(body));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->paras.size(), texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    ASSERT_EQ(d->paras[k]->index, int(k));
    ASSERT_EQ(d->paras[k]->text(), texts[k]);
  }
  ASSERT_EQ(d->tables.size(), size_t{2 * kGroups});
  ASSERT_EQ(d->blocks.size(), size_t{3 * kGroups});
  for (int i = 0; i < kGroups; ++i) {
    SCOPED_TRACE(i);
    const DTable& outer = *d->tables[2 * i];
    const DTable& inner = *d->tables[2 * i + 1];
    ASSERT_EQ(outer.index, 2 * i);
    ASSERT_EQ(inner.index, 2 * i + 1);
    // The cell joins its own two paragraphs with a line break and leaves out the text of the table
    // nested in it.
    ASSERT_EQ(outer.rows[0][0]->text, fmt::format("c{0}a\nc{0}b", i));
    ASSERT_EQ(inner.rows[0][0]->text, fmt::format("n{}", i));
    ASSERT_EQ(d->blocks[3 * i].para, d->paras[5 * i]);
    ASSERT_EQ(d->blocks[3 * i + 1].table, &outer);
    // A content control makes no block of its own: the paragraph inside it stands directly in the
    // block list, as the third block of the group.
    ASSERT_EQ(d->blocks[3 * i + 2].para, d->paras[5 * i + 4]);
  }
}

TEST(DocxRead, HugeGridCountsDoNotOverflow) {
  // 2147483647 is the largest 32-bit int, so adding a span to it would overflow. Columns are held
  // at that top instead: in row 0 both a and b sit there, and in row 1 c starts at 0 and its span
  // puts d there.
  const std::string body =
      R"(<w:tbl><w:tr><w:trPr><w:gridBefore w:val="2147483647"/></w:trPr>)" +
      cellXml(P("a"), R"(<w:gridSpan w:val="2147483647"/>)") + cellXml(P("b")) + "</w:tr><w:tr>" +
      cellXml(P("c"), R"(<w:gridSpan w:val="2147483647"/>)") +
      cellXml(P("d"), R"(<w:gridSpan w:val="2147483647"/>)") + "</w:tr></w:tbl>";
  auto d = open(doc(body));
  ASSERT_TRUE(d);
  const DTable& t = *d->tables[0];
  EXPECT_EQ(t.cols, 2147483647);
  EXPECT_EQ(t.rows[0][1]->col, 2147483647);
  EXPECT_EQ(t.rows[1][1]->col, 2147483647);

  // Cells stopped at the top column share it; the first of a row decides what continues
  // below it, and every cell above sees that.
  const std::string top = R"(<w:trPr><w:gridBefore w:val="2147483647"/></w:trPr>)";
  auto m = open(doc("<w:tbl><w:tr>" + top + cellXml(P("x1")) + cellXml(P("x2")) + "</w:tr><w:tr>" +
                    top + cellXml(P("y1"), "<w:vMerge/>") + cellXml(P("y2")) + "</w:tr></w:tbl>"));
  ASSERT_TRUE(m);
  const DTable& mt = *m->tables[0];
  // The four cells share the top column. y1 is the first of its row and continues a merge, so x1
  // and x2 both reach over two rows, while y2 counts only its own.
  EXPECT_EQ(mt.rows[0][0]->vspan, 2);
  EXPECT_EQ(mt.rows[0][1]->vspan, 2);
  EXPECT_EQ(mt.rows[1][1]->vspan, 1);
}

TEST(DocxRead, ChoosesTheDefaultHeader) {
  const std::string rels =
      R"(<Relationships><Relationship Id="h1" Target="header1.xml"/><Relationship Id="h2" Target="header2.xml"/></Relationships>)";
  const std::string hdr = R"(<w:hdr xmlns:w="w" xmlns:r="r">)";
  const std::vector<TestPart> parts = {
      {"word/_rels/document.xml.rels", rels},
      {"word/header1.xml", hdr + P("first page") + "</w:hdr>"},
      {"word/header2.xml", hdr + P("default") + "</w:hdr>"},
  };
  // The reference of type first comes earlier in the body, yet the one of type default is taken,
  // so the type decides and not the position. The paragraph that carries the first section's
  // settings is a body paragraph without text, which makes the count below 2.
  auto d = open(
      doc(P("body") +
              R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="first" r:id="h1"/></w:sectPr></w:pPr></w:p>)",
          R"(<w:sectPr><w:headerReference w:type="default" r:id="h2"/></w:sectPr>)"),
      parts);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->header.size(), 1u);
  EXPECT_EQ(d->header[0].para->text(), "default");
  EXPECT_EQ(d->header[0].para->part, "hdr");
  EXPECT_EQ(d->paras.size(), 2u);             // header paragraphs stay out of the body's list
  auto byName = open(doc(P("body")), parts);  // no reference: the first header by name
  ASSERT_EQ(byName->header.size(), 1u);
  EXPECT_EQ(byName->header[0].para->text(), "first page");
  // The entity x is not defined, so the header part cannot be parsed. That costs only the header:
  // the document still opens.
  auto broken = open(
      doc(P("body"), R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/></w:sectPr>)"),
      {{"word/_rels/document.xml.rels", rels}, {"word/header1.xml", "<w:hdr>&x;</w:hdr>"}});
  ASSERT_TRUE(broken);
  EXPECT_TRUE(broken->header.empty());
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DocxRead, FailsWithTheReadersCodes) {
  struct Case {
    std::string name, bytes, detail;
  };
  // The cases share the code bad_file and are told apart by the detail. The body is looked for
  // under the prefix w itself, as the other-prefix case shows. The byte c3 opens a two-byte
  // character, and a bracket cannot be its second byte. The hundred thousand nested elements must
  // end in an error at the limit of 1000 and not in a crash.
  const Case cases[] = {
      {"not a zip", "plain text", "zip: not a valid zip file"},
      {"no document", makeZip({{"word/other.xml", "<a/>"}}), "no document.xml"},
      {"no body", makeDocx("<w:document/>"), "no body"},
      {"other prefix", makeDocx(R"(<x:document xmlns:x="w"><x:body/></x:document>)"), "no body"},
      {"undefined entity", makeDocx("<w:document><w:body>&nbsp;</w:body></w:document>"),
       "invalid character entity &nbsp;"},
      {"xml 1.1", makeDocx(R"(<?xml version="1.1"?><w:document><w:body/></w:document>)"),
       "version"},
      {"utf-16 declared",
       makeDocx(R"(<?xml version="1.0" encoding="UTF-16"?><w:document><w:body/></w:document>)"),
       "encoding"},
      {"invalid utf-8", makeDocx("<w:document><w:body>\xc3(</w:body></w:document>"),
       "invalid UTF-8"},
      // Nested wrappers that would have overrun the stack of the readers.
      {"nested too deep",
       makeDocx("<w:document><w:body><w:p>" + repeat("<w:ins>", 100'000) + R("x") +
                repeat("</w:ins>", 100'000) + "</w:p></w:body></w:document>"),
       "nested deeper than 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = openDOCX(c.bytes);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().code, "bad_file");
    // The detail is searched for a fragment, so text around it may differ, such as a position or
    // the name of a part.
    EXPECT_NE(d.error().detail.find(c.detail), std::string::npos) << d.error().detail;
  }
}

TEST(DocxDetect, ParagraphPlaces) {
  // A list item by its numbering properties alone: its text has no dash or bullet, so the list can
  // be seen only in the paragraph settings.
  const std::string bullet =
      R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)" +
      R("Master") + "</w:p>";
  // Boundary for lines that end in a colon: 90 code points still give a place, and one more, made
  // by a b in front, gives none. The space and colon count toward the length but are dropped from
  // the label.
  const std::string label90 = std::string(88, 'a') + " :";  // 90 code points after the trim
  struct Case {
    std::string name, body;
    std::vector<std::string> want;
  };
  // Without a tab the text after the second box runs on, so that option reads No Date: and the tab
  // version is needed to part them. A control with no text before it is named by its alias or,
  // lacking one, its tag. A closing colon asks for an answer after it, unless a list item or table
  // follows; a dash item stops it only after a line asking for a list, so Crew: keeps its place.
  // In a cell, neither a closing colon nor a yes/no tail gives a place here.
  const Case cases[] = {
      {"filler", P("Name of vessel:__________"), {"d0:0|text|Name of vessel|||fill||"}},
      {"two fillers",
       "<w:p>" + R("Name: ______") + TAB + R("Rank: ______") + "</w:p>",
       {"d0:0|text|Name|||fill||", "d0:1|text|Rank|||fill||"}},
      {"filler first has no label", P("______ Date: ______"), {"d0:0|text|Date|||fill||"}},
      {"date skeleton", P("Date: ___/___/____"), {"d0:0|text|Date|||fill||"}},
      {"date hint",
       P("Date of issue (dd.mm.yyyy): ______"),
       {"d0:0|text|Date of issue (dd.mm.yyyy)|||fill||dd.mm.yyyy"}},
      {"sex boxes", P("Sex: ☐ Male ☐ Female"), {"d0:0|choice|Sex|Male/Female||box||"}},
      {"second box ticked",
       P("Sex: ☐ Male ☒ Female"),
       {"d0:0|choice|Sex|Male/Female|Female|box||"}},
      {"one ticked box", P("☒ I confirm the above"), {"d0:0|check|I confirm the above||Yes|box||"}},
      {"symbol box",
       "<w:p>" + SYM("F0FE") + R(" I confirm the above") + "</w:p>",
       {"d0:0|check|I confirm the above||Yes|box||"}},
      {"lone box after a heading", PB("Crew") + P("☐"), {}},
      {"boxes then a date",
       "<w:p>" + R("☐ Yes ☐ No") + TAB + R("Date: ______") + "</w:p>",
       {"d0:0|choice|Yes / No|Yes/No||box||", "d0:1|text|Date|||fill||"}},
      {"without the tab",
       P("☐ Yes ☐ No Date: ______"),
       {"d0:0|choice|Yes / No Date:|Yes/No Date:||box||", "d0:1|text|No Date|||fill||"}},
      {"control box and legacy box group",
       "<w:p>" + R("Gender: ") + SDTCB(false) + R(" Male ") +
           FFCHECK(R"(<w:default w:val="0"/><w:checked/>)") + R(" Female") + "</w:p>",
       {"d0:0|choice|Gender|Male/Female|Female|box||"}},
      {"legacy text field",
       "<w:p>" + R("Surname: ") + FFTEXT("Smith") + "</w:p>",
       {"d0:0|text|Surname||Smith|ff||"}},
      {"legacy field placeholder",
       "<w:p>" + R("Surname: ") + FFTEXT("     ") + "</w:p>",
       {"d0:0|text|Surname|||ff||"}},
      {"control showing placeholder",
       "<w:p>" + R("Port: ") + SDT("<w:showingPlcHdr/>", "Click here") + "</w:p>",
       {"d0:0|text|Port|||sdt||"}},
      {"control placeholder style",
       "<w:p>" + R("Port: ") +
           R"(<w:sdt><w:sdtPr/><w:sdtContent><w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr><w:t>Enter</w:t></w:r></w:sdtContent></w:sdt></w:p>)",
       {"d0:0|text|Port|||sdt||"}},
      {"control with a value",
       "<w:p>" + R("Port: ") + SDT("", "Riga") + "</w:p>",
       {"d0:0|text|Port||Riga|sdt||"}},
      {"control named by alias",
       "<w:p>" + SDT(R"(<w:alias w:val="Port of call"/><w:tag w:val="poc"/>)", "") + "</w:p>",
       {"d0:0|text|Port of call|||sdt||"}},
      {"control named by tag",
       "<w:p>" + SDT(R"(<w:tag w:val="IMO number"/>)", "") + "</w:p>",
       {"d0:0|text|IMO number|||sdt||"}},
      {"yes/no tail",
       P("Any stowaways on board? Yes / No"),
       {"d0:0|choice|Any stowaways on board?|Yes/No||yesno||"}},
      {"yes/no tail in a cell",
       "<w:tbl><w:tr>" + cellXml(P("Any stowaways on board? Yes / No")) + "</w:tr></w:tbl>",
       {}},
      {"russian yes/no",
       P("Больные на борту * Да / Нет"),
       {"d0:0|choice|Больные на борту|Yes/No||yesno||"}},
      {"trailing colon", P("Master's name:"), {"d0:0|text|Master's name|||append||"}},
      {"colon before a bulleted list", P("Master's name:") + bullet, {}},
      {"colon before a table",
       P("Crew:") + "<w:tbl><w:tr>" + cellXml(P("x")) + "</w:tr></w:tbl>",
       {}},
      {"list request before a dash item", P("Please list the crew:") + P("- Master"), {}},
      {"short colon before a dash item", P("Crew:") + P("- Master"), {"d0:0|text|Crew|||append||"}},
      {"colon after a tab",
       "<w:p>" + R("Ref 12") + TAB + R("ETA:") + "</w:p>",
       {"d0:0|text|ETA|||append||"}},
      {"90 code points", P(label90), {"d0:0|text|" + std::string(88, 'a') + "|||append||"}},
      {"91 code points", P("b" + label90), {}},
      {"title and sections",
       PB("Crew list:") + P("Name: ______") + PB("Vessel details") + P("Flag: ______") +
           PB("Ready?") + P("IMO: ______"),
       {"d1:0|text|Name|||fill||", "d3:0|text|Flag|||fill|Vessel details|",
        "d5:0|text|IMO|||fill|Vessel details|"}},
      {"bold question is no section",
       PB("Declaration") + PB("Any sick persons?") + P("Doctor: ______"),
       {"d2:0|text|Doctor|||fill||"}},
      {"bold yes/no line is a section",
       PB("Declaration") + PB("Health Yes / No") + P("Doctor: ______"),
       {"d2:0|text|Doctor|||fill|Health Yes / No|"}},
      {"tracked changes",
       "<w:p><w:del>" + R("Old label: ") + "</w:del><w:ins>" + R("Port: ____") + "</w:ins></w:p>",
       {"d0:0|text|Port|||fill||"}},
      {"cell paragraphs",
       "<w:tbl><w:tr>" + cellXml(P("Flag: ______")) + cellXml(P("Master:")) + "</w:tr></w:tbl>",
       {"d0:0|text|Flag|||fill||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(doc(c.body));
    ASSERT_TRUE(d);
    // Sections in the wanted lines follow from the bold lines: the first is the title and names no
    // section, a later one does, and one ending in a question mark is passed over, so the section
    // before it goes on.
    EXPECT_EQ(places(*d), c.want);
    // Order numbers start at 0 and have no gaps.
    for (size_t i = 0; i < d->fspecs.size(); ++i) EXPECT_EQ(d->fspecs[i].order, int(i));
  }
}

TEST(DocxDetect, AnchorsMarksTitleAndSamples) {
  auto d =
      open(doc(PB("Port entry form") + P("Sex: ☐ Male ☒ Female") + P("Name of vessel:__________") +
               P("Master's name:") + P("Arrival 14 Mar 2025, ETA 12.03.2025 and 12.03.2025")));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title(), "Port entry form");
  // Numeric dates come before the one with a month name, and a date that occurs twice is listed
  // twice.
  EXPECT_EQ(d->dateSamples(),
            (std::vector<std::string>{"12.03.2025", "12.03.2025", "14 Mar 2025"}));
  const DAnchor& box = d->anchors.at("d1:0");
  // Offsets are code points: the label, colon and space take 0 to 4, the first box is 5 and the
  // second 12. The range ends at 13, just after the last box, so the word behind it lies outside.
  EXPECT_EQ(box.s, 5);
  EXPECT_EQ(box.e, 13);
  EXPECT_EQ(std::vector<int>(box.boxes.begin(), box.boxes.end()), (std::vector<int>{5, 12}));
  EXPECT_EQ(std::vector<std::string_view>(box.opts.begin(), box.opts.end()),
            (std::vector<std::string_view>{"Male", "Female"}));
  const auto& bm = d->marks.at(d->paras[1]);
  ASSERT_EQ(bm.size(), 2u);
  // A mark ties a box to the number of its option: the box at 12 is option 1, Female.
  EXPECT_EQ(bm[1].opt, 1);
  EXPECT_EQ(bm[1].s, 12);
  const DAnchor& fill = d->anchors.at("d2:0");
  // The label with its colon takes 15 characters and ten underscores follow, so the blank is the
  // half-open range from 15 to 25. para is the index among the body paragraphs, with the title as
  // 0.
  EXPECT_EQ(fill.s, 15);
  EXPECT_EQ(fill.e, 25);
  EXPECT_EQ(fill.para, 2);
  const DAnchor& app = d->anchors.at("d3:0");
  // There is nothing to replace, so start and end meet just behind the colon, the 14th character,
  // and the range is empty.
  EXPECT_EQ(app.s, 14);
  EXPECT_EQ(app.e, 14);
  auto yn = open(doc(P("Any stowaways on board? Yes / No *")));
  const DAnchor& a = yn->anchors.at("d0:0");
  EXPECT_EQ(a.mode, "yesno");
  // The star after the choice stays outside the range. Cutting the text by these offsets works
  // because the line is plain ASCII, where bytes and code points count alike.
  EXPECT_EQ(yn->paras[0]->text().substr(a.s, a.e - a.s), "Yes / No");
  auto ff = open(doc("<w:p>" + R("Surname: ") + FFTEXT("Smith") + "</w:p>"));
  const DAnchor& fa = ff->anchors.at("d0:0");
  // The label, colon and space fill 0 to 8, so the field's single code point is 9. It belongs to
  // atom 1, behind the text atom.
  EXPECT_EQ(fa.s, 9);
  EXPECT_EQ(fa.atomI, 1);
  ASSERT_TRUE(fa.ff);
  EXPECT_EQ(fa.ff->name, "Text1");
}

// A form long enough to be read on several threads: its places come out in document order
// under the heading before them, the same at every open.
TEST(DocxDetect, LongFormInDocumentOrder) {
  std::string body = PB("Port state package");
  std::vector<std::string> want;
  // The title is paragraph 0, so counting starts at 1. A section adds 14 paragraphs: its heading,
  // 12 blanks and a line of boxes.
  int para = 1;
  for (int s = 1; s <= 150; ++s) {
    const std::string section = fmt::format("Section {}", s);
    body += PB(section);
    ++para;
    for (int i = 0; i < 12; ++i) {
      body += P(fmt::format("Label {}: ______", i));
      want.push_back(fmt::format("d{}:0|text|Label {}|||fill|{}|", para++, i, section));
    }
    body += P("Declared: ☐ Yes ☐ No");
    want.push_back(fmt::format("d{}:0|choice|Declared|Yes/No||box|{}|", para++, section));
  }
  const std::string xml = doc(body);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    auto d = open(xml);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title(), "Port state package");
    EXPECT_EQ(places(*d), want);
    // Blanks are marked as well as boxes: there are 1950 places, each in its own paragraph, and as
    // many entries. Paragraph 14 is the first Declared line, after heading 1 and labels 2 to 13,
    // and has one mark for each of its two boxes.
    ASSERT_EQ(d->marks.size(), want.size());
    EXPECT_EQ(d->marks.at(d->paras[14]).size(), 2u);
  }
}

// Labels are read alike however often their text comes back and however many texts a form
// holds: thousands of distinct label lines between repeats of a few, a label too long to be kept
// aside, yes/no and colon-ended lines, each read into its own label and date style.
TEST(DocxDetect, ManyAndLongLabelTexts) {
  const std::string longLabel = repeat("Порты ", 24) + "(dd.mm.yyyy)";  // 276 bytes, 156 runes
  std::string body = PB("Port state package");
  std::vector<std::string> want;
  int para = 1;
  for (int i = 0; i < 5000; ++i) {
    body += P(fmt::format("Item {} arrival (dd.mm.yyyy): ______", i));
    want.push_back(fmt::format("d{}:0|text|Item {} arrival (dd.mm.yyyy)|||fill||dd.mm.yyyy", para++, i));
    // Five times, at i = 0, 1000 and so on, the same four lines come back between the distinct
    // ones, and their label, kind and hint must not change with what was read in between. The long
    // label is past 90 code points and still gives a place, since it ends in a filler and not in
    // its colon.
    if (i % 1000 == 0) {
      body += P("Name of vessel: ______") + P("Any stowaways on board? Yes / No") +
              P("Port of arrival:") + P(longLabel + ": ______");
      want.push_back(fmt::format("d{}:0|text|Name of vessel|||fill||", para++));
      want.push_back(
          fmt::format("d{}:0|choice|Any stowaways on board?|Yes/No||yesno||", para++));
      want.push_back(fmt::format("d{}:0|text|Port of arrival|||append||", para++));
      want.push_back(fmt::format("d{}:0|text|{}|||fill||dd.mm.yyyy", para++,
                                 std::string(trimSpace(longLabel))));
    }
  }
  auto d = open(doc(body));
  ASSERT_TRUE(d);
  EXPECT_EQ(places(*d), want);
}

// The budget is spent once the count passes the cap when asked, and stays so; places given
// back before anyone asked leave it unspent.
TEST(PlaceBudget, IsSpentPastTheCapWhenAsked) {
  struct Case {
    std::string name;
    std::vector<int> steps;  // places added, or given back when negative
    bool spent;
  };
  // The steps are applied before the first question. With a cap of 10, 4 + 6 is just within it, 11
  // - 1 is back at 10 when asked and counts as unspent, and 8 - 3 + 6 = 11 is over.
  const Case cases[] = {
      {"up to the cap", {4, 6}, false},
      {"one past", {4, 6, 1}, true},
      {"past and given back", {11, -1}, false},
      {"given back below, then past", {8, -3, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBudget budget(10);
    for (int n : c.steps) n > 0 ? budget.add(size_t(n)) : budget.giveBack(size_t(-n));
    EXPECT_EQ(budget.spent(), c.spent);
    // By now spent() has been asked once. Handing everything back brings the count to 0, and a
    // budget found spent must still say so: that answer is kept and not worked out anew from the
    // count.
    budget.giveBack(budget.count());
    EXPECT_EQ(budget.spent(), c.spent) << "asked again with none left";
  }
}

// A file of far more places than the cap is refused having made no more than the cap and a
// place or two per thread, whether its places lie in table pairs, in cells' own blanks, in one
// paragraph or one table of thousands, or in paragraph after paragraph; one of exactly the
// cap is read as usual.
TEST(DocxDetect, StopsFindingPlacesAtTheCap) {
  // A row of pairs or of blanks holds eight places, so 10 rows in 50 tables, or 500 rows in one,
  // make 4000, and 12 rows make 96.
  auto table = [](int rows, std::string_view cells) {
    return "<w:tbl>" + repeat("<w:tr>" + std::string(cells) + "</w:tr>", rows) + "</w:tbl>" + P("");
  };
  std::string pairs, blanks, line = "<w:p>";
  for (int k = 1; k <= 8; ++k) {
    pairs += cellXml(P(fmt::format("Name of person {}:", k))) + cellXml("<w:p/>");
    blanks += cellXml(P(fmt::format("Name {}: ____", k)));
  }
  // These blanks share one paragraph, so a budget looked at only between paragraphs would let them
  // all be made before stopping.
  for (int k = 1; k <= 4000; ++k) line += R(fmt::format("Name {}: ______", k)) + TAB;
  line += "</w:p>";
  constexpr size_t kCap = 96;
  struct Case {
    std::string name, body;
    size_t cap;
    bool tooBig;
  };
  const Case cases[] = {
      {"pairs in many tables", repeat(table(10, pairs), 50), kCap, true},  // 4,000 places
      {"blanks in cells", repeat(table(10, blanks), 50), kCap, true},      // 4,000
      {"one table of many rows", table(500, pairs), kCap, true},           // 4,000
      {"one paragraph of blanks", line, kCap, true},                       // 4,000
      {"paragraphs", repeat(P("Name: ______"), 4000), kCap, true},         // 4,000
      {"exactly the cap", table(12, pairs), kCap, false},                  // 96
      {"one past the cap", table(12, pairs), kCap - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The budget belongs to the test and is passed in, so its count can still be read after the
    // open has failed.
    PlaceBudget budget(c.cap);
    auto d = openDOCX(makeDocx(doc(c.body)), budget);
    if (!c.tooBig) {
      ASSERT_TRUE(d) << d.error().text();
      EXPECT_EQ((*d)->fspecs.size(), c.cap);
      EXPECT_EQ(budget.count(), c.cap);
      continue;
    }
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().text(), fmt::format("too_big: more than {} places", c.cap));
    // Work stops once the cap has been passed, so the count ends above it. The extra 16 leaves
    // room for places that other threads had under way at that moment, still far below the 4000 of
    // the large cases.
    EXPECT_GT(budget.count(), c.cap);
    EXPECT_LE(budget.count(), c.cap + 16) << "made before stopping";
  }
}

// A body of more elements than the Word cap is refused as it is read: no paragraph of it is
// looked at and no place made, however many places it holds; one of exactly the cap opens.
TEST(DocxDetect, RefusesABodyPastTheElementCapUnread) {
  std::string pairs;
  for (int k = 1; k <= 8; ++k)
    pairs += cellXml(P(fmt::format("Name of person {}:", k))) + cellXml("<w:p/>");
  const std::string table = "<w:tbl>" + repeat("<w:tr>" + pairs + "</w:tr>", 10) + "</w:tbl>";
  // n elements in all: w:document, w:body, a paragraph of three, a section of n - 6 columns.
  auto filled = [](size_t n) {
    return P("Crew list") + "<w:sectPr>" + repeat("<w:col/>", int(n) - 6) + "</w:sectPr>";
  };
  struct Case {
    std::string name, body;
    bool tooBig;
  };
  const Case cases[] = {
      {"at the cap", filled(kMaxWordElements), false},
      {"one past the cap", filled(kMaxWordElements + 1), true},
      {"label pairs past both caps", repeat(table, 615), true},  // 400,367 elements, 49,200 places
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBudget budget;
    auto d = openDOCX(makeDocx(doc(c.body)), budget);
    // Zero in each case, though for different reasons: the line Crew list holds no place to fill,
    // and the refused bodies are turned away before detection begins.
    EXPECT_EQ(budget.count(), 0u) << "places made";
    if (!c.tooBig) {
      ASSERT_TRUE(d) << d.error().text();
      EXPECT_EQ((*d)->paras.size(), 1u);
      continue;
    }
    ASSERT_FALSE(d);
    // The third body is past both limits, yet the error names elements and not places, so the
    // element limit has to act first.
    EXPECT_EQ(d.error().text(), fmt::format("too_big: more than {} elements", kMaxWordElements));
  }
}

// A header or styles part of more elements than the cap is left unread, as a broken one is.
TEST(DocxRead, LeavesAHeaderOrStylesPastTheElementCapUnread) {
  // The filler alone is exactly the cap, and the elements around it take either part over.
  const std::string filler = repeat("<w:lsdException/>", int(kMaxWordElements));
  const std::string sect =
      R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/></w:sectPr>)";
  const std::string body = R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>)" + R("Arrival") +
                           "</w:p>" + P("Name of vessel: ____");
  auto parts = [&](std::string_view fill) {
    return std::vector<TestPart>{
        {"word/_rels/document.xml.rels",
         R"(<Relationships><Relationship Id="h1" Target="header1.xml"/></Relationships>)"},
        {"word/header1.xml",
         R"(<w:hdr xmlns:w="w">)" + P("Port of Riga") + std::string(fill) + "</w:hdr>"},
        {"word/styles.xml",
         R"(<w:styles><w:style w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>)"
         "<w:latentStyles>" +
             std::string(fill) + "</w:latentStyles></w:styles>"},
    };
  };
  auto small = open(doc(body, sect), parts(""));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->header.size(), 1u);
  EXPECT_TRUE(small->paras[0]->head);
  auto big = open(doc(body, sect), parts(filler));
  ASSERT_TRUE(big);
  // Only what those two parts supply is lost: there is no header, and Heading1 no longer marks a
  // heading because its style was not read. The body still opens and its places come out the same.
  EXPECT_TRUE(big->header.empty());
  EXPECT_FALSE(big->paras[0]->head);
  EXPECT_EQ(places(*big), places(*small));
}

TEST(DocxDetect, RealisticForms) {
  const std::vector<std::string> arrival = {
      "d2:0|text|Name of vessel|||fill|Vessel particulars|",
      "d3:0|text|IMO number|||fill|Vessel particulars|",
      "d3:1|text|Call sign|||fill|Vessel particulars|",
      "d4:0|text|Date of arrival (dd.mm.yyyy)|||fill|Vessel particulars|dd.mm.yyyy",
      "d5:0|choice|Sex|Male/Female||box|Vessel particulars|",
      "d6:0|check|I confirm the above||Yes|box|Vessel particulars|",
      "d7:0|choice|Any stowaways on board?|Yes/No||yesno|Vessel particulars|",
      "d8:0|text|Master's name|||append|Vessel particulars|",
      "d10:0|text|Last port of call|||fill|Voyage|",
      "dc0:0:1|text|Port of registry|||cell|Voyage|",  // label/value cells of the table
      "dc0:1:1|text|Gross tonnage|||cell|Voyage|",
      "dc0:2:1|text|Remarks|||cell|Voyage|",  // the leader stays, the blank cell beside it
  };
  // LibreOffice saves the symbol box as a private-use character in a symbol-font run,
  // which is text, not a box.
  std::vector<std::string> arrivalLo = arrival;
  // Index 5 is the d6:0 line, the confirmation with the symbol box. The number has to follow if a
  // line is put before it in arrival.
  arrivalLo.erase(arrivalLo.begin() + 5);
  struct Case {
    std::string file, title;
    std::vector<std::string> want;
    std::vector<std::string> samples;
  };
  // The arrival form saved by two programs must give the same result apart from that one line. The
  // crew table of the last form is missing from its wanted lines, since places() prints fields
  // only, but its cells still count as paragraphs on the way to d20.
  const Case cases[] = {
      {"arrival_form.docx", "PRE-ARRIVAL NOTIFICATION", arrival, {"12.03.2024", "14 Mar 2025"}},
      {"arrival_form_lo.docx",
       "PRE-ARRIVAL NOTIFICATION",
       arrivalLo,
       {"12.03.2024", "14 Mar 2025"}},
      {"crew_declaration.docx",
       "Crew declaration",
       {"d1:0|text|Name of ship|||fill||", "d1:1|text|Flag|||fill||",
        "d20:0|text|Signature of master|||fill||"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto d = openDOCX(fixture(c.file));
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ((*d)->title(), c.title);
    EXPECT_EQ(places(**d), c.want);
    EXPECT_EQ((*d)->dateSamples(), c.samples);
  }
}

}  // namespace
}  // namespace brinmar::docs
