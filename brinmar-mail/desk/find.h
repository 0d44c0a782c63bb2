#pragma once
// The global find: one query over crew, certificates, open deadlines, mail, port calls,
// documents, reply templates and reports, forgiving the keyboard layout and Latin
// transliteration of Russian words.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"

namespace brinmar {

struct App;

struct FindHit {
  std::string type;  // "crew", "cert", "deadline", "mail", "port", "doc", "reply", "report"
  std::string id;
  std::string title;
  std::string sub;  // left out when empty
  std::string href;
  int score = 0;  // not sent
};
void to_json(Json& j, const FindHit& h);

// A document offered to the search by the route.
struct FindDoc {
  std::string id, name, from;
};

// Lower case, each Russian letter replaced by its Latin transliteration.
std::string findLatin(std::string_view s);
// Lower case, each key of one keyboard layout swapped for the same key of the other.
std::string kbSwap(std::string_view s);
// Trimmed; all but the last three characters as "•" (all of them below four).
std::string maskNo(std::string_view s);

// A prepared query: its variants (words of the query, of its transliteration, of its text in
// the other layout and of that transliterated).
class FindMatcher {
 public:
  explicit FindMatcher(std::string_view query);
  // The best score over the variants that find all their words in the fields; 0 and false
  // when none does.
  std::pair<int, bool> match(const std::vector<std::string_view>& fields) const;

 private:
  std::vector<std::vector<std::string>> variants_;
};

// The hits, best first, at most 8 of each type, titles and details cut by listCut;
// none for a query under two characters.
// `ru`: the interface is Russian (reply titles). The caller holds a.mu.
std::vector<FindHit> find(App& a, std::string_view query, const std::vector<FindDoc>& docs,
                          bool ru);

}  // namespace brinmar
