/*
 * Finds or starts a browser on a profile folder, talks to it through its DevTools port and reads
 * tables out of its pages. ensure gets a live port for Open; HTTP endpoints list, activate and
 * close tabs, and a web socket opened per call runs script in one. On top of that, srcExtractPage
 * turns the script's answers into capped tables, srcTakeAll gathers them from the open pages, and
 * srcRefreshOne polls a source's page until srcFind recognises its table. A watcher thread ends
 * the browser once it has been idle long enough.
 */
#include "sources/src_driver.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/net_post.h"
#include "platform/packed.h"
#include "platform/process.h"
#include "platform/text.h"
#include "sources/cdp.h"
#include "sources/srclearn.h"

namespace brinmar {

// Set by srcExtractPage when a page reports cards, and not cleared again by the reads that follow.
std::atomic<bool> srcSawCards{false};

// BRINMAR_BROWSER wins when it holds more than blanks; set but blank, it counts as unset.
std::string srcBrowserExe() {
  if (const char* v = std::getenv("BRINMAR_BROWSER"); v)
    if (std::string_view t = trimSpace(v); !t.empty()) return std::string(t);
  return findBrowser();
}

// The answer of a driver that cannot record; cdpBrowser overrides it.
Result<std::shared_ptr<srcRecorder>> srcDriver::newRecorder() { return fail("src_nobrowser"); }

namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// The text of one evaluation's answer: "page script: …" for an exception, a string value as
// it is, any other value as its JSON.
Result<std::string> evalText(const Json& r) {
  if (!r.is_object()) return std::string();
  if (auto ex = r.find("exceptionDetails"); ex != r.end() && ex->is_object()) {
    std::string text = "page script: " + ex->value("text", "");
    if (auto e = ex->find("exception"); e != ex->end() && e->is_object()) {
      const std::string d = e->value("description", "");
      if (!d.empty()) text += " " + d;
    }
    return std::unexpected(plainErr(text));
  }
  auto res = r.find("result");
  if (res == r.end() || !res->is_object()) return std::string();
  auto v = res->find("value");
  // A script result of undefined carries no "value" and becomes an empty text, not an error.
  if (v == res->end()) return std::string();
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

// GET of a DevTools endpoint on 127.0.0.1 (10 s, 8 MiB, never through a proxy); its JSON into
// `into` when given. Another status than 200 is "devtools <path>: <status> <body>".
Status devtoolsGet(int port, const std::string& path, Json* into) {
  NetReq req;
  req.method = "GET";
  req.url = "http://127.0.0.1:" + std::to_string(port) + path;
  req.timeout = 10s;
  req.maxBody = size_t(8) << 20;
  req.direct = true;
  req.guard = false;
  auto r = httpSend(req);
  if (!r) return std::unexpected(r.error());
  if (r->status != 200)
    return std::unexpected(plainErr("devtools " + path + ": " + std::to_string(r->status) + " " +
                                    std::string(trimSpace(r->body))));
  // Callers pass null for the activate and close endpoints, which answer in plain text that would
  // fail as JSON.
  if (into) {
    auto j = jsonParse(r->body);
    if (!j) return std::unexpected(plainErr("devtools " + path + ": not JSON"));
    *into = std::move(*j);
  }
  return {};
}

// Frame ids below the top frame, depth first, five levels deep.
void frameIds(const Json& node, int depth, std::vector<std::string>& out) {
  if (depth > 5) return;
  auto kids = node.find("childFrames");
  if (kids == node.end() || !kids->is_array()) return;
  for (const Json& k : *kids) {
    if (!k.is_object()) continue;
    if (auto f = k.find("frame"); f != k.end() && f->is_object()) out.push_back(f->value("id", ""));
    frameIds(k, depth + 1, out);
  }
}

// Whether no process of the group runs any more (a leader not yet reaped still counts).
bool groupGone(int pgid) { return ::kill(-pgid, 0) != 0 && errno == ESRCH; }

// Whether a process of the group runs on the profile folder: the group is still the browser's
// and not one that took its number since.
bool groupOnProfile(int pgid, const std::string& dir) {
  // Arguments in /proc/<pid>/cmdline end in a zero byte. Including it keeps the folder "/x/p" from
  // matching a browser that runs on "/x/p2".
  const std::string arg = "--user-data-dir=" + dir + '\0';
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this read; its empty text has no ")" and it is
    // passed over.
    const std::string stat = readFile(e.path().string() + "/stat", 4096).value_or("");
    // The process name stands in parentheses and may itself hold blanks or ")", so fields are
    // counted from the last one: "812 (a) b) S 1 812" gives state S, parent 1 and group 812.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int ppid = 0, pgrp = 0;
    if (!(rest >> state >> ppid >> pgrp) || pgrp != pgid) continue;
    if (readFile(e.path().string() + "/cmdline", 1 << 16).value_or("").find(arg) !=
        std::string::npos)
      return true;
  }
  return false;
}

// Polls `done` every 50 ms for up to `limit`; its last answer.
template <class F>
bool waitUntil(F done, milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is asked at least once, also with a limit of 0, which endLocked uses when it has
  // no reason to wait.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// mu_ guards port_, pid_ and rec_, and the methods named Locked, as well as ensure, portFile and
// getJSON, expect it held. Eval and Call hold it only to read the port, since a page script can
// run long; the Busy counter stands in for the lock there.
class cdpBrowser final : public srcDriver {
 public:
  cdpBrowser(std::string exe, std::string dir, std::vector<std::string> args)
      : exe_(std::move(exe)), dir_(std::move(dir)), args_(std::move(args)) {}
  ~cdpBrowser() override {
    // The watcher is joined before End and without mu_ held, because it may itself be waiting for
    // mu_ inside EndIfIdle.
    if (watch_.joinable()) {
      watch_.request_stop();
      watch_.join();
    }
    End();
  }

  bool Available() override { return !exe_.empty(); }

  Status Activate(const std::string& tab) override {
    std::lock_guard lock(mu_);
    used();
    return getJSON("/json/activate/" + tab, nullptr);
  }
  Status CloseTab(const std::string& tab) override {
    std::lock_guard lock(mu_);
    used();
    return getJSON("/json/close/" + tab, nullptr);
  }

  void End() override {
    std::lock_guard lock(mu_);
    endLocked();
  }

  bool EndIfIdle(std::chrono::steady_clock::time_point now) override {
    if (busy_.load() > 0) return false;
    std::lock_guard lock(mu_);
    // Asked again under the lock, since a call may have begun while this thread waited for it. A
    // live recorder also keeps the browser, and without a port or process there is nothing to end.
    if (busy_.load() > 0 || !rec_.expired() || (port_ <= 0 && pid_ <= 0)) return false;
    if (now - std::chrono::steady_clock::time_point(lastUse_.load()) < srcBrowserIdle) return false;
    endLocked();
    return true;
  }

  Result<std::vector<srcPage>> Pages() override {
    std::lock_guard lock(mu_);
    used();
    if (!aliveLocked()) {
      // Takes up a browser already running on the profile through its port file, but does not
      // start one.
      const int p = portFile();
      if (p <= 0) return fail("src_notopen");
      port_ = p;
      if (!aliveLocked()) return fail("src_notopen");
    }
    return pagesLocked();
  }

  Result<std::string> Open(const std::string& url) override {
    if (!url.empty() && !validSrcURL(url)) return fail("src_url");
    std::lock_guard lock(mu_);
    used();
    auto started = ensure(url);
    if (!started) return std::unexpected(started.error());
    // True means the browser was just started with the address on its command line, so its first
    // tab is the wanted one and a second must not be created.
    if (*started) {
      for (int i = 1; i <= 50; ++i) {
        auto pages = pagesLocked();
        const std::vector<srcPage> list = pages ? *pages : std::vector<srcPage>{};
        for (const srcPage& p : list)
          if (url.empty() || p.url != "about:blank") return p.id;
        // After 20 rounds, about 2 seconds, a single tab is taken even if it still shows
        // about:blank. After 50 rounds without a usable tab the code below creates one.
        if (list.size() == 1 && i > 20) return list[0].id;
        std::this_thread::sleep_for(100ms);
      }
    }
    Json ver;
    if (auto st = getJSON("/json/version", &ver); !st) return std::unexpected(st.error());
    auto conn = cdpDial(ver.is_object() ? ver.value("webSocketDebuggerUrl", "") : "");
    if (!conn) return std::unexpected(conn.error());
    auto r = (*conn)->CallSession("", "Target.createTarget",
                                  Json{{"url", url.empty() ? "about:blank" : url}}, 15s);
    (void)(*conn)->Close();
    if (!r) return std::unexpected(r.error());
    const std::string id = r->is_object() ? r->value("targetId", "") : "";
    (void)getJSON("/json/activate/" + id, nullptr);
    return id;
  }

  Result<std::shared_ptr<srcRecorder>> newRecorder() override {
    int port = 0;
    {
      std::lock_guard lock(mu_);
      used();
      if (!aliveLocked()) {
        if (const int p = portFile(); p > 0) port_ = p;
        if (!aliveLocked()) return fail("src_notopen");
      }
      // The port is copied so that the lock is free while the recorder connects.
      port = port_;
    }
    Json ver;
    if (auto st = devtoolsGet(port, "/json/version", &ver); !st) return std::unexpected(st.error());
    auto rec = startRecorder(ver.is_object() ? ver.value("webSocketDebuggerUrl", "") : "");
    if (rec) {
      std::lock_guard lock(mu_);
      rec_ = *rec;  // a recording in progress keeps the browser from its idle end
    }
    return rec;
  }

  Result<std::vector<std::string>> Eval(const std::string& tab, const std::string& expr,
                                        milliseconds timeout) override {
    const Busy busy(*this);
    auto conn = dialTab(tab);
    if (!conn) return std::unexpected(conn.error());
    cdpConn& c = **conn;
    std::vector<std::string> out;
    // The top frame decides the outcome: its error fails the call, while a frame below it that
    // fails is just left out.
    auto main = evaluate(c, expr, 0, timeout);
    if (!main) {
      (void)c.Close();
      return std::unexpected(main.error());
    }
    out.push_back(std::move(*main));
    std::vector<std::string> ids;
    if (auto tree = c.CallSession("", "Page.getFrameTree", std::nullopt, 5s);
        tree && tree->is_object()) {
      if (auto ft = tree->find("frameTree"); ft != tree->end() && ft->is_object())
        frameIds(*ft, 1, ids);
    }
    // At most 13 texts come back, the top frame's first. The timeout holds for one evaluation, not
    // for the whole call.
    if (ids.size() > 12) ids.resize(12);
    for (const std::string& f : ids) {
      // An isolated world sees the frame's document but has its own global variables, apart from
      // those of the page's scripts.
      auto w = c.CallSession("", "Page.createIsolatedWorld",
                             Json{{"frameId", f}, {"worldName", "brinmar"}}, 5s);
      if (!w || !w->is_object()) continue;
      const int64_t ctx = w->value("executionContextId", int64_t(0));
      // evaluate takes 0 to mean the top frame, so running on with it would read that frame a
      // second time.
      if (ctx == 0) continue;
      if (auto r = evaluate(c, expr, ctx, timeout)) out.push_back(std::move(*r));
    }
    (void)c.Close();
    return out;
  }

  Result<std::string> Call(const std::string& tab, const std::string& fn, const Json& args,
                           milliseconds timeout) override {
    const Busy busy(*this);
    auto conn = dialTab(tab);
    if (!conn) return std::unexpected(conn.error());
    cdpConn& c = **conn;
    // The function runs with the page's global object as `this`; the arguments go as values.
    auto glob = c.CallSession("", "Runtime.evaluate", Json{{"expression", "globalThis"}}, 5s);
    std::string objectId;
    if (glob && glob->is_object())
      if (auto res = glob->find("result"); res != glob->end() && res->is_object())
        objectId = res->value("objectId", "");
    // callFunctionOn needs an object to run on. A dial or protocol error is passed on as it is; an
    // answer without an object counts as a closed tab.
    if (objectId.empty()) {
      (void)c.Close();
      if (!glob) return std::unexpected(glob.error());
      return fail("src_closed");
    }
    Json list = Json::array();
    for (const Json& a : args) list.push_back(Json{{"value", a}});
    auto r = c.CallSession("", "Runtime.callFunctionOn",
                           Json{{"functionDeclaration", fn},
                                {"objectId", objectId},
                                {"arguments", std::move(list)},
                                {"awaitPromise", true},
                                {"returnByValue", true}},
                           timeout);
    (void)c.Close();
    if (!r) return std::unexpected(r.error());
    return evalText(*r);
  }

 private:
  // A call in progress outside the lock (Eval, Call): the idle end waits for it.
  struct Busy {
    explicit Busy(cdpBrowser& b) : b(b) {
      b.busy_.fetch_add(1);
      b.used();
    }
    // The time of use is renewed before the count drops, so EndIfIdle cannot see a count of 0
    // together with the time from before a long call.
    ~Busy() {
      b.used();
      b.busy_.fetch_sub(1);
    }
    cdpBrowser& b;
  };

  void used() { lastUse_.store(std::chrono::steady_clock::now().time_since_epoch()); }

  // Closes the browser: first as the user would (Browser.close, so cookies and the profile are
  // written), then its process group by signal when we started it. Caller holds mu_.
  void endLocked() {
    // Records whether the close request got through, which decides how long to wait and whether
    // the port file may be removed.
    bool asked = false;
    if (aliveLocked()) {
      Json ver;
      if (getJSON("/json/version", &ver) && ver.is_object())
        if (auto conn = cdpDial(ver.value("webSocketDebuggerUrl", ""))) {
          auto r = (*conn)->CallSession("", "Browser.close", std::nullopt, 3s);
          // The browser may drop the connection before it answers.
          asked = r || r.error().code == "src_closed" || r.error().code == "src_timeout";
          (void)(*conn)->Close();
        }
    }
    bool gone = true;
    if (pid_ > 0 && !groupOnProfile(pid_, dir_)) pid_ = 0;  // closed by the user meanwhile
    if (pid_ > 0) {
      const int g = pid_;
      // Up to 10 seconds after a close request, then 3 after SIGTERM and 2 after SIGKILL. If the
      // request could not be made, the group is checked once and SIGTERM follows at once.
      gone = waitUntil([g] { return groupGone(g); }, asked ? milliseconds(10s) : 0ms);
      if (!gone) {
        ::kill(-g, SIGTERM);
        gone = waitUntil([g] { return groupGone(g); }, 3s);
      }
      if (!gone) {
        ::kill(-g, SIGKILL);
        gone = waitUntil([g] { return groupGone(g); }, 2s);
      }
    } else if (asked) {
      // Found through the port file (left by an earlier run): only its port says it ended.
      gone = waitUntil([this] { return !aliveLocked(); }, 10s);
    }
    // The port file goes only when the browser is known to have ended. Left in place for one that
    // still runs, it lets a later portFile find that browser again.
    if (gone && (pid_ > 0 || asked)) {
      std::error_code ec;
      std::filesystem::remove(std::filesystem::path(dir_) / "DevToolsActivePort", ec);
    }
    pid_ = 0;
    port_ = 0;
  }

  // Ends the browser once it has been left unused for srcBrowserIdle; started with the first
  // browser, checks once a minute.
  void watchIdle() {
    // The thread stays joinable once started, so repeated calls keep the one watcher.
    if (watch_.joinable()) return;
    watch_ = std::jthread([this](std::stop_token st) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      // Nothing notifies cv: the wait ends after a minute or on a stop request, and the predicate
      // gives false both times. The stop token tells the two apart.
      while (!cv.wait_for(lock, st, std::chrono::minutes(1), [] { return false; }) &&
             !st.stop_requested())
        (void)EndIfIdle(std::chrono::steady_clock::now());
    });
  }

  Result<std::unique_ptr<cdpConn>> dialTab(const std::string& tab) {
    std::string addr;
    {
      std::lock_guard lock(mu_);
      addr = "ws://127.0.0.1:" + std::to_string(port_) + "/devtools/page/" + tab;
    }
    auto conn = cdpDial(addr);
    // Any failed dial is reported as src_closed, the code on which srcRefreshOne stops polling.
    if (!conn) return fail("src_closed", errText(conn.error()));
    return conn;
  }

  static Result<std::string> evaluate(cdpConn& c, const std::string& expr, int64_t ctx,
                                      milliseconds timeout) {
    Json p = {{"expression", expr}, {"awaitPromise", true}, {"returnByValue", true}};
    if (ctx != 0) p["contextId"] = ctx;
    auto r = c.CallSession("", "Runtime.evaluate", p, timeout);
    if (!r) return std::unexpected(r.error());
    return evalText(*r);
  }

  Status getJSON(const std::string& path, Json* into) { return devtoolsGet(port_, path, into); }

  bool aliveLocked() {
    if (port_ <= 0) return false;
    Json v;
    if (!getJSON("/json/version", &v) || !v.is_object()) return false;
    // An open port is not enough: another program may hold the number by now, so the answer must
    // name a browser.
    return !v.value("Browser", "").empty();
  }

  // The port the browser wrote into its profile; the file is made the owner's alone.
  int portFile() {
    const std::string path = (std::filesystem::path(dir_) / "DevToolsActivePort").string();
    auto text = readFile(path, 4096);
    if (!text) return 0;
    (void)::chmod(path.c_str(), 0600);
    std::string_view line = *text;
    // The port is on the first line; the browser writes its web socket path on the second.
    line = trimSpace(line.substr(0, line.find('\n')));
    if (line.empty()) return 0;
    int p = 0;
    for (char ch : line) {
      if (ch < '0' || ch > '9' || p > 65535) return 0;
      p = p * 10 + (ch - '0');
    }
    return p;
  }

  // Gives false for a browser found running, with the address not yet opened, and true for one
  // started here with the address. Open relies on the difference.
  Result<bool> ensure(const std::string& url) {
    if (aliveLocked()) return false;
    if (const int p = portFile(); p > 0) {
      // aliveLocked tests port_, so the number is stored before it is known to answer.
      port_ = p;
      if (aliveLocked()) {
        watchIdle();
        return false;
      }
    }
    if (exe_.empty()) return fail("src_nobrowser");
    if (auto st = makeDirs(dir_, 0700); !st) return fail("src_nobrowser", errText(st.error()));
    std::error_code ec;
    // Sets the folder to owner access only, also when it existed before with wider rights.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    // A port file from an earlier run would be read by the loop below before the new browser has
    // written its own.
    std::filesystem::remove(std::filesystem::path(dir_) / "DevToolsActivePort", ec);
    // Port 0 lets the browser choose a free port, which it then writes to DevToolsActivePort in
    // the profile.
    std::vector<std::string> argv = {exe_,
                                     "--remote-debugging-port=0",
                                     "--remote-debugging-address=127.0.0.1",
                                     "--user-data-dir=" + dir_,
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--new-window",
                                     "--disable-sync",
                                     "--disable-backgrounding-occluded-windows",
                                     "--disable-renderer-backgrounding",
                                     "--disable-background-timer-throttling",
                                     "--disable-features=msEdgeSidebarV2,msHubApps,"
                                     "msWelcomePage,Translate"};
    argv.insert(argv.end(), args_.begin(), args_.end());
    argv.push_back(url.empty() ? "about:blank" : url);
    // Its own process group, tied to ours: a crash or kill of this process ends it too, so no
    // signed-in browser is left for others to drive. Its DevTools port listens on loopback only.
    auto pid = spawnProcess(argv, SpawnOptions{.out = kNullFd, .err = kNullFd, .guarded = true});
    if (!pid) return fail("src_nobrowser", pid.error().detail);
    // An ended leader that is not reaped still counts as running for groupGone, and endLocked
    // would wait and signal in vain.
    reapInBackground(*pid);
    pid_ = *pid;
    watchIdle();
    // Polls for about 15 seconds plus the time of the probes. On failure pid_ stays set, so a
    // later End can still close what was started.
    for (int i = 0; i < 150; ++i) {
      std::this_thread::sleep_for(100ms);
      if (const int p = portFile(); p > 0) {
        port_ = p;
        if (aliveLocked()) return true;
      }
    }
    return fail("src_browser_busy");
  }

  Result<std::vector<srcPage>> pagesLocked() {
    Json list;
    if (auto st = getJSON("/json/list", &list); !st) return std::unexpected(st.error());
    std::vector<srcPage> out;
    if (!list.is_array()) return out;
    for (const Json& t : list) {
      // Workers, extensions and other targets are left out, as are the browser's own pages.
      // about:blank stays in the list, and Open looks for it.
      if (!t.is_object() || t.value("type", "") != "page") continue;
      const std::string url = t.value("url", "");
      if (url.starts_with("devtools://") || url.starts_with("chrome-extension://") ||
          url.starts_with("edge://") || url.starts_with("chrome://"))
        continue;
      out.push_back({t.value("id", ""), url, t.value("title", "")});
    }
    return out;
  }

  std::mutex mu_;
  const std::string exe_, dir_;
  const std::vector<std::string> args_;
  int port_ = 0;
  int pid_ = 0;  // the browser we started (its process group); 0 when none or found running
  // Weak, so the driver does not keep a recording alive: once its users let go of it, the idle end
  // is free again.
  std::weak_ptr<srcRecorder> rec_;
  std::atomic<int> busy_{0};
  std::atomic<std::chrono::steady_clock::duration> lastUse_{
      std::chrono::steady_clock::now().time_since_epoch()};
  std::jthread watch_;  // last: stopped before the members it uses go
};

}  // namespace

std::shared_ptr<srcDriver> newCDPBrowser(std::string exe, std::string dir,
                                         std::vector<std::string> args) {
  if (const char* v = std::getenv("BRINMAR_BROWSER_ARGS"); v) {
    // Words are split at blanks and quotes have no meaning, so an argument with a blank inside
    // comes out as two.
    std::istringstream words{std::string(trimSpace(v))};
    for (std::string w; words >> w;) args.push_back(w);
  }
  // The DevTools port stays on loopback and refuses other sites' pages, whatever is added.
  std::erase_if(args, [](const std::string& w) {
    return w.starts_with("--remote-allow-origins") || w.starts_with("--remote-debugging-");
  });
  return std::make_shared<cdpBrowser>(std::move(exe), std::move(dir), std::move(args));
}

std::string_view srcPageScript() {
  // The text ends with an open bracket; srcReadExpr adds the options and the closing one, which
  // makes it a call.
  static const std::string script = std::string(packedFile("web/src-read.js").value_or("")) + "(";
  return script;
}

std::string srcReadExpr(const srcOpts& o) {
  // The signature may come from an imported file: it reaches the script as a JSON text only.
  Json opts = {{"maxRows", o.maxRows}, {"maxMs", o.maxMs}, {"scroll", o.scroll}};
  if (!o.sig.empty()) opts["sig"] = o.sig;
  return std::string(srcPageScript()) + jsonText(opts) + ")";
}

Result<srcRead> srcExtractPage(srcDriver& d, const std::string& tab, const std::string& title,
                               const srcOpts& o) {
  // The script gets maxMs for its own work, and the 20 seconds on top let it answer before the
  // call is given up.
  auto texts = d.Eval(tab, srcReadExpr(o), milliseconds(o.maxMs) + 20s);
  if (!texts) return std::unexpected(texts.error());
  srcRead out;
  for (const std::string& text : *texts) {
    auto j = jsonParse(text);
    // One text per frame. An answer that is no JSON object, or that asks to be skipped, drops that
    // frame only.
    if (!j || !j->is_object() || j->value("skip", false)) continue;
    if (j->value("login", false)) out.login = true;
    if (j->value("cards", false)) srcSawCards.store(true);
    auto tables = j->find("tables");
    if (tables == j->end() || !tables->is_array()) continue;
    const std::string page = j->value("title", "");
    for (const Json& tj : *tables) {
      srcTable t;
      try {
        tj.get_to(t);
      } catch (const std::exception&) {
        // A table of the wrong shape is left out and the others of the frame are still read.
        continue;
      }
      t.page = page.empty() ? title : page;
      t.url = j->value("url", "");
      t.visible = j->value("visible", false);
      capTable(t);
      // Computed after capTable and in place of any signature the page sent, so it matches the
      // headers that are kept.
      t.sig = srcSig(t.headers);
      out.tables.push_back(std::move(t));
    }
  }
  return out;
}

Result<srcRead> srcTakeAll(srcDriver& d, const srcOpts& o, milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  srcRead all;
  std::optional<BErr> lastErr;
  for (;;) {
    // Each round starts empty, otherwise tables and errors of an earlier round would be carried
    // along.
    all = {};
    lastErr.reset();
    auto pages = d.Pages();
    if (!pages) return std::unexpected(pages.error());
    for (const srcPage& p : *pages) {
      auto r = srcExtractPage(d, p.id, p.title, o);
      if (!r) {
        lastErr = r.error();
        continue;
      }
      all.login = all.login || r->login;
      for (srcTable& t : r->tables) all.tables.push_back(std::move(t));
    }
    // Tested after a full round, so the pages are read once even when wait is 0.
    if (!all.tables.empty() || std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(700ms);
  }
  const auto size = [](const srcTable& t) {
    // Counted in cells, so 10 rows of 4 columns (40) come before 30 rows of 1 (30). Without
    // headers the width counts as 1, so the rows still weigh.
    return t.rows.size() * std::max<size_t>(1, t.headers.size());
  };
  std::stable_sort(all.tables.begin(), all.tables.end(), [&](const srcTable& a, const srcTable& b) {
    if (a.visible != b.visible) return a.visible;
    return size(a) > size(b);
  });
  // A page's error is reported only when no table was found and no page asked for a login;
  // otherwise the result says more.
  if (all.tables.empty() && lastErr && !all.login) return std::unexpected(*lastErr);
  return all;
}

int srcFind(const std::vector<srcTable>& tables, const Source& s) {
  int best = -1;
  double top = -1;
  for (size_t i = 0; i < tables.size(); ++i) {
    double score = sigScore(tables[i].sig, s.sig);
    // The same selector can carry a weaker match: with half the header parts shared the score is
    // 80 * 0.5 = 40, refused alone but accepted as 50.
    if (!s.sel.empty() && tables[i].sel == s.sel) score += 10;
    // Strictly greater, so the earlier table wins a tie. With no tables top stays -1 and the
    // result is -1.
    if (score > top) {
      top = score;
      best = int(i);
    }
  }
  return top < 48 ? -1 : best;
}

Result<srcTable> srcRefreshOne(srcDriver& d, milliseconds wait, const srcOpts& o, const Source& s) {
  auto tab = d.Open(s.url);
  if (!tab) return std::unexpected(tab.error());
  const auto end = std::chrono::steady_clock::now() + wait;
  bool login = false;
  srcOpts quick = o;
  // Polling reads without scrolling, which is quicker; the full read follows once the table has
  // shown up.
  quick.scroll = false;
  for (;;) {
    auto r = srcExtractPage(d, *tab, "", quick);
    if (r) {
      // Remembered over the rounds, so a login page seen at any time makes the final error
      // src_login.
      login = login || r->login;
      if (srcFind(r->tables, s) >= 0) {
        (void)d.Activate(*tab);
        srcOpts full = o;
        full.sig = s.sig;
        auto f = srcExtractPage(d, *tab, "", full);
        if (!f) return std::unexpected(f.error());
        // The full read returns a new list, so the position found in the quick one no longer
        // applies and the table is searched again.
        const int i = srcFind(f->tables, s);
        if (i < 0) return fail("src_notfound");
        // Closed only while another page is open, since closing the last tab can end the browser.
        // After an error the tab stays open.
        if (auto pages = d.Pages(); pages && pages->size() > 1) (void)d.CloseTab(*tab);
        return std::move(f->tables[size_t(i)]);
      }
    } else if (r.error().code == "src_closed") {
      return std::unexpected(r.error());
    }
    if (std::chrono::steady_clock::now() >= end) return fail(login ? "src_login" : "src_notfound");
    std::this_thread::sleep_for(1s);
  }
}

}  // namespace brinmar
