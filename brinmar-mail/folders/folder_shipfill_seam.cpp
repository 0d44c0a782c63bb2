// Seam: Ship folders, scan and apply replaces this file.

#include "folders/folders.h"

namespace brinmar {

void cardSync(server&, const std::string&, const std::string&) {}

Result<docs::FillSummary> shipFillNow(server&) { return docs::FillSummary{}; }

}  // namespace brinmar
