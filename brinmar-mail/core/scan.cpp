#include "core/scan.h"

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

}  // namespace brinmar
