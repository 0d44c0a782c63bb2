// Load on the server: 8 and 64 clients, each on its own kept-alive connection, send GETs
// for a fixed time against four routes of `brinmar -demo -nobrowser -data <fresh folder>`
// and against a minimal server of the same HTTP library answering a fixed body (the floor),
// printing requests per second and p50/p99 latency of each. Usage:
//   serverload [-seconds N] [path to brinmar]   default: 20 s each, brinmar beside this program

#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Target {
  int port = 0;
  std::string token;  // sent as X-BQX when not empty
};

struct Figures {
  size_t ok = 0, failed = 0;
  double rps = 0, p50 = 0, p99 = 0;  // latencies in ms
};

// `clients` threads, each with its own kept-alive connection, GET `path` until `seconds`
// have passed; latencies of the 200 replies only.
Figures load(const Target& t, const std::string& path, int clients, int seconds) {
  std::vector<std::vector<float>> ms(clients);
  std::vector<size_t> failed(clients);
  std::atomic<int> ready = 0;
  std::atomic<bool> go = false;
  Clock::time_point start, end;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", t.port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      httplib::Headers h;
      if (!t.token.empty()) h.emplace("X-BQX", t.token);
      ms[i].reserve(1 << 16);
      ++ready;
      while (!go) std::this_thread::yield();
      while (true) {
        const auto t0 = Clock::now();
        if (t0 >= end) break;
        auto r = c.Get(path, h);
        const auto t1 = Clock::now();
        if (r && r->status == 200)
          ms[i].push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
        else
          ++failed[i];
      }
    });
  }
  while (ready < clients) std::this_thread::yield();
  start = Clock::now();
  end = start + std::chrono::seconds(seconds);
  go = true;
  for (auto& th : threads) th.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  Figures f;
  std::vector<float> all;
  for (int i = 0; i < clients; ++i) {
    all.insert(all.end(), ms[i].begin(), ms[i].end());
    f.failed += failed[i];
  }
  f.ok = all.size();
  f.rps = double(f.ok) / elapsed;
  if (!all.empty()) {
    auto at = [&](double q) {
      auto it = all.begin() + std::min(all.size() - 1, size_t(q * double(all.size())));
      std::nth_element(all.begin(), it, all.end());
      return double(*it);
    };
    f.p50 = at(0.50);
    f.p99 = at(0.99);
  }
  return f;
}

// Connection threads of the floor: one each, as the program's listener serves them, so the
// comparison is of the request path and not of the pool.
class DetachedThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { std::thread(std::move(fn)).detach(); }
  void shutdown() override {}
};

// The floor in a child process with the program's socket settings (nodelay, the system's
// largest backlog, 2 s idle keep-alive); its port, or -1. Forked before any thread of ours
// starts.
int startFloor(pid_t& pid) {
  static httplib::Server srv;
  static int sock = -1;
  srv.new_task_queue = [] { return new DetachedThreads(); };
  srv.set_socket_options([](socket_t s) {
    int yes = 1;
    (void)::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sock = s;
  });
  srv.set_tcp_nodelay(true);
  srv.set_keep_alive_timeout(2);
  srv.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":true})", "application/json");
  });
  const int port = srv.bind_to_any_port("127.0.0.1");
  // The library listens with a backlog of 5; a connect past it waits for the SYN retry.
  if (port <= 0 || ::listen(sock, SOMAXCONN) != 0) return -1;
  pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    (void)srv.listen_after_bind();
    ::_exit(0);
  }
  return port;
}

// Starts the program on a fresh demo folder and waits for its first 200 from /api/ping.
bool startProgram(const std::string& bin, const std::string& data, int& pid, Target& t) {
  auto p = brinmar::spawnProcess(
      {bin, "-demo", "-nobrowser", "-data", data},
      brinmar::SpawnOptions{.out = brinmar::kNullFd, .err = brinmar::kNullFd, .guarded = true});
  if (!p) return false;
  pid = *p;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::seconds(60)) {
    auto text = brinmar::readFile(data + "/instance.json", 4096);
    const auto j = text ? brinmar::jsonParse(*text) : std::nullopt;
    if (j && j->is_object() && j->value("port", 0) > 0) {
      t = {.port = j->value("port", 0), .token = j->value("token", "")};
      httplib::Client c("127.0.0.1", t.port);
      auto r = c.Get("/api/ping", {{"X-BQX", t.token}});
      if (r && r->status == 200) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 20;
  std::string bin = (fs::path(argv[0]).parent_path() / "brinmar").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-seconds" && i + 1 < argc)
      seconds = std::max(1, std::atoi(argv[++i]));
    else
      bin = a;
  }
  pid_t floorPid = 0;
  const int floorPort = startFloor(floorPid);
  if (floorPort < 0) {
    std::fprintf(stderr, "serverload: the floor server does not start\n");
    return 1;
  }
  std::string tmp = (fs::temp_directory_path() / "brinmar-bench-load-XXXXXX").string();
  if (!::mkdtemp(tmp.data())) return 1;
  int pid = 0;
  Target prog;
  const bool up = startProgram(bin, tmp + "/data", pid, prog);
  int rc = 0;
  if (!up) {
    std::fprintf(stderr, "serverload: %s does not answer /api/ping\n", bin.c_str());
    rc = 1;
  } else {
    const Target floor{.port = floorPort};
    const std::vector<std::string> routes = {"/api/ping", "/api/today", "/api/state",
                                             "/docs/api/state"};
    std::printf("%d s per row, kept-alive connections, latency in ms\n", seconds);
    std::printf("%7s  %-16s %10s %9s %8s %8s %8s %9s\n", "clients", "route", "requests", "rps",
                "p50", "p99", "failed", "p99/floor");
    for (int clients : {8, 64}) {
      const Figures fl = load(floor, "/", clients, seconds);
      std::printf("%7d  %-16s %10zu %9.0f %8.2f %8.2f %8zu %9s\n", clients, "floor", fl.ok, fl.rps,
                  fl.p50, fl.p99, fl.failed, "1.0");
      for (const auto& route : routes) {
        const Figures f = load(prog, route, clients, seconds);
        std::printf("%7d  %-16s %10zu %9.0f %8.2f %8.2f %8zu %9.1f\n", clients, route.c_str(), f.ok,
                    f.rps, f.p50, f.p99, f.failed, fl.p99 > 0 ? f.p99 / fl.p99 : 0.0);
        if (f.failed) rc = 1;
      }
      std::fflush(stdout);
    }
  }
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    (void)brinmar::waitProcess(pid, std::chrono::seconds(20));
  }
  ::kill(floorPid, SIGKILL);
  (void)brinmar::waitProcess(floorPid, std::chrono::seconds(5));
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return rc;
}
