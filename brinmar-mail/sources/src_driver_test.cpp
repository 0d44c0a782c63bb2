#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "shell/routes_test_util.h"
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
  env.set("BRINMAR_BROWSER_ARGS", "--headless=new --disable-gpu");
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

// Debian's chromium as the driven browser against a loopback portal.
TEST_F(DrivenBrowser, OpensTakesAndRefreshesARealPage) {
  const std::string exe = findProgram("chromium");
  if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
  EnvGuard env;
  env.set("BRINMAR_BROWSER", exe);
  env.set("BRINMAR_BROWSER_ARGS", "--headless=new   --disable-gpu");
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
  EXPECT_EQ(app->crew.size(), 2u);
}

}  // namespace
}  // namespace brinmar
