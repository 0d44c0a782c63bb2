// The ship card's missing values: which keys the ship file lacks, what needs them (the host's
// documents, the particulars sheet, open forms, frequent form fields) and where they are found.

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "app/missing.h"
#include "app/state.h"
#include "fill/keys.h"
#include "fill/vocab.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kParticularsKeys[] = {"vessel.name",
                                                 "vessel.imo",
                                                 "vessel.callsign",
                                                 "vessel.mmsi",
                                                 "vessel.flag",
                                                 "vessel.port_reg",
                                                 "vessel.official_no",
                                                 "vessel.type",
                                                 "vessel.year",
                                                 "vessel.builder",
                                                 "vessel.class",
                                                 "vessel.class_no",
                                                 "vessel.gt",
                                                 "vessel.nt",
                                                 "vessel.dwt",
                                                 "vessel.loa",
                                                 "vessel.breadth",
                                                 "vessel.depth",
                                                 "vessel.draft_summer",
                                                 "vessel.air_draft",
                                                 "vessel.engine",
                                                 "vessel.power",
                                                 "vessel.speed",
                                                 "vessel.holds",
                                                 "vessel.gear",
                                                 "vessel.pi",
                                                 "vessel.hm",
                                                 "owner.name",
                                                 "manager.name",
                                                 "ism.name",
                                                 "ism.imo",
                                                 "vessel.email",
                                                 "vessel.phone",
                                                 "vessel.inmarsat",
                                                 "isps.cso",
                                                 "isps.cso_phone",
                                                 "isps.issc_no",
                                                 "isps.issc_expiry",
                                                 "master.name",
                                                 "master.nationality",
                                                 "vessel.class_notation",
                                                 "vessel.freeboard",
                                                 "vessel.cargo_capacity",
                                                 "vessel.cargo_tanks",
                                                 "vessel.aux_engines",
                                                 "vessel.lifeboats",
                                                 "vessel.liferafts"};

const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& cardUses() {
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> t = {
      {"fal1",
       {"vessel.name", "vessel.type", "vessel.imo", "vessel.callsign", "vessel.flag",
        "vessel.port_reg", "vessel.official_no", "vessel.gt", "vessel.nt", "master.name"}},
      {"crewlist", {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.flag"}},
      {"reports", {"vessel.name", "vessel.imo", "vessel.callsign"}},
      {"isps",
       {"isps.issc_no", "isps.issc_issuer", "isps.issc_expiry", "isps.cso", "isps.cso_phone",
        "ism.name", "ism.imo", "vessel.type", "vessel.gt"}},
  };
  return t;
}

std::string keyDocHint(std::string_view key) {
  static const std::map<std::string_view, std::string_view> t = [] {
    std::map<std::string_view, std::string_view> m;
    const std::pair<std::string_view, std::vector<std::string_view>> rows[] = {
        {"registry",
         {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.flag", "vessel.port_reg",
          "vessel.official_no", "owner.name", "owner.address"}},
        {"tonnage", {"vessel.gt", "vessel.nt"}},
        {"loadline", {"vessel.freeboard", "vessel.draft_summer"}},
        {"class", {"vessel.class", "vessel.class_no", "vessel.class_notation"}},
        {"issc", {"isps.issc_no", "isps.issc_issuer", "isps.issc_issued", "isps.issc_expiry"}},
        {"doc", {"ism.name", "ism.imo", "ism.address", "manager.name", "manager.address"}},
        {"bwm", {"bw.bwms", "bw.capacity", "bw.tanks_total"}},
        {"se",
         {"vessel.lifeboats", "vessel.liferafts", "vessel.rescue_boat", "vessel.lsa_persons"}},
        {"insurance", {"vessel.pi", "vessel.hm"}},
    };
    for (const auto& [doc, keys] : rows)
      for (std::string_view k : keys) m.emplace(k, doc);
    return m;
  }();
  const auto it = t.find(key);
  return std::string(it == t.end() ? "particulars" : it->second);
}

}  // namespace

void to_json(Json& j, const CardNeed& n) {
  j = Json{{"key", n.Key},   {"ru", n.RU},       {"en", n.EN},  {"group", n.Group},
           {"uses", n.Uses}, {"forms", n.Forms}, {"doc", n.Doc}};
}

std::vector<CardNeed> cardNeeds(App& a) {
  std::map<std::string, CardNeed> out;
  auto need = [&](std::string_view key, std::string_view use) -> CardNeed* {
    const auto def = keyDef(key);
    if (!def || def->derived) return nullptr;
    if (!partKeyOK(key) && key != "master.name") return nullptr;
    if (!a.ship.Get(key).v.empty()) return nullptr;
    auto [it, made] = out.try_emplace(std::string(key));
    CardNeed& n = it->second;
    if (made) {
      n.Key = def->key;
      n.RU = def->ru;
      n.EN = def->en;
      n.Group = def->group;
      n.Doc = keyDocHint(key);
    }
    if (std::ranges::find(n.Uses, use) == n.Uses.end()) n.Uses.emplace_back(use);
    return &n;
  };
  for (std::string_view k : kParticularsKeys) need(k, "particulars");
  for (const auto& [use, keys] : cardUses())
    for (std::string_view k : keys) need(k, use);
  for (const auto& [id, rec] : missStore(a).items) {
    if (rec.key.empty()) continue;
    int count = 0;
    for (const auto& [docID, name] : rec.docs)
      if (a.docs.contains(docID)) ++count;
    if (count == 0) continue;
    std::vector<std::string> keys = {rec.key};
    for (const auto& [composite, parts] : missParts())
      if (composite == rec.key) keys = parts;
    for (const std::string& k : keys)
      if (CardNeed* n = need(k, "forms")) n->Forms += count;
  }
  for (const KeyDef& d : allKeys())
    if (d.freq > 5 && partKeyOK(d.key)) need(d.key, "often");
  std::vector<CardNeed> list;
  for (auto& [key, n] : out) {
    for (std::string& u : n.Uses)
      if (u == "forms") u = fmt::format("forms:{}", n.Forms);
    std::ranges::sort(n.Uses);
    list.push_back(std::move(n));
  }
  std::ranges::sort(list, [](const CardNeed& x, const CardNeed& y) {
    const int ox = keyOrder(x.Key), oy = keyOrder(y.Key);
    return ox != oy ? ox < oy : x.Key < y.Key;
  });
  return list;
}

}  // namespace brinmar::docs
