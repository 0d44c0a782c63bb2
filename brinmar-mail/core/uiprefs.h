#pragma once
// The user-interface preferences (uiprefs.json) as the state reply sends them.
// Seam until the preferences part lands.

#include "platform/json.h"

namespace brinmar {

// The preferences with `seen` left out. Takes uiMu itself (inside mu where both
// are held). Seam: an empty object.
Json uiGet();

}  // namespace brinmar
