#include "shell/docs_mount.h"
#include "shell/server.h"

namespace brinmar {

// The keep-alive and the documents summary; the other state routes come with
// the Today screen's work.
void stateRoutes(server& s, const ApiRoute& apiRoute) {
  apiRoute("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain; charset=utf-8");
  });
  apiRoute("/api/docs",
           [&s](const httplib::Request&, httplib::Response& res) { jsonOut(res, docsInfo(s)); });
}

}  // namespace brinmar
