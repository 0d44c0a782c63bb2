// Seam: the engine-room subsystem replaces this file (the Today card and fuel-log figures).

#include "engine/engine.h"

namespace brinmar {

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

}  // namespace brinmar
