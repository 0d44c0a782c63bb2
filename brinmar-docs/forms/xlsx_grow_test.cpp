/*
 * Checks table growth on short pieces of part XML by comparing the exact text that comes out, so
 * an unintended change to neighbouring bytes fails too. Most cases use a region that ends at row
 * 14 and grows by 2: row 14 must stay and row 15 must become 17. Shifting comes first and
 * insertion second, since the new rows take the numbers that the shift has freed. The last test
 * covers number parsing, number printing and the recalculation flag instead.
 */
#include <gtest/gtest.h>

#include "forms/xlsx_write.h"

namespace brinmar::docs {
namespace {

// Each formula is tried twice, as one on the sheet itself and as one on another sheet, where only
// references that name "Crew list" may move.
TEST(XlsxGrow, FormulasMoveOnlyReferencesToTheSheet) {
  // Rows below 14 move by 2 on the sheet "Crew list".
  const struct {
    // `local` is the result when bare references belong to the sheet, `foreign` when they do not.
    std::string_view in, local, foreign;
  } cases[] = {
      {"LOG10(A20)&\"B20\"", "LOG10(A22)&\"B20\"", "LOG10(A20)&\"B20\""},
      {"LOG10(A20)&amp;&quot;B20&quot;", "LOG10(A22)&amp;&quot;B20&quot;",
       "LOG10(A20)&amp;&quot;B20&quot;"},
      {"SUM(A12:A14)+$A$20+A$15", "SUM(A12:A14)+$A$22+A$17", "SUM(A12:A14)+$A$20+A$15"},
      {"Other!A20+A20", "Other!A20+A22", "Other!A20+A20"},
      {"'Crew list'!A20:B30*2", "'Crew list'!A22:B32*2", "'Crew list'!A22:B32*2"},
      {"'crew LIST'!$C$40", "'crew LIST'!$C$42", "'crew LIST'!$C$42"},
      {"'It''s'!A20&amp;'Crew list'!A1", "'It''s'!A20&amp;'Crew list'!A1",
       "'It''s'!A20&amp;'Crew list'!A1"},
      {"'Crew &amp; list'!A20+A20", "'Crew &amp; list'!A20+A22", "'Crew &amp; list'!A20+A20"},
      {"[1]'Crew list'!A20+Table1[[#This Row],[A20]]",
       "[1]'Crew list'!A20+Table1[[#This Row],[A20]]",
       "[1]'Crew list'!A20+Table1[[#This Row],[A20]]"},
      {"Start:'Crew list'!A20", "Start:'Crew list'!A20", "Start:'Crew list'!A20"},
      {"\"it's\"&A20", "\"it's\"&A22", "\"it's\"&A20"},
      {"XYZ20+A1", "XYZ20+A1", "XYZ20+A1"},  // past column XFD: a name, not a cell
      {"ROWS(15:20)+1.5E+20", "ROWS(15:20)+1.5E+20", "ROWS(15:20)+1.5E+20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shiftFormula(c.in, "Crew list", true, 14, 2), c.local) << c.in;
    EXPECT_EQ(shiftFormula(c.in, "Crew list", false, 14, 2), c.foreign) << c.in;
  }
  // An unquoted sheet name, with one reference below row 14 and one above it: only A20 moves.
  EXPECT_EQ(shiftFormula("Crew!A20+Crew!A3", "Crew", false, 14, 2), "Crew!A22+Crew!A3");

  // A multi-megabyte formula and an unclosed text: one pass, nothing lost.
  std::string big, want;
  // 400,000 copies of 5 bytes make 2 MB, with a replacement in every copy, so copying the whole
  // text at each one would show up as a very slow test.
  for (int i = 0; i < 400'000; ++i) big += "A20+(";
  for (int i = 0; i < 400'000; ++i) want += "A22+(";
  // The A20 after the unclosed quote counts as text and keeps its number.
  EXPECT_EQ(shiftFormula(big + "\"A20", "S", true, 14, 2), want + "\"A20");
  // The names differ only in the case of a Cyrillic letter, so this needs multi-byte words kept
  // whole and case folding beyond ASCII.
  EXPECT_EQ(shiftFormula("Экипаж!B15", "экипаж", false, 14, 1), "Экипаж!B16");
}

// A sheet with a three-row region (12-14) and content below it.
constexpr std::string_view kSheet =
    R"(<worksheet><dimension ref="A1:F40"/><sheetViews><sheetView><selection activeCell="A20" sqref="A20 B12:B30"/></sheetView></sheetViews>)"
    R"(<sheetData><row r="12"><c r="A12"><v>1</v></c></row><row r="14" spans="1:6"><c r="A14"><v>3</v></c></row>)"
    R"(<row r="15"><c r="A15" s="2"><f>SUM(A12:A14)</f><v>6</v></c></row>)"
    R"(<row r="20" ht="30"><c r="B20"><f>$A$20*Other!A20</f></c><c r="C20" t="s"><v>4</v></c></row></sheetData>)"
    R"(<mergeCells count="2"><mergeCell ref="B14:D14"/><mergeCell ref="A20:A21"/></mergeCells></worksheet>)";

// Covers the passes together: rows 15 and 20 become 17 and 22 with their cells, while SUM(A12:A14)
// and Other!A20 keep their text.
TEST(XlsxGrow, ShiftsEverythingBelowTheRegion) {
  const std::string s = shiftSheetRows(kSheet, "Crew", 14, 2);
  EXPECT_EQ(
      s,
      R"(<worksheet><dimension ref="A1:F42"/><sheetViews><sheetView><selection activeCell="A22" sqref="A22 B12:B32"/></sheetView></sheetViews>)"
      R"(<sheetData><row r="12"><c r="A12"><v>1</v></c></row><row r="14" spans="1:6"><c r="A14"><v>3</v></c></row>)"
      R"(<row r="17"><c r="A17" s="2"><f>SUM(A12:A14)</f><v>6</v></c></row>)"
      R"(<row r="22" ht="30"><c r="B22"><f>$A$22*Other!A20</f></c><c r="C22" t="s"><v>4</v></c></row></sheetData>)"
      R"(<mergeCells count="2"><mergeCell ref="B14:D14"/><mergeCell ref="A22:A23"/></mergeCells></worksheet>)");
  // Row 40 is the last one named in the sheet, and only rows beyond `after` move, so the part must
  // come back byte for byte.
  EXPECT_EQ(shiftSheetRows(kSheet, "Crew", 40, 2), kSheet);

  // The shift left rows 15 and 16 free. The ranges give first row, first column, last row, last
  // column, so {15, 2, 15, 4} is B15:D15.
  const std::string grown = addMerges(
      insertRowsAfter(s, 14, {R"(<row r="15"><c r="A15"><v>4</v></c></row>)", R"(<row r="16"/>)"}),
      {{15, 2, 15, 4}, {16, 2, 16, 4}});
  EXPECT_NE(
      grown.find(
          R"(<c r="A14"><v>3</v></c></row><row r="15"><c r="A15"><v>4</v></c></row><row r="16"/><row r="17">)"),
      std::string::npos)
      << grown;
  EXPECT_NE(
      grown.find(
          R"(<mergeCells count="4"><mergeCell ref="B14:D14"/><mergeCell ref="A22:A23"/><mergeCell ref="B15:D15"/><mergeCell ref="B16:D16"/></mergeCells>)"),
      std::string::npos)
      << grown;
}

// The new row 3 goes after row 2 in each case: behind a self-closed row 2, behind one with cells,
// before row 4 when row 2 is absent, or at the end of empty sheet data.
TEST(XlsxGrow, InsertsRowsWhereverTheRegionEnds) {
  const std::vector<std::string> rows = {"<row r=\"3\"/>"};
  const struct {
    std::string_view in, want;
  } cases[] = {
      {"<sheetData><row r=\"2\"/><row r=\"5\"/></sheetData>",
       "<sheetData><row r=\"2\"/><row r=\"3\"/><row r=\"5\"/></sheetData>"},
      {"<sheetData><row r=\"1\"/><row r=\"4\"/></sheetData>",  // no row 2: before the next
       "<sheetData><row r=\"1\"/><row r=\"3\"/><row r=\"4\"/></sheetData>"},
      {"<sheetData><row r=\"2\"><c r=\"A2\"/></row></sheetData>",
       "<sheetData><row r=\"2\"><c r=\"A2\"/></row><row r=\"3\"/></sheetData>"},
      {"<sheetData></sheetData>", "<sheetData><row r=\"3\"/></sheetData>"},
      {"<sheetData/>", "<sheetData/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(insertRowsAfter(c.in, 2, rows), c.want) << c.in;
  // With no mergeCells element to extend, the part stays as it is.
  EXPECT_EQ(addMerges("<worksheet/>", {{1, 1, 1, 2}}), "<worksheet/>");
}

TEST(XlsxGrow, TwoBlocksOnOneSheetEndInPlace) {
  // Tables at rows 2-3 and 6-7, each grown by one row: the lower block first.
  std::string s =
      R"(<sheetData><row r="3"><c r="A3"/></row><row r="5"><c r="A5"><f>A7</f></c></row><row r="7"><c r="A7"/></row><row r="9"><c r="A9"><f>A3+A7</f></c></row></sheetData>)";
  // Growing the lower table leaves the numbers of the upper one alone. In the other order the
  // lower table would already end at row 8, and 7 would be the wrong place.
  s = insertRowsAfter(shiftSheetRows(s, "S", 7, 1), 7, {R"(<row r="8"><c r="A8"/></row>)"});
  // The second shift also moves what the first one produced: the new row 8 becomes 9, and row 9,
  // by now 10, ends at 11. A7 in the formulas turns into A8, while A3 stays.
  s = insertRowsAfter(shiftSheetRows(s, "S", 3, 1), 3, {R"(<row r="4"><c r="A4"/></row>)"});
  EXPECT_EQ(
      s,
      R"(<sheetData><row r="3"><c r="A3"/></row><row r="4"><c r="A4"/></row><row r="6"><c r="A6"><f>A8</f></c></row><row r="8"><c r="A8"/></row><row r="9"><c r="A9"/></row><row r="11"><c r="A11"><f>A3+A8</f></c></row></sheetData>)");
}

TEST(XlsxGrow, DrawingsNamesAndParts) {
  // Anchors count from 0: 14 is sheet row 15 and becomes 16, 13 is row 14 and stays.
  EXPECT_EQ(shiftDrawing("<xdr:from><xdr:row>20</xdr:row></xdr:from><xdr:to><xdr:row>13</xdr:row>"
                         "</xdr:to><xdr:row>14</xdr:row>",
                         14, 2),
            "<xdr:from><xdr:row>22</xdr:row></xdr:from><xdr:to><xdr:row>13</xdr:row></xdr:to>"
            "<xdr:row>16</xdr:row>");
  const std::string wb =
      R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Crew!$A$1:$F$40</definedName>)"
      R"(<definedName name="t">'Crew'!$A$20,Other!$A$20</definedName><definedName name="o">Other!$A$1:$F$40</definedName>)"
      R"(<definedName name="_xlnm.Print_Titles">Crew!$12:$12</definedName><definedName name="n">0.5</definedName></definedNames>)";
  // Print_Titles holds whole rows without column letters, so "$12:$12" passes through, as does the
  // constant 0.5.
  EXPECT_EQ(
      shiftDefinedNames(wb, "Crew", 14, 2),
      R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Crew!$A$1:$F$42</definedName>)"
      R"(<definedName name="t">'Crew'!$A$22,Other!$A$20</definedName><definedName name="o">Other!$A$1:$F$40</definedName>)"
      R"(<definedName name="_xlnm.Print_Titles">Crew!$12:$12</definedName><definedName name="n">0.5</definedName></definedNames>)");
  // C20 after the colon shares the prefix of C12 and moves; the bare C20 belongs to the formula's
  // own sheet and does not.
  EXPECT_EQ(
      shiftForeignFormulas(R"(<c r="B2"><f>SUM(Crew!C12:C20)+C20</f><v>0</v></c>)", "Crew", 14, 2),
      R"(<c r="B2"><f>SUM(Crew!C12:C22)+C20</f><v>0</v></c>)");
  EXPECT_EQ(
      shiftRefAttrs(
          R"(<table ref="A20:C25"><autoFilter ref="A20:C25"/></table><comment ref="B9"/>)", 14, 2),
      R"(<table ref="A22:C27"><autoFilter ref="A22:C27"/></table><comment ref="B9"/>)");

  const std::string rels =
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/><Relationship Id="rId9" Type="x/calcChain" Target="calcChain.xml"/></Relationships>)";
  // Only the element that mentions calcChain goes; the enclosing Relationships has a longer name
  // and must survive.
  EXPECT_EQ(
      dropElements(rels, "Relationship", "calcChain"),
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)");
}

TEST(XlsxGrow, SortsRowCells) {
  // AA is column 27 and so comes after B, column 2. The stray "x" between the cells is lost.
  EXPECT_EQ(
      sortRowCells(R"(<row r="5"><c r="AA5"/><c r="B5" s="1"><v>2</v></c>x<c r="A5"/></row>)"),
      R"(<row r="5"><c r="A5"/><c r="B5" s="1"><v>2</v></c><c r="AA5"/></row>)");
  // A row with no cells has nothing to sort and keeps its self-closed form.
  EXPECT_EQ(sortRowCells("<row r=\"5\"/>"), "<row r=\"5\"/>");
}

TEST(XlsxWrite, NumberRuleAndCalcFlag) {
  // An empty `want` means the text is not accepted as a plain number. Commas must separate full
  // groups of three, so "12,500" gives 12500 but "12,5" and "1,23,456" give nothing. A leading
  // zero, a plus sign, an exponent or an inner space also rules a text out, which keeps phone
  // numbers and codes such as "0123456" from losing characters.
  const struct {
    std::string_view in;
    std::optional<std::string> want;
  } cases[] = {
      {"12,500", "12500"},
      {" 12500 ", "12500"},
      {"-3.25", "-3.25"},
      {"0", "0"},
      {"0.5", "0.5"},
      {"1,234,567.8", "1234567.8"},
      {"0123456", std::nullopt},
      {"+44 20 7946 0000", std::nullopt},
      {"+5", std::nullopt},
      {"12,5", std::nullopt},
      {"1,23,456", std::nullopt},
      {"1e5", std::nullopt},
      {"12 500", std::nullopt},
      {"9312345", "9312345"},
      {"", std::nullopt},
      {"-0", "0"},
      {".5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(plainNumber(c.in), c.want) << c.in;
  // Large values are written out in full digits, without an exponent.
  EXPECT_EQ(shortestDecimal(1e16), "10000000000000000");
  EXPECT_EQ(shortestDecimal(45356), "45356");

  EXPECT_EQ(setFullCalc(R"(<workbook><calcPr calcId="191029"/></workbook>)"),
            R"(<workbook><calcPr fullCalcOnLoad="1" calcId="191029"/></workbook>)");
  // A flag that is already present keeps its value, even 0, and a workbook without calcPr does not
  // gain one.
  for (std::string_view keep :
       {R"(<workbook><calcPr fullCalcOnLoad="0"/></workbook>)", "<workbook/>"})
    EXPECT_EQ(setFullCalc(keep), keep);
}

}  // namespace
}  // namespace brinmar::docs
