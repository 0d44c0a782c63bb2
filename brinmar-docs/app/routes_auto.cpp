// The automatic mode's routes: its summary, its settings, a pass, dismissing a card and the
// reply to a card's mail.

#include <optional>
#include <thread>

#include "app/missing.h"
#include "app/ocr.h"
#include "app/seams.h"
#include "app/server.h"
#include "module/auto.h"
#include "module/autocards.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;

struct SettingsReq {
  std::optional<bool> on;
  std::string window;
};
BRINMAR_JSON(SettingsReq, on, window)

struct RunReq {
  std::optional<bool> force;  // absent: forced
};
BRINMAR_JSON(RunReq, force)

struct MailReq {
  std::string mail;
  bool confirm = false;  // the officer confirmed an unknown sender's recipients
};
BRINMAR_JSON(MailReq, mail, confirm)

void detached(std::function<void()> task) { std::thread(std::move(task)).detach(); }

AutoSpawn& spawner() {
  static AutoSpawn fn = detached;
  return fn;
}

void summary(server& s, httplib::Response& res) {
  Json out = Json::object();
  {
    std::lock_guard lock(s.a.mu);
    out["auto"] = autoInfo(s.a);
    out["missing"] = missingSummary(s.a);
    out["ocr"] = ocrQueueCount(s.a);
  }
  jsonOut(res, out);
}

void settings(server& s, const httplib::Request& req, httplib::Response& res) {
  if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
  SettingsReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  bool wasOn = false, isOn = false;
  AutoInfo info;
  {
    std::lock_guard lock(s.a.mu);
    wasOn = autoSt(s.a).on;
    isOn = in.on.value_or(wasOn);
    if (auto st = setAuto(s.a, isOn, in.window); !st) return errOut(res, st.error());
    info = autoInfo(s.a);
  }
  if (!wasOn && isOn) {
    App* a = &s.a;
    spawner()([a] { (void)autoRun(*a, true); });
  }
  jsonOut(res, info);
}

void run(server& s, const httplib::Request& req, httplib::Response& res) {
  RunReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  const AutoResult r = autoRun(s.a, in.force.value_or(true));
  if (r.unsaved) return errOut(res, BErr{.code = "write_fail", .detail = "auto.json"});
  Json out = Json::object();
  out["result"] = r;
  {
    std::lock_guard lock(s.a.mu);
    out["auto"] = autoInfo(s.a);
  }
  jsonOut(res, out);
}

void dismiss(server& s, const httplib::Request& req, httplib::Response& res) {
  MailReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  Json out;
  {
    std::lock_guard lock(s.a.mu);
    if (!autoDismiss(s.a, in.mail)) return errOut(res, BErr{"item_gone"});
    out = autoInfo(s.a);
  }
  jsonOut(res, out);
}

void reply(server& s, const httplib::Request& req, httplib::Response& res) {
  MailReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  auto r = autoReplyOpt(s.a, in.mail, ReplyOpts{.strict = false, .confirm = in.confirm});
  if (!r) return errOut(res, r.error());
  jsonOut(res, *r);
}

}  // namespace

void setAutoSpawnForTest(AutoSpawn fn) { spawner() = fn ? std::move(fn) : AutoSpawn(detached); }

void autoRoutes(server& s) {
  s.api("/api/auto", [&s](const httplib::Request&, httplib::Response& res) { summary(s, res); });
  s.api("/api/auto/settings",
        [&s](const httplib::Request& req, httplib::Response& res) { settings(s, req, res); });
  s.api("/api/auto/run",
        [&s](const httplib::Request& req, httplib::Response& res) { run(s, req, res); });
  s.api("/api/auto/dismiss",
        [&s](const httplib::Request& req, httplib::Response& res) { dismiss(s, req, res); });
  s.api("/api/auto/reply",
        [&s](const httplib::Request& req, httplib::Response& res) { reply(s, req, res); });
}

}  // namespace brinmar::docs
