#pragma once
// The engine routes' work on the state: each reply builder and each change, which checks
// first, changes, saves the member's file and, when the save fails, puts the member back.
// Every function runs with a.mu held.

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/json.h"
#include "platform/listwindow.h"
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

// {"rounds": summaries, "tanks", "bdn"}; with a window only its rounds and "total", the number
// of rounds inside its days. Rounds left in soundings.json are read when the answer reaches
// them ("read_fail" when they cannot be).
[[nodiscard]] Result<Json> roundsReply(const App& a, const std::optional<ListWindow>& w = {});
struct RoundsPost {
  std::optional<SoundRound> round;
  std::string del;
};
void from_json(const Json& j, RoundsPost& p);
// Saves a round ("eng_when", "eng_empty", "eng_gone"): {"round"}; or deletes one, answering
// the rounds of the window.
[[nodiscard]] Result<Json> postRounds(App& a, RoundsPost p,
                                      const std::optional<ListWindow>& w = {});
// One round to edit ("" or "new": a new one) with a blank line per tank it lacks: {"round",
// "tanks", "bdn"}; "eng_gone" for an unknown id.
[[nodiscard]] Result<Json> roundForEdit(const App& a, const std::string& id);
// A round's totals as a report's ROB fields; {"round": null} without one.
Json robReply(const App& a, const std::string& id);

// {"list", "reports", "rounds", "threshold"}; "read_fail" when the rounds left in
// soundings.json cannot be read.
[[nodiscard]] Result<Json> bunkersReply(const App& a);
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

// What of the book's log the ORB view carries: all of it, the entries of a window (newest
// first when counted, in book order when sent, with "total") or the one entry of an id.
struct ORBAsk {
  std::optional<ListWindow> window;
  std::string id;
};
// The Oil Record Book view: {"tanks", "openDate", "officer", "rank", "log", "state",
// "today": {"orbWeek"}}; without a book officer the crew's chief engineer stands in. The
// balances are always those of the whole book.
Json orbReply(App& a, const ORBAsk& ask = {});
// An entry's lines against the balance before it: {"lines", "before", "after", "warn"}.
Json orbPreview(const App& a, const ORBEntry& e);
struct ORBEntryPost {
  std::optional<ORBEntry> entry;
  std::string del;
};
void from_json(const Json& j, ORBEntryPost& p);
// Checks the entry ("eng_when", "bad_request" "op") before anything changes, then deletes
// and stores: the ORB view.
[[nodiscard]] Result<Json> postORBEntry(App& a, ORBEntryPost p, const ORBAsk& ask = {});
struct ORBSettingsPost {
  std::optional<std::vector<ORBTank>> tanks;  // none (absent or null): the tanks stay
  std::string openDate, officer, rank;
};
void from_json(const Json& j, ORBSettingsPost& p);
// Replaces the tanks when a list came (nameless ones dropped), the opening date when it reads
// (cleared when empty) and the default signer: the ORB view.
[[nodiscard]] Result<Json> postORBSettings(App& a, ORBSettingsPost p, const ORBAsk& ask = {});

// The machinery view: {"machines", "jobs", "groups", "today"}, each machine with its rate,
// previous reading, last 13 readings and, when known, today's estimated counter.
Json machReply(App& a);
// machReply as jsonOut writes it (before its newline), kept with copies of the book, the ship's
// date and every machine's estimate it came from and made anew when any of them differs.
Result<std::string> machReplyText(App& a);
struct MachinePost {
  std::optional<EngMachine> machine;
  std::string del;
};
void from_json(const Json& j, MachinePost& p);
// Checks the machine ("eng_name") before anything changes, then deletes, changes or adds it
// (a new one with its first reading): the machinery view.
[[nodiscard]] Result<Json> postMachine(App& a, MachinePost p);
struct HoursItem {
  std::string m;
  std::optional<double> hours;
};
BRINMAR_JSON(HoursItem, m, hours)
struct HoursPost {
  std::string date;
  std::vector<HoursItem> items;
};
BRINMAR_JSON(HoursPost, date, items)
// Records all readings or none: {"errors"} when one is refused, else {"saved", "warnings"}.
[[nodiscard]] Result<Json> postHours(App& a, const HoursPost& p);
struct JobPost {
  std::optional<MaintJob> job;
  std::string del, done, date;
  std::optional<double> hours;
  std::string by, note;
};
void from_json(const Json& j, JobPost& p);
// Completes, deletes, then adds or changes a job ("eng_name", "bad_request" "interval", the
// codes of markDone); an error changes nothing. The machinery view.
[[nodiscard]] Result<Json> postJob(App& a, JobPost p);

}  // namespace brinmar
