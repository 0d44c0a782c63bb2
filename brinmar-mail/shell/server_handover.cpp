// The handover page, the global search and the two routes of the sample mailbox.

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "bridge/sample_bridge.h"
#include "bridge/scan.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/reset.h"
#include "core/sample_mode.h"
#include "core/state.h"
#include "core/store.h"
#include "core/tables.h"
#include "core/timesaved.h"
#include "desk/handover.h"
#include "desk/search.h"
#include "folders/folder_demo.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {
namespace {

using std::chrono::minutes;

// The mail cache as fresh as the handover and the search want it.
void freshCache(App& a) { scanWait(a, minutes(30), minutes(10), false); }

// Writes a new file readable by all (0644); never replaces one.
Status writeShared(const std::string& path, std::string_view bytes) {
  if (path.empty()) return fail("write_fail", "no free file name");
  if (const int err = writeNew(path, bytes))
    return fail("write_fail", path + ": " + std::strerror(err));
  (void)::chmod(path.c_str(), 0644);  // the umask may have narrowed it
  return {};
}

struct MockSet {
  std::optional<std::string> guard, fail, mode;
  bool reset = false, seed = false, fresh = false;
};
BRINMAR_JSON(MockSet, guard, fail, mode, reset, seed, fresh)

}  // namespace

void handoverRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/handover", [&s](const httplib::Request& req, httplib::Response& res) {
    freshCache(s.a);
    const std::string lang = req.has_param("lang") ? req.get_param_value("lang") : "";
    const bool save = qOn(req, "save");
    std::string html, name;
    Json saved;
    {
      std::lock_guard lock(s.a.mu);
      html = handoverHTML(s.a, lang);
      name = "Handover-" + safeName(s.a.profile.vessel) + "-" + formatDate(now()) + ".html";
      if (save) {
        const std::string path = uniquePath(outSub("Handover"), name);
        if (auto st = writeShared(path, html); !st) return errOut(res, st.error());
        addStat(s.a, "handover", 0, actionMinutes().at("handover"));
        saved = Json{{"path", path}};
      }
    }
    if (save) return jsonOut(res, saved);
    if (qOn(req, "download")) attachmentHeader(res, name);
    res.headers.erase("Content-Type");
    res.set_content(std::move(html), "text/html; charset=utf-8");
  });

  apiRoute("/api/search", [&s](const httplib::Request& req, httplib::Response& res) {
    freshCache(s.a);
    const std::string q = qText(req, "q");
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      reply = search(s.a, q);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/mock/records", [](const httplib::Request&, httplib::Response& res) {
    if (!mockMode()) return errOut(res, BErr{.code = "forbidden"});
    jsonOut(res, mockInstance()->Records());
  });

  apiRoute("/api/mock/set", [&s](const httplib::Request& req, httplib::Response& res) {
    if (!mockMode()) return errOut(res, BErr{.code = "forbidden"});
    MockSet m;
    (void)readJSON(req, m);  // an unreadable body sets the defaults
    const std::shared_ptr<mockBridge> mb = mockInstance();
    mb->setState(m.mode, m.guard.value_or(""), m.fail.value_or(""));
    if (m.reset) mb->Reset();
    // The folder-state lock comes before mu. Each failed save is logged and the reset and the
    // seeding go on; the first is answered.
    Status saved;
    const auto keep = [&saved](Status st) {
      if (saved && !st) saved = std::move(st);
    };
    if (m.fresh) keep(folderResetAndSave());
    {
      std::lock_guard lock(s.a.mu);
      if (m.fresh) keep(resetAll(s.a));
      if (m.seed) keep(seedDemo(s.a));
      // Emptied so the next state read scans again; a scan under way keeps its marks.
      MailCache empty;
      empty.scanning = mailOf(s.a).cache.scanning;
      empty.scanStart = mailOf(s.a).cache.scanStart;
      empty.gen = mailOf(s.a).cache.gen;
      mailOf(s.a).cache = std::move(empty);
      mailOf(s.a).mailChanged();
    }
    // The folder-state lock comes before mu: the demo folder is registered after it.
    if (m.seed) registerDemoFolder(now());
    if (!saved) return errOut(res, saved.error());
    jsonOut(res, Json{{"ok", true}});
  });
}

}  // namespace brinmar
