#pragma once
// The documents module's state: the ship file, the learning store, the settings and every
// taken document, with the functions that load, save, locate and reset them.

#include <istream>
#include <map>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "app/store.h"
#include "fill/learn.h"
#include "fill/table.h"
#include "forms/model.h"
#include "module/auto_state.h"
#include "module/bridge.h"
#include "module/hub.h"
#include "module/office.h"
#include "platform/json.h"
#include "platform/thin_string.h"
#include "platform/time.h"
#include "ship/shipfile.h"

namespace brinmar::docs {

// The module's version, as the page shell, /api/state and the diagnostics report give it.
inline constexpr std::string_view kModuleVersion = "1.0.0";

struct Counts {
  int green = 0;
  int yellow = 0;
  int red = 0;
  int skip = 0;
  int total = 0;
};
BRINMAR_JSON(Counts, green, yellow, red, skip, total)

// The mail a form came with. Empty members other than id, from and subject are left out.
struct MailRef {
  std::string id;
  std::string store;
  std::string from;
  std::string fromName;
  std::string subject;
  std::string to;
  std::string cc;
};
void to_json(brinmar::Json& j, const MailRef& m);
void from_json(const brinmar::Json& j, MailRef& m);

// One line of a document's audit trail; empty members after `action` are left out.
struct Audit {
  brinmar::Time at;
  std::string action;
  std::string field;
  std::string label;
  std::string key;
  std::string value;
  ThinString where;
  std::string src;
  ThinString note;
};
void to_json(brinmar::Json& j, const Audit& a);
void from_json(const brinmar::Json& j, Audit& a);

// One taken document (file "docs/<id>.json") and its fill state.
struct Doc {
  std::string id;
  std::string name;
  std::string ext;
  std::string format;
  std::string legacy;
  std::string legacyErr;
  int64_t size = 0;
  brinmar::Time added;
  std::string batch;
  std::string title;
  std::vector<Field> fields;
  std::vector<Table> tables;
  std::string fp;
  std::vector<std::string> labels;
  std::string tplId;
  double tplSim = 0;
  bool fromMemory = false;
  std::string dateFmt;
  std::string dateAuto;
  std::string dateOver;
  Counts counts;
  std::vector<std::string> warn;
  std::optional<MailRef> mail;
  std::string saved;
  brinmar::Time savedAt;
  std::vector<Audit> audit;
  int64_t ms = 0;
  bool demo = false;
  bool learned = false;
  bool aiAsked = false;
  std::optional<Counts> first;
  bool notForm = false;
  bool forceForm = false;

  std::string convErr;   // in memory only
  std::string savedSig;  // in memory only: fillSig when `saved` was written
};
void to_json(brinmar::Json& j, const Doc& d);
void from_json(const brinmar::Json& j, Doc& d);

// The module's one state object. `mu` guards every member and every Doc reachable from
// them; the store lock is taken inside it, never the other way round.
struct MissStore;
struct PartStore;

struct App {
  std::mutex mu;
  ShipFile ship;
  LearnStore learn;
  Settings set;
  std::map<std::string, Doc> docs;
  // Opened layouts by document id. A kept layout is never changed (one that must change is
  // replaced), so a job that took a reference under mu reads it without the lock.
  std::map<std::string, std::shared_ptr<Layout>> lays;
  std::unique_ptr<Bridge> bridge;
  std::shared_ptr<MissStore> miss;  // "missing.json", loaded on first use (app/missing.h)
  std::shared_ptr<PartStore> part;  // "particulars.json", loaded on first use (partSt)
  std::unique_ptr<Office> office;
  bool demo = false;
  std::shared_ptr<const HubAI> hub;
  std::unique_ptr<autoState> auto_;  // auto.json, absent until first needed (autoSt)
  // Transient failures of autoTake in a row by mail id; in memory only.
  std::map<std::string, int> autoFails;
  // One more with each change of what matching reads (the ship file, the learning store, the
  // settings, the dictionary): saveShip, saveSettings, keepLearning and rebuildDict count it,
  // so a form matched on a copy of them tells whether they changed meanwhile.
  uint64_t fillVer = 0;
  // pendingCount as last worked out under mu (each count, save and intake sets it); read
  // without mu by whoever must not wait for it.
  mutable std::atomic<int> pendingSeen{0};
};

// Builds the state from the data folder; never fails (damaged files fall back to defaults).
std::unique_ptr<App> newApp();

// The caller holds a.mu for each of these. A failed save is logged ("save ship: %v",
// "save settings: %v", "save doc %s: %v") and returned ("write_fail", "bad_id").
[[nodiscard]] Status saveShip(App& a);
// Saves the ship file after a change; when the save fails, `before` is put back (with the keys
// and dictionary when `reindex`), so memory never holds what the disk does not.
[[nodiscard]] Status keepShip(App& a, ShipFile&& before, bool reindex);
[[nodiscard]] Status saveSettings(App& a);
// Saves learning.json after a change; when the save fails, `before` is put back with its
// dictionary ("save learning: %v" logged).
[[nodiscard]] Status keepLearning(App& a, LearnStore&& before);
void rebuildDict(App& a);
// Indexes the ship's own keys (with their synonyms, else their English label) and rebuilds the
// synonym dictionary.
void indexShipKeys(App& a);
// The ship import: the bundle's ship file replaces the module's whole, its keys are indexed
// and it is saved; the new completeness. Errors of readBundle, "import_empty" without a ship.
[[nodiscard]] Result<Completeness> importShip(App& a, std::istream& body);
[[nodiscard]] Status saveDoc(App& a, const Doc& d);
// saveDoc's file work alone ("save doc %s: %v" logged): needs no lock for a document that is
// not in a.docs yet.
[[nodiscard]] Status saveDocRecord(const Doc& d);
// saveDoc as a late save (app/store.h): the record copied now, written by its run without
// the lock.
LateSave lateSaveDoc(App& a, const Doc& d);
void loadDocs(App& a);
void resetAll(App& a);
// Documents not saved, not scans, legacy or unsupported files, with a field or a table; also
// kept in a.pendingSeen.
int pendingCount(const App& a);

// Whether id can name a document folder: 1 to 64 characters of a-z, 0-9 and "-".
bool validDocID(std::string_view id);
// The document's folder in Data/files, created. Fails with "bad_id" for an id that could
// not have been made by this module.
[[nodiscard]] Result<std::string> docDir(std::string_view id);
// docDir + "orig" + the lower-case extension: the taken file as it arrived.
[[nodiscard]] Result<std::string> origPath(const Doc& d);
// work.docx / work.xlsx for legacy inputs, else origPath: what the layouts read.
[[nodiscard]] Result<std::string> workPath(const Doc& d);

inline BErr berr(std::string code, std::string detail = {}) {
  return BErr{std::move(code), std::move(detail)};
}

}  // namespace brinmar::docs
