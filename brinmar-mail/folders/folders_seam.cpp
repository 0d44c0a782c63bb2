// Seam: the ship-folder subsystem replaces this file.

#include "folders/folders.h"

namespace brinmar {

// Fixed empty content for the three names: a list, an object with no entries, and seven port days
// with nothing resolved. Other names give nullopt.
std::optional<Json> folderSaveValue(std::string_view name) {
  if (name == "folders.json") return Json::array();
  if (name == "folderindex.json") return Json{{"entries", Json::object()}};
  if (name == "datecheck.json") return Json{{"portDays", 7}, {"resolved", Json::object()}};
  return std::nullopt;
}

void folderReset() {}

void cardSync(server&, const std::string&, const std::string&) {}

// Reports success with a default summary.
Result<docs::FillSummary> shipFillNow(server&) { return docs::FillSummary{}; }

}  // namespace brinmar
