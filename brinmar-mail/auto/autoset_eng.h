#pragma once
// Starting engine-room registers for a new ship: typical tanks with the fuel grades found in the
// reports or the mail, and the usual machines.

#include <string>
#include <utility>
#include <vector>

#include "engine/eng_pms.h"
#include "engine/engine.h"

namespace brinmar {

struct App;

// The suggested tanks (no ids) and where their grades came from: "reports", "mail" or "default".
// The caller holds a.mu.
std::pair<std::vector<FuelTank>, std::string> suggestTanks(App& a);
// The ten usual machines with their guessed groups (no ids).
std::vector<EngMachine> suggestMachines();

}  // namespace brinmar
