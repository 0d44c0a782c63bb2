#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {

// Seam: the automatic set-up routes are not built yet.
void autoRoutes(server&, const ApiRoute&) {}

// Seam: the attention feed has nothing new; both routes answer its empty shape.
void newsRoutes(server&, const ApiRoute& apiRoute) {
  const Handler none = [](const httplib::Request&, httplib::Response& res) {
    Json j = Json::object();
    j["items"] = Json::array();
    j["count"] = Json::object();
    j["fade"] = Json::object();
    jsonOut(res, j);
  };
  apiRoute("/api/ui/news", none);
  apiRoute("/api/ui/seen", none);
}

// Seam: the automatic documents routes are not built yet.
void autodocsRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
