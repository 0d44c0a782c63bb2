// The navigation overview (/api/nav/overview, the fuel log and passages beside the position and
// route), then the fuel-log and passage routes under /api/fuel/, both right after navRoutes.

#include <mutex>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/state.h"
#include "engine/fuellog.h"
#include "engine/passages.h"
#include "engine/server_engine.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/listwindow.h"
#include "platform/mime.h"

namespace brinmar {

// Gathers the parts of the reply under one hold of the lock, so position, route, passages and fuel
// figures belong to the same moment. The handler keeps s by reference, so the RouteCtx must
// outlive the registered route.
void navOverviewRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/nav/overview", [&s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.a.mu);
    navData* n = navd(s.a);
    const FuelDay* last = nullptr;
    // The latest day is found by its time, so the log need not be sorted. On equal times the first
    // one met stays, and an empty log leaves last null, which the reply sends as null.
    for (const FuelDay& d : fuelOf(s.a).days)
      if (!last || d.when > last->when) last = &d;
    Json j = jobject(7);
    j["gps"] = n->gps->Status();
    j["route"] = routeView(s.a);
    j["passages"] = passages(s.a);
    j["fuelLast"] = last ? Json(*last) : Json(nullptr);
    j["fuelToday"] = noonROBToday(s.a, formatDate(now().in(s.a.profile.tz)));
    j["cf"] = fuelCf();
    j["euTarget"] = kEUTarget;
    jsonOut(res, j);
  });
}

void fuelRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/fuel/days", [&s](const httplib::Request& req, httplib::Response& res) {
    // The window is read before the lock is taken, so a bad one is refused without waiting. It
    // goes to the view and to the reply of a POST alike.
    auto w = readWindow(req);
    if (!w) return errOut(res, w.error());
    std::lock_guard lock(s.a.mu);
    if (req.method != "POST") {
      auto view = fuelDaysView(s.a, *w);
      if (!view) return errOut(res, view.error());
      return jsonOut(res, *view);
    }
    FuelDaysPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    auto r = postFuelDays(s.a, std::move(in), *w);
    if (!r) return errOut(res, r.error());
    jsonOut(res, *r);
  });

  apiRoute("/api/fuel/passages", [&s](const httplib::Request& req, httplib::Response& res) {
    struct {
      std::string key, scope;
    } in;
    // A request that is not a POST goes on with key and scope empty. In a POST a missing or
    // non-string member also stays empty, while an unreadable body is refused.
    if (req.method == "POST") {
      Json body;
      if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
      if (const Json* k = jfind(body, "key"); k && k->is_string()) in.key = *k;
      if (const Json* v = jfind(body, "scope"); v && v->is_string()) in.scope = *v;
    }
    std::lock_guard lock(s.a.mu);
    if (auto st = setPassageScope(s.a, in.key, in.scope); !st) return errOut(res, st.error());
    jsonOut(res, passagesView(s.a));
  });

  // The file is built under the lock and written to the reply after it is released.
  const auto download = [&s](httplib::Response& res, bool xlsx) {
    std::string body, name;
    {
      std::lock_guard lock(s.a.mu);
      const std::vector<Passage> ps = passages(s.a);
      if (xlsx) {
        // The days are read under the same lock as ps, so both parts of the workbook describe the
        // same log.
        auto days = fuelAllDays(s.a);
        if (!days) return errOut(res, days.error());
        body = passagesXLSX(ps, *days);
      } else {
        body = passagesCSV(ps);
      }
      name = "Passages-" + safeName(s.a.profile.vessel) + "-" + formatDate(now()) +
             (xlsx ? ".xlsx" : ".csv");
    }
    res.set_content(std::move(body), xlsx ? mimeByExt(".xlsx") : "text/csv; charset=utf-8");
    attachmentHeader(res, name);
  };
  // Each handler keeps its own copy of download, since the local one is gone once fuelRoutes
  // returns; the copy still refers to s.
  apiRoute("/api/fuel/passages.csv",
           [download](const httplib::Request&, httplib::Response& res) { download(res, false); });
  apiRoute("/api/fuel/passages.xlsx",
           [download](const httplib::Request&, httplib::Response& res) { download(res, true); });
}

}  // namespace brinmar
