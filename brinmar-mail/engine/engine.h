#pragma once
// Engine-room records of the application state (tanks.json, soundings.json,
// bunkercheck.json, orb.json, machinery.json). Seam: holds nothing yet.

#include <optional>
#include <string_view>

#include "platform/json.h"

namespace brinmar {

struct App;

struct EngState {
  // Puts empty lists in place of missing ones and repairs every tank. Seam: nothing.
  void normalize();
};

// Loads the five engine files into `a.eng`. Called once by newApp. Seam: nothing.
void loadEngine(App& a);

// The engine member to write for one of the five engine file names; nothing
// for other names. Seam: nothing, so save writes no engine file yet.
std::optional<Json> engValue(const App& a, std::string_view name);

// The engine card of the Today screen. The caller holds a.mu. Seam: null.
Json engToday(App& a);

}  // namespace brinmar
