#include "ship/shipfile.h"

#include <cmath>
#include <initializer_list>

#include "app/store.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;

bool known(std::string_view name, std::initializer_list<std::string_view> names) {
  const std::string lower = brinmar::asciiLower(name);
  for (std::string_view n : names)
    if (brinmar::asciiLower(n) == lower) return true;
  return false;
}

void keepRest(const Json& j, Json& rest, std::initializer_list<std::string_view> names) {
  rest = Json::object();
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!known(it.key(), names)) rest[it.key()] = it.value();
}

void addRest(Json& j, const Json& rest) {
  if (!rest.is_object()) return;
  for (auto it = rest.begin(); it != rest.end(); ++it)
    if (!j.contains(it.key())) j[it.key()] = it.value();
}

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

void to_json(Json& j, const MailSnap& s) {
  j = Json::object();
  j["at"] = s.at;
  j["vals"] = s.vals;
  addRest(j, s.rest);
}

void from_json(const Json& j, MailSnap& s) {
  brinmar::jread(j, "at", s.at);
  brinmar::jread(j, "vals", s.vals);
  keepRest(j, s.rest, {"at", "vals"});
}

void to_json(Json& j, const ShipFile& s) {
  j = Json::object();
  j["vals"] = s.vals;
  j["custom"] = s.custom;
  j["customSyn"] = s.customSyn;
  addRest(j, s.rest);
  if (s.mail) j["mail"] = *s.mail;
  j["updated"] = s.updated;
}

void from_json(const Json& j, ShipFile& s) {
  brinmar::jread(j, "vals", s.vals);
  brinmar::jread(j, "custom", s.custom);
  brinmar::jread(j, "customSyn", s.customSyn);
  brinmar::jread(j, "mail", s.mail);
  brinmar::jread(j, "updated", s.updated);
  keepRest(j, s.rest, {"vals", "custom", "customSyn", "mail", "updated"});
}

void ShipFile::normalize() {
  for (auto it = vals.begin(); it != vals.end();) {
    if (brinmar::trimSpace(it->second.v).empty()) {
      it = vals.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<Val> ShipFile::rawOK(std::string_view key) const {
  // TODO: live keys (ETA, ROB, …) prefer a fresher snapshot value once freshness lands.
  if (auto it = vals.find(std::string(key)); it != vals.end() && !it->second.v.empty())
    return it->second;
  if (mail) {
    if (auto it = mail->vals.find(std::string(key));
        it != mail->vals.end() && !it->second.v.empty())
      return it->second;
  }
  return std::nullopt;
}

ShipGot ShipFile::Get(std::string_view key) const {
  if (auto v = rawOK(key)) return {v->v, v->src, v->at};
  return {};  // derived values come with the ship data's derivations
}

ShipGot ShipFile::GetFor(std::string_view key, const FieldSpec& place) const {
  if (key.starts_with("rob.") && !key.starts_with("rob.draft")) {
    const std::string where = brinmar::toLower(place.section + " " + place.label);
    if (where.find("arrival") != std::string::npos &&
        where.find("departure") == std::string::npos) {
      if (auto v = rawOK("arr." + std::string(key))) return {v->v, v->src, v->at, v->from};
    }
  }
  ShipGot g = Get(key);
  if (auto v = rawOK(key)) g.from = v->from;
  return g;
}

void ShipFile::Set(std::string_view key, std::string_view value, std::string_view src) {
  const std::string v(brinmar::trimSpace(value));
  const brinmar::Time t = now();
  if (v.empty()) {
    vals.erase(std::string(key));
  } else {
    vals[std::string(key)] = Val{v, std::string(src), t, {}};
  }
  updated = t;
}

std::string ShipFile::AddCustom(std::string_view label, std::string_view /*src*/) {
  const std::string base = "custom." + slug(label);
  auto taken = [this](const std::string& k) {
    if (keyDef(k)) return true;
    for (const KeyDef& c : custom)
      if (c.key == k) return true;
    return false;
  };
  std::string key = base;
  for (int n = 2; taken(key); ++n) key = base + "_" + std::to_string(n);
  custom.push_back(KeyDef{.key = key,
                          .group = "custom",
                          .ru = std::string(label),
                          .en = std::string(label),
                          .type = "text",
                          .custom = true});
  customSyn[key] = {std::string(label)};
  std::vector<KeyDef> defs;
  for (KeyDef k : custom) {
    k.custom = true;
    auto it = customSyn.find(k.key);
    k.syn =
        it != customSyn.end() && !it->second.empty() ? it->second : std::vector<std::string>{k.en};
    defs.push_back(std::move(k));
  }
  reindexKeys(std::move(defs));
  return key;
}

Completeness ShipFile::completeness() const {
  Completeness c;
  double weight = 0, filledW = 0, mailW = 0;
  for (const KeyDef& k : allKeys()) {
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
      if (run && !out.empty()) out += '_';
      out += c;
      run = false;
    } else {
      run = true;
    }
  }
  if (out.empty()) return "field_" + newID().substr(0, 6);
  return out;
}

}  // namespace brinmar::docs
