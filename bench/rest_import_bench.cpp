// The rest-sheet import over a large table: the rows read (engReadTable) and the preview
// parsed (restImportParse, for the seafarer "Seafarer", whom every row names), each timed on
// its own, for every file named.
//
//   rest_import_bench [--rounds N] FILE...   per file: rows, days found, and the median and
//                                            p90 milliseconds of reading and of parsing

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/timing.h"
#include "engine/eng_upload.h"
#include "platform/files.h"
#include "safety/rest_import.h"

int main(int argc, char** argv) {
  using namespace brinmar;
  int rounds = 10, first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0) {
    rounds = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  if (first >= argc) {
    fmt::print(stderr, "usage: rest_import_bench [--rounds N] FILE...\n");
    return 2;
  }
  for (int f = first; f < argc; ++f) {
    const std::string path = argv[f];
    auto bytes = readFile(path);
    if (!bytes) {
      fmt::print(stderr, "{}: {}\n", path, bytes.error().text());
      return 1;
    }
    RestRows rows;
    const auto read = timeRounds(rounds, [&](int) {
      auto r = engReadTable(path, *bytes);
      if (r) rows = std::move(*r);
    });
    restImport out;
    const auto parse = timeRounds(
        rounds, [&](int) { out = restImportParse(rows, "2024-05", std::nullopt, "Seafarer"); });
    fmt::print(
        "{}: {} rows, {} days, {} other; read {:.1f} ms (p90 {:.1f}), parse {:.1f} ms (p90 "
        "{:.1f})\n",
        path, rows.size(), out.days.size(), out.outside + out.other, pct(read, 0.5), pct(read, 0.9),
        pct(parse, 0.5), pct(parse, 0.9));
  }
  return 0;
}
