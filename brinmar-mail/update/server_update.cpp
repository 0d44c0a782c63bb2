#include "platform/process.h"
#include "shell/options.h"
#include "update/update.h"

namespace brinmar {

Json updState() {
  const UpdSnap u = updSnapshot();
  Json j = Json::object();
  j["current"] = std::string(appVersion);
  j["phase"] = u.phase.empty() ? "idle" : u.phase;
  j["done"] = u.done;
  j["total"] = u.total;
  j["checked"] = u.checked;
  j["err"] = u.err;
  j["auto"] = updEnabled();
  j["store"] = !storeBuild().empty() || packagedApp();
  return j;
}

}  // namespace brinmar
