/*
 * Checks the workbook reader and its field and table detection by building small packages in
 * memory, opening them with openXLSX and comparing the resulting XlsxDoc with literal
 * expectations. Sheet XML, or a list of cells, becomes a part, and workbook() or makeZip packs it
 * with relationships and styles. Larger results are flattened to text by helpers such as
 * readingOf, sheetDump and fieldLines, so one comparison covers many facts. Two readings of the
 * same sheet bytes, readSheet and readSheetTree, are also held against each other on handwritten,
 * committed and damaged sheets. Style numbers in the cell lists are positions in the cellXfs of
 * kTestStyles, so those must change together.
 */
#include "forms/xlsx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "forms/testzip.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// Holds the whole attribute, name and quotes included, so that it can be pasted into a start tag.
// Where a bare namespace is needed, as for prefixedXml further down, the address is spelled out
// again.
constexpr std::string_view kRelNs =
    R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships")";

// Writes the pairs in the order given and without escaping, so ids and targets must not hold
// quotes or ampersands. The type is the same "t" for each relationship, so a part reached through
// such a part has been told apart by its id or its target and not by its type. Tests that open
// styles or a theme from unusual folders lean on this.
std::string rels(const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string out = "<Relationships " + std::string(kRelNs) + ">";
  for (const auto& [id, target] : targets)
    out += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
  return out + "</Relationships>";
}

// Writes sheetData with a start and an end tag even when there are no cells. OpensWorkbooks
// compares the first 11 bytes of the element with "<sheetData>", which a self-closed element would
// not match.
std::string sheetXml(std::string_view cells = "") {
  return "<worksheet><sheetData>" + std::string(cells) + "</sheetData></worksheet>";
}

// Built while the globals are initialised. That is in order because rels() reads just its argument
// and the constexpr kRelNs, which exists before dynamic initialisation starts.
const std::string kPkgRels = rels({{"rId1", "xl/workbook.xml"}});

// Column letters are a base 26 count without a zero digit, and the cases sit where the number of
// letters changes. 28 is 1 * 26 + 2, so AB; 702 is 26 * 26 + 26, so ZZ, and 703 is the first with
// three letters, 676 + 26 + 1, so AAA.
TEST(Xlsx, CellReferences) {
  EXPECT_EQ(cellRef(3, 28), "AB3");
  EXPECT_EQ(cellRef(1, 703), "AAA1");
  EXPECT_EQ(cellRef(7, 26), "Z7");
  EXPECT_EQ(cellRef(2, 702), "ZZ2");
  // Column 0 has no letters, so the row number stands alone and the result is not a usable cell
  // reference.
  EXPECT_EQ(cellRef(4, 0), "4");
  // Pairs are row first, then column, and {0, 0} stands for a refused text, which works because
  // real rows and columns start at 1. Dollar signs and surrounding blanks are accepted, a tab and
  // a no-break space among them. Lower case, half a reference, four letters, a range and a row
  // number too big for an int are refused. XFD is 24 * 676 + 6 * 26 + 4 = 16384.
  const struct {
    std::string_view in;
    std::pair<int, int> want;
  } refs[] = {{" $AB$3 ", {3, 28}}, {"A1", {1, 1}},    {"XFD1048576", {1048576, 16384}},
              {"ab3", {0, 0}},      {"A", {0, 0}},     {"ABCD1", {0, 0}},
              {"3", {0, 0}},        {"A1:B2", {0, 0}}, {"A99999999999", {0, 0}},
              {"A1\t", {1, 1}},     {"B2 ", {2, 2}},   {"\u00a0C3", {3, 3}}};
  for (const auto& c : refs) EXPECT_EQ(parseRef(c.in), c.want) << c.in;
  // The corners come back in the order written, as row, column, row, column, so C5:A1 gives 5, 3,
  // 1, 1 and is not turned round. A caller that needs the top-left corner first has to check for
  // that itself. A single cell becomes a range with equal corners, and whatever follows a second
  // colon is dropped.
  EXPECT_EQ(parseRange("C5:A1"), (XRange{5, 3, 1, 1}));
  EXPECT_EQ(parseRange("B2"), (XRange{2, 2, 2, 2}));
  EXPECT_EQ(parseRange("A1:B2:C3"), (XRange{1, 1, 2, 2}));
}

// Follows the way from package relationships to workbook part to sheet parts. A sheet that cannot
// be reached or read is skipped, and opening fails once no sheet is left.
TEST(Xlsx, OpensWorkbooks) {
  const std::string wbRels = rels({{"rId1", "worksheets/sheet1.xml"},
                                   {"rId2", "worksheets/sheet2.xml"},
                                   {"rId3", "worksheets/sheet3.xml"},
                                   {"rId9", "sharedStrings.xml"}});
  // "Lost" asks for rId7, which wbRels does not list, so it is skipped without failing the
  // workbook and the later sheets move up: Crew is the fourth sheet written but sheets[2] when
  // read. The state attribute stands before r:id in one sheet and after it in another, and both
  // "hidden" and "veryHidden" count as hidden.
  const std::string threeSheets =
      R"(<workbook><sheets><sheet name="Arrival" r:id="rId1"/><sheet name="Lost" r:id="rId7"/>)"
      R"(<sheet name="Secret" state="veryHidden" r:id="rId2"/><sheet name="Crew" r:id="rId3" state="hidden"/></sheets></workbook>)";
  // The three strings cover kept outer spaces, runs joined into one text, and entities turned into
  // characters. The phonetic text inside rPh must stay out, so the second string is expected as
  // "Port of arrival" without the Japanese reading.
  const std::string sst =
      R"(<sst><si><t xml:space="preserve"> Name of vessel </t></si>)"
      R"(<si><r><rPr><b/></rPr><t>Port of </t></r><r><t>arrival</t></r><rPh sb="0" eb="1"><t>ポート</t></rPh><phoneticPr fontId="1"/></si>)"
      R"(<si><t>&lt;IMO&gt;</t></si></sst>)";
  const std::vector<TestPart> good = {{"_rels/.rels", kPkgRels},
                                      {"xl/workbook.xml", threeSheets},
                                      {"xl/_rels/workbook.xml.rels", wbRels},
                                      {"xl/sharedStrings.xml", sst},
                                      {"xl/worksheets/sheet1.xml", sheetXml()},
                                      {"xl/worksheets/sheet2.xml", sheetXml()},
                                      {"xl/worksheets/sheet3.xml", sheetXml()}};
  // Workbook part named by relationships, in a folder of its own, with no shared strings.
  const std::vector<TestPart> elsewhere = {
      {"_rels/.rels", rels({{"rId1", "book/myworkbook.xml"}})},
      {"book/myworkbook.xml",
       R"(<workbook><sheets><sheet name="Only" r:id="r1"/></sheets></workbook>)"},
      {"book/_rels/myworkbook.xml.rels", rels({{"r1", "../sheets/s.xml"}})},
      {"sheets/s.xml", sheetXml(R"(<row r="1"/>)")}};
  // No package relationships at all: the default workbook part.
  const std::vector<TestPart> noPkgRels = {
      {"xl/workbook.xml", R"(<workbook><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", rels({{"rId1", "worksheets/sheet1.xml"}})},
      {"xl/worksheets/sheet1.xml", sheetXml()}};
  // Shared by three failing cases, so that these differ just in what rId1 leads to: a chart sheet,
  // no relationships part at all, or a sheet that does not parse.
  const std::string oneSheet =
      R"(<workbook><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
  // An empty err means the workbook must open and names is compared; otherwise names is unused.
  // "*" accepts any detail that is not empty, for the case where the exact wording is not pinned
  // down. A sheet that does not parse gives the same "no sheets" as an unreachable one, because it
  // is skipped and then nothing remains.
  const struct {
    std::string name;
    std::vector<TestPart> parts;
    std::string err;                 // detail of the "bad_file" failure, or empty
    std::vector<std::string> names;  // sheets read, "!" marking a hidden one
  } cases[] = {
      {"good", good, "", {"Arrival", "!Secret", "!Crew"}},
      {"elsewhere", elsewhere, "", {"Only"}},
      {"no package rels", noPkgRels, "", {"S"}},
      {"no workbook", {{"_rels/.rels", kPkgRels}, {"xl/other.xml", "<a/>"}}, "no workbook.xml", {}},
      {"bad workbook",
       {{"xl/workbook.xml", "<workbook><sheets>&bogus;</sheets></workbook>"}},
       "*",
       {}},
      {"chart only",
       {{"xl/workbook.xml", oneSheet},
        {"xl/_rels/workbook.xml.rels", rels({{"rId1", "chartsheets/sheet1.xml"}})},
        {"xl/chartsheets/sheet1.xml", "<chartsheet><drawing r:id=\"rId1\"/></chartsheet>"}},
       "no sheets",
       {}},
      {"no workbook rels",
       {{"xl/workbook.xml", oneSheet}, {"xl/worksheets/sheet1.xml", sheetXml()}},
       "no sheets",
       {}},
      {"sheet does not parse",
       {{"xl/workbook.xml", oneSheet},
        {"xl/_rels/workbook.xml.rels", rels({{"rId1", "worksheets/sheet1.xml"}})},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>&bogus;</sheetData></worksheet>"}},
       "no sheets",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = openXLSX(makeZip(c.parts));
    if (!c.err.empty()) {
      // The fatal form matters: it leaves the test if the workbook opened after all, so error() is
      // not read from a result that holds a document.
      ASSERT_FALSE(d);
      EXPECT_EQ(d.error().code, "bad_file");
      if (c.err != "*") {
        EXPECT_EQ(d.error().detail, c.err);
      }
      EXPECT_FALSE(d.error().detail.empty());
      continue;
    }
    ASSERT_TRUE(d) << d.error().text();
    std::vector<std::string> names;
    for (const auto& sh : (*d)->sheets) {
      names.push_back((sh->Hidden ? "!" : "") + sh->Name);
      // The node stores offsets and not text, so raw() needs the same src that was read. Cutting
      // sheetData out of it and comparing the start proves that the offsets still fit the bytes
      // the sheet keeps.
      ASSERT_NE(sh->sheetData, nullptr);
      EXPECT_EQ(sh->sheetData->raw(sh->src).substr(0, 11), "<sheetData>");
      // After reading, the bytes live in the sheet's src and the package has let go of its copy.
      // Code that wants a sheet part has to take it from the sheet and not from pkg.data.
      EXPECT_FALSE((*d)->pkg.data.contains(sh->Part)) << "sheet bytes held twice";
    }
    EXPECT_EQ(names, c.names);
  }

  auto d = openXLSX(makeZip(good));
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)->ss, (std::vector<std::string>{" Name of vessel ", "Port of arrival", "<IMO>"}));
  EXPECT_EQ((*d)->sheets[2]->Part, "xl/worksheets/sheet3.xml");
  EXPECT_EQ((*d)->sheets[2]->Rels, "xl/worksheets/_rels/sheet3.xml.rels");
  // This package has no styles part, so style() answers with a default for index 0 as well as for
  // a negative index. Callers may therefore pass a cell's style number without checking it first.
  EXPECT_EQ((*d)->style(0).NumFmt, 0);
  EXPECT_EQ((*d)->style(-1).Fill, "");
  auto e = openXLSX(makeZip(elsewhere));
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)->wbPart, "book/myworkbook.xml");
  // "../sheets/s.xml" is resolved against the workbook's own folder "book", and the relationships
  // path is then built from the sheet's folder and name. The package holds no part of that name,
  // so Rels says where one would be and is no proof that it exists.
  EXPECT_EQ((*e)->sheets[0]->Rels, "sheets/_rels/s.xml.rels");
  EXPECT_TRUE((*e)->ss.empty());

  auto notZip = openXLSX("not a zip at all, just text");
  ASSERT_FALSE(notZip);
  EXPECT_EQ(notZip.error().code, "bad_file");
}

// One line per cell format: format id, bold/italic/underline, size, colours, font, edges,
// alignment.
std::string styleLine(const XStyle& s) {
  // The size is cut to a whole number, so 11.5 would read as 11. Empty values leave their
  // separators standing: a format without a font has two spaces in a row, as in "0 --- 0 /8FAADC
  // dashed,thin,, ,". Expected texts must keep those blanks exactly.
  return std::to_string(s.NumFmt) + " " + (s.Bold ? "b" : "-") + (s.Ital ? "i" : "-") +
         (s.Under ? "u" : "-") + " " + std::to_string(int(s.Size)) + " " + s.Color + "/" + s.Fill +
         " " + s.Font + " " + s.BL + "," + s.BR + "," + s.BT + "," + s.BB + " " + s.HAlign + "," +
         s.VAlign + (s.Wrap ? ",wrap" : "");
}

TEST(Xlsx, StylesColoursAndNumberFormats) {
  // The scheme lists the dark colour first, yet the light one is expected at index 0 and the dark
  // one at index 1, so the first pair is swapped on reading. The font with theme="1" below comes
  // out as 000000 for that reason. The lower case "ffffff" is also raised to upper case.
  const std::string theme =
      R"(<a:theme><a:themeElements><a:clrScheme name="Office">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
      R"(<a:lt1><a:sysClr val="window" lastClr="ffffff"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>)"
      R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>)"
      R"(</a:clrScheme></a:themeElements></a:theme>)";
  // The cellXfs entries at the end line up one to one with the want array below, so adding an xf
  // means adding a line there at the same place. Several entries point at fonts or borders that do
  // not exist, or hold values that are no numbers, to show that these fall back to defaults
  // instead of failing.
  const std::string styles =
      R"(<styleSheet><numFmts count="11">)"
      R"(<numFmt numFmtId="14" formatCode="m/d/yyyy"/><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm"/>)"
      R"(<numFmt numFmtId="165" formatCode="d-mmm-yy"/><numFmt numFmtId="166" formatCode="mmmm yyyy"/>)"
      R"(<numFmt numFmtId="167" formatCode="[$-409]dd/mm/yyyy"/><numFmt numFmtId="168" formatCode="0.00&quot;d&quot;"/>)"
      R"(<numFmt numFmtId="169" formatCode="General"/><numFmt numFmtId="170" formatCode="#,##0.000"/>)"
      R"(<numFmt numFmtId="171" formatCode="h:mm"/><numFmt numFmtId="172" formatCode="[h]:mm:ss"/></numFmts>)"
      R"(<fonts><font><sz val="11"/><color theme="1"/><name val="Calibri"/></font>)"
      R"(<font><b/><i val="0"/><u val="none"/><sz val="14"/><color rgb="FF1F497D"/><name val="Arial"/></font>)"
      R"(<font><b val="false"/><i/><u val="single"/><sz val="x"/><color rgb="1f497d"/></font></fonts>)"
      R"(<fills><fill><patternFill patternType="none"/></fill>)"
      R"(<fill><patternFill patternType="gray125"><fgColor rgb="FFFF0000"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor auto="1"/><bgColor indexed="13"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor theme="4" tint="0.4"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor theme="4" tint="-0.25"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor indexed="64"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="darkGrid"><fgColor indexed="10"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor theme="12" indexed="10"/></patternFill></fill>)"
      R"(<fill><gradientFill><stop position="0"><color rgb="FF00FF00"/></stop></gradientFill></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor theme="5"/></patternFill></fill></fills>)"
      R"(<borders><border/>)"
      R"(<border><start style="thin"/><end style="medium"/><top style="hair"/><bottom style="double"/></border>)"
      R"(<border><left style="none"/><right style="thin"/><start style="dashed"/></border></borders>)"
      R"(<cellXfs><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>)"
      R"(<xf numFmtId="14" fontId="1" fillId="2" borderId="1"><alignment horizontal="center" vertical="top" wrapText="1"/></xf>)"
      R"(<xf fontId="7" fillId="3" borderId="2"/><xf numFmtId="x" fontId="-1" fillId="4"/>)"
      R"(<xf fillId="5"/><xf fillId="6"/><xf fillId="7"/><xf fillId="8"/><xf fillId="1"/>)"
      R"(<xf fontId="2" fillId="9" borderId="9"><alignment wrapText="false"/></xf></cellXfs></styleSheet>)";
  auto d =
      openXLSX(makeZip({{"xl/workbook.xml",
                         R"(<workbook><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
                        {"xl/_rels/workbook.xml.rels", rels({{"rId1", "worksheets/sheet1.xml"},
                                                             {"rId2", "theme/theme7.xml"},
                                                             {"rId3", "s/styles.xml"}})},
                        {"xl/theme/theme7.xml", theme},
                        {"xl/s/styles.xml", styles},
                        {"xl/worksheets/sheet1.xml", sheetXml()}}));
  ASSERT_TRUE(d) << d.error().text();
  const XlsxDoc& x = **d;
  // The scheme gives six colours but the list has twelve places. Those not given stay empty, so
  // index 11 can be read and yields no colour, while index 12, used by one of the fills, is out of
  // range.
  ASSERT_EQ(x.theme.size(), 12u);
  EXPECT_EQ(x.theme[0], "FFFFFF");
  EXPECT_EQ(x.theme[4], "4472C4");
  EXPECT_EQ(x.theme[11], "");

  // In the second entry the foreground colour is automatic, so the background colour FFFF00 is
  // used, and start and end borders are read as left and right. In the third, fontId 7 does not
  // exist, which leaves the font empty, and a left edge of "none" gives way to the dashed start
  // edge. In the last, a size of "x" becomes 0 and the missing border 9 becomes no border.
  const std::string_view want[] = {
      "0 --- 11 000000/ Calibri ,,, ,",
      "14 b-- 14 1F497D/FFFF00 Arial thin,medium,hair,double center,top,wrap",
      "0 --- 0 /8FAADC  dashed,thin,, ,",
      "0 --- 0 /335693  ,,, ,",
      "0 --- 0 /  ,,, ,",        // indexed 64: no colour
      "0 --- 0 /FF0000  ,,, ,",  // indexed 10 of a pattern fill
      "0 --- 0 /  ,,, ,",        // theme 12 is out of range and does not fall back to indexed
      "0 --- 0 /  ,,, ,",        // gradient
      "0 --- 0 /  ,,, ,",        // gray125 with colours set
      "0 -iu 0 1F497D/ED7D31  ,,, ,",
  };
  // The sizes must agree before the loop, since want is indexed by the same counter and styleLine
  // would otherwise compare defaults from style() with real entries.
  ASSERT_EQ(x.styles.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(styleLine(x.style(int(i))), want[i]) << i;
  EXPECT_EQ(styleLine(x.style(99)), styleLine(XStyle{}));

  // For 4472C4 at 0.4 the first channel is 68, and 68 + 0.4 * (255 - 68) = 142.8, which rounds to
  // 143 or 8F. At -0.25 it is 68 * 0.75 = 51, or 33. A tint of 1 ends in white and -1 in black.
  // Text that is not six hex digits comes back unchanged, whatever the tint.
  const struct {
    std::string_view hex;
    double tint;
    std::string_view want;
  } tints[] = {{"4472C4", 0.4, "8FAADC"},  {"4472C4", -0.25, "335693"}, {"000000", 0.5, "808080"},
               {"FFFFFF", -0.5, "808080"}, {"4472C4", 1, "FFFFFF"},     {"4472C4", -1, "000000"},
               {"4472C4", 0, "4472C4"},    {"4472C", 0.5, "4472C"},     {"GG0000", 0.5, "GG0000"}};
  for (const auto& t : tints) EXPECT_EQ(tintHex(t.hex, t.tint), t.want) << t.hex << " " << t.tint;

  // The three answers are independent. Format 166 is a date but has no style, since "mmmm yyyy"
  // names no day. Format 168 has a quoted d, which is text, so it stays numeric. The mm in "h:mm"
  // means minutes and makes no date. For 164 the time is dropped from the style, and for 167 the
  // locale mark in brackets. General and the unknown id 999 are neither dates nor numeric.
  const struct {
    int id;
    bool date;
    std::string_view style;
    bool numeric;
  } fmts[] = {
      {14, true, "m/d/yyyy", false},  // built-in date whatever its own code
      {15, true, "dd-Mmm-yy", false},
      {22, true, "dd/mm/yyyy", false},
      {18, false, "", false},
      {0, false, "", false},
      {11, false, "", false},
      {13, false, "", false},
      {3, false, "", true},
      {40, false, "", true},
      {164, true, "yyyy-mm-dd", false},
      {165, true, "d-Mmm-yy", false},
      {166, true, "", false},
      {167, true, "dd/mm/yyyy", false},
      {168, false, "", true},
      {169, false, "", false},
      {170, false, "", true},
      {171, false, "", false},
      {172, false, "", false},

      {999, false, "", false},
  };
  for (const auto& f : fmts) {
    EXPECT_EQ(x.isDateFmt(f.id), f.date) << f.id;
    EXPECT_EQ(x.dateStyleOfFmt(f.id), f.style) << f.id;
    EXPECT_EQ(x.numFmtIsNumeric(f.id), f.numeric) << f.id;
  }
}

// The order of the xf elements is what counts: a cell's s attribute is a position in this list,
// and the enum below names the same positions. Insert a new format at the end, as one placed
// earlier would shift the numbers written out in the sheets of many tests.
const std::string kTestStyles =
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd.mm.yyyy"/>)"
    R"(<numFmt numFmtId="165" formatCode="#,##0.0;[Red]-#,##0.0"/></numFmts>)"
    R"(<fonts><font/><font><b/></font><font><sz val="14"/></font></fonts>)"
    R"(<fills><fill/><fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/></patternFill></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFffffff"/></patternFill></fill></fills>)"
    R"(<borders><border/><border><bottom style="thin"/></border>)"
    R"(<border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/></border></borders>)"
    R"(<cellXfs><xf/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="4"/><xf numFmtId="3"/>)"
    R"(<xf numFmtId="165"/><xf borderId="1"/><xf fillId="2"/><xf fillId="3"/>)"
    R"(<xf fontId="1"/><xf fontId="2"/><xf borderId="2"/><xf fontId="1" fillId="2"/></cellXfs></styleSheet>)";
// Cell formats of kTestStyles.
enum : int {
  // Starts at 1 because position 0 is the plain format. Sheets written as text use the bare
  // numbers: "B4|6" is kBottomLine, "A1|9" is kBold and "A3|11" is kBoxed.
  kDate14 = 1,
  kDateDots,
  kFmt4,
  kFmt3,
  kFmtRed,
  kBottomLine,
  kYellow,
  kWhite,
  kBold,
  kBig,
  kBoxed,
  kBoldFill
};

// A workbook of the sheets (name, sheet XML; a name starting with "!" is hidden) with the test
// styles, the shared strings and further parts.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& sheets,
                     const std::vector<std::string>& strings = {},
                     std::vector<TestPart> more = {}) {
  // Names and strings are pasted in without escaping, so a text with an ampersand must be passed
  // as an entity. The shared strings keep their outer blanks through xml:space, and their order in
  // the vector is the index that cells of type "s" refer to.
  std::string wb = "<workbook><sheets>", sst = "<sst>";
  // The ids rS and rT cannot collide with the rId1, rId2 and so on that the loop gives to sheets.
  // Styles and shared strings are put into the package in any case, even when no strings are
  // passed.
  std::vector<std::pair<std::string, std::string>> targets = {{"rS", "styles.xml"},
                                                              {"rT", "sharedStrings.xml"}};
  std::vector<TestPart> parts = {{"_rels/.rels", kPkgRels}, {"xl/styles.xml", kTestStyles}};
  for (size_t i = 0; i < sheets.size(); ++i) {
    // Ids and file names count from 1 while the reader's sheet indexes count from 0. The first
    // sheet is sheet1.xml in the package and sheets[0], with field ids starting "x0:", once it is
    // open.
    const std::string id = "rId" + std::to_string(i + 1), file = "sheet" + std::to_string(i + 1);
    // The mark is cut off the name and becomes the state attribute, so an expected name is written
    // without it. A visible sheet whose real name starts with "!" cannot be made this way.
    const bool hidden = sheets[i].first.starts_with('!');
    wb += "<sheet name=\"" + sheets[i].first.substr(hidden ? 1 : 0) + "\" r:id=\"" + id + "\"" +
          (hidden ? " state=\"hidden\"" : "") + "/>";
    targets.emplace_back(id, "worksheets/" + file + ".xml");
    parts.push_back({"xl/worksheets/" + file + ".xml", sheets[i].second});
  }
  for (const std::string& t : strings) sst += "<si><t xml:space=\"preserve\">" + t + "</t></si>";
  parts.push_back({"xl/workbook.xml", wb + "</sheets></workbook>"});
  parts.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
  parts.push_back({"xl/_rels/workbook.xml.rels", rels(targets)});
  // Further parts come last and under the names given. A caller that adds relationships for its
  // sheet has to know that a single sheet is xl/worksheets/sheet1.xml.
  for (TestPart& p : more) parts.push_back(std::move(p));
  return makeZip(parts);
}

// The sheet is named Arrival, which is why expected places read "Arrival!B3". A failed open is
// recorded with ADD_FAILURE, since the fatal macros return void and cannot be used in a function
// with a result. The caller then gets null and has to stop with its own ASSERT_TRUE before using
// the document.
std::unique_ptr<XlsxDoc> openOne(const std::string& sheet, const std::vector<std::string>& ss = {},
                                 std::vector<TestPart> more = {}) {
  auto d = openXLSX(workbook({{"Arrival", sheet}}, ss, std::move(more)));
  if (!d) ADD_FAILURE() << d.error().text();
  return d ? std::move(*d) : nullptr;
}

// What a reader made of a workbook, one line per fact: sheets, shared strings, formats,
// cells, merges, places and date samples.
std::string readingOf(const XlsxDoc& d) {
  // Leaves out byte offsets and prefixes on purpose, because those differ between two spellings of
  // the same workbook while everything listed here must not. sheetDump is the stricter counterpart
  // for two readings of identical bytes.
  std::string out;
  for (const std::string& s : d.ss) out += "ss " + s + "\n";
  for (const XStyle& s : d.styles) out += "xf " + styleLine(s) + "\n";
  for (const auto& sh : d.sheets) {
    out += "sheet " + sh->Name + " " + sh->Part + (sh->Hidden ? " hidden" : "") + " " +
           sh->drawing + "\n";
    for (const auto& [r, row] : sh->cells) {
      for (const XCell& c : row)
        out += cellRef(c.R, c.C) + " s" + std::to_string(c.S) + " t" + c.T + " [" + c.Text + "]" +
               (c.Num ? " N" : "") + (c.Date ? " D" : "") + (c.Rich ? " R" : "") +
               (c.F ? " F" : "") + "\n";
    }
    for (const XRange& g : sh->merges)
      out += "merge " + cellRef(g.R1, g.C1) + ":" + cellRef(g.R2, g.C2) + "\n";
    out += "extent " + std::to_string(sh->maxR) + "x" + std::to_string(sh->maxC) + "\n";
  }
  for (const FieldSpec& f : d.fspecs) out += "field " + f.id + " " + f.label + "\n";
  for (const std::string& s : d.samples) out += "sample " + s + "\n";
  return out;
}

// Workbooks whose parts put their elements under a prefix read as the same workbook written
// with default namespaces: workbook, sheets, shared strings (rich runs too), styles and
// relationships, with the prefix declared where other writers declare it.
TEST(Xlsx, NamespacePrefixesReadAsTheirNamespace) {
  constexpr std::string_view kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The parts are first written with a default namespace and then passed through prefixedXml, so
  // each variant comes from one source and differs in spelling alone.
  const std::string ns = " xmlns=\"" + std::string(kSheetNs) + "\"";
  const std::string wb = "<workbook" + ns + " xmlns:r=\"" + std::string(kR) +
                         "\"><workbookPr/><sheets><sheet name=\"Arrival\" sheetId=\"1\" "
                         "r:id=\"rId1\"/><sheet name=\"Crew\" sheetId=\"2\" state=\"hidden\" "
                         "r:id=\"rId2\"/></sheets><calcPr calcId=\"1\"/></workbook>";
  const std::string sst =
      "<sst" + ns +
      R"( count="3"><si><t>Name of vessel</t></si><si><r><rPr><b/><sz val="11"/></rPr><t>Port of </t></r>)"
      R"(<r><t xml:space="preserve">arrival</t></r><rPh sb="0" eb="1"><t>ポ</t></rPh></si><si><t>Date of arrival</t></si></sst>)";
  const std::string styles =
      "<styleSheet" + ns +
      R"(><numFmts count="1"><numFmt numFmtId="164" formatCode="dd-mmm-yyyy"/></numFmts>)"
      R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="14"/><color rgb="FFFF0000"/><name val="Arial"/></font></fonts>)"
      R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/></patternFill></fill></fills>)"
      R"(<borders count="2"><border/><border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/></border></borders>)"
      R"(<cellXfs count="4"><xf numFmtId="0" fontId="0"/><xf numFmtId="0" fontId="1" fillId="2"/>)"
      R"(<xf numFmtId="0" borderId="1"/><xf numFmtId="164" borderId="1"><alignment horizontal="center"/></xf></cellXfs></styleSheet>)";
  // The cells cover the ways a value can be held: inline runs, shared strings, an ISO date, a date
  // serial, a formula's stored value and a boolean. B5 and C5 share the format dd-mmm-yyyy but
  // store their dates differently: serial 45000 is 292 days before 45292, the first day of 2024,
  // and so is 15-Mar-2023.
  const std::string sheet =
      "<worksheet" + ns + " xmlns:r=\"" + std::string(kR) +
      R"("><sheetFormatPr defaultRowHeight="15"/><cols><col min="1" max="1" width="30"/></cols><sheetData>)"
      R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><r><t>ARRIVAL </t></r><r><rPr><b/></rPr><t>REPORT</t></r></is></c></row>)"
      R"(<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3" s="2"/><c r="C3" s="2"/></row>)"
      R"(<row r="4"><c r="A4" t="s"><v>1</v></c><c r="B4" s="2"/><c r="C4" s="2"/></row>)"
      R"(<row r="5"><c r="A5" t="s"><v>2</v></c><c r="B5" s="3" t="d"><v>2024-03-05T00:00:00</v></c><c r="C5" s="3"><v>45000</v></c></row>)"
      R"(<row r="6"><c r="A6"><f>1+1</f><v>2</v></c><c r="B6" t="b"><v>1</v></c></row>)"
      R"(</sheetData><mergeCells count="1"><mergeCell ref="B3:C3"/></mergeCells></worksheet>)";
  const std::string crew = "<worksheet" + ns +
                           R"(><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)";
  // The first sheet's target is relative to the workbook and the second's starts at the package
  // root with a slash. Both must end as a part name without a leading slash, as the expected
  // "xl/worksheets/sheet2.xml" shows.
  const std::string wbRels =
      "<Relationships " + std::string(kRelNs) + ">" +
      R"(<Relationship Id="rId1" Type="t" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="t" Target="/xl/worksheets/sheet2.xml"/>)"
      R"(<Relationship Id="rId3" Type="t" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="t" Target="styles.xml"/></Relationships>)";
  // p: the prefix of the workbook's elements, rp: of the relationship attributes, pp: of the
  // relationships parts' elements.
  auto parts = [&](std::string_view p, std::string_view rp, std::string_view pp) {
    // Renames the relationships prefix in the declaration and in the id attributes together, since
    // changing one of them would leave the prefix unbound. The pattern for the attribute starts
    // with a blank, so it matches a whole attribute name and not the end of another.
    auto rel = [&](std::string x) {
      if (rp == "r") return x;
      for (const std::string from : {"xmlns:r=", " r:id="}) {
        const std::string to = from == "xmlns:r=" ? "xmlns:" + std::string(rp) + "="
                                                  : " " + std::string(rp) + ":id=";
        // The search resumes behind the text just put in, so the loop ends even for a prefix whose
        // replacement contains the pattern again.
        for (size_t at = x.find(from); at != std::string::npos; at = x.find(from, at + to.size()))
          x.replace(at, from.size(), to);
      }
      return x;
    };
    const std::string_view pkgNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    return std::vector<TestPart>{
        {"_rels/.rels", prefixedXml(kPkgRels, pp, pkgNs)},
        {"xl/workbook.xml", rel(prefixedXml(wb, p))},
        {"xl/_rels/workbook.xml.rels", prefixedXml(wbRels, pp, pkgNs)},
        {"xl/sharedStrings.xml", prefixedXml(sst, p)},
        {"xl/styles.xml", prefixedXml(styles, p)},
        {"xl/worksheets/sheet1.xml", rel(prefixedXml(sheet, p))},
        {"xl/worksheets/sheet2.xml", prefixedXml(crew, p)}};
  };
  // The unprefixed workbook is opened first and its reading becomes the yardstick for the
  // variants, so a change in what readingOf prints needs no new expected text except for the few
  // facts checked next.
  auto plain = openXLSX(makeZip(parts("", "r", "")));
  ASSERT_TRUE(plain) << plain.error().text();
  const std::string want = readingOf(**plain);
  // Comparing variants with each other would also pass if all of them were read equally wrong.
  // These few facts tie the yardstick itself to known values.
  for (const std::string_view need :
       {"ss Port of arrival\n", "A1 s1 tinlineStr [ARRIVAL REPORT] R\n",
        "B5 s3 td [05-Mar-2024] D\n", "C5 s3 t [15-Mar-2023] D\n", "merge B3:C3\n",
        "sheet Crew xl/worksheets/sheet2.xml hidden", "xf 0 b-- 14 FF0000/FFFF00 Arial"})
    EXPECT_NE(want.find(need), std::string::npos) << need << "\n" << want;
  EXPECT_EQ((*plain)->sheets[0]->ns, "");
  EXPECT_EQ((*plain)->wbNs, "");

  // The fourth kind leaves the elements unprefixed and renames just the relationship attributes,
  // which shows that the two are resolved separately. The third puts the prefix x on the
  // relationships parts, where it stands for another namespace than the x of the first two.
  const struct {
    std::string_view p, rp, pp;
  } kinds[] = {{"x", "r", ""}, {"x", "rel", "pr"}, {"ss", "r", "x"}, {"", "d3p1", ""}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(std::string(k.p) + "/" + std::string(k.rp) + "/" + std::string(k.pp));
    auto d = openXLSX(makeZip(parts(k.p, k.rp, k.pp)));
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(readingOf(**d), want);
    const std::string prefix = k.p.empty() ? "" : std::string(k.p) + ":";
    // The stored prefix includes its colon, "x:" for x, and is empty when there is none, so it can
    // be put directly before an element name.
    EXPECT_EQ((*d)->wbNs, prefix);
    EXPECT_EQ((*d)->sheets[0]->ns, prefix);
  }

  // A prefix is its namespace, not its letters: "x" bound elsewhere names no workbook element.
  std::vector<TestPart> other = parts("x", "r", "");
  // Index 1 is the workbook part in the list that parts() returns, so the order there matters. The
  // part is still found through the relationships, but none of its elements count as workbook
  // elements, and the failure is "no sheets" rather than "no workbook.xml".
  other[1].data = prefixedXml(wb, "x", "urn:other");
  auto refused = openXLSX(makeZip(other));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail, "no sheets");
}

// The workbooks of tests/xlsxfiles, each a kind other writers make (tests/xlsxfiles.sh sets
// them beside openpyxl).
TEST(Xlsx, OtherWritersWorkbooks) {
  const struct {
    std::string_view file, sheet, ref, text, flags;  // flags: N number, D date, R rich
  } cells[] = {
      {"prefixed.xlsx", "Particulars", "A2", "Port of arrival", ""},
      {"prefixed.xlsx", "Particulars", "B2", "Жук & Щ", ""},
      {"prefixed.xlsx", "Particulars", "B3", "23450", "N"},
      {"prefixed.xlsx", "Particulars", "A4", "Date of arrival", "R"},
      {"prefixed.xlsx", "Particulars", "C4", "06-Mar-2024", "D"},
      {"prefixed.xlsx", "Particulars", "A6", "TRUE", ""},
      {"prefixed.xlsx", "Crew", "B1", "Northern Tern", ""},
      {"relprefix.xlsx", "Particulars", "A4", "Date of arrival", "R"},
      {"isodates.xlsx", "Dates", "B1", "05-Mar-2024", "D"},
      {"isodates.xlsx", "Dates", "B3", "30/11/2019", "D"},
      {"isodates.xlsx", "Dates", "B4", "29-Nov-2029", "D"},
  };
  // Holds one opened document per file, so a workbook checked by several entries is read once.
  // operator[] makes an empty pointer for a new name, and that null is the sign that the file
  // still has to be opened.
  std::map<std::string, std::unique_ptr<XlsxDoc>, std::less<>> docs;
  for (const auto& c : cells) {
    SCOPED_TRACE(std::string(c.file) + " " + std::string(c.ref));
    auto& d = docs[std::string(c.file)];
    if (!d) {
      // Binary mode keeps the zip bytes as they are on systems where text mode would change line
      // ends.
      std::ifstream in(std::string(BRINMAR_SOURCE_DIR) + "/tests/xlsxfiles/" + std::string(c.file),
                       std::ios::binary);
      auto opened = openXLSX(std::string(std::istreambuf_iterator<char>(in), {}));
      ASSERT_TRUE(opened) << opened.error().text();
      d = std::move(*opened);
    }
    const auto sh = std::ranges::find(d->sheets, c.sheet, [](const auto& s) { return s->Name; });
    ASSERT_NE(sh, d->sheets.end());
    const auto [r, col] = parseRef(c.ref);
    const XCell* x = (*sh)->cell(r, col);
    // Checked fatally because the following expectations go through the pointer. A cell the reader
    // did not store would otherwise end the whole test program.
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Text, c.text);
    EXPECT_EQ(std::string(x->Num ? "N" : "") + (x->Date ? "D" : "") + (x->Rich ? "R" : ""), c.flags);
  }
}

// Everything reading a sheet gives, one fact a line: the elements the writer splices at with
// their spans and attributes, every cell, sizes, merges, extent and pictures.
std::string sheetDump(const XSheet& sh) {
  // Prints a dash for a null node and otherwise the name, the stored offsets and the attributes in
  // order. Two readings of equal bytes must agree on these numbers, not just on the cells' texts,
  // because later writing cuts and pastes at them.
  auto node = [](const XNode* n) {
    if (!n) return std::string("-");
    std::string out = std::string(n->name) + " " + std::to_string(n->s) + " " +
                      std::to_string(n->se) + " " + std::to_string(n->es) + " " +
                      std::to_string(n->e) + (n->self ? " self" : "");
    for (const XAttr& a : n->attrs) out += " " + std::string(a.name) + "=" + std::string(a.value);
    return out;
  };
  std::string out = "ns [" + sh.ns + "] data " + node(sh.sheetData) + "\n";
  // Among the children just the rows are listed, so the two readings may treat other elements
  // inside sheetData differently without failing here. The same holds for children of a row that
  // are not cells.
  if (sh.sheetData) {
    for (const XNode* k : sh.sheetData->kids) {
      if (k->name == "row") out += " data kid " + std::to_string(k->s) + "\n";
    }
  }
  for (const auto& [n, row] : sh.rows) {
    out += "row " + std::to_string(n) + " " + node(row) + "\n";
    for (const XNode* k : row->kids) {
      if (k->name == "c") out += " c " + node(k) + "\n";
    }
  }
  for (const auto& [r, row] : sh.cells) {
    for (const XCell& c : row)
      out += "cell " + std::to_string(r) + " " + std::to_string(c.R) + "," + std::to_string(c.C) +
             " s" + std::to_string(c.S) + " t[" + c.T + "] v[" + c.V + "] [" + c.Text + "]" +
             (c.Num ? " N" : "") + (c.Date ? " D" : "") + (c.Rich ? " R" : "") + (c.F ? " F" : "") +
             " " + node(c.Node) + "\n";
  }
  for (const XRange& g : sh.merges)
    out += "merge " + cellRef(g.R1, g.C1) + ":" + cellRef(g.R2, g.C2) + "\n";
  out += "extent " + std::to_string(sh.maxR) + "x" + std::to_string(sh.maxC) + " default " +
         std::to_string(sh.defColW) + " " + std::to_string(sh.defRowH) + "\n";
  for (const auto& [c, w] : sh.colW)
    out += "colW " + std::to_string(c) + " " + std::to_string(w) + "\n";
  for (const auto& [c, st] : sh.colStyle)
    out += "colStyle " + std::to_string(c) + " " + std::to_string(st) + "\n";
  for (const auto& [c, h] : sh.hidC) out += "hidC " + std::to_string(c) + (h ? "" : " no") + "\n";
  for (const auto& [r, h] : sh.rowH)
    out += "rowH " + std::to_string(r) + " " + std::to_string(h) + "\n";
  for (const auto& [r, h] : sh.hidR) out += "hidR " + std::to_string(r) + (h ? "" : " no") + "\n";
  out += "drawing " + sh.drawing + "\n";
  // Pictures are compared by position and by the length of their data, which keeps a failing dump
  // readable where the full data text would bury the difference.
  for (const XImg& i : sh.images)
    out += "image " + std::to_string(i.FromR) + "," + std::to_string(i.FromC) + " " +
           std::to_string(i.Data.size()) + "\n";
  // Asks the lookups one row and one column past the extent as well, where they should find the
  // same nothing. The bound of 60 keeps a dump to 3,600 places, where an extent of 2000 by 200
  // would mean 400,000 for each reading.
  for (int r = 1; r <= std::min(sh.maxR + 1, 60); ++r) {
    for (int c = 1; c <= std::min(sh.maxC + 1, 60); ++c) {
      if (const XCell* x = sh.cell(r, c)) out += "at " + cellRef(r, c) + " " + x->Text + "\n";
      if (sh.mergeAt(r, c) >= 0) out += "merged " + cellRef(r, c) + "\n";
    }
  }
  return out;
}

// A sheet part read straight from its bytes and read through its tree: whether it is taken,
// what it gives and the date samples it adds.
void expectSameSheet(XlsxDoc& d, const XSheet& like, const std::string& src) {
  // The trace shows the first 300 bytes of the source, enough to recognise a case without printing
  // a whole sheet for each failure.
  SCOPED_TRACE(src.substr(0, 300));
  // Both sheets start blank and get the same name, part and relationships path, and each has its
  // own copy of the source, since the nodes it keeps refer into its own src.
  XSheet a, b;
  for (XSheet* sh : {&a, &b}) {
    sh->Name = like.Name;
    sh->Part = like.Part;
    sh->Rels = like.Rels;
    sh->src = src;
  }
  // Reading a sheet appends its date samples to the document. The count before is kept so that
  // each reading's share can be cut out and then removed. Without the resize in between, the
  // second share would start with the first, and the document would grow with each sheet tried.
  const size_t before = d.samples.size();
  const bool readA = d.readSheet(a);
  const std::vector<std::string> samplesA(d.samples.begin() + long(before), d.samples.end());
  d.samples.resize(before);
  const bool readB = d.readSheetTree(b);
  const std::vector<std::string> samplesB(d.samples.begin() + long(before), d.samples.end());
  d.samples.resize(before);
  // Comes after the samples are restored, so a failure that leaves this function here still hands
  // the caller an unchanged document. It ends just this function; a caller in a loop goes on with
  // its next sheet.
  ASSERT_EQ(readA, readB);
  EXPECT_EQ(samplesA, samplesB);
  // A refused sheet may have been filled in part before the refusal, so the contents are compared
  // just when both readings accepted it.
  if (readA) {
    EXPECT_EQ(sheetDump(a), sheetDump(b));
  }
}

// Sheets of every shape, broken ones among them: read straight from the bytes they are taken
// or skipped as through the tree, and give the same cells, spans, sizes and merges.
TEST(Xlsx, SheetReadStraightFromBytesAsThroughItsTree) {
  const std::string kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // Used in four cases: bare, with a declaration and a drawing, under a prefix, and with a renamed
  // relationships prefix. It mixes cells without references, a row number given twice, rows
  // numbered 0 and -4, second sheetData and mergeCells elements, and merge references that are
  // reversed or no references at all. No values are expected here, as SheetCellsAndTexts pins
  // those down.
  const std::string body =
      R"(<sheetFormatPr defaultColWidth="12.5" defaultRowHeight="18"/><cols><col min="1" max="3" width="20" style="6" hidden="1"/><col min="0" max="2"/><x/></cols>)"
      R"(<sheetData><row r="2" ht="30" hidden="true" customFormat="1" s="7"><c r="A2" t="s"><v>0</v></c><c r="B2"><v>12.50</v></c><c><f>A1</f><v>3</v><f/></c>)"
      R"(<c t="b"><v>1</v></c><c t="inlineStr"><is><r><t>a&amp;</t></r><rPh><t>x</t></rPh><phoneticPr/><t>b<t>n</t>c</t><x><t>d</t></x></is><is><t>second</t></is></c>)"
      R"(<c t="inlineStr" r="M2"><is><t>plain</t></is></c><c t="s" r="N2"><is><t>not inline</t></is></c>)"
      R"(<c t="d" s="1"><v>2024-03-05T10:00:00Z</v></c><c t="str"><v>x<b>in</b>y</v><v>second</v></c><c r="Z2" s="1"><v>45000</v></c><c s="2"><v>44927.5</v></c>)"
      R"(<c r="AA2" s="3"><v>1234567.891</v></c><c t="e"><v>#N/A</v></c><c s="11"/><c t="b"><v> 1</v></c><x><c r="B9"><v>7</v></x></row>)"
      R"(<row><c/><c r="$C$3" s="12"><v>  8 </v></c><c r="bad"><v>1e3</v></c></row><other/><row r="2"><c r="B2"><v>9</v></c><c r="A2"><v>first</v></c></row>)"
      R"(<row r="0"/><row r="-4"><c r="A7"><v>x</v></c></row><row r="3000"><c r="A3000" t="s"><v>1</v></c></row></sheetData>)"
      R"(<sheetData><row r="50"><c><v>ignored</v></c></row></sheetData>)"
      R"(<mergeCells><mergeCell ref="A5:B6"/><mergeCell ref="bad"/><mergeCell ref="C3:A1"/><mergeCell ref="A1:Z1000"/><mergeCell ref="D10:E10"/></mergeCells>)"
      R"(<mergeCells><mergeCell ref="A20:B20"/></mergeCells>)";
  // No case says whether its sheet should be accepted: the test demands that both readings give
  // the same answer, and a refusal by both passes. When adding bytes as hex escapes, mind that an
  // escape swallows all hex digits that follow it, so a text going on with a digit or a letter
  // from a to f needs a split literal.
  const std::string cases[] = {
      // Well formed, in the shapes writers give.
      "<worksheet>" + body + "</worksheet>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"" +
          std::string(kSheetNs) + "\" xmlns:r=\"" + kNsRel + "\">" + body +
          "<drawing r:id=\"rId1\"/></worksheet>",
      "<worksheet><sheetData/></worksheet>",
      "<worksheet><sheetData><row r=\"4\"/><row><c r=\"C5\" "
      "s=\"7\"/></row></sheetData></worksheet>",
      // What comes first anywhere counts: sizes, columns and merges inside the cells' rows.
      "<worksheet><sheetData><row><c><v>1</v><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>"
      "</c><cols><col min=\"2\" max=\"2\" width=\"3\"/></cols></row></sheetData>"
      "<sheetFormatPr defaultColWidth=\"9\"/><cols><col min=\"1\" max=\"1\" width=\"4\"/></cols>"
      "</worksheet>",
      "<a><b><sheetData><row><c><v>1</v></c></row></sheetData></b></a><c/>",
      // Prefixes: the sheet's own namespace, or the relationships' under another prefix, bound
      // on the document element or further in; prefixes of other namespaces.
      prefixedXml("<worksheet>" + body + "</worksheet>", "x"),
      "<worksheet xmlns:rel=\"" + kNsRel + "\">" + body + "<drawing rel:id=\"rId1\"/></worksheet>",
      "<worksheet><sheetData><row xmlns:x=\"" + std::string(kSheetNs) +
          "\"><x:c><x:v>1</x:v></x:c></row></sheetData></worksheet>",
      "<worksheet xmlns:mc=\"urn:mc\" xmlns:x14ac=\"urn:x14ac\"><sheetData><row "
      "x14ac:dyDescent=\"0.25\">"
      "<c><v>1</v></c><mc:c><v>2</v></mc:c></row></sheetData></worksheet>",
      "<worksheet xmlns:r=\"" + kNsRel +
          "\"><sheetData><row><c r:id=\"x\"><v>1</v></c></row>"
          "</sheetData></worksheet>",
      // Unclosed elements at the end, mismatched and stray end tags.
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>12",
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>open",
      "<worksheet><sheetData><row><c><v>1</row></c><c><v>2</v></c></sheetData></worksheet>",
      "</x><worksheet><sheetData><row><c><v>1</v></q></row></sheetData></worksheet></y>",
      // Bad entities and character references, in cells and in parts the reader passes over.
      "<worksheet><sheetData><row><c><v>&bogus;</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c><v>&#0;</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c><v>&#65;&lt;&#x42;</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData/><pageSetup a=\"&nope;\"/></worksheet>",
      "<worksheet><sheetData/></worksheet>&nbsp;",
      // Attributes twice, text after the root, truncated data.
      "<worksheet><sheetData><row r=\"3\" r=\"5\"><c r=\"A3\" r=\"B3\" s=\"1\" s=\"2\" t=\"s\" "
      "t=\"b\"><v>1</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>trailing text",
      "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet><worksheet/>",
      "<worksheet><sheetData><row><c r=\"A1",
      "<worksheet><sheetData><row><c r=\"A1\"",
      "<worksheet><sheetData><row><c r=\"A1\"><v>1</v></c></row></sheetData><mergeCells><mergeCell",
      // Byte order marks, CDATA, comments and processing instructions.
      "\xEF\xBB\xBF<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c><v>\xEF\xBB\xBF</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c t=\"str\"><v><![CDATA[a<b>\r\n]]>c</v></c><c t=\"inlineStr\">"
      "<is><t><![CDATA[x&y]]></t></is></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c><v><![CDATA[1",
      "<worksheet><!-- c --><sheetData><row><c><v>1<!-- x "
      "-->2</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c><v>1</v></c></row><!-- open",
      "<worksheet><sheetData><?pi x?><row><c><v>1<?pi?>2</v></c></row></sheetData></worksheet>",
      "<?xml version=\"1.1\"?><worksheet><sheetData/></worksheet>",
      "<!DOCTYPE worksheet [<!ENTITY e \"x\">]><worksheet><sheetData><row><c><v>&e;</v></c></row>"
      "</sheetData></worksheet>",
      // Characters outside XML, bad UTF-8, broken tags.
      "<worksheet><sheetData><row><c><v>\x01</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c><v>\xC3</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c r=A1><v>1</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><c r=\"<\"><v>1</v></c></row></sheetData></worksheet>",
      "<worksheet><sheetData><row><1c/></row></sheetData></worksheet>",
      // No sheetData at all: a chart sheet.
      "<chartsheet><drawing r:id=\"rId1\"/></chartsheet>",
      "",
  };
  // The document lends its two shared strings and its styles to the cases, so cells of type "s"
  // with index 0 or 1 find a text. Its own sheet serves just as the source of name and paths.
  auto d = openOne(sheetXml(R"(<row><c><v>1</v></c></row>)"), {"Name", "Port of call"});
  ASSERT_TRUE(d);
  for (const std::string& c : cases) expectSameSheet(*d, *d->sheets[0], c);
  // Nests n elements inside a cell with a second value at the bottom. Worksheet, sheetData, row
  // and c are four levels and the inner v is one more, so 995 puts that v at level 1000 and 996
  // puts it at level 1001.
  auto deep = [](int n) {
    std::string s = "<worksheet><sheetData><row><c><v>1</v>";
    for (int i = 0; i < n; ++i) s += "<x>";
    s += "<v>2</v>";
    for (int i = 0; i < n; ++i) s += "</x>";
    return s + "</c></row></sheetData></worksheet>";
  };
  // Nesting within the bound, and one level past it.
  expectSameSheet(*d, *d->sheets[0], deep(995));
  expectSameSheet(*d, *d->sheets[0], deep(996));
}

// Every committed workbook's sheets read the same straight from their bytes as through their
// trees.
TEST(Xlsx, FixtureSheetsReadStraightFromBytesAsThroughTheirTrees) {
  std::vector<std::string> files;
  for (const std::string_view dir : {"brinmar-docs", "tests"}) {
    const auto under = std::filesystem::path(BRINMAR_SOURCE_DIR) / dir;
    for (const auto& e : std::filesystem::recursive_directory_iterator(under)) {
      if (e.path().extension() == ".xlsx" || e.path().extension() == ".xlsm")
        files.push_back(e.path().string());
    }
  }
  // Guards against a test that passes on nothing: if the fixtures moved or the filter stopped
  // matching, the loop below would have no files and no failures.
  ASSERT_GE(files.size(), 15u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    std::ifstream in(f, std::ios::binary);
    auto d = openXLSX(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(d) << d.error().text();
    // The sheet's kept src is read again under the sheet's own name and paths, with the document's
    // real styles and strings, so cell texts are compared under the conditions of the first
    // opening.
    for (const auto& sh : (*d)->sheets) expectSameSheet(**d, *sh, sh->src);
  }
}

// Sheets broken at places chosen by a fixed sequence: a byte dropped, markup put in, a run
// repeated or the rest cut off; both readings take or skip each alike and agree on it.
TEST(Xlsx, DamagedSheetsReadStraightFromBytesAsThroughTheirTrees) {
  std::ifstream in(
      std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/forms/testdata/arrival_form.xlsx",
      std::ios::binary);
  auto d = openXLSX(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(d) << d.error().text();
  const XSheet& sh = *(*d)->sheets[0];
  // Short pieces of markup, entities and single bytes, each of which can turn a well-formed sheet
  // into a broken one or change its structure where it lands. Changing the number of pieces
  // changes which one each draw selects, and so the damage of later rounds.
  const std::string_view bits[] = {
      "<",     ">",    "&",    "\"",   "'",  "</c>", "<v>",     "/>",    "<!--",         "]]>",
      "&amp;", "&#0;", "\x01", "\xC3", "<?", " ",    "<is><t>", "<row>", "xmlns:x=\"\" "};
  // An xorshift generator with a fixed start, so each run damages the same places and a failing
  // round can be repeated. The start must not be zero, because shifting and xoring zero gives zero
  // again and the sequence would stand still.
  uint64_t seed = 88172645463325252ull;
  auto next = [&seed](size_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return size_t(seed % n);
  };
  // Every round starts from the intact source and receives round % 3 + 1 damages: one in round 0,
  // two in round 1, three in round 2, then one again. Later damages in a round fall on the already
  // changed text, whose size is asked afresh each time.
  for (int round = 0; round < 200; ++round) {
    std::string src = sh.src;
    for (int k = 0; k <= round % 3; ++k) {
      const size_t at = next(src.size());
      switch (next(4)) {
        case 0:
          src.erase(at, 1);
          break;
        case 1:
          src.insert(at, bits[next(std::size(bits))]);
          break;
        case 2:
          // Repeats up to 63 bytes at the same place. The run is shorter near the end, where
          // substr stops at the last byte, and a draw of 0 leaves the text as it was.
          src.insert(at, src.substr(at, next(64)));
          break;
        default:
          src.resize(at);
      }
    }
    expectSameSheet(**d, sh, src);
  }
}

TEST(Xlsx, SheetCellsAndTexts) {
  const std::string sheet =
      R"(<worksheet><sheetFormatPr defaultRowHeight="0" defaultColWidth="10.5"/>)"
      R"(<cols><col min="1" max="16384" width="12" style="6"/><col min="0" max="3" width="99"/>)"
      R"(<col min="300" max="300" hidden="1"/><col min="16380" max="20000" width="5"/>)"
      R"(<col min="16385" max="16400" width="5"/></cols><sheetData>)"
      R"(<row><c t="b"><v>1</v></c><c t="b"><v>0</v></c><c t="s"><v>5</v></c></row>)"
      R"(<row ht="30" hidden="1"><c t="e"><v>#DIV/0!</v></c><c t="s"><v> 1 </v></c><c t="str"><v>x&amp;y</v></c></row>)"
      R"(<row r="5"><c r="D5" s="1"><v>44927</v></c><c s="2"><v>44927</v></c><c s="1"><v>0.75</v></c></row>)"
      R"(<row><c r="B9" s="3"><v>1234567.891</v></c><c s="4"><v>1234567.891</v></c>)"
      R"(<c s="5"><v>1234567.891</v></c><c><v>1234567.891</v></c><c t="n"><v>42</v></c><c><v>1e16</v></c></row>)"
      R"(<row r="7"><c r="A7"><f>SUM(B1:B2)</f><v>3</v></c><c r="B7"><f>NOW()</f></c>)"
      R"(<c r="C7" t="d" s="1"><v>2024-03-05</v></c><c r="D7" t="d"><v>2024-03-05T23:59:59Z</v></c>)"
      R"(<c r="G7" t="d"><v>2024-02-30</v></c>)"
      R"(<c r="E7" t="inlineStr"><is><r><t>Port </t></r><r><t>Said</t></r></is></c><c r="F7" t="inlineStr"><is><t>plain</t></is></c></row>)"
      R"(<row r="12"><c r="A12" s="0"/></row><row r="40"><c r="B40" s="6"/></row><row r="41"><c r="C41"/></row>)"
      R"(</sheetData><mergeCells count="4"><mergeCell ref="A1:Z1000"/><mergeCell ref="C3:A1"/>)"
      R"(<mergeCell ref="B20:D22"/><mergeCell ref="XFD0:XFD2"/></mergeCells></worksheet>)";
  // Three shared strings, so index 5 in C1 has no text and gives an empty cell instead of an
  // error, while the padded index " 1 " still finds the second string.
  auto d = openOne(sheet, {"Name", "Port of call", "IMO"});
  ASSERT_TRUE(d);
  const XSheet& sh = *d->sheets[0];
  // Positions follow from what the row elements say. Rows without a number continue from the one
  // before, so the row after 5 is 6, and the cell that calls itself B9 there is filed as B6. A
  // cell without a reference goes one column right of its neighbour, which makes the cell after D5
  // an E5.
  const struct {
    int r, c;
    std::string_view text;
    std::string_view flags;  // N number, D date, F formula, R rich
  } cells[] = {
      {1, 1, "TRUE", ""},
      {1, 2, "FALSE", ""},
      {1, 3, "", ""},  // shared string 5 of three
      {2, 1, "#DIV/0!", ""},
      {2, 2, "Port of call", ""},
      {2, 3, "x&y", ""},
      {5, 4, "01/01/2023", "D"},
      {5, 5, "01.01.2023", "D"},
      {5, 6, "0.75", "D"},
      {6, 2, "1,234,567.89", "N"},  // the row after 5; B9 names its column only
      {6, 3, "1,234,568", "N"},
      {6, 4, "1,234,567.9", "N"},
      {6, 5, "1234567.891", "N"},
      {6, 6, "42", "N"},
      {6, 7, "10000000000000000", "N"},
      {7, 1, "3", "NF"},
      {7, 2, "", "F"},
      // ISO dates: shown in the cell's date style, else as a serial with no style would be.
      {7, 3, "05/03/2024", "D"},
      {7, 4, "05/03/2024", "D"},
      {7, 5, "Port Said", "R"},
      {7, 6, "plain", ""},
      {7, 7, "2024-02-30", ""},  // no such day
  };
  for (const auto& w : cells) {
    const XCell* c = sh.cell(w.r, w.c);
    ASSERT_NE(c, nullptr) << cellRef(w.r, w.c);
    std::string flags = std::string(c->Num ? "N" : "") + (c->Date ? "D" : "") + (c->F ? "F" : "") +
                        (c->Rich ? "R" : "");
    EXPECT_EQ(c->Text, w.text) << cellRef(w.r, w.c);
    EXPECT_EQ(flags, w.flags) << cellRef(w.r, w.c);
    EXPECT_EQ(c->Node->raw(sh.src).substr(0, 2), "<c");
  }
  // Each text flagged as a date is a sample, in sheet order and with repeats kept. 0.75 is among
  // them although it shows no date, because its cell has a date format; the impossible 2024-02-30
  // is not flagged and adds nothing.
  EXPECT_EQ(d->samples,
            (std::vector<std::string>{"01/01/2023", "01.01.2023", "0.75", "05/03/2024",
                                      "05/03/2024"}));
  // Rows 1, 2 without "r", then 5 and the one after it.
  std::vector<int> rowNums;
  for (const auto& [n, node] : sh.rows) rowNums.push_back(n);
  EXPECT_EQ(rowNums, (std::vector<int>{1, 2, 5, 6, 7, 12, 40, 41}));
  EXPECT_EQ(sh.rows.at(6)->raw(sh.src).substr(0, 7), "<row><c");
  EXPECT_EQ(sh.rowH.at(2), 30);
  EXPECT_TRUE(sh.hidR.at(2));
  // A default height of 0 in the sheet is not taken over, and 15 stands in its place, while the
  // given column width of 10.5 is kept.
  EXPECT_EQ(sh.defRowH, 15);
  EXPECT_EQ(sh.defColW, 10.5);
  // One col element reaches 201 columns at most, so the first fills 1 to 201 although it says
  // 16384. The element 16380 to 20000 is cut at 16384 and adds five, which makes 206. The one from
  // 0 to 3 is skipped whole, so column 3 keeps the width 12, and the one starting at 16385 lies
  // past the end.
  EXPECT_EQ(sh.colW.size(), 206u);  // 1-201 and 16380-16384
  EXPECT_EQ(sh.colW.at(3), 12);
  EXPECT_EQ(sh.colW.rbegin()->first, 16384);
  EXPECT_EQ(sh.colStyle.at(201), kBottomLine);
  EXPECT_TRUE(sh.hidC.at(300));
  // The bordered empty B40 counts, the plain C41 does not; the merge raises the extent.
  EXPECT_EQ(sh.maxR, 40);
  // Column 7 comes from the cells in G6 and G7. Widths, styles and hidden marks given for columns
  // farther right do not widen the extent.
  EXPECT_EQ(sh.maxC, 7);
  // One of four merges remains. A1:Z1000 covers 26 * 1000 = 26,000 cells and is left out, while
  // the flood test keeps ranges of 20,000. C3:A1 has its corners reversed, and XFD0:XFD2 starts in
  // row 0, which does not exist.
  ASSERT_EQ(sh.merges.size(), 1u);
  EXPECT_EQ(sh.merges[0], (XRange{20, 2, 22, 4}));
}

// A long sheet's rows are numbered, filed and dated in sheet order, a row number given twice
// gathering both rows' cells.
TEST(Xlsx, LongSheetRowsInSheetOrder) {
  std::string rows;
  for (int i = 1; i <= 300; ++i) {  // no "r": each row follows the one before
    // Odd rows get the built-in date format and even rows the one with dots. The same serial 44927
    // then shows as 01/01/2023 or 01.01.2023, so a text filed under a wrong row would be noticed.
    rows += "<row><c><v>" + std::to_string(i) + "</v></c><c s=\"" +
            std::to_string(i % 2 ? kDate14 : kDateDots) + "\"><v>44927</v></c></row>";
  }
  // Row 3 again: its B takes the earlier B's place and its C joins the row.
  rows += R"(<row r="3"><c r="B3"><v>7</v></c><c r="C3" t="s"><v>0</v></c></row>)";
  // Bordered and empty: it sets the extent; E400 after it goes in before it.
  rows += "<row r=\"400\"><c r=\"H400\" s=\"" + std::to_string(kBottomLine) +
          "\"/><c r=\"E400\" t=\"str\"><v>back</v></c></row>";
  auto d = openOne(sheetXml(rows), {"Name"});
  ASSERT_TRUE(d);
  const XSheet& sh = *d->sheets[0];
  // 300 rows in sequence plus row 400. The second row 3 joins the first instead of adding an
  // entry, but the row node kept for number 3 is the later element, the one that carries an r
  // attribute.
  EXPECT_EQ(sh.cells.size(), 301u);
  EXPECT_EQ(sh.rows.at(3)->raw(sh.src).substr(0, 10), "<row r=\"3\"");
  const struct {
    int r, c;
    std::string_view text;
    bool date;
  } cells[] = {
      {1, 1, "1", false},     {1, 2, "01/01/2023", true},   {2, 2, "01.01.2023", true},
      {3, 1, "3", false},     {3, 2, "7", false},           {3, 3, "Name", false},
      {150, 1, "150", false}, {150, 2, "01.01.2023", true}, {299, 2, "01/01/2023", true},
      {300, 1, "300", false}, {300, 2, "01.01.2023", true}, {400, 5, "back", false},
  };
  for (const auto& w : cells) {
    const XCell* c = sh.cell(w.r, w.c);
    ASSERT_NE(c, nullptr) << cellRef(w.r, w.c);
    EXPECT_EQ(c->Text, w.text) << cellRef(w.r, w.c);
    EXPECT_EQ(c->Date, w.date) << cellRef(w.r, w.c);
    EXPECT_EQ(c->R, w.r);
  }
  ASSERT_EQ(d->samples.size(), 300u);  // the replaced B3 was shown as a date too
  // Index i belongs to row i + 1, so an odd index is an even row and shows the dots. This would
  // fail if rows were read out of order, or if the samples were gathered from the finished cells,
  // where B3 is no longer a date.
  for (size_t i = 0; i < d->samples.size(); ++i)
    EXPECT_EQ(d->samples[i], i % 2 ? "01.01.2023" : "01/01/2023") << i;
  EXPECT_EQ(sh.maxR, 400);
  EXPECT_EQ(sh.maxC, 8);
  const XRow& last = sh.cells.at(400);
  // Cells in a row are kept by column whatever their order in the file. H400 was written first but
  // comes last here, and lookups by column may rely on that order.
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last.begin()->C, 5);
  EXPECT_EQ(last.back().C, 8);
}

TEST(Xlsx, MergesAndInputCells) {
  // Places in the merge list are what mergeAt returns, so the order of these references matters:
  // B2:D4 is 0, C4:E4 is 1 and A3500:B3500 is 4, with A8:B9 added last as 5.
  std::string merges;
  // Later ranges win where two overlap; tall and wide ones sit in different height classes.
  for (const char* ref : {"B2:D4", "C4:E4", "F1:F9000", "A3000:T3999", "A3500:B3500"})
    merges += std::string("<mergeCell ref=\"") + ref + "\"/>";
  const std::string sheet =
      R"(<worksheet><sheetData><row r="2"><c r="B2" t="inlineStr"><is><t> Master </t></is></c></row>)"
      R"(<row r="5"><c r="A5" s="6"/><c r="B5" s="7"/><c r="C5" s="8"/><c r="D5"/></row>)"
      R"(<row r="8"><c r="A8" s="11"/><c r="KZ8" t="str"><v>far</v></c></row></sheetData><mergeCells>)" +
      merges + R"(<mergeCell ref="A8:B9"/></mergeCells></worksheet>)";
  auto d = openOne(sheet);
  ASSERT_TRUE(d);
  const XSheet& sh = *d->sheets[0];
  // -1 means that no merge covers the cell. C4 lies in both of the first two ranges and answers 1,
  // the later one, while B4 lies just in the first and answers 0. Row 3500 shows the same inside a
  // tall range: column 1 gives 4, column 3 still gives 3.
  const struct {
    int r, c, merge;
  } at[] = {{2, 2, 0},    {4, 2, 0},    {4, 3, 1},     {4, 5, 1},     {3, 4, 0},
            {5, 2, -1},   {1, 6, 2},    {9000, 6, 2},  {9001, 6, -1}, {3000, 1, 3},
            {3500, 1, 4}, {3500, 3, 3}, {4000, 1, -1}, {1, 1, -1}};
  for (const auto& w : at) EXPECT_EQ(sh.mergeAt(w.r, w.c), w.merge) << cellRef(w.r, w.c);
  // Any cell of a merge answers with the text of its top-left cell, here B2, with the outer blanks
  // removed. D4 belongs to C4:E4, whose own first cell is empty.
  EXPECT_EQ(sh.text(3, 4), "Master");
  EXPECT_EQ(sh.text(4, 4), "");  // C4:E4 came later
  EXPECT_EQ(sh.anchorOf(9, 2), (std::pair{8, 1}));
  EXPECT_EQ(sh.rangeOf(5, 5), (XRange{5, 5, 5, 5}));
  // The extent stops at 2000 rows and 200 columns, although a merge reaches row 9000 and a text
  // stands in KZ8, column 11 * 26 + 26 = 312. Merge lookups are not cut this way, as row 9000
  // above still finds its range.
  EXPECT_EQ(sh.maxR, 2000);
  EXPECT_EQ(sh.maxC, 200);
  // A bottom line, a yellow fill or a full box makes an empty cell look like a place to write,
  // while a white fill or no style does not. B9 gets its answer from A8, the boxed first cell of
  // its merge, and a place without any cell is no input.
  const struct {
    int r, c;
    bool want;
  } input[] = {{5, 1, true},  {5, 2, true}, {5, 3, false},
               {5, 4, false}, {9, 2, true}, {7, 7, false}};
  for (const auto& w : input) EXPECT_EQ(d->inputLike(sh, w.r, w.c), w.want) << cellRef(w.r, w.c);
}

TEST(Xlsx, FloodsStayBounded) {
  // 200,000 merges of 20,000 cells each and a flood of "col" elements over the whole width.
  std::string sheet = "<worksheet><cols>";
  // Without a bound, 5,000 elements of 16,384 columns would mean about 82 million entries. The
  // expected 201 widths show that each element is cut short and that repeats land on the same
  // columns.
  for (int i = 0; i < 5000; ++i) sheet += "<col min=\"1\" max=\"16384\" width=\"3\"/>";
  sheet += "</cols><sheetData><row r=\"1\"><c r=\"A1\"><f>";
  // A formula of 4 MiB in one cell. The test expects just that the cell is still marked as holding
  // one.
  sheet += std::string(4 << 20, '1');
  sheet += "</f></c></row></sheetData><mergeCells>";
  for (int i = 0; i < 200000; ++i) sheet += "<mergeCell ref=\"A1:T1000\"/>";
  sheet += "</mergeCells></worksheet>";
  auto d = openOne(sheet);
  ASSERT_TRUE(d);
  const XSheet& sh = *d->sheets[0];
  EXPECT_EQ(sh.merges.size(), 200000u);
  // All ranges are equal, so the last of the 200,000 has to be found. No time limit is asserted,
  // which means that a lookup walking the whole list or a fill of each covered cell would show up
  // as a very slow run rather than as a failure.
  EXPECT_EQ(sh.mergeAt(500, 20), 199999);
  EXPECT_EQ(sh.colW.size(), 201u);
  EXPECT_TRUE(sh.cell(1, 1)->F);
}

TEST(Xlsx, NumberTexts) {
  // The code and the id work together: an empty code leaves the decision to the built-in id.
  // Percent is not applied, so 0.5 with "0%" stays 0.5, and a format without grouping leaves 1.5
  // as it is. 0.125 is exact in binary and its tie goes to the even digit, giving 0.12. Text that
  // is no number comes back unchanged.
  const struct {
    std::string_view v, code;
    int fmt;
    std::string_view want;
  } cases[] = {{"1234.5", "#,##0.00", 200, "1,234.50"},
               {"0.5", "0%", 9, "0.5"},
               {"1.5", "0.00", 2, "1.5"},
               {"-1234", "", 3, "-1,234"},
               {"999", "", 3, "999"},
               {"1234567", "#,##0", 200, "1,234,567"},
               {"1234567", "#,##0.0", 200, "1,234,567.0"},
               {"1234", "", 4, "1,234.00"},
               {"0", "", 0, "0"},
               {"007", "", 0, "7"},
               {"123456789012345678", "", 0, "123456789012345680"},
               {"0.125", "", 4, "0.12"},
               {"abc", "", 3, "abc"},
               // Decimals shown as written only in their shortest form of up to 15 digits.
               {"-0.25", "", 0, "-0.25"},
               {"123456789012.345", "", 0, "123456789012.345"},
               {"0.000000000000001234", "", 0, "0.000000000000001234"},
               {"1.50", "", 0, "1.5"},
               {"02.5", "", 0, "2.5"},
               {" 2.5", "", 0, "2.5"},
               {"0.10000000000000001", "", 0, "0.1"},
               {"1234567890123.4567", "", 0, "1234567890123.4568"},
               {"1e300", "", 0, std::string_view()}};
  for (const auto& c : cases) {
    const std::string got = fmtNumCell(c.v, c.code, c.fmt);
    // An empty want marks the one case that is checked by length instead of by text: 1e300 written
    // out is a 1 with 300 zeros, so 301 characters.
    if (c.want.empty()) {
      EXPECT_EQ(got.size(), 301u);
    } else {
      EXPECT_EQ(got, c.want) << c.v << " " << c.code;
    }
  }
  EXPECT_EQ(commaNum("1234567.891"), "1,234,567.891");
  // A document that opened nothing has no formats of its own, so id 14 uses day first. In the
  // styles test the same id follows the code given by the workbook.
  XlsxDoc d;
  // Day 0 is 30 December 1899, which makes 61 the first of March 1900 as Excel shows it. Excel
  // counts a 29 February 1900 as 60, so at 60 and below the dates here are a day earlier than
  // Excel's. A serial below 1 or above 2958465, the last day of 9999, stays a number.
  const struct {
    std::string_view v, want;
  } serials[] = {{"45292", "01/01/2024"},  {"61", "01/03/1900"}, {"60", "28/02/1900"},
                 {"1", "31/12/1899"},      {"0.5", "0.5"},       {"2958466", "2958466"},
                 {"2958465", "31/12/9999"}};
  for (const auto& s : serials) EXPECT_EQ(d.serialText(s.v, 14), s.want) << s.v;
}

// A 1x1 PNG.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

TEST(Xlsx, DrawingPictures) {
  const std::string sheet = R"(<worksheet><sheetData/><drawing r:id="rD"/></worksheet>)";
  // Builds one anchored picture. The to corner is left out when empty, as a one-cell anchor has
  // none. The extent is the same for all: 952500 by 476250 units at 9525 units a pixel make the
  // 100 by 50 expected below.
  auto anchor = [](std::string_view kind, std::string_view embed, std::string_view from,
                   std::string_view to = {}) {
    std::string a = "<xdr:" + std::string(kind) + "><xdr:from>" + std::string(from) + "</xdr:from>";
    if (!to.empty()) a += "<xdr:to>" + std::string(to) + "</xdr:to>";
    return a + R"(<xdr:pic><xdr:blipFill><a:blip r:embed=")" + std::string(embed) +
           R"("/></xdr:blipFill><xdr:spPr><a:xfrm><a:ext cx="952500" cy="476250"/></a:xfrm></xdr:spPr></xdr:pic></xdr:)" +
           std::string(kind) + ">";
  };
  // Six anchors, of which two give pictures. Left out are an EMF file, a GIF of 307,201 bytes,
  // which is one more than 300 * 1024, an absolute anchor with no cell to stand on, and a shape
  // that holds no picture. None of these fails the sheet.
  const std::string drawing =
      "<xdr:wsDr>" +
      anchor("twoCellAnchor", "p1",
             "<xdr:col>1</xdr:col><xdr:colOff>9525</xdr:colOff><xdr:row>3</"
             "xdr:row><xdr:rowOff>19050</xdr:rowOff>",
             "<xdr:col>4</xdr:col><xdr:row>8</xdr:row>") +
      anchor("oneCellAnchor", "p2", "<xdr:col>2</xdr:col><xdr:row>0</xdr:row>") +
      anchor("twoCellAnchor", "p3", "<xdr:col>0</xdr:col><xdr:row>0</xdr:row>") +
      anchor("twoCellAnchor", "p4", "<xdr:col>0</xdr:col><xdr:row>0</xdr:row>") +
      anchor("absoluteAnchor", "p1", "") +
      R"(<xdr:twoCellAnchor><xdr:sp/></xdr:twoCellAnchor></xdr:wsDr>)";
  auto d =
      openOne(sheet, {},
              {{"xl/worksheets/_rels/sheet1.xml.rels", rels({{"rD", "../drawings/drawing1.xml"}})},
               {"xl/drawings/drawing1.xml", drawing},
               {"xl/drawings/_rels/drawing1.xml.rels", rels({{"p1", "../media/image1.png"},
                                                             {"p2", "../media/photo.JPG"},
                                                             {"p3", "../media/logo.emf"},
                                                             {"p4", "../media/big.gif"}})},
               {"xl/media/image1.png", kPng, true},
               {"xl/media/photo.JPG", "jpeg", true},
               {"xl/media/logo.emf", "emf", true},
               {"xl/media/big.gif", std::string(307201, 'g')}});
  ASSERT_TRUE(d);
  const XSheet& sh = *d->sheets[0];
  EXPECT_EQ(sh.drawing, "xl/drawings/drawing1.xml");
  ASSERT_EQ(sh.images.size(), 2u);
  const XImg& a = sh.images[0];
  // The drawing counts rows and columns from 0 and the reader from 1, so row 3 and column 1 become
  // 4 and 2. The offsets 19050 and 9525 become 2 and 1 pixels. The row stands before the column in
  // each pair, other than in the XML.
  EXPECT_EQ((std::vector<double>{double(a.FromR), double(a.FromC), a.FromRO, a.FromCO,
                                 double(a.ToR), double(a.ToC), a.W, a.H}),
            (std::vector<double>{4, 2, 2, 1, 9, 5, 100, 50}));
  EXPECT_TRUE(a.Data.starts_with("data:image/png;base64,iVBORw0KGg")) << a.Data;
  const XImg& b = sh.images[1];
  // The one-cell anchor has no second corner, and 0, which is no valid row or column here, says
  // so. Code that uses the corner must fall back on the size.
  EXPECT_EQ((std::vector<int>{b.FromR, b.FromC, b.ToR, b.ToC}), (std::vector<int>{1, 3, 0, 0}));
  // The bytes are just the word "jpeg", so the media type follows from the file name and its upper
  // case ending rather than from the contents.
  EXPECT_EQ(b.Data, "data:image/jpeg;base64,anBlZw==");
}

// An inline-string cell, a style given after "|" ("A3|6"), and an empty styled cell ("B4|6").
std::string cells(const std::vector<std::pair<std::string, std::string>>& cs) {
  // Grouping by row number puts the rows in ascending order however the list is arranged, while
  // cells within a row keep the order of the list. Texts are pasted in without escaping. An entry
  // with an empty text still writes a cell element, even without a style.
  std::map<int, std::string> rows;
  for (const auto& [at, text] : cs) {
    const size_t bar = at.find('|');
    const std::string ref = at.substr(0, bar);
    const std::string st = bar == std::string::npos ? "" : " s=\"" + at.substr(bar + 1) + "\"";
    rows[parseRef(ref).first] +=
        "<c r=\"" + ref + "\"" + st +
        (text.empty() ? "/>" : " t=\"inlineStr\"><is><t>" + text + "</t></is></c>");
  }
  std::string out = "<worksheet><sheetData>";
  for (const auto& [r, xml] : rows) out += "<row r=\"" + std::to_string(r) + "\">" + xml + "</row>";
  return out + "</sheetData></worksheet>";
}

// One line per field: id, where, kind, label, options, mode, label cell, section, hint.
std::vector<std::string> fieldLines(const XlsxDoc& d) {
  std::vector<std::string> out;
  for (const FieldSpec& f : d.fspecs) {
    // Throws if a field has no anchor, so a field that could not be written back makes the test
    // fail here. The optional parts are added just when they are set, each with its own mark, and
    // an expected text without a mark therefore also states that the part is empty.
    const XAnchor& a = d.anchors.at(f.id);
    std::string line = f.id + " " + f.where + " " + f.kind + " '" + f.label + "'";
    if (!f.opts.empty()) line += " [" + joined(f.opts, ",") + "]";
    line += " " + a.Mode + "@" + cellRef(a.LR, a.LC);
    if (!f.section.empty()) line += " §" + f.section;
    if (!f.hint.empty()) line += " ~" + f.hint;
    if (!f.keyHint.empty()) line += " =" + f.keyHint;
    out.push_back(line);
  }
  return out;
}

TEST(Xlsx, DetectsFields) {
  // Rows that give nothing are part of the test: A6 opens with its blank, A16 is prose in spite of
  // the lined cell beside it, and A17 has a line below. B3 has no style at all but is taken
  // because its label ends in a colon.
  const std::string arrival = cells({
      {"A1|9", "Pre-arrival notification"},
      {"A3", "Name of vessel:"},
      {"B3", ""},
      {"A4", "Port of registry"},
      {"B4|6", ""},
      {"A5", "Name ________"},
      {"A6", "________ days"},
      {"A7", "Ballast ☐ Laden ☐"},
      {"A8", "☐ Ballast ☐ Laden"},
      {"A9", "Any stowaways?"},
      {"B9", "Yes / No"},
      {"A10", "CARGO DETAILS"},
      {"A11", "ETA date:"},
      {"B11|1", ""},
      {"A13", "Agent"},
      {"A14|11", ""},
      {"A16", "Please make sure that every answer on this form is complete and true."},
      {"B16|6", ""},
      {"A17", "Remarks?"},
      {"A18|6", ""},
  });
  // A bold label with a box below it takes the box only where more labels look down.
  const std::string tie = cells({{"A2|9", "Remarks"},
                                 {"A3|6", ""},
                                 {"C2", "Cargo"},
                                 {"C3|6", ""},
                                 {"E2", "Flag"},
                                 {"F2|6", ""},
                                 {"G2", "Call sign"},
                                 {"H2|6", ""}});
  // The same as tie without its last pair. Here A2 and C2 have their box below and just E2 has it
  // beside, two against one, so Remarks keeps A3. In tie it is two against two, and A2 becomes a
  // heading.
  const std::string below = cells({{"A2|9", "Remarks"},
                                   {"A3|6", ""},
                                   {"C2", "Cargo"},
                                   {"C3|6", ""},
                                   {"E2", "Flag"},
                                   {"F2|6", ""}});
  auto d = openXLSX(workbook({{"Arrival", arrival},
                              {"!Secret", cells({{"A1", "Owner:"}, {"B1|6", ""}})},
                              {"Tie", tie},
                              {"Below", below}}));
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ((*d)->titleText, "Pre-arrival notification");
  const std::vector<std::string> want = {
      "x0:B3 Arrival!B3 text 'Name of vessel' cell@A3",
      "x0:B4 Arrival!B4 text 'Port of registry' cell@A4",
      "x0:A5 Arrival!A5 text 'Name' inline@A5",
      "x0:A7 Arrival!A7 check 'Ballast' box@A7",
      "x0:A8 Arrival!A8 choice 'Ballast / Laden' [Ballast,Laden] box@A8",
      "x0:B9 Arrival!B9 choice 'Any stowaways?' [Yes,No] yesno@A9",
      "x0:B11 Arrival!B11 text 'ETA date' cell@A11 §CARGO DETAILS ~xls:dd/mm/yyyy",
      "x0:A14 Arrival!A14 text 'Agent' cell@A13 §CARGO DETAILS",
  };
  std::vector<std::string> got = fieldLines(**d);
  // Must be fatal, as the iterators below step 8 places into the list. That 8 is the number of
  // entries in want, so both change together when a field is added to the first sheet.
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 8), want);
  // The hidden sheet counts in the ids; on "Tie" the bold A2 becomes a heading instead.
  EXPECT_EQ(std::vector<std::string>(got.begin() + 8, got.end()),
            (std::vector<std::string>{
                "x2:C3 Tie!C3 text 'Cargo' cell@C2",
                "x2:F2 Tie!F2 text 'Flag' cell@E2",
                "x2:H2 Tie!H2 text 'Call sign' cell@G2",
                "x3:A3 Below!A3 text 'Remarks' cell@A2",
                "x3:C3 Below!C3 text 'Cargo' cell@C2",
                "x3:F2 Below!F2 text 'Flag' cell@E2",
            }));
  const XAnchor& box = (*d)->anchors.at("x0:A7");
  // A7 has its boxes behind the words and becomes a single check named after the first word. The
  // other word is kept in the anchor and not as an option of the field, which is why fieldLines
  // shows no list for it.
  EXPECT_EQ(box.Opts, (std::vector<std::string>{"Laden"}));
  ASSERT_EQ((*d)->sheets[2]->heads.size(), 1u);
  EXPECT_EQ((*d)->sheets[2]->heads[0].Text, "Remarks");
  for (size_t i = 0; i < (*d)->fspecs.size(); ++i) EXPECT_EQ((*d)->fspecs[i].order, int(i));
  // The second and third texts differ in nothing but the final full stop, and that decides. A text
  // of 121 letters is prose without any stop, while a short label is not.
  const struct {
    std::string s;
    bool prose;
  } prose[] = {{"Name of vessel", false},
               {"Please make sure that every answer on this form is complete and true.", true},
               {"Please make sure that every answer on this form is complete and true", false},
               {std::string(121, 'a'), true}};
  for (const auto& p : prose) EXPECT_EQ(xNotLabel(p.s), p.prose) << p.s;
}

// A header naming the reply column sends every answer of its block there, past a hint column
// whose cells, empty or not, are never blanks; the header row itself names columns. The block
// ends at a row without text or box, and the rules of any sheet take over.
TEST(Xlsx, ReplyColumnTakesTheAnswers) {
  auto d = openOne(cells({
      {"A1|9", "Arrival questionnaire"},
      {"A3|11", "Question"},
      {"B3|11", "Hint"},
      {"C3|11", "Ответ / Answer"},
      {"A4|11", "Name of vessel"},
      {"B4|11", ""},
      {"C4|11", ""},
      {"A5|11", "Port of registry"},
      {"B5|11", "as in the register"},
      {"C5|11", ""},
      {"A6|11", "Deadweight"},
      {"B6|11", "mt"},
      {"C6|11", ""},
      {"A8", "Agent:"},
      {"B8", ""},
  }));
  ASSERT_TRUE(d);
  EXPECT_EQ(fieldLines(*d), (std::vector<std::string>{
                                "x0:C4 Arrival!C4 text 'Name of vessel' cell@A4",
                                "x0:C5 Arrival!C5 text 'Port of registry' cell@A5",
                                "x0:C6 Arrival!C6 text 'Deadweight' cell@A6",
                                "x0:B8 Arrival!B8 text 'Agent' cell@A8",
                            }));
  // The unit in the skipped hint column is not lost: it is kept as text near the field, although
  // no blank was looked for there.
  EXPECT_EQ(d->fspecs[2].near, "mt");
}

TEST(Xlsx, DetectsTables) {
  // Row 2 has a single label and cannot head a table. Row 3 has five, and rows 4 to 8 hold row
  // numbers or blanks with borders throughout, so detectTables counts 8 - 3 = 5 rows. The number
  // 10 in A8 passes because the cells are tested for the look of a row number and not for their
  // sequence.
  const std::string crew = cells({
      {"A1|9", "Crew list of the vessel"},
      {"A2|9", "CREW"},
      {"A3|11", "No."},
      {"B3|11", "Family name"},
      {"C3|11", "Given names"},
      {"D3|11", "Rank"},
      {"E3|11", "Nationality"},
      {"A4|11", "1"},
      {"B4|11", ""},
      {"C4|11", ""},
      {"D4|11", ""},
      {"E4|11", ""},
      {"A5|11", "2."},
      {"B5|11", ""},
      {"C5|11", ""},
      {"D5|11", ""},
      {"E5|11", ""},
      {"A6|11", "3"},
      {"B6|11", ""},
      {"C6|11", ""},
      {"D6|11", ""},
      {"E6|11", ""},
      {"A7|11", "4"},
      {"B7|11", ""},
      {"C7|11", ""},
      {"D7|11", ""},
      {"E7|11", ""},
      {"A8|11", "10"},
      {"B8|11", ""},
      {"C8|11", ""},
      {"D8|11", ""},
      {"E8|11", ""},
      {"A9|11", "6"},
      {"B9|11", ""},
      {"C9|11", ""},
      {"D9", ""},
      {"E9|11", ""},
      {"A11", "Master:"},
  });
  // Row 4 names no waste category but is bordered, so tryWaste steps over it as a subheading and
  // makes no fields of its blanks. Row 6 is a single empty row and is allowed; at row 9 the
  // distance to row 7 is 2, which ends the grid before A10. Cells holding 30, 5 or x are no
  // placeholders and get no field.
  const std::string waste = cells({
      {"A2|11", "Type of waste"},
      {"B2|11", "To be delivered"},
      {"C2|11", "Maximum dedicated storage capacity"},
      {"D2|11", "Amount retained on board"},
      {"A3|11", "Oily bilge water"},
      {"B3|11", ""},
      {"C3|11", "30"},
      {"D3|11", ""},
      {"A4|11", "MARPOL Annex V"},
      {"B4|11", ""},
      {"C4|11", ""},
      {"D4|11", ""},
      {"A5|11", "Plastics"},
      {"B5|11", ""},
      {"C5|11", "2"},
      {"D5|11", "1"},
      {"A7|11", "Sewage"},
      {"B7|11", ""},
      {"C7|11", "5"},
      {"D7|11", "x"},
      {"A10|11", "Sewage"},
      {"B10|11", "1"},
      // Every measure filled: no grid, and the rows stay free.
      {"A20|11", "Type of waste"},
      {"B20|11", "To be delivered"},
      {"C20|11", "Amount retained on board"},
      {"A21|11", "Garbage"},
      {"B21|11", "1"},
      {"C21|11", "2"},
  });
  auto d = openXLSX(workbook({{"Crew", crew}, {"Waste", waste}}));
  ASSERT_TRUE(d) << d.error().text();
  const XlsxDoc& x = **d;
  ASSERT_EQ(x.tspecs.size(), 1u);
  const TableSpec& t = x.tspecs[0];
  EXPECT_EQ(t.id, "t0");
  EXPECT_EQ(t.kind, "crew");
  EXPECT_EQ(t.title, "CREW");
  EXPECT_EQ(t.rows, 5);
  EXPECT_EQ(t.where, "Crew!A3");
  EXPECT_EQ(t.headers,
            (std::vector<std::string>{"No.", "Family name", "Given names", "Rank", "Nationality"}));
  const XTabAnchor& ta = x.tanch.at("t0");
  // The first data row follows the header directly, and the last one is included, so the count of
  // rows is Last - First + 1, here 5.
  EXPECT_EQ((std::vector<int>{ta.Sheet, ta.Head, ta.First, ta.Last}),
            (std::vector<int>{0, 3, 4, 8}));
  EXPECT_EQ(ta.Cols, (std::vector<int>{1, 2, 3, 4, 5}));
  // The table is numbered after all five fields, those of the second sheet among them, though it
  // stands on the first sheet. Order is therefore not a position on the page across fields and
  // tables.
  EXPECT_EQ(t.order, int(x.fspecs.size()));
  // B11 has no element in the sheet, yet the colon label beside it takes it as its blank, so a
  // field may point at a cell that has still to be created. The waste labels join row title and
  // column title, and the hint is built from the keys that both matched.
  EXPECT_EQ(fieldLines(x),
            (std::vector<std::string>{
                // Row 9 lacks a border in D and ends the table; its cells are free again.
                "x0:B11 Crew!B11 text 'Master' cell@A11 §CREW",
                "x1:B3 Waste!B3 text 'Oily bilge water — To be delivered' cell@A3 "
                "=waste.oily_bilge.deliver",
                "x1:D3 Waste!D3 text 'Oily bilge water — Amount retained on board' cell@A3 "
                "=waste.oily_bilge.rob",
                "x1:B5 Waste!B5 text 'Plastics — To be delivered' cell@A5 =waste.garb_a.deliver",
                "x1:B7 Waste!B7 text 'Sewage — To be delivered' cell@A7 =waste.sewage.deliver",
            }));

  // Recognised crew columns without a needed one (name or rank) make no crew table.
  auto noNeed = openXLSX(workbook({{"Crew", cells({{"A2|11", "Nationality"},
                                                   {"B2|11", "Date of birth"},
                                                   {"A3|11", ""},
                                                   {"B3|11", ""}})}}));
  // The boxed empty row 3 passes the test for a first data row, so detectTables goes on to score
  // the headers. Columns that match are counted, but need stays false for the crew definition, and
  // without it the number of hits does not matter.
  ASSERT_TRUE(noNeed);
  EXPECT_TRUE((*noNeed)->tspecs.empty());
}

}  // namespace
}  // namespace brinmar::docs
