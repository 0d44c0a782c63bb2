#include "core/find.h"
#include "core/prefs.h"
#include "shell/docs_mount.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {

void uiRoutes(server& s, const ApiRoute& apiRoute) {
  apiRoute("/api/ui/prefs", [](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return jsonOut(res, uiPublic(uiGet()));
    UIPatch patch;
    if (auto st = readJSON(req, patch); !st) return errOut(res, st.error());
    jsonOut(res, uiPublic(uiUpdate(patch)));
  });
  apiRoute("/api/ui/status", [&s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.a.mu);
    jsonOut(res, uiStatus(s.a));
  });
  apiRoute("/api/find", [&s](const httplib::Request& req, httplib::Response& res) {
    std::string q = req.get_param_value("q");
    if (q.size() > 200) q.resize(200);
    // The documents of the module's automatic mode come here once the module offers them.
    const std::vector<FindDoc> docs;
    const bool ru = curUILang() == "ru";
    Json out = Json::object();
    out["q"] = q;
    std::lock_guard lock(s.a.mu);
    out["hits"] = find(s.a, q, docs, ru);
    jsonOut(res, out);
  });
}

}  // namespace brinmar
