#include "auto/autoset.h"

namespace brinmar {

void to_json(Json& j, const TZSuggest& s) {
  j = Json::object();
  j["tz"] = s.tz;
  j["cur"] = s.cur;
  j["why"] = s.why;
  if (s.lon) j["lon"] = *s.lon;
}

}  // namespace brinmar
