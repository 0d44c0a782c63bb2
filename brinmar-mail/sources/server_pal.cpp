// The PAL4 routes under /api/pms and the after-read copy into the registers. No log line or
// reply of /api/pms holds its body: the sign-in carries the password.

#include <mutex>

#include "core/clock.h"
#include "core/routes.h"
#include "platform/http.h"
#include "platform/log.h"
#include "sources/pal.h"
#include "sources/pal_fill.h"
#include "sources/server_sources.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

// The JSON object of a POST body; other methods, an empty body and null give an empty one.
Status bodyObject(Req req, Json& out) {
  // Resetting the result first means a failed read or a refused type leaves the caller with an
  // empty object.
  out = Json::object();
  if (req.method != "POST") return {};
  Json j = Json::object();
  if (auto st = readJSON(req, j); !st) return st;
  // The error names the JSON type, not the value, so the reply repeats nothing of the body.
  if (!j.is_object())
    return fail("bad_request", std::string("object expected, not ") + j.type_name());
  out = std::move(j);
  return {};
}

// A missing field and one of another type both read as empty: {"user":5} signs in with an empty
// user name.
std::string textOf(const Json& j, const char* name) {
  auto it = j.find(name);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Needs a real JSON true; the number 1 and the text "true" count as false.
bool isTrue(const Json& j, const char* name) {
  auto it = j.find(name);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// Copies everything read into the registers and records it for the status.
void copyNow(App& a, palSvc& pal, const PALData& d) { pal.setCopied(palCopyAll(a, d), now()); }

// One action of the POST, the first present of system, login, sync, logout, auto, copy.
Status palAction(App& a, palSvc& pal, const Json& in) {
  // The order of these tests is the precedence: {"system":"pal4","sync":true} sets the system and
  // never reaches the sync. A null system counts as absent, while another non-string is refused.
  if (auto it = in.find("system"); it != in.end() && !it->is_null()) {
    if (!it->is_string()) return fail("bad_request", "system");
    return pal.SetSystem(it->get<std::string>());
  }
  // The failure is stored in the service as well as returned, so a later status request still
  // shows it. A sign-in that works goes straight on to a first read, and that read's outcome
  // becomes the answer.
  if (auto it = in.find("login"); it != in.end() && it->is_object()) {
    const Json& l = *it;
    if (auto st =
            pal.Login(textOf(l, "base"), textOf(l, "user"), textOf(l, "pass"), textOf(l, "mode"));
        !st) {
      pal.setErr(st.error());
      return st;
    }
    return pal.Sync().st;
  }
  // For sync and logout a false value is no action and the search goes on; for auto and copy
  // below, false is an order to switch off.
  if (isTrue(in, "sync")) return pal.Sync().st;
  if (isTrue(in, "logout")) {
    pal.Logout();
    return {};
  }
  if (auto it = in.find("auto"); it != in.end() && it->is_boolean()) {
    pal.SetAuto(it->get<bool>());
    return {};
  }
  // Switching on also copies what was read last, without a new read. If there is no data yet, just
  // the switch changes.
  if (auto it = in.find("copy"); it != in.end() && it->is_boolean()) {
    const bool on = it->get<bool>();
    pal.SetCopy(on);
    if (on)
      if (std::optional<PALData> d = pal.Data()) copyNow(a, pal, *d);
  }
  return {};
}

// The data read last, or an empty record with empty lists and the zero time.
Json dataOut(const std::optional<PALData>& d) {
  if (d) return Json(*d);
  Json j = Json(PALData{});
  // The five lists are set outright, so a client can loop over them before the first read.
  for (const char* k : {"jobs", "defects", "counters", "crew", "certs"}) j[k] = Json::array();
  return j;
}

}  // namespace

// Takes the service from palGet once and keeps references to it and to the App in the hook and the
// handlers, so both must outlive them.
void palRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  palSvc& pal = palGet();
  App& a = s.a;
  pal.onSync = [&a, &pal](const PALData& d) {
    if (pal.noCopy()) return;
    copyNow(a, pal, d);
  };

  apiRoute("/api/pms", [&a, &pal](Req req, Res res) {
    // Other methods skip the action, so a GET returns the plain status. A POST answers with the
    // status as it stands after its action.
    if (req.method == "POST") {
      Json in;
      if (auto st = bodyObject(req, in); !st) return errOut(res, st.error());
      if (auto st = palAction(a, pal, in); !st) return errOut(res, st.error());
    }
    jsonOut(res, pal.status());
  });

  apiRoute("/api/pms/roles", [&pal](Req req, Res res) {
    auto roles = pal.Roles(qText(req, "base"));
    if (!roles) return errOut(res, roles.error());
    Json list = Json::array();
    // A role goes out as a two-item array, value first and label second.
    for (const auto& [value, label] : *roles) list.push_back(Json::array({value, label}));
    jsonOut(res, Json{{"roles", std::move(list)}});
  });

  apiRoute("/api/pms/data", [&pal](Req, Res res) {
    Json out = Json::object();
    out["data"] = dataOut(pal.Data());
    out["status"] = pal.status();
    jsonOut(res, out);
  });

  apiRoute("/api/pms/apply", [&a, &pal](Req req, Res res) {
    Json in;
    if (auto st = bodyObject(req, in); !st) return errOut(res, st.error());
    const std::string kind = textOf(in, "kind");
    // Works on its own copy of the data. This check precedes the one on the kind, so before the
    // first read even an unknown kind gives pal_nodata.
    const std::optional<PALData> d = pal.Data();
    if (!d) return errOut(res, BErr{"pal_nodata"});
    Result<PALApplied> got;
    {
      // The apply functions change the registers in App, so a.mu is held for them and released
      // before the log line and the reply.
      std::lock_guard lock(a.mu);
      if (kind == "crew")
        got = applyPALCrew(a, d->crew, isTrue(in, "drop"));
      else if (kind == "certs")
        got = applyPALCerts(a, d->certs);
      else if (kind == "counters")
        got = applyPALCounters(a, d->counters);
      else if (kind == "rest")
        got = applyPALRest(a, d->rest);
      else
        return errOut(res, BErr{"bad_request", "kind"});
    }
    if (!got) return errOut(res, got.error());
    const PALApplied& r = *got;
    // Logs counts and the kind, which has matched one of four fixed words by now, so no text of
    // the request gets through.
    logf("pal: copied {}: +{} ~{} ={} -{} skipped {}", kind, r.added, r.updated, r.same, r.removed,
         r.skipped.size());
    jsonOut(res, r);
  });
}

void palFillRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/pms/fill", [&s](Req req, Res res) {
    Json in;
    if (auto st = bodyObject(req, in); !st) return errOut(res, st.error());
    auto r = palFill(s, textOf(in, "step"));
    if (!r) return errOut(res, r.error());
    jsonOut(res, *r);
  });
}

}  // namespace brinmar
