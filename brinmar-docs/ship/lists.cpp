/*
 * Decides which crew, certificate and port lists are in force, the module's own or those of the
 * host's snapshot, and answers lookups on them. master, byRank and certByCode search the chosen
 * list, so they follow the same choice; Views builds the table of all shown keys with their values
 * and sources. Each list carries its source and time along with the rows. These methods are const
 * and work on copies, so a merged list is never written back.
 */
#include <algorithm>

#include "fill/keys.h"
#include "platform/text.h"
#include "ship/shipfile.h"

namespace brinmar::docs {
namespace {

bool hasWord(const std::string& lower, const std::vector<std::string>& words) {
  // An empty list of words matches nothing. The words must be lower case, as the text already is.
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& w) { return lower.find(w) != std::string::npos; });
}

}  // namespace

bool authKey(std::string_view key) {
  if (key.starts_with("arr.")) return true;
  // Narrower than liveKey: "waste.oily_sludge.deliver" is live but not accepted here.
  return (key.starts_with("waste.oily_sludge.") || key.starts_with("waste.oily_bilge.")) &&
         (key.ends_with(".rob") || key.ends_with(".capacity"));
}

bool liveKey(std::string_view key) {
  // These are prefixes, so "voyage.eta" also covers "voyage.eta_date" and "voyage.eta_time".
  for (std::string_view p : {"voyage.eta", "voyage.etb", "voyage.etd", "rob.", "arr.",
                             "waste.oily_sludge.", "waste.oily_bilge."})
    if (key.starts_with(p)) return true;
  return false;
}

ShipList<CrewMember> ShipFile::CrewList() const {
  const bool hostCrew = mail && !mail->crew.empty();
  // An own crew that is not "manual" gives way as soon as the host has one; an empty own crew
  // gives way whatever its source.
  if (!crew.empty() && (crewSrc == "manual" || !hostCrew)) return {crew, "manual", crewAt};
  if (!hostCrew) return {{}, "manual", crewAt};
  ShipList<CrewMember> out{mail->crew, "mail", mail->at};
  for (CrewMember& m : out.rows) {
    auto own =
        std::find_if(crew.begin(), crew.end(), [&](const CrewMember& c) { return c.id == m.id; });
    if (own == crew.end()) continue;
    // These four fields come from the module's own row with the same id, as they stand there,
    // blank ones included. The rest of the row and the list's source and time remain the host's.
    m.sex = own->sex;
    m.embarkDate = own->embarkDate;
    m.embarkPort = own->embarkPort;
    m.effects = own->effects;
  }
  return out;
}

ShipList<Cert> ShipFile::CertList() const {
  // Unlike the crew, a "manual" certificate list wins even when it is empty.
  if (certsSrc == "manual" || !mail || mail->certs.empty()) return {certs, "manual", certsAt};
  return {mail->certs, "mail", mail->at};
}

ShipList<PortRow> ShipFile::PortList() const {
  if (!ports.empty()) {
    if (auto merged = portsWithCalls()) return std::move(*merged);
    return {ports, "manual", portsAt};
  }
  if (mail && !mail->ports.empty()) return {mail->ports, "mail", mail->at};
  return {};
}

std::optional<ShipList<PortRow>> ShipFile::portsWithCalls() const {
  if (!mail || mail->ports.empty() || ports.empty()) return std::nullopt;
  std::string latest;
  // Arrivals are compared as text, which needs dates written year first. With an own latest of
  // "2025-05-20", a host call of "2025-05-18" is left out and one of "2025-06-01" is added.
  for (const PortRow& p : ports) latest = std::max(latest, p.arr);
  std::vector<PortRow> rows;
  for (PortRow p : mail->ports) {
    if (p.arr.empty() || p.arr <= latest) continue;
    const std::string name = toLower(p.port);
    // Fills a blank field from the first own row of the same port, ignoring case, that has it; a
    // value given by the host is kept.
    auto complete = [&](std::string PortRow::*field) {
      if (!(p.*field).empty()) return;
      for (const PortRow& own : ports) {
        if (!(own.*field).empty() && toLower(own.port) == name) {
          p.*field = own.*field;
          return;
        }
      }
    };
    complete(&PortRow::country);
    complete(&PortRow::locode);
    complete(&PortRow::facility);
    rows.push_back(std::move(p));
  }
  if (rows.empty()) return std::nullopt;
  rows.insert(rows.end(), ports.begin(), ports.end());
  std::stable_sort(rows.begin(), rows.end(), [](const PortRow& a, const PortRow& b) {
    // Rows without an arrival go last, the others newest first, so the cut to ten below drops
    // undated rows and then the oldest calls.
    if (a.arr.empty() != b.arr.empty()) return b.arr.empty();
    return a.arr > b.arr;
  });
  if (rows.size() > 10) rows.resize(10);
  return ShipList<PortRow>{std::move(rows), "mail", std::max(portsAt, mail->at)};
}

std::optional<CrewMember> ShipFile::master() const {
  // The loop keeps the temporary list alive because it binds to its member, and the row is
  // returned as a copy.
  for (const CrewMember& c : CrewList().rows) {
    const std::string r = toLower(c.rank);
    if (r == "captain" || r.starts_with("master")) return c;
  }
  return std::nullopt;
}

std::optional<CrewMember> ShipFile::byRank(std::initializer_list<std::string_view> words) const {
  for (const CrewMember& c : CrewList().rows) {
    const std::string r = toLower(c.rank);
    // The words must be lower case and equal the whole rank. The first matching row of the list
    // wins, whatever the order of the words.
    for (std::string_view w : words)
      if (r == w) return c;
  }
  return std::nullopt;
}

std::optional<Cert> ShipFile::certByCode(std::string_view code) const {
  const auto& codes = certCodes();
  auto entry =
      std::find_if(codes.begin(), codes.end(), [&](const CertCode& c) { return c.code == code; });
  if (entry == codes.end()) return std::nullopt;
  for (const Cert& c : CertList().rows) {
    const std::string name = toLower(c.name);
    // A bunker certificate's name can contain the words for "clc" as well, so it is skipped before
    // they are tried.
    if (code == "clc" && name.find("bunker") != std::string::npos) continue;
    if (hasWord(name, entry->match)) return c;
  }
  return std::nullopt;
}

std::vector<KeyView> ShipFile::Views() const {
  std::vector<KeyView> out;
  auto add = [&](const KeyDef& d) {
    const ShipGot g = Get(d.key);
    KeyView v{.key = d.key,
              .group = d.group,
              .ru = d.ru,
              .en = d.en,
              .type = d.type,
              .v = g.v,
              .src = g.src,
              .at = g.at,
              .derived = d.derived,
              .custom = d.custom,
              .freq = d.freq};
    // Provenance is shown only while the own value is the one displayed; otherwise it would
    // describe a different value.
    if (auto own = vals.find(d.key); own != vals.end() && own->second.v == g.v)
      v.from = own->second.from;
    // The host's value is added only where it differs from a shown value that is not the host's.
    if (mail && g.src != "mail") {
      if (auto m = mail->vals.find(d.key); m != mail->vals.end() && m->second.v != g.v)
        v.mailV = m->second.v;
    }
    out.push_back(std::move(v));
  };
  for (const KeyDef& d : allKeys()) {
    if (d.key.starts_with("cert.") || d.key == "vessel.email_generic") continue;
    add(d);
  }
  for (const KeyDef& d : customDefs()) add(d);
  const auto& groups = stateGroups();
  auto rank = [&](const std::string& g) {
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const StateGroup& s) { return s.id == g; });
    // A group that is not listed gets the list's size as its rank and so sorts last.
    return size_t(it - groups.begin());
  };
  std::vector<std::pair<size_t, size_t>> order;
  order.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) order.emplace_back(rank(out[i].group), i);
  // A stable sort keeps dictionary order within a group, with custom keys after the built-in ones.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<KeyView> sorted;
  sorted.reserve(out.size());
  // Each index occurs once in the order, so each view is moved out just once.
  for (const auto& [r, i] : order) sorted.push_back(std::move(out[i]));
  return sorted;
}

}  // namespace brinmar::docs
