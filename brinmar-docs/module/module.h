#pragma once
// The documents module as the mail application sees it: Mount, its options and the Module
// handle, plus the exported security helpers of the access gate and the demo's crew table and
// date rule. The mail application includes nothing else of the module.

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/demo_crew.h"
#include "app/gate.h"
#include "app/missing.h"
#include "app/mount_env.h"
#include "module/auto_state.h"
#include "module/autocards.h"
#include "module/hub.h"
#include "platform/json.h"
#include "platform/mux.h"
#include "platform/result.h"
#include "platform/time.h"
#include "ship/shipfile.h"

namespace brinmar {
class QuietHook;
}  // namespace brinmar

namespace brinmar::docs {

struct App;
struct server;

// The offered sample particulars files by name (app/demo.h), for the host's demo folder.
std::map<std::string, std::string> SampleParticulars();

struct Options {
  std::string DataDir;  // module root; empty: the default
  std::string MailDir;  // the host's data folder, read by the import of its data
  bool Demo = false;
  bool Mock = false;  // sample mode: demo mailbox and converter; only then is Now honoured
  bool Fresh = false;
  std::string MockOffice;             // "none": the demo converter finds no Office
  std::string MockMode;               // "file": the demo mailbox in file mode
  std::string Now;                    // frozen clock time (sample mode only)
  std::string Token;                  // the API token; empty: a random one
  std::function<std::string()> Lang;  // the host's UI language, "ru" or "en"
  std::shared_ptr<const HubAI> Hub;   // the host's AI hooks; absent: the module's own AI
  bool NoBrowser = false;             // open nothing on the desktop
  std::function<bool()> Browser;      // whether a browser window can be opened
  std::function<void(const std::string& key, const std::string& value)> OnCard;
  std::function<brinmar::Result<FillSummary>()> OnShipFill;
  // When valid, the host's data files are complete once it is ready: the import of the host's
  // data waits for it (holding the module's lock, as it does while it imports).
  std::shared_future<void> MailReady;
};

// The saved file of a document and when it was saved; empty and zero when it has none.
struct SavedInfo {
  std::string path;
  brinmar::Time at;
};

// A ship value as Get gives it, with its provenance text.
struct ShipVal {
  std::string value;
  std::string from;
};

// What the host's pre-arrival pack needs of the ship file, read in memory.
struct PackData {
  std::string Vessel;
  std::string Port;
  std::vector<std::pair<std::string, std::string>> Vals;  // English label, formatted value
  std::vector<PortRow> Ports;                             // at most 10
  std::vector<StoreRow> Stores;
  std::vector<std::pair<std::string, std::string>> Effects;  // "FAMILY, Given", effects
  std::string OutDir;
  std::string OutBase;  // the output base OutDir is a folder of
};

// A card's freshness before its reply: what was re-filled since the card was made and the hand
// edits fresher data contradicts; found is false for no card or a closed module.
struct AutoCheckResult {
  std::vector<FieldChange> refreshed;
  std::vector<FieldChange> stale;
  bool found = false;
};

// The host's handle. Every operation is safe from any thread.
class Module {
 public:
  // `held`: ready once the mount's task that brings the state up to date holds its lock (an
  // invalid one: no such task).
  Module(std::shared_ptr<server> s, std::string prefix, std::shared_future<void> held = {});
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // From now on every API route answers 503 "closed"; closes the bridge and the converter
  // under the module lock. A second call does nothing.
  void Close();
  // Waits until the mount's work beside the first requests (the demo's seeding or the import
  // of the host's data) has ended.
  void Settle();
  // Documents still to be saved (not scans, legacy or unsupported files; with a field or a
  // table). Never waits for the module lock: while another holds it, the count as the last
  // count, save, intake or delete under it left it.
  int Pending();
  // The summary of the questions the open forms still ask (the documents' red blanks).
  MissingSummary MissingInfo();
  std::string RootDir();
  // Takes a file in as documents of a new batch ("<from>-yyyymmdd-hhmmss"); the id of the
  // first. Fails with the intake's error or "docs: nothing added".
  [[nodiscard]] brinmar::Result<std::string> AddFile(std::string_view name, std::string_view data,
                                                     std::string_view from);
  SavedInfo SavedFile(std::string_view id);
  // Empty after Close.
  ShipVal ShipValue(std::string_view key);
  // Scans waiting for recognition.
  int OCRPending();
  // Imports the host's data when it changed, then the ship values, ports, stores, crew
  // effects and output folder of the pre-arrival pack.
  docs::PackData PackData();
  // One pass of the automatic mode (autoRun; unsaved when auto.json could not be saved); an
  // empty result after Close.
  AutoResult AutoRun(bool force);
  // What the forms of the mail's automatic card cover: their table kinds, and "effects" for a
  // crew effects form; none when the mail has no card.
  std::optional<std::set<std::string>> AutoCovers(std::string_view mailId);

  // The automatic mode's summary: the visible cards, newest mail first.
  docs::AutoInfo AutoInfo();
  // Switches the mode and sets its window ("3d", "since"; others keep it); the new summary.
  // Fails with "write_fail" when auto.json cannot be saved: the mode stays as it was.
  [[nodiscard]] brinmar::Result<docs::AutoInfo> SetAuto(bool on, std::string_view window);
  // Hides the mail's card; false when there is none.
  bool AutoDismiss(std::string_view mailID);
  // Re-imports the host's data and re-fills the card's forms first.
  AutoCheckResult AutoCheck(std::string_view mailID);
  // The reply to the card's mail with the extra files; blocked, without a draft, on a sender
  // who is none of the ship's agents and, when strict, on stale hand edits (not strict: drafted
  // as typed). Errors as autoReplyOpt's.
  [[nodiscard]] brinmar::Result<ReplyResult> AutoReplyChecked(
      std::string_view mailID, const std::vector<std::string>& extra, bool strict);

  // Renews the ship-folder import of the particulars from the host's documents (unchanged
  // files kept, the others read without the module lock); its summary. Empty after Close.
  FillSummary ShipFill(const std::vector<FillDoc>& docs);
  // The ship-folder import's summary; false after Close or before the first fill.
  std::pair<FillSummary, bool> ShipFillInfo();

  const std::string& prefix() const { return prefix_; }
  // The server, once the mount's task that brings its state up to date holds the state's lock
  // (as the operations wait): a caller that then takes the lock finds the settled state.
  server& srv() {
    if (held_.valid()) held_.wait();
    return *s_;
  }

 private:
  // The state, once the mount's task that brings it up to date holds its lock.
  App& state();

  std::shared_ptr<server> s_;
  std::shared_future<void> held_;
  std::string prefix_;
  std::atomic<bool> closed_{false};
  std::unique_ptr<brinmar::QuietHook> quiet_;  // drops the kept layouts while the process idles
};

// Mounts the module on mux under prefix ("docs", "/docs" and "/docs/" all give "/docs/"; ""
// gives "/"), with a 301 from the prefix without its "/". Once per process. Fails (code
// "mount_fail", the message in detail) with "docs: nil mux", "docs: already mounted in
// this process", "docs: Now: bad time …" (sample mode only) or "docs: data folder: …",
// leaving the process unmounted except after a success.
[[nodiscard]] brinmar::Result<std::shared_ptr<Module>> Mount(brinmar::Mux* mux,
                                                             std::string_view prefix,
                                                             const Options& opts);

// Starts building the built-in match dictionary on a thread of its own (warmDict), so that it
// is made while the host starts: the demo's seeding and the import of a changed data feed at
// the mount match against it first. A ship with custom keys or synonyms builds its own without
// waiting for it. Keep the thread until the mount has returned.
[[nodiscard]] std::jthread WarmDict();

// Tests only: forgets the mount and its settled root folder, so the next test may mount again.
void unmountForTests();

}  // namespace brinmar::docs
