#pragma once
// The dictionary's own derived values (security officer, waste figures, …) that the ship
// file consults after its own derivations, and the provenance and arrival rules of its values.

#include <optional>
#include <string_view>

#include "forms/model.h"
#include "ship/shipfile.h"

namespace brinmar::docs {

// The value of a key the dictionary derives, or none: the ship security contact and officer,
// the responsible officer, and the "waste.<category>.<measure>" figures.
std::optional<ShipGot> deriveAuto(const ShipFile& ship, std::string_view key);

// Whether the place's section and label, in lower case, speak of arrival and not of departure.
bool arrivalField(const FieldSpec& f);

}  // namespace brinmar::docs
