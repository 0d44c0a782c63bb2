#pragma once
// The dictionary's own derived values (security officer, waste figures, …) that the ship
// file consults after its own derivations.

#include <optional>
#include <string_view>

#include "ship/shipfile.h"

namespace brinmar::docs {

// The value of a key the dictionary derives, or none.
std::optional<ShipGot> deriveAuto(const ShipFile& ship, std::string_view key);

}  // namespace brinmar::docs
