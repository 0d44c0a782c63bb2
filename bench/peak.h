#pragma once
// Peak resident memory of the benchmark programs.

#include <sys/resource.h>

namespace brinmar {

// Peak resident memory of this process in MiB.
inline double peakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

}  // namespace brinmar
