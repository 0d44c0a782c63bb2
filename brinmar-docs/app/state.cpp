/*
 * Loads, saves and resets the module's state, held in one App and in JSON files of the data
 * folder. Start-up reads the ship file, the learning store and the settings, builds the key index
 * and the dictionary from them, then reads the document records. Later changes are made in memory
 * first and then written; the keep functions put the old value back when the write fails. The key
 * index and the dictionary live outside the App, so they have to be rebuilt when the data behind
 * them is replaced.
 */
#include "app/state.h"
#include "app/state_load.h"

#include <filesystem>
#include <utility>

#include "fill/keys.h"
#include "fill/match.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using brinmar::jread;
using brinmar::Json;

}  // namespace

void to_json(Json& j, const MailRef& m) {
  j = Json::object();
  j["id"] = m.id;
  putIf(j, "store", m.store, !m.store.empty());
  j["from"] = m.from;
  putIf(j, "fromName", m.fromName, !m.fromName.empty());
  j["subject"] = m.subject;
  putIf(j, "to", m.to, !m.to.empty());
  putIf(j, "cc", m.cc, !m.cc.empty());
}

void from_json(const Json& j, MailRef& m) {
  jread(j, "id", m.id);
  jread(j, "store", m.store);
  jread(j, "from", m.from);
  jread(j, "fromName", m.fromName);
  jread(j, "subject", m.subject);
  jread(j, "to", m.to);
  jread(j, "cc", m.cc);
}

void to_json(Json& j, const Audit& a) {
  j = Json::object();
  j["at"] = a.at;
  j["action"] = a.action;
  putIf(j, "field", a.field, !a.field.empty());
  putIf(j, "label", a.label, !a.label.empty());
  putIf(j, "key", a.key, !a.key.empty());
  putIf(j, "value", a.value, !a.value.empty());
  putIf(j, "where", a.where, !a.where.empty());
  putIf(j, "src", a.src, !a.src.empty());
  putIf(j, "note", a.note, !a.note.empty());
}

void from_json(const Json& j, Audit& a) {
  jread(j, "at", a.at);
  jread(j, "action", a.action);
  jread(j, "field", a.field);
  jread(j, "label", a.label);
  jread(j, "key", a.key);
  jread(j, "value", a.value);
  jread(j, "where", a.where);
  jread(j, "src", a.src);
  jread(j, "note", a.note);
}

// The flags from demo on are written only when true; a missing one reads back as false into a new
// Doc. convErr and savedSig are not written, so they are empty after a restart.
void to_json(Json& j, const Doc& d) {
  j = Json::object();
  j["id"] = d.id;
  j["name"] = d.name;
  j["ext"] = d.ext;
  j["format"] = d.format;
  putIf(j, "legacy", d.legacy, !d.legacy.empty());
  putIf(j, "legacyErr", d.legacyErr, !d.legacyErr.empty());
  j["size"] = d.size;
  j["added"] = d.added;
  j["batch"] = d.batch;
  putIf(j, "title", d.title, !d.title.empty());
  j["fields"] = d.fields;  // never null
  j["tables"] = d.tables;
  putIf(j, "fp", d.fp, !d.fp.empty());
  putIf(j, "labels", d.labels, !d.labels.empty());
  putIf(j, "tplId", d.tplId, !d.tplId.empty());
  putIf(j, "tplSim", d.tplSim, d.tplSim != 0);
  j["fromMemory"] = d.fromMemory;
  j["dateFmt"] = d.dateFmt;
  putIf(j, "dateAuto", d.dateAuto, !d.dateAuto.empty());
  putIf(j, "dateOver", d.dateOver, !d.dateOver.empty());
  j["counts"] = d.counts;
  putIf(j, "warn", d.warn, !d.warn.empty());
  if (d.mail) j["mail"] = *d.mail;
  putIf(j, "saved", d.saved, !d.saved.empty());
  putIf(j, "savedAt", d.savedAt, !d.savedAt.isZero());
  j["audit"] = d.audit;
  j["ms"] = d.ms;
  putIf(j, "demo", true, d.demo);
  putIf(j, "learned", true, d.learned);
  putIf(j, "aiAsked", true, d.aiAsked);
  if (d.first) j["first"] = *d.first;
  putIf(j, "notForm", true, d.notForm);
  putIf(j, "forceForm", true, d.forceForm);
}

void from_json(const Json& j, Doc& d) {
  jread(j, "id", d.id);
  jread(j, "name", d.name);
  jread(j, "ext", d.ext);
  jread(j, "format", d.format);
  jread(j, "legacy", d.legacy);
  jread(j, "legacyErr", d.legacyErr);
  jread(j, "size", d.size);
  jread(j, "added", d.added);
  jread(j, "batch", d.batch);
  jread(j, "title", d.title);
  jread(j, "fields", d.fields);
  jread(j, "tables", d.tables);
  jread(j, "fp", d.fp);
  jread(j, "labels", d.labels);
  jread(j, "tplId", d.tplId);
  jread(j, "tplSim", d.tplSim);
  jread(j, "fromMemory", d.fromMemory);
  jread(j, "dateFmt", d.dateFmt);
  jread(j, "dateAuto", d.dateAuto);
  jread(j, "dateOver", d.dateOver);
  jread(j, "counts", d.counts);
  jread(j, "warn", d.warn);
  jread(j, "mail", d.mail);
  jread(j, "saved", d.saved);
  jread(j, "savedAt", d.savedAt);
  jread(j, "audit", d.audit);
  jread(j, "ms", d.ms);
  jread(j, "demo", d.demo);
  jread(j, "learned", d.learned);
  jread(j, "aiAsked", d.aiAsked);
  jread(j, "first", d.first);
  jread(j, "notForm", d.notForm);
  jread(j, "forceForm", d.forceForm);
}

std::unique_ptr<App> newApp() {
  auto a = newAppWithoutDocs();
  loadDocs(*a);
  return a;
}

// The order counts: the ship file is normalized before its keys are indexed, and the dictionary
// needs both the ship file and the learning store. a.docs stays empty until loadDocs runs.
std::unique_ptr<App> newAppWithoutDocs() {
  auto a = std::make_unique<App>();
  (void)loadJSON("shipfile.json", a->ship);  // missing or damaged: an empty ship file
  a->ship.normalize();
  reindexKeys(a->ship.customDefs());
  (void)loadJSON("learning.json", a->learn);  // missing or damaged: an empty store
  (void)loadJSON("settings.json", a->set);
  a->set.ai.openKey();
  a->set.normalize();
  rebuildDict(*a);
  a->bridge = lazyBridge(makeBridge);  // chosen on first use: the choice scans the processes
  a->office = makeOffice();
  return a;
}

Status saveShip(App& a) {
  ++a.fillVer;
  a.ship.updated = now();
  auto st = saveJSON("shipfile.json", a.ship);
  if (!st) logf("save ship: {}", st.error().text());
  return st;
}

// Undoing also brings back the old updated time, while fillVer stays raised. With reindex false
// the key index and the dictionary are left as they are, which fits only changes that did not
// touch the ship's own keys.
Status keepShip(App& a, ShipFile&& before, bool reindex) {
  auto st = saveShip(a);
  if (st) return st;
  a.ship = std::move(before);
  if (reindex) indexShipKeys(a);
  return st;
}

// On success the dictionary is left alone, so a caller that changed synonyms rebuilds it itself.
// On failure fillVer rises twice, here and in rebuildDict, for example from 7 to 9.
Status keepLearning(App& a, LearnStore&& before) {
  ++a.fillVer;
  auto st = saveJSON("learning.json", a.learn);
  if (st) return st;
  logf("save learning: {}", st.error().text());
  a.learn = std::move(before);
  rebuildDict(a);
  return st;
}

// Unlike keepShip, nothing is undone on failure: memory keeps the new settings and their updated
// time.
Status saveSettings(App& a) {
  ++a.fillVer;
  a.set.updated = now();
  auto st = saveJSON("settings.json", storedForm(a.set));
  if (!st) logf("save settings: {}", st.error().text());
  return st;
}

void rebuildDict(App& a) {
  ++a.fillVer;
  docs::rebuildDict(a.ship.customDefs(), a.learn.synonyms);
}

// The state stays untouched until the bundle has been read and found to hold a ship. From then on
// the old ship file is kept aside, so a failed save can restore it.
Result<Completeness> importShip(App& a, std::istream& body) {
  auto b = readBundle(body);
  if (!b) return std::unexpected(b.error());
  if (!b->ship) return fail("import_empty");
  ShipFile before = std::exchange(a.ship, std::move(*b->ship));
  a.ship.normalize();
  indexShipKeys(a);
  if (auto st = keepShip(a, std::move(before), true); !st) return std::unexpected(st.error());
  return a.ship.completeness();
}

void indexShipKeys(App& a) {
  reindexKeys(a.ship.customDefs());
  rebuildDict(a);
}

Status saveDoc(App& a, const Doc& d) {
  (void)pendingCount(a);  // kept in a.pendingSeen; d is counted once it is in a.docs
  return saveDocRecord(d);
}

Status saveDocRecord(const Doc& d) {
  if (!validDocID(d.id)) {
    logf("save doc {}: {}", d.id, "bad id");
    return fail("bad_id", d.id);
  }
  auto st = saveJSON("docs/" + d.id + ".json", d);
  if (!st) logf("save doc {}: {}", d.id, st.error().text());
  return st;
}

LateSave lateSaveDoc(App& a, const Doc& d) {
  (void)pendingCount(a);  // kept in a.pendingSeen
  return LateSave("docs/" + d.id + ".json", d, "save doc " + d.id);
}

void loadDocs(App& a) {
  const std::string dir = sub(dataDir(), "docs");
  std::vector<std::string> names;
  std::error_code ec;
  // Names are gathered before the first record is loaded, because loading can move files aside
  // within this same folder. A missing folder sets ec and leaves the list empty.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (n.ends_with(".json") && it->is_regular_file()) names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    Doc d;
    // A record that does not decode is moved aside and logged by the store.
    if (!loadJSON("docs/" + n, d)) continue;
    if (!validDocID(d.id)) {
      // Its id would name a folder that a delete removes: keep it out, and keep it.
      const std::string aside = n + brokenSuffix();
      fs::rename(fs::path(dir) / n, fs::path(dir) / aside, ec);
      logf("load doc {}: bad id {}, moved aside as {}", n, quoteText(d.id), aside);
      continue;
    }
    std::string id = d.id;
    // Keyed by the id inside the record, not by the file name: if two files hold the same id, the
    // later name in sorted order wins.
    a.docs[id] = std::move(d);
  }
  (void)pendingCount(a);  // kept in a.pendingSeen
}

// Deletion reports errors through ec instead of throwing, so memory is cleared either way. The
// bridge, the office, the hub and the demo flag stay as they are.
void resetAll(App& a) {
  const std::string data = dataDir();
  std::error_code ec;
  dropLateSaves();  // a copy taken before the reset never writes its file again
  for (const char* f :
       {"shipfile.json", "learning.json", "settings.json", "auto.json", "missing.json",
        "particulars.json"})
    fs::remove(fs::path(data) / f, ec);
  fs::remove_all(fs::path(data) / "docs", ec);
  fs::remove_all(fs::path(data) / "particulars", ec);
  fs::remove_all(fs::path(data) / "files", ec);
  a.ship = ShipFile{};
  a.learn = LearnStore{};
  a.miss.reset();
  a.part.reset();
  a.set = Settings{};
  a.docs.clear();
  a.lays.clear();
  a.pendingSeen.store(0);
  a.auto_.reset();
  a.autoFails.clear();
  // Has to follow the emptying of a.ship and a.learn, since rebuildDict reads both. fillVer rises
  // here rather than going back to 0.
  reindexKeys({});
  rebuildDict(a);
}

// Of a saved form, a scan, a document without fields or tables and an unsaved form with one field,
// only the last counts, which gives 1.
int pendingCount(const App& a) {
  int n = 0;
  for (const auto& [id, d] : a.docs) {
    if (!d.savedAt.isZero()) continue;
    if (d.format == "scan" || d.format == "legacy" || d.format == "unsupported") continue;
    if (d.fields.empty() && d.tables.empty()) continue;
    ++n;
  }
  a.pendingSeen.store(n);
  return n;
}

// Without dots, separators and capitals, an id cannot name a parent folder and two ids cannot
// differ by case alone. "a-1" passes; "A1", ".." and an id of 65 characters do not.
bool validDocID(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

Result<std::string> docDir(std::string_view id) {
  if (!validDocID(id)) return fail("bad_id", std::string(id));
  return sub(sub(dataDir(), "files"), id);
}

Result<std::string> origPath(const Doc& d) {
  // The extension becomes part of the path too, so one with a separator or a NUL is refused;
  // ".PDF" gives orig.pdf.
  if (d.ext.find_first_of("/\\", 0) != std::string::npos || d.ext.find('\0') != std::string::npos)
    return fail("bad_id", d.ext);
  auto dir = docDir(d.id);
  if (!dir) return dir;
  return *dir + "/orig" + brinmar::asciiLower(d.ext);
}

// The legacy branch names the file from d.legacy alone, without d.ext: id "a-1" with legacy "doc"
// ends in files/a-1/work.docx. Whether the file exists is not checked here.
Result<std::string> workPath(const Doc& d) {
  if (d.legacy == "doc" || d.legacy == "xls") {
    auto dir = docDir(d.id);
    if (!dir) return dir;
    return *dir + (d.legacy == "doc" ? "/work.docx" : "/work.xlsx");
  }
  return origPath(d);
}

}  // namespace brinmar::docs
