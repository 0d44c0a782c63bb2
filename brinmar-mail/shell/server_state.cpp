#include <chrono>

#include "core/clock.h"
#include "core/demo.h"
#include "core/portcalls.h"
#include "core/precheck.h"
#include "core/prefs.h"
#include "core/scan.h"
#include "core/store.h"
#include "core/tables.h"
#include "core/tasks.h"
#include "core/templates.h"
#include "crew/crew.h"
#include "engine/engine.h"
#include "mailwork/mailwork.h"
#include "reports/report.h"
#include "safety/safety.h"
#include "shell/docs_mount.h"
#include "shell/options.h"
#include "shell/server.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

using std::chrono::duration_cast;

// The mail cache's outcome as the replies carry it. The caller holds a.mu.
Json scanInfo(const MailCache& c) {
  Json j = Json::object();
  j["at"] = c.at;
  j["scanning"] = c.scanning;
  j["scanned"] = c.scanned;
  j["err"] = c.err ? Json(*c.err) : Json(nullptr);
  return j;
}

Json listOf(const auto& items) {
  Json j = Json::array();
  for (const auto& x : items) j.push_back(x);
  return j;
}

struct LangBody {
  std::string lang;
};
BRINMAR_JSON(LangBody, lang)

struct ClockBody {
  std::string now;
  bool seed = false;
};
BRINMAR_JSON(ClockBody, now, seed)

// The Today screen's data. The caller holds a.mu.
Json todayReply(server& s, const MailStatus& status) {
  App& a = s.a;
  const Time t = now();
  const std::vector<Task> tasks = taskList(a);
  Json open = Json::array();
  for (const Task& k : tasks) {
    if (open.size() == 5) break;
    if (k.state == "open") open.push_back(k);
  }
  const PortCall* call = currentPort(a);
  int expired = 0, d30 = 0, d90 = 0;
  for (const Cert& c : a.certs) {
    const auto d = daysLeft(c, t);
    if (!d) continue;
    if (*d < 0) {
      expired++;
    } else if (*d <= 30) {
      d30++;
    } else if (*d <= 90) {
      d90++;
    }
  }
  Json reports = Json::array();
  for (size_t i = 0; i < a.reports.size() && i < 5; i++) {
    Json r = a.reports[i];
    r["fields"] = nullptr;
    r["text"] = "";
    r.erase("html");
    reports.push_back(std::move(r));
  }
  Json srcDue = srcDueItems(a, 7);
  if (srcDue.is_null()) srcDue = Json::array();

  Json j = Json::object();
  j["digest"] = digest(a, tasks);
  j["tasks"] = std::move(open);
  j["reminders"] = listOf(reminders(a, tasks));
  j["savings"] = savings(a);
  j["portCall"] = call ? Json(*call) : Json(nullptr);
  j["plan"] = call ? listOf(noticePlan(a, call)) : Json(nullptr);
  j["reports"] = std::move(reports);
  j["certs"] = {{"expired", expired}, {"d30", d30}, {"d90", d90}};
  j["crewWarn"] = crewWarnings(a).size();
  j["srcDue"] = std::move(srcDue);
  j["status"] = status;
  j["safety"] = safetySummary(a);
  j["scan"] = scanInfo(a.cache);
  j["setupDone"] = a.profile.setupDone;
  j["now"] = t;
  j["eng"] = engToday(a);
  j["profileGen"] = a.profileGen;
  return j;
}

// The whole state the browser loads. The caller holds a.mu.
Json stateReply(server& s, const MailStatus& status, const Json& docs) {
  App& a = s.a;
  Json j = Json::object();
  j["profile"] = a.profile;
  j["version"] = appVersion;
  j["mock"] = mockMode();
  j["demo"] = s.demo;
  j["frozen"] = clockIsFrozen();
  j["now"] = now();
  j["dataDir"] = dataDir();
  j["outDir"] = outDir();
  j["status"] = status;
  j["tokens"] = tokens(a);
  j["links"] = linkPresets();
  j["scan"] = scanInfo(a.cache);
  j["defaultSubjects"] = defaultSubjects();
  j["reportMinutes"] = reportMinutes();
  j["actionMinutes"] = actionMinutes();
  j["docs"] = docs;
  j["hub"] = "Brinmar";
  j["ui"] = uiPublic(uiGet());
  return j;
}

}  // namespace

void stateRoutes(server& s, const ApiRoute& apiRoute) {
  apiRoute("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain; charset=utf-8");
  });

  apiRoute("/api/ui/lang", [](const httplib::Request& req, httplib::Response& res) {
    LangBody b;
    (void)readJSON(req, b);  // no body or a bad one only reads
    if (b.lang == "ru" || b.lang == "en") setUILang(b.lang);
    jsonOut(res, Json{{"lang", curUILang()}});
  });

  apiRoute("/api/docs",
           [&s](const httplib::Request&, httplib::Response& res) { jsonOut(res, docsInfo(s)); });

  apiRoute("/api/state", [&s](const httplib::Request&, httplib::Response& res) {
    const MailStatus status = s.a.getBridge()->Status(false);
    const Json docs = docsInfo(s);
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      reply = stateReply(s, status, docs);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/clock", [&s](const httplib::Request& req, httplib::Response& res) {
    if (!mockMode()) return errOut(res, BErr{.code = "forbidden", .detail = "mock only"});
    ClockBody b;
    (void)readJSON(req, b);  // a bad body counts as none: the clock is unfrozen
    if (!b.now.empty()) {
      auto t = parseClock(b.now);
      if (!t) return errOut(res, t.error());
      setClock(*t);
    } else {
      setClock(Time{});
    }
    {
      std::lock_guard lock(s.a.mu);
      if (b.seed && !s.a.profile.vessel.empty()) seedDemo(s.a);
      s.a.cache = MailCache{};
    }
    jsonOut(res, Json{{"now", now()}});
  });

  apiRoute("/api/status", [&s](const httplib::Request& req, httplib::Response& res) {
    jsonOut(res, s.a.getBridge()->Status(qOn(req, "refresh")));
  });

  apiRoute("/api/scan", [&s](const httplib::Request&, httplib::Response& res) {
    const Status st = scan(s.a);
    Json reply = Json::object();
    {
      std::lock_guard lock(s.a.mu);
      reply["err"] = st ? Json(nullptr) : Json(st.error());
      reply["at"] = s.a.cache.at;
      reply["inbox"] = s.a.cache.inbox.size();
      reply["sent"] = s.a.cache.sent.size();
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/today", [&s](const httplib::Request& req, httplib::Response& res) {
    if (qOn(req, "scan"))
      scanWait(s.a, duration_cast<Micros>(std::chrono::minutes(10)),
               duration_cast<Micros>(std::chrono::milliseconds(2500)), false);
    const MailStatus status = s.a.getBridge()->Status(false);
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      reply = todayReply(s, status);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/tasks", [&s](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "POST") {
      TaskAction r;
      if (auto st = readJSON(req, r); !st || r.key.empty())
        return errOut(res, BErr{.code = "bad_request"});
      std::lock_guard lock(s.a.mu);
      if (auto st = setTaskState(s.a, r); !st) return errOut(res, st.error());
    }
    const bool refresh = qOn(req, "refresh");
    scanWait(s.a, refresh ? Micros(0) : duration_cast<Micros>(std::chrono::minutes(10)),
             duration_cast<Micros>(std::chrono::seconds(4)), refresh);
    Json reply = Json::object();
    {
      std::lock_guard lock(s.a.mu);
      const std::vector<Task> tasks = taskList(s.a);
      bool limited = false;
      for (const MailItem& m : s.a.cache.inbox) limited = limited || m.noBody;
      reply["tasks"] = listOf(tasks);
      reply["digest"] = digest(s.a, tasks);
      reply["at"] = s.a.cache.at;
      reply["err"] = s.a.cache.err ? Json(*s.a.cache.err) : Json(nullptr);
      reply["guard"] = limited ? "limited" : "";
      reply["scanning"] = s.a.cache.scanning;
      reply["files"] = s.a.files.size();
      reply["days"] = s.a.profile.scanDays;
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
