// Seam: the attention feed replaces this file.

#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {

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

}  // namespace brinmar
