#include "reports/xlsx.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace brinmar {
namespace {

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
    std::string data(st.size, '\0');
    if (zip_fread(f, data.data(), st.size) == zip_int64_t(st.size)) out.emplace_back(st.name, data);
    zip_fclose(f);
  }
  zip_close(z);
  return out;
}

TEST(XlsxWorkbook, OnePartPerSheetAndEscapedTexts) {
  const auto got = entries(xlsxWorkbook({{"Tom & Co", {{"a<b", "x\x01y"}}}, {"Empty", {}}}));
  ASSERT_EQ(got.size(), 6u);
  const std::vector<std::string> names = {"[Content_Types].xml",      "_rels/.rels",
                                          "xl/workbook.xml",          "xl/_rels/workbook.xml.rels",
                                          "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"};
  for (size_t i = 0; i < names.size(); i++) EXPECT_EQ(got[i].first, names[i]);
  EXPECT_NE(got[0].second.find("/xl/worksheets/sheet2.xml"), std::string::npos);
  EXPECT_NE(got[2].second.find(R"(<sheet name="Tom &amp; Co" sheetId="1" r:id="rId1"/>)"),
            std::string::npos);
  EXPECT_NE(got[3].second.find(R"(Id="rId2")"), std::string::npos);
  // Markup is escaped and control characters other than tab and line feed are dropped.
  EXPECT_NE(
      got[4].second.find(R"(<row r="1"><c t="inlineStr"><is><t xml:space="preserve">a&lt;b</t>)"
                         R"(</is></c><c t="inlineStr"><is><t xml:space="preserve">xy</t>)"),
      std::string::npos);
  EXPECT_NE(got[5].second.find("<sheetData></sheetData>"), std::string::npos);
}

}  // namespace
}  // namespace brinmar
