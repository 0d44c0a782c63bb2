#pragma once
// The crew service: the merge of duplicate crew records, crew-document warnings and the
// person matcher; the register records are certs_crew.h's. Seam: the certificates subsystem
// brings the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crew/certs_crew.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// The crew list with duplicate persons merged, and one note per merge
// ("FAMILY Given → FAMILY Given").
struct CrewMerge {
  std::vector<CrewMember> crew;
  std::vector<std::string> notes;
};
// Seam: merges nothing.
CrewMerge dedupeCrew(const std::vector<CrewMember>& crew);

// One expiring crew document.
struct CrewWarning {
  std::string id;  // crew id
  std::string name;
  std::string doc;    // "passport", "seamanBook" or "coc"
  std::string date;   // expiry
  int days = 0;       // days left
  std::string level;  // "bad" or "warn"
};
BRINMAR_JSON(CrewWarning, id, name, doc, date, days, level)

// The header names of the crew columns: 14 field keys of CrewMember, each with its lower-case
// header names, in the order that decides which column is claimed first (expiry columns
// before the number columns whose names they contain).
struct CrewCol {
  std::string key;
  std::vector<std::string> heads;
};
const std::vector<CrewCol>& crewCols();

// A header in its compared form: trimmed, lower case, every run of characters other than
// a-z, а-я, digits, the apostrophe and the blank one blank, blanks collapsed.
std::string normHead(std::string_view s);

// The rank key of a rank text: the alias table's key for a known form ("Ch. Eng." → "ce"),
// else the normalised text; empty for an empty rank.
std::string rankKey(std::string_view rank);
// Either rank is empty (as a key) or both give the same key.
bool ranksCompatible(std::string_view a, std::string_view b);
// Family and given names split at characters that are neither letters nor digits, lower case.
std::vector<std::string> nameWords(const CrewMember& m);
// Whether every word of a finds its own partner in b (equal, or an initial of it).
bool wordsCover(const std::vector<std::string>& a, const std::vector<std::string>& b);
// Conflicting dates of birth, passport or seaman's book numbers, or ranks.
bool crewConflict(const CrewMember& a, const CrewMember& b);
// Whether two records are one person: no conflict, the shorter name's words all covered by
// the other's; a one-word name also needs equal non-empty rank keys.
bool samePerson(const CrewMember& a, const CrewMember& b);

struct App;
// The crew-document warnings, sorted by days left. The caller holds a.mu. Seam: none.
std::vector<CrewWarning> crewWarnings(const App& a);

}  // namespace brinmar
