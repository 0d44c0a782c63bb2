// Start-up time and idle memory of the program, side by side with the floor: a bare server of
// the same HTTP library (this program started again with -floor) answering a fixed body.
// Rows, each the median of N runs taken in turns so that the machine's load falls on all alike:
//   floor      this program as the bare server, to its first answered /api/ping
//   real       `brinmar -nobrowser -data <seeded folder>` (a folder that holds its data)
//   demo       `brinmar -demo -nobrowser -data <fresh folder>`
//   demo again `brinmar -demo -nobrowser -data <the folder of an earlier demo start>`
//   -h         `brinmar -h`, to its exit
// Each start is timed from the spawn to the first 200 of /api/ping (port and token read from
// instance.json). Then the resident memory of a real and a demo process after `idle` seconds,
// again after 1,000 calls each of /api/today, /api/state and /docs/api/state, and of the demo
// process `idle` seconds after it took in and saved a filled form (the form benchmark's
// 200-page form, made by bench/formgen.py, unless -form names one).
// Usage: startup [-runs N] [-idle S] [-form FILE.docx] [path to brinmar]   default: 10 runs,
// 30 s, brinmar beside this program.

#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The floor: binds an ephemeral loopback port, writes <dir>/instance.json and answers every
// GET with "ok".
int runFloor(const std::string& dir) {
  httplib::Server srv;
  srv.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  const int port = srv.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  const std::string tmp = dir + "/instance.json.tmp";
  {
    std::ofstream f(tmp);
    f << "{\"port\":" << port << ",\"token\":\"\"}";
  }
  fs::rename(tmp, dir + "/instance.json");
  return srv.listen_after_bind() ? 0 : 1;
}

struct Instance {
  int port = 0;
  std::string token;
};

std::optional<Instance> readInstance(const std::string& dir) {
  auto text = brinmar::readFile(dir + "/instance.json", 4096);
  const auto j = text ? brinmar::jsonParse(*text) : std::nullopt;
  if (!j || !j->is_object() || j->value("port", 0) <= 0) return std::nullopt;
  return Instance{.port = j->value("port", 0), .token = j->value("token", "")};
}

// Ends a started program and waits for it (SIGKILL after 20 s).
void stop(int pid) {
  ::kill(pid, SIGTERM);
  if (!brinmar::waitProcess(pid, std::chrono::seconds(20))) {
    ::kill(pid, SIGKILL);
    (void)brinmar::waitProcess(pid, std::chrono::seconds(5));
  }
}

// Starts argv and waits for the first 200 of /api/ping of the instance.json it writes into
// `dir`; the process id and milliseconds from the spawn, or a pid of 0 on failure.
std::pair<int, double> startAndPing(const std::vector<std::string>& argv, const std::string& dir) {
  std::error_code ec;
  fs::remove(dir + "/instance.json", ec);
  const auto t0 = Clock::now();
  auto pid = brinmar::spawnProcess(
      argv, brinmar::SpawnOptions{.out = brinmar::kNullFd, .err = brinmar::kNullFd});
  if (!pid) return {0, -1};
  while (Clock::now() - t0 < std::chrono::seconds(60)) {
    if (auto in = readInstance(dir)) {
      httplib::Client c("127.0.0.1", in->port);
      auto r = c.Get("/api/ping", {{"X-BQX", in->token}});
      if (r && r->status == 200)
        return {*pid, std::chrono::duration<double, std::milli>(Clock::now() - t0).count()};
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  stop(*pid);
  return {0, -1};
}

// One timed start that is stopped again; -1 on failure.
double timedStart(const std::vector<std::string>& argv, const std::string& dir) {
  auto [pid, ms] = startAndPing(argv, dir);
  if (pid > 0) stop(pid);
  return ms;
}

// Milliseconds from the spawn of argv to its exit; -1 on failure.
double timedExit(const std::vector<std::string>& argv) {
  const auto t0 = Clock::now();
  auto pid = brinmar::spawnProcess(
      argv, brinmar::SpawnOptions{.out = brinmar::kNullFd, .err = brinmar::kNullFd});
  if (!pid || !brinmar::waitProcess(*pid, std::chrono::seconds(20))) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Resident memory of a process in MiB: whole, anonymous, file-backed.
struct Rss {
  double all = 0, anon = 0, file = 0;
};
Rss rssOf(int pid) {
  Rss r;
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  double kb = 0;
  while (f >> key) {
    if (key == "VmRSS:" && f >> kb) r.all = kb / 1024;
    if (key == "RssAnon:" && f >> kb) r.anon = kb / 1024;
    if (key == "RssFile:" && f >> kb) r.file = kb / 1024;
  }
  return r;
}

// 1,000 GETs of each route on one kept-alive connection; how many did not answer 200.
int callRoutes(const Instance& in) {
  httplib::Client c("127.0.0.1", in.port);
  c.set_keep_alive(true);
  int failed = 0;
  for (const char* path : {"/api/today", "/api/state", "/docs/api/state"})
    for (int i = 0; i < 1000; ++i) {
      auto r = c.Get(path, {{"X-BQX", in.token}});
      if (!r || r->status != 200) ++failed;
    }
  return failed;
}

// Uploads `form` to the documents module and saves it filled; false unless both answer 200.
bool fillForm(const Instance& in, const std::string& form) {
  auto bytes = brinmar::readFile(form);
  if (!bytes) return false;
  httplib::Client c("127.0.0.1", in.port);
  c.set_read_timeout(std::chrono::seconds(300));
  const httplib::Headers h = {{"X-BQX", in.token}};
  const httplib::MultipartFormDataItems items = {
      {"batch", "bench", "", ""},
      {"files", *bytes, fs::path(form).filename().string(), "application/octet-stream"}};
  auto up = c.Post("/docs/api/upload", h, items);
  if (!up || up->status != 200) return false;
  const auto j = brinmar::jsonParse(up->body);
  if (!j || !j->is_object() || !j->contains("docs")) return false;
  brinmar::Json ids = brinmar::Json::array();
  for (const auto& d : (*j)["docs"]) ids.push_back(d.value("id", ""));
  if (ids.empty()) return false;
  auto saved = c.Post("/docs/api/save", h, brinmar::Json{{"ids", ids}}.dump(), "application/json");
  return saved && saved->status == 200;
}

// A relative __FILE__ is relative to the build folder, where the program lies.
std::string sourceFile(std::string_view rel) {
  fs::path src = fs::path(__FILE__).parent_path();
  if (src.is_relative()) src = fs::canonical("/proc/self/exe").parent_path() / src;
  return (src / ".." / rel).lexically_normal().string();
}

struct Row {
  std::string name;
  std::function<double(int)> run;  // the run's number → milliseconds, -1 on failure
  std::vector<double> ms;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "-floor") return runFloor(argv[2]);
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::string bin = (fs::path(self).parent_path() / "brinmar").string();
  int runs = 10, idle = 30;
  std::string form;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "-idle" && i + 1 < argc)
      idle = std::max(0, std::atoi(argv[++i]));
    else if (a == "-form" && i + 1 < argc)
      form = argv[++i];
    else
      bin = a;
  }
  std::string tmp = (fs::temp_directory_path() / "brinmar-bench-start-XXXXXX").string();
  if (!::mkdtemp(tmp.data())) return 1;
  if (form.empty()) {
    const std::string cmd =
        "/usr/bin/python3 '" + sourceFile("bench/formgen.py") + "' '" + tmp + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "startup: bench/formgen.py does not make the 200-page form\n");
      return 1;
    }
    form = tmp + "/form200.docx";
  }
  const std::string seeded = tmp + "/seeded", again = tmp + "/again", floorDir = tmp + "/floor";
  fs::create_directories(floorDir);

  // The seeded folder: a demo start writes the data, a real start takes its version snapshot.
  // The folder of "demo again" gets its first demo start here too.
  int rc = 0;
  if (timedStart({bin, "-demo", "-nobrowser", "-data", seeded}, seeded) < 0 ||
      timedStart({bin, "-nobrowser", "-data", seeded}, seeded) < 0 ||
      timedStart({bin, "-demo", "-nobrowser", "-data", again}, again) < 0) {
    std::fprintf(stderr, "startup: %s does not start\n", bin.c_str());
    rc = 1;
  }

  std::vector<Row> rows = {
      {"floor",
       [&](int) {
         return timedStart({self, "-floor", floorDir}, floorDir);
       },
       {}},
      {"real",
       [&](int) {
         return timedStart({bin, "-nobrowser", "-data", seeded}, seeded);
       },
       {}},
      {"demo",
       [&](int n) {
         const std::string d = tmp + "/demo" + std::to_string(n);
         return timedStart({bin, "-demo", "-nobrowser", "-data", d}, d);
       },
       {}},
      {"demo again",
       [&](int) {
         return timedStart({bin, "-demo", "-nobrowser", "-data", again}, again);
       },
       {}},
      {"-h",
       [&](int) {
         return timedExit({bin, "-h"});
       },
       {}},
  };
  for (int n = 0; n < runs && rc == 0; ++n) {
    for (Row& r : rows) {
      const double ms = r.run(n);
      if (ms < 0) {
        std::fprintf(stderr, "startup: %s, run %d failed\n", r.name.c_str(), n + 1);
        rc = 1;
        break;
      }
      r.ms.push_back(ms);
    }
  }
  if (rc == 0) {
    const double floor = median(rows[0].ms);
    std::printf("start to first ping, ms, median of %d (min, max), and the ratio to the floor\n",
                runs);
    for (const Row& r : rows) {
      const double m = median(r.ms);
      std::printf("  %-11s %8.1f  (%7.1f, %7.1f)  %5.1fx\n", r.name.c_str(), m,
                  *std::min_element(r.ms.begin(), r.ms.end()),
                  *std::max_element(r.ms.begin(), r.ms.end()), m / floor);
    }
    std::fflush(stdout);

    // Memory: a real and a demo process side by side.
    const std::string demoDir = tmp + "/memdemo";
    auto [realPid, realMs] = startAndPing({bin, "-nobrowser", "-data", seeded}, seeded);
    auto [demoPid, demoMs] = startAndPing({bin, "-demo", "-nobrowser", "-data", demoDir}, demoDir);
    const auto realIn = readInstance(seeded), demoIn = readInstance(demoDir);
    if (realPid > 0 && demoPid > 0 && realIn && demoIn) {
      std::this_thread::sleep_for(std::chrono::seconds(idle));
      const Rss r0 = rssOf(realPid), d0 = rssOf(demoPid);
      const int failed = callRoutes(*realIn) + callRoutes(*demoIn);
      const Rss r1 = rssOf(realPid), d1 = rssOf(demoPid);
      std::printf("resident memory, MiB (anonymous + file)\n");
      std::printf(
          "  %-5s idle %d s %5.1f (%4.1f + %4.1f)   after 3 x 1,000 calls %5.1f (%4.1f + %4.1f)\n",
          "real", idle, r0.all, r0.anon, r0.file, r1.all, r1.anon, r1.file);
      std::printf(
          "  %-5s idle %d s %5.1f (%4.1f + %4.1f)   after 3 x 1,000 calls %5.1f (%4.1f + %4.1f)\n",
          "demo", idle, d0.all, d0.anon, d0.file, d1.all, d1.anon, d1.file);
      if (failed) {
        std::fprintf(stderr, "startup: %d calls did not answer 200\n", failed);
        rc = 1;
      }
      if (fillForm(*demoIn, form)) {
        std::this_thread::sleep_for(std::chrono::seconds(idle));
        const Rss d2 = rssOf(demoPid);
        std::printf("  %-5s idle %d s after taking in and saving %s %5.1f (%4.1f + %4.1f)\n",
                    "demo", idle, fs::path(form).filename().c_str(), d2.all, d2.anon, d2.file);
      } else {
        std::fprintf(stderr, "startup: %s is not taken in and saved\n", form.c_str());
        rc = 1;
      }
    } else {
      std::fprintf(stderr, "startup: the memory processes do not start\n");
      rc = 1;
    }
    if (realPid > 0) stop(realPid);
    if (demoPid > 0) stop(demoPid);
  }
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return rc;
}
