#pragma once
// The application state: every data file of the mail application in memory, built once
// at start by newApp and written back one named file at a time. This is the base the
// subsystems share; each subsystem's own part is a state type of its folder, reached
// through its accessor (crewOf, mailOf, reportsOf …), and the whole is assembled in shell/.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "core/templates.h"
#include "core/timesaved.h"
#include "platform/result.h"

namespace brinmar {

// Lock order: mailOf(a).scanMu, then mu, then the store lock; the folder store is taken
// before mu. Every member below, and every member of the subsystems' state types unless
// they say otherwise, is guarded by mu.
struct App {
  std::mutex mu;
  Profile profile;
  std::vector<Template> templates;
  std::vector<StatEvent> stats;  // at most 5000
  int64_t profileGen = 0;        // raised at each save of profile.json

  App(const App&) = delete;
  App& operator=(const App&) = delete;
  virtual ~App() = default;

  // Writes one of the 19 data files of kSaveNames from the members. The caller
  // holds mu. A failure (or a name outside the table: "unknown_file") is logged
  // "save %s: %v", returned, and changes nothing in memory. After a documents-feed
  // file, writeDocsFeed. The three ship-folder files take the folder-state lock, which
  // comes before mu: holding mu, write them through the folder state (fsave) instead.
  [[nodiscard]] Status save(std::string_view name);

 protected:
  App() = default;  // made whole by newApp or newBlankApp
};

// The data files save writes, in the order the reset of all data saves them: the
// names of save's table.
extern const std::array<std::string_view, 19> kSaveNames;

// The files whose save rewrites the documents module's data feed.
inline constexpr std::array<std::string_view, 7> docsFeedFiles = {
    "reports.json", "portcalls.json", "soundings.json", "orb.json",
    "tanks.json",   "fuellog.json",   "profile.json"};
bool isDocsFeedFile(std::string_view name);

// Builds the state from the data folder. Never fails: missing or damaged files
// give defaults or their backups. Writes a data file only to merge duplicate
// crew records.
std::unique_ptr<App> newApp();

// Tests and benches: a state with every member empty, nothing read or written.
std::unique_ptr<App> newBlankApp();

}  // namespace brinmar
