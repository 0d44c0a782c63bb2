#pragma once
// The crew service: reading crew tables, the merge of duplicate crew records, crew-document
// warnings and the person matcher; the register records are certs_crew.h's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crew/certs_crew.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"
#include "reports/columns.h"

namespace brinmar {

// The crew list with duplicate persons merged, and one note per merge
// ("FAMILY Given → FAMILY Given").
struct CrewMerge {
  std::vector<CrewMember> crew;
  std::vector<std::string> notes;
};
// Every record compared with every later one: of two records of one person (samePerson) the
// one with more crewInfo keeps the earlier place and id, its empty fields filled from the other.
// Pure and quadratic: callers run it outside App::mu.
CrewMerge dedupeCrew(const std::vector<CrewMember>& crew);
// How much a record knows: 100 for each of rank, nationality, dob, pob, docNo, seamanBook and
// coc that is set, plus the code points of its name words.
int crewInfo(const CrewMember& m);
// Fills dst's empty fields from rank to cocExp with src's; id and names stay.
void fillCrew(CrewMember& dst, const CrewMember& src);

// One expiring crew document.
struct CrewWarn {
  std::string id;  // crew id
  std::string name;
  std::string doc;    // "passport", "seamanBook" or "coc"
  std::string date;   // expiry
  int days = 0;       // days left
  std::string level;  // "bad" or "warn"
};
BRINMAR_JSON(CrewWarn, id, name, doc, date, days, level)

// The header names of the crew columns: 14 field keys of CrewMember, each with its lower-case
// header names, in the order that decides which column is claimed first (expiry columns
// before the number columns whose names they contain).
struct CrewCol {
  std::string key;
  std::vector<std::string> heads;
};
const std::vector<CrewCol>& crewCols();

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

// The crew records of a table's rows (as ReadTable gives them) and the sorted keys of the
// columns found. The header row is the first of rows 1-10 that names family or given names and
// at least three columns; every later row with a name is a record with a fresh id (dates
// through normDate; without a family column a multi-word given name is split at its first
// word; a document number without a type is a "Passport"). Fails with "crew_nohead".
struct CrewImport {
  std::vector<CrewMember> crew;
  std::vector<std::string> cols;
};
[[nodiscard]] Result<CrewImport> ImportCrew(const std::vector<std::vector<std::string>>& rows);

// The blank crew table to fill in: sheet "Crew", the 12 bold column titles that ImportCrew
// reads and a sample Master row.
std::string CrewTemplateXLSX();

struct App;
// The passports, seaman's books and CoCs that expire before the ship leaves the current call
// (its ETD + 3 days, else ETA + 7, else now + 30), "bad", and passports with under six months
// left, "warn"; sorted by days left (from now, truncated), stable. The caller holds a.mu.
std::vector<CrewWarn> crewWarnings(const App& a);

// The crew's part of the application state; every member guarded by App::mu.
struct CrewState {
  std::vector<Cert> certs;
  std::vector<CrewMember> crew;
};
CrewState& crewOf(App& a);
const CrewState& crewOf(const App& a);
// Empties the crew's part in memory (the reset of all data, which then saves certs.json and
// crew.json); the caller holds a.mu.
void resetCrew(App& a);

// Tests: replaces dedupeCrew in newApp; nullptr restores it.
void setDedupeCrewForTest(std::function<CrewMerge(const std::vector<CrewMember>&)> f);

}  // namespace brinmar
