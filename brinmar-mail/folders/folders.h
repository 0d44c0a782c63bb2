#pragma once
// What the application state saves for the ship-folders subsystem
// (folders.json, folderindex.json, datecheck.json).

#include <optional>
#include <string_view>

#include "module/module.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct server;

// The value to write for folders.json, folderindex.json or datecheck.json;
// nothing for other names. Takes the folder-state lock itself. Seam: what an
// empty folder store writes ([], {"entries":{}}, {"portDays":7,"resolved":{}}).
std::optional<Json> folderSaveValue(std::string_view name);

// Empties the ship-folder state in memory (no folders, no index entries, date-check
// port days 7, no resolved conflicts) under the folder-state lock; writes nothing.
// Seam: nothing.
void folderReset();
// The documents module's OnCard: copies an identity value of its ship file into
// the profile. Seam: nothing.
void cardSync(server& s, const std::string& key, const std::string& value);

// The documents module's OnShipFill: reads the ship's documents from the ship
// folders into the module. Seam: an empty summary.
[[nodiscard]] Result<docs::FillSummary> shipFillNow(server& s);

}  // namespace brinmar
