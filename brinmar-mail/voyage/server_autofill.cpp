// The report auto-fill route, registered after the fuel and statement-of-facts routes.

#include <map>
#include <mutex>
#include <string>

#include "core/routes.h"
#include "core/state.h"
#include "platform/http.h"
#include "voyage/autofill.h"
#include "voyage/server_voyage.h"

namespace brinmar {

void reportAutoRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  // The automatic values of an open form: only the fields they are read from are taken.
  apiRoute("/api/report/auto", [&s](const httplib::Request& req, httplib::Response& res) {
    std::map<std::string, std::string> f;
    for (const char* k : {"date", "time", "tz", "port", "from", "to", "plSpd", "nextPort"})
      if (std::string v = req.get_param_value(k); !v.empty()) f[k] = v;
    const std::string type = req.get_param_value("type");
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      const AutoInfo info = autoFill(s.a, type, f);
      reply = Json{{"fields", f}, {"auto", info}};
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
