// libFuzzer target: the Excel form reader (package, namespaces, sheets, styles, detection) and
// its write-back on arbitrary input. The first byte chooses what the rest is:
//   0: a whole package, as a mail attachment would bring it;
//   1: the first sheet's XML, in a package made here around it;
//   2: the sheet, then after the first NUL byte the shared strings and after the next the
//      styles, the workbook and its parts under the prefix "x".
// Run it with fuzz/run xlsx_fuzz (seeds: the workbook fixtures).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fill/table.h"
#include "forms/testzip.h"
#include "forms/xlsx.h"

namespace {

using namespace brinmar::docs;

constexpr std::string_view kRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="t" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="t" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="t" Target="styles.xml"/></Relationships>)";

std::string package(std::string_view sheet, std::string_view sst, std::string_view styles,
                    std::string_view prefix) {
  const std::string wb =
      prefixedXml(R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                  R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                  R"(<workbookPr date1904="1"/><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)",
                  prefix);
  return makeZip({{"xl/workbook.xml", wb, true},
                  {"xl/_rels/workbook.xml.rels", std::string(kRels), true},
                  {"xl/worksheets/sheet1.xml", std::string(sheet), true},
                  {"xl/sharedStrings.xml", std::string(sst), true},
                  {"xl/styles.xml", std::string(styles), true}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string pkg;
  switch (data[0] % 3) {
    case 0:
      pkg = std::string(in);
      break;
    case 1:
      pkg = package(in, "", "", "");
      break;
    default: {
      const size_t a = in.find('\0');
      const std::string_view sheet = in.substr(0, a);
      const std::string_view rest = a == std::string_view::npos ? "" : in.substr(a + 1);
      const size_t b = rest.find('\0');
      pkg = package(sheet, rest.substr(0, b), b == std::string_view::npos ? "" : rest.substr(b + 1),
                    "x");
    }
  }
  auto d = openXLSX(std::move(pkg));
  if (!d) return 0;
  // Every place filled with a value that needs escaping, every list table grown.
  std::map<std::string, Field> fields;
  for (const auto& f : (*d)->fspecs) {
    Field v;
    static_cast<FieldSpec&>(v) = f;
    v.value = "2024-03-05 <&>";
    v.conf = "green";
    fields.emplace(f.id, std::move(v));
  }
  std::map<std::string, Table> tables;
  for (const auto& t : (*d)->tspecs) {
    Table v;
    static_cast<TableSpec&>(v) = t;
    v.data.assign(size_t(t.rows) + 2, std::vector<std::string>(t.headers.size() + 1, "1"));
    tables.emplace(t.id, std::move(v));
  }
  auto out = (*d)->write(fields, tables, "");
  volatile size_t sink = out ? out->size() : 0;
  (void)sink;
  return 0;
}
