// Seam: the ship-folder subsystem replaces this file.

#include "folders/folders.h"

namespace brinmar {

std::optional<Json> folderSaveValue(std::string_view) { return std::nullopt; }

void folderReset() {}

void cardSync(server&, const std::string&, const std::string&) {}

Result<docs::FillSummary> shipFillNow(server&) { return docs::FillSummary{}; }

}  // namespace brinmar
