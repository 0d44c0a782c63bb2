#include "forms/xlsx.h"

#include <gtest/gtest.h>

#include "forms/testzip.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kRelNs =
    R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships")";

std::string rels(const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string out = "<Relationships " + std::string(kRelNs) + ">";
  for (const auto& [id, target] : targets)
    out += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
  return out + "</Relationships>";
}

std::string sheetXml(std::string_view cells = "") {
  return "<worksheet><sheetData>" + std::string(cells) + "</sheetData></worksheet>";
}

const std::string kPkgRels = rels({{"rId1", "xl/workbook.xml"}});

TEST(Xlsx, CellReferences) {
  EXPECT_EQ(cellRef(3, 28), "AB3");
  EXPECT_EQ(cellRef(1, 703), "AAA1");
  EXPECT_EQ(cellRef(7, 26), "Z7");
  EXPECT_EQ(cellRef(2, 702), "ZZ2");
  EXPECT_EQ(cellRef(4, 0), "4");
  const struct {
    std::string_view in;
    std::pair<int, int> want;
  } refs[] = {{" $AB$3 ", {3, 28}}, {"A1", {1, 1}},    {"XFD1048576", {1048576, 16384}},
              {"ab3", {0, 0}},      {"A", {0, 0}},     {"ABCD1", {0, 0}},
              {"3", {0, 0}},        {"A1:B2", {0, 0}}, {"A99999999999", {0, 0}}};
  for (const auto& c : refs) EXPECT_EQ(parseRef(c.in), c.want) << c.in;
  EXPECT_EQ(parseRange("C5:A1"), (XRange{5, 3, 1, 1}));
  EXPECT_EQ(parseRange("B2"), (XRange{2, 2, 2, 2}));
  EXPECT_EQ(parseRange("A1:B2:C3"), (XRange{1, 1, 2, 2}));
}

TEST(Xlsx, OpensWorkbooks) {
  const std::string wbRels = rels({{"rId1", "worksheets/sheet1.xml"},
                                   {"rId2", "worksheets/sheet2.xml"},
                                   {"rId3", "worksheets/sheet3.xml"},
                                   {"rId9", "sharedStrings.xml"}});
  const std::string threeSheets =
      R"(<workbook><sheets><sheet name="Arrival" r:id="rId1"/><sheet name="Lost" r:id="rId7"/>)"
      R"(<sheet name="Secret" state="veryHidden" r:id="rId2"/><sheet name="Crew" r:id="rId3" state="hidden"/></sheets></workbook>)";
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
  const std::string oneSheet =
      R"(<workbook><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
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
      ASSERT_NE(sh->sheetData, nullptr);
      EXPECT_EQ(sh->sheetData->raw(sh->src).substr(0, 11), "<sheetData>");
      EXPECT_FALSE((*d)->pkg.data.contains(sh->Part)) << "sheet bytes held twice";
    }
    EXPECT_EQ(names, c.names);
  }

  auto d = openXLSX(makeZip(good));
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)->ss, (std::vector<std::string>{" Name of vessel ", "Port of arrival", "<IMO>"}));
  EXPECT_EQ((*d)->sheets[2]->Part, "xl/worksheets/sheet3.xml");
  EXPECT_EQ((*d)->sheets[2]->Rels, "xl/worksheets/_rels/sheet3.xml.rels");
  EXPECT_EQ((*d)->style(0).NumFmt, 0);
  EXPECT_EQ((*d)->style(-1).Fill, "");
  auto e = openXLSX(makeZip(elsewhere));
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)->wbPart, "book/myworkbook.xml");
  EXPECT_EQ((*e)->sheets[0]->Rels, "sheets/_rels/s.xml.rels");
  EXPECT_TRUE((*e)->ss.empty());

  auto notZip = openXLSX("not a zip at all, just text");
  ASSERT_FALSE(notZip);
  EXPECT_EQ(notZip.error().code, "bad_file");
}

// One line per cell format: format id, bold/italic/underline, size, colours, font, edges,
// alignment.
std::string styleLine(const XStyle& s) {
  return std::to_string(s.NumFmt) + " " + (s.Bold ? "b" : "-") + (s.Ital ? "i" : "-") +
         (s.Under ? "u" : "-") + " " + std::to_string(int(s.Size)) + " " + s.Color + "/" + s.Fill +
         " " + s.Font + " " + s.BL + "," + s.BR + "," + s.BT + "," + s.BB + " " + s.HAlign + "," +
         s.VAlign + (s.Wrap ? ",wrap" : "");
}

TEST(Xlsx, StylesColoursAndNumberFormats) {
  const std::string theme =
      R"(<a:theme><a:themeElements><a:clrScheme name="Office">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
      R"(<a:lt1><a:sysClr val="window" lastClr="ffffff"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>)"
      R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>)"
      R"(</a:clrScheme></a:themeElements></a:theme>)";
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
  ASSERT_EQ(x.theme.size(), 12u);
  EXPECT_EQ(x.theme[0], "FFFFFF");
  EXPECT_EQ(x.theme[4], "4472C4");
  EXPECT_EQ(x.theme[11], "");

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
  ASSERT_EQ(x.styles.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(styleLine(x.style(int(i))), want[i]) << i;
  EXPECT_EQ(styleLine(x.style(99)), styleLine(XStyle{}));

  const struct {
    std::string_view hex;
    double tint;
    std::string_view want;
  } tints[] = {{"4472C4", 0.4, "8FAADC"},  {"4472C4", -0.25, "335693"}, {"000000", 0.5, "808080"},
               {"FFFFFF", -0.5, "808080"}, {"4472C4", 1, "FFFFFF"},     {"4472C4", -1, "000000"},
               {"4472C4", 0, "4472C4"},    {"4472C", 0.5, "4472C"},     {"GG0000", 0.5, "GG0000"}};
  for (const auto& t : tints) EXPECT_EQ(tintHex(t.hex, t.tint), t.want) << t.hex << " " << t.tint;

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

}  // namespace
}  // namespace brinmar::docs
