// The local engine's two inference servers: started on first use with a key of this run,
// checked for readiness, handed out while they run, reaped when idle, and recorded in the
// engine folder so that the next run ends only the servers this program started.

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lai/lai.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "platform/process.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A started server as the engine folder records it.
struct spawned {
  int pid = 0;
  uint64_t start = 0;  // clock ticks after boot, /proc/<pid>/stat field 22
  std::string exe;
};

std::mutex recMu;  // the record file and `live`
// Never destroyed: a server's waiting thread may still erase its entry while the process exits.
std::map<int, spawned>& live = *new std::map<int, spawned>();

std::string recordPath() { return laiDir() + "/servers.json"; }

// The start time of a process; 0 when it cannot be read.
uint64_t startTicks(int pid) {
  auto stat = readFile(fmt::format("/proc/{}/stat", pid));
  if (!stat) return 0;
  const size_t close = stat->rfind(')');
  if (close == std::string::npos) return 0;
  std::string_view rest = std::string_view(*stat).substr(close + 2);
  // Field 3 (state) is first here; the start time is field 22.
  for (int field = 3; field < 22; field++) {
    const size_t sp = rest.find(' ');
    if (sp == std::string_view::npos) return 0;
    rest.remove_prefix(sp + 1);
  }
  uint64_t v = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    v = v * 10 + uint64_t(c - '0');
  }
  return v;
}

std::string exeOf(int pid) {
  std::error_code ec;
  const fs::path p = fs::read_symlink(fmt::format("/proc/{}/exe", pid), ec);
  return ec ? std::string() : p.string();
}

// `dir` is the engine folder, taken by the caller: a server's waiting thread may write while the
// process exits, when the data folder's setting is gone.
void writeRecords(const std::string& dir) {
  Json j = Json::array();
  for (const auto& [pid, s] : live) j.push_back({{"pid", pid}, {"start", s.start}, {"exe", s.exe}});
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string path = dir + "/servers.json", tmp = path + ".tmp";
  std::ofstream(tmp, std::ios::binary | std::ios::trunc) << j.dump();
  fs::rename(tmp, path, ec);
}

void killTree(int pid) {
  ::kill(-pid, SIGKILL);  // its group: it leads one
  ::kill(pid, SIGKILL);
}

// Whether GET /health answers 200 within 3 s.
bool healthy(int port) {
  NetReq req{.method = "GET", .url = fmt::format("http://127.0.0.1:{}/health", port)};
  req.timeout = 3s;
  auto r = httpSend(req);
  return r && r->status == 200;
}

}  // namespace

int laiThreads(int n) {
  if (n >= 8) return n - 2;
  if (n >= 5) return n - 1;
  return n;
}

Result<int> laiFreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("lai_start", std::strerror(errno));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    return fail("lai_start", why);
  }
  ::close(fd);
  return int(ntohs(a.sin_port));
}

std::vector<std::string> laiArgs(std::string_view kind, int port, std::string_view key) {
  std::vector<std::string> out;
  if (kind == "b") {
    out = {"-m",          laiDir() + "/bxx-b.bin",
           "--embedding", "--pooling",
           "last",        "-c",
           "2048",        "-b",
           "2048",        "-ub",
           "2048"};
  } else {
    out = {"-m", laiDir() + "/bxx-a.bin", "-c", "6144", "--jinja", "--temp", "0.2"};
  }
  const std::vector<std::string> common = {"--host",     "127.0.0.1",
                                           "--port",     std::to_string(port),
                                           "-t",         std::to_string(laiThreads(cpuInfo().cpus)),
                                           "--no-webui", "-np",
                                           "1",          "--log-disable",
                                           "--api-key",  std::string(key)};
  out.insert(out.end(), common.begin(), common.end());
  return out;
}

bool laiCtx::done() const {
  return stop.stop_requested() || (deadline && std::chrono::steady_clock::now() >= *deadline);
}

BErr laiCtx::why() const {
  if (stop.stop_requested()) return BErr{.code = "lai_cancel"};
  return BErr{.code = "lai_timeout", .detail = "context deadline exceeded"};
}

// Ends the servers an earlier run of this program recorded, each only when its process id,
// start time and executable all still match; then forgets them.
void lai::endLeftovers() {
  std::lock_guard lock(recMu);
  auto text = readFile(recordPath());
  if (text) {
    const Json j = Json::parse(*text, nullptr, false);
    if (j.is_array())
      for (const Json& r : j) {
        if (!r.is_object()) continue;
        spawned s;
        jread(r, "pid", s.pid);
        jread(r, "start", s.start);
        jread(r, "exe", s.exe);
        if (s.pid <= 1 || s.pid == ::getpid() || s.exe.empty()) continue;
        if (startTicks(s.pid) == s.start && exeOf(s.pid) == s.exe) killTree(s.pid);
      }
  }
  live.clear();
  writeRecords(laiDir());
}

Result<laiProc> lai::proc(const laiCtx& ctx, const std::string& kind) {
  std::lock_guard start(startM);
  {
    std::lock_guard lock(mu);
    if (auto it = procs.find(kind); it != procs.end()) {
      if (it->second.dead->load()) {
        procs.erase(it);
      } else {
        it->second.last = now();
        return it->second;
      }
    }
  }
  if (!laiInstalled()) return fail("lai_none");
  if (!started) {
    started = true;
    key = hexEncode(randomBytes(24));
    endLeftovers();
    static std::once_flag reaper;
    std::call_once(reaper, [this] {
      std::thread([this] {
        for (;;) {
          std::this_thread::sleep_for(20s);
          if (!reapHeld) reapOnce();
        }
      }).detach();
    });
  }
  auto port = laiFreePort();
  if (!port) return std::unexpected(port.error());
  std::vector<std::string> argv = {laiCorePath()};
  for (std::string& a : laiArgs(kind, *port, key)) argv.push_back(std::move(a));
  SpawnOptions opt{.dir = laiDir(), .out = kNullFd, .err = kNullFd, .guarded = true};
  auto pid = spawnProcess(argv, opt);
  if (!pid)
    return fail("lai_start", pid.error().detail.empty() ? pid.error().code : pid.error().detail);
  ::setpriority(PRIO_PROCESS, id_t(*pid), 10);
  const std::string dir = laiDir();
  {
    std::lock_guard lock(recMu);
    live[*pid] = spawned{*pid, startTicks(*pid), exeOf(*pid)};
    writeRecords(dir);
  }
  laiProc rec{.pid = *pid, .port = *port, .last = now()};
  std::thread([p = *pid, dead = rec.dead, dir] {
    (void)waitProcess(p);  // its exit code tells nothing we use
    dead->store(true);
    std::lock_guard lock(recMu);
    live.erase(p);
    writeRecords(dir);
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() + startLimit;
  for (;;) {
    for (int i = 0; i < 20; i++) {
      if (ctx.done()) {
        killTree(*pid);
        return std::unexpected(ctx.why());
      }
      if (rec.dead->load()) return fail("lai_start", "exited");
      std::this_thread::sleep_for(20ms);
    }
    if (healthy(*port)) {
      std::lock_guard lock(mu);
      rec.last = now();
      procs[kind] = rec;
      return rec;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      killTree(*pid);
      return fail("lai_start", "timeout");
    }
  }
}

void lai::reapOnce() {
  std::lock_guard lock(mu);
  const auto t = now();
  for (auto it = procs.begin(); it != procs.end();) {
    const bool emb = it->first == "b";
    const auto limit = emb ? 120s : 600s;
    if (t - it->second.last <= limit || (emb && ixRun) || (!emb && askBusy())) {
      ++it;
      continue;
    }
    killTree(it->second.pid);
    it = procs.erase(it);
  }
}

void lai::stopAll() {
  std::lock_guard lock(mu);
  for (auto& [kind, p] : procs) killTree(p.pid);
  procs.clear();
}

void lai::touch(const std::string& kind) {
  std::lock_guard lock(mu);
  if (auto it = procs.find(kind); it != procs.end()) it->second.last = now();
}

}  // namespace brinmar
