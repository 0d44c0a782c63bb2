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

}  // namespace
}  // namespace brinmar::docs
