#include "app/ops.h"

#include <fmt/format.h>

#include <filesystem>

#include "app/store.h"
#include "fill/engine.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

std::string stored(const App& a, std::string_view key) {
  auto v = a.ship.rawOK(key);
  return v ? v->v : std::string();
}

KeyItem itemOf(const KeyDef& d, std::string group) {
  return KeyItem{.key = d.key,
                 .group = std::move(group),
                 .ru = d.ru,
                 .en = d.en,
                 .type = d.type,
                 .s = synSearch(d.syn)};
}

}  // namespace

void to_json(brinmar::Json& j, const DocSum& s) {
  j = brinmar::Json::object();
  j["id"] = s.id;
  j["name"] = s.name;
  j["format"] = s.format;
  putIf(j, "legacy", s.legacy, !s.legacy.empty());
  putIf(j, "title", s.title, !s.title.empty());
  j["counts"] = s.counts;
  j["fromMemory"] = s.fromMemory;
  j["added"] = s.added;
  j["batch"] = s.batch;
  putIf(j, "saved", s.saved, !s.saved.empty());
  putIf(j, "savedAt", s.savedAt, !s.savedAt.isZero());
  putIf(j, "warn", s.warn, !s.warn.empty());
  j["ms"] = s.ms;
  if (s.mail) j["mail"] = *s.mail;
  j["size"] = s.size;
  j["tables"] = s.tables;
  j["addRows"] = s.addRows;
}

DocSum docSum(const Doc& d) {
  DocSum s{.id = d.id,
           .name = d.name,
           .format = d.format,
           .legacy = d.legacy,
           .title = d.title,
           .counts = d.counts,
           .fromMemory = d.fromMemory,
           .added = d.added,
           .batch = d.batch,
           .saved = d.saved,
           .savedAt = d.savedAt,
           .warn = d.warn,
           .ms = d.ms,
           .mail = d.mail,
           .size = d.size,
           .tables = int(d.tables.size())};
  for (const Table& t : d.tables) s.addRows += t.addRows;
  return s;
}

void to_json(brinmar::Json& j, const KeyItem& k) {
  j = brinmar::Json::object();
  j["key"] = k.key;
  j["group"] = k.group;
  j["ru"] = k.ru;
  j["en"] = k.en;
  j["type"] = k.type;
  putIf(j, "v", k.v, !k.v.empty());
  putIf(j, "src", k.src, !k.src.empty());
  putIf(j, "s", k.s, !k.s.empty());
}

std::string clockBatch() {
  const brinmar::Civil c = now().civil();
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", c.year, c.month, c.day, c.hour, c.minute,
                     c.second);
}

const std::vector<std::string>& dateStyles() {
  static const std::vector<std::string> styles = {"dd-Mmm-yyyy", "dd/mm/yyyy", "dd.mm.yyyy",
                                                  "dd MMM yyyy", "dd-MMM-yy",  "yyyy-mm-dd",
                                                  "mm/dd/yyyy"};
  return styles;
}

std::string vesselTitle(const App& a) {
  const std::string prefix = stored(a, "vessel.prefix");
  const std::string name = brinmar::toUpper(stored(a, "vessel.name"));
  return std::string(brinmar::trimSpace(prefix + " " + name));
}

std::string draftSubject(const App& a) {
  const std::string title = vesselTitle(a);
  std::string s =
      title.empty() ? "Completed port documents" : title + " \u2014 Completed port documents";
  if (std::string port = stored(a, "voyage.port"); !port.empty()) s += " / " + port;
  return s;
}

std::string draftText(const App& a, const std::vector<std::string>& names) {
  std::string t = "Dear Sirs,\n\nGood day.\n\nPlease find attached the completed documents";
  if (std::string port = stored(a, "voyage.port"); !port.empty()) t += " for our call at " + port;
  t += ":\n";
  for (const std::string& n : names) t += "  - " + n + "\n";
  t += "\nKindly advise if anything further is required.\n\nBest regards,\n";
  if (std::string master = stored(a, "master.name"); !master.empty()) t += "Capt. " + master + "\n";
  return t + vesselTitle(a);
}

std::string outBase(const App& a) {
  return a.set.outDir.empty() ? (fs::path(rootDir()) / "Filled").string() : a.set.outDir;
}

std::string outFolderPreview(const App& a) { return outFolderPath(a); }

void revalueAll(App& a) {
  for (auto& [id, d] : a.docs) {
    if (!d.saved.empty()) continue;
    revalue(a, d);
    (void)saveDoc(a, d);  // saveDoc logs its failure
  }
}

brinmar::Json aiInfo(const AIView& v) {
  const HubInfo info = aiModel(v);
  const brinmar::Status ready = aiReady(v);
  const std::string status = ready ? std::string("ok") : codeOf(ready.error(), kAIOff);
  brinmar::Json j = brinmar::Json::object();
  j["hub"] = v.hub != nullptr;
  j["provider"] = info.provider;
  j["model"] = info.model;
  j["free"] = info.free;
  j["status"] = status;
  return j;
}

std::vector<KeyItem> keyItems(const App& a) {
  std::vector<KeyItem> out;
  auto add = [&](const KeyDef& d) {
    if (d.key == "vessel.email_generic") return;
    const ShipGot got = a.ship.Get(d.key);
    if (d.key.starts_with("cert.") && got.v.empty()) return;
    KeyItem k = itemOf(d, d.group);
    k.v = got.v;
    k.src = got.src;
    out.push_back(std::move(k));
  };
  for (const KeyDef& d : a.ship.customDefs()) add(d);
  for (const KeyDef& d : allKeys()) add(d);
  return out;
}

std::vector<KeyItem> colItems(std::string_view kind) {
  std::vector<KeyItem> out;
  for (const TableDef& t : tableDefs()) {
    if (t.kind != kind) continue;
    for (const KeyDef& c : t.cols) out.push_back(itemOf(c, t.kind));
    break;
  }
  return out;
}

std::string synSearch(const std::vector<std::string>& syn) {
  std::string out;
  for (const std::string& s : syn) {
    if (out.size() > 700) break;
    const std::string low = brinmar::toLower(s);
    for (size_t i = 0; i < low.size();) {
      const char32_t c = brinmar::nextRune(low, i);
      if (c < 1280) brinmar::appendRune(out, c);
    }
    out += ' ';
  }
  return out;
}

}  // namespace brinmar::docs
