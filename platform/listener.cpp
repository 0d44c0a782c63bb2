#include "platform/listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <system_error>

#include "platform/log.h"
#include "platform/mux.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// One thread per connection, so a request that waits minutes for a scan never
// holds up /api/ping. Finished threads are joined at the next start and at shutdown.
class ThreadPerTask : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(mu_);
    reapLocked();
    auto it = tasks_.emplace(tasks_.end());
    try {
      it->thread = std::thread([this, it, fn] {
        fn();
        std::lock_guard lock(mu_);
        it->done = true;
        cv_.notify_all();
      });
    } catch (const std::system_error& e) {
      // Out of threads: serve it on the accepting thread rather than end the process.
      tasks_.erase(it);
      lock.unlock();
      logf("server: no thread for a connection: {}", e.what());
      fn();
    }
  }
  void shutdown() override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] {
      for (const Task& t : tasks_)
        if (!t.done) return false;
      return true;
    });
    reapLocked();
  }
  ~ThreadPerTask() override { shutdown(); }

 private:
  struct Task {
    std::thread thread;
    bool done = false;
  };
  void reapLocked() {
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      it->thread.join();  // it has left fn; joining is immediate
      it = tasks_.erase(it);
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::list<Task> tasks_;
};

}  // namespace

HttpListener::HttpListener() : srv_(std::make_unique<httplib::Server>()) {
  srv_->new_task_queue = [] { return new ThreadPerTask(); };
  // Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which would let a
  // second process bind a port that is taken. The socket is kept so bind can widen its backlog.
  srv_->set_socket_options([this](socket_t sock) {
    int yes = 1;
    (void)::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sock_ = sock;
  });
  // Set on the listening socket, which accepted sockets inherit: a reply's header and body
  // go out in two writes, and Nagle would hold the second until the client's delayed ack.
  srv_->set_tcp_nodelay(true);
  // Idle keep-alive connections end within 2 s, so shutdown never waits long.
  srv_->set_keep_alive_timeout(2);
  // Bodies are held in memory; the routes cut them further (readJSON at 16 MiB).
  srv_->set_payload_max_length(size_t(256) << 20);
}

HttpListener::~HttpListener() { stop(); }

Status HttpListener::bind(int p) {
  // The library would bind the number modulo 65536.
  if (p < 0 || p > 65535)
    return fail("listen_fail", fmt::format("listen tcp: address {}: invalid port", p));
  errno = 0;
  if (p == 0) {
    const int got = srv_->bind_to_any_port("127.0.0.1");
    if (got > 0) {
      port_ = got;
      widenBacklog();
      return {};
    }
  } else if (srv_->bind_to_port("127.0.0.1", p)) {
    port_ = p;
    widenBacklog();
    return {};
  }
  const int err = errno;
  const std::string why = asciiLower(err ? std::strerror(err) : "cannot listen");
  return fail("listen_fail", fmt::format("listen tcp 127.0.0.1:{}: bind: {}", p, why));
}

void HttpListener::widenBacklog() {
  // The library listens with a backlog of 5, so a burst of connects stalls for the SYN
  // retry; listening again on the bound socket only sets the new backlog.
  if (::listen(sock_, SOMAXCONN) != 0)
    logf("server: backlog stays small: {}", asciiLower(std::strerror(errno)));
}

void HttpListener::serve(Handler h) {
  serveAll(*srv_, std::move(h));
  thread_ = std::thread([this] {
    (void)srv_->listen_after_bind();
    ended_ = true;
  });
  // stop() only reaches a server that runs: wait until the loop has started.
  while (!srv_->is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpListener::stop() {
  if (srv_) srv_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace brinmar
