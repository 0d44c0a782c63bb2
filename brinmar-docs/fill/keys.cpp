#include "fill/keys.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {

// Rows of the generated data file.
std::vector<KeyDef> baseKeyRows();
std::vector<TableDef> tableDefRows();
std::vector<CertCode> certCodeRows();
std::vector<SubField> certFieldRows();
std::vector<WasteCat> wasteCatRows();
std::vector<SubField> wasteMeasureRows();

namespace {

KeyDef derived(KeyDef d) {
  d.derived = true;
  return d;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::vector<KeyDef> buildAllKeys() {
  std::vector<KeyDef> all = baseKeys();
  all.reserve(all.size() + 171);
  for (const CertCode& c : certCodes()) {
    const size_t first = all.size();
    for (const SubField& f : certFields()) {
      KeyDef d;
      d.key = "cert." + c.code + "." + f.name;
      d.group = "certs";
      d.ru = c.ru + " — " + f.ru;
      d.en = c.en + " — " + f.en;
      d.type = f.type;
      d.derived = true;
      const bool numberFirst = c.code == "reg" || c.code == "issc" || c.code == "smc" ||
                               c.code == "doc" || c.code == "ssc";
      d.freq = f.name == "no" && numberFirst ? 3 : f.name == "exp" ? 2 : 1;
      for (const std::string& name : c.syn) {
        for (const std::string& tpl : f.syn) {
          // A bare certificate name on a form means its number.
          if (tpl == "{c}" && f.name != "no") continue;
          d.syn.push_back(replaceAll(tpl, "{c}", name));
        }
      }
      all.push_back(std::move(d));
    }
    if (c.code == "issc") {
      for (size_t i = first; i < all.size(); ++i) all[i].freq = 0;
    }
  }
  all.push_back(derived(
      k("cert.reg.full", "certs", "Свидетельство о регистрации (порт, дата, номер)",
        "Certificate of registry (port, date, number)", 3, "text",
        "certificate of registry (port, date, number)|certificate of registry port date "
        "number|certificate of registry|certificate of registry (port; date; number)|certificado "
        "de registro (puerto, fecha, número)|registro (porto, data, número)|"
        "船舶国籍证书（港口、日期、编号）")));
  for (const WasteCat& c : wasteCats()) {
    for (const SubField& m : wasteMeasures()) {
      KeyDef d;
      d.key = "waste." + c.code + "." + m.name;
      d.group = "waste";
      d.ru = c.ru + " — " + m.ru;
      d.en = c.en + " — " + m.en;
      d.type = m.type;
      d.freq = 1;
      all.push_back(std::move(d));
    }
  }
  for (const std::string& key : duplicateKeys(all)) logf("dict: duplicate key {}", key);
  return all;
}

struct StrHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using KeyMap =
    std::unordered_map<std::string, std::shared_ptr<const KeyDef>, StrHash, std::equal_to<>>;

// A record of the fixed tables, shared without ownership: the tables live to the end.
std::shared_ptr<const KeyDef> fixedRef(const KeyDef& d) {
  return std::shared_ptr<const KeyDef>(std::shared_ptr<void>{}, &d);
}

std::shared_ptr<const KeyMap> buildIndex(const std::vector<KeyDef>& custom) {
  auto m = std::make_shared<KeyMap>();
  m->reserve(allKeys().size() + 64);
  for (const KeyDef& d : allKeys()) m->emplace(d.key, fixedRef(d));  // the first row stays
  for (const TableDef& t : tableDefs()) {
    for (const KeyDef& c : t.cols) m->emplace(c.key, fixedRef(c));
  }
  for (const KeyDef& d : custom) (*m)[d.key] = std::make_shared<const KeyDef>(d);
  return m;
}

struct KeyIndex {
  std::shared_mutex keyMu;
  std::shared_ptr<const KeyMap> map = buildIndex({});
  std::atomic<uint64_t> gen{0};  // one more with each reindex
};

KeyIndex& keyIndex() {
  static KeyIndex idx;
  return idx;
}

// The index as the calling thread last took it, taken again after each reindex: lookups from
// many threads share no lock.
const KeyMap& keyMapHere() {
  KeyIndex& idx = keyIndex();
  thread_local std::shared_ptr<const KeyMap> map;
  thread_local uint64_t seen = 0;
  if (!map || seen != idx.gen.load(std::memory_order_acquire)) {
    std::shared_lock lock(idx.keyMu);
    map = idx.map;
    seen = idx.gen.load(std::memory_order_relaxed);
  }
  return *map;
}

}  // namespace

void to_json(Json& j, const KeyDef& d) {
  j = Json::object();
  j["key"] = d.key;
  j["group"] = d.group;
  j["ru"] = d.ru;
  j["en"] = d.en;
  j["type"] = d.type;
  j["freq"] = d.freq;
  if (d.derived) j["derived"] = true;
  if (!d.ctx.empty()) j["ctx"] = d.ctx;
  if (d.custom) j["custom"] = true;
  if (!d.hint.empty()) j["hint"] = d.hint;
}

void from_json(const Json& j, KeyDef& d) {
  jread(j, "key", d.key);
  jread(j, "group", d.group);
  jread(j, "ru", d.ru);
  jread(j, "en", d.en);
  jread(j, "type", d.type);
  jread(j, "freq", d.freq);
  jread(j, "derived", d.derived);
  jread(j, "ctx", d.ctx);
  jread(j, "custom", d.custom);
  jread(j, "hint", d.hint);
}

std::vector<std::string> splitSyn(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) bar = text.size();
    std::string_view piece = trimSpace(text.substr(start, bar - start));
    if (!piece.empty()) out.emplace_back(piece);
    start = bar + 1;
  }
  return out;
}

KeyDef k(std::string_view key, std::string_view group, std::string_view ru, std::string_view en,
         int freq, std::string_view type, std::string_view synonyms) {
  KeyDef d;
  d.key = key;
  d.group = group;
  d.ru = ru;
  d.en = en;
  d.freq = freq;
  d.type = type;
  d.syn = splitSyn(synonyms);
  return d;
}

const std::vector<KeyDef>& baseKeys() {
  static const std::vector<KeyDef> rows = baseKeyRows();
  return rows;
}

const std::vector<TableDef>& tableDefs() {
  static const std::vector<TableDef> rows = tableDefRows();
  return rows;
}

const std::vector<StateGroup>& stateGroups() {
  static const std::vector<StateGroup> rows = {
      {"vessel", "Судно", "Vessel particulars"},
      {"company", "Владелец и компания", "Owner and company"},
      {"master", "Капитан", "Master"},
      {"isps", "Охрана (ISPS)", "Security (ISPS)"},
      {"voyage", "Рейс и груз", "Voyage and cargo"},
      {"rob", "Остатки и осадка", "ROB and drafts"},
      {"bw", "Балластные воды", "Ballast water"},
      {"waste", "Отходы (MARPOL)", "Waste (MARPOL)"},
      {"health", "Здоровье (MDH)", "Health (MDH)"},
      {"certs", "Сертификаты", "Certificates"},
      {"crew", "Экипаж", "Crew"},
      {"custom", "Свои поля", "Custom keys"},
  };
  return rows;
}

const std::vector<CertCode>& certCodes() {
  static const std::vector<CertCode> rows = certCodeRows();
  return rows;
}

const std::vector<SubField>& certFields() {
  static const std::vector<SubField> rows = certFieldRows();
  return rows;
}

const std::vector<WasteCat>& wasteCats() {
  static const std::vector<WasteCat> rows = wasteCatRows();
  return rows;
}

const std::vector<SubField>& wasteMeasures() {
  static const std::vector<SubField> rows = wasteMeasureRows();
  return rows;
}

const std::vector<KeyDef>& allKeys() {
  static const std::vector<KeyDef> rows = buildAllKeys();
  return rows;
}

std::vector<std::string> duplicateKeys(const std::vector<KeyDef>& defs) {
  std::unordered_set<std::string_view> seen, reported;
  std::vector<std::string> out;
  for (const KeyDef& d : defs) {
    if (!seen.insert(d.key).second && reported.insert(d.key).second) out.push_back(d.key);
  }
  return out;
}

void reindexKeys(const std::vector<KeyDef>& custom) {
  auto m = buildIndex(custom);
  KeyIndex& idx = keyIndex();
  std::unique_lock lock(idx.keyMu);
  idx.map.swap(m);
  idx.gen.fetch_add(1, std::memory_order_release);
  // The old map is released after the lock, below.
  lock.unlock();
}

std::shared_ptr<const KeyDef> keyDef(std::string_view key) {
  const KeyMap& m = keyMapHere();
  auto it = m.find(key);
  return it == m.end() ? nullptr : it->second;
}

int keyFreq(std::string_view key) {
  const KeyMap& m = keyMapHere();
  auto it = m.find(key);
  return it == m.end() ? 0 : it->second->freq;
}

}  // namespace brinmar::docs
