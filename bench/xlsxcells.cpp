// xlsxcells: what both workbook readers make of each file, one JSON line per file, for
// tests/xlsxfiles.sh to set beside openpyxl. "open" is the form reader's every sheet with its
// cells as [ref, kind, value] (kind "n" a number as stored, "d" a date as yyyy-mm-dd, "s" the
// shown text); "table" is the table reader's rows. A reader that refuses the file gives
// {"error": detail} in its place.
//
//   xlsxcells FILE.xlsx...
// Built in the test tree: a script test runs it.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "forms/docx.h"
#include "forms/xlsx.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/text.h"
#include "reports/xlsx.h"

namespace {

using brinmar::Json;
using namespace brinmar::docs;

// The day of a serial as yyyy-mm-dd; empty for no number.
std::string serialDay(std::string_view v, bool from1904) {
  const auto n = number(brinmar::trimSpace(v));
  if (!n || *n < 1 || *n > 2958465) return {};
  using namespace std::chrono;
  const year_month_day d(sys_days(year{1899} / December / 30) +
                         days(long(std::floor(*n)) + (from1904 ? 1462 : 0)));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()),
                unsigned(d.day()));
  return buf;
}

Json formJson(std::string bytes) {
  Json j = Json::object();
  auto d = openXLSX(std::move(bytes));
  if (!d) {
    j["error"] = d.error().detail;
    return j;
  }
  j["sheets"] = Json::array();
  for (const auto& sh : (*d)->sheets) {
    Json s = Json::object();
    s["name"] = sh->Name;
    s["cells"] = Json::array();
    for (const auto& [r, row] : sh->cells) {
      for (const XCell& c : row) {
        if (c.Text.empty() && c.V.empty()) continue;
        std::string kind = "s", value = c.Text;
        if (c.Date) {
          kind = "d";
          value = c.T == "d" ? c.V.substr(0, 10) : serialDay(c.V, (*d)->date1904);
        } else if (c.Num) {
          kind = "n";
          value = c.V;
        }
        s["cells"].push_back(Json::array({cellRef(c.R, c.C), kind, value}));
      }
    }
    j["sheets"].push_back(std::move(s));
  }
  return j;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xlsxcells FILE.xlsx...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    auto bytes = brinmar::readFile(argv[i]);
    Json j = Json::object();
    j["file"] = std::filesystem::path(argv[i]).filename().string();
    if (!bytes) {
      j["error"] = bytes.error().text();
      std::printf("%s\n", brinmar::jsonText(j).c_str());
      continue;
    }
    j["open"] = formJson(*bytes);
    auto rows = brinmar::ReadTable("table.xlsx", *bytes);
    if (rows) {
      j["table"] = *rows;
    } else {
      j["table"] = Json::object({{"error", rows.error().detail}});
    }
    std::printf("%s\n", brinmar::jsonText(j).c_str());
  }
  return 0;
}
