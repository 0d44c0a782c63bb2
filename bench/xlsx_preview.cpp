// xlsx_preview: the review page's HTML of a filled Excel form (XlsxDoc::preview), best and
// median of several rounds, with its size; the workbook is opened and filled once, untimed.
//
//   xlsx_preview FILE.xlsx [SHIPFILE.json] [ROUNDS=5]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/state.h"
#include "bench/peak.h"
#include "fill/engine.h"
#include "fill/match.h"
#include "forms/xlsx.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  using namespace brinmar::docs;
  if (argc < 2) {
    std::fprintf(stderr, "usage: xlsx_preview FILE.xlsx [SHIPFILE.json] [ROUNDS]\n");
    return 2;
  }
  // A count that atoi reads as 0 or less becomes one round, so ms is never empty and front() stays
  // valid. ROUNDS is the third argument, so giving it takes a SHIPFILE before it.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  auto bytes = brinmar::readFile(argv[1], 512u << 20);
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.error().text().c_str());
    return 1;
  }
  App a;
  if (argc > 2) {
    auto ship = brinmar::readFile(argv[2]);
    if (!ship) {
      std::fprintf(stderr, "%s\n", ship.error().text().c_str());
      return 1;
    }
    a.ship = brinmar::Json::parse(*ship).get<ShipFile>();
    indexShipKeys(a);
  }
  auto d = openXLSX(*bytes);
  if (!d) {
    std::fprintf(stderr, "%s\n", d.error().text().c_str());
    return 1;
  }
  Doc doc{.id = "bench", .name = "form.xlsx", .format = "xlsx"};
  fillDoc(a, doc, **d, false);
  // preview takes places and tables by id, so what fillDoc left in doc is copied into maps once,
  // outside the timing. With emplace the first of two equal ids wins.
  std::map<std::string, Field> fields;
  for (const Field& f : doc.fields) fields.emplace(f.id, f);
  std::map<std::string, Table> tables;
  for (const Table& t : doc.tables) tables.emplace(t.id, t);

  std::vector<double> ms;
  size_t size = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    // The clock is read again while html is still alive, so building the string is timed and
    // freeing it is not.
    const std::string html = (*d)->preview(fields, tables, "en");
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    size = html.size();
  }
  // Sorting puts the best time first; the median is the element at size / 2, index 2 of 5 rounds
  // and the upper middle one of an even count.
  std::sort(ms.begin(), ms.end());
  std::printf(
      "XlsxDoc::preview: best %.1f ms, median %.1f ms, %zu bytes of HTML, peak RSS %.1f MiB "
      "(%zu places, %zu tables)\n",
      ms.front(), ms[ms.size() / 2], size, brinmar::peakMiB(), doc.fields.size(),
      doc.tables.size());
  return 0;
}
