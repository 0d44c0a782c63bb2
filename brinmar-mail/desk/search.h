#pragma once
// The global search over mail, imported mail files, reports, certificates and crew.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// One hit.
struct SearchHit {
  std::string kind;  // "mail", "sent", "file", "report", "cert" or "crew"
  std::string id;
  std::string store;   // left out when empty
  std::string source;  // left out when empty
  std::string title;
  std::string who;  // left out when empty
  Time when;        // the zero time for crew, still written
  std::string snippet;
  std::array<int, 2> hl = {0, 0};  // highlighted characters [start, end) of the snippet
  int score = 0;
};
void to_json(Json& j, const SearchHit& h);

// The records holding every lower-cased word of `q`, best score first, then the
// newest; an empty list for a query without words. Mail is searched in the cached inbox, the
// cached sent items and the imported files, by subject, sender, recipients, attachment names and
// the sender's own text. The caller holds a.mu.
std::vector<SearchHit> search(App& a, std::string_view q);

}  // namespace brinmar
