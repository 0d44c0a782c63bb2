// Seam: the reports subsystem replaces this file.

#include "reports/search.h"

namespace brinmar {

std::vector<SearchHit> search(App&, std::string_view) { return {}; }

}  // namespace brinmar
