/*
 * Works out ship values from the crew list and from the vessel and voyage data, and names where a
 * value came from. deriveAuto picks a rule by key and answers none for a key it does not know; a
 * waste key is split into category and measure and then checked against the ship's type or cargo.
 * ShipFile::fromOf splits the key the same way and asks the same wasteNA, so a "N/A" or "0" and
 * the reason given for it stay in step. Nothing here changes the ship file.
 */
#include "ship/derive_auto.h"

#include <array>
#include <string>

#include "app/clock.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::toLower;

bool hasAny(const std::string& text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

// "waste.<category>.<measure>", exactly three parts: category and measure.
std::optional<std::array<std::string_view, 2>> wasteParts(std::string_view key) {
  if (!key.starts_with("waste.")) return std::nullopt;
  key.remove_prefix(6);
  const size_t dot = key.find('.');
  // An empty category or measure is refused. "waste.garb_g.port" leaves "garb_g.port" with the dot
  // at 6, which gives "garb_g" and "port"; both are views into the caller's key.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size()) return std::nullopt;
  const std::string_view cat = key.substr(0, dot), measure = key.substr(dot + 1);
  if (measure.find('.') != std::string_view::npos) return std::nullopt;
  return std::array{cat, measure};
}

std::string personName(const CrewMember& c) {
  return std::string(brinmar::trimSpace(c.given + " " + c.family));
}

std::optional<ShipGot> chiefOfficer(const ShipFile& s) {
  const ShipList<CrewMember> list = s.CrewList();
  for (const CrewMember& c : list.rows) {
    const std::string r = toLower(c.rank);
    // The whole rank must match, so "Chief Officer Trainee" is passed over.
    if (r == "chief officer" || r == "chief mate" || r == "c/o")
      return ShipGot{personName(c) + ", Chief Officer", list.src, list.at};
  }
  return std::nullopt;
}

// Here a part of the rank is enough: "2/O (SSO)" contains "sso" and is shown as written. When no
// rank matches, the chief officer stands in.
std::optional<ShipGot> securityOfficer(const ShipFile& s) {
  const ShipList<CrewMember> list = s.CrewList();
  for (const CrewMember& c : list.rows)
    if (hasAny(toLower(c.rank), {"sso", "security officer"}))
      return ShipGot{personName(c) + ", " + c.rank, list.src, list.at};
  return chiefOfficer(s);
}

std::optional<ShipGot> ssoContact(const ShipFile& s) {
  const auto phone = s.rawOK("vessel.phone");
  const auto email = s.rawOK("vessel.email");
  std::string v;
  if (phone) v = phone->v;
  if (email) v += (v.empty() ? "" : ", ") + email->v;
  if (v.empty()) return std::nullopt;
  // Dated by the e-mail when there is one; a phone number alone is dated now.
  return ShipGot{v, "derived", email ? email->at : now()};
}

std::optional<ShipGot> wasteValue(const ShipFile& s, std::string_view cat,
                                  std::string_view measure) {
  // Applicability comes first: a category that does not apply never reaches the next port. Port
  // and capacity are then "N/A", the other measures "0".
  if (s.wasteNA(cat))
    return ShipGot{measure == "port" || measure == "capacity" ? "N/A" : "0", "derived", now()};
  if (auto v = s.wasteZeroBefore(cat, measure)) return ShipGot{*v, "derived", now()};
  if (measure == "port") {
    ShipGot next = s.Get("voyage.next_port");
    // The next port keeps its own source and time instead of "derived".
    if (!next.v.empty()) return next;
  }
  return std::nullopt;
}

}  // namespace

// A blank ship type counts differently by category: garb_g and garb_h then do not apply, while
// oily_wash and garb_j do. garb_k looks at the cargo, not the type, and a category not listed here
// applies.
bool ShipFile::wasteNA(std::string_view category) const {
  const std::string t = toLower(rawV("vessel.type"));
  if (category == "oily_wash") return !t.empty() && !hasAny(t, {"tanker", "obo"});
  if (category == "garb_g") return !hasAny(t, {"livestock"});
  if (category == "garb_h") return !hasAny(t, {"fish"});
  if (category == "garb_j") return !t.empty() && !hasAny(t, {"bulk", "general", "multi"});
  if (category == "garb_k") return !hasAny(toLower(rawV("voyage.cargo")), {"hme", "harmful"});
  return false;
}

std::optional<std::string> ShipFile::wasteZeroBefore(std::string_view category,
                                                     std::string_view measure) const {
  if (category != "garb_j" || !hasAny(toLower(rawV("vessel.type")), {"bulk"})) return std::nullopt;
  if (measure == "deliver" || measure == "rob") return "0";
  if (measure == "capacity") return "N/A";
  // The port measure ends here too, so wasteValue goes on to the next port.
  return std::nullopt;
}

std::string ShipFile::fromOf(std::string_view key) const {
  // A stored value answers for itself even when its provenance is empty; the rules below are for
  // keys without one.
  if (auto v = rawOK(key)) return v->from;
  if (key == "rob.fo") {
    std::string f = fromOf("rob.vlsfo");
    return f.empty() ? fromOf("rob.hfo") : f;
  }
  if (key == "voyage.eta_date" || key == "voyage.eta_time") return fromOf("voyage.eta");
  if (auto parts = wasteParts(key)) {
    if (wasteNA((*parts)[0])) {
      const std::string type = rawV("vessel.type");
      return "Not applicable to this ship (" + (type.empty() ? std::string("ship type") : type) +
             ")";
    }
    if ((*parts)[1] == "port") return "Next port of call";
  }
  return {};
}

std::optional<ShipGot> deriveAuto(const ShipFile& ship, std::string_view key) {
  if (key == "isps.sso_contact") return ssoContact(ship);
  if (key == "crew.responsible_officer") return chiefOfficer(ship);
  if (key == "isps.sso") return securityOfficer(ship);
  if (auto parts = wasteParts(key)) return wasteValue(ship, (*parts)[0], (*parts)[1]);
  return std::nullopt;
}

bool arrivalField(const FieldSpec& f) {
  // Both texts are searched as one, so section "Arrival" with label "HFO on departure" is not an
  // arrival place.
  const std::string where = toLower(f.section + " " + f.label);
  return where.find("arrival") != std::string::npos && where.find("departure") == std::string::npos;
}

}  // namespace brinmar::docs
