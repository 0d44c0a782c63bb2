// xlsx_open: the time of openXLSX (reading and detection) on one workbook, best and median of
// several rounds (wall clock, and the best CPU time, which a busy machine disturbs less), with
// the places found and the process's peak resident memory; beside it readXLSX, the same reading
// with no detection (what openpyxl's open with every cell read does), in rounds alternating with
// it. The heaps are set up as the program's are.
//
//   xlsx_open FILE.xlsx [ROUNDS=10]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/peak.h"
#include "fill/match.h"
#include "forms/xlsx.h"
#include "platform/files.h"
#include "platform/heap.h"

int main(int argc, char** argv) {
  // The heaps as the program sets them up at its start.
  brinmar::fewHeaps();
  brinmar::keepFreedMemory();
  if (argc < 2) {
    std::fprintf(stderr, "usage: xlsx_open FILE.xlsx [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  auto bytes = brinmar::readFile(argv[1], 512u << 20);
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.error().text().c_str());
    return 1;
  }
  // The dictionary is built once at start, not per form.
  (void)brinmar::docs::matchColumn("Family name", "crew");
  struct Times {
    std::vector<double> ms, cpu;
    std::string line() {
      std::sort(ms.begin(), ms.end());
      std::sort(cpu.begin(), cpu.end());
      char buf[120];
      std::snprintf(buf, sizeof buf, "best %.1f ms, median %.1f ms, CPU best %.1f ms", ms.front(),
                    ms[ms.size() / 2], cpu.front());
      return buf;
    }
  } open, read;
  size_t fields = 0, tables = 0, cells = 0;
  for (int i = 0; i < rounds; ++i) {
    for (const bool detect : {true, false}) {
      const std::clock_t c0 = std::clock();
      const auto t0 = std::chrono::steady_clock::now();
      auto d = detect ? brinmar::docs::openXLSX(*bytes) : brinmar::docs::readXLSX(*bytes);
      const auto t1 = std::chrono::steady_clock::now();
      Times& t = detect ? open : read;
      t.cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
      if (!d) {
        std::fprintf(stderr, "%s\n", d.error().text().c_str());
        return 1;
      }
      t.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      if (!detect) continue;
      fields = (*d)->fspecs.size();
      tables = (*d)->tspecs.size();
      cells = 0;
      for (const auto& sh : (*d)->sheets) {
        for (const auto& [r, row] : sh->cells) cells += row.size();
      }
    }
  }
  std::printf(
      "openXLSX with detection: %s, peak RSS %.1f MiB (%zu cells, %zu places, %zu tables)\n",
      open.line().c_str(), brinmar::peakMiB(), cells, fields, tables);
  std::printf("readXLSX, every cell read, no detection: %s\n", read.line().c_str());
  return 0;
}
