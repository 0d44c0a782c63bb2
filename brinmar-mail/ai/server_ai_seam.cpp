// Seam: the AI subsystem replaces this file.

#include "ai/server_ai.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {

// Seam: of the AI and translation routes only the state the page reads at start, AI off;
// the rest comes with the AI subsystem.
void aiOwnRoutes(server&, const ApiRoute& apiRoute) {
  apiRoute("/api/ai", [](const httplib::Request&, httplib::Response& res) {
    Json j = Json::object();
    j["enabled"] = false;
    jsonOut(res, j);
  });
}

// Seam: the local AI routes are not built yet.
void laiRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
