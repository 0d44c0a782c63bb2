#pragma once
// The date check: observations of certificates and seafarer's documents in the ship folders'
// files and the web sources' tables, the persons they reveal, the conflicts between them and
// the Master's choices (datecheck.json), and the report built from all of it and the registers.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crew/certs_crew.h"
#include "crew/expiry.h"
#include "folders/folder_extract.h"
#include "platform/result.h"

namespace brinmar {

struct App;

// One appearance of a certificate, a crew-list row or a crew document (memory only).
struct dcObs {
  std::string src;  // the file's name or the web source's host
  std::string key;  // the folder index key, or "src:" + source id
  std::optional<FCert> cert;
  std::optional<CrewMember> crew;
  std::optional<FCrewDoc> doc;
};

// The values given for one certificate number or one document group of one person.
struct valueGroup {
  std::map<std::string, std::vector<std::string>> vals;  // YYYY-MM-DD → source labels
  std::set<std::string> keys;                            // observation keys
  // Records a YYYY-MM-DD value (others are ignored) with its label, once each.
  void add(std::string_view value, std::string_view src, std::string_view key);
  // The distinct values ascending, each with its labels ascending.
  std::vector<DCValue> values() const;
  // The distinct values ascending, joined by ",".
  std::string sig() const;
};

// One person as the observations reveal it.
struct dcPerson {
  std::set<std::string> keys;  // "n:", "pp:", "sb:" person keys
  std::vector<std::string> names;
  std::vector<const dcObs*> obs;
  // The first name met.
  std::string name() const;
  // The first "n:" key ascending, else the first key, else empty.
  std::string id() const;
};

// The URL without "https://" (else "http://"), cut before its first "/".
std::string srcHostOf(std::string_view url);
// The person keys of an observation by kind ("n", "passport", "seamanBook") and its name; a
// certificate has neither.
struct ObsPerson {
  std::map<std::string, std::string> keys;
  std::string name;
};
ObsPerson obsPerson(const dcObs& o);
// The persons of the crew rows and documents, linked through any shared key, in the order made.
// The persons point into `obs`.
std::vector<dcPerson> dcPersons(const std::vector<dcObs>& obs);

// The observations of the folder index (entries in key order, "skip" and "error" ones giving
// none) and of the web sources of kind crew, certs and crewdocs that no entry was made into.
// The caller holds fst.mu and then a.mu, and has loaded the folder state (fload).
std::vector<dcObs> dcObservations(const App& a);
// The conflicts of the observations: one certificate number or one person's document group
// with more than one date, each "ok" with `resolved` while its stored choice still applies.
// The caller holds fst.mu and a.mu.
std::vector<DCItem> dcConflicts(const App& a, const std::vector<dcObs>& obs);
// Writes a chosen value into the registers: the certificates of the conflict's number key, or
// the crew members of the person (those linked by its passport or seaman's book keys, else the
// one member of its name; "bad_request" "ambiguous" when that name fits more than one, and
// nothing is written). A register that cannot be written gives "write_fail". The caller holds
// fst.mu and a.mu.
[[nodiscard]] Status applyResolution(App& a, const DCItem& conflict, std::string_view value);
// Writes every choice that still applies into the registers again (an ambiguous person is
// left alone). Returns the first write failure. The caller holds fst.mu and a.mu.
[[nodiscard]] Status reapplyResolutions(App& a);
// Stores value@signature for the conflict `key` and writes it into the registers: "dc_gone" for
// no such conflict, "bad_request" "value" for a value outside it, "bad_request" "ambiguous" as
// applyResolution (nothing stored then); "write_fail" when datecheck.json or a register could
// not be written (the choice stays in memory). Takes fst.mu, loads, then takes a.mu.
[[nodiscard]] Status resolveConflict(App& a, std::string_view key, std::string_view value);

// The report from the registers, the folder state and the web sources. The caller holds fst.mu
// and a.mu and has loaded the folder state.
DCReport dateCheckLocked(App& a);
// dateCheckLocked under fst.mu (loading the folder state) and then a.mu.
DCReport dateCheck(App& a);

}  // namespace brinmar
