#include "module/bridge.h"

namespace brinmar::docs {
void to_json(brinmar::Json& j, const BridgeStatus& s) {
  j = brinmar::Json::object();
  j["mode"] = s.mode;
  j["mock"] = s.mock;
  j["installed"] = s.installed;
  j["running"] = s.running;
  j["connected"] = s.connected;
  if (!s.version.empty()) j["version"] = s.version;
  if (!s.reason.empty()) j["reason"] = s.reason;
  if (s.err) j["err"] = *s.err;
}

}  // namespace brinmar::docs
