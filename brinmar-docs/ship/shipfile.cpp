/*
 * Converts the ship record and its parts to and from JSON and decides which value a key yields.
 * Reading sets members it does not model aside in `rest`, and writing puts them back, so a load
 * and save round trip keeps them. Lookups build on one another: rawOK picks between the ship's own
 * value and the mail snapshot's, Get falls back to derive, and GetFor adds arrival figures and
 * provenance. Set and AddCustom change the record in memory, and AddCustom also refreshes the key
 * index that lives outside the record. completeness runs Get over the indexed keys to measure how
 * much is filled.
 */
#include "ship/shipfile.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/store.h"
#include "platform/text.h"
#include "ship/derive_auto.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;

// Ignores ASCII case, so a member spelled "Vals" counts as the modelled "vals" and is not kept a
// second time in `rest`.
bool known(std::string_view name, std::initializer_list<std::string_view> names) {
  const std::string lower = brinmar::asciiLower(name);
  for (std::string_view n : names)
    if (brinmar::asciiLower(n) == lower) return true;
  return false;
}

void keepRest(const Json& j, Json& rest, std::initializer_list<std::string_view> names) {
  // Reset first, so reading into a used object leaves no members of an earlier document behind.
  rest = Json::object();
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!known(it.key(), names)) rest[it.key()] = it.value();
}

// Fills gaps only: a member already in `j` wins over the kept one. Call it after the modelled
// members are written.
void addRest(Json& j, const Json& rest) {
  if (!rest.is_object()) return;
  for (auto it = rest.begin(); it != rest.end(); ++it)
    if (!j.contains(it.key())) j[it.key()] = it.value();
}

// Rounds half up: 1 of 8 is 12.5, which gives 13. A zero whole gives 0 instead of dividing by it.
int percent(double part, double whole) {
  return whole > 0 ? int(std::floor(part * 100 / whole + 0.5)) : 0;
}

}  // namespace

void to_json(Json& j, const Val& v) {
  j = Json::object();
  j["v"] = v.v;
  j["src"] = v.src;
  j["at"] = v.at;
  if (!v.from.empty()) j["from"] = v.from;
}

void from_json(const Json& j, Val& v) {
  brinmar::jread(j, "v", v.v);
  brinmar::jread(j, "src", v.src);
  brinmar::jread(j, "at", v.at);
  brinmar::jread(j, "from", v.from);
}

// The names here must match those in from_json below, as nothing ties the two lists together at
// compile time. The first fifteen are written even when empty.
void to_json(Json& j, const CrewMember& c) {
  j = Json::object();
  j["id"] = c.id;
  j["family"] = c.family;
  j["given"] = c.given;
  j["rank"] = c.rank;
  j["nationality"] = c.nationality;
  j["dob"] = c.dob;
  j["pob"] = c.pob;
  j["docType"] = c.docType;
  j["docNo"] = c.docNo;
  j["docState"] = c.docState;
  j["docExp"] = c.docExp;
  j["seamanBook"] = c.seamanBook;
  j["sbExp"] = c.sbExp;
  j["coc"] = c.coc;
  j["cocExp"] = c.cocExp;
  brinmar::putIf(j, "sex", c.sex, !c.sex.empty());
  brinmar::putIf(j, "embarkDate", c.embarkDate, !c.embarkDate.empty());
  brinmar::putIf(j, "embarkPort", c.embarkPort, !c.embarkPort.empty());
  brinmar::putIf(j, "effects", c.effects, !c.effects.empty());
}

void from_json(const Json& j, CrewMember& c) {
  using brinmar::jread;
  jread(j, "id", c.id);
  jread(j, "family", c.family);
  jread(j, "given", c.given);
  jread(j, "rank", c.rank);
  jread(j, "nationality", c.nationality);
  jread(j, "dob", c.dob);
  jread(j, "pob", c.pob);
  jread(j, "docType", c.docType);
  jread(j, "docNo", c.docNo);
  jread(j, "docState", c.docState);
  jread(j, "docExp", c.docExp);
  jread(j, "seamanBook", c.seamanBook);
  jread(j, "sbExp", c.sbExp);
  jread(j, "coc", c.coc);
  jread(j, "cocExp", c.cocExp);
  jread(j, "sex", c.sex);
  jread(j, "embarkDate", c.embarkDate);
  jread(j, "embarkPort", c.embarkPort);
  jread(j, "effects", c.effects);
}

void to_json(Json& j, const PortRow& p) {
  j = Json::object();
  j["port"] = p.port;
  j["country"] = p.country;
  brinmar::putIf(j, "locode", p.locode, !p.locode.empty());
  j["arr"] = p.arr;
  j["dep"] = p.dep;
  j["level"] = p.level;
  brinmar::putIf(j, "facility", p.facility, !p.facility.empty());
  brinmar::putIf(j, "measures", p.measures, !p.measures.empty());
}

void from_json(const Json& j, PortRow& p) {
  using brinmar::jread;
  jread(j, "port", p.port);
  jread(j, "country", p.country);
  jread(j, "locode", p.locode);
  jread(j, "arr", p.arr);
  jread(j, "dep", p.dep);
  jread(j, "level", p.level);
  jread(j, "facility", p.facility);
  jread(j, "measures", p.measures);
}

void to_json(Json& j, const Cert& c) {
  j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["number"] = c.number;
  brinmar::putIf(j, "issuer", c.issuer, !c.issuer.empty());
  brinmar::putIf(j, "issued", c.issued, !c.issued.empty());
  brinmar::putIf(j, "expires", c.expires, !c.expires.empty());
}

void from_json(const Json& j, Cert& c) {
  using brinmar::jread;
  jread(j, "id", c.id);
  jread(j, "name", c.name);
  jread(j, "number", c.number);
  jread(j, "issuer", c.issuer);
  jread(j, "issued", c.issued);
  jread(j, "expires", c.expires);
}

void to_json(Json& j, const MailSnap& s) {
  j = Json::object();
  j["at"] = s.at;
  j["vals"] = s.vals;
  j["crew"] = s.crew;
  j["certs"] = s.certs;
  j["ports"] = s.ports;
  // Zero and absent mean the same for these figures, so a zero leaves no member in the file.
  brinmar::putIf(j, "linkKbps", s.linkKbps, s.linkKbps != 0);
  brinmar::putIf(j, "tariff", s.tariff, s.tariff != 0);
  brinmar::putIf(j, "currency", s.currency, !s.currency.empty());
  addRest(j, s.rest);
}

void from_json(const Json& j, MailSnap& s) {
  brinmar::jread(j, "at", s.at);
  brinmar::jread(j, "vals", s.vals);
  brinmar::jread(j, "crew", s.crew);
  brinmar::jread(j, "certs", s.certs);
  brinmar::jread(j, "ports", s.ports);
  brinmar::jread(j, "linkKbps", s.linkKbps);
  brinmar::jread(j, "tariff", s.tariff);
  brinmar::jread(j, "currency", s.currency);
  // The list must name each member to_json can write, including those it leaves out when empty.
  // Were "currency" missing here, the old text would stay in `rest`, and addRest would bring it
  // back after the field had been cleared.
  keepRest(j, s.rest, {"at", "vals", "crew", "certs", "ports", "linkKbps", "tariff", "currency"});
}

// False flags are left out, so whoever reads this must take a missing "derived" or "custom" as
// false.
void to_json(Json& j, const KeyView& k) {
  j = Json::object();
  j["key"] = k.key;
  j["group"] = k.group;
  j["ru"] = k.ru;
  j["en"] = k.en;
  j["type"] = k.type;
  j["v"] = k.v;
  j["src"] = k.src;
  j["at"] = k.at;
  brinmar::putIf(j, "derived", k.derived, k.derived);
  brinmar::putIf(j, "custom", k.custom, k.custom);
  j["freq"] = k.freq;
  brinmar::putIf(j, "mailV", k.mailV, !k.mailV.empty());
  brinmar::putIf(j, "from", k.from, !k.from.empty());
}

void to_json(Json& j, const ShipFile& s) {
  j = Json::object();
  j["vals"] = s.vals;
  j["custom"] = s.custom;
  brinmar::putIf(j, "customSyn", s.customSyn, !s.customSyn.empty());
  j["crew"] = s.crew;
  j["crewSrc"] = s.crewSrc;
  j["crewAt"] = s.crewAt;
  j["ports"] = s.ports;
  j["portsAt"] = s.portsAt;
  j["certs"] = s.certs;
  j["certsSrc"] = s.certsSrc;
  j["certsAt"] = s.certsAt;
  j["stores"] = s.stores;
  j["storesAt"] = s.storesAt;
  // "mail" and "updated" are assigned after this, so the record's own state replaces anything of
  // those names that `rest` might hold.
  addRest(j, s.rest);
  if (s.mail) j["mail"] = *s.mail;
  j["updated"] = s.updated;
}

void from_json(const Json& j, ShipFile& s) {
  using brinmar::jread;
  jread(j, "vals", s.vals);
  jread(j, "custom", s.custom);
  jread(j, "customSyn", s.customSyn);
  jread(j, "crew", s.crew);
  jread(j, "crewSrc", s.crewSrc);
  jread(j, "crewAt", s.crewAt);
  jread(j, "ports", s.ports);
  jread(j, "portsAt", s.portsAt);
  jread(j, "certs", s.certs);
  jread(j, "certsSrc", s.certsSrc);
  jread(j, "certsAt", s.certsAt);
  jread(j, "stores", s.stores);
  jread(j, "storesAt", s.storesAt);
  jread(j, "mail", s.mail);
  jread(j, "updated", s.updated);
  // Keep in step with to_json: a new field needs its name here as well, or its old value would
  // also be held in `rest`.
  keepRest(j, s.rest,
           {"vals", "custom", "customSyn", "crew", "crewSrc", "crewAt", "ports", "portsAt", "certs",
            "certsSrc", "certsAt", "stores", "storesAt", "mail", "updated"});
}

void ShipFile::normalize() {
  for (auto it = vals.begin(); it != vals.end();) {
    if (brinmar::trimSpace(it->second.v).empty()) {
      // erase returns the next element; advancing the erased iterator would be undefined
      // behaviour.
      it = vals.erase(it);
    } else {
      ++it;
    }
  }
}

// Only a strictly later snapshot time beats the own value, so a tie keeps the own one. For a live
// key stored here at 10:00 and in the snapshot at 11:00, the snapshot wins; for a key that is not
// live, the own value stays whatever the times. The test is for empty text, not for blanks, which
// normalize removes from the own values.
std::optional<Val> ShipFile::rawOK(std::string_view key) const {
  const Val* host = nullptr;
  if (mail) {
    if (auto it = mail->vals.find(std::string(key));
        it != mail->vals.end() && !it->second.v.empty())
      host = &it->second;
  }
  if (auto it = vals.find(std::string(key)); it != vals.end() && !it->second.v.empty()) {
    if (host && liveKey(key) && (authKey(key) || host->at > it->second.at)) return *host;
    return it->second;
  }
  if (host) return *host;
  return std::nullopt;
}

std::string ShipFile::rawV(std::string_view key) const {
  auto v = rawOK(key);
  return v ? v->v : std::string();
}

// Leaves `from` empty even when the stored value has one; GetFor supplies it.
ShipGot ShipFile::Get(std::string_view key) const {
  if (auto v = rawOK(key)) return {v->v, v->src, v->at};
  ShipGot d = derive(key);
  if (d.v.empty()) return {};
  return d;
}

ShipGot ShipFile::GetFor(std::string_view key, const FieldSpec& place) const {
  if (key.starts_with("rob.") && !key.starts_with("rob.draft") && arrivalField(place)) {
    // On an arrival place "rob.fo" looks for "arr.rob.fo" first. This asks rawOK, not Get, so a
    // derived arrival figure does not displace the plain key's value.
    if (auto v = rawOK("arr." + std::string(key))) return {v->v, v->src, v->at, v->from};
  }
  ShipGot g = Get(key);
  g.from = fromOf(key);
  return g;
}

void ShipFile::Set(std::string_view key, std::string_view value, std::string_view src) {
  const std::string v(brinmar::trimSpace(value));
  const brinmar::Time t = now();
  if (v.empty()) {
    // Removing the own value does not necessarily blank the key: the next Get may show the
    // snapshot's or a derived value.
    vals.erase(std::string(key));
  } else {
    // Replaces the whole entry, so the provenance of the previous value goes with it.
    vals[std::string(key)] = Val{v, std::string(src), t, {}};
  }
  updated = t;
}

std::string ShipFile::AddCustom(std::string_view label, std::string_view /*src*/) {
  const std::string base = "custom." + slug(label);
  auto taken = [this](const std::string& k) { return keyDef(k) || hasCustom(k); };
  std::string key = base;
  // Numbering starts at 2: if "custom.tank" is taken, the next tries are "custom.tank_2" and
  // "custom.tank_3". Adding the same label twice therefore makes two keys.
  for (int n = 2; taken(key); ++n) key = base + "_" + std::to_string(n);
  custom.push_back(KeyDef{.key = key,
                          .group = "custom",
                          .ru = std::string(label),
                          .en = std::string(label),
                          .type = "text",
                          .custom = true});
  customSyn[key] = {std::string(label)};
  // Must follow both the push and the synonym entry, since customDefs reads the two; otherwise the
  // index would miss the new key or its synonym.
  reindexKeys(customDefs());
  return key;
}

bool ShipFile::hasCustom(std::string_view key) const {
  return std::any_of(custom.begin(), custom.end(), [&](const KeyDef& c) { return c.key == key; });
}

std::vector<KeyDef> ShipFile::customDefs() const {
  std::vector<KeyDef> defs;
  defs.reserve(custom.size());
  // Works on copies, so the stored definitions keep their own flag and synonyms.
  for (KeyDef k : custom) {
    k.custom = true;
    auto it = customSyn.find(k.key);
    k.syn =
        it != customSyn.end() && !it->second.empty() ? it->second : std::vector<std::string>{k.en};
    defs.push_back(std::move(k));
  }
  return defs;
}

// Counts are per key, percentages are weighted by `freq`. With weights 5 (from mail), 3 (manual)
// and 2 (empty), filled is 2 of 3, pct is 80 and mailPct is 50. Derived values count as filled,
// because Get supplies them.
Completeness ShipFile::completeness() const {
  Completeness c;
  double weight = 0, filledW = 0, mailW = 0;
  for (const KeyDef& k : allKeys()) {
    // Keys without a positive weight and "doc." keys stay out of the total as well, so they cannot
    // lower the result.
    if (k.freq <= 0 || k.key.starts_with("doc.")) continue;
    ++c.total;
    weight += k.freq;
    const ShipGot g = Get(k.key);
    if (g.v.empty()) continue;
    ++c.filled;
    filledW += k.freq;
    if (g.src == "mail") {
      ++c.fromMail;
      mailW += k.freq;
    }
  }
  c.pct = percent(filledW, weight);
  c.mailPct = percent(mailW, weight);
  return c;
}

std::string slug(std::string_view text) {
  const std::string lower = brinmar::toLower(text);
  std::string out;
  bool run = false;
  for (char c : lower) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The "_" is added only when a kept character follows, which drops leading and trailing
      // runs: "Fuel Oil (MT)" becomes "fuel_oil_mt".
      if (run && !out.empty()) out += '_';
      out += c;
      run = false;
    } else {
      run = true;
    }
  }
  // Reached when no a-z letter or digit is left, as with a label wholly in Cyrillic, whose bytes
  // all count as separators.
  if (out.empty()) return "field_" + newID().substr(0, 6);
  return out;
}

}  // namespace brinmar::docs
