#include "core/timesaved.h"

#include "core/clock.h"
#include "core/state.h"

namespace brinmar {

void to_json(Json& j, const StatEvent& e) {
  j = Json::object();
  j["t"] = e.t;
  j["kind"] = e.kind;
  j["min"] = e.min;
  if (e.bytes != 0) j["bytes"] = e.bytes;
}

void from_json(const Json& j, StatEvent& e) {
  jread(j, "t", e.t);
  jread(j, "kind", e.kind);
  jread(j, "min", e.min);
  jread(j, "bytes", e.bytes);
}

void addStat(App& a, std::string_view kind, int64_t bytes, double minutes) {
  a.stats.push_back(
      StatEvent{.t = now(), .kind = std::string(kind), .min = minutes, .bytes = bytes});
  if (a.stats.size() > kStatsMax)
    a.stats.erase(a.stats.begin(), a.stats.end() - ptrdiff_t(kStatsMax));
  (void)a.save("stats.json");  // logged; a lost event only undercounts the time saved
}

}  // namespace brinmar
