// The report history, template and reminder routes.

#include "core/state.h"
#include "core/tasks.h"
#include "core/templates.h"
#include "platform/text.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {
namespace {

// A switch of the query: on only when its first value is exactly "1".
bool qOn(const httplib::Request& req, const std::string& name) {
  return req.has_param(name) && req.get_param_value(name) == "1";
}

struct ReportsBody {
  std::string del;  // JSON "delete": a report id
};
void from_json(const Json& j, ReportsBody& b) { jread(j, "delete", b.del); }

// The body of a template POST: a JSON array of templates. An empty body or null is
// refused, so a lost body cannot delete every template; `[]` empties the list.
Result<std::vector<Template>> templateList(const httplib::Request& req) {
  std::string_view body = req.body;
  if (body.size() > kMaxJSONBody) return fail("bad_request", "body too large");
  if (trimSpace(body).empty()) return fail("bad_request", "no templates sent");
  std::string why;
  auto j = jsonParse(body, &why);
  if (!j) return fail("bad_request", why);
  if (!j->is_array()) return fail("bad_request", "not a list of templates");
  for (const Json& t : *j)
    if (!t.is_object()) return fail("bad_request", "not a list of templates");
  try {
    return j->get<std::vector<Template>>();
  } catch (const Json::exception& e) {
    return fail("bad_request", e.what());
  }
}

}  // namespace

void reportRoutes(server& s, const ApiRoute& apiRoute) {
  // TODO: /api/report/new, /api/report/render, /api/report/create and the workbook
  // download join here with the reports subsystem (fields, rendering, XLSX).
  apiRoute("/api/reports", [&s](const httplib::Request& req, httplib::Response& res) {
    ReportsBody b;
    if (req.method == "POST") (void)readJSON(req, b);  // an unreadable body deletes nothing
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (req.method == "POST" && !b.del.empty()) {
        std::erase_if(s.a.reports, [&b](const Report& r) { return r.id == b.del; });
        s.a.save("reports.json");
      }
      reply = Json::array();
      for (const Report& r : s.a.reports) reply.push_back(r);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/templates", [&s](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::vector<Template>> list;
    if (req.method == "POST") {
      auto l = templateList(req);
      if (!l) return errOut(res, l.error());
      list = std::move(*l);
    }
    const bool reset = qOn(req, "reset");
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      replaceTemplates(s.a, std::move(list), reset);
      reply = Json::array();
      for (const Template& t : s.a.templates) reply.push_back(t);
    }
    jsonOut(res, reply);
  });
}

void reminderRoutes(server& s, const ApiRoute& apiRoute) {
  apiRoute("/api/reminders", [&s](const httplib::Request& req, httplib::Response& res) {
    RemAction r;
    if (req.method == "POST") (void)readJSON(req, r);  // an unreadable body changes no state
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (req.method == "POST") {
        if (auto st = setReminderStates(s.a, r); !st) return errOut(res, st.error());
      }
      reply = Json::array();
      for (const Reminder& x : reminders(s.a, taskList(s.a))) reply.push_back(x);
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
