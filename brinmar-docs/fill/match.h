#pragma once
// The label dictionary the matcher reads: built from the key index's synonyms, the ship's
// custom keys and the learned synonyms.

#include <vector>

#include "fill/keys.h"
#include "platform/json.h"

namespace brinmar::docs {

// Rebuilds the dictionary from the custom keys and the learned synonyms that are not
// deleted. Until the matcher lands there is no dictionary to build.
void rebuildDict(const std::vector<KeyDef>& custom, const std::vector<brinmar::Json>& synonyms);

}  // namespace brinmar::docs
