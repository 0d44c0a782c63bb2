#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/portcalls.h"
#include "core/precheck.h"
#include "core/prefs.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/tables.h"
#include "core/templates.h"
#include "crew/crew.h"
#include "desk/today.h"
#include "engine/engine.h"
#include "folders/folder_demo.h"
#include "mailwork/mailwork.h"
#include "mailwork/tasklist.h"
#include "platform/flight.h"
#include "reports/report.h"
#include "safety/safety.h"
#include "shell/docs_mount.h"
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

// An empty object with room for `keys` members: a growing object copies every member it holds.
Json objectOf(size_t keys) {
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(keys);
  return j;
}

Json listOf(const auto& items) {
  Json j = Json::array();
  for (const auto& x : items) j.push_back(x);
  return j;
}

// The tasks reply and its newline: {"tasks":[…]} and then the members of the object `tail`
// (the text of the reply's other members), the rows' kept texts written as they are (as jsonText
// of the whole would write them).
std::string tasksText(const TaskRows& tasks, std::string_view tail) {
  size_t size = tail.size() + 16;
  for (const auto& row : tasks) size += row->text.size() + 1;
  std::string out;
  out.reserve(size);
  out += R"({"tasks":[)";
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (i) out += ',';
    out += tasks[i]->text;
  }
  out += ']';
  if (tail.size() > 2) {
    out += ',';
    out.append(tail, 1);
  } else {
    out += '}';
  }
  out += '\n';
  return out;
}

// jsonOutText's reply of a kept text (`text` ends in its newline), sent from the kept bytes
// themselves: a large reply served again is not copied.
void jsonOutKept(httplib::Response& res, std::shared_ptr<const std::string> text) {
  res.status = 200;
  putHeader(res, "Cache-Control", "no-store");
  res.headers.erase("Content-Type");
  res.body.clear();
  const size_t size = text->size();
  res.set_content_provider(size, "application/json; charset=utf-8",
                           [text = std::move(text)](size_t off, size_t n, httplib::DataSink& sink) {
                             return sink.write(text->data() + off, n);
                           });
}

// The last tasks reply and what it was written of. Rows are never changed once made, so the
// same list of rows (the kept list itself) and the same other members give the same text.
struct KeptTasks {
  std::mutex mu;  // a leaf
  std::shared_ptr<const TaskRows> rows;
  std::string tail;
  std::shared_ptr<const std::string> text;
};

struct LangBody {
  std::string lang;
};
BRINMAR_JSON(LangBody, lang)

struct ClockBody {
  std::string now;
  bool seed = false;
};
BRINMAR_JSON(ClockBody, now, seed)

// The Today screen's data as taken under a.mu (todayParts); todayJson writes it after.
struct TodayParts {
  Time t;
  std::vector<Task> open;  // the first five open tasks
  std::optional<PortCall> call;
  int expired = 0, d30 = 0, d90 = 0;
  std::vector<Report> reports;  // heads only: no fields, text or mail body
  Json srcDue;
  Digest digest;
  std::vector<Reminder> reminders;
  Savings savings;
  std::vector<NoticeSlot> plan;
  size_t crewWarn = 0;
  Json safety, scan, eng;
  bool setupDone = false;
  int64_t profileGen = 0;
};

// The caller holds a.mu.
TodayParts todayParts(RouteCtx& s) {
  App& a = s.a;
  TodayParts p;
  p.t = now();
  const std::shared_ptr<const TaskRows> kept = keptTaskRows(a);
  const TaskRows& tasks = *kept;
  for (const auto& row : tasks) {
    if (p.open.size() == 5) break;
    if (row->task.state == "open") p.open.push_back(row->task);
  }
  const PortCall* call = currentPort(a);
  if (call) p.call = *call;
  for (const Cert& c : crewOf(a).certs) {
    const auto d = daysLeft(c, p.t);
    if (!d) continue;
    if (*d < 0) {
      p.expired++;
    } else if (*d <= 30) {
      p.d30++;
    } else if (*d <= 90) {
      p.d90++;
    }
  }
  for (size_t i = 0; i < reportsOf(a).reports.size() && i < 5; i++) {
    const Report& r = reportsOf(a).reports[i];
    p.reports.push_back(Report{.id = r.id,
                               .type = r.type,
                               .created = r.created,
                               .when = r.when,
                               .subject = r.subject,
                               .to = r.to,
                               .cc = r.cc,
                               .status = r.status,
                               .eta = r.eta,
                               .port = r.port});
  }
  p.srcDue = srcDueItems(a, 7);
  p.digest = digest(a, tasks);
  const safetySum sum = safetySummary(a);  // once: the card and the reminders
  p.reminders = reminders(a, tasks, &sum);
  p.savings = savings(a);
  if (call) p.plan = noticePlan(a, call);
  p.crewWarn = crewWarnings(a).size();
  p.safety = sum;
  p.scan = scanInfo(mailOf(a).cache);
  p.setupDone = a.profile.setupDone;
  p.eng = engToday(a);
  p.profileGen = a.profileGen;
  return p;
}

Json todayJson(TodayParts& p, const MailStatus& status) {
  Json open = Json::array();
  for (const Task& k : p.open) open.push_back(k);
  Json reports = Json::array();
  for (const Report& r : p.reports) {
    Json head = r;
    head["fields"] = nullptr;
    head.erase("html");
    reports.push_back(std::move(head));
  }
  if (p.srcDue.is_null()) p.srcDue = Json::array();

  Json j = objectOf(17);
  j["digest"] = p.digest;
  j["tasks"] = std::move(open);
  j["reminders"] = listOf(p.reminders);
  j["savings"] = p.savings;
  j["portCall"] = p.call ? Json(*p.call) : Json(nullptr);
  j["plan"] = p.call ? listOf(p.plan) : Json(nullptr);
  j["reports"] = std::move(reports);
  j["certs"] = {{"expired", p.expired}, {"d30", p.d30}, {"d90", p.d90}};
  j["crewWarn"] = p.crewWarn;
  j["srcDue"] = std::move(p.srcDue);
  j["status"] = status;
  j["safety"] = std::move(p.safety);
  j["scan"] = std::move(p.scan);
  j["setupDone"] = p.setupDone;
  j["now"] = p.t;
  j["eng"] = std::move(p.eng);
  j["profileGen"] = p.profileGen;
  return j;
}

// What the state reply takes under a.mu; the rest needs no lock.
struct StateParts {
  Profile profile;
  std::map<std::string, std::string> tokens;
  Json scan;
};

// The whole state the browser loads.
Json stateJson(RouteCtx& s, const MailStatus& status, Json docs, const StateParts& p) {
  Json j = objectOf(18);
  j["profile"] = p.profile;
  j["version"] = appVersion;
  j["mock"] = mockMode();
  j["demo"] = s.demo;
  j["frozen"] = clockIsFrozen();
  j["now"] = now();
  j["dataDir"] = dataDir();
  j["outDir"] = outDir();
  j["status"] = status;
  j["tokens"] = p.tokens;
  j["links"] = linkPresets();
  j["scan"] = p.scan;
  j["defaultSubjects"] = defaultSubjects();
  j["reportMinutes"] = reportMinutes();
  j["actionMinutes"] = actionMinutes();
  j["docs"] = std::move(docs);
  j["hub"] = "Brinmar";
  j["ui"] = uiPublic(uiGet());
  return j;
}

}  // namespace

void stateRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain; charset=utf-8");
  });

  apiRoute("/api/dl", ticketRoute);  // a one-use ticket for a plain link

  apiRoute("/api/ui/lang", [](const httplib::Request& req, httplib::Response& res) {
    LangBody b;
    (void)readJSON(req, b);  // no body or a bad one only reads
    if (b.lang == "ru" || b.lang == "en") setUILang(b.lang);
    jsonOut(res, Json{{"lang", curUILang()}});
  });

  apiRoute("/api/docs",
           [&s](const httplib::Request&, httplib::Response& res) { jsonOut(res, docsInfo(s)); });

  // Callers at once share one reply made after they asked (Flight): a.mu is taken once per
  // making, not once per caller, and the text is encoded once.
  auto stateReply = std::make_shared<Flight<Result<std::string>>>();
  apiRoute("/api/state", [&s, stateReply](const httplib::Request&, httplib::Response& res) {
    const auto text = stateReply->get([&s] {
      const MailStatus status = getBridge(s.a)->Status(false);
      Json docs = docsInfo(s);
      StateParts parts;
      {
        std::lock_guard lock(s.a.mu);
        parts = {s.a.profile, tokens(s.a), scanInfo(mailOf(s.a).cache)};
      }
      return replyText(stateJson(s, status, std::move(docs), parts));
    });
    jsonOutText(res, *text);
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
    bool seeded = false;
    Status saved;
    {
      std::lock_guard lock(s.a.mu);
      if (b.seed && !s.a.profile.vessel.empty()) {
        saved = seedDemo(s.a);
        seeded = true;
      }
      mailOf(s.a).cache = MailCache{};
      mailOf(s.a).mailChanged();
    }
    // The folder-state lock comes before mu: the demo folder is registered after it.
    if (seeded) registerDemoFolder(now());
    if (!saved) return errOut(res, saved.error());
    jsonOut(res, Json{{"now", now()}});
  });

  apiRoute("/api/status", [&s](const httplib::Request& req, httplib::Response& res) {
    jsonOut(res, getBridge(s.a)->Status(qOn(req, "refresh")));
  });

  apiRoute("/api/scan", [&s](const httplib::Request&, httplib::Response& res) {
    const Status st = scan(s.a);
    if (!st && st.error().code == "write_fail") return errOut(res, st.error());
    Json reply = Json::object();
    {
      std::lock_guard lock(s.a.mu);
      reply["err"] = st ? Json(nullptr) : Json(st.error());
      reply["at"] = mailOf(s.a).cache.at;
      reply["inbox"] = mailOf(s.a).cache.inbox.size();
      reply["sent"] = mailOf(s.a).cache.sent.size();
    }
    jsonOut(res, reply);
  });

  auto todayReply = std::make_shared<Flight<Result<std::string>>>();
  apiRoute("/api/today", [&s, todayReply](const httplib::Request& req, httplib::Response& res) {
    if (qOn(req, "scan"))
      scanWait(s.a, duration_cast<Micros>(std::chrono::minutes(10)),
               duration_cast<Micros>(std::chrono::milliseconds(2500)), false);
    const auto text = todayReply->get([&s] {
      const MailStatus status = getBridge(s.a)->Status(false);
      TodayParts parts;
      {
        std::lock_guard lock(s.a.mu);
        parts = todayParts(s);
      }
      return replyText(todayJson(parts, status));
    });
    jsonOutText(res, *text);
  });

  auto keptTasks = std::make_shared<KeptTasks>();
  apiRoute("/api/tasks", [&s, keptTasks](const httplib::Request& req, httplib::Response& res) {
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
    std::shared_ptr<const TaskRows> tasks;
    Json rest = objectOf(7);
    {
      std::lock_guard lock(s.a.mu);
      tasks = keptTaskRows(s.a);
      const bool limited =
          std::ranges::any_of(mailOf(s.a).cache.inbox, [](const MailItem& m) { return m.noBody; });
      rest["digest"] = digest(s.a, *tasks);
      rest["at"] = mailOf(s.a).cache.at;
      rest["err"] = mailOf(s.a).cache.err ? Json(*mailOf(s.a).cache.err) : Json(nullptr);
      rest["guard"] = limited ? "limited" : "";
      rest["scanning"] = mailOf(s.a).cache.scanning;
      rest["files"] = mailOf(s.a).files.size();
      rest["days"] = s.a.profile.scanDays;
    }
    const Result<std::string> tail = replyText(rest);
    if (!tail) return errOut(res, tail.error());
    std::shared_ptr<const std::string> text;
    {
      std::lock_guard lock(keptTasks->mu);
      if (keptTasks->text && keptTasks->rows == tasks && keptTasks->tail == *tail)
        text = keptTasks->text;
    }
    if (!text) {
      text = std::make_shared<const std::string>(tasksText(*tasks, *tail));
      std::lock_guard lock(keptTasks->mu);
      keptTasks->rows = std::move(tasks);
      keptTasks->tail = *tail;
      keptTasks->text = text;
    }
    // A POST's reply is held in the body: the server closes the connection after such a reply
    // when the request's body was not read to its end.
    if (req.method == "POST") return jsonOutText(res, text->substr(0, text->size() - 1));
    jsonOutKept(res, std::move(text));
  });
}

}  // namespace brinmar
