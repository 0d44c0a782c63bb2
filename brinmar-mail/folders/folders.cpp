#include "folders/folders.h"

namespace brinmar {

std::optional<Json> folderSaveValue(std::string_view) { return std::nullopt; }

}  // namespace brinmar
