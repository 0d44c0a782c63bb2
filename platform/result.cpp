/*
 * Writes an error as a JSON object and reads it back, with empty optional members left out.
 */
#include "platform/result.h"

namespace brinmar {

void to_json(Json& j, const BErr& e) {
  j = Json::object();
  j["code"] = e.code;
  if (!e.detail.empty()) j["detail"] = e.detail;
  if (!e.hr.empty()) j["hr"] = e.hr;
}

void from_json(const Json& j, BErr& e) {
  jread(j, "code", e.code);
  jread(j, "detail", e.detail);
  jread(j, "hr", e.hr);
}

}  // namespace brinmar
