#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/paths.h"
#include "platform/text.h"

extern char** environ;

namespace brinmar {
namespace {

std::string sysMessage(int err) { return std::generic_category().message(err); }

int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string baseName(std::string_view p) {
  const size_t slash = p.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::optional<std::string> readLink(const std::string& path) {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  if (n <= 0 || size_t(n) >= buf.size()) return std::nullopt;
  buf.resize(size_t(n));
  return buf;
}

// Process ids listed in /proc; empty when it cannot be read.
std::vector<int> listPids() {
  std::vector<int> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    int pid = 0;
    bool digits = e->d_name[0] != '\0';
    for (const char* c = e->d_name; *c; ++c) {
      if (*c < '0' || *c > '9') {
        digits = false;
        break;
      }
      pid = pid * 10 + (*c - '0');
    }
    if (digits && pid > 0) out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

// ---- process start-time, read without allocation (also used in the watchdog after fork) ----

// Field 22 of /proc/<pid>/stat (start time in clock ticks since boot); 0 when unreadable.
uint64_t startTime(int pid) {
  char path[32] = "/proc/";
  char digits[12];
  int n = 0;
  for (int v = pid; v > 0 && n < 11; v /= 10) digits[n++] = char('0' + v % 10);
  int p = 6;
  while (n > 0) path[p++] = digits[--n];
  const char tail[] = "/stat";
  for (char c : tail) path[p++] = c;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t len = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (len <= 0) return 0;
  int close = -1;
  for (ssize_t i = 0; i < len; ++i)
    if (buf[i] == ')') close = int(i);
  if (close < 0) return 0;
  // After ") " come fields 3, 4, …; the start time is field 22.
  int field = 2;
  uint64_t value = 0;
  bool in = false;
  for (ssize_t i = close + 1; i < len; ++i) {
    const char c = buf[i];
    if (c == ' ') {
      if (in && field == 22) return value;
      in = false;
      continue;
    }
    if (!in) {
      in = true;
      ++field;
      value = 0;
    }
    if (field == 22) {
      if (c < '0' || c > '9') return 0;
      value = value * 10 + uint64_t(c - '0');
    }
  }
  return in && field == 22 ? value : 0;
}

// ---- the watchdog that ends guarded helpers when we end ----

struct GuardMsg {
  int32_t pid;
  int32_t pad;
  uint64_t start;
};

constexpr int kMaxGuarded = 1024;

[[noreturn]] void watchdogMain(int sock) {
  static GuardMsg table[kMaxGuarded];
  int used = 0;
  for (;;) {
    GuardMsg m{};
    const ssize_t r = ::recv(sock, &m, sizeof m, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r != ssize_t(sizeof m)) break;  // our parent ended (or the channel broke)
    int slot = used < kMaxGuarded ? used++ : -1;
    for (int i = 0; slot < 0 && i < kMaxGuarded; ++i)
      if (startTime(table[i].pid) != table[i].start) slot = i;  // that helper is gone
    if (slot >= 0) table[slot] = m;
  }
  for (int i = 0; i < used; ++i) {
    const GuardMsg& m = table[i];
    if (m.pid <= 0 || startTime(m.pid) != m.start) continue;
    if (::getpgid(m.pid) == m.pid) ::kill(-m.pid, SIGKILL);
    ::kill(m.pid, SIGKILL);
  }
  ::_exit(0);
}

int guardSock = -1;
std::once_flag guardOnce;

void startWatchdog() {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(sv[0]);
    ::close(sv[1]);
    return;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here: the parent may have other threads.
    ::setsid();  // out of reach of signals sent to our terminal or process group
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(sig, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0)
      for (int fd = 0; fd < 3; ++fd) ::dup2(devnull, fd);
    // Keep nothing of the parent's open: a held pipe would keep its reader waiting.
    if (::dup2(sv[1], 3) != 3) ::_exit(1);
    ::close_range(4, ~0U, 0);
    watchdogMain(3);
  }
  ::close(sv[1]);
  guardSock = sv[0];
}

// ---- background reaping ----

class Reaper {
 public:
  void add(int pid) {
    std::lock_guard lock(mu_);
    pids_.push_back(pid);
    changed_ = true;
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token st) { run(st); });
    cv_.notify_all();
  }

 private:
  void run(std::stop_token st) {
    std::unique_lock lock(mu_);
    while (!st.stop_requested()) {
      for (size_t i = 0; i < pids_.size();) {
        int status = 0;
        const pid_t r = ::waitpid(pids_[i], &status, WNOHANG);
        if (r == pids_[i] || (r < 0 && errno == ECHILD)) {
          pids_[i] = pids_.back();
          pids_.pop_back();
        } else {
          ++i;
        }
      }
      // Children seldom outlive a few seconds here; a relaxed poll keeps this simple.
      cv_.wait_for(lock, st, std::chrono::milliseconds(pids_.empty() ? 60000 : 500),
                   [&] { return changed_; });
      changed_ = false;
    }
  }
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::vector<int> pids_;
  bool changed_ = false;
  std::jthread thread_;  // last: stopped and joined before the members it uses go
};

Reaper& reaper() {
  static Reaper r;
  return r;
}

// ---- guarded starts: fork on one long-lived thread ----

}  // namespace

std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string cand = dir + "/" + name;
    struct stat st {};
    if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0)
      return cand;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

namespace {

struct ForkJob {
  const char* program;
  char* const* argv;
  char* const* envp;
  const SpawnOptions* opt;
  pid_t pid = -1;
  int err = 0;
};

// Runs one start in a forked child that dies with its parent thread (PR_SET_PDEATHSIG) and
// leads its own process group. Only async-signal-safe calls in the child.
void forkGuarded(ForkJob& job) {
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    job.err = errno;
    return;
  }
  const pid_t parent = ::getpid();
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int e = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int stdio[3] = {job.opt->in, job.opt->out, job.opt->err};
    for (int fd = 0; fd < 3 && e == 0; ++fd) {
      const int src = stdio[fd] == kNullFd ? devnull : stdio[fd];
      if (src >= 0 && src != fd && ::dup2(src, fd) != fd) e = errno;
      if (src == fd) ::fcntl(fd, F_SETFD, 0);
    }
    // Keep only the standard streams and the error pipe (closed by exec).
    if (errPipe[1] > 3) ::close_range(3, unsigned(errPipe[1]) - 1, 0);
    ::close_range(unsigned(errPipe[1]) + 1, ~0U, 0);
    if (e == 0 && !job.opt->dir.empty() && ::chdir(job.opt->dir.c_str()) != 0) e = errno;
    if (e == 0) {
      ::execve(job.program, job.argv, job.envp);
      e = errno;
    }
    (void)!::write(errPipe[1], &e, sizeof e);
    ::_exit(127);
  }
  const int forkErr = errno;
  if (devnull >= 0) ::close(devnull);
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(errPipe[0]);
    job.err = forkErr;
    return;
  }
  int e = 0;
  ssize_t n;
  do {
    n = ::read(errPipe[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  ::close(errPipe[0]);
  if (n == ssize_t(sizeof e)) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    job.err = e;
    return;
  }
  job.pid = pid;
}

// The death signal of a child follows the thread that forked it, so guarded children are
// forked on this one thread, which lives until the process ends.
class GuardedSpawner {
 public:
  void run(ForkJob& job) {
    std::lock_guard one(callMu_);
    std::unique_lock lock(mu_);
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token st) { loop(st); });
    job_ = &job;
    cv_.notify_all();
    cv_.wait(lock, [&] { return job_ == nullptr; });
  }

 private:
  void loop(std::stop_token st) {
    std::unique_lock lock(mu_);
    while (cv_.wait(lock, st, [&] { return job_ != nullptr; })) {
      forkGuarded(*job_);
      job_ = nullptr;
      cv_.notify_all();
    }
  }
  std::mutex callMu_, mu_;
  std::condition_variable_any cv_;
  ForkJob* job_ = nullptr;
  std::jthread thread_;  // last: stopped and joined first
};

GuardedSpawner& guardedSpawner() {
  static GuardedSpawner s;
  return s;
}
}  // namespace

Result<int> spawnProcess(const std::vector<std::string>& argv, const SpawnOptions& opt) {
  if (argv.empty() || argv[0].empty()) return fail("spawn_fail", "no program");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (opt.env) {
    for (const auto& e : *opt.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }

  char** env = opt.env ? envp.data() : environ;
  if (opt.guarded) {
    const std::string program = findProgram(argv[0]);
    if (program.empty()) return fail("spawn_fail", argv[0] + ": " + sysMessage(ENOENT));
    ForkJob job{program.c_str(), args.data(), env, &opt};
    guardedSpawner().run(job);
    if (job.pid < 0) return fail("spawn_fail", argv[0] + ": " + sysMessage(job.err));
    helperGuard(job.pid);  // also ends its process group, and covers a lost death signal
    return int(job.pid);
  }

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  const int stdio[3] = {opt.in, opt.out, opt.err};
  for (int fd = 0; fd < 3; ++fd) {
    if (stdio[fd] == kNullFd)
      posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    else if (stdio[fd] >= 0)
      posix_spawn_file_actions_adddup2(&fa, stdio[fd], fd);
  }
  // Nothing else of ours goes along: a helper holding our listening socket or a pipe would
  // keep it open after we end.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  if (!opt.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, opt.dir.c_str());
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (opt.newGroup) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = 0;
  const bool search = argv[0].find('/') == std::string::npos;
  const int rc = search ? posix_spawnp(&pid, args[0], &fa, &attr, args.data(), env)
                        : posix_spawn(&pid, args[0], &fa, &attr, args.data(), env);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail("spawn_fail", argv[0] + ": " + sysMessage(rc));
  return pid;
}

std::vector<std::string> envWith(std::string_view name, std::string_view value) {
  std::vector<std::string> out;
  const std::string prefix = std::string(name) + "=";
  for (char** e = environ; e && *e; ++e)
    if (std::string_view(*e).substr(0, prefix.size()) != prefix) out.emplace_back(*e);
  out.push_back(prefix + std::string(value));
  return out;
}

Result<int> waitProcess(int pid, std::optional<std::chrono::milliseconds> timeout) {
  if (timeout) {
    const int pfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pfd < 0) return fail("proc_fail", sysMessage(errno));
    pollfd p{pfd, POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, int(timeout->count()));
    } while (r < 0 && errno == EINTR);
    ::close(pfd);
    if (r == 0) return fail("proc_timeout", fmt::format("pid {}", pid));
  }
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return fail("proc_fail", sysMessage(errno));
  return exitCode(status);
}

void reapInBackground(int pid) { reaper().add(pid); }

Result<std::string> runOutput(const std::vector<std::string>& argv, size_t maxBytes,
                              std::chrono::milliseconds timeout) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail("spawn_fail", sysMessage(errno));
  auto pid = spawnProcess(argv, {.out = fds[1], .err = kNullFd});
  ::close(fds[1]);
  if (!pid) {
    ::close(fds[0]);
    return std::unexpected(pid.error());
  }
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timedOut = false;
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int r = ::poll(&p, 1, int(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      timedOut = r == 0;
      break;
    }
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() < maxBytes) out.append(buf, std::min(size_t(n), maxBytes - out.size()));
  }
  ::close(fds[0]);
  if (timedOut) ::kill(*pid, SIGKILL);
  auto code = waitProcess(*pid);
  if (timedOut) return fail("proc_timeout", argv[0]);
  if (!code) return std::unexpected(code.error());
  if (*code != 0) return fail("proc_fail", fmt::format("exit status {}", *code));
  return out;
}

bool processRunning(std::string_view exeName) {
  const std::vector<int> pids = listPids();
  for (int pid : pids) {
    const std::string dir = "/proc/" + std::to_string(pid);
    if (auto exe = readLink(dir + "/exe"); exe && equalFold(baseName(*exe), exeName)) return true;
    // Other users' images cannot be read; their first argument still names the program.
    std::string argv0;
    if (FILE* f = std::fopen((dir + "/cmdline").c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF && c != '\0' && argv0.size() < 4096;) argv0 += char(c);
      std::fclose(f);
    }
    if (!argv0.empty() && equalFold(baseName(argv0), exeName)) return true;
  }
  return false;
}

int killImage(std::string_view fullPath) {
  if (fullPath.empty()) return 0;
  const int self = ::getpid();
  int n = 0;
  for (int pid : listPids()) {
    if (pid == self) continue;
    auto exe = readLink("/proc/" + std::to_string(pid) + "/exe");
    if (!exe || *exe != fullPath) continue;
    if (::kill(pid, SIGKILL) == 0) ++n;
  }
  return n;
}

void helperGuard(int pid) {
  if (pid <= 0) return;
  std::call_once(guardOnce, startWatchdog);
  if (guardSock < 0) return;
  const GuardMsg m{pid, 0, startTime(pid)};
  if (m.start == 0) return;
  (void)::send(guardSock, &m, sizeof m, MSG_NOSIGNAL);  // a lost watchdog leaves it untied
}

bool underWindowsApps(std::string_view exe) {
  if (exe.empty()) return false;
  std::string s = asciiLower(exe);
  for (char& c : s)
    if (c == '/') c = '\\';
  return s.find("\\windowsapps\\") != std::string::npos;
}

bool packagedApp() {
  static const bool packaged = underWindowsApps(exePath());
  return packaged;
}

CpuInfo cpuInfo() {
  CpuInfo info;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) info.cpus = CPU_COUNT(&set);
  if (info.cpus <= 0) info.cpus = int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  struct sysinfo si {};
  if (::sysinfo(&si) == 0) info.memBytes = uint64_t(si.totalram) * si.mem_unit;
  return info;
}

uint64_t diskFree(const std::string& dir) {
  struct statvfs st {};
  if (dir.empty() || ::statvfs(dir.c_str(), &st) != 0) return 0;
  return uint64_t(st.f_bavail) * st.f_frsize;
}

}  // namespace brinmar
