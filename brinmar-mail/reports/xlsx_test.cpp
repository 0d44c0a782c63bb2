#include "reports/xlsx.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <zip.h>

#include <chrono>

#include "brinmar-docs/forms/testzip.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

using docs::makeZip;
using Rows = std::vector<std::vector<std::string>>;
// Debian's Python, which python3-openpyxl installs into.
constexpr const char* kPython = "/usr/bin/python3";

// The archive's entries by name, in order; empty when it cannot be read.
std::vector<std::pair<std::string, std::string>> entries(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) return out;
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!z) {
    zip_source_free(src);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); i++) {
    zip_stat_t st;
    zip_file_t* f = zip_stat_index(z, i, 0, &st) == 0 ? zip_fopen_index(z, i, 0) : nullptr;
    if (!f) continue;
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    std::string data(st.size, '\0');
    if (zip_fread(f, data.data(), st.size) == zip_int64_t(st.size)) out.emplace_back(st.name, data);
    zip_fclose(f);
  }
  zip_close(z);
  return out;
}

std::string part(const std::string& xlsx, const std::string& name) {
  for (auto& [n, d] : entries(xlsx))
    if (n == name) return d;
  return "<missing " + name + ">";
}

TEST(WriteXLSX, CellsNumbersAndStyles) {
  const struct {
    std::string v, cell;
  } cases[] = {
      {"12", R"(<c r="A1"><v>12</v></c>)"},
      {"-3.5", R"(<c r="A1"><v>-3.5</v></c>)"},
      {"0", R"(<c r="A1"><v>0</v></c>)"},
      {"0.25", R"(<c r="A1"><v>0.25</v></c>)"},
      {"007", R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve">007</t></is></c>)"},
      {"1e5", R"(<t xml:space="preserve">1e5</t>)"},
      {"+3", R"(<t xml:space="preserve">+3</t>)"},
      {"3.", R"(<t xml:space="preserve">3.</t>)"},
      {".5", R"(<t xml:space="preserve">.5</t>)"},
      {"1 000", R"(<t xml:space="preserve">1 000</t>)"},
      {"12\n", R"(<t xml:space="preserve">12&#xA;</t>)"},
      {"1234567890123456", R"(<t xml:space="preserve">1234567890123456</t>)"},
      {"A & B", R"(<t xml:space="preserve">A &amp; B</t>)"},
      {"a\"'<>\t\r\x01\xFF", R"(<t xml:space="preserve">a&#34;&#39;&lt;&gt;&#x9;&#xD;��</t>)"},
  };
  for (const auto& c : cases)
    EXPECT_NE(
        part(WriteXLSX({{.Name = "S", .Rows = {{c.v}}}}), "xl/worksheets/sheet1.xml").find(c.cell),
        std::string::npos)
        << c.v;

  const std::string x = WriteXLSX({{.Name = std::string(40, 'n'),
                                    .Rows = {{"Name", "", "Qty"}, {"", ""}, {"x", "2"}},
                                    .Widths = {12, 8.25},
                                    .Bold = {{0, true}}},
                                   {.Name = "T"},
                                   {.Name = "T"}});
  const auto got = entries(x);
  const std::vector<std::string> names = {"xl/worksheets/sheet1.xml",
                                          "xl/worksheets/sheet2.xml",
                                          "xl/worksheets/sheet3.xml",
                                          "[Content_Types].xml",
                                          "_rels/.rels",
                                          "xl/workbook.xml",
                                          "xl/_rels/workbook.xml.rels",
                                          "xl/styles.xml"};
  ASSERT_EQ(got.size(), names.size());
  for (size_t i = 0; i < names.size(); i++) EXPECT_EQ(got[i].first, names[i]);
  EXPECT_NE(
      got[0].second.find(R"(<cols><col min="1" max="1" width="12.0" customWidth="1"/>)"
                         R"(<col min="2" max="2" width="8.2" customWidth="1"/></cols>)"
                         R"(<sheetData><row r="1"><c r="A1" t="inlineStr" s="1"><is>)"
                         R"(<t xml:space="preserve">Name</t></is></c>)"
                         R"(<c r="C1" t="inlineStr" s="1"><is><t xml:space="preserve">Qty</t>)"
                         R"(</is></c></row><row r="2"></row><row r="3">)"
                         R"(<c r="A3" t="inlineStr"><is><t xml:space="preserve">x</t></is>)"
                         R"(</c><c r="B3"><v>2</v></c></row></sheetData></worksheet>)"),
      std::string::npos)
      << got[0].second;
  EXPECT_EQ(got[1].second.find("<cols>"), std::string::npos);
  EXPECT_NE(got[5].second.find(R"(<sheet name=")" + std::string(31, 'n') +
                               R"(" sheetId="1" r:id="rId1"/><sheet name="T" sheetId="2" )"
                               R"(r:id="rId2"/><sheet name="T" sheetId="3" r:id="rId3"/>)"),
            std::string::npos);
  EXPECT_NE(got[6].second.find(R"(Id="rId4" Type="http://schemas.openxmlformats.org/)"
                               R"(officeDocument/2006/relationships/styles" Target="styles.xml")"),
            std::string::npos);

  const std::string none = part(WriteXLSX({}), "xl/workbook.xml");
  EXPECT_NE(none.find("<sheets></sheets>"), std::string::npos);
  EXPECT_NE(part(WriteXLSX({}), "xl/_rels/workbook.xml.rels").find(R"(Id="rId1")"),
            std::string::npos);
  EXPECT_EQ(colName(0), "A");
  EXPECT_EQ(colName(25), "Z");
  EXPECT_EQ(colName(26), "AA");
  EXPECT_EQ(colName(701), "ZZ");
  EXPECT_EQ(colName(702), "AAA");
}

// The archive with the entry times of its local and central headers blanked.
std::string timesMasked(std::string zip) {
  auto at16 = [&](size_t o) { return size_t(uint8_t(zip[o])) | size_t(uint8_t(zip[o + 1])) << 8; };
  auto at32 = [&](size_t o) { return at16(o) | at16(o + 2) << 16; };
  for (size_t o = 0; o + 46 <= zip.size();) {
    if (zip.compare(o, 4, "PK\x03\x04") == 0) {
      zip.replace(o + 10, 4, 4, '\0');
      o += 30 + at16(o + 26) + at16(o + 28) + at32(o + 18);
    } else if (zip.compare(o, 4, "PK\x01\x02") == 0) {
      zip.replace(o + 12, 4, 4, '\0');
      o += 46 + at16(o + 28) + at16(o + 30) + at16(o + 32);
    } else {
      break;
    }
  }
  return zip;
}

// The own archive writer gives libzip's bytes, and leaves to libzip what it does not write.
TEST(ZipParts, SameBytesAsLibzip) {
  std::string noise;
  for (uint32_t x = 1; noise.size() < 70000; x = x * 1103515245 + 12345) noise += char(x >> 16);
  std::string rows;
  for (int i = 0; i < 20000; ++i)
    rows += fmt::format(R"(<row r="{}"><c><v>{}</v></c></row>)", i, i % 97);
  using Parts = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* what;
    Parts parts;
    size_t entries;
  } cases[] = {
      {"a workbook's members",
       {{"xl/worksheets/sheet1.xml", rows}, {"[Content_Types].xml", "<Types/>"}},
       2},
      {"empty, one byte, incompressible", {{"e", ""}, {"o", "x"}, {"n", noise}}, 3},
      {"a repeated name is left out (libzip)", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, 2},
      {"a name beyond ASCII (libzip)", {{"отчёт.xml", rows.substr(0, 5000)}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string own = zipParts(c.parts), lib = zipPartsLibzip(c.parts);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(timesMasked(own), timesMasked(lib));
    const auto got = entries(own);
    ASSERT_EQ(got.size(), c.entries);
    EXPECT_EQ(got[0].second, c.parts[0].second);
  }
}

// A dated archive carries its time in every header, through the own writer and libzip alike,
// and fails where a part would be lost.
TEST(ZipParts, DatedArchiveFailsInsteadOfLosingAPart) {
  const ZipTime at{0x1234, 0x5021};
  const auto dates = [](const std::string& zip) {
    std::vector<std::string> out;
    for (size_t o = 0; (o = zip.find("PK", o)) != std::string::npos; o += 2) {
      const size_t t = zip.compare(o, 4, "PK\x03\x04") == 0   ? o + 10
                       : zip.compare(o, 4, "PK\x01\x02") == 0 ? o + 12
                                                               : 0;
      if (t) out.push_back(fmt::format("{:02x}{:02x}{:02x}{:02x}", uint8_t(zip[t]),
                                       uint8_t(zip[t + 1]), uint8_t(zip[t + 2]),
                                       uint8_t(zip[t + 3])));
    }
    return out;
  };
  using Parts = std::vector<std::pair<std::string, std::string>>;
  for (const Parts& parts : {Parts{{"a.xml", "<a/>"}, {"b.xml", "<b/>"}},
                             Parts{{"отчёт.xml", "<a/>"}, {"b.xml", "<b/>"}}}) {
    const auto zip = zipPartsAt(parts, at);
    ASSERT_TRUE(zip);
    EXPECT_EQ(entries(*zip).size(), 2u);
    EXPECT_EQ(dates(*zip), std::vector<std::string>(4, "34122150"));
  }
  const Parts twice = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
  const auto bad = zipPartsAt(twice, at);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "write_fail");
  EXPECT_EQ(entries(zipParts(twice)).size(), 2u);  // the plain writer still leaves it out
}

TEST(ReadTable, DelimitedText) {
  const struct {
    std::string name, data;
    Rows rows;
  } cases[] = {
      {"a.csv", "a;b;c,d\n1;2;3\n", {{"a", "b", "c,d"}, {"1", "2", "3"}}},
      {"a.txt", "a\tb\tc\n1\t2\n", {{"a", "b", "c"}, {"1", "2"}}},
      {"a.csv", "a,b;c\n", {{"a", "b;c"}}},
      {"report.CSV", "\xEF\xBB\xBFx,y\r\n\r\n\n1,2\r\n", {{"x", "y"}, {"1", "2"}}},
      {"q.csv", "\"a,b\",\"c\"\"d\",\"e\nf\"\ng\n", {{"a,b", "c\"d", "e\nf"}, {"g"}}},
      {"lazy.csv", "ab\"c,\"x\"y\",z\n", {{"ab\"c", "x\"y", "z"}}},
      {"open.csv", "a,\"bc\n", {{"a", "bc"}}},
      {"sp.csv", " a , b ,", {{" a ", " b ", ""}}},
  };
  for (const auto& c : cases) {
    auto rows = ReadTable(c.name, c.data);
    ASSERT_TRUE(rows) << c.data;
    EXPECT_EQ(*rows, c.rows) << c.data;
  }
}

// UTF-16 bytes of a text, with its byte-order mark.
std::string utf16(std::u16string_view s, bool le) {
  std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t c : s) {
    const char lo = char(c & 0xFF), hi = char(c >> 8);
    out += le ? lo : hi;
    out += le ? hi : lo;
  }
  return out;
}

TEST(ReadTable, TextAsRussianOfficesSaveIt) {
  const Rows want = {{"Фамилия", "Имя", "Должность"}, {"Иванов", "Пётр", "Боцман"}};
  const struct {
    std::string why, data, enc;
  } cases[] = {
      {"Excel's CSV on a Russian Windows",
       "\xD4\xE0\xEC\xE8\xEB\xE8\xFF;\xC8\xEC\xFF;\xC4\xEE\xEB\xE6\xED\xEE\xF1\xF2\xFC\r\n"
       "\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0;\xC1\xEE\xF6\xEC\xE0\xED\r\n",
       "windows-1251"},
      {"Excel's Unicode text", utf16(u"Фамилия\tИмя\tДолжность\r\nИванов\tПётр\tБоцман\r\n", true),
       "utf-16le"},
      {"big-endian", utf16(u"Фамилия,Имя,Должность\nИванов,Пётр,Боцман\n", false), "utf-16be"},
      {"UTF-8 stays", "\xEF\xBB\xBFФамилия;Имя;Должность\nИванов;Пётр;Боцман\n", "utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(tableTextEncoding(c.data), c.enc);
    auto rows = ReadTable("crew.csv", c.data);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, want);
  }
}

// A workbook of parts written by hand, as other programs write them.
std::string book(const std::string& sheetData, const std::string& styles = {},
                 std::string sheet = "xl/worksheets/sheet1.xml", const std::string& wbPr = {}) {
  const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  std::vector<docs::TestPart> parts = {
      {"xl/workbook.xml", "<workbook" + ns + ">" + wbPr + "</workbook>"},
      {"xl/sharedStrings.xml", "<sst" + ns +
                                   "><si><t>zero</t></si><si><r><t>Жу</t></r><r><t>к</t>"
                                   "</r></si></sst>"},
  };
  if (!styles.empty())
    parts.push_back({"xl/styles.xml", "<styleSheet" + ns + ">" + styles + "</styleSheet>"});
  if (!sheet.empty())
    parts.push_back(
        {sheet, "<worksheet" + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"});
  return makeZip(parts);
}

TEST(ReadTable, Workbooks) {
  const std::string styles =
      R"(<numFmts><numFmt numFmtId="164" formatCode="DD.MM.YYYY"/><numFmt numFmtId="165" )"
      R"(formatCode="mmm-yy"/><numFmt numFmtId="166" formatCode="0.00"/><numFmt numFmtId="167" )"
      R"(formatCode="hh:mm"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/>)"
      R"(<xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/></cellXfs>)";
  const std::string cells =
      R"(<row r="1"><c r="A1" s="1"><v>45000.75</v></c><c r="B1" s="1"><v>1000</v></c>)"
      R"(<c r="C1" s="1"><v>80000</v></c><c r="D1"><v>45000</v></c><c r="E1" s="2"><v>45000</v></c>)"
      R"(<c r="F1" s="3"><v>45000</v></c><c r="G1" s="4"><v>45000</v></c><c r="H1" s="5"><v>45000</v></c></row>)"
      R"(<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="s"><v> 0 </v></c>)"
      R"(<c r="D2" t="inlineStr"><is><t>in line</t></is></c></row>)"
      R"(<row r="9"/><row r="10"><c t="s"><v>999</v></c><c><v>x</v></c><c r="C10"><v>a</v></c>)"
      R"(<c r="C10"><v>b</v></c><c r="FXT10"><v>far</v></c></row>)";
  auto rows = ReadTable("t.xlsx", book(cells, styles));
  ASSERT_TRUE(rows) << rows.error().detail;
  const Rows want = {
      {"2023-03-15", "1000", "80000", "45000", "2023-03-15", "2023-03-15", "45000", "45000"},
      {"Жук", "zero", "", "in line"},
      {},
      {"999", "x", "b"},
  };
  EXPECT_EQ(*rows, want);

  // A workbook counting from 1904 is four years and a day later.
  rows = ReadTable("t.xlsx", book(R"(<row><c s="1"><v>45000</v></c></row>)", styles,
                                  "xl/worksheets/sheet1.xml", R"(<workbookPr date1904="1"/>)"));
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, Rows{{"2027-03-16"}});

  rows = ReadTable("t.xlsx", book(R"(<row><c><v>3</v></c></row>)", "", "xl/worksheets/sheet3.xml"));
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, Rows{{"3"}});

  const struct {
    std::string name, data, detail;
  } bad[] = {
      {"t.xlsx", book("", "", ""), "no sheet"},
      {"crew.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), ""},
      {"t.xlsx", book(R"(<row><c s="x"><v>1</v></c></row>)"), ""},
      {"t.xlsx", book(R"(<row><c><v>1</v></row>)"), ""},
      {"t.xlsx", makeZip({{"xl/worksheets/sheet1.xml", ""}}), "xl/worksheets/sheet1.xml holds no element"},
      // Refused whole rather than read cut.
      {"t.xlsx",
       makeZip({{"xl/sharedStrings.xml", "<sst>" + std::string(64 << 20, ' ') + "</sst>"},
                {"xl/worksheets/sheet1.xml", "<worksheet/>"}}),
       "xl/sharedStrings.xml is larger than 64 MiB"},
      // Far columns count as cells too: 2,000 rows of column EZZ pass eight million.
      {"t.xlsx", book([] {
         std::string rows;
         for (int i = 1; i <= 2000; i++) rows += R"(<row><c r="EZZ1"/></row>)";
         return rows;
       }()),
       "the sheet has more than 8000000 cells"},
  };
  for (const auto& b : bad) {
    auto r = ReadTable(b.name, b.data);
    ASSERT_FALSE(r) << b.name;
    EXPECT_EQ(r.error().code, "table_bad");
    if (!b.detail.empty()) {
      EXPECT_EQ(r.error().detail, b.detail);
    }
    EXPECT_FALSE(r.error().detail.empty());
  }
}

// Generated sheets of every kind of cell, in parts with and without a prefix for their
// elements and counting dates from 1900 or 1904, read as the cells they were made from. The
// sheet spans several of the reader's 1 MiB pieces, so tags and texts are cut between them.
TEST(ReadTable, GeneratedSheetsReadAsMade) {
  using namespace std::chrono;
  for (const bool from1904 : {false, true}) {
    for (const std::string prefix : {"", "x"}) {
      SCOPED_TRACE(prefix + (from1904 ? " 1904" : " 1900"));
      std::vector<std::string> sst;
      Rows want;
      std::string data;
      uint32_t seed = 7;
      auto rnd = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
      };
      for (int r = 1; r <= 12000; r++) {
        std::vector<std::string>& row = want.emplace_back();
        if (r % 97 == 0) {
          data += "<row r=\"" + std::to_string(r) + "\"/>";
          continue;
        }
        data += "<row r=\"" + std::to_string(r) + "\" spans=\"1:9\">";
        int col = 0;
        for (int k = 0; k < 7; k++) {
          col += 1 + int(rnd(3));  // gaps between cells
          // A cell without "r" sits at its place among the row's cells.
          const bool named = rnd(5) != 0;
          const int at = named ? col - 1 : k;
          const std::string ref = named ? colName(col - 1) + std::to_string(r) : "";
          const std::string attr = ref.empty() ? "" : " r=\"" + ref + "\"";
          std::string xml, text;
          const uint32_t d = 10000 + rnd(20000);  // days after 1970-01-01
          const year_month_day ymd(sys_days{} + days(d));
          const std::string iso = fmt::format("{:04d}-{:02d}-{:02d}", int(ymd.year()),
                                              unsigned(ymd.month()), unsigned(ymd.day()));
          switch (rnd(10)) {
            case 0:
              text = fmt::format("{}.{}", rnd(100000), rnd(100));
              xml = "<c" + attr + " s=\"2\"><v>" + text + "</v></c>";
              break;
            case 1:
              text = "shared " + std::to_string(rnd(1000)) + " & <b>";
              sst.push_back("<si><t>" + xmlEsc(text) + "</t></si>");
              xml = "<c" + attr + " t=\"s\"><v>" + std::to_string(sst.size() - 1) + "</v></c>";
              break;
            case 2:
              text = "Rich " + std::to_string(r) + " run";
              sst.push_back("<si><r><rPr><b/></rPr><t>Rich </t></r><r><t xml:space=\"preserve\">" +
                            std::to_string(r) + " run</t></r><rPh sb=\"0\" eb=\"1\"><t>ル</t></rPh></si>");
              xml = "<c" + attr + " t=\"s\" s=\"0\"><v>" + std::to_string(sst.size() - 1) + "</v></c>";
              break;
            case 3:
              text = "Жук\nline " + std::to_string(rnd(50));
              xml = "<c" + attr + " t=\"inlineStr\"><is><t>Жук\r\nline " +
                    text.substr(text.rfind(' ') + 1) + "</t></is></c>";
              break;
            case 4:
              text = "in line rich";
              xml = "<c" + attr +
                    " t=\"inlineStr\"><is><r><t>in </t></r><r><rPr><i/></rPr><t>line rich</t></r></is></c>";
              break;
            case 5:
              text = iso;
              xml = "<c" + attr + " s=\"1\"><v>" +
                    std::to_string(d + 25569 - (from1904 ? 1462 : 0)) + "</v></c>";
              break;
            case 6:
              text = iso;
              xml = "<c" + attr + " t=\"d\"><v>" + iso + "T12:00:00</v></c>";
              break;
            case 7:
              text = "1";
              xml = "<c" + attr + " t=\"b\"><v>1</v></c>";
              break;
            case 8:
              text = "A&B";
              xml = "<c" + attr + " t=\"str\"><f>\"A\"&amp;\"B\"</f><v><![CDATA[A&B]]></v></c>";
              break;
            default:
              xml = "<c" + attr + " s=\"3\"/>";  // an empty styled cell
          }
          data += xml;
          if (row.size() <= size_t(at)) row.resize(size_t(at) + 1);
          row[size_t(at)] = text;
        }
        data += "</row>";
      }
      const std::string ns = " xmlns=\"" + std::string(docs::kSheetNs) + "\"";
      std::vector<docs::TestPart> parts = {
          {"xl/workbook.xml",
           "<workbook" + ns + "><workbookPr" + (from1904 ? " date1904=\"true\"" : "") +
               "/><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
          {"xl/sharedStrings.xml", "<sst" + ns + ">" + [&] {
             std::string all;
             for (const std::string& si : sst) all += si;
             return all;
           }() + "</sst>"},
          {"xl/styles.xml",
           "<styleSheet" + ns +
               R"(><numFmts count="1"><numFmt numFmtId="164" formatCode="0.0"/></numFmts>)"
               R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="0" borderId="1"/></cellXfs></styleSheet>)"},
          {"xl/worksheets/sheet1.xml",
           "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<worksheet" + ns +
               "><dimension ref=\"A1:Z12000\"/><sheetData>" + data +
               "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>"},
      };
      for (docs::TestPart& p : parts) p.data = docs::prefixedXml(p.data, prefix);
      ASSERT_GT(parts[3].data.size(), size_t(3 << 20));
      auto rows = ReadTable("gen.xlsx", makeZip(parts));
      ASSERT_TRUE(rows) << rows.error().detail;
      ASSERT_EQ(rows->size(), want.size());
      for (size_t i = 0; i < want.size(); i++) ASSERT_EQ((*rows)[i], want[i]) << "row " << i + 1;
    }
  }
}

// The workbooks of tests/xlsxfiles, each a kind other writers make (tests/xlsxfiles.sh sets
// them beside openpyxl): their first sheet's rows.
TEST(ReadTable, OtherWritersWorkbooks) {
  const Rows particulars = {{"Name of vessel", "Northern Tern"},
                            {"Port of arrival", "Жук & Щ"},
                            {"Gross tonnage", "23450", "12.75"},
                            {"Date of arrival", "2024-03-05", "2024-03-06"},
                            {"1", "46900"}};
  const struct {
    std::string file;
    Rows rows;
  } cases[] = {
      {"prefixed.xlsx", particulars},
      {"relprefix.xlsx", particulars},
      {"isodates.xlsx",
       {{"Date of arrival", "2024-03-05"},
        {"Date of departure", "2024-03-07"},
        {"Date of issue", "2019-11-30"},
        {"Expiry", "2029-11-29"}}},
  };
  for (const auto& c : cases) {
    auto data = readFile(std::string(BRINMAR_SOURCE_DIR) + "/tests/xlsxfiles/" + c.file);
    ASSERT_TRUE(data) << c.file;
    auto rows = ReadTable(c.file, *data);
    ASSERT_TRUE(rows) << c.file << ": " << rows.error().detail;
    EXPECT_EQ(*rows, c.rows) << c.file;
  }
}

// What the writer makes, read back by our reader and by openpyxl.
TEST(WriteXLSX, ReadBackByOurReaderAndOpenpyxl) {
  const Rows rows = {{"Name", "Qty", "Note"},
                     {"Жук Щ", "12", "line one\nline two"},
                     {"A & B <c>", "-3.5", "007"},
                     {"", "0.25", "1234567890123456"}};
  const std::string x =
      WriteXLSX({{.Name = "Crew list", .Rows = rows, .Widths = {20, 8}, .Bold = {{0, true}}}});
  auto back = ReadTable("crew.xlsx", x);
  ASSERT_TRUE(back) << back.error().detail;
  EXPECT_EQ(*back, rows);

  if (!runOutput({kPython, "-c", "import openpyxl"}, 1024))
    GTEST_SKIP() << "python3-openpyxl is not installed";
  TestDir dir("xlsx");
  const std::string path = (dir / "crew.xlsx").string();
  ASSERT_TRUE(writeSync(path, x));
  auto out = runOutput({kPython, "-c",
                        "import sys, json, openpyxl\n"
                        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                        "print(json.dumps([ws.title] + [[[c.value, c.font.b] for c in r] "
                        "for r in ws.iter_rows()], ensure_ascii=False))",
                        path},
                       1 << 16, std::chrono::seconds(60));
  ASSERT_TRUE(out) << out.error().detail;
  EXPECT_EQ(*out, R"(["Crew list", [["Name", true], ["Qty", true], ["Note", true]], )"
                  R"([["Жук Щ", false], [12, false], ["line one\nline two", false]], )"
                  R"([["A & B <c>", false], [-3.5, false], ["007", false]], )"
                  R"([[null, false], [0.25, false], ["1234567890123456", false]]])"
                  "\n");
}

// LibreOffice reads our workbook as the same cells (its UTF-8 CSV), and workbooks saved by
// LibreOffice and by openpyxl read back as the same rows.
TEST(WriteXLSX, SameRowsThroughLibreOfficeAndOpenpyxl) {
  if (!runOutput({"which", "soffice"}, 1024)) GTEST_SKIP() << "LibreOffice is not installed";
  if (!runOutput({kPython, "-c", "import openpyxl"}, 1024))
    GTEST_SKIP() << "python3-openpyxl is not installed";
  const Rows rows = {{"Name", "Qty", "Note"},
                     {"Жук Щ", "12", "line one\nline two"},
                     {"A & B \"c\"", "-3.5", "007"},
                     {"x", "0.25", "1234567890123456"}};
  TestDir dir("xlsx-lo");
  const std::string ours = (dir / "ours.xlsx").string();
  ASSERT_TRUE(writeSync(ours, WriteXLSX({{.Name = "Crew", .Rows = rows, .Bold = {{0, true}}}})));
  const std::string profile = "-env:UserInstallation=file://" + (dir / "profile").string();
  for (const char* to : {"csv:Text - txt - csv (StarCalc):44,34,76", "xlsx"}) {
    auto conv = runOutput({"soffice", profile, "--headless", "--convert-to", to, "--outdir",
                           (dir / "lo").string(), ours},
                          1 << 16, std::chrono::seconds(120));
    ASSERT_TRUE(conv) << conv.error().detail;
  }
  auto py = runOutput({kPython, "-c",
                       "import sys, openpyxl\n"
                       "wb = openpyxl.Workbook()\n"
                       "for r in [['Name', 'Qty', 'Note'], ['Жук Щ', 12, 'line one\\nline two'],"
                       " ['A & B \"c\"', -3.5, '007'], ['x', 0.25, '1234567890123456']]:\n"
                       "  wb.active.append(r)\n"
                       "wb.save(sys.argv[1])",
                       (dir / "py.xlsx").string()},
                      1 << 16, std::chrono::seconds(60));
  ASSERT_TRUE(py) << py.error().detail;
  for (const auto& path : {dir / "lo" / "ours.csv", dir / "lo" / "ours.xlsx", dir / "py.xlsx"}) {
    auto data = readFile(path.string());
    ASSERT_TRUE(data) << path;
    auto got = ReadTable(path.filename().string(), *data);
    ASSERT_TRUE(got) << path << ": " << got.error().detail;
    EXPECT_EQ(*got, rows) << path;
  }
}

}  // namespace
}  // namespace brinmar
