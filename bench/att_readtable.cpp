// The table reader on a large workbook: ReadTable of 100,000 rows × 20 columns, all numbers
// (an engine data log), or half numbers and half texts. bench/att_readtable.sh runs it beside
// xlsx2csv on the same files.
//
//   att_readtable --write FILE         writes the numbers workbook
//   att_readtable --write-mixed FILE   writes the mixed workbook
//   att_readtable FILE                 reads it once: rows, cells, milliseconds, peak MiB

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <string>

#include "bench/peak.h"
#include "platform/files.h"
#include "reports/xlsx.h"

namespace {

using namespace brinmar;

std::string workbook(bool mixed) {
  Sheet s{.Name = "Log"};
  s.Rows.reserve(100001);
  std::vector<std::string> head;
  for (int c = 0; c < 20; ++c) head.push_back(fmt::format("column_{}", c));
  s.Rows.push_back(std::move(head));
  s.Bold[0] = true;
  for (int r = 0; r < 100000; ++r) {
    std::vector<std::string> row;
    row.reserve(20);
    for (int c = 0; c < 20; ++c) {
      if (!mixed || c % 2 == 0)
        row.push_back(fmt::format("{}.{}", (r * 7 + c) % 1000, r % 10));
      else
        row.push_back(fmt::format("Text {} of row {}", c, r % 5000));
    }
    s.Rows.push_back(std::move(row));
  }
  return WriteXLSX({s});
}

}  // namespace

int main(int argc, char** argv) {
  const bool mixed = argc == 3 && std::strcmp(argv[1], "--write-mixed") == 0;
  if (argc == 3 && (mixed || std::strcmp(argv[1], "--write") == 0)) {
    if (auto st = writeSync(argv[2], workbook(mixed)); !st) {
      fmt::print(stderr, "{}\n", st.error().text());
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    fmt::print(stderr, "usage: att_readtable [--write|--write-mixed] FILE\n");
    return 2;
  }
  auto bytes = readFile(argv[1]);
  if (!bytes) {
    fmt::print(stderr, "{}\n", bytes.error().text());
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto rows = ReadTable("bench.xlsx", *bytes);
  const auto t1 = std::chrono::steady_clock::now();
  if (!rows) {
    fmt::print(stderr, "{}\n", rows.error().text());
    return 1;
  }
  size_t cells = 0;
  for (const auto& r : *rows) cells += r.size();
  fmt::print("ReadTable: {} rows, {} cells, {:.0f} ms, peak {:.1f} MiB (file {:.1f} MiB)\n",
             rows->size(), cells, std::chrono::duration<double, std::milli>(t1 - t0).count(),
             peakMiB(), double(bytes->size()) / (1 << 20));
  return 0;
}
