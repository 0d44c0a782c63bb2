#include "platform/process.h"
#include "shell/options.h"
#include "shell/routes.h"
#include "shell/server.h"
#include "update/update.h"

namespace brinmar {

namespace {

// The update state as the page reads it. `update` is absent: no release is known until the
// update subsystem checks for one.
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

}  // namespace

// Seam: the state reply and the check, which finds nothing yet; downloads and installs come
// with the update subsystem.
void updateRoutes(server&, const ApiRoute& apiRoute) {
  const Handler state = [](const httplib::Request&, httplib::Response& res) {
    jsonOut(res, updState());
  };
  apiRoute("/api/update", state);
  apiRoute("/api/update/check", state);
}

}  // namespace brinmar
