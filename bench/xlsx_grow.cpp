// Growing an Excel crew list from its 10 rows to 500 through the form writer, above the rows of
// formulas and merges of the workbooks bench/xlsx_grow_py.py makes: the open and the write
// each timed, with the peak memory. bench/xlsx_grow.sh runs it beside openpyxl.
//
//   xlsx_grow FILE.xlsx [ROUNDS [OUT.xlsx]]   OUT: where the last written workbook goes

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peak.h"
#include "fill/table.h"
#include "forms/xlsx.h"
#include "platform/files.h"

namespace {

using namespace brinmar::docs;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xlsx_grow FILE.xlsx [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  auto bytes = brinmar::readFile(argv[1]);
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.error().text().c_str());
    return 1;
  }
  const auto t0 = Clock::now();
  auto doc = openXLSX(*bytes);
  const auto opened = Clock::now() - t0;
  if (!doc) {
    std::fprintf(stderr, "%s\n", doc.error().text().c_str());
    return 1;
  }
  // The crew region as the bench workbook lays it out: header row 3, data rows 4-13.
  (*doc)->tanch.clear();
  (*doc)->tanch["t0"] = XTabAnchor{.Sheet = 0,
                                   .Head = 3,
                                   .Cols = {1, 2, 3, 4, 5, 6},
                                   .HeadC = {1, 2, 3, 4, 5, 6},
                                   .First = 4,
                                   .Last = 13,
                                   .Kind = "crew"};
  Table t;
  t.id = "t0";
  for (const char* k :
       {"crew.no", "crew.family", "crew.given", "crew.rank", "crew.nationality", "crew.dob"})
    t.cols.push_back({.header = k, .key = k});
  for (int i = 0; i < 500; ++i)
    t.data.push_back({std::to_string(i + 1), "FAMILY" + std::to_string(i), "Given", "AB", "MALTA",
                      "1990-01-01"});
  std::vector<double> times;
  size_t outSize = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto w0 = Clock::now();
    auto out = (*doc)->write({}, {{"t0", t}}, "");
    times.push_back(ms(Clock::now() - w0));
    if (!out) {
      std::fprintf(stderr, "%s\n", out.error().text().c_str());
      return 1;
    }
    outSize = out->size();
    if (r + 1 == rounds && argc > 3) std::ofstream(argv[3], std::ios::binary) << *out;
  }
  std::ranges::sort(times);
  std::printf(
      "brinmar open %.0f ms; grow 10 -> 500 rows and write: best %.0f ms, median %.0f ms"
      " (%zu bytes); peak RSS %.0f MiB\n",
      ms(opened), times.front(), times[times.size() / 2], outSize, brinmar::peakMiB());
  return 0;
}
