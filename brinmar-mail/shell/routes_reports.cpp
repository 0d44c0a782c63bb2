// The report history, template and reminder routes.

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/addrs.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "core/tables.h"
#include "core/templates.h"
#include "core/timesaved.h"
#include "desk/today.h"
#include "mailwork/tasklist.h"
#include "platform/text.h"
#include "reports/portcalls.h"
#include "reports/render.h"
#include "reports/report.h"
#include "reports/report_demo.h"
#include "shell/routes.h"
#include "shell/server.h"
#include "voyage/autofill.h"

namespace brinmar {
namespace {

// An empty `del` means that no deletion is asked for, and the handler then only lists the reports.
struct ReportsBody {
  std::string del;  // JSON "delete": a report id
};
// `delete` is a C++ keyword, so no member can carry the JSON name; the mapping is written by hand
// instead of with BRINMAR_JSON.
void from_json(const Json& j, ReportsBody& b) { jread(j, "delete", b.del); }

// The body of a template POST: a JSON array of templates. An empty body or null is
// refused, so a lost body cannot delete every template; `[]` empties the list.
Result<std::vector<Template>> templateList(const httplib::Request& req) {
  std::string_view body = req.body;
  // The size is checked before parsing, so an oversized body costs no parse; a body of exactly
  // kMaxJSONBody bytes still passes.
  if (body.size() > kMaxJSONBody) return fail("bad_request", "body too large");
  if (trimSpace(body).empty()) return fail("bad_request", "no templates sent");
  std::string why;
  auto j = jsonParse(body, &why);
  if (!j) return fail("bad_request", why);
  // `null` and `{}` are valid JSON and get past the parser, so it is this check that refuses them.
  if (!j->is_array()) return fail("bad_request", "not a list of templates");
  for (const Json& t : *j)
    if (!t.is_object()) return fail("bad_request", "not a list of templates");
  // The elements are known to be objects here, but a field of the wrong type can still throw; the
  // catch turns that into a bad_request reply instead of letting it leave the handler.
  try {
    return j->get<std::vector<Template>>();
  } catch (const Json::exception& e) {
    return fail("bad_request", e.what());
  }
}

struct RenderBody {
  std::string type;
  // Values are text even for numbers, for example "rob_hfo" mapped to "500".
  std::map<std::string, std::string> fields;
};
BRINMAR_JSON(RenderBody, type, fields)

struct CreateBody {
  std::string type;
  std::map<std::string, std::string> fields;
  std::vector<std::string> to, cc;
  std::string subject;
  std::string mode;  // "draft" makes a mail draft
  // Unset differs from false: unset follows the profile's htmlReports, while false leaves the HTML
  // out even when the profile wants it.
  std::optional<bool> html;
};
BRINMAR_JSON(CreateBody, type, fields, to, cc, subject, mode, html)

}  // namespace

// The handlers keep a reference to `s`, so it must outlive them. They touch the shared state only
// under s.a.mu and send their successful replies after releasing it.
void reportRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/report/new", [&s](const httplib::Request& req, httplib::Response& res) {
    std::map<std::string, std::string> preset;
    for (const auto& [k, v] : req.params) preset.emplace(k, v);  // the first value of each
    std::string type;
    // The type is taken out of the preset, so it does not turn up among the report's fields.
    if (auto it = preset.find("type"); it != preset.end()) {
      type = it->second;
      preset.erase(it);
    }
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      // Only a value beginning with "1" asks for sample values: sample=1 does, sample=yes does
      // not.
      const bool sample = preset.contains("sample") && preset.at("sample").starts_with("1");
      auto fields = newReportFields(s.a, type, preset, sample);
      const AutoInfo info = autoFill(s.a, type, fields);
      reply = Json{{"fields", fields}, {"auto", info}};
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/report/render", [&s](const httplib::Request& req, httplib::Response& res) {
    RenderBody b;
    (void)readJSON(req, b);  // the renderer reports an unknown or empty type itself
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      // Missing or wrong fields do not fail this call; they come back in the reply's "errors"
      // list. The lock is held because the profile and the report history are shared state.
      reply = RenderReport(b.type, b.fields, s.a.profile, reportsOf(s.a).reports);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/report/create", [&s](const httplib::Request& req, httplib::Response& res) {
    CreateBody b;
    if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    // These three carry what is needed out of the locked block, so the bridge call further down
    // runs without holding the mutex.
    RenderResult r;
    bool htmlOn = false;
    std::string account;
    {
      std::lock_guard lock(s.a.mu);
      // The report is rendered again from its fields; the request has no place for a text rendered
      // earlier.
      r = RenderReport(b.type, b.fields, s.a.profile, reportsOf(s.a).reports);
      htmlOn = s.a.profile.htmlReports;
      account = s.a.profile.account;
    }
    // This check comes before the draft and the history entry, so an invalid report leaves
    // neither.
    if (!r.errors.empty()) return errOut(res, BErr{.code = "report_invalid"});
    const bool wantHTML = b.html ? *b.html : htmlOn;
    // Spaces around the subject are dropped, and a blank one gives way to the rendered subject: "
    // Noon  " is stored as "Noon".
    const std::string subject(trimSpace(b.subject));
    Report rep{.id = newID(),
               .type = b.type,
               .created = now(),
               .when = r.when,
               .fields = b.fields,
               .subject = subject.empty() ? r.subject : subject,
               .text = r.text,
               .html = wantHTML ? r.html : "",
               .to = cleanAddrs(b.to),
               .cc = cleanAddrs(b.cc),
               .status = "copied",
               .eta = r.eta,
               .port = r.port};
    // Without "draft" mode this stays as constructed, and the reply shows an empty result mode.
    DraftResult result;
    if (b.mode == "draft") {
      auto dr = getBridge(s.a)->CreateDraft(Draft{.account = account,
                                                  .to = rep.to,
                                                  .cc = rep.cc,
                                                  .subject = rep.subject,
                                                  .body = rep.text,
                                                  .html = rep.html});
      // A failed draft returns before addReport, so the history gets no entry for it.
      if (!dr) return errOut(res, dr.error());
      result = *dr;
      // Only a draft made in Outlook changes the status; one written as a file leaves the report
      // "copied".
      if (result.mode == "outlook") rep.status = "draft";
    }
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      // The status must be final by now, since this stores the report. The time-saved count
      // follows only when storing succeeded.
      if (auto st = addReport(s.a, rep); !st) return errOut(res, st.error());
      addStat(s.a, "report." + rep.type, 0, reportMinutesOf(rep.type));
      reply = Json{{"report", rep}, {"result", result}};
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/reports/export.xlsx", [&s](const httplib::Request&, httplib::Response& res) {
    std::vector<Sheet> sheets;
    std::string name;
    {
      std::lock_guard lock(s.a.mu);
      sheets = reportsSheets(s.a);
      name = "Reports-" + safeName(s.a.profile.vessel) + "-" + formatDate(now()) + ".xlsx";
    }
    // Packing (deflate) needs none of the state.
    std::string bytes = reportsWorkbook(sheets);
    // An empty workbook counts as a failure. The attachment header is set only after this check,
    // so the error is not sent as a download.
    if (bytes.empty()) return errOut(res, BErr{.code = "internal", .detail = "workbook"});
    attachmentHeader(res, name);
    res.set_content(std::move(bytes), mimeByExt(".xlsx"));
  });

  apiRoute("/api/reports", [&s](const httplib::Request& req, httplib::Response& res) {
    ReportsBody b;
    if (req.method == "POST") (void)readJSON(req, b);  // an unreadable body deletes nothing
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (req.method == "POST" && !b.del.empty()) {
        std::vector<Report>& list = reportsOf(s.a).reports;
        // The copy allows a rollback: if the save fails, the list in memory goes back to what it
        // was before the deletion.
        std::vector<Report> before = list;
        // An unknown id removes nothing, yet the save below still runs.
        std::erase_if(list, [&b](const Report& r) { return r.id == b.del; });
        if (auto st = s.a.save("reports.json"); !st) {
          list = std::move(before);
          return errOut(res, st.error());
        }
      }
      // Starting from an explicit array makes an empty history answer `[]` and not `null`.
      reply = Json::array();
      for (const Report& r : reportsOf(s.a).reports) reply.push_back(r);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/templates", [&s](const httplib::Request& req, httplib::Response& res) {
    // Unset means that no list was sent, while a set but empty list means that the user deleted
    // every template.
    std::optional<std::vector<Template>> list;
    if (req.method == "POST") {
      auto l = templateList(req);
      // A bad body is refused even when the query asks for a reset.
      if (!l) return errOut(res, l.error());
      list = std::move(*l);
    }
    const bool reset = qOn(req, "reset");
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (auto st = replaceTemplates(s.a, std::move(list), reset); !st)
        return errOut(res, st.error());
      reply = Json::array();
      for (const Template& t : s.a.templates) reply.push_back(t);
    }
    jsonOut(res, reply);
  });
}

void reminderRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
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
      // The list is worked out after the change, so a reminder just dismissed or snoozed is
      // already missing from the reply.
      for (const Reminder& x : reminders(s.a, taskRows(s.a))) reply.push_back(x);
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
