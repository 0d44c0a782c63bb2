/*
 * Builds small workbook packages in memory, writes fields and tables into them with
 * XlsxDoc::write, and compares the resulting parts with literal XML. A test assembles its package
 * with book(), parses it with open(), which also drops the specs and anchors found on opening, and
 * then sets its own anchors, so that the outcome depends on the writing and not on detection.
 * partOf() reads a part back out of the written bytes. The expected strings fix attribute order,
 * cell order and spacing, so a harmless-looking change in how the writer prints XML shows up here.
 * Tests share no state: each opens its own documents.
 */
#include <gtest/gtest.h>

#include "fill/table.h"
#include "forms/testzip.h"
#include "forms/xlsx.h"

namespace brinmar::docs {
namespace {

// A whole attribute, name and quotes included, to be pasted into a Relationships start tag.
constexpr std::string_view kRelNs =
    R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships")";
// Ends in a slash because the kind of relationship, such as "worksheet" or "calcChain", is
// appended to it.
constexpr std::string_view kRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Cell formats: 0 General, 1 date (14), 2 grouped number (3), 3 General with a border, 4 "0".
constexpr std::string_view kStyles =
    R"(<styleSheet><borders count="2"><border/><border><bottom style="thin"/></border></borders>)"
    R"(<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="3"/><xf numFmtId="0" borderId="1"/><xf numFmtId="1"/></cellXfs></styleSheet>)";

// One worksheet for book(): its position in the list decides its part name and its relationship
// id, so the first sheet is sheet1.xml under rId1.
struct Sheet {
  std::string name, xml;
  // Ids follow the order here: the first entry becomes r1, which is what r:id="r1" in the sheet's
  // XML refers to. Targets are relative to xl/worksheets, hence the "../" in front of drawings and
  // tables.
  std::vector<std::pair<std::string, std::string>> rels = {};  // type, target
};

// A workbook package of the sheets (sheetN.xml) with the workbook text's extra elements.
// With a prefix, the workbook's own parts put their elements under it.
std::string book(const std::vector<Sheet>& sheets, std::string_view wbExtra = "",
                 std::vector<TestPart> more = {}, bool calcChain = false,
                 std::string_view prefix = "") {
  // Left without its end tag until the parts are put together, so that the calculation chain's
  // Override can still be added.
  std::string ct =
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>)";
  std::string wb = "<workbook><sheets>", rels = "<Relationships " + std::string(kRelNs) + ">";
  std::vector<TestPart> parts;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"" + sheets[i].name + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + std::string(kRelType) +
            "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    // Only the sheets, workbook, styles and shared strings go through prefixedXml; relationships
    // and content types keep their plain elements whatever the prefix.
    parts.push_back({"xl/worksheets/sheet" + n + ".xml", prefixedXml(sheets[i].xml, prefix)});
    if (!sheets[i].rels.empty()) {
      std::string sr = "<Relationships " + std::string(kRelNs) + ">";
      for (size_t j = 0; j < sheets[i].rels.size(); ++j)
        sr += "<Relationship Id=\"r" + std::to_string(j + 1) + "\" Type=\"" +
              std::string(kRelType) + sheets[i].rels[j].first + "\" Target=\"" +
              sheets[i].rels[j].second + "\"/>";
      parts.push_back({"xl/worksheets/_rels/sheet" + n + ".xml.rels", sr + "</Relationships>"});
    }
  }
  // The ids from rId90 on stay clear of the sheets' own ids, which count up from rId1.
  rels += "<Relationship Id=\"rId90\" Type=\"" + std::string(kRelType) +
          "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId91\" Type=\"" +
          std::string(kRelType) + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  // A calculation chain stands in three places: the part, the workbook's relationship and the
  // content type. All three are made here so that a test can see all three go.
  if (calcChain) {
    rels += "<Relationship Id=\"rId92\" Type=\"" + std::string(kRelType) +
            "calcChain\" Target=\"calcChain.xml\"/>";
    ct +=
        R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)";
    parts.push_back({"xl/calcChain.xml", R"(<calcChain><c r="B20" i="1"/></calcChain>)"});
  }
  // Done after the loop, when the sheet list and the relationships are complete; only now do they
  // get their end tags.
  parts.insert(
      parts.begin(),
      {{"[Content_Types].xml", ct + "</Types>"},
       {"_rels/.rels", "<Relationships " + std::string(kRelNs) +
                           "><Relationship Id=\"rId1\" Type=\"" + std::string(kRelType) +
                           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
       {"xl/workbook.xml",
        prefixedXml(wb + "</sheets>" + std::string(wbExtra) + "</workbook>", prefix)},
       {"xl/_rels/workbook.xml.rels", rels + "</Relationships>"},
       {"xl/styles.xml", prefixedXml(kStyles, prefix)},
       {"xl/sharedStrings.xml",
        prefixedXml(R"(<sst count="1"><si><t>Old text</t></si></sst>)", prefix)}});
  for (TestPart& p : more) parts.push_back(std::move(p));
  return makeZip(parts);
}

// Null after a failure has been recorded, so callers must check the pointer before using it.
// Clearing the four collections leaves the parsed sheets and the package as they are, but nothing
// to write until a test adds anchors of its own.
std::unique_ptr<XlsxDoc> open(const std::string& bytes) {
  auto d = openXLSX(bytes);
  if (!d) {
    ADD_FAILURE() << d.error().text();
    return nullptr;
  }
  (*d)->fspecs.clear();
  (*d)->tspecs.clear();
  (*d)->anchors.clear();
  (*d)->tanch.clear();
  return std::move(*d);
}

// One field to write into (r, c) of sheet 0.
void place(XlsxDoc& d, std::map<std::string, Field>& fields, std::string id, int r, int c,
           std::string key, std::string value, std::string mode = "cell",
           std::string conf = "green") {
  // The spec, the anchor and the field are tied together by the id alone; all three have to carry
  // the same one. Calling this twice with one id would replace the anchor and the field but add a
  // second spec.
  d.fspecs.push_back({.id = id, .label = id});
  // Sheets count from 0, rows and columns from 1: cell B2 of the first sheet is Sheet 0, R 2, C 2.
  d.anchors[id] = XAnchor{.Sheet = 0, .R = r, .C = c, .Mode = mode};
  Field f;
  f.id = id;
  f.key = std::move(key);
  f.value = std::move(value);
  f.conf = std::move(conf);
  fields[id] = std::move(f);
}

// The written package's part, read back through the package reader.
std::string partOf(const std::string& bytes, std::string_view name) {
  // A package that does not open gives its error as the text, so the caller's comparison fails and
  // shows the reason. A part that is not in the package reads as empty, which the calculation
  // chain test relies on.
  auto p = openOOXML(bytes);
  if (!p) return "no package: " + p.error().text();
  return std::string(p->read(name));
}

// What is passed as after lands between the sheet data and the end tag, where merges and drawings
// stand.
std::string sheetWith(std::string_view rows, std::string_view after = "") {
  return "<worksheet><sheetData>" + std::string(rows) + "</sheetData>" + std::string(after) +
         "</worksheet>";
}

// The cell's number format and the field's key together decide whether a value is stored as a
// number, a date serial or text. Each case writes one cell of the same row, and the cell must keep
// its style index in every one of them.
TEST(XlsxWrite, TypedValues) {
  // The s values index the cell formats in kStyles: B2 is a date, C2, E2 and F2 are grouped
  // numbers, D2 has no style and so is General, G2 has format "0". E2 points at shared string 0
  // and F2 holds a formula with a cached 7.
  const std::string rows =
      R"(<row r="2"><c r="B2" s="1"/><c r="C2" s="2"/><c r="D2"/><c r="E2" s="2" t="s"><v>0</v></c>)"
      R"(<c r="F2" s="2"><f>SUM(A1:A3)</f><v>7</v></c><c r="G2" s="4"/></row>)";
  // c is the column in row 2, so 2 means B2 and 7 means G2. The same text can end differently:
  // "12,500" is a number in C2 but stays text in D2, and "2024-03-05" is a serial under a date key
  // but text under vessel.name.
  const struct {
    std::string_view name;
    int c;
    std::string key, value, want;
  } cases[] = {
      {"date into format 14", 2, "voyage.eta_date", "2024-03-05",
       R"(<c r="B2" s="1"><v>45356</v></c>)"},
      {"a time does not reach the serial", 2, "voyage.eta", "2024-03-05 14:30",
       R"(<c r="B2" s="1"><v>45356</v></c>)"},
      {"text key into a date cell", 2, "vessel.name", "2024-03-05",
       R"(<c r="B2" s="1" t="inlineStr"><is><t xml:space="preserve">2024-03-05</t></is></c>)"},
      {"grouped number", 3, "vessel.gt", "12,500", R"(<c r="C2" s="2"><v>12500</v></c>)"},
      {"General stays text", 4, "vessel.gt", "12,500",
       R"(<c r="D2" t="inlineStr"><is><t xml:space="preserve">12,500</t></is></c>)"},
      {"leading zero stays text", 3, "vessel.imo", "0123456",
       R"(<c r="C2" s="2" t="inlineStr"><is><t xml:space="preserve">0123456</t></is></c>)"},
      {"phone stays text", 7, "", "+44 20 7946 0000",
       R"(<c r="G2" s="4" t="inlineStr"><is><t xml:space="preserve">+44 20 7946 0000</t></is></c>)"},
      {"shared string becomes inline", 5, "vessel.name", "A & <B>",
       R"(<c r="E2" s="2" t="inlineStr"><is><t xml:space="preserve">A &amp; &lt;B&gt;</t></is></c>)"},
      {"formula cell loses its formula", 6, "vessel.gt", "28450",
       R"(<c r="F2" s="2"><v>28450</v></c>)"},
  };
  const std::string pkg = book({{"Arrival", sheetWith(rows)}}, R"(<calcPr calcId="1"/>)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(pkg);
    ASSERT_TRUE(d);
    std::map<std::string, Field> fields;
    // The blanks around the value must not reach the cell: the expected XML has none, although
    // written text is marked xml:space="preserve".
    place(*d, fields, "x1", 2, c.c, c.key, "  " + c.value + " ");
    auto out = d->write(fields, {}, "");
    ASSERT_TRUE(out) << out.error().text();
    const std::string sheet = partOf(*out, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find(c.want), std::string::npos) << sheet;
    // The shared strings stay byte for byte the same even when E2, the cell that used entry 0,
    // turns into an inline string.
    EXPECT_EQ(partOf(*out, "xl/sharedStrings.xml"),
              R"(<sst count="1"><si><t>Old text</t></si></sst>)");
    // The sheet holds a formula, so the workbook must ask for a full recalculation when it is
    // loaded. The new attribute is put in front of those already there.
    EXPECT_NE(partOf(*out, "xl/workbook.xml").find(R"(<calcPr fullCalcOnLoad="1" calcId="1"/>)"),
              std::string::npos);
  }
}

// A workbook counting its serials from 1904 reads and writes the same days 1462 serials lower.
TEST(XlsxWrite, DatesOfA1904Workbook) {
  // 2024-03-05 is serial 45356 when counting from 1900; 45356 - 1462 = 43894 is the same day here.
  auto d = open(book({{"Arrival", sheetWith(R"(<row r="2"><c r="B2" s="1"><v>43894</v></c></row>)")}},
                     R"(<workbookPr date1904="1"/>)"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->date1904);
  // Reading goes through the same day count: 43894 taken as a 1900 serial would show a day about
  // four years earlier.
  EXPECT_EQ(d->sheets[0]->cell(2, 2)->Text, "05/03/2024");
  std::map<std::string, Field> fields;
  place(*d, fields, "x1", 2, 2, "voyage.eta_date", "2024-03-05");
  auto out = d->write(fields, {}, "");
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_NE(partOf(*out, "xl/worksheets/sheet1.xml").find(R"(<c r="B2" s="1"><v>43894</v></c>)"),
            std::string::npos);
}

// The style passed to write settles which number is the month. "4/12/1975" is 12 April, serial
// 27496, under m/d/yyyy but 4 December, serial 27732, under dd/mm/yyyy. A date with a named month,
// or one that starts with the year, gives the same serial whatever the style says.
TEST(XlsxWrite, NumericDatesReadInTheDocumentStyle) {
  const struct {
    std::string_view value, dateFmt, serial;
  } cases[] = {
      {"4/12/1975", "m/d/yyyy", "27496"},   {"4/12/1975", "dd/mm/yyyy", "27732"},
      {"3/16/2025", "m/d/yyyy", "45732"},   {"16.03.2025", "dd.mm.yyyy", "45732"},
      {"12-Apr-1975", "m/d/yyyy", "27496"}, {"1975-04-12", "mm/dd/yy", "27496"},
  };
  const std::string pkg = book({{"S", sheetWith(R"(<row r="1"><c r="A1" s="1"/></row>)")}});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + std::string(c.dateFmt));
    auto d = open(pkg);
    ASSERT_TRUE(d);
    std::map<std::string, Field> fields;
    place(*d, fields, "x", 1, 1, "voyage.eta_date", std::string(c.value));
    auto out = d->write(fields, {}, c.dateFmt);
    ASSERT_TRUE(out);
    // The v tags on both sides make the whole cell value match, not just some digits of a longer
    // one.
    EXPECT_NE(partOf(*out, "xl/worksheets/sheet1.xml").find("<v>" + std::string(c.serial) + "</v>"),
              std::string::npos);
  }
}

// Rows and cells must stand in ascending order in the sheet XML, whatever order the fields come
// in. The cases cover a cell between neighbours, a row without content, a row between others and a
// row after the last.
TEST(XlsxWrite, CellsAndRowsLandInOrder) {
  const struct {
    std::string_view name, rows;
    // Row and column of each value, in the order they are placed. The first case gives C2 before
    // B2 on purpose, yet B2 has to come out first.
    std::vector<std::pair<int, int>> at;
    // In the self-closing row the new cell takes over the row's style 3, as it has no cell of its
    // own to take one from. The last case includes the end tag of the sheet data, to show that the
    // new row went inside it.
    std::string want;
  } cases[] = {
      {"between neighbours",
       R"(<row r="2"><c r="A2"/><c r="D2"/></row>)",
       {{2, 3}, {2, 2}},
       R"(<row r="2"><c r="A2"/><c r="B2" t="inlineStr"><is><t xml:space="preserve">v</t></is></c><c r="C2" t="inlineStr"><is><t xml:space="preserve">v</t></is></c><c r="D2"/></row>)"},
      {"self-closing row",
       R"(<row r="2" ht="20" customFormat="1" s="3"/>)",
       {{2, 2}},
       R"(<row r="2" ht="20" customFormat="1" s="3"><c r="B2" s="3" t="inlineStr"><is><t xml:space="preserve">v</t></is></c></row>)"},
      {"a new row before the next",
       R"(<row r="1"/><row r="5"><c r="A5"/></row>)",
       {{3, 1}},
       R"(<row r="1"/><row r="3"><c r="A3" t="inlineStr"><is><t xml:space="preserve">v</t></is></c></row><row r="5">)"},
      {"a new row at the end",
       R"(<row r="1"/>)",
       {{9, 1}},
       R"(<row r="1"/><row r="9"><c r="A9" t="inlineStr"><is><t xml:space="preserve">v</t></is></c></row></sheetData>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(book({{"S", sheetWith(c.rows)}}));
    ASSERT_TRUE(d);
    std::map<std::string, Field> fields;
    // The ids x0, x1 and so on keep the list's order in the specs and in the sorted map alike, so
    // the writer does meet the cells out of order.
    for (size_t i = 0; i < c.at.size(); ++i)
      place(*d, fields, "x" + std::to_string(i), c.at[i].first, c.at[i].second, "", "v");
    auto out = d->write(fields, {}, "");
    ASSERT_TRUE(out) << out.error().text();
    const std::string sheet = partOf(*out, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find(c.want), std::string::npos) << sheet;
  }

  // An empty, self-closing sheetData has to be opened up before rows can go in. Row 4 is placed
  // before row 2 here, and the whole part is compared, so nothing else may be added.
  auto d = open(book({{"S", "<worksheet><sheetData/></worksheet>"}}));
  ASSERT_TRUE(d);
  std::map<std::string, Field> fields;
  place(*d, fields, "a", 4, 2, "", "late");
  place(*d, fields, "b", 2, 1, "", "early");
  auto out = d->write(fields, {}, "");
  ASSERT_TRUE(out);
  EXPECT_EQ(
      partOf(*out, "xl/worksheets/sheet1.xml"),
      R"(<worksheet><sheetData><row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve">early</t></is></c></row><row r="4"><c r="B4" t="inlineStr"><is><t xml:space="preserve">late</t></is></c></row></sheetData></worksheet>)");
}

// A workbook whose parts carry a prefix is written as the same workbook without one would
// be, under its prefix: every byte outside the written cells, rows and merges stays, and
// what is written takes the part's prefix.
TEST(XlsxWrite, PrefixedPartsKeepTheirPrefix) {
  // Rows 5 and 6 are the table's region and row 4 its heading. Row 2 is self-closing, row 3 is
  // absent and row 8 holds a formula below the region, so writing must fill, open, insert and move
  // under the prefix.
  const std::string sheet = sheetWith(
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="3"/></row><row r="2" ht="20" customFormat="1" s="3"/>)"
      R"(<row r="4"><c r="A4" t="inlineStr"><is><t>No.</t></is></c><c r="B4" t="inlineStr"><is><t>Name</t></is></c></row>)"
      R"(<row r="5"><c r="A5" s="4"><v>1</v></c><c r="B5" s="3"/></row>)"
      R"(<row r="6"><c r="A6" s="4"><v>2</v></c><c r="B6" s="3"/><c r="C6" s="1"/></row>)"
      R"(<row r="8"><c r="A8"><f>SUM(A5:A6)</f><v>3</v></c></row>)",
      R"(<mergeCells count="1"><mergeCell ref="B6:C6"/></mergeCells>)");
  // Runs the same write on the same workbook, with or without a prefix. A failed write returns its
  // error text, which then shows up in the comparison.
  auto written = [&](std::string_view prefix) -> std::string {
    auto d = open(book({{"Crew list", sheet}, {"Other", sheetWith(R"(<row r="1"><c r="A1"><f>'Crew list'!A8</f></c></row>)")}},
                       R"(<definedNames><definedName name="n">'Crew list'!$A$8</definedName></definedNames><calcPr calcId="1"/>)",
                       {}, false, prefix));
    if (!d) return "";
    std::map<std::string, Field> fields;
    // The three fields take three paths: B1 is an existing cell, B2 needs the self-closing row
    // opened, and A3 needs a new row between rows 2 and 4.
    place(*d, fields, "name", 1, 2, "", "Northern <Tern>");
    place(*d, fields, "gt", 2, 2, "", "1234");
    place(*d, fields, "eta", 3, 1, "", "later");
    // Four data rows meet a region of two, so two rows are added. Row 8 becomes row 10, and the
    // merge B6:C6 on the last row is repeated on the new rows, ending with B8:C8.
    d->tanch["t0"] = XTabAnchor{.Sheet = 0, .Head = 4, .Cols = {1, 2}, .First = 5, .Last = 6};
    Table t;
    t.cols = {{.header = "No.", .key = "crew.no"}, {.header = "Name", .key = "crew.family"}};
    t.data = {{"1", "PETROV"}, {"2", "SMIRNOV"}, {"3", "BORG"}, {"4", "SANTOS"}};
    auto out = d->write(fields, {{"t0", t}}, "");
    return out ? *out : out.error().text();
  };
  const std::string plain = written(""), prefixed = written("x");
  // Putting the prefix on the plain result must give exactly what writing under the prefix gave.
  // One unprefixed element, or any difference in the bytes around it, breaks the equality.
  for (const std::string_view part :
       {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/workbook.xml"})
    EXPECT_EQ(partOf(prefixed, part), prefixedXml(partOf(plain, part), "x")) << part;
  const std::string grown = partOf(prefixed, "xl/worksheets/sheet1.xml");
  // The comparison above would also hold if both runs left something out, so these pieces are
  // looked for by their text.
  for (const std::string_view want :
       {R"(<x:c r="B1" s="3" t="inlineStr"><x:is><x:t xml:space="preserve">Northern &lt;Tern&gt;</x:t></x:is></x:c>)",
        R"(<x:row r="3"><x:c r="A3")", R"(<x:row r="2" ht="20" customFormat="1" s="3"><x:c r="B2")", R"(<x:mergeCell ref="B8:C8"/>)",
        R"(<x:f>SUM(A5:A6)</x:f>)", R"(<x:row r="10"><x:c r="A10">)"})
    EXPECT_NE(grown.find(want), std::string::npos) << want << "\n" << grown;
  EXPECT_NE(partOf(prefixed, "xl/workbook.xml").find(R"(<x:calcPr fullCalcOnLoad="1")"),
            std::string::npos);
}

TEST(XlsxWrite, ModesSkipsAndUntouchedPackages) {
  // Each cell is for one outcome: A1 has boxes to tick, B1 a run of underscores to replace, C1 has
  // nothing to fill in and D1 is empty.
  const std::string rows =
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Security level ☐ 1 ☐ 2 ☑ 3</t></is></c>)"
      R"(<c r="B1" t="inlineStr"><is><t>Valid for ____ days</t></is></c><c r="C1" t="inlineStr"><is><t>No filler</t></is></c><c r="D1"/></row>)";
  const std::string pkg =
      book({{"S", sheetWith(rows)}, {"T", sheetWith("<row r=\"1\"/>")}}, R"(<calcPr calcId="1"/>)");
  auto d = open(pkg);
  ASSERT_TRUE(d);
  std::map<std::string, Field> fields;
  // Choosing level 1 marks its box and also clears the one ticked before: "☐ 1 ☐ 2 ☑ 3" becomes "☒
  // 1 ☐ 2 ☐ 3".
  place(*d, fields, "box", 1, 1, "", "Level 1", "box");
  place(*d, fields, "inl", 1, 2, "", "30", "inline");
  // With no filler in "No filler" there is no place for the value, so the cell stays as it was
  // rather than being overwritten.
  place(*d, fields, "none", 1, 3, "", "30", "inline");
  // Both fields aim at D1, and neither may touch it: the first holds only blanks, the second has a
  // real value but is marked "skip".
  place(*d, fields, "blank", 1, 4, "", " \t ");
  place(*d, fields, "skip", 1, 4, "", "value", "cell", "skip");
  auto out = d->write(fields, {}, "");
  ASSERT_TRUE(out) << out.error().text();
  const std::string sheet = partOf(*out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(
      sheet.find(
          R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve">Security level ☒ 1 ☐ 2 ☐ 3</t></is></c>)"),
      std::string::npos)
      << sheet;
  EXPECT_NE(
      sheet.find(
          R"(<c r="B1" t="inlineStr"><is><t xml:space="preserve">Valid for 30 days</t></is></c>)"),
      std::string::npos);
  EXPECT_NE(sheet.find(R"(<c r="C1" t="inlineStr"><is><t>No filler</t></is></c><c r="D1"/>)"),
            std::string::npos);
  // No formula anywhere: the calculation settings stay; the untouched sheet stays as it was.
  EXPECT_EQ(partOf(*out, "xl/workbook.xml").find("fullCalcOnLoad"), std::string::npos);
  EXPECT_EQ(partOf(*out, "xl/worksheets/sheet2.xml"), sheetWith("<row r=\"1\"/>"));

  // Nothing to write: every part copied.
  auto same = d->write({}, {}, "");
  ASSERT_TRUE(same);
  // Compared as whole packages, so an empty write must match a plain rewrite of the package down
  // to the bytes.
  EXPECT_EQ(*same, *d->pkg.write({}));
}

// A crew region of rows 12-14 with a total, merges, a picture, a table part and comments
// below it; another sheet and a defined name refer into it.
TEST(XlsxWrite, TablesGrowAndEverythingBelowMoves) {
  // Rows 12 to 14 mix what the writer must tell apart: running numbers in A, empty placeholders in
  // B, a filled cell in B13, and formulas in C12 and C14. The formula in row 20 mixes a reference
  // that moves with three things that must not: the function name LOG10, the quoted "B20" and a
  // cell of another sheet.
  const std::string crew = sheetWith(
      R"(<row r="11"><c r="A11" t="inlineStr"><is><t>No.</t></is></c><c r="B11" t="inlineStr"><is><t>Name</t></is></c></row>)"
      R"(<row r="12"><c r="A12" s="4"><v>1</v></c><c r="B12" s="3"/><c r="C12" s="3"><f>B12</f></c></row>)"
      R"(<row r="13"><c r="A13" s="4"><v>2</v></c><c r="B13" s="3" t="inlineStr"><is><t>Kept</t></is></c><c r="C13" s="3"/></row>)"
      R"(<row r="14" ht="18" customHeight="1" spans="1:4"><c r="A14" s="4"><v>3</v></c><c r="B14" s="3"/><c r="C14" s="3"><f>B14</f><v>0</v></c><c r="D14" t="inlineStr"><is><t>3.</t></is></c></row>)"
      R"(<row r="15"><c r="A15"><f>SUM(A12:A14)</f><v>6</v></c></row>)"
      R"(<row r="20"><c r="B20"><f>$A$20+LOG10(A20)&amp;"B20"&amp;Other!A20</f></c></row><row r="40"><c r="A40"/></row>)",
      R"(<mergeCells count="3"><mergeCell ref="C14:D14"/><mergeCell ref="A14:A15"/><mergeCell ref="A20:B21"/></mergeCells><drawing r:id="r1"/>)");
  // The opening worksheet tag is 11 characters long; cutting it off lets the dimension element go
  // in before the sheet data.
  const std::string crewDoc = "<worksheet><dimension ref=\"A1:D40\"/>" + crew.substr(11);
  // Drawing rows count from 0: 13 is sheet row 14, the region's last, and stays, while 20 is sheet
  // row 21 and moves to 22.
  const std::string drawing =
      R"(<xdr:wsDr><xdr:twoCellAnchor><xdr:from><xdr:row>13</xdr:row></xdr:from><xdr:to><xdr:row>20</xdr:row></xdr:to></xdr:twoCellAnchor></xdr:wsDr>)";
  const std::string pkg = book(
      {{"Crew list",
        crewDoc,
        {{"drawing", "../drawings/drawing1.xml"},
         {"table", "../tables/table1.xml"},
         {"comments", "../comments1.xml"}}},
       {"Other", sheetWith(R"(<row r="1"><c r="A1"><f>'Crew list'!A20+A20</f></c></row>)")}},
      R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">'Crew list'!$A$1:$D$40</definedName><definedName name="o">Other!$A$1:$A$40</definedName></definedNames><calcPr calcId="1"/>)",
      {{"xl/drawings/drawing1.xml", drawing},
       {"xl/tables/table1.xml", R"(<table ref="A20:B30"><autoFilter ref="A20:B30"/></table>)"},
       {"xl/comments1.xml",
        R"(<comments><commentList><comment ref="B20"/><comment ref="A1"/></commentList></comments>)"}},
      true);
  auto d = open(pkg);
  ASSERT_TRUE(d);
  // Three rows for five records: two rows are added after row 14 and everything from row 15 on
  // moves down by two.
  d->tanch["t0"] = XTabAnchor{.Sheet = 0, .Head = 11, .Cols = {1, 2, 3}, .First = 12, .Last = 14};
  Table t;
  t.cols = {{.header = "No.", .key = "crew.no"},
            {.header = "Name", .key = "crew.family"},
            {.header = "F", .key = ""}};
  // "x" and "y" are meant for C12 and C14, which hold formulas, so neither may appear in the
  // result. The last record has only a number, so its row shows a running number and an empty
  // name.
  t.data = {{"1", "PETROV", "x"},
            {"2", "SMIRNOV", ""},
            {"3", "BORG", "y"},
            {"4", "SANTOS", ""},
            {"5", "", ""}};
  auto out = d->write({}, {{"t0", t}}, "");
  ASSERT_TRUE(out) << out.error().text();
  const std::string s = partOf(*out, "xl/worksheets/sheet1.xml");
  // New rows are modelled on row 14: height and styles are taken over, "3." counts on to "4." and
  // "5.", and the formula in C14 is not repeated. The merge A14:A15 spans the insertion point and
  // stretches to A14:A17, one wholly below moves as a whole, and C14:D14 is repeated on each new
  // row.
  const std::string_view want[] = {
      R"(<dimension ref="A1:D42"/>)",
      // In the region: placeholders filled, "Kept" and formula cells left alone.
      R"(<c r="B12" s="3" t="inlineStr"><is><t xml:space="preserve">PETROV</t></is></c><c r="C12" s="3"><f>B12</f></c>)",
      R"(<c r="B13" s="3" t="inlineStr"><is><t>Kept</t></is></c>)",
      // New rows from row 14: attributes but spans, running numbers, blanks and values.
      R"(<row r="14" ht="18" customHeight="1" spans="1:4"><c r="A14" s="4"><v>3</v></c><c r="B14" s="3" t="inlineStr"><is><t xml:space="preserve">BORG</t></is></c><c r="C14" s="3"><f>B14</f><v>0</v></c><c r="D14" t="inlineStr"><is><t>3.</t></is></c></row>)"
      R"(<row r="15" ht="18" customHeight="1"><c r="A15" s="4"><v>4</v></c><c r="B15" s="3" t="inlineStr"><is><t xml:space="preserve">SANTOS</t></is></c><c r="C15" s="3"/><c r="D15" t="inlineStr"><is><t xml:space="preserve">4.</t></is></c></row>)"
      R"(<row r="16" ht="18" customHeight="1"><c r="A16" s="4"><v>5</v></c><c r="B16" s="3"/><c r="C16" s="3"/><c r="D16" t="inlineStr"><is><t xml:space="preserve">5.</t></is></c></row>)"
      R"(<row r="17"><c r="A17"><f>SUM(A12:A14)</f><v>6</v></c></row>)",
      R"(<row r="22"><c r="B22"><f>$A$22+LOG10(A22)&amp;"B20"&amp;Other!A20</f></c></row><row r="42"><c r="A42"/></row>)",
      R"(<mergeCells count="5"><mergeCell ref="C14:D14"/><mergeCell ref="A14:A17"/><mergeCell ref="A22:B23"/><mergeCell ref="C15:D15"/><mergeCell ref="C16:D16"/></mergeCells>)",
  };
  for (std::string_view w : want) EXPECT_NE(s.find(w), std::string::npos) << w << "\n" << s;
  // Only the reference that names the crew sheet moves. The bare A20 means this sheet's own cell,
  // where no rows were added.
  EXPECT_EQ(partOf(*out, "xl/worksheets/sheet2.xml"),
            sheetWith(R"(<row r="1"><c r="A1"><f>'Crew list'!A22+A20</f></c></row>)"));
  EXPECT_EQ(
      partOf(*out, "xl/drawings/drawing1.xml"),
      R"(<xdr:wsDr><xdr:twoCellAnchor><xdr:from><xdr:row>13</xdr:row></xdr:from><xdr:to><xdr:row>22</xdr:row></xdr:to></xdr:twoCellAnchor></xdr:wsDr>)");
  // The table part's own range and its filter's range must move together.
  EXPECT_EQ(partOf(*out, "xl/tables/table1.xml"),
            R"(<table ref="A22:B32"><autoFilter ref="A22:B32"/></table>)");
  // B20 follows its cell down; A1 is above the added rows and keeps its place.
  EXPECT_EQ(
      partOf(*out, "xl/comments1.xml"),
      R"(<comments><commentList><comment ref="B22"/><comment ref="A1"/></commentList></comments>)");
  const std::string wb = partOf(*out, "xl/workbook.xml");
  // The print area grows because its last row, 40, moved to 42 while its first stayed. The name
  // that refers to the other sheet is left alone.
  EXPECT_NE(
      wb.find(R"('Crew list'!$A$1:$D$42</definedName><definedName name="o">Other!$A$1:$A$40<)"),
      std::string::npos)
      << wb;
  EXPECT_NE(wb.find(R"(<calcPr fullCalcOnLoad="1" calcId="1"/>)"), std::string::npos) << wb;
  // The stale calculation chain goes with its relationship and content type.
  EXPECT_EQ(partOf(*out, "xl/calcChain.xml"), "");
  EXPECT_EQ(partOf(*out, "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
  EXPECT_EQ(partOf(*out, "[Content_Types].xml").find("calcChain"), std::string::npos);
}

// Each table adds one row, so the second is pushed down by the first before it grows itself.
// Anchors are given in the rows of the original sheet, and the writer has to allow for the shift:
// t1 starts at row 5 there and at row 6 in the result.
TEST(XlsxWrite, TwoGrowingTablesOnOneSheetEndInPlace) {
  const std::string sheet = sheetWith(
      R"(<row r="2"><c r="A2" s="4"><v>1</v></c><c r="B2"/></row><row r="3"><c r="A3" s="4"><v>2</v></c><c r="B3"/></row>)"
      R"(<row r="5"><c r="A5" s="4"><v>1</v></c><c r="B5"/></row><row r="6"><c r="A6" s="4"><v>2</v></c><c r="B6"/></row>)"
      R"(<row r="8"><c r="A8"><f>COUNTA(B5:B6)+B3</f></c></row>)");
  auto d = open(book({{"S", sheet}}));
  ASSERT_TRUE(d);
  d->tanch["t0"] = XTabAnchor{.Sheet = 0, .Cols = {1, 2}, .First = 2, .Last = 3};
  d->tanch["t1"] = XTabAnchor{.Sheet = 0, .Cols = {1, 2}, .First = 5, .Last = 6};
  Table t;
  t.cols = {{.key = ""}, {.key = ""}};
  // The first column is blank in the data; the numbers expected in A come from the sheet, 1 and 2
  // kept and 3 counted on in the added row.
  t.data = {{"", "a"}, {"", "b"}, {"", "c"}};
  auto out = d->write({}, {{"t0", t}, {"t1", t}}, "");
  ASSERT_TRUE(out) << out.error().text();
  // The expected text of one finished row: r is its row number, n the running number in A and v
  // the text in B.
  auto row = [](int r, int n, std::string_view v) {
    return "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" s=\"4\"><v>" +
           std::to_string(n) + "</v></c><c r=\"B" + std::to_string(r) +
           "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + std::string(v) +
           "</t></is></c></row>";
  };
  // Row 8 moves twice and becomes 10. Its formula shows both cases: B5:B6 lies below the first
  // insertion only and becomes B6:B7, while B3 lies above both and stays.
  EXPECT_EQ(
      partOf(*out, "xl/worksheets/sheet1.xml"),
      sheetWith(row(2, 1, "a") + row(3, 2, "b") + row(4, 3, "c") + row(6, 1, "a") + row(7, 2, "b") +
                row(8, 3, "c") + R"(<row r="10"><c r="A10"><f>COUNTA(B6:B7)+B3</f></c></row>)"));
}

}  // namespace
}  // namespace brinmar::docs
