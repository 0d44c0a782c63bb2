#include "voyage/sof.h"

#include <fmt/format.h>

#include <cstdlib>

namespace brinmar {

std::string sofDuration(Micros d) {
  // Minutes plus one half, cut toward zero, then without the sign.
  const int64_t m = std::llabs(int64_t(double(d.count()) / 60e6 + 0.5));
  if (m < 1440) return fmt::format("{} h {:02d} min", m / 60, m % 60);
  return fmt::format("{} d {:02d} h {:02d} min", m / 1440, m % 1440 / 60, m % 60);
}

}  // namespace brinmar
