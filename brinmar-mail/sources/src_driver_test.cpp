#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/routes_test_util.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "sources/cdp.h"
#include "sources/server_sources.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// A loopback portal: /crew is a crew table (rows settable), /empty a page without one.
struct Portal {
  Portal() {
    srv.Get("/crew", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu);
      std::string body =
          "<html><head><title>Onboard crew</title></head><body><table id=\"crew\">"
          "<thead><tr><th>Family name</th><th>Given name</th><th>Rank</th>"
          "<th>Login</th></tr></thead><tbody>";
      for (const auto& r : rows)
        body += "<tr><td>" + r[0] + "</td><td>" + r[1] + "</td><td>" + r[2] +
                "</td><td><input type=password name=pw value=s3cret></td></tr>";
      res.set_content(body + "</tbody></table></body></html>", "text/html");
    });
    srv.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><title>Menu</title><body><p>Choose a list</p></body></html>",
                      "text/html");
    });
    port = srv.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  ~Portal() {
    srv.stop();
    thread.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  httplib::Server srv;
  std::thread thread;
  int port = 0;
  std::mutex mu;
  std::vector<std::array<std::string, 3>> rows = {{"Nord", "Karl", "Master"},
                                                  {"Berg", "Anna", "Chief Officer"}};
};

// The browser started on `profile`, found by its command line; its group is ended.
void endBrowser(const std::string& profile) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("--user-data-dir=" + profile + '\0') == std::string::npos) continue;
    const int pid = std::stoi(name);
    if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
  }
}

class DrivenBrowser : public RouteTest {};

// The DevTools HTTP side of a browser on loopback: the paths asked and a settable page list.
struct DevToolsStandIn {
  DevToolsStandIn() {
    srv.Get("/json/version", [this](const httplib::Request& q, httplib::Response& res) {
      note(q.path);
      res.set_content(R"({"Browser":"Stand-in/1","webSocketDebuggerUrl":"ws://127.0.0.1:1/x"})",
                      "application/json");
    });
    srv.Get("/json/list", [this](const httplib::Request& q, httplib::Response& res) {
      note(q.path);
      res.set_content(list, "application/json");
    });
    srv.Get(R"(/json/(close|activate)/(.*))", [this](const httplib::Request& q,
                                                     httplib::Response& res) {
      note(q.path);
      if (q.matches[2] == "gone") {
        res.status = 404;
        res.set_content("No such target id: gone\n", "text/plain");
      } else {
        res.set_content("Target is closing", "text/plain");
      }
    });
    port = srv.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  ~DevToolsStandIn() {
    srv.stop();
    thread.join();
  }
  void note(const std::string& path) {
    std::lock_guard lock(mu);
    paths.push_back(path);
  }
  httplib::Server srv;
  std::thread thread;
  int port = 0;
  std::mutex mu;
  std::vector<std::string> paths;
  std::string list = R"([
    {"id":"sw","type":"service_worker","url":"http://p/sw.js"},
    {"id":"dt","type":"page","url":"devtools://devtools/inspector.html"},
    {"id":"cr","type":"page","url":"chrome://newtab/"},
    {"id":"ex","type":"page","url":"chrome-extension://abc/x.html"},
    {"id":"ed","type":"page","url":"edge://settings"},
    {"id":"p1","type":"page","url":"about:blank","title":"Blank"}])";
};

// A browser program that notes its arguments (and a port file found at its start) beside
// `note` and publishes `port` in its profile's port file; 0 publishes nothing.
std::string standInBrowser(const fs::path& at, const std::string& note, int port) {
  const std::string script =
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + note +
      ".args'\necho run >> '" + note +
      ".runs'\ndir=$(printf '%s\\n' \"$@\" | sed -n 's/^--user-data-dir=//p')\n"
      "[ -e \"$dir/DevToolsActivePort\" ] && echo stale > '" + note + ".stale'\n" +
      (port > 0 ? "printf '" + std::to_string(port) + "\\n/devtools/browser/x\\n' > \"$dir/DevToolsActivePort\"\n"
                : std::string()) +
      "exit 0\n";
  EXPECT_TRUE(writeSync(at.string(), script));
  fs::permissions(at, fs::perms::owner_all);
  return at.string();
}

TEST(BrowserStart, ArgumentsPortFileAndEndpoints) {
  EnvGuard env;
  TestDir dir("drvstart");
  const std::string profile = (dir.path() / "sources-browser").string();
  env.set("BRINMAR_BROWSER", "  /no/such/browser  ");
  EXPECT_EQ(srcBrowserExe(), "/no/such/browser");
  env.set("BRINMAR_BROWSER_ARGS",
          "  --one    --two --remote-allow-origins=* --remote-debugging-address=0.0.0.0 ");
  {
    auto missing = newCDPBrowser(srcBrowserExe(), profile, {});
    EXPECT_TRUE(missing->Available());
    auto r = missing->Open("");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "src_nobrowser");
    EXPECT_NE(r.error().detail.find("/no/such/browser"), std::string::npos) << r.error().detail;
    EXPECT_EQ(missing->Pages().error().code, "src_notopen");
    EXPECT_EQ(missing->Open("ftp://x").error().code, "src_url");
  }

  DevToolsStandIn devtools;
  // DevTools is asked directly, never through a proxy of the environment.
  env.set("http_proxy", "http://127.0.0.1:1");
  env.set("no_proxy", nullptr);
  env.set("NO_PROXY", nullptr);
  const std::string note = (dir.path() / "browser").string();
  const std::string exe = standInBrowser(dir.path() / "browser.sh", note, devtools.port);
  ASSERT_TRUE(makeDirs(profile, 0755));
  ASSERT_TRUE(writeSync(profile + "/DevToolsActivePort", "1\n"));  // a browser gone
  auto drv = newCDPBrowser(exe, profile, {"--mine"});
  auto tab = drv->Open("");
  ASSERT_TRUE(tab) << errText(tab.error());
  EXPECT_EQ(*tab, "p1");
  EXPECT_EQ(readFile(note + ".args").value_or(""),
            "--remote-debugging-port=0\n--remote-debugging-address=127.0.0.1\n"
            "--user-data-dir=" + profile +
                "\n--no-first-run\n--no-default-browser-check\n--new-window\n--disable-sync\n"
                "--disable-backgrounding-occluded-windows\n--disable-renderer-backgrounding\n"
                "--disable-background-timer-throttling\n"
                "--disable-features=msEdgeSidebarV2,msHubApps,msWelcomePage,Translate\n"
                "--mine\n--one\n--two\nabout:blank\n");
  EXPECT_FALSE(fs::exists(note + ".stale"));  // the stale port file went first
  struct stat st {};
  ASSERT_EQ(::stat(profile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((profile + "/DevToolsActivePort").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);

  auto pages = drv->Pages();
  ASSERT_TRUE(pages) << errText(pages.error());
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ((*pages)[0].title, "Blank");
  EXPECT_TRUE(drv->Activate("p1"));
  EXPECT_TRUE(drv->CloseTab("p1"));
  auto gone = drv->CloseTab("gone");
  ASSERT_FALSE(gone);
  EXPECT_EQ(errText(gone.error()), "devtools /json/close/gone: 404 No such target id: gone");
  {
    std::lock_guard lock(devtools.mu);
    EXPECT_NE(std::find(devtools.paths.begin(), devtools.paths.end(), "/json/activate/p1"),
              devtools.paths.end());
    EXPECT_NE(std::find(devtools.paths.begin(), devtools.paths.end(), "/json/close/p1"),
              devtools.paths.end());
  }
  devtools.list = R"([{"id":"cr","type":"page","url":"chrome://newtab/"},
                      {"id":"w","type":"worker","url":"http://p/w.js"}])";
  pages = drv->Pages();
  ASSERT_TRUE(pages);
  EXPECT_TRUE(pages->empty());

  // A later run finds the browser through the port file and starts none.
  auto again = newCDPBrowser(exe, profile, {});
  EXPECT_TRUE(again->Pages());
  EXPECT_EQ(readFile(note + ".runs").value_or(""), "run\n");
}

TEST(BrowserStart, NoPortWithinFifteenSecondsIsBusy) {
  EnvGuard env;
  env.set("BRINMAR_BROWSER_ARGS", nullptr);
  TestDir dir("drvbusy");
  const std::string note = (dir.path() / "browser").string();
  auto drv = newCDPBrowser(standInBrowser(dir.path() / "browser.sh", note, 0),
                           (dir.path() / "profile").string(), {});
  auto r = drv->Open("http://127.0.0.1:1/x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "src_browser_busy");
  EXPECT_TRUE(readFile(note + ".args").value_or("").ends_with("\nhttp://127.0.0.1:1/x\n"));
}

// A browser program that publishes `port` in its profile's port file and runs until it is
// ended (the shell stays, with the arguments on its command line); each start appends its
// process id to `note`.pids.
std::string lingeringBrowser(const fs::path& at, const std::string& note, int port) {
  const std::string script = "#!/bin/sh\necho $$ >> '" + note + ".pids'\n" +
                             "dir=$(printf '%s\\n' \"$@\" | sed -n 's/^--user-data-dir=//p')\n"
                             "printf '" +
                             std::to_string(port) +
                             "\\n/devtools/browser/x\\n' > \"$dir/DevToolsActivePort\"\n"
                             "sleep 600\n";
  EXPECT_TRUE(writeSync(at.string(), script));
  fs::permissions(at, fs::perms::owner_all);
  return at.string();
}

std::vector<int> startedPids(const std::string& note) {
  std::vector<int> out;
  std::istringstream in(readFile(note + ".pids").value_or(""));
  for (int pid; in >> pid;) out.push_back(pid);
  return out;
}

bool groupRuns(int pgid) { return ::kill(-pgid, 0) == 0; }

TEST(BrowserEnd, IdleTimeAndTheDriverGoingEndTheBrowser) {
  EnvGuard env;
  env.set("BRINMAR_BROWSER_ARGS", nullptr);
  TestDir dir("drvend");
  DevToolsStandIn devtools;
  const std::string note = (dir.path() / "browser").string();
  const std::string profile = (dir.path() / "profile").string();
  const std::string exe = lingeringBrowser(dir.path() / "browser.sh", note, devtools.port);
  {
    auto drv = newCDPBrowser(exe, profile, {});
    ASSERT_TRUE(drv->Open(""));
    ASSERT_EQ(startedPids(note).size(), 1u);
    const int first = startedPids(note)[0];
    EXPECT_TRUE(groupRuns(first));
    const auto now = std::chrono::steady_clock::now();
    EXPECT_FALSE(drv->EndIfIdle(now + srcBrowserIdle - std::chrono::minutes(1)));
    EXPECT_TRUE(groupRuns(first));  // used within the idle time: kept
    EXPECT_TRUE(drv->EndIfIdle(now + srcBrowserIdle + std::chrono::minutes(1)));
    EXPECT_FALSE(groupRuns(first));
    EXPECT_FALSE(fs::exists(profile + "/DevToolsActivePort"));  // no port left to find
    EXPECT_FALSE(drv->EndIfIdle(now + 2 * srcBrowserIdle));     // nothing left to end
    ASSERT_TRUE(drv->Open(""));  // the next use starts it again on the same profile
    ASSERT_EQ(startedPids(note).size(), 2u);
    EXPECT_TRUE(groupRuns(startedPids(note)[1]));
  }
  EXPECT_FALSE(groupRuns(startedPids(note)[1]));  // the driver went: so did its browser
}

// Resolves once the tab's own page has loaded; a run in the blank page it leaves fails when
// that page goes, so the caller tries again.
const char* kLoaded =
    "new Promise((r) => location.href !== 'about:blank' && document.readyState === 'complete' "
    "? r('{}') : addEventListener('load', () => r('{}')))";
bool loaded(srcDriver& d, const std::string& tab) {
  for (int i = 0; i < 20; ++i)
    if (d.Eval(tab, kLoaded, std::chrono::seconds(60))) return true;
  return false;
}

// Tables the page script must read: spanned multi-level headings under a title row, a heading
// table drawn apart from its body, a grid that draws 20 of its 300 rows at a time (a while after
// each scroll), one that draws 5 of its 20 columns, a list that loads more rows at its end, and
// a sign-in field.
const char* kTablesPage = R"HTML(<!doctype html><html><head><title>Lists</title></head><body>
<table id="docs"><thead>
 <tr><th colspan="3">Crew documents of MV Test</th></tr>
 <tr><th rowspan="2">Name</th><th colspan="2">Passport</th></tr>
 <tr><th>No</th><th>Expiry</th></tr></thead>
 <tbody><tr><td rowspan="2">Nord</td><td>P1</td><td>2030</td></tr><tr><td>P2</td><td>2031</td></tr></tbody>
</table>
<div class="split"><table class="head"><thead><tr><th>Job</th><th>Due date</th></tr></thead></table>
 <div class="body"><table><tbody><tr><td>Purifier</td><td>2026-04-01</td></tr>
 <tr><td>Boiler</td><td>2026-05-01</td></tr></tbody></table></div></div>
<div id="vg" role="grid" aria-rowcount="301">
 <div role="row" aria-rowindex="1"><div role="columnheader">Code</div><div role="columnheader">Title</div></div>
 <div id="vs" style="height:200px;overflow-y:auto;position:relative">
  <div id="spacer" style="height:6000px"></div></div></div>
<div id="hg" role="grid" aria-colcount="20" aria-rowcount="11">
 <div id="hs" style="width:300px;overflow-x:auto"><div id="hin" style="width:2000px;height:240px;position:relative"></div></div></div>
<div id="more" style="height:120px;overflow-y:auto"><table id="list"><thead><tr><th>Item</th><th>Qty</th></tr></thead>
 <tbody></tbody></table></div>
<form><input type="password" name="pw" value="secret"></form>
<script>
const vs = document.getElementById('vs');
function draw() {
  vs.querySelectorAll('[role=row]').forEach((r) => r.remove());
  const first = Math.floor(vs.scrollTop / 20);
  for (let i = first; i < Math.min(300, first + 20); i++) {
    const r = document.createElement('div');
    r.setAttribute('role', 'row');
    r.setAttribute('aria-rowindex', String(i + 2));
    r.style.cssText = 'position:absolute;height:20px;top:' + (i * 20) + 'px';
    r.innerHTML = '<div role="gridcell">J' + i + '</div><div role="gridcell">Job ' + i + '</div>';
    vs.appendChild(r);
  }
}
let pending = null;  // rows come 250 ms after a scroll, as from a server
vs.addEventListener('scroll', () => {
  clearTimeout(pending);
  pending = setTimeout(draw, 250);
});
draw();
// A grid of 20 columns that draws the 5 in view.
const hs = document.getElementById('hs'), hin = document.getElementById('hin');
function hdraw() {
  hin.textContent = '';
  const first = Math.floor(hs.scrollLeft / 100);
  for (let r = -1; r < 10; r++) {
    const row = document.createElement('div');
    row.setAttribute('role', 'row');
    row.setAttribute('aria-rowindex', String(r + 2));
    for (let c = first; c < Math.min(20, first + 5); c++) {
      const cell = document.createElement('div');
      cell.setAttribute('role', r < 0 ? 'columnheader' : 'gridcell');
      cell.setAttribute('aria-colindex', String(c + 1));
      cell.style.cssText = 'position:absolute;width:100px;left:' + (c * 100) + 'px;top:' + ((r + 1) * 20) + 'px';
      cell.textContent = r < 0 ? 'H' + c : 'r' + r + 'c' + c;
      row.appendChild(cell);
    }
    hin.appendChild(row);
  }
}
hs.addEventListener('scroll', hdraw);
hdraw();
// A list that loads 10 more rows at its end, to 30; its first two rows are alike.
const more = document.getElementById('more'), body = document.querySelector('#list tbody');
function add() {
  for (let i = 0; i < 10; i++) {
    const n = body.rows.length;
    body.insertAdjacentHTML('beforeend', '<tr><td>' + (n < 2 ? 'Filter' : 'Item ' + n) + '</td><td>1</td></tr>');
  }
}
add();
more.addEventListener('scroll', () => {
  if (body.rows.length < 30 && more.scrollTop + more.clientHeight >= more.scrollHeight - 2) setTimeout(add, 200);
});
</script></body></html>)HTML";

TEST(PageScript, SpansSplitHeadingsVirtualGridsAndSignIn) {
  const std::string exe = findProgram("chromium");
  if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
  EnvGuard env;
  env.set("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu");
  TestDir dir("pagescript");
  const std::string profile = (dir.path() / "profile").string();
  struct End {
    std::string p;
    ~End() { endBrowser(p); }
  } end{profile};
  Portal portal;
  portal.srv.Get("/lists", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kTablesPage, "text/html");
  });
  auto drv = newCDPBrowser(exe, profile, {});
  auto tab = drv->Open(portal.url("/lists"));
  ASSERT_TRUE(tab) << errText(tab.error());
  // The page's load event first: a loaded machine may still be fetching it.
  ASSERT_TRUE(loaded(*drv, *tab));
  auto got = srcExtractPage(*drv, *tab, "", srcFullOpts);
  ASSERT_TRUE(got) << errText(got.error());
  srcRead r = std::move(*got);
  ASSERT_EQ(r.tables.size(), 5u);
  EXPECT_TRUE(r.login);
  const srcTable& docs = r.tables[2];  // the grids first, as candidates are read
  EXPECT_EQ(docs.headers, (std::vector<std::string>{"Name", "Passport No", "Passport Expiry"}));
  EXPECT_EQ(docs.rows, (std::vector<std::vector<std::string>>{{"Nord", "P1", "2030"},
                                                              {"Nord", "P2", "2031"}}));
  EXPECT_EQ(docs.sel, "#docs");
  const srcTable& split = r.tables[3];
  EXPECT_EQ(split.headers, (std::vector<std::string>{"Job", "Due date"}));
  EXPECT_EQ(split.rows.size(), 2u);
  const srcTable& grid = r.tables[0];
  EXPECT_EQ(grid.kind, "grid");
  EXPECT_EQ(grid.headers, (std::vector<std::string>{"Code", "Title"}));
  EXPECT_EQ(grid.rows.size(), 300u);
  EXPECT_EQ(grid.total, 300);
  EXPECT_TRUE(grid.scrolled);
  EXPECT_EQ(grid.rows.back(), (std::vector<std::string>{"J299", "Job 299"}));
  EXPECT_EQ(grid.url, portal.url("/lists"));
  EXPECT_EQ(grid.page, "Lists");
  const srcTable& wide = r.tables[1];
  ASSERT_EQ(wide.headers.size(), 20u);
  EXPECT_EQ(wide.headers[19], "H19");
  ASSERT_EQ(wide.rows.size(), 10u);
  EXPECT_EQ(wide.rows[9][19], "r9c19");
  EXPECT_EQ(wide.rows[0][0], "r0c0");
  const srcTable& list = r.tables[4];
  EXPECT_EQ(list.headers, (std::vector<std::string>{"Item", "Qty"}));
  ASSERT_EQ(list.rows.size(), 30u);  // both alike rows kept
  EXPECT_EQ(list.rows[1][0], "Filter");
  EXPECT_EQ(list.rows[29][0], "Item 29");
  EXPECT_TRUE(list.scrolled);
}

// Chromium started on a profile of a test's own, ended by pid when the test ends.
struct Chromium {
  Chromium() {
    exe = findProgram("chromium");
    env.set("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu");
    profile = (dir.path() / "profile").string();
  }
  ~Chromium() { endBrowser(profile); }
  EnvGuard env;
  TestDir dir{"chromium"};
  std::string exe, profile;
};

// Main world first, then frames depth first five levels down, at most 12, a throwing one left
// out: frame f1 holds d2, which holds d3 … d6 (the sixth level, not read).
std::string nestedFrames() {
  std::string inner = "<title>d6</title>";
  for (int lvl = 5; lvl >= 2; --lvl)
    inner = "<title>d" + std::to_string(lvl) + "</title><iframe srcdoc=\"" +
            htmlEscape(inner) + "\"></iframe>";
  std::string page = "<!doctype html><title>main</title>";
  for (int i = 1; i <= 20; ++i)
    page += "<iframe srcdoc=\"" +
            htmlEscape("<title>f" + std::to_string(i) + "</title>" +
                       (i == 1 ? "<iframe srcdoc=\"" + htmlEscape(inner) + "\"></iframe>" : "")) +
            "\"></iframe>";
  return page;
}

TEST(BrowserEval, FramesThrowsPromisesAndClosedTabs) {
  Chromium c;
  if (c.exe.empty()) GTEST_SKIP() << "chromium is not installed";
  Portal portal;
  portal.srv.Get("/frames", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(nestedFrames(), "text/html");
  });
  auto drv = newCDPBrowser(c.exe, c.profile, {});
  auto tab = drv->Open(portal.url("/frames"));
  ASSERT_TRUE(tab) << errText(tab.error());
  ASSERT_TRUE(loaded(*drv, *tab));
  auto r = drv->Eval(*tab,
                     "document.title === 'f3' ? (() => { throw new Error('no'); })() : "
                     "document.title",
                     std::chrono::seconds(30));
  ASSERT_TRUE(r) << errText(r.error());
  EXPECT_EQ(*r, (std::vector<std::string>{"main", "f1", "d2", "d3", "d4", "d5", "f2", "f4", "f5",
                                          "f6", "f7", "f8"}));

  auto thrown = drv->Eval(*tab, "(() => { throw new TypeError('bad cell'); })()",
                          std::chrono::seconds(30));
  ASSERT_FALSE(thrown);
  const std::string text = errText(thrown.error());
  EXPECT_TRUE(text.starts_with("page script: Uncaught")) << text;
  EXPECT_NE(text.find("TypeError: bad cell"), std::string::npos) << text;
  auto str = drv->Eval(*tab, "Promise.resolve('plain')", std::chrono::seconds(30));
  ASSERT_TRUE(str);
  EXPECT_EQ(str->at(0), "plain");
  auto obj = drv->Eval(*tab, "Promise.resolve({a: 1, b: [true]})", std::chrono::seconds(30));
  ASSERT_TRUE(obj);
  EXPECT_EQ(str->size(), obj->size());
  EXPECT_EQ(obj->at(0), R"({"a":1,"b":[true]})");

  // A tab made on the running browser, and a second driver (a later run) on the same profile.
  auto later = newCDPBrowser(c.exe, c.profile, {});
  auto made = later->Open(portal.url("/empty"));
  ASSERT_TRUE(made) << errText(made.error());
  EXPECT_NE(*made, *tab);
  auto pages = later->Pages();
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 2u);
  int browsers = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("--user-data-dir=" + c.profile + '\0') == std::string::npos) continue;
    const int pid = std::atoi(e.path().filename().c_str());
    if (pid > 0 && ::getpgid(pid) == pid) ++browsers;
  }
  EXPECT_EQ(browsers, 1);
  ASSERT_TRUE(drv->CloseTab(*made));
  auto closed = drv->Eval(*made, "1", std::chrono::seconds(30));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, "src_closed");
}

// Card lists, a sign-in laid out as a table, a same-origin frame, a long table, and a grid of
// the ag-grid-community package that draws only the rows in view.
std::string cardsPage(int n) {
  const char* cards[] = {"Name: Nord Karl<br>Rank: Master<br>Born: 1970-01-01",
                         "Name: Berg Anna<br>Rank: Chief Officer<br>Born: 1980-02-02",
                         "Name: Lund Erik<br>Rank: Bosun<br>Born: 1990-03-03"};
  std::string p = "<!doctype html><title>Crew</title><div class=\"list\">";
  for (int i = 0; i < n; ++i) p += std::string("<div class=\"card\">") + cards[i] + "</div>";
  return p + "</div>";
}

const char* kSignIn = R"HTML(<!doctype html><title>Sign in</title><table>
<tr><td>User</td><td><input name="user" value="karl"></td></tr>
<tr><td>Password</td><td><input type="password" name="pw" value="s3cret-pw"></td></tr>
<tr><td>PIN</td><td><input name="login_pin" value="4711"></td></tr></table>)HTML";

const char* kAgGrid = R"HTML(<!doctype html><title>Jobs</title><script src="/ag.js"></script>
<div id="g" style="height:300px;width:600px"></div><script>
const rows = [];
for (let i = 0; i < ROWS; i++) rows.push({code: 'J' + i, title: 'Job ' + i});
agGrid.createGrid(document.getElementById('g'), {rowData: rows,
  columnDefs: [{field: 'code', headerName: 'Code'}, {field: 'title', headerName: 'Title'}]});
</script>)HTML";

std::string agGridPage(int rows) {
  std::string p = kAgGrid;
  p.replace(p.find("ROWS"), 4, std::to_string(rows));
  return p;
}

TEST(PageScript, CardsSignInFramesLimitsAndAVirtualGridPackage) {
  Chromium c;
  if (c.exe.empty()) GTEST_SKIP() << "chromium is not installed";
  const std::string ag = std::string(BRINMAR_SOURCE_DIR) +
                         "/node_modules/ag-grid-community/dist/ag-grid-community.min.js";
  if (!fs::exists(ag)) GTEST_SKIP() << "ag-grid-community is not installed";
  Portal portal;
  auto page = [&](const std::string& path, std::string body) {
    portal.srv.Get(path, [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "text/html");
    });
  };
  page("/cards3", cardsPage(3));
  page("/cards2", cardsPage(2));
  page("/signin", kSignIn);
  page("/framed", "<!doctype html><title>In frame</title><table><tr><th>Job</th><th>Due</th></tr>"
                  "<tr><td>Purifier</td><td>2026-04-01</td></tr></table>");
  page("/outer", "<!doctype html><title>Outer</title><iframe src=\"/framed\"></iframe>");
  std::string big = "<!doctype html><title>Big</title><table><tr><th>N</th><th>Sq</th></tr>";
  for (int i = 0; i < 8000; ++i)
    big += "<tr><td>" + std::to_string(i) + "</td><td>" + std::to_string(i * i) + "</td></tr>";
  page("/big", big + "</table>");
  page("/ag", agGridPage(300));
  const std::string agText = readFile(ag).value_or("");
  portal.srv.Get("/ag.js", [&agText](const httplib::Request&, httplib::Response& res) {
    res.set_content(agText, "text/javascript");
  });

  auto drv = newCDPBrowser(c.exe, c.profile, {});
  auto read = [&](const std::string& path, const srcOpts& o) {
    auto tab = drv->Open(portal.url(path));
    EXPECT_TRUE(tab) << errText(tab.error());
    if (!tab) return srcRead{};
    EXPECT_TRUE(loaded(*drv, *tab));
    auto r = srcExtractPage(*drv, *tab, "", o);
    EXPECT_TRUE(r) << errText(r.error());
    return r ? *r : srcRead{};
  };

  srcSawCards = false;
  srcRead r = read("/cards3", srcFullOpts);
  ASSERT_EQ(r.tables.size(), 1u);
  EXPECT_EQ(r.tables[0].kind, "cards");
  EXPECT_EQ(r.tables[0].headers, (std::vector<std::string>{"Name", "Rank", "Born"}));
  EXPECT_EQ(r.tables[0].rows[1], (std::vector<std::string>{"Berg Anna", "Chief Officer",
                                                           "1980-02-02"}));
  EXPECT_EQ(r.tables[0].sel, "html > body > div.list");
  EXPECT_TRUE(srcSawCards);
  srcSawCards = false;
  EXPECT_TRUE(read("/cards2", srcFullOpts).tables.empty());
  EXPECT_FALSE(srcSawCards);

  {
    auto tab = drv->Open(portal.url("/signin"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(loaded(*drv, *tab));
    auto texts = drv->Eval(*tab, srcReadExpr(srcFullOpts), std::chrono::seconds(80));
    ASSERT_TRUE(texts) << errText(texts.error());
    for (const std::string& t : *texts) {
      EXPECT_EQ(t.find("s3cret-pw"), std::string::npos);
      EXPECT_EQ(t.find("4711"), std::string::npos);
    }
    auto got = srcExtractPage(*drv, *tab, "", srcFullOpts);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->login);
    ASSERT_EQ(got->tables.size(), 1u);
    EXPECT_EQ(got->tables[0].rows, (std::vector<std::vector<std::string>>{
                                       {"User", "karl"}, {"Password", ""}, {"PIN", ""}}));
  }
  {
    // The frame's own run only skips: the top document's run reads the frame's table.
    auto tab = drv->Open(portal.url("/outer"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(loaded(*drv, *tab));
    auto texts = drv->Eval(*tab, srcReadExpr(srcFullOpts), std::chrono::seconds(80));
    ASSERT_TRUE(texts) << errText(texts.error());
    ASSERT_EQ(texts->size(), 2u);
    EXPECT_EQ(texts->at(1), R"({"skip":true})");
    auto top = jsonParse(texts->at(0)).value();
    ASSERT_EQ(top["tables"].size(), 1u);
    EXPECT_EQ(top["tables"][0]["frame"], true);
    EXPECT_EQ(top["tables"][0]["headers"], Json::parse(R"(["Job","Due"])"));
  }

  srcOpts capped = srcFullOpts;
  r = read("/big", capped);
  ASSERT_EQ(r.tables.size(), 1u);
  EXPECT_EQ(r.tables[0].rows.size(), 5000u);
  EXPECT_TRUE(r.tables[0].truncated);

  r = read("/ag", srcFullOpts);
  ASSERT_EQ(r.tables.size(), 1u);
  const srcTable& g = r.tables[0];
  EXPECT_EQ(g.headers, (std::vector<std::string>{"Code", "Title"}));
  ASSERT_EQ(g.rows.size(), 300u);
  EXPECT_EQ(g.total, 300);
  EXPECT_TRUE(g.scrolled);
  EXPECT_FALSE(g.truncated);
  EXPECT_EQ(g.rows[299], (std::vector<std::string>{"J299", "Job 299"}));
  // The row limit reached while scrolling marks the grid cut.
  capped.maxRows = 50;
  r = read("/ag", capped);
  ASSERT_EQ(r.tables.size(), 1u);
  EXPECT_EQ(r.tables[0].rows.size(), 50u);
  EXPECT_TRUE(r.tables[0].truncated);

  // A grid in a tab behind another is read as drawn, unscrolled.
  auto back = drv->Open(portal.url("/ag"));
  ASSERT_TRUE(back);
  ASSERT_TRUE(loaded(*drv, *back));
  auto front = drv->Open(portal.url("/cards2"));
  ASSERT_TRUE(front);
  ASSERT_TRUE(loaded(*drv, *front));
  auto hidden = srcExtractPage(*drv, *back, "", srcFullOpts);
  ASSERT_TRUE(hidden) << errText(hidden.error());
  ASSERT_EQ(hidden->tables.size(), 1u);
  EXPECT_FALSE(hidden->tables[0].visible);
  EXPECT_FALSE(hidden->tables[0].scrolled);
  EXPECT_LT(hidden->tables[0].rows.size(), 300u);
}

// Debian's chromium as the driven browser against a loopback portal.
TEST_F(DrivenBrowser, OpensTakesAndRefreshesARealPage) {
  const std::string exe = findProgram("chromium");
  if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
  EnvGuard env;
  env.set("BRINMAR_BROWSER", exe);
  env.set("BRINMAR_BROWSER_ARGS", "--headless=new   --no-sandbox --disable-gpu");
  const std::string profile = data + "/sources-browser";
  struct End {
    std::string p;
    ~End() { endBrowser(p); }
  } end{profile};
  Portal portal;

  EXPECT_TRUE(json("GET", "/api/sources")["browser"].get<bool>());
  Json tab = json("POST", "/api/sources/open", R"({"url":")" + portal.url("/empty") + R"("})");
  EXPECT_FALSE(tab["tab"].get<std::string>().empty());
  struct stat st {};
  ASSERT_EQ(::stat(profile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The DevTools port listens on loopback only.
  const std::string port =
      std::string(trimSpace(readFile(profile + "/DevToolsActivePort").value_or("").substr(0, 6)));
  auto ss = runOutput({"ss", "-ltnH"}, 1 << 20);
  if (ss) {
    bool seen = false;
    size_t at = 0;
    for (size_t nl; (nl = ss->find('\n', at)) != std::string::npos; at = nl + 1) {
      const std::string line = ss->substr(at, nl - at);
      if (line.find(":" + port + " ") == std::string::npos) continue;
      seen = true;
      EXPECT_NE(line.find("127.0.0.1:" + port), std::string::npos) << line;
    }
    EXPECT_TRUE(seen) << *ss;
  }

  EXPECT_EQ(errCode("POST", "/api/sources/take", R"({"kind":"crew","sig":""})"), "src_notables");

  const std::string crewTab =
      json("POST", "/api/sources/open", R"({"url":")" + portal.url("/crew") + R"("})")["tab"];
  ASSERT_TRUE(loaded(*srcDriverOf(*s), crewTab));
  Json r = json("POST", "/api/sources/take", R"({"kind":"crew","sig":""})");
  ASSERT_GE(r["tables"].size(), 1u);
  const Json& t = r["tables"][0];
  EXPECT_EQ(t["page"], "Onboard crew");
  EXPECT_EQ(t["url"], portal.url("/crew"));
  EXPECT_EQ(t["headers"], Json::parse(R"(["Family name","Given name","Rank","Login"])"));
  EXPECT_EQ(t["rows"][1],
            Json::parse(R"(["Berg","Anna","Chief Officer",""])"));  // never the password
  EXPECT_EQ(t["cols"][0]["field"], "family");
  EXPECT_EQ(t["cols"][2]["field"], "rank");
  Json acc = json("POST", "/api/sources/accept",
                  R"({"key":")" + r["key"].get<std::string>() +
                      R"(","table":0,"source":{"kind":"crew","name":"Crew"}})");
  const std::string id = acc["results"][0]["source"]["id"];
  EXPECT_EQ(acc["results"][0]["source"]["url"], portal.url("/crew"));

  // One more on the portal: the refresh reads it and applies nothing.
  {
    std::lock_guard lock(portal.mu);
    portal.rows.push_back({"Lund", "Erik", "Bosun"});
  }
  r = json("POST", "/api/sources/refresh", R"({"ids":[")" + id + R"("]})");
  ASSERT_EQ(r["results"].size(), 1u);
  EXPECT_EQ(r["results"][0]["ok"], true) << r.dump();
  EXPECT_EQ(r["results"][0]["diff"]["added"], 1);
  std::lock_guard lock(app->mu);
  EXPECT_EQ(crewOf(*app).crew.size(), 2u);
}

}  // namespace
}  // namespace brinmar
