#include "reports/report.h"

#include <algorithm>

namespace brinmar {

const Report* latestOf(const std::vector<Report>& reports,
                       std::initializer_list<std::string_view> types) {
  const Report* best = nullptr;
  for (const Report& r : reports) {
    if (std::find(types.begin(), types.end(), r.type) == types.end()) continue;
    if (!best || r.when > best->when) best = &r;
  }
  return best;
}

}  // namespace brinmar
