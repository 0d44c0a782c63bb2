// The driven browser's reading and learning, in Debian's chromium (headless) on loopback pages.
//
//   srcread_bench grid AGGRID_JS [ROWS=8000]   reads a grid of the ag-grid-community package with
//                                              ROWS rows: the time to the 5,000-row cap, rows a
//                                              second, and the rows the grid draws per step
//   srcread_bench learn FILE [ROUNDS=10]       learnStore.add of a call whose reply is FILE (JSON):
//                                              median and p90 in milliseconds
//   srcread_bench flood [RATE=200] [SECONDS=5] a page sends RATE XHRs a second while the recorder
//                                              runs: calls sent, learned, and events dropped
//   srcread_bench write FILE [MIB=4]           writes a JSON crew list of about MIB MiB

#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/timing.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "sources/cdp.h"
#include "sources/src_driver.h"
#include "sources/srclearn.h"

using namespace brinmar;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A loopback site, the browser on a profile of its own, both ended at exit.
struct Rig {
  Rig() {
    // The process id makes the path unique to this run; the destructor finds the browser by it.
    profile = (fs::temp_directory_path() / ("srcread-" + std::to_string(::getpid()))).string();
    ::setenv("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu", 1);
    drv = newCDPBrowser(findProgram("chromium"), profile, {});
  }
  ~Rig() {
    // The serving thread returns from its loop only after stop(), so the join has to follow. The
    // thread is not joinable when listen() was never called.
    srv.stop();
    if (th.joinable()) th.join();
    // Looks for the browser among all processes by the profile folder on its command line.
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream f(e.path() / "cmdline");
      std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // Arguments in /proc cmdline end with a NUL. Matching it too keeps the profile srcread-12
      // from also matching srcread-123.
      if (cmd.find("--user-data-dir=" + profile + '\0') == std::string::npos) continue;
      const int pid = std::atoi(e.path().filename().c_str());
      // Only a group's leader is signalled, with the negative id, which reaches its whole group.
      // Names such as "self" turn into 0 and are left out; kill with 0 would hit this program's
      // own group.
      if (pid > 0 && ::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
    }
    std::error_code ec;
    // The error_code form does not throw for a file that cannot be removed, which matters in a
    // destructor.
    fs::remove_all(profile, ec);
  }
  // Binds first to learn the free port, then serves on the thread and waits until the server runs,
  // so the returned address can be opened at once. Call it once per Rig: assigning to a thread
  // that is still joinable ends the program.
  std::string listen() {
    const int port = srv.bind_to_any_port("127.0.0.1");
    th = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
    return "http://127.0.0.1:" + std::to_string(port);
  }
  std::string open(const std::string& url) {
    auto tab = drv->Open(url);
    if (!tab) {
      std::fprintf(stderr, "open: %s\n", errText(tab.error()).c_str());
      std::exit(1);
    }
    // A new tab's about:blank also counts as complete, hence the check of the address; otherwise
    // the load event settles the promise.
    const char* ready =
        "new Promise((r) => location.href !== 'about:blank' && document.readyState === "
        "'complete' ? r('1') : addEventListener('load', () => r('1')))";
    // An evaluation can fail when the page changes under it, so it is tried again: up to 60 times
    // of at most two seconds. The tab is returned even if none succeeds.
    for (int i = 0; i < 60; ++i)
      if (drv->Eval(*tab, ready, 2s)) break;
    return *tab;
  }
  // Declared before the thread that uses it, so it is destroyed after it.
  httplib::Server srv;
  std::thread th;
  std::string profile;
  std::shared_ptr<srcDriver> drv;
};

int grid(const std::string& agjs, int rows) {
  Rig rig;
  const std::string js = readFile(agjs).value_or("");
  if (js.empty()) {
    std::fprintf(stderr, "no %s\n", agjs.c_str());
    return 1;
  }
  rig.srv.Get("/ag.js", [&js](const httplib::Request&, httplib::Response& res) {
    res.set_content(js, "text/javascript");
  });
  const std::string page =
      fmt::format(R"(<!doctype html><title>Jobs</title><script src="/ag.js"></script>
<div id="g" style="height:600px;width:800px"></div><script>
const rows = [];
for (let i = 0; i < {}; i++) rows.push({{code: 'J' + i, title: 'Job ' + i, due: '2026-0' + (1 + i % 9) + '-1' + (i % 10)}});
agGrid.createGrid(document.getElementById('g'), {{rowData: rows,
  columnDefs: [{{field: 'code'}}, {{field: 'title'}}, {{field: 'due'}}]}});
</script>)",
                  rows);
  rig.srv.Get("/grid", [&page](const httplib::Request&, httplib::Response& res) {
    res.set_content(page, "text/html");
  });
  const std::string tab = rig.open(rig.listen() + "/grid");
  // Counts distinct row numbers, so a row drawn in several elements counts once, and takes one off
  // for the header. It runs before the read, while the grid still shows its first view.
  auto drawn = rig.drv->Eval(
      tab,
      "String(new Set(Array.from(document.querySelectorAll('[role=row][aria-rowindex]'), "
      "(r) => r.getAttribute('aria-rowindex'))).size - 1)",
      10s);
  // Starts once the page has loaded and the drawn rows are counted, so neither is in the time.
  const auto t0 = std::chrono::steady_clock::now();
  auto r = srcExtractPage(*rig.drv, tab, "", srcFullOpts);
  const double ms = msSince(t0);
  if (!r || r->tables.empty()) {
    std::fprintf(stderr, "read: %s\n", r ? "no table" : errText(r.error()).c_str());
    return 1;
  }
  const srcTable& t = r->tables[0];
  // Stops at the first gap: if J0 to J41 are followed by J43, it is 42 however many rows were
  // read. Equal to the number of rows read, it shows that none was skipped or doubled.
  size_t inOrder = 0;  // rows J0, J1, … as the grid holds them, none missed
  while (inOrder < t.rows.size() && !t.rows[inOrder].empty() &&
         t.rows[inOrder][0] == "J" + std::to_string(inOrder))
    ++inOrder;
  std::printf(
      "grid of %d rows: %zu rows read (%zu in order, truncated %s) in %.0f ms, %.0f rows/s; "
      "%s rows drawn per view\n",
      rows, t.rows.size(), inOrder, t.truncated ? "yes" : "no", ms,
      double(t.rows.size()) * 1000 / ms, drawn ? drawn->at(0).c_str() : "?");
  return 0;
}

int learn(const std::string& file, int rounds) {
  const std::string body = readFile(file).value_or("");
  capturedCall c{.Method = "GET",
                 .URL = "https://portal.example/api/crew?vesselId=1234567",
                 .ReqType = "XHR",
                 .MimeType = "application/json",
                 .Status = 200,
                 .Body = body};
  const auto ms = timeRounds(rounds, [&](int) {
    // A new store each round, so every add learns the reply from nothing and not on top of the
    // round before.
    learnStore st;
    st.add(c);
  });
  std::printf("learning a %.1f MiB reply: median %.1f ms, p90 %.1f ms\n",
              double(body.size()) / (1 << 20), pct(ms, 0.5), pct(ms, 0.9));
  return 0;
}

// Opens the page, starts the recorder, and only then lets the page send, so the recorder is there
// from the first call.
int flood(int rate, int seconds) {
  Rig rig;
  rig.srv.Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><title>Flood</title>", "text/html");
  });
  rig.srv.Get("/api/tick", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"data":[{"empId":123456,"name":"x"}]})", "application/json");
  });
  const std::string tab = rig.open(rig.listen() + "/page");
  auto rec = rig.drv->newRecorder();
  if (!rec) {
    std::fprintf(stderr, "recorder: %s\n", errText(rec.error()).c_str());
    return 1;
  }
  // Each 10 ms tick sends rate / 100 calls: at 200 that is 2, and 1,000 in five seconds. The
  // division is JavaScript's, so 250 gives 2.5 and the loop sends 3 a tick until the total is
  // reached. loadend fires for failed calls as well, so the promise settles once every call has
  // ended either way.
  const std::string script = fmt::format(R"(new Promise((done) => {{
  let sent = 0, back = 0;
  const total = {0} * {1};
  const t = setInterval(() => {{
    for (let k = 0; k < {0} / 100 && sent < total; k++) {{
      sent++;
      const x = new XMLHttpRequest();
      x.onloadend = () => {{ if (++back === total) done(String(total)); }};
      x.open('GET', '/api/tick?n=' + sent);
      x.send();
    }}
    if (sent >= total) clearInterval(t);
  }}, 10);
}}))",
                                         rate, seconds);
  // The extra minute leaves room for replies that come in after the last call is sent.
  auto sent = rig.drv->Eval(tab, script, std::chrono::seconds(seconds + 60));
  if (!sent) {
    std::fprintf(stderr, "page: %s\n", errText(sent.error()).c_str());
    return 1;
  }
  // The last replies' events are still being handled: wait for the count to stand still.
  int learned = 0;
  // Ends after ten polls in a row with an unchanged count, about a second of quiet; a change sets
  // still back to 0. A count that stays at 0 ends the wait too.
  for (int still = 0; still < 10;) {
    std::this_thread::sleep_for(100ms);
    const auto eps = (*rec)->store().endpoints();
    // The page calls a single path, so the first endpoint's count is the one read.
    const int n = eps.empty() ? 0 : eps[0].count;
    still = n == learned ? still + 1 : 0;
    learned = n;
  }
  (*rec)->Close();
  // The dropped count is read after Close, when the recorder has finished.
  std::printf("%d XHRs a second for %d s: %s sent, %d learned, %llu events dropped\n", rate,
              seconds, sent->at(0).c_str(), learned,
              static_cast<unsigned long long>((*rec)->dropped()));
  return 0;
}

int write(const std::string& file, int mib) {
  std::string s = "{\"data\":[";
  // The size is checked before each record, so the file ends just past the wanted size: 4 gives
  // 4,194,304 bytes plus at most one record and the closing brackets.
  for (int i = 0; s.size() < size_t(mib) << 20; ++i)
    s += fmt::format(
        R"({}{{"empId":{},"name":"Seafarer {}","rank":"AB","born":"1990-01-01","vesselId":"1234567"}})",
        i ? "," : "", 100000 + i, i);
  s += "]}";
  return writeSync(file, s) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // Gives the default only when the argument is missing; otherwise atoi's value is passed on as it
  // is.
  auto arg = [&](int i, int def) { return argc > i ? std::atoi(argv[i]) : def; };
  if (mode == "grid" && argc > 2) return grid(argv[2], arg(3, 8000));
  if (mode == "learn" && argc > 2) return learn(argv[2], arg(3, 10));
  // Takes no file, so its numbers start at the second argument, one earlier than in the other
  // modes.
  if (mode == "flood") return flood(arg(2, 200), arg(3, 5));
  if (mode == "write" && argc > 2) return write(argv[2], arg(3, 4));
  std::fprintf(stderr,
               "usage: srcread_bench grid AGGRID_JS [ROWS] | learn FILE [ROUNDS] | flood [RATE] "
               "[SECONDS] | write FILE [MIB]\n");
  return 2;
}
