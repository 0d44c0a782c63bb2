#pragma once
// What the application state saves for the ship-folders subsystem
// (folders.json, folderindex.json, datecheck.json).

#include <optional>
#include <string_view>

#include "platform/json.h"

namespace brinmar {

// The value to write for folders.json, folderindex.json or datecheck.json;
// nothing for other names. Takes the folder-state lock itself. Seam: nothing,
// so save writes no folder file yet.
std::optional<Json> folderSaveValue(std::string_view name);

}  // namespace brinmar
