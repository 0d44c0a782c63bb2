// The AI routes: the settings view and change, the relay status, the connection test and one
// task run.

#include "ai/ai.h"
#include "ai/server_ai.h"
#include "ai/tasks.h"
#include "core/routes.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// A text as the log may show it: C0 and C1 control characters and DEL dropped, so sent text
// cannot start a forged log line.
std::string logSafe(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) continue;
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
      ++i;  // U+0080..U+009F
      continue;
    }
    out += char(c);
  }
  return out;
}

}  // namespace

void aiOwnRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/ai",
           [](const httplib::Request&, httplib::Response& res) { jsonOut(res, aiState()); });

  apiRoute("/api/ai/config", [](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return jsonOut(res, aiState());  // a GET only reads
    Json body = Json::object();
    if (!trimSpace(req.body).empty())
      if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
    if (auto st = aiPut(aiConfApply(aiGet(), body)); !st) return errOut(res, st.error());
    jsonOut(res, aiState());
  });

  apiRoute("/api/ai/server", [](const httplib::Request& req, httplib::Response& res) {
    if (aiServerURL().empty()) return jsonOut(res, Json{{"builtin", false}});
    jsonOut(res, Json{{"builtin", true}, {"server", aiServerStatus(qText(req, "force") == "1")}});
  });

  apiRoute("/api/ai/test", [](const httplib::Request&, httplib::Response& res) {
    if (aiDemo())
      return jsonOut(res, Json{{"ok", true}, {"demo", true}, {"ms", 0}, {"model", aiCur().id}});
    auto r = aiTest();
    if (!r) return errOut(res, r.error());
    jsonOut(res, Json{{"ok", true}, {"ms", r->ms}, {"model", r->model}, {"bytes", r->bytes}});
  });

  apiRoute("/api/ai/run", [&s](const httplib::Request& req, httplib::Response& res) {
    aiIn in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    auto r = aiRun(s.a, in);
    if (!r) {
      logf("ai {}: {}", logSafe(in.task), logSafe(r.error().text()));
      return errOut(res, r.error());
    }
    Json extra = Json::object();
    for (const auto& [k, v] : r->extra) extra[k] = v;
    jsonOut(res, Json{{"res", r->res}, {"extra", std::move(extra)}, {"usage", aiState()["usage"]}});
  });
}

}  // namespace brinmar
