/*
 * Serves the routes that report on and run the automatic documents, reply to a mail and draft the
 * pre-arrival pack, and runs the documents module in the background. One thread per process and
 * the after-scan hook reach the module through a shared link to the server registered last, and a
 * run that finds new mail can end in a tray notice. The pack and reply routes copy what they need
 * from the app state under a.mu, write files and make the draft without it, then take it again to
 * record the outcome. State read under the first lock may therefore have changed by the second.
 */
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "auto/autodocs.h"
#include "auto/autodocs_pack.h"
#include "auto/server_auto.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/routes.h"
#include "core/settings.h"
#include "core/tables.h"
#include "core/timesaved.h"
#include "mailwork/confirm.h"
#include "mailwork/mailwork.h"
#include "mailwork/tasklist.h"
#include "module/module.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The server the loop, the after-scan hook and the background runs reach: set by the routes'
// registration, cleared when that server's routes go (LinkHold), read under mu only. A run
// takes its own reference to the module, so no lock is held while the module works.
struct AutoLink {
  std::mutex mu;
  // The server registered last. It has to stay alive until its LinkHold ends, since linked() reads
  // through this pointer under mu.
  RouteCtx* s = nullptr;
  // Takes the place of the sleep between runs when set; empty means the real sleep.
  std::function<bool(std::chrono::seconds)> wait;
};
AutoLink& link() {
  static AutoLink l;
  return l;
}

// Owned by a route of the server: its end ends the link to that server.
struct LinkHold {
  RouteCtx* s;
  ~LinkHold() {
    std::lock_guard lock(link().mu);
    // Clears the link only while it is still this server's: if server B registers before the
    // routes of A are destroyed, the end of A must not cut B off. The mutex is not recursive, so
    // the last hold must not be released by code that already has it.
    if (link().s == s) link().s = nullptr;
  }
};

// The module and the time of the last API call of the linked server; no module without one.
std::pair<std::shared_ptr<docs::Module>, int64_t> linked() {
  std::lock_guard lock(link().mu);
  if (!link().s) return {nullptr, 0};
  return {link().s->docs, link().s->lastPing.load()};
}

void autoNotify(const std::shared_ptr<docs::Module>& m, const docs::AutoResult& r) {
  if (!m) return;
  const int64_t ping = linked().second;
  // Without a linked server the ping is 0, so the elapsed time is the whole wall clock value and
  // the idle test in autoNotice passes. The card data is handed over as a function because
  // autoNotice needs it only after its cheaper tests.
  auto n = autoNotice(r, wallMillis() - ping, [&m] { return m->AutoInfo(); }, curUILang() == "ru");
  if (n) notify(n->title, n->text, n->link);
}

// The automatic run of the loop and the hook: the module keeps its own spacing of runs.
void autoRunLinked() {
  auto m = linked().first;
  if (!m) return;
  autoNotify(m, m->AutoRun(false));
}

std::once_flag autoOnce;

// Always true, so with the real sleep autoLoop goes on for as long as the process does.
bool sleepFor(std::chrono::seconds d) {
  std::this_thread::sleep_for(d);
  return true;
}

// Minutes saved by one action of this kind, for addStat. An unregistered kind gives 0 rather than
// an error; the two kinds used here are registered in autodocsRoutes.
double minutesOf(std::string_view kind) {
  const auto& t = actionMinutes();
  auto it = t.find(kind);
  return it == t.end() ? 0 : it->second;
}

// Whether the current call's agent can be written to: its own contact group, else the
// agent group of its port, with an address. The caller holds a.mu.
bool agentKnown(App& a) {
  const PortCall* call = currentPort(a);
  if (!call) return false;
  for (const Group& g : a.profile.groups)
    if (!call->agent.empty() && g.id == call->agent && !g.emails.empty()) return true;
  const Group* g = a.profile.agentFor(call->port);
  return g && !g->emails.empty();
}

// The call's recipients: its own contact group's addresses, else the port's agent group's.
std::vector<std::string> agentAddrs(App& a, const PortCall& call) {
  for (const Group& g : a.profile.groups)
    if (!call.agent.empty() && g.id == call.agent) return g.emails;
  const Group* g = a.profile.agentFor(call.port);
  return g ? g->emails : std::vector<std::string>{};
}

std::vector<std::string> namesOf(const std::vector<packFile>& files) {
  std::vector<std::string> out;
  for (const packFile& f : files) out.push_back(f.name);
  return out;
}

// The replies carry null, not [], for a list with nothing in it, such as a draft without
// recipients.
Json nullIfEmpty(const std::vector<std::string>& v) { return v.empty() ? Json(nullptr) : Json(v); }

// An error of one step of the reply, named by the step.
BErr stepErr(std::string_view step, const BErr& e) {
  // Fills the gaps of a sparse error: step "reply" with no code and detail "disk full" becomes
  // code "write_fail", detail "reply: disk full". With code "com_error" and no detail, the code is
  // repeated as "reply: com_error".
  return BErr{.code = e.code.empty() ? "write_fail" : e.code,
              .detail = fmt::format("{}: {}", step, e.detail.empty() ? e.code : e.detail)};
}

// Shared by the reply, check and dismiss routes; the last two use only the mail id.
struct MailBody {
  std::string mail;
  bool pack = false, confirm = false;
};
void from_json(const Json& j, MailBody& b) {
  jread(j, "mail", b.mail);
  jread(j, "pack", b.pack);
  jread(j, "confirm", b.confirm);
}

struct SetBody {
  bool on = false;
  std::string window;
};
void from_json(const Json& j, SetBody& b) {
  jread(j, "on", b.on);
  jread(j, "window", b.window);
}

// tasks names the tasks the user agreed to close; they are closed only once the draft is made and
// the pack is stamped.
struct PackBody {
  bool preview = false;
  std::vector<std::string> tasks;
};
void from_json(const Json& j, PackBody& b) {
  jread(j, "preview", b.preview);
  jread(j, "tasks", b.tasks);
}

// Answers a preview from the state alone, or writes the pack's files and makes a draft with them.
// A preview writes no file, makes no draft and closes no task. Both paths build the same plan, but
// the preview lists the planned files while the real run names the files actually written.
void prearrivalRoute(RouteCtx& s, const httplib::Request& req, httplib::Response& res) {
  if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
  PackBody body;
  (void)readJSON(req, body);  // a body that does not read is an empty one
  if (!s.docs) return errOut(res, BErr{.code = "no_docs"});
  const docs::PackData pd = s.docs->PackData();

  std::vector<packFile> plan;
  PackSource src;
  Draft d;
  std::string port, ship;
  {
    std::lock_guard lock(s.a.mu);
    // The call points into the app state and is good only under this lock, so port, ship and
    // recipients are copied out for the work that follows.
    const PortCall* call = currentPort(s.a);
    if (!call) return errOut(res, BErr{.code = "no_portcall"});
    plan = prearrivalPlan(s.a, {}, pd);
    port = call->port;
    ship = s.a.profile.VesselFull();
    d.subject = std::string(trimSpace(ship + " / " + port + " — pre-arrival documents"));
    d.to = agentAddrs(s.a, *call);
    d.account = s.a.profile.account;
    if (body.preview) {
      Json out = Json::object();
      out["pack"] = plan;
      out["to"] = nullIfEmpty(d.to);
      out["subject"] = d.subject;
      out["body"] = prearrivalText(ship, port, namesOf(plan)) + "\n" + s.a.profile.SignatureText();
      out["tasks"] = prearrivalTasks(s.a, taskList(s.a));
      out["port"] = port;
      // Tells the page that this call's pack was already stamped as sent, and when. The real run
      // does not test for it, so a repeat is left to the user.
      if (auto at = packSentAt(call)) out["dupAt"] = *at;
      return jsonOut(res, out);
    }
    // A copy of what the file writer needs, which lets prearrivalWrite and the signature below
    // work after the lock is released.
    src = packSource(s.a, pd);
  }
  // Drawing and writing the files, then the draft, without the lock.
  auto written = prearrivalWrite(src, plan, pd);
  if (!written) return errOut(res, written.error());
  // No file written means no draft: a pre-arrival mail without attachments is refused here.
  if (written->empty()) return errOut(res, BErr{.code = "nothing_saved"});
  d.body = prearrivalText(ship, port, namesOf(*written)) + "\n" + src.profile.SignatureText();
  for (const packFile& f : *written) d.attach.push_back(f.path);
  const std::shared_ptr<Bridge> b = getBridge(s.a);
  if (!b) return errOut(res, BErr{.code = "com_error", .detail = "no mail bridge"});
  auto made = b->CreateDraft(d);
  if (!made) return errOut(res, made.error());

  std::vector<std::string> closed;
  {
    std::lock_guard lock(s.a.mu);
    addStat(s.a, "prearrival", 0, minutesOf("prearrival"));
    if (auto st = markPackSent(s.a); !st) return errOut(res, stepErr("pack stamp", st.error()));
    // The task list is built afresh under the second lock, as tasks may have changed while files
    // were being written.
    closed = closePackTasks(s.a, prearrivalTasks(s.a, taskList(s.a)), body.tasks);
  }
  Json out = Json::object();
  out["result"] = *made;
  out["pack"] = *written;
  out["to"] = nullIfEmpty(d.to);
  // Falls back to the module's general output folder when the pack's own folder is not available.
  out["folder"] = prearrivalDir(pd).value_or(pd.OutDir);
  out["closed"] = nullIfEmpty(closed);
  jsonOut(res, out);
}

// Makes the reply to one mail, with the pre-arrival pack attached on request. Stale data blocks it
// twice: once before any pack file is written, and again inside AutoReplyChecked, because writing
// the pack takes time. A blocked answer is a normal JSON reply, not an error, and the page repeats
// the request with confirm set to go past it.
void replyRoute(RouteCtx& s, const httplib::Request& req, httplib::Response& res) {
  MailBody body;
  if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
  if (!s.docs) return errOut(res, BErr{.code = "bad_request", .detail = "no documents module"});
  if (body.mail.empty()) return errOut(res, BErr{.code = "bad_request", .detail = "mail"});
  const std::shared_ptr<docs::Module> m = s.docs;

  const docs::AutoCheckResult chk = m->AutoCheck(body.mail);
  if (chk.found && !chk.stale.empty() && !body.confirm)
    return jsonOut(res, Json{{"blocked", true}, {"stale", chk.stale}});

  std::vector<packFile> pack;
  if (body.pack) {
    const docs::PackData pd = m->PackData();
    // What the mail's own forms already cover is passed to the plan, where prearrivalRoute passes
    // an empty set. If the module has no answer, the plan is made as if nothing were covered.
    const std::set<std::string> covered = m->AutoCovers(body.mail).value_or(std::set<std::string>{});
    std::vector<packFile> plan;
    PackSource src;
    {
      std::lock_guard lock(s.a.mu);
      plan = prearrivalPlan(s.a, covered, pd);
      src = packSource(s.a, pd);
    }
    auto written = prearrivalWrite(src, plan, pd);
    if (!written) return errOut(res, stepErr("pre-arrival pack", written.error()));
    pack = std::move(*written);
  }
  std::vector<std::string> extra;
  for (const packFile& f : pack) extra.push_back(f.path);

  // The last argument asks for the second check and is off once the user has confirmed. Pack files
  // written above stay on disk if this step fails or is blocked.
  auto r = m->AutoReplyChecked(body.mail, extra, !body.confirm);
  if (!r) return errOut(res, stepErr("reply", r.error()));
  if (r->blocked) return jsonOut(res, Json{{"blocked", true}, {"stale", r->stale}});

  std::string task;
  {
    std::lock_guard lock(s.a.mu);
    // The mail is marked only now, with the draft made, so a failed or blocked reply leaves it
    // unanswered.
    task = markAnswered(s.a, body.mail, "draft");
    if (!pack.empty())
      if (auto st = markPackSent(s.a); !st) return errOut(res, stepErr("pack stamp", st.error()));
    // The reply's file list counts the pack files too, so they are taken off: 5 files with 2 from
    // the pack give 3 forms, or 3 × 12 = 36 minutes saved. The comparison keeps the unsigned
    // subtraction from wrapping round to a huge count.
    const size_t forms = r->files.size() > extra.size() ? r->files.size() - extra.size() : 0;
    for (size_t i = 0; i < forms; ++i) addStat(s.a, "autoForm", 0, minutesOf("autoForm"));
    if (!pack.empty()) addStat(s.a, "prearrival", 0, minutesOf("prearrival"));
  }
  jsonOut(res, Json{{"reply", *r}, {"pack", pack}, {"task", task}});
}

}  // namespace

// Waits before the first run, then between runs, until wait returns false. Both functions are
// passed in, so the timing can be driven without a thread or a real sleep.
void autoLoop(const std::function<bool(std::chrono::seconds)>& wait,
              const std::function<void()>& run) {
  if (!wait(std::chrono::seconds(120))) return;
  for (;;) {
    run();
    if (!wait(std::chrono::seconds(600))) return;
  }
}

void setAutoLoopWaitForTest(std::function<bool(std::chrono::seconds)> wait) {
  // The loop reads this function at the start of each wait, so a change takes effect from the next
  // wait and does not cut short one already begun.
  std::lock_guard lock(link().mu);
  link().wait = std::move(wait);
}

std::optional<TrayNotice> autoNotice(const docs::AutoResult& r, int64_t sincePingMs,
                                     const std::function<docs::AutoInfo()>& info, bool ru) {
  // The tests run from cheap to costly, and info is called only when a notice is still possible.
  if (r.newMail == 0) return std::nullopt;
  if (sincePingMs < 90'000) return std::nullopt;  // the window is in use and shows the cards
  const docs::AutoInfo i = info();
  if (i.cards.empty()) return std::nullopt;
  // The notice speaks of the first card alone, even when the run brought several mails.
  const docs::AutoCardView& c = i.cards.front();
  std::string who(trimSpace(c.card.fromName));
  // A name of blanks counts as missing and the address stands in; if both are blank the title ends
  // after "from ".
  if (who.empty()) who = trimSpace(c.card.from);
  if (ru)
    return TrayNotice{
        .title = "Бланки от " + who,
        .text = fmt::format("Заполнено бланков: {} из {}. Проверьте и подготовьте ответ.",
                            c.filled, c.forms),
        .link = "#/today"};
  return TrayNotice{
      .title = "Forms from " + who,
      .text = fmt::format("{} of {} forms filled. Check them and prepare the reply.", c.filled,
                          c.forms),
      .link = "#/today"};
}

// Links the background work to this server, then registers the routes. It may run more than once
// in a process: each call moves the link to its own server, while the thread and the action
// minutes are set up the first time only.
void autodocsRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  auto hold = std::make_shared<LinkHold>(&s);
  {
    std::lock_guard lock(link().mu);
    link().s = &s;
  }
  setAfterScan(autoRunLinked);
  std::call_once(autoOnce, [] {
    addActionMinutes("autoForm", 12);
    addActionMinutes("prearrival", 40);
    std::thread([] {
      const auto wait = [](std::chrono::seconds d) {
        std::function<bool(std::chrono::seconds)> w;
        {
          std::lock_guard lock(link().mu);
          // Copied out so that the wait runs without the lock; a ten-minute sleep under it would
          // block linked() and every registration.
          w = link().wait;
        }
        return w ? w(d) : sleepFor(d);
      };
      autoLoop(wait, autoRunLinked);
    }).detach();
  });

  // The hold lives in this route's handler, so it goes with the server's routes.
  apiRoute("/api/autodocs", [&s, hold](const httplib::Request&, httplib::Response& res) {
    if (!s.docs) return jsonOut(res, Json{{"on", false}, {"docs", false}});
    const docs::AutoInfo info = s.docs->AutoInfo();
    const docs::MissingSummary miss = s.docs->MissingInfo();
    // The module is asked before a.mu is taken, which keeps its lock and a.mu from being nested.
    const docs::PackData pd = s.docs->PackData();
    Json out = Json::object();
    out["docs"] = true;
    out["auto"] = info;
    out["missing"] = miss;
    {
      std::lock_guard lock(s.a.mu);
      out["pack"] = prearrivalPlan(s.a, {}, pd);
      out["agent"] = agentKnown(s.a);
    }
    out["ocr"] = s.docs->OCRPending();
    out["port"] = pd.Port;
    jsonOut(res, out);
  });
  apiRoute("/api/autodocs/run", [&s](const httplib::Request&, httplib::Response& res) {
    if (!s.docs) return errOut(res, BErr{.code = "no_docs"});
    // A run asked for by the user passes true, where the loop and the hook pass false. The result
    // goes back in the response, so no tray notice is raised.
    const docs::AutoResult r = s.docs->AutoRun(true);
    if (r.unsaved) return errOut(res, BErr{.code = "write_fail", .detail = "auto.json"});
    jsonOut(res, Json{{"result", r}, {"auto", s.docs->AutoInfo()}});
  });
  apiRoute("/api/autodocs/settings", [&s](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    SetBody body;
    if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
    if (!s.docs) return errOut(res, BErr{.code = "bad_request", .detail = "no documents module"});
    auto info = s.docs->SetAuto(body.on, body.window);
    if (!info) return errOut(res, info.error());
    if (body.on) {
      // Turning the setting on starts a run at once, in its own thread so that the response does
      // not wait for it. The thread holds its own reference to the module and captures nothing of
      // the server.
      std::thread([m = s.docs] { autoNotify(m, m->AutoRun(true)); }).detach();
    }
    jsonOut(res, *info);
  });
  apiRoute("/api/autodocs/dismiss", [&s](const httplib::Request& req, httplib::Response& res) {
    MailBody body;
    (void)readJSON(req, body);  // a body that does not read finds no card
    // A missing module and an unknown card give the same answer, since in both cases there is no
    // card left to dismiss.
    if (!s.docs || !s.docs->AutoDismiss(body.mail)) return errOut(res, BErr{.code = "item_gone"});
    jsonOut(res, Json{{"ok", true}});
  });
  apiRoute("/api/autodocs/check", [&s](const httplib::Request& req, httplib::Response& res) {
    MailBody body;
    if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
    if (!s.docs) return errOut(res, BErr{.code = "bad_request", .detail = "no documents module"});
    if (body.mail.empty()) return errOut(res, BErr{.code = "bad_request", .detail = "mail"});
    // The same check that replyRoute makes first, but here stale entries are only reported and an
    // unknown mail is an error.
    const docs::AutoCheckResult c = s.docs->AutoCheck(body.mail);
    if (!c.found) return errOut(res, BErr{.code = "item_gone"});
    jsonOut(res, Json{{"refreshed", c.refreshed}, {"stale", c.stale}});
  });
  apiRoute("/api/autodocs/reply", [&s](const httplib::Request& req, httplib::Response& res) {
    replyRoute(s, req, res);
  });
  apiRoute("/api/prearrival", [&s](const httplib::Request& req, httplib::Response& res) {
    prearrivalRoute(s, req, res);
  });
}

}  // namespace brinmar
