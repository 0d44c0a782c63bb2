#include "auto/autoset.h"

namespace brinmar {

bool autoApply(App&) { return false; }

void autoSave(App&) {}

void to_json(Json& j, const TZSuggest& s) {
  j = Json::object();
  j["tz"] = s.tz;
  j["cur"] = s.cur;
  j["why"] = s.why;
  if (s.lon) j["lon"] = *s.lon;
}

std::optional<TZSuggest> tzSuggest(App&) { return std::nullopt; }

void autoUserSave(App&, const Profile&) {}

}  // namespace brinmar
