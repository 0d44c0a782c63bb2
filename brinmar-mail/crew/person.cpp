// The crew columns' header names, and when two crew records are one person.

#include <map>

#include "core/words.h"
#include "crew/crew.h"
#include "crew/person_keys.h"
#include "platform/text.h"
#include "reports/columns.h"
#include "reports/docdates.h"

namespace brinmar {
namespace {

// Splits at runs of characters that are neither letters nor digits in any script, so "O'Brien"
// gives "O" and "Brien", and Cyrillic names split the same way as Latin ones.
const RuleRegex nameSplitRe("nameSplitRe", R"([^\p{L}\p{N}]+)", kRE2);

}  // namespace

// Each row holds a column key and the header forms that name it, written in lower case. The table
// is built on the first call and returned by reference, so callers share one copy that lives as
// long as the program.
const std::vector<CrewCol>& crewCols() {
  static const std::vector<CrewCol> t = {
      {"family", {"family name", "surname", "last name", "family", "фамилия"}},
      {"given",
       {"given names", "given name", "first name", "first names", "name", "surname name", "имя"}},
      {"rank", {"rank or rating", "rank", "rating", "position", "designation", "должность"}},
      {"nationality", {"nationality", "citizenship", "гражданство"}},
      {"dob", {"date of birth", "dob", "birth date", "дата рождения"}},
      {"pob", {"place of birth", "pob", "birth place", "место рождения"}},
      {"docType", {"nature of identity document", "document type", "id type"}},
      {"docExp",
       {"passport expiry", "passport exp", "passport expiry date", "passport valid until",
        "passport valid till", "passport date of expiry", "expiry date of identity document",
        "id expiry", "срок паспорта", "паспорт до", "паспорт действителен до"}},
      {"docNo",
       {"passport no", "passport number", "passport #", "passport nr", "passport",
        "identity document no", "id document no", "document no", "doc no", "id no",
        "номер паспорта", "паспорт", "паспорт №"}},
      {"docState", {"issuing state", "issued by", "passport issued by", "place of issue"}},
      {"sbExp",
       {"seaman book expiry", "seaman's book expiry", "seamans book expiry", "sb expiry",
        "book expiry", "cdc expiry", "seaman book valid until", "seaman's book valid until",
        "мореходка до", "срок мореходной книжки"}},
      {"seamanBook",
       {"seaman book no", "seaman's book no", "seamans book no", "seaman book", "seaman's book",
        "seamans book", "discharge book", "cdc no", "cdc", "sid", "seafarer id",
        "мореходная книжка", "мореходка", "паспорт моряка"}},
      {"cocExp",
       {"coc expiry", "coc exp", "coc valid until", "certificate of competency expiry",
        "licence expiry", "license expiry", "диплом до"}},
      {"coc",
       {"coc no", "coc number", "coc", "certificate of competency", "licence no", "license no",
        "licence", "license", "диплом"}},
  };
  return t;
}

// Brings spellings of a rank to one short key: "Ch. Off." becomes "ch off" and then "co". A rank
// missing from the table comes back as its normalised text, so two equal unlisted ranks still
// compare equal, and a blank rank gives an empty key.
std::string rankKey(std::string_view rank) {
  static const std::map<std::string, std::string, std::less<>> aliases = [] {
    const std::pair<const char*, std::vector<const char*>> t[] = {
        {"master", {"master", "captain", "capt"}},
        {"co", {"chief officer", "c/o", "chief mate", "ch off", "ch officer"}},
        {"2o", {"2nd officer", "second officer", "2/o", "2nd mate", "second mate"}},
        {"3o", {"3rd officer", "third officer", "3/o", "3rd mate", "third mate"}},
        {"4o", {"4th officer", "fourth officer", "4/o"}},
        {"dcadet", {"deck cadet", "cadet deck", "d/c"}},
        {"ecadet", {"engine cadet", "cadet engine", "e/c"}},
        {"ce", {"chief engineer", "c/e", "ch eng", "ch engineer"}},
        {"2e", {"2nd engineer", "second engineer", "2/e"}},
        {"3e", {"3rd engineer", "third engineer", "3/e"}},
        {"4e", {"4th engineer", "fourth engineer", "4/e"}},
        {"eto",
         {"electro technical officer", "electrotechnical officer", "eto", "electrician",
          "electrical officer", "elec"}},
        {"bosun", {"bosun", "boatswain"}},
        {"ab", {"able seaman", "ab", "a/b", "able bodied seaman"}},
        {"os", {"ordinary seaman", "os", "o/s"}},
        {"mtm", {"motorman", "motor man", "mtm", "oiler"}},
        {"wiper", {"wiper"}},
        {"fitter", {"fitter"}},
        {"pumpman", {"pumpman", "pump man"}},
        {"cook", {"chief cook", "cook", "ch cook"}},
        {"messman", {"messman", "mess man", "messboy", "mess boy", "steward"}},
        {"gase", {"gas engineer", "cargo engineer"}},
    };
    std::map<std::string, std::string, std::less<>> m;
    // The table is turned round so that a spelling finds its key in one lookup. Assignment
    // overwrites, so a spelling entered under two keys would belong to the later row.
    for (const auto& [key, forms] : t)
      for (const char* f : forms) m[f] = key;
    return m;
  }();
  std::string low = toLower(trimSpace(rank));
  // The slash stays, because forms such as "c/o" and "2/e" depend on it. A new form in the table
  // must itself be lower case, single-spaced and without dots, hyphens or underscores, or the
  // normalised rank can never equal it.
  for (char& c : low)
    if (c == '.' || c == '-' || c == '_') c = ' ';
  const std::string norm = joined(wsWords(low), " ");
  auto it = aliases.find(norm);
  return it != aliases.end() ? it->second : norm;
}

// A blank rank fits every other rank. The relation therefore does not carry over: blank fits both
// "master" and "cook", which do not fit each other.
bool ranksCompatible(std::string_view a, std::string_view b) {
  const std::string ka = rankKey(a), kb = rankKey(b);
  return ka.empty() || kb.empty() || ka == kb;
}

// Family words come first, then given ones, all in lower case: "Ivanov" with "Petr A." gives
// ivanov, petr, a. Repeated words are kept, since wordsCover pairs them one to one.
std::vector<std::string> nameWords(const CrewMember& m) {
  std::vector<std::string> out;
  for (const std::string* part : {&m.family, &m.given})
    for (std::string_view w : nameSplitRe.split(*part))
      if (!w.empty()) out.push_back(toLower(w));
  return out;
}

// True when each word of a can be paired with a word of b that no other word has taken, in
// whatever order the words stand. An empty a is covered by anything, so callers must rule that out
// first.
bool wordsCover(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<bool> taken(b.size(), false);
  for (const std::string& w : a) {
    size_t pick = b.size();
    // Equal words are tried before initials. With "p" against {petr, p}, this picks the second
    // word and leaves "petr" free for a later full name.
    for (size_t i = 0; i < b.size() && pick == b.size(); ++i)
      if (!taken[i] && b[i] == w) pick = i;
    for (size_t i = 0; i < b.size() && pick == b.size(); ++i) {
      if (taken[i]) continue;
      const std::string& x = b[i];
      // An initial may stand on either side: "p" pairs with "petr" and "petr" with "p". Length is
      // counted in characters, so a Cyrillic initial of two bytes also counts as one.
      if ((runeCount(w) == 1 && x.starts_with(w)) || (runeCount(x) == 1 && w.starts_with(x)))
        pick = i;
    }
    if (pick == b.size()) return false;
    taken[pick] = true;
  }
  return true;
}

// Reports only contradictions: a detail missing on either side never conflicts, and names are not
// looked at. Birth dates are compared as stored text, so both records need the same date format.
bool crewConflict(const CrewMember& a, const CrewMember& b) {
  if (!a.dob.empty() && !b.dob.empty() && a.dob != b.dob) return true;
  const auto differ = [](const std::string& x, const std::string& y) {
    const std::string kx = docKey(x), ky = docKey(y);
    return !kx.empty() && !ky.empty() && kx != ky;
  };
  if (differ(a.docNo, b.docNo) || differ(a.seamanBook, b.seamanBook)) return true;
  return !ranksCompatible(a.rank, b.rank);
}

PersonKeys personKeys(const CrewMember& m) {
  return {.dob = m.dob,
          .doc = docKey(m.docNo),
          .book = docKey(m.seamanBook),
          .rank = rankKey(m.rank),
          .words = nameWords(m)};
}

// Works by exclusion first: a birth date, document, book or rank known on both sides and different
// ends the comparison. Equal documents alone prove nothing here, as the names must still agree.
// The result does not chain: "Ivanov P" matches both "Ivanov Petr" and "Ivanov Pavel", which do
// not match each other.
bool samePerson(const PersonKeys& a, const PersonKeys& b) {
  const auto differ = [](const std::string& x, const std::string& y) {
    return !x.empty() && !y.empty() && x != y;
  };
  if (differ(a.dob, b.dob) || differ(a.doc, b.doc) || differ(a.book, b.book) ||
      differ(a.rank, b.rank))
    return false;
  if (a.words.empty() || b.words.empty()) return false;
  // The shorter name has to be covered by the longer, because wordsCover needs a separate partner
  // for each word. That way {ivanov, p} matches {ivanov, petr, sergeevich}.
  const bool aShort = a.words.size() <= b.words.size();
  const std::vector<std::string>& s = aShort ? a.words : b.words;
  const std::vector<std::string>& l = aShort ? b.words : a.words;
  if (!wordsCover(s, l)) return false;
  // Two agreeing words are enough. A single word such as "ivanov" is weak evidence, so it also
  // needs a rank that is known on both sides and equal.
  if (s.size() >= 2) return true;
  return !a.rank.empty() && a.rank == b.rank;
}

bool samePerson(const CrewMember& a, const CrewMember& b) {
  return samePerson(personKeys(a), personKeys(b));
}

}  // namespace brinmar
