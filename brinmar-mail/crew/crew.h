#pragma once
// Ship's certificates (certs.json), the crew list (crew.json) and the merge of
// duplicate crew records. Seam: the certificates subsystem brings the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct Cert {
  std::string id;
  std::string name;
  std::string number;
  std::string issuer;
  std::string issued;   // YYYY-MM-DD
  std::string expires;  // YYYY-MM-DD; empty when none
  std::string file;     // full path; not stored
  std::string fileRel;
  std::string fileName;
  int64_t size = 0;
  Time updated;
  bool permanent = false;
  std::string survey;   // next or last survey, normalised like issued; left out when empty
  bool noDate = false;  // no expiry date could be found; left out when false
  std::string expRaw;   // the unread expiry text, with noDate; left out when empty
};
void to_json(Json& j, const Cert& c);
void from_json(const Json& j, Cert& c);

struct CrewMember {
  std::string id;
  std::string family;
  std::string given;
  std::string rank;
  std::string nationality;
  std::string dob;
  std::string pob;
  std::string docType;
  std::string docNo;
  std::string docState;
  std::string docExp;
  std::string seamanBook;
  std::string sbExp;
  std::string coc;
  std::string cocExp;
};
BRINMAR_JSON(CrewMember, id, family, given, rank, nationality, dob, pob, docType, docNo, docState,
             docExp, seamanBook, sbExp, coc, cocExp)

// The crew list with duplicate persons merged, and one note per merge
// ("FAMILY Given → FAMILY Given").
struct CrewMerge {
  std::vector<CrewMember> crew;
  std::vector<std::string> notes;
};
// Seam: merges nothing.
CrewMerge dedupeCrew(const std::vector<CrewMember>& crew);

// Whole days (truncated toward zero) from 00:00 UTC of the clock's calendar date to
// `expires`; none when it is empty or not a YYYY-MM-DD date.
std::optional<int> daysLeft(const Cert& c, const Time& now);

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

// A date written in one of the common layouts as YYYY-MM-DD (numeric dates day first: 03/04/2025
// is 3 April; a two-digit year 69-99 is 19xx, 00-68 20xx); else the trimmed text unchanged.
// Layouts, the first that fits the whole text: YYYY-MM-DD, DD.MM.YYYY, D.M.YYYY, DD/MM/YYYY,
// D/M/YYYY, DD-MM-YYYY, DD Mon YYYY, D Mon YYYY, DD-Mon-YYYY, DD Month YYYY, Mon D, YYYY,
// YYYY/MM/DD, DD.MM.YY (month names in any case, a blank for one or more blanks, no
// impossible day).
std::string normDate(std::string_view s);

// "05 MAR 2025" of a year-month-day text; any other text unchanged.
std::string fmtDMY(const std::string& ymd);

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

// An expiry text read: "empty" (nothing, or a placeholder), "unlimited", "date" (with iso) or
// "unparsed". Least form of the certificates subsystem's reader, which replaces it.
struct ExpiryRead {
  std::string iso;
  std::string state;
};
ExpiryRead parseExpiry(std::string_view text, std::string_view order);
// Sets the certificate's expiry from a raw text: a date, permanent for unlimited validity,
// noDate with expRaw for an unread text, noDate alone for an empty one. Least form, as
// parseExpiry.
void applyExpiry(Cert& c, std::string_view raw, std::string_view order);

struct App;
// The crew-document warnings, sorted by days left. The caller holds a.mu. Seam: none.
std::vector<CrewWarning> crewWarnings(const App& a);

}  // namespace brinmar
