#pragma once
// Tests only: small ZIP packages built in memory with libzip.

#include <zip.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace brinmar::docs {

struct TestPart {
  std::string name;
  std::string data;
  bool stored = false;     // else deflated at level 1
  bool encrypted = false;  // AES-128 with the password "pw"
};

// The archive's bytes; aborts on a libzip failure (a broken test, not a case).
inline std::string makeZip(const std::vector<TestPart>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!z) std::abort();
  zip_source_keep(src);
  for (const TestPart& p : parts) {
    zip_source_t* s = zip_source_buffer(z, p.data.data(), p.data.size(), 0);
    const zip_int64_t i = zip_file_add(z, p.name.c_str(), s, 0);
    if (i < 0) std::abort();
    zip_set_file_compression(z, i, p.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
    zip_file_set_mtime(z, i, 1710000000, 0);
    if (p.encrypted && zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_128, "pw") < 0)
      std::abort();
  }
  if (zip_close(z) < 0) std::abort();
  std::string out;
  if (zip_source_open(src) < 0) std::abort();
  char buf[65536];
  zip_int64_t n;
  while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

// A Word package around a document part (and optional further parts).
inline std::string makeDocx(const std::string& documentXml, std::vector<TestPart> more = {}) {
  std::vector<TestPart> parts = {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
      {"word/document.xml", documentXml},
  };
  for (TestPart& p : more) parts.push_back(std::move(p));
  return makeZip(parts);
}

inline constexpr std::string_view kSheetNs =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The XML with every element under the prefix p ("x" gives "<x:row>"), the document element
// binding p to uri (and a default namespace it had moved to p as well); "" for p gives the
// text back.
inline std::string prefixedXml(std::string_view xml, std::string_view p,
                               std::string_view uri = kSheetNs) {
  if (p.empty()) return std::string(xml);
  std::string out;
  bool root = true;
  for (size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    if (xml[i] != '<' || i + 1 >= xml.size() || xml[i + 1] == '?' || xml[i + 1] == '!') continue;
    const bool closing = xml[i + 1] == '/';
    if (closing) out += xml[++i];
    out += std::string(p) + ":";
    if (!root || closing) continue;
    root = false;
    size_t e = i + 1;
    while (e < xml.size() && xml[e] != ' ' && xml[e] != '>' && xml[e] != '/') ++e;
    out += xml.substr(i + 1, e - i - 1);
    out += " xmlns:" + std::string(p) + "=\"" + std::string(uri) + "\"";
    i = e - 1;
  }
  const std::string dflt = " xmlns=\"" + std::string(uri) + "\"";
  if (const size_t at = out.find(dflt); at != std::string::npos) out.erase(at, dflt.size());
  return out;
}

}  // namespace brinmar::docs
