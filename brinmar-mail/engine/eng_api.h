#pragma once
// The engine routes' work on the state: each reply builder and each change, which checks
// first, changes, saves the member's file and, when the save fails, puts the member back.
// Every function runs with a.mu held.

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// {"tanks", "bdn"}.
Json tanksReply(const App& a);
struct TanksPost {
  std::optional<FuelTank> tank;
  std::string del;  // "delete"
  std::optional<std::vector<std::string>> order;
};
void from_json(const Json& j, TanksPost& p);
// Checks the posted tank ("eng_name", "eng_grade"), then deletes, reorders and stores it.
[[nodiscard]] Result<Json> postTanks(App& a, TanksPost p);

// {"rounds": summaries, "tanks", "bdn"}.
Json roundsReply(const App& a);
struct RoundsPost {
  std::optional<SoundRound> round;
  std::string del;
};
void from_json(const Json& j, RoundsPost& p);
// Saves a round ("eng_when", "eng_empty", "eng_gone"): {"round"}; or deletes one.
[[nodiscard]] Result<Json> postRounds(App& a, RoundsPost p);
// One round to edit ("" or "new": a new one) with a blank line per tank it lacks: {"round",
// "tanks", "bdn"}; "eng_gone" for an unknown id.
[[nodiscard]] Result<Json> roundForEdit(const App& a, const std::string& id);
// A round's totals as a report's ROB fields; {"round": null} without one.
Json robReply(const App& a, const std::string& id);

// {"list", "reports", "rounds", "threshold"}.
Json bunkersReply(const App& a);
struct BunkersPost {
  std::optional<BunkerCheck> check;
  std::string del;
};
void from_json(const Json& j, BunkersPost& p);
// Saves a check ("eng_grade", "eng_when"): {"check"} with its figures; or deletes one.
[[nodiscard]] Result<Json> postBunkers(App& a, BunkersPost p);

// The body of /api/eng/pms/import: the parsed table, "replace" or any other mode (adds), and
// whether missing machines are made.
struct PMSImportPost {
  PMSTable table;
  std::string mode;
  bool create = false;
};
void from_json(const Json& j, PMSImportPost& p);
// Imports the table and saves machinery.json once: the PMSImportResult.
[[nodiscard]] Result<Json> importPMS(App& a, const PMSImportPost& p);

}  // namespace brinmar
