// Seam: the engine-room subsystem replaces this file.

#include "engine/engine.h"

namespace brinmar {

void EngState::normalize() {}

void loadEngine(App&) {}

std::optional<Json> engValue(const App&, std::string_view) { return std::nullopt; }

Json engToday(App&) { return nullptr; }

namespace {

EngFake& fake() {
  static EngFake f;
  return f;
}

}  // namespace

void setEngForTest(EngFake f) { fake() = std::move(f); }

FuelEst fuelEstimate(App&, const Time& t) {
  return fake().estimate ? fake().estimate(t) : FuelEst{};
}

std::optional<FuelDay> ROBAt(App&, const Time& t) {
  return fake().robAt ? fake().robAt(t) : std::nullopt;
}

std::optional<FuelUse> UseBetween(App&, const Time& from, const Time& to) {
  return fake().use ? fake().use(from, to) : std::nullopt;
}

std::optional<SoundRound> latestRound(App&) { return fake().round ? fake().round() : std::nullopt; }

std::vector<FuelTank> engTanks(App&) {
  return fake().tanks ? fake().tanks() : std::vector<FuelTank>{};
}

}  // namespace brinmar
