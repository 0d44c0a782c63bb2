#include "reports/report.h"

#include <algorithm>

namespace brinmar {

const std::map<std::string, std::string>& defaultSubjects() {
  static const std::map<std::string, std::string> subjects = {
      {"noon", "{VESSEL} / Noon Report / {DATE}"},
      {"arrival", "{VESSEL} / Arrival Report / {PORT} / {DATE}"},
      {"departure", "{VESSEL} / Departure Report / {PORT} / {DATE}"},
      {"nor", "{VESSEL} / Notice of Readiness / {PORT}"},
      {"eta", "{VESSEL} / ETA {PORT} / {HOURS} hrs notice"},
      {"bunker", "{VESSEL} / Bunker Report / {PORT} / {DATE}"},
      {"anchor", "{VESSEL} / {TYPE} / {PORT} / {DATE}"},
  };
  return subjects;
}

const Report* latestOf(const std::vector<Report>& reports,
                       std::initializer_list<std::string_view> types) {
  const Report* best = nullptr;
  for (const Report& r : reports) {
    if (std::find(types.begin(), types.end(), r.type) == types.end()) continue;
    if (!best || r.when > best->when) best = &r;
  }
  return best;
}

}  // namespace brinmar
