// "Collect everything" in Debian's chromium (headless) on a loopback portal signed in by cookie:
// a list of RECORDS records paged by page and size 50, and one detail call per record. Prints
// the requests the portal answered, the run's time and the requests a minute beside the ideal of
// one request every 334 ms.
//
//   collect_bench [RECORDS=120]

#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/state.h"
#include "core/store.h"
#include "platform/process.h"
#include "shell/server.h"
#include "sources/cdp.h"
#include "sources/src_driver.h"
#include "sources/srccollect.h"
#include "sources/srcgeneric.h"

using namespace brinmar;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void endBrowser(const std::string& profile) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("--user-data-dir=" + profile + '\0') == std::string::npos) continue;
    const int pid = std::atoi(e.path().filename().c_str());
    if (pid > 0 && ::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 120;
  const std::string exe = findProgram("chromium");
  if (exe.empty()) {
    std::fprintf(stderr, "collect_bench: chromium is not installed\n");
    return 1;
  }
  std::string data = (fs::temp_directory_path() / "collect-bench-XXXXXX").string();
  if (!::mkdtemp(data.data())) return 1;
  setDataFlag(data);
  auto app = newApp();
  server s(*app, std::string(48, 'b'), 0, false, "k");
  ::setenv("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu", 1);
  const std::string profile = data + "/profile";
  auto drv = newCDPBrowser(exe, profile, {});

  std::atomic<int> answered{0};
  httplib::Server srv;
  srv.Get("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "sid=bench; Path=/");
    res.set_redirect("/app");
  });
  srv.Get("/app", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><title>Portal</title>", "text/html");
  });
  srv.Get("/api/crew", [&](const httplib::Request& req, httplib::Response& res) {
    ++answered;
    const int page = std::max(1, std::atoi(req.get_param_value("page").c_str()));
    Json list = Json::array();
    for (int i = (page - 1) * 50; i < std::min(records, page * 50); ++i)
      list.push_back(Json{{"empId", 500000 + i}, {"name", fmt::format("Seafarer {}", i)}});
    res.set_content(Json{{"data", list}}.dump(), "application/json");
  });
  srv.Get("/api/crew/detail", [&](const httplib::Request& req, httplib::Response& res) {
    ++answered;
    res.set_content(Json{{"empId", req.get_param_value("empId")}, {"passport", "P1"}}.dump(),
                    "application/json");
  });
  const int port = srv.bind_to_any_port("127.0.0.1");
  std::thread th([&] { srv.listen_after_bind(); });
  while (!srv.is_running()) std::this_thread::yield();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  int rc = 0;
  auto tab = drv->Open(base + "/login");
  if (!tab) {
    std::fprintf(stderr, "open: %s\n", errText(tab.error()).c_str());
    rc = 1;
  } else {
    const char* ready =
        "new Promise((r) => location.pathname === '/app' && document.readyState === 'complete' "
        "? r('1') : addEventListener('load', () => r('1')))";
    for (int i = 0; i < 60; ++i)
      if (drv->Eval(*tab, ready, 2s)) break;
    const std::vector<learnEndpoint> eps = {
        {.method = "GET", .path = "/api/crew", .listKey = "data", .idField = "empId"},
        {.method = "GET", .path = "/api/crew/detail", .idParam = "empId"}};
    const std::map<std::string, std::string> last = {
        {"GET /api/crew", base + "/api/crew?page=1&size=50"},
        {"GET /api/crew/detail", base + "/api/crew/detail?empId=500000"}};
    const genericPlan plan = planGeneric(eps, last, base + "/app");
    auto job = std::make_shared<collectJob>("generic", std::vector<collectItem>{}, 0);
    const auto t0 = std::chrono::steady_clock::now();
    runGenericCollect(s, *drv, *tab, job, plan, {}, last, kGenericMaxRequests);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const collectProgress p = job->progress();
    const double perMin = answered.load() * 60.0 / secs;
    fmt::print(
        "collect everything: {} records, {} requests in {:.1f} s, {:.0f} requests a minute "
        "(ideal at 334 ms: {:.0f}); done {}, errors {}{}\n",
        records, answered.load(), secs, perMin, 60000.0 / kCollectDelayMs, p.done, p.errors,
        p.lastErr.empty() ? "" : ", " + p.lastErr);
    if (!p.lastErr.empty()) rc = 1;
  }
  srv.stop();
  th.join();
  endBrowser(profile);
  std::error_code ec;
  fs::remove_all(data, ec);
  return rc;
}
