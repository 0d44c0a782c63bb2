// Seam: the value freshness and re-fill subsystem replaces this file.

#include "ship/derive_auto.h"

namespace brinmar::docs {

// TODO: the dictionary's derivations land with value freshness; until then none.
std::optional<ShipGot> deriveAuto(const ShipFile&, std::string_view) { return std::nullopt; }

}  // namespace brinmar::docs
