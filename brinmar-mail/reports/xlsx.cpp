#include "reports/xlsx.h"

#include <fmt/format.h>
#include <zip.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <pugixml.hpp>
#include <utility>

#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

const Regex xlsxNumRe("^-?(0|[1-9]\\d*)(\\.\\d+)?$", Regex::kDollarEndOnly);

constexpr std::string_view kHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
// Reading one archive entry stops here.
constexpr size_t kMaxEntry = 64u << 20;
// Cells right of this 0-based column are dropped.
constexpr int kMaxCol = 4096;

std::string sheetXML(const Sheet& sh) {
  std::string s = fmt::format("{}<worksheet xmlns=\"{}\">", kHead, kMain);
  auto out = std::back_inserter(s);
  if (!sh.Widths.empty()) {
    s += "<cols>";
    for (size_t c = 1; c <= sh.Widths.size(); c++)
      fmt::format_to(out, R"(<col min="{}" max="{}" width="{:.1f}" customWidth="1"/>)", c, c,
                     sh.Widths[c - 1]);
    s += "</cols>";
  }
  s += "<sheetData>";
  for (size_t r = 0; r < sh.Rows.size(); r++) {
    fmt::format_to(out, R"(<row r="{}">)", r + 1);
    const auto bold = sh.Bold.find(int(r));
    const std::string_view st = bold != sh.Bold.end() && bold->second ? R"( s="1")" : "";
    for (size_t ci = 0; ci < sh.Rows[r].size(); ci++) {
      const std::string& v = sh.Rows[r][ci];
      if (v.empty()) continue;
      const std::string ref = colName(int(ci)) + std::to_string(r + 1);
      if (xlsxNumber(v))
        fmt::format_to(out, R"(<c r="{}"{}><v>{}</v></c>)", ref, st, v);
      else
        fmt::format_to(out,
                       R"(<c r="{}" t="inlineStr"{}><is><t xml:space="preserve">{}</t></is></c>)",
                       ref, st, xmlEsc(v));
    }
    s += "</row>";
  }
  return s + "</sheetData></worksheet>";
}

constexpr std::string_view kStyles =
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellStyleXfs count="1"><xf/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf fontId="0"/><xf fontId="1" applyFont="1"/></cellXfs>)";

// The bytes of a ZIP archive of the parts, each deflated and without a time; a part the
// archive refuses is left out. Empty when libzip fails as a whole.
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
  for (const auto& [name, data] : parts) {
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!s) continue;
    const zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      zip_source_free(s);
      continue;
    }
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
    zip_file_set_dostime(z, zip_uint64_t(i), 0, 0, 0);
  }
  std::string out;
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    zip_source_close(src);
  } else {
    zip_discard(z);
  }
  zip_source_free(src);
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

// Delimited text as Go's CSV reader with lazy quotes and records of any length reads it.
Rows readDelimited(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view first = text.substr(0, text.find('\n'));
  const auto count = [&](char c) { return std::count(first.begin(), first.end(), c); };
  const char sep = count(';') > count(',') ? ';' : count('\t') > count(',') ? '\t' : ',';

  // The lines, each with its line feed ("\r\n" read as "\n").
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    std::string line(text.substr(at, nl == std::string_view::npos ? nl : nl - at));
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    if (nl != std::string_view::npos && line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line) + '\n');
  }
  Rows rows;
  for (size_t li = 0; li < lines.size();) {
    if (lines[li] == "\n") {
      li++;
      continue;
    }
    std::vector<std::string> row;
    std::string_view line = lines[li++];
    size_t i = 0;
    for (bool more = true; more;) {
      std::string field;
      if (line[i] != '"') {
        size_t end = line.find(sep, i);
        if (end == std::string_view::npos) {
          field = line.substr(i, line.size() - 1 - i);
          more = false;
        } else {
          field = line.substr(i, end - i);
          i = end + 1;
        }
      } else {
        i++;
        for (;;) {
          const size_t q = line.find('"', i);
          if (q == std::string_view::npos) {
            field += line.substr(i);
            if (li == lines.size()) {  // open quote at the end of the text
              if (field.ends_with('\n')) field.pop_back();
              more = false;
              break;
            }
            line = lines[li++];
            i = 0;
            continue;
          }
          field += line.substr(i, q - i);
          i = q + 1;
          const char next = line[i];
          if (next == '"') {
            field += '"';
            i++;
          } else if (next == sep) {
            i++;
            break;
          } else if (next == '\n') {
            more = false;
            break;
          } else {
            field += '"';  // a stray quote stays text
          }
        }
      }
      row.push_back(std::move(field));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// An entry's bytes; empty when missing or unreadable. One longer than kMaxEntry is refused
// whole rather than read cut, which would lose its end or read as damaged.
Result<std::string> entry(zip_t* z, const char* name) {
  zip_stat_t st;
  if (zip_stat(z, name, 0, &st) != 0) return std::string();
  zip_file_t* f = zip_fopen(z, name, 0);
  if (!f) return std::string();
  std::string out;
  char buf[65536];
  zip_int64_t n;
  while (out.size() <= kMaxEntry && (n = zip_fread(f, buf, sizeof buf)) > 0)
    out.append(buf, size_t(n));
  zip_fclose(f);
  if (out.size() > kMaxEntry)
    return fail("table_bad", fmt::format("{} is larger than {} MiB", name, kMaxEntry >> 20));
  return out;
}

bool parseXML(pugi::xml_document& doc, const std::string& bytes, std::string* err = nullptr) {
  const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
  if (!r && err) *err = fmt::format("{} at offset {}", r.description(), r.offset);
  return bool(r);
}

Result<std::vector<std::string>> sharedStrings(zip_t* z) {
  std::vector<std::string> out;
  pugi::xml_document doc;
  auto bytes = entry(z, "xl/sharedStrings.xml");
  if (!bytes) return std::unexpected(bytes.error());
  if (!parseXML(doc, *bytes)) return out;
  for (pugi::xml_node si : doc.child("sst").children("si")) {
    std::string s = si.child("t").text().get();
    for (pugi::xml_node r : si.children("r")) s += r.child("t").text().get();
    out.push_back(std::move(s));
  }
  return out;
}

// Per cellXfs position, whether it shows a date.
Result<std::vector<bool>> dateStyles(zip_t* z) {
  std::vector<bool> out;
  pugi::xml_document doc;
  auto bytes = entry(z, "xl/styles.xml");
  if (!bytes) return std::unexpected(bytes.error());
  if (!parseXML(doc, *bytes)) return out;
  const pugi::xml_node ss = doc.child("styleSheet");
  std::vector<unsigned> dateFmts;
  for (pugi::xml_node f : ss.child("numFmts").children("numFmt")) {
    const std::string code = toLower(f.attribute("formatCode").value());
    const bool dy = code.find('d') != std::string::npos && code.find('y') != std::string::npos;
    if (dy || code.find("mmm") != std::string::npos)
      dateFmts.push_back(f.attribute("numFmtId").as_uint());
  }
  for (pugi::xml_node xf : ss.child("cellXfs").children("xf")) {
    const unsigned id = xf.attribute("numFmtId").as_uint();
    out.push_back((id >= 14 && id <= 22) ||
                  std::find(dateFmts.begin(), dateFmts.end(), id) != dateFmts.end());
  }
  return out;
}

Result<bool> date1904(zip_t* z) {
  pugi::xml_document doc;
  auto bytes = entry(z, "xl/workbook.xml");
  if (!bytes) return std::unexpected(bytes.error());
  if (!parseXML(doc, *bytes)) return false;
  const std::string_view v =
      doc.child("workbook").child("workbookPr").attribute("date1904").value();
  return v == "1" || v == "true";
}

bool wholeNumber(std::string_view s, long& n) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc{} && end == s.data() + s.size();
}

// The serial day count `days` as year-month-day.
std::string serialDate(double v, bool from1904) {
  using namespace std::chrono;
  const sys_days base =
      from1904 ? sys_days(year{1904} / January / 1) : sys_days(year{1899} / December / 30);
  const year_month_day d(base + days(long(v)));
  return fmt::format("{:04d}-{:02d}-{:02d}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}

Result<Rows> readWorkbook(std::string_view data) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
  if (!src) return fail("table_bad", zip_error_strerror(&err));
  std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(src, ZIP_RDONLY, &err));
  if (!z) {
    std::string msg = zip_error_strerror(&err);
    zip_error_fini(&err);
    zip_source_free(src);
    return fail("table_bad", msg);
  }
  const auto sharedR = sharedStrings(z.get());
  if (!sharedR) return std::unexpected(sharedR.error());
  const auto datesR = dateStyles(z.get());
  if (!datesR) return std::unexpected(datesR.error());
  const auto from1904R = date1904(z.get());
  if (!from1904R) return std::unexpected(from1904R.error());
  const std::vector<std::string>& shared = *sharedR;
  const std::vector<bool>& dates = *datesR;
  const bool from1904 = *from1904R;

  std::string sheet;
  if (zip_name_locate(z.get(), "xl/worksheets/sheet1.xml", 0) >= 0)
    sheet = "xl/worksheets/sheet1.xml";
  for (zip_int64_t i = 0; sheet.empty() && i < zip_get_num_entries(z.get(), 0); i++) {
    const char* n = zip_get_name(z.get(), zip_uint64_t(i), 0);
    if (n && std::string_view(n).starts_with("xl/worksheets/sheet")) sheet = n;
  }
  if (sheet.empty()) return fail("table_bad", "no sheet");
  pugi::xml_document doc;
  std::string perr;
  auto sheetBytes = entry(z.get(), sheet.c_str());
  if (!sheetBytes) return std::unexpected(sheetBytes.error());
  if (!parseXML(doc, *sheetBytes, &perr)) return fail("table_bad", perr);

  Rows rows;
  for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
    std::vector<std::string>& out = rows.emplace_back();
    int p = 0;
    for (pugi::xml_node c : row.children("c")) {
      const std::string_view ref = c.attribute("r").value(), t = c.attribute("t").value();
      long style = -1;
      if (pugi::xml_attribute s = c.attribute("s"); s && !wholeNumber(s.value(), style))
        return fail("table_bad", fmt::format("cell {}: bad style index \"{}\"", ref, s.value()));
      int col = 0;
      size_t k = 0;
      for (; k < ref.size() && ref[k] >= 'A' && ref[k] <= 'Z' && col <= kMaxCol + 1; k++)
        col = col * 26 + (ref[k] - 'A' + 1);
      col = k ? col - 1 : p;
      p++;
      if (col > kMaxCol) continue;
      std::string v = c.child("v").text().get();
      long idx;
      if (t == "s") {
        if (wholeNumber(trimSpace(v), idx) && idx >= 0 && size_t(idx) < shared.size())
          v = shared[size_t(idx)];
      } else if (t == "inlineStr") {
        v = c.child("is").child("t").text().get();
      } else if (style >= 0 && size_t(style) < dates.size() && dates[size_t(style)]) {
        double d = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        if (ec == std::errc{} && end == v.data() + v.size() && d > 1000 && d < 80000)
          v = serialDate(d, from1904);
      }
      if (out.size() <= size_t(col)) out.resize(size_t(col) + 1);
      out[size_t(col)] = std::move(v);
    }
  }
  return rows;
}

}  // namespace

bool xlsxNumber(std::string_view v) { return v.size() < 16 && xlsxNumRe.search(v); }

std::string colName(int i) {
  std::string name;
  for (int n = i; n >= 0; n = n / 26 - 1) name.insert(name.begin(), char('A' + n % 26));
  return name;
}

std::string xmlEsc(std::string_view s) { return xmlEscape(s); }

std::string WriteXLSX(const std::vector<Sheet>& sheets) {
  std::vector<std::pair<std::string, std::string>> parts;
  for (size_t i = 1; i <= sheets.size(); i++)
    parts.emplace_back(fmt::format("xl/worksheets/sheet{}.xml", i), sheetXML(sheets[i - 1]));

  std::string types = fmt::format(
      R"({}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
      R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)",
      kHead);
  std::string list, rels = fmt::format(R"({}<Relationships xmlns="{}">)", kHead, kPkgRel);
  for (size_t i = 1; i <= sheets.size(); i++) {
    types += fmt::format(
        R"(<Override PartName="/xl/worksheets/sheet{}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)",
        i);
    list += fmt::format(R"(<sheet name="{}" sheetId="{}" r:id="rId{}"/>)",
                        xmlEsc(firstRunes(sheets[i - 1].Name, 31)), i, i);
    rels += fmt::format(
        R"(<Relationship Id="rId{}" Type="{}/worksheet" Target="worksheets/sheet{}.xml"/>)", i,
        kRel, i);
  }
  rels += fmt::format(R"(<Relationship Id="rId{}" Type="{}/styles" Target="styles.xml"/>)",
                      sheets.size() + 1, kRel);
  parts.emplace_back("[Content_Types].xml", types + "</Types>");
  parts.emplace_back(
      "_rels/.rels",
      fmt::format(
          R"({}<Relationships xmlns="{}"><Relationship Id="rId1" Type="{}/officeDocument" Target="xl/workbook.xml"/></Relationships>)",
          kHead, kPkgRel, kRel));
  parts.emplace_back(
      "xl/workbook.xml",
      fmt::format(R"({}<workbook xmlns="{}" xmlns:r="{}"><sheets>{}</sheets></workbook>)", kHead,
                  kMain, kRel, list));
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  parts.emplace_back("xl/styles.xml", fmt::format(R"({}<styleSheet xmlns="{}">{}</styleSheet>)",
                                                  kHead, kMain, kStyles));
  return zipParts(parts);
}

Result<std::vector<std::vector<std::string>>> ReadTable(std::string_view name,
                                                        std::string_view data) {
  const std::string low = toLower(name);
  if (low.ends_with(".csv") || low.ends_with(".txt")) return readDelimited(data);
  return readWorkbook(data);
}

}  // namespace brinmar
