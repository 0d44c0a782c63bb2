// Seam: the engine-room subsystem replaces this file.

#include "engine/engine.h"

namespace brinmar {

void EngState::normalize() {}

void loadEngine(App&) {}

std::optional<Json> engValue(const App&, std::string_view) { return std::nullopt; }

Json engToday(App&) { return nullptr; }

}  // namespace brinmar
