// Learning and the generic collection through the routes, in Debian's chromium on a loopback
// portal: a cookie sign-in and a frame set of three pages whose buttons make the data calls.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/routes_test_util.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_env.h"
#include "sources/cdp.h"
#include "sources/server_sources.h"
#include "sources/sources.h"
#include "sources/src_driver.h"
#include "sources/srccollect.h"
#include "sources/srclearn.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ends the browser started on `profile`: its process group, by the leader's pid.
void endBrowser(const std::string& profile) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("--user-data-dir=" + profile + '\0') == std::string::npos) continue;
    const int pid = std::atoi(e.path().filename().c_str());
    if (pid > 0 && ::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
  }
}

const char* kSid = "s3cr3t-cookie";

// Frame pages: a button whose click makes the frame's calls, one after the other.
const char* kListFrame = R"JS(<button id="go" onclick="fetch('/api/crew?page=1&size=50',
  {headers: {servicepath: 'sp-1'}}).then((r) => r.text())">Crew</button>)JS";
const char* kStaffFrame =
    R"JS(<button id="go" onclick="fetch('/api/staff?offset=0&limit=25').then((r) => r.text())">Staff</button>)JS";
const char* kDetailFrame = R"JS(<button id="go" onclick="(async () => {
  await (await fetch('/api/crew/detail?empId=500003')).text();
  await (await fetch('/api/crew/save', {method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({empId: 500003})})).text();
  await (await fetch('/api/crew/delete?empId=500001')).text();
  await fetch('/api/done');
})()">Detail</button>)JS";

class LearnInChromium : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    exe = findProgram("chromium");
    if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
    env.set("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu");
    profile = (dir.path() / "profile").string();
    drv = newCDPBrowser(exe, profile, {});
    s->src.drv = drv;
    servePortal();
  }
  void TearDown() override {
    if (auto job = currentJob(*s)) {
      job->cancel();
      EXPECT_TRUE(job->waitFinished(300s));
    }
    stopRecorder(*s);
    if (!profile.empty()) endBrowser(profile);
    if (th.joinable()) {
      srv.stop();
      th.join();
    }
    RouteTest::TearDown();
  }

  static Json person(int i) {
    return Json{{"empId", 500000 + i}, {"name", "Seafarer " + std::to_string(i)}};
  }
  void note(const httplib::Request& req) {
    std::lock_guard lock(mu);
    std::string line = req.method + " " + req.path;
    if (!req.params.empty()) {
      std::string q;
      for (const auto& [k, v] : req.params) q += (q.empty() ? "" : "&") + k + "=" + v;
      line += "?" + q;
    }
    log.push_back(line);
    if (req.path.starts_with("/api/")) {
      if (req.get_header_value("Cookie").find(kSid) == std::string::npos) ++noCookie;
      servicePaths.insert(req.get_header_value("servicepath"));
    }
  }
  void servePortal() {
    auto page = [&](const std::string& path, std::string html) {
      srv.Get(path, [this, html](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content(html, "text/html");
      });
    };
    srv.Get("/login", [this](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.set_header("Set-Cookie", std::string("sid=") + kSid + "; Path=/; HttpOnly");
      res.set_redirect("/app");
    });
    page("/app", R"(<!doctype html><html><head><title>Portal</title></head>
<frameset cols="*,*,*"><frame src="/f/list"><frame src="/f/staff"><frame src="/f/detail"></frameset></html>)");
    page("/f/list", kListFrame);
    page("/f/staff", kStaffFrame);
    page("/f/detail", kDetailFrame);
    auto api = [&](const std::string& path, std::function<Json(const httplib::Request&)> f) {
      auto h = [this, f](const httplib::Request& req, httplib::Response& res) {
        note(req);
        if (req.get_header_value("Cookie").find(kSid) == std::string::npos) {
          res.status = 401;
          return res.set_content("{}", "application/json");
        }
        res.set_content(f(req).dump(), "application/json");
      };
      srv.Get(path, h);
      srv.Post(path, h);
    };
    const auto num = [](const httplib::Request& r, const char* k, int d) {
      return r.has_param(k) ? std::atoi(r.get_param_value(k).c_str()) : d;
    };
    api("/api/crew", [num](const httplib::Request& r) {
      Json list = Json::array();
      const int page = num(r, "page", 1), size = num(r, "size", 50);
      for (int i = (page - 1) * size; i < std::min(120, page * size); ++i)
        list.push_back(person(i));
      return Json{{"data", list}, {"total", 120}};
    });
    api("/api/staff", [num](const httplib::Request& r) {
      Json list = Json::array();
      const int off = num(r, "offset", 0), lim = num(r, "limit", 25);
      for (int i = off; i < std::min(120, off + lim); ++i) list.push_back(person(i));
      return list;
    });
    api("/api/crew/detail", [num](const httplib::Request& r) {
      return Json{{"empId", num(r, "empId", 0)}, {"passport", "P" + r.get_param_value("empId")}};
    });
    for (const char* p : {"/api/crew/save", "/api/crew/delete", "/api/done"})
      api(p, [](const httplib::Request&) { return Json{{"ok", true}}; });
    srv.Get("/api/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1200000, 'x'), "text/plain");
    });
    port = srv.bind_to_any_port("127.0.0.1");
    th = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
    base = "http://127.0.0.1:" + std::to_string(port);
  }
  size_t logged(const std::string& line) {
    std::lock_guard lock(mu);
    return size_t(std::count(log.begin(), log.end(), line));
  }
  size_t at(const std::string& line) {
    std::lock_guard lock(mu);
    return size_t(std::find(log.begin(), log.end(), line) - log.begin());
  }
  // The tab, once the frame set and its frames have loaded.
  std::string openPortal() {
    auto tab = drv->Open(base + "/login");
    EXPECT_TRUE(tab) << errText(tab.error());
    if (!tab) return {};
    const char* ready =
        "new Promise((r) => document.readyState === 'complete' && location.pathname === '/app' ? "
        "r('1') : addEventListener('load', () => r('1')))";
    bool up = false;
    for (int i = 0; i < 60 && !up; ++i) up = bool(drv->Eval(*tab, ready, 2s));
    EXPECT_TRUE(up);
    return *tab;
  }
  bool learnedAll(size_t n) {
    for (int i = 0; i < 20000000; ++i) {
      auto st = recorderStore(*s);
      if (st && st->endpoints().size() >= n) return true;
      std::this_thread::yield();
    }
    return false;
  }

  EnvGuard env;
  std::string exe, profile, base;
  std::shared_ptr<srcDriver> drv;
  httplib::Server srv;
  std::thread th;
  int port = 0;
  std::mutex mu;  // the portal's log
  std::vector<std::string> log;
  int noCookie = 0;
  std::set<std::string> servicePaths;
};

TEST_F(LearnInChromium, LearnsByClicksThenCollectsEveryListAndRecord) {
  EXPECT_EQ(errCode("POST", "/api/sources/learn", R"({"on":true})"), "src_notopen");
  EXPECT_EQ(json("GET", "/api/sources/learn/status"), Json({{"on", false}, {"count", 0}}));
  const std::string tab = openPortal();
  ASSERT_FALSE(tab.empty());

  EXPECT_EQ(json("POST", "/api/sources/learn", R"({"on":true})"),
            Json({{"on", true}, {"count", 0}, {"endpoints", Json::array()}}));
  auto first = recorderStore(*s);
  auto clicked = drv->Eval(tab,
                           "(() => { const b = document.getElementById('go'); "
                           "if (b) b.click(); return 'ok'; })()",
                           30s);
  ASSERT_TRUE(clicked) << errText(clicked.error());
  ASSERT_TRUE(learnedAll(6));
  EXPECT_EQ(json("POST", "/api/sources/learn", R"({"on":true})")["count"], 6);
  EXPECT_EQ(recorderStore(*s), first);  // the first recorder kept
  std::map<std::string, std::string> kinds;
  const Json status = json("GET", "/api/sources/learn");
  for (const Json& e : status["endpoints"]) {
    EXPECT_EQ(e["count"], 1);
    kinds[e["method"].get<std::string>() + " " + e["path"].get<std::string>()] = e["kind"];
  }
  EXPECT_EQ(kinds["GET /api/crew"], "list");
  EXPECT_EQ(kinds["GET /api/staff"], "list");
  EXPECT_EQ(kinds["GET /api/crew/detail"], "detail");
  EXPECT_EQ(kinds["POST /api/crew/save"], "detail");  // its body names the record
  EXPECT_EQ(kinds["GET /api/done"], "other");

  // The question names the calls to replay: no POST, no action, nothing of another site.
  Json ask = json("POST", "/api/sources/collect", R"({"mode":"generic"})");
  std::set<std::string> calls;
  for (const Json& e : ask["endpoints"]) calls.insert(e.get<std::string>());
  EXPECT_EQ(calls,
            (std::set<std::string>{"GET /api/crew", "GET /api/staff", "GET /api/crew/detail"}));
  EXPECT_EQ(ask["skipped"], 1);
  EXPECT_EQ(ask["requests"], 2000);
  EXPECT_FALSE(currentJob(*s));
  EXPECT_EQ(json("POST", "/api/sources/collect", R"({"mode":"generic","confirm":true})"),
            Json({{"started", true}, {"mode", "generic"}}));
  auto job = currentJob(*s);
  ASSERT_TRUE(job);
  ASSERT_TRUE(job->waitFinished(300s));
  const Json st = json("GET", "/api/sources/collect/status");
  EXPECT_EQ(st["done"], 2 + 120) << st.dump();
  EXPECT_EQ(st["errors"], 0);
  EXPECT_FALSE(st.contains("lastErr"));
  EXPECT_EQ(errCode("POST", "/api/sources/collect/preview", "{}"), "src_collect_none");

  EXPECT_EQ(logged("GET /api/crew?page=2&size=50"), 1u);
  EXPECT_EQ(logged("GET /api/crew?page=3&size=50"), 1u);
  EXPECT_LT(at("GET /api/staff?limit=25&offset=0"), at("GET /api/staff?limit=25&offset=25"));
  EXPECT_EQ(logged("POST /api/crew/save"), 1u);  // the click's own, never replayed
  EXPECT_EQ(logged("GET /api/crew/delete?empId=500001"), 1u);
  EXPECT_EQ(logged("GET /api/crew/detail?empId=500119"), 1u);
  EXPECT_EQ(noCookie, 0);
  EXPECT_EQ(servicePaths, (std::set<std::string>{"", "sp-1"}));
  {
    std::lock_guard lock(app->mu);
    std::map<std::string, int> rows;
    for (const Source& src : sourcesOf(*app).sources) {
      EXPECT_EQ(src.kind, "other");
      rows[src.name] = src.rows;
    }
    EXPECT_EQ(rows, (std::map<std::string, int>{{"Collected · crew", 120},
                                                {"Collected · staff", 120},
                                                {"Collected · detail", 120}}));
  }

  // The page fetch itself: the page's sign-in, bodies cut inside the page, a failed request.
  auto batch = fetchBatch(*drv, tab, {base + "/api/big", "http://127.0.0.1:1/x"}, {}, 1);
  ASSERT_TRUE(batch) << errText(batch.error());
  ASSERT_EQ(batch->size(), 2u);
  EXPECT_EQ((*batch)[0].status, 200);
  EXPECT_EQ((*batch)[0].body.size(), 1000000u);
  EXPECT_EQ((*batch)[1].status, 0);
  EXPECT_FALSE((*batch)[1].error.empty());

  // Off: the model is saved without any value of the sign-in.
  EXPECT_EQ(json("POST", "/api/sources/learn", R"({"on":false})"),
            Json({{"on", false}, {"count", 0}}));
  const fs::path file = fs::path(data) / "srclearned-other.json";
  ASSERT_TRUE(fs::exists(file));
  struct stat sb {};
  ASSERT_EQ(::stat(file.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  auto text = readFile(file.string());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"/api/crew\""), std::string::npos);
  EXPECT_NE(text->find("\"/api/crew/detail\""), std::string::npos);
  EXPECT_EQ(text->find(kSid), std::string::npos);

  // A body that is not JSON switches learning off too.
  EXPECT_EQ(json("POST", "/api/sources/learn", R"({"on":true})")["on"], true);
  EXPECT_EQ(json("POST", "/api/sources/learn", "not json"), Json({{"on", false}, {"count", 0}}));
}

}  // namespace
}  // namespace brinmar
