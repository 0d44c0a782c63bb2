// Unpacking of taken files as intake does it: reads each FILE given and unpacks it with
// expandB under a fresh budget, printing the items found, the time taken and the peak
// resident memory. bench/unpack_compare.sh sets it beside unzip, bsdtar, Python and munpack.
//
//   unpack_bench FILE...

#include <chrono>
#include <cstdio>

#include "app/intake.h"
#include "bench/peak.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: unpack_bench FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    auto bytes = brinmar::readFile(argv[i]);
    if (!bytes) {
      std::fprintf(stderr, "%s: %s\n", argv[i], bytes.error().text().c_str());
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    brinmar::docs::expandLim lim;
    auto items = brinmar::docs::expandB(argv[i], *bytes, nullptr, 0, lim);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!items) {
      std::fprintf(stderr, "%s: %s\n", argv[i], items.error().text().c_str());
      return 1;
    }
    int64_t total = 0;
    for (const auto& it : *items) total += int64_t(it.data.size());
    std::printf("%s: %zu items, %.1f MiB, %.1f ms, peak %.1f MiB\n", argv[i], items->size(),
                double(total) / 1048576.0, ms, brinmar::peakMiB());
  }
  return 0;
}
