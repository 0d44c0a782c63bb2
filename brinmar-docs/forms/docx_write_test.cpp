/*
 * Builds small Word forms from XML snippets, writes values into them and compares the resulting
 * document part as text. The snippets go through the real reader first, so each test depends on
 * the place being detected as well as written. One helper gives the same value to each field and
 * the same rows to each list table, which is why most forms here hold a single kind of place. The
 * tests cover the kinds of places, forms that must come back unchanged, and tables that need more
 * rows than they have.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fill/table.h"
#include "forms/docx.h"
#include "forms/ooxml.h"
#include "forms/testzip.h"

namespace brinmar::docs {
namespace {

// The w14 namespace is declared for the content-control check box, whose state elements use that
// prefix.
std::string doc(std::string_view body) {
  return fmt::format(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
      R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"><w:body>{}</w:body></w:document>)",
      body);
}
// Neither argument is escaped, so the text has to be valid XML already.
std::string R(std::string_view t, std::string_view rpr = "") {
  return fmt::format(R"(<w:r>{}<w:t xml:space="preserve">{}</w:t></w:r>)", rpr, t);
}
// An empty text gives a paragraph without a run, which makes fillCell insert a run instead of
// overwriting one.
std::string tc(std::string_view text) {
  return fmt::format("<w:tc><w:tcPr/><w:p>{}</w:p></w:tc>", text.empty() ? "" : R(text));
}
std::string tr(std::initializer_list<std::string_view> cells) {
  std::string x = "<w:tr>";
  for (std::string_view c : cells) x += tc(c);
  return x + "</w:tr>";
}

std::string documentXml(const std::string& pkg) {
  auto o = openOOXML(pkg);
  EXPECT_TRUE(o) << o.error().text();
  return o ? std::string(o->read("word/document.xml")) : std::string();
}

// The body's document part after writing `value` into every place of the form (conf green),
// and the table rows into every list table.
std::string written(std::string_view body, std::string_view value,
                    std::vector<std::vector<std::string>> rows = {}) {
  // Sends the snippet through a complete package and the reader, so the places come from detection
  // and aren't set up by hand.
  auto d = openDOCX(makeDocx(doc(body)));
  EXPECT_TRUE(d) << d.error().text();
  if (!d) return {};
  std::map<std::string, Field> fields;
  for (const FieldSpec& s : (*d)->fspecs) {
    Field f;
    // Assigns only the FieldSpec part of the field, leaving its value and conf to be set below.
    static_cast<FieldSpec&>(f) = s;
    f.value = value;
    f.conf = "green";
    fields[s.id] = f;
  }
  std::map<std::string, Table> tables;
  for (const TableSpec& s : (*d)->tspecs) {
    Table t;
    static_cast<TableSpec&>(t) = s;
    // Each list table gets the same rows; without rows its data is empty and listTable returns at
    // once.
    t.data = rows;
    tables[s.id] = t;
  }
  auto out = (*d)->write(fields, tables, "");
  EXPECT_TRUE(out) << out.error().text();
  return out ? documentXml(*out) : std::string();
}

// The 8 is the length of the opening body tag. If either tag is missing the whole text comes back,
// so a failed check still prints what was written.
std::string inBody(const std::string& xml) {
  const size_t a = xml.find("<w:body>"), b = xml.find("</w:body>");
  return a == std::string::npos || b == std::string::npos ? xml : xml.substr(a + 8, b - a - 8);
}

TEST(DocxWrite, ValuesGoIntoEachKindOfPlace) {
  const std::string T = R"(<w:t xml:space="preserve">)";
  // State and glyph both start as off, so the case can check that the two change together.
  const std::string sdtCheck =
      R"(<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val="0"/>)"
      R"(<w14:checkedState w14:val="2612" w14:font="MS Gothic"/>)"
      R"(<w14:uncheckedState w14:val="2610" w14:font="MS Gothic"/></w14:checkbox></w:sdtPr>)"
      R"(<w:sdtContent><w:r><w:t>☐</w:t></w:r></w:sdtContent></w:sdt>)";
  // The check box has a default but no w:checked element, and it isn't self-closed, so turning it
  // on has to insert the element before the end tag.
  const std::string ffCheck =
      R"(<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="Check1"/>)"
      R"(<w:checkBox><w:default w:val="0"/></w:checkBox></w:ffData></w:fldChar></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  // The result between separator and end is a run of spaces, so the value replaces an existing
  // text element and no new run is added.
  const std::string ffText =
      R"(<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="T1"/><w:textInput/>)"
      R"(</w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>     </w:t></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  // One form, the value written to it, and the pieces of XML that must and must not be in the body
  // afterwards.
  struct Case {
    std::string name, body, value;
    // Each want string has to be found as one unbroken piece, which also checks the order of runs
    // and properties inside it. The gone strings catch remains of the blank, the prompt or the old
    // state.
    std::vector<std::string> want, gone;
  };
  const Case cases[] = {
      {"a blank over three runs",
       "<w:p>" + R("Name of vessel: ___") + R("____") + R("___") + "</w:p>",
       "NORDIC STAR",
       {T + "Name of vessel: NORDIC STAR</w:t>",
        "<w:r>" + T + "</w:t></w:r><w:r>" + T + "</w:t></w:r>"},
       {"___"}},
      {"a tab before the blank stays",
       "<w:p>" + R("Port of registry:") + "<w:r><w:tab/></w:r>" + R("______") + "</w:p>",
       "Valletta",
       {"<w:r><w:tab/></w:r><w:r>" + T + "Valletta</w:t>"},
       {"____"}},
      {"a value alone in a bold run loses the bold",
       "<w:p>" + R("Name of master: ______", "<w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr>") +
           "</w:p>",
       "J. SMITH",
       {"<w:r><w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr>" + T + "Name of master: </w:t></w:r>" +
        "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr>" + T + "J. SMITH</w:t></w:r>"},
       {}},
      {"a value is escaped",
       "<w:p>" + R("Remarks: ______") + "</w:p>",
       "A < B & C",
       {T + "Remarks: A &lt; B &amp; C</w:t>"},
       {}},
      {"a symbol box is ticked",
       R"(<w:p><w:r><w:sym w:font="Wingdings" w:char="F0A8"/></w:r>)" + R(" ISPS compliant") +
           "</w:p>",
       "Yes",
       {R"(<w:sym w:font="Wingdings" w:char="F0FE"/>)"},
       {"F0A8"}},
      {"a content-control box takes its checked glyph",
       "<w:p>" + sdtCheck + R(" Dangerous goods on board") + "</w:p>",
       "Yes",
       {R"(<w14:checked w14:val="1"/>)", "<w:t>☒</w:t>"},
       {"<w:t>☐</w:t>"}},
      {"a legacy box gets checked before its end",
       "<w:p>" + ffCheck + R(" Stowaways found") + "</w:p>",
       "yes",
       {R"(<w:checkBox><w:default w:val="0"/><w:checked/></w:checkBox>)"},
       {}},
      {"text boxes pick one option",
       "<w:p>" + R("Purpose: ☐ Arrival ☐ Departure ☒ Shifting") + "</w:p>",
       "Departure",
       {T + "Purpose: ☐ Arrival ☒ Departure ☐ Shifting</w:t>"},
       {}},
      {"a box already ☑ stays",
       "<w:p>" + R("☑ Garbage delivered") + "</w:p>",
       "Yes",
       {"☑ Garbage delivered"},
       {"☒"}},
      {"a legacy text field",
       "<w:p>" + R("Last port: ") + ffText + "</w:p>",
       "Rotterdam",
       {T + "Rotterdam</w:t>", "FORMTEXT"},
       {}},
      {"a text control loses its placeholder",
       R"(<w:p><w:sdt><w:sdtPr><w:alias w:val="Next port"/><w:showingPlcHdr/></w:sdtPr>)"
       R"(<w:sdtContent><w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr>)"
       R"(<w:t>Click here</w:t></w:r></w:sdtContent></w:sdt></w:p>)",
       "Hamburg",
       {T + "Hamburg</w:t>"},
       {"showingPlcHdr", "PlaceholderText", "Click here"}},
      {"an empty yes cell gets X",
       "<w:tbl>" + tr({"Question", "Yes", "No"}) + tr({"Any stowaways on board", "", ""}) +
           tr({"Dangerous goods", "", ""}) + "</w:tbl>",
       "Yes",
       {"<w:p><w:r><w:t xml:space=\"preserve\">Any stowaways on board</w:t></w:r></w:p></w:tc>"
        "<w:tc><w:tcPr/><w:p><w:r>" +
        T + "X</w:t></w:r></w:p></w:tc><w:tc><w:tcPr/><w:p></w:p></w:tc>"},
       {}},
  };
  // The case's name and the whole body are printed with a failure, since the comparison alone
  // would show only a position.
  for (const Case& c : cases) {
    const std::string out = inBody(written(c.body, c.value));
    for (const std::string& w : c.want)
      EXPECT_NE(out.find(w), std::string::npos) << c.name << "\n" << out;
    for (const std::string& g : c.gone)
      EXPECT_EQ(out.find(g), std::string::npos) << c.name << "\n" << out;
  }
}

TEST(DocxWrite, SkippedBlankAndTypedControlCharactersLeaveTheFormAsItWas) {
  const std::string body = "<w:p>" + R("Name of vessel: ______") + "</w:p><w:p>" +
                           R("Typed \uE000 and \uE001 marks: ____") + "</w:p>";
  const std::string xml = doc(body);
  auto d = openDOCX(makeDocx(xml));
  ASSERT_TRUE(d);
  // Typed private-use characters must stay plain text and not make the reader see a form field or
  // content control where there is none.
  for (const auto& [id, a] : (*d)->anchors) EXPECT_TRUE(a.mode != "ff" && a.mode != "sdt") << id;
  // An empty value and one of only spaces are treated alike, because write() trims before it
  // tests. The part has to equal the input exactly, not just look the same.
  for (const char* v : {"", "   "}) EXPECT_EQ(written(body, v), xml) << "blank value";
  std::map<std::string, Field> fields;
  for (const FieldSpec& s : (*d)->fspecs) {
    Field f;
    static_cast<FieldSpec&>(f) = s;
    // A real value is given on purpose, so that only the "skip" mark can be what keeps it out.
    f.value = "X";
    f.conf = "skip";
    fields[s.id] = f;
  }
  auto out = (*d)->write(fields, {}, "");
  ASSERT_TRUE(out);
  EXPECT_EQ(documentXml(*out), xml);
  // A second write from the same document shows that the first left no trace in it.
  auto again = (*d)->write(fields, {}, "");
  ASSERT_TRUE(again);
  // Writing twice gives the same parts; only the rewritten entry's time may differ.
  auto first = openOOXML(*out), second = openOOXML(*again);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->files.size(), second->files.size());
  std::vector<std::string> names;
  for (const ZipEntry& f : first->files) names.push_back(f.name);
  // Compares the contents entry by entry, as the packages as a whole may differ in the entry's
  // time.
  for (const std::string& n : names) EXPECT_EQ(second->read(n), first->read(n)) << n;
}

TEST(DocxWrite, ListTablesFillBlankRowsAndAddCopiesOfTheLast) {
  const std::string body = "<w:tbl>" + tr({"No.", "Family name", "Given names", "Rank"}) +
                           tr({"1.", "", "", ""}) + tr({"2.", "", "", ""}) +
                           tr({"3.", "", "", ""}) + "</w:tbl>";
  std::vector<std::vector<std::string>> rows;
  // Five data rows meet three blank ones, so two have to be added. The first three bring their own
  // numbers, 91 to 93, for cells that already hold "1." to "3."; the last two leave the number
  // empty so that the writer has to count on.
  for (int i = 1; i <= 5; ++i)
    rows.push_back({i <= 3 ? "9" + std::to_string(i) : "", "FAMILY" + std::to_string(i),
                    "Given\nSecond", "Rank" + std::to_string(i)});
  const std::string out = inBody(written(body, "", rows));
  const std::string T = R"(<w:t xml:space="preserve">)";
  EXPECT_NE(out.find(T + "FAMILY1</w:t>"), std::string::npos) << out;
  EXPECT_EQ(out.find("91"), std::string::npos) << "a cell holding text is kept\n" << out;
  // A two-line value in a form row: a second paragraph with the same properties.
  EXPECT_NE(out.find(T + "Given</w:t></w:r></w:p><w:p><w:r>" + T + "Second</w:t>"),
            std::string::npos)
      << out;
  // Added rows continue the numbering and hold the lines in one run with a break.
  for (const char* n : {"4.", "5."})
    EXPECT_NE(out.find(T + std::string(n) + "</w:t>"), std::string::npos) << n << "\n" << out;
  // The same two-line value is written differently here: added rows keep both lines in one
  // paragraph, where the form's own rows get a second one.
  EXPECT_NE(out.find(T + "Given</w:t><w:br/>" + T + "Second</w:t>"), std::string::npos) << out;
  // The next check searches from this text on and would also pass if it were missing, so its
  // presence is checked first.
  EXPECT_NE(out.find("FAMILY5"), std::string::npos);
  EXPECT_EQ(out.find("<w:tr>", out.find("FAMILY5")), std::string::npos) << "rows end the table";
}

}  // namespace
}  // namespace brinmar::docs
