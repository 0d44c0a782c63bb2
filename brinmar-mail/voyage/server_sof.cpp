// The statement-of-facts routes: the statement view with its changes, dismissing a
// suggestion, the list of statements and the PDF and Word exports.

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/routes.h"
#include "core/state.h"
#include "nav/nav.h"
#include "platform/http.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/report.h"
#include "voyage/server_voyage.h"
#include "voyage/sof.h"
#include "voyage/voyage.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

// The body of POST /api/sof.
struct SofPost {
  std::optional<SOF> sof;
  std::string del, create;
};
// Written by hand because the key "delete" is a C++ keyword and cannot be a field name. A null
// "sof" counts as none sent.
void from_json(const Json& j, SofPost& p) {
  jread(j, "delete", p.del);
  jread(j, "create", p.create);
  if (const Json* v = jfind(j, "sof"); v && !v->is_null()) p.sof = v->get<SOF>();
}

struct SofDismiss {
  std::string id, key;
};
BRINMAR_JSON(SofDismiss, id, key)

const PortCall* callByID(const App& a, std::string_view id) {
  // The pointer leads into the app's own list, so it holds only under App::mu and until the list
  // of port calls changes.
  for (const PortCall& c : reportsOf(a).ports)
    if (c.id == id) return &c;
  return nullptr;
}

// The statement view without its suggestions, and what they are worked out from: taken under
// App::mu, the suggestions searched after it is released.
struct sofViewPart {
  Json sof, portCall, reports, catalog, summary;
  // Empty when there is no statement, and then no suggestions are searched.
  std::optional<sofInputs> in;
  gpsSvc* gps = nullptr;
};

// The caller holds a.mu.
sofViewPart sofViewOf(App& a, const SOF* s, const PortCall* call) {
  sofViewPart v{.sof = s ? Json(*s) : Json(nullptr),
                .portCall = call ? Json(*call) : Json(nullptr),
                .reports = Json::array(),
                .catalog = Json::array(),
                .summary = Json::array()};
  if (s) {
    v.in = sofGather(a, *s);
    v.gps = navd(a)->gps.get();  // made once and never replaced
    for (const auto& [label, dur] : sofSummary(*s)) v.summary.push_back(Json::array({label, dur}));
  }
  // The statement's own port goes before that of the call. With neither, the list of reports stays
  // empty.
  const std::string& port = s ? s->port : call ? call->port : std::string();
  if (!port.empty()) {
    const auto field = [](const Report& r, const char* k) -> std::string_view {
      auto it = r.fields.find(k);
      return it == r.fields.end() ? std::string_view() : std::string_view(it->second);
    };
    for (const Report& r : reportsOf(a).reports) {
      // A report belongs to the port by its form field or by its own port, letter case ignored. A
      // departure also counts for the port it heads to: one leaving Durban with nextPort "Santos"
      // is listed for Santos too.
      if (!equalFold(field(r, "port"), port) && !equalFold(r.port, port) &&
          !(r.type == "departure" && equalFold(field(r, "nextPort"), port)))
        continue;
      v.reports.push_back(Json{{"id", r.id},
                               {"type", r.type},
                               {"when", r.when},
                               {"subject", r.subject},
                               {"status", r.status},
                               {"tz", fields{r.fields}.tz(a.profile.tz)}});
    }
  }
  for (const sofCode& c : sofCatalog())
    v.catalog.push_back(Json{{"code", c.code}, {"en", c.en}, {"grp", c.grp}});
  return v;
}

// Completes the view without App::mu: the suggestion search reads the mails' text and the
// position log.
Json sofViewDone(sofViewPart v) {
  Json suggest = Json::array();
  if (v.in)
    for (const SOFEvent& e : sofSuggestFrom(*v.in, v.gps)) suggest.push_back(e);
  Json j = jobject(6);
  j["sof"] = std::move(v.sof);
  j["suggest"] = std::move(suggest);
  j["portCall"] = std::move(v.portCall);
  j["reports"] = std::move(v.reports);
  j["catalog"] = std::move(v.catalog);
  j["summary"] = std::move(v.summary);
  return j;
}

// The view of the statement with its own port call.
sofViewPart sofViewOf(App& a, const SOF* s) {
  // Without a statement the port call is left empty as well.
  return sofViewOf(a, s, s ? callByID(a, s->portCall) : nullptr);
}

// The download name without its extension.
std::string exportName(const Profile& p, const SOF& s) {
  // Adds the local date of the first event in the list that has a time. At an offset of 480
  // minutes, 2026-03-12 20:00 UTC gives "-2026-03-13"; when no event has a time the name ends with
  // the port.
  std::string name = "SOF-" + safeName(p.vessel) + "-" + safeName(s.port);
  for (const SOFEvent& e : s.events) {
    if (e.when.isZero()) continue;
    const Civil c = e.when.in(tzLoc(s.tz).offsetMin).civil();
    name += fmt::format("-{:04d}-{:02d}-{:02d}", c.year, c.month, c.day);
    break;
  }
  return name;
}

}  // namespace

// Registers the four routes, which share the statements kept in App. The state is read and changed
// under its mutex, but the slow work, searching suggestions and building documents, is done on
// copies after the lock is released.
void sofRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  // One action per request, in a fixed order: delete, create, save, then a view by id, by port
  // call or of the current port. A request that is not a POST leaves `in` empty and so falls
  // through to the views.
  apiRoute("/api/sof", [&s](Req req, Res res) {
    SofPost in;
    if (req.method == "POST") {
      if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    }
    // The berth reads the documents module, which is never asked under App::mu.
    std::string berth;
    // Asked before the lock is taken, and skipped when a delete is also present, as the delete
    // wins.
    if (in.del.empty() && !in.create.empty()) berth = sofBerth(s, in.create);
    sofViewPart view;
    {
      std::lock_guard lock(s.a.mu);
      std::vector<SOF>& sofs = sofsOf(s.a);
      if (!in.del.empty()) {
        // An id that matches nothing removes nothing and is still answered with ok.
        std::erase_if(sofs, [&](const SOF& x) { return x.id == in.del; });
        if (auto st = saveSOFs(s.a); !st) return errOut(res, st.error());
        return jsonOut(res, Json{{"ok", true}});
      }
      if (!in.create.empty()) {
        const PortCall* call = callByID(s.a, in.create);
        if (!call) return errOut(res, BErr{.code = "bad_request", .detail = "port call"});
        // One statement per port call: a repeated create returns the one already there, so events
        // entered in it are not replaced by a fresh form.
        SOF* held = sofForPort(s.a, call->id);
        if (!held) {
          SOF fresh = newSOF(s.a, call);
          fresh.berth = berth;
          sofs.push_back(std::move(fresh));
          // Taken after push_back, which may move the whole list and leave earlier pointers
          // dangling.
          held = &sofs.back();
          if (auto st = saveSOFs(s.a); !st) return errOut(res, st.error());
        }
        view = sofViewOf(s.a, held, call);
      } else if (in.sof) {
        SOF& x = *in.sof;
        // Checked before the stored list is touched, so a refused statement changes nothing.
        if (!x.normalize().empty())
          return errOut(res, BErr{.code = "bad_request", .detail = "event"});
        x.updated = now();
        SOF* held = x.id.empty() ? nullptr : sofByID(s.a, x.id);
        if (held) {
          // The creation time comes from the stored statement, whatever the form says, and must be
          // copied before the move below overwrites it.
          x.created = held->created;
          *held = std::move(x);
        } else {
          // An id that was sent but is not known is kept, and the statement is added under it.
          if (x.id.empty()) x.id = newID();
          x.created = x.updated;
          sofs.push_back(std::move(x));
          held = &sofs.back();
        }
        if (auto st = saveSOFs(s.a); !st) return errOut(res, st.error());
        view = sofViewOf(s.a, held);
      } else if (const std::string id = qText(req, "id"); !id.empty()) {
        view = sofViewOf(s.a, sofByID(s.a, id));
      } else {
        const std::string pc = qText(req, "pc");
        // An unknown `pc` does not fall back to the current port; it gives a view with neither
        // call nor statement.
        const PortCall* call = pc.empty() ? currentPort(s.a) : callByID(s.a, pc);
        view = sofViewOf(s.a, call ? sofForPort(s.a, call->id) : nullptr, call);
      }
    }
    // Outside the block above, so the mutex is already free while suggestions are searched.
    jsonOut(res, sofViewDone(std::move(view)));
  });

  apiRoute("/api/sof/dismiss", [&s](Req req, Res res) {
    SofDismiss in;
    (void)readJSON(req, in);  // an unreadable body names no statement
    sofViewPart view;
    {
      std::lock_guard lock(s.a.mu);
      SOF* x = sofByID(s.a, in.id);
      if (!x) return errOut(res, BErr{.code = "bad_request", .detail = "sof"});
      // An empty or repeated key would only grow the stored list.
      if (!in.key.empty() &&
          std::find(x->dismissed.begin(), x->dismissed.end(), in.key) == x->dismissed.end()) {
        x->dismissed.push_back(in.key);
        if (auto st = saveSOFs(s.a); !st) return errOut(res, st.error());
      }
      view = sofViewOf(s.a, x);
    }
    jsonOut(res, sofViewDone(std::move(view)));
  });

  apiRoute("/api/sofs", [&s](Req, Res res) {
    Json list = Json::array();
    std::lock_guard lock(s.a.mu);
    for (const SOF& x : sofsOf(s.a)) {
      Time first, last;
      int events = 0;
      for (const SOFEvent& e : x.events) {
        // Counted before the check for a time, so three events of which one has no time give 3,
        // while first and last come from the other two.
        ++events;
        if (e.when.isZero()) continue;
        // Earliest and latest are found by comparison, so the order of the events does not matter.
        // Both stay zero when no event has a time.
        if (first.isZero() || e.when < first) first = e.when;
        if (last.isZero() || e.when > last) last = e.when;
      }
      list.push_back(Json{{"id", x.id},
                          {"portCall", x.portCall},
                          {"port", x.port},
                          {"events", events},
                          {"first", first},
                          {"last", last},
                          {"tz", x.tz}});
    }
    jsonOut(res, list);
  });

  apiRoute("/api/sof/export", [&s](Req req, Res res) {
    SOF x;
    Profile p;
    {
      std::lock_guard lock(s.a.mu);
      const SOF* held = sofByID(s.a, qText(req, "id"));
      if (!held) return textError(res, 404, "not found");
      // Statement and profile are copied so that the document can be built without holding the
      // mutex.
      x = *held;
      p = s.a.profile;
    }
    const std::string name = exportName(p, x);
    if (qText(req, "format") == "docx") {
      // The Word export can fail and then answers with its error. It is sent as an attachment in
      // any case, whereas the PDF opens in place unless download=1 is given.
      auto doc = SOFDOCX(p, x);
      if (!doc) return errOut(res, doc.error());
      res.set_content(std::move(*doc),
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
      return attachmentHeader(res, name + ".docx");
    }
    res.set_content(SOFPDF(p, x), "application/pdf");
    if (qText(req, "download") == "1") return attachmentHeader(res, name + ".pdf");
    inlineHeader(res, name + ".pdf");
  });
}

}  // namespace brinmar
