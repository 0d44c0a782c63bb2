/*
 * Serves the update panel over HTTP: a handler calls one step of the updater and, except for
 * install, answers success with the same state object. That object joins a snapshot of the updater
 * with the tariff and link speed, copied from the profile under the app's lock. Install has an
 * order of its own: a release must be known, the program is swapped, the restart is asked for, the
 * reply is written, and the exit is arranged last.
 */
#include "update/server_update.h"

#include <cmath>
#include <thread>

#include "core/routes.h"
#include "core/settings.h"
#include "core/state.h"
#include "module/module.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/process.h"
#include "update/update.h"

namespace brinmar {
namespace {

// The defaults serve the call without an App: tariff and speed of 0 make both cost and seconds 0.
struct Link {
  double tariffPerMB = 0;
  std::string currency = "USD";
  int linkKbps = 0;
};

Json stateWith(const Link& l) {
  const UpdSnap u = updSnapshot();
  Json j = Json::object();
  j["current"] = std::string(appVersion);
  j["phase"] = u.phase.empty() ? "idle" : u.phase;
  j["done"] = u.done;
  j["total"] = u.total;
  j["checked"] = u.checked;
  j["err"] = u.err;
  j["auto"] = updEnabled();
  j["store"] = updStoreInstall();
  j["unset"] = updateURL().empty();  // no address in this build: nothing to check
  // A release kept from an earlier check stops being offered once the running version has caught
  // up with it.
  if (u.latest && newerThanCurrent(u.latest->version)) {
    const Manifest& m = *u.latest;
    const auto p = updPatchFor(m);
    // What the download would fetch: the patch if one fits the running program, else the full
    // file. The patch flag below is derived by comparing the two sizes.
    const int64_t size = p ? p->size : m.size;
    Json o = Json::object();
    o["version"] = m.version;
    o["date"] = m.date;
    o["size"] = size;
    o["full"] = m.size;
    o["patch"] = size != m.size;
    o["notesRu"] = m.notesRu;
    o["notesEn"] = m.notesEn;
    // Rounded to hundredths: 52428800 bytes are 50 MB here, so a tariff of 7.5 gives 375.
    o["cost"] = std::round(l.tariffPerMB * double(size) / 1048576.0 * 100) / 100;
    o["currency"] = l.currency;
    // A kilobit is 1000 bits: 52428800 bytes at 128 kbps take 3276.8, sent as 3277. An unknown
    // speed gives 0 instead of a division by zero.
    o["seconds"] = l.linkKbps > 0 ? std::round(8.0 * double(size) / (1000.0 * l.linkKbps)) : 0.0;
    j["update"] = std::move(o);
  }
  return j;
}

// The raw request body, pushed to the sink as it arrives.
UpdBody requestBody(const httplib::Request& req) {
  // The returned function holds the request by reference, so it must be used before the handler
  // returns.
  return [&req](const std::function<bool(const char*, size_t)>& sink) {
    if (const httplib::ContentReader* body = postBody())
      return (*body)([&](const char* d, size_t n) { return sink(d, n); });
    // Without a streaming reader the buffered body goes to the sink in one piece; an empty one
    // succeeds without calling it.
    return req.body.empty() || sink(req.body.data(), req.body.size());
  };
}

}  // namespace

Json updState() { return stateWith(Link{}); }

Json updState(App& app) {
  Link l;
  {
    std::lock_guard lock(app.mu);
    l = Link{app.profile.tariffPerMB, app.profile.currency, app.profile.linkKbps};
  }
  return stateWith(l);
}

void updateRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/update",
           [&s](const httplib::Request&, httplib::Response& res) { jsonOut(res, updState(s.a)); });
  apiRoute("/api/update/check", [&s](const httplib::Request&, httplib::Response& res) {
    if (auto st = updCheck(); !st) return errOut(res, st.error());
    jsonOut(res, updState(s.a));
  });
  apiRoute("/api/update/download", [&s](const httplib::Request&, httplib::Response& res) {
    if (auto st = updDownload(); !st) return errOut(res, st.error());
    jsonOut(res, updState(s.a));
  });
  apiRoute("/api/update/cancel", [&s](const httplib::Request&, httplib::Response& res) {
    updCancelDownload();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the task settles
    jsonOut(res, updState(s.a));
  });
  streamBody("/api/update/file");
  apiRoute("/api/update/file", [&s](const httplib::Request& req, httplib::Response& res) {
    if (auto m = updFromFile(requestBody(req)); !m) return errOut(res, m.error());
    jsonOut(res, updState(s.a));
  });
  apiRoute("/api/update/install", [&s](const httplib::Request&, httplib::Response& res) {
    // Taken before the swap, so the reply and the exit step name the same version.
    const UpdSnap snap = updSnapshot();
    if (!snap.latest) return errOut(res, BErr{.code = "upd_notready"});
    auto exe = updSwap();
    if (!exe) return errOut(res, exe.error());
    if (auto st = updRestart(*exe, s.port, s.launchKey); !st) {
      logf("update restart: {}", st.error().text());
      return errOut(res, BErr{.code = "upd_restart", .detail = st.error().detail});
    }
    Json j = Json::object();
    j["ok"] = true;
    j["version"] = snap.latest->version;
    jsonOut(res, j);
    // The callback owns a reference of its own, so the module is still alive when Close runs.
    std::shared_ptr<docs::Module> docs = s.docs;
    updExitAfterInstall(snap.latest->version, docs
                                                  ? std::function<void()>([docs] { docs->Close(); })
                                                  : std::function<void()>());
  });
}

}  // namespace brinmar
