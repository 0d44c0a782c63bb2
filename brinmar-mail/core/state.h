#pragma once
// The application state: every data file of the mail application in memory,
// built once at start by newApp and written back one named file at a time.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auto/autoset.h"
#include "bridge/bridge.h"
#include "core/profile.h"
#include "core/tasks.h"
#include "core/templates.h"
#include "core/timesaved.h"
#include "crew/crew.h"
#include "engine/engine.h"
#include "mailwork/att.h"
#include "nav/nav.h"
#include "reports/report.h"
#include "safety/safety.h"
#include "sources/sources.h"
#include "voyage/portcall.h"

namespace brinmar {

// The last mail scan (scan, bridge/scan.h); not stored.
struct MailCache {
  std::vector<Account> accounts;  // empty after a failed scan
  std::vector<MailItem> inbox;
  std::vector<MailItem> sent;
  Time at;                  // end of the last successful scan
  std::optional<BErr> err;  // outcome of the last scan; none after a success
  bool scanning = false;
  bool scanned = false;  // at least one scan has ended
  Time scanStart;
  int64_t gen = 0;  // raised at each successful scan
};

// Lock order: scanMu, then mu, then the store lock; the folder store is taken
// before mu. Every member below is guarded by mu.
struct App {
  std::mutex mu;
  Profile profile;
  std::vector<Template> templates;
  std::vector<Report> reports;             // newest first, at most 2000
  TaskStates tasks;                        // by task key
  TaskMemo taskMemo;                       // what the task list read of each mail
  std::vector<StatEvent> stats;            // at most 5000
  std::map<std::string, RemState> rem;     // by reminder id
  std::vector<PortCall> ports;
  std::vector<Cert> certs;
  std::vector<CrewMember> crew;
  std::vector<MailItem> files;     // mails imported from .eml/.msg files
  std::shared_ptr<Bridge> bridge;  // none until the first getBridge
  std::string bmode;               // the outlookMode `bridge` was made for
  MailCache cache;
  std::mutex scanMu;  // one mail scan at a time; taken before mu
  std::vector<AttFile> att;
  std::string attDir;  // <data>/work/att: one folder per file of the set
  std::string attKept;  // the set's records as last written to <data>/work/att.json
  std::optional<Detected> detected;
  std::optional<Plan> plan;
  std::vector<Source> sources;
  mutable SrcCache srcCache;  // by source id; srcData fills it on first read
  SrcDueMemo srcDueMemo;      // by source id: the due rows of its stored table
  // Through engOf, which reads it on first use (from a const App too).
  mutable EngState engData;
  mutable std::atomic<bool> engRead = false;  // engData read from its files (or set)
  mutable std::mutex engLoad;                 // the first read of engData; inside mu
  std::unique_ptr<safetyData> safety;         // none until its first use (safetyOf) or a seeding
  std::mutex safetyLoad;                      // the first load of safety; inside mu
  std::unique_ptr<navData> nav;  // built by navd
  AutoData autoData;       // `auto` of the data model; loaded by its owner
  int64_t profileGen = 0;  // raised at each save of profile.json
  // Raised by mailChanged at each change of cache.inbox or files: the task list reads its
  // kept rows again only after it rose.
  uint64_t mailGen = 0;
  std::string lastFeed;    // the bytes of docsfeed.json last written or found on disk

  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Writes one of the 19 data files of kSaveNames from the members. The caller
  // holds mu. A failure (or a name outside the table: "unknown_file") is logged
  // "save %s: %v", returned, and changes nothing in memory. After a documents-feed
  // file, writeDocsFeed. The three ship-folder files take the folder-state lock, which
  // comes before mu: holding mu, write them through the folder state (fsave) instead.
  [[nodiscard]] Status save(std::string_view name);

  // Every change of cache.inbox or files (a mail added, edited in place, moved or removed, or a
  // list replaced) calls this. The caller holds mu.
  void mailChanged() { ++mailGen; }

  // The bridge for the profile's outlookMode: kept while the mode is unchanged,
  // else made anew with makeBridge. Takes mu: the caller must not hold it.
  std::shared_ptr<Bridge> getBridge();
};

// The data files save writes, in the order the reset of all data saves them: the
// names of save's table in state.cpp.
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

// Tests: replaces dedupeCrew in newApp; nullptr restores it.
void setDedupeCrewForTest(std::function<CrewMerge(const std::vector<CrewMember>&)> f);

}  // namespace brinmar
