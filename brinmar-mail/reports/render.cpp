#include "reports/render.h"

#include <fmt/format.h>
#include <zip.h>

#include <cstdio>

#include "core/clock.h"
#include "core/state.h"
#include "core/templates.h"
#include "platform/log.h"

namespace brinmar {
namespace {

std::string field(const std::map<std::string, std::string>& f, const char* k) {
  auto it = f.find(k);
  return it == f.end() ? std::string() : it->second;
}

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

}  // namespace

RenderResult RenderReport(const std::string& type, const std::map<std::string, std::string>& fields,
                          const Profile& p, const std::vector<Report>&, const std::string&) {
  RenderResult r{.type = type};
  if (!defaultSubjects().contains(type)) {
    r.errors.push_back({.f = "type", .c = "req"});
    return r;
  }
  int y = 0, mo = 0, d = 0, hh = 0, mm = 0;
  if (std::sscanf(field(fields, "date").c_str(), "%d-%d-%d", &y, &mo, &d) == 3 &&
      std::sscanf(field(fields, "time").c_str(), "%d:%d", &hh, &mm) == 2)
    r.when = Time::fromCivil(y, mo, d, hh, mm, 0, 0, reportTZ(field(fields, "tz"), p.tz));
  else
    r.when = now();
  return r;
}

std::map<std::string, std::string> newReportFields(App&, const std::string& type,
                                                   const std::map<std::string, std::string>& preset,
                                                   bool) {
  std::map<std::string, std::string> f;
  for (const auto& [k, v] : preset)
    if (k != "sample" && (k != "hours" || type == "eta")) f[k] = v;
  return f;
}

Json autoFill(App&, const std::string&, std::map<std::string, std::string>&) {
  return Json::object();
}

std::string reportsXLSX(App& a) {
  std::vector<std::vector<std::string>> rows = {{"Type", "Report time (UTC)", "Report time (LT)",
                                                 "Port / destination", "Subject", "To", "CC",
                                                 "Status", "Created (UTC)"}};
  auto stamp = [](const Time& t) {
    const Civil c = t.civil();
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", c.year, c.month, c.day, c.hour,
                       c.minute);
  };
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : "; ") + x;
    return s;
  };
  for (const Report& r : a.reports)
    rows.push_back({r.type, stamp(r.when.toUTC()), stamp(r.when), r.port, r.subject, join(r.to),
                    join(r.cc), r.status, stamp(r.created.toUTC())});
  const std::vector<std::vector<std::string>> noon = {
      {"Date", "Position", "Course", "Distance", "Steaming time", "Speed", "Distance to go", "Wind",
       "Sea", "ROB VLSFO", "ROB MGO", "ROB LO", "ROB FW"}};
  const std::string ns = "http://schemas.openxmlformats.org";
  std::string xlsx = zipParts({
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns=")" + ns +
           R"(/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns=")" + ns +
           R"(/package/2006/relationships"><Relationship Id="rId1" Type=")" + ns +
           R"(/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns=")" + ns +
           R"(/spreadsheetml/2006/main" xmlns:r=")" + ns +
           R"(/officeDocument/2006/relationships"><sheets><sheet name="Reports" sheetId="1" r:id="rId1"/><sheet name="Noon reports" sheetId="2" r:id="rId2"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns=")" + ns +
           R"(/package/2006/relationships"><Relationship Id="rId1" Type=")" + ns +
           R"(/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" +
           ns +
           R"(/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml", sheetXML(rows)},
      {"xl/worksheets/sheet2.xml", sheetXML(noon)},
  });
  if (xlsx.empty()) logf("reports: workbook could not be packed");
  return xlsx;
}

}  // namespace brinmar
