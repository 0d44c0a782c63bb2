// Seam: the update subsystem replaces this file.

#include "shell/routes.h"
#include "shell/server.h"
#include "update/update.h"

namespace brinmar {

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
