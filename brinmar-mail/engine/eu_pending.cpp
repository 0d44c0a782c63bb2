// Until the navigation state brings its own (which then takes precedence): the EU list of
// the passages' scope.

#include <string>
#include <string_view>
#include <utility>

#include "platform/text.h"

namespace brinmar {

[[gnu::weak]] std::pair<bool, bool> euCountry(std::string_view name) {
  static const char* const eu[] = {"Austria",  "Belgium",     "Bulgaria", "Croatia",  "Cyprus",
                                   "Denmark",  "Estonia",     "Finland",  "France",   "Germany",
                                   "Greece",   "Ireland",     "Italy",    "Latvia",   "Lithuania",
                                   "Malta",    "Netherlands", "Poland",   "Portugal", "Romania",
                                   "Slovenia", "Spain",       "Sweden",   "Norway",   "Iceland"};
  const std::string n = toLower(trimSpace(name));
  if (n.empty()) return {false, false};
  for (const char* c : eu)
    if (toLower(c) == n) return {true, true};
  return {false, true};
}

}  // namespace brinmar
