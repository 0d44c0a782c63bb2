#include "reports/xlsx.h"

#include <fmt/format.h>
#include <zip.h>

#include <utility>

namespace brinmar {
namespace {

std::string xmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

std::string sheetXML(const std::vector<std::vector<std::string>>& rows) {
  std::string s =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  for (size_t r = 0; r < rows.size(); r++) {
    s += fmt::format(R"(<row r="{}">)", r + 1);
    for (const std::string& v : rows[r])
      s += R"(<c t="inlineStr"><is><t xml:space="preserve">)" + xmlEscape(v) + "</t></is></c>";
    s += "</row>";
  }
  return s + "</sheetData></worksheet>";
}

// The bytes of a ZIP archive of the parts; empty when libzip fails.
std::string zipParts(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) return {};
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!z) {
    zip_source_free(src);
    return {};
  }
  zip_source_keep(src);
  bool ok = true;
  for (const auto& [name, data] : parts) {
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
      if (s) zip_source_free(s);
      ok = false;
      break;
    }
  }
  if (!ok) {
    zip_discard(z);
    zip_source_free(src);
    return {};
  }
  std::string out;
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    zip_source_close(src);
  }
  zip_source_free(src);
  return out;
}

constexpr std::string_view kHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kNs = "http://schemas.openxmlformats.org";

}  // namespace

std::string xlsxWorkbook(const std::vector<XlsxSheet>& sheets) {
  const std::string ns(kNs);
  std::string types =
      std::string(kHead) + R"(<Types xmlns=")" + ns +
      R"(/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
  std::string list, rels = std::string(kHead) + R"(<Relationships xmlns=")" + ns +
                           R"(/package/2006/relationships">)";
  for (size_t i = 1; i <= sheets.size(); i++) {
    types += fmt::format(
        R"(<Override PartName="/xl/worksheets/sheet{}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)",
        i);
    list += fmt::format(R"(<sheet name="{}" sheetId="{}" r:id="rId{}"/>)",
                        xmlEscape(sheets[i - 1].name), i, i);
    rels += fmt::format(
        R"(<Relationship Id="rId{}" Type="{}/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet{}.xml"/>)",
        i, ns, i);
  }
  types += "</Types>";
  rels += "</Relationships>";
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", std::move(types)},
      {"_rels/.rels",
       std::string(kHead) + R"(<Relationships xmlns=")" + ns +
           R"(/package/2006/relationships"><Relationship Id="rId1" Type=")" + ns +
           R"(/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml",
       std::string(kHead) + R"(<workbook xmlns=")" + ns + R"(/spreadsheetml/2006/main" xmlns:r=")" +
           ns + R"(/officeDocument/2006/relationships"><sheets>)" + list + "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", std::move(rels)},
  };
  for (size_t i = 1; i <= sheets.size(); i++)
    parts.emplace_back(fmt::format("xl/worksheets/sheet{}.xml", i), sheetXML(sheets[i - 1].rows));
  return zipParts(parts);
}

}  // namespace brinmar
