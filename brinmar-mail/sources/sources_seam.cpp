// Seam: the web-sources subsystem replaces this file.

#include "core/state.h"
#include "sources/sources.h"

namespace brinmar {

// Gives an empty list whatever the number of days.
Json srcDueItems(App&, int) { return Json::array(); }

std::optional<Json> srcData(const App& a, std::string_view id) {
  auto it = a.srcCache.find(std::string(id));
  if (it == a.srcCache.end() || !it->second.is_object()) return std::nullopt;
  std::optional<Json> out;
  out.emplace(it->second);
  return out;
}

std::vector<SrcCol> colsFor(const Json& saved, const std::vector<std::string>&, std::string_view,
                            std::string_view) {
  std::vector<SrcCol> cols;
  if (!saved.is_array()) return cols;
  for (const Json& c : saved) {
    SrcCol col;
    if (c.is_object()) from_json(c, col);
    // An element that is no object still adds a default column, so the result is as long as the
    // saved array and positions keep matching. The headers, kind and system play no part here.
    cols.push_back(std::move(col));
  }
  return cols;
}

}  // namespace brinmar
