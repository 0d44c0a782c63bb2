#include "platform/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gate.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using Clock = std::chrono::steady_clock;

// A connection closed by the server is drained after its last reply for this long, or this
// many bytes, so the client reads the reply rather than a reset (closing with unread bytes
// resets the connection); a body beyond that is not read.
constexpr std::chrono::milliseconds kLinger{1'000};
constexpr size_t kLingerBytes = size_t(256) << 10;
// How long a worker waits for the next request of the connection it has just answered.
constexpr std::chrono::milliseconds kGrace{2};
// How long accepting pauses when the process is out of descriptors.
constexpr std::chrono::milliseconds kAcceptPause{100};

// The library's server, for its processing of one request on a stream of ours and its
// listening socket.
class LibServer : public httplib::Server {
 public:
  bool serveRequest(httplib::Stream& s, bool close, bool& closed) {
    return process_request(s, close, closed, nullptr);
  }
  socket_t listening() const { return svr_sock_; }
  // Marks the server as shutting down (content providers stop) and hands over the socket.
  socket_t takeListening() { return svr_sock_.exchange(INVALID_SOCKET); }
  int readMillis() const { return int(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000); }
  int writeMillis() const { return int(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000); }
};

struct Conn;
using Timers = std::multimap<Clock::time_point, Conn*>;

// One accepted connection, owned by the front while it waits and by a worker while served.
struct Conn {
  explicit Conn(int f) : fd(f) {}
  ~Conn() { ::close(fd); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  const int fd;
  std::string buf;     // bytes read from the socket and not yet taken by a request
  size_t off = 0;      // what the request being served has taken of buf
  size_t scanned = 0;  // of buf, searched for the end of the header block
  int newlines = 0;    // in buf[0, scanned)
  size_t served = 0;   // requests answered on this connection
  size_t drained = 0;  // bytes thrown away after the last reply
  enum class Wait { idle, head, linger } wait = Wait::idle;  // linger: closing
  Clock::time_point start;                                   // when its turn began
  Timers::iterator timer;
  bool timed = false;
};

enum class Head { partial, complete, tooLarge };

// Looks on from where the last look stopped for the blank line that ends the request line
// and headers at the start of c.buf, as the library reads them: lines end with "\n", the
// block with a line that is "\r\n".
Head scanHead(Conn& c, const ConnLimits& lim) {
  const std::string& b = c.buf;
  for (; c.scanned < b.size(); ++c.scanned) {
    const size_t i = c.scanned;
    if (b[i] != '\n') continue;
    ++c.newlines;
    if (i >= 2 && b[i - 1] == '\r' && b[i - 2] == '\n') {
      ++c.scanned;
      const bool fits = c.scanned <= lim.headerBytes && c.newlines - 2 <= lim.headerLines;
      return fits ? Head::complete : Head::tooLarge;
    }
    if (c.newlines - 1 > lim.headerLines) return Head::tooLarge;
  }
  return b.size() > lim.headerBytes ? Head::tooLarge : Head::partial;
}

bool waitFor(int fd, short events, int millis) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, millis);
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

void sockName(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t n = sizeof(a);
  const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n)
                     : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  if (r != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// The connection as the library reads and writes it: first the bytes the front has read,
// then the socket (non-blocking, waited on with the library's read and write timeouts).
// The first write of a reply (the library's status line and headers) is held and goes out in
// one send with the write after it (the body); a reply without a body goes out at flush(), and
// what is held goes out alone before the library reads from the socket or waits to write, as
// it does between the pieces of a provider's reply.
class ConnStream : public httplib::Stream {
 public:
  ConnStream(Conn& c, int readMs, int writeMs) : c_(c), readMs_(readMs), writeMs_(writeMs) {}

  // The next write starts a reply.
  void startReply() { holdNext_ = true; }
  // Sends what is held; false when the connection failed.
  [[nodiscard]] bool flush() const {
    holdNext_ = false;
    while (heldOff_ < held_.size()) {
      const ssize_t put = sendSome(held_.data() + heldOff_, held_.size() - heldOff_);
      if (put < 0) return false;
      heldOff_ += size_t(put);
    }
    held_.clear();
    heldOff_ = 0;
    return true;
  }

  bool is_readable() const override {
    return c_.off < c_.buf.size() || (flush() && waitFor(c_.fd, POLLIN, readMs_));
  }
  bool is_writable() const override { return flush() && waitFor(c_.fd, POLLOUT, writeMs_); }
  ssize_t read(char* p, size_t n) override {
    if (c_.off < c_.buf.size()) {
      const size_t k = std::min(n, c_.buf.size() - c_.off);
      std::memcpy(p, c_.buf.data() + c_.off, k);
      c_.off += k;
      return ssize_t(k);
    }
    if (!flush()) return -1;
    for (;;) {
      const ssize_t got = ::recv(c_.fd, p, n, 0);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(c_.fd, POLLIN, readMs_)) return -1;
    }
  }
  ssize_t write(const char* p, size_t n) override {
    if (heldOff_ < held_.size()) return writeAfterHeld(p, n);
    if (std::exchange(holdNext_, false) && n <= kHoldBytes) {
      held_.assign(p, n);
      heldOff_ = 0;
      return ssize_t(n);
    }
    return sendSome(p, n);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockName(c_.fd, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockName(c_.fd, false, ip, port);
  }
  socket_t socket() const override { return c_.fd; }

 private:
  // A reply head larger than this is written through.
  static constexpr size_t kHoldBytes = size_t(64) << 10;

  ssize_t sendSome(const char* p, size_t n) const {
    for (;;) {
      const ssize_t put = ::send(c_.fd, p, n, MSG_NOSIGNAL);
      if (put >= 0) return put;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(c_.fd, POLLOUT, writeMs_))
        return -1;
    }
  }
  // The held bytes and then p in one send, as far as the socket takes them; returns how much
  // of p went.
  ssize_t writeAfterHeld(const char* p, size_t n) {
    while (heldOff_ < held_.size()) {
      iovec iov[2] = {{held_.data() + heldOff_, held_.size() - heldOff_},
                      {const_cast<char*>(p), n}};
      msghdr msg{};
      msg.msg_iov = iov;
      msg.msg_iovlen = 2;
      const ssize_t put = ::sendmsg(c_.fd, &msg, MSG_NOSIGNAL);
      if (put < 0) {
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(c_.fd, POLLOUT, writeMs_))
          return -1;
        continue;
      }
      const size_t left = held_.size() - heldOff_;
      if (size_t(put) < left) {
        heldOff_ += size_t(put);
        continue;
      }
      held_.clear();
      heldOff_ = 0;
      if (size_t(put) > left || n == 0) return put - ssize_t(left);
    }
    return sendSome(p, n);
  }

  Conn& c_;
  int readMs_, writeMs_;
  mutable std::string held_;  // the head of the reply being written, from heldOff_ on
  mutable size_t heldOff_ = 0;
  mutable bool holdNext_ = false;
};

// At most `max` threads serving connections, started as requests need them and kept; complete
// requests beyond them wait in order.
class Workers {
 public:
  using Serve = std::function<void(std::unique_ptr<Conn>)>;
  Workers(int max, Serve serve) : max_(std::max(1, max)), serve_(std::move(serve)) {}
  ~Workers() { stop(); }

  // Queues the connection for a worker; gives it back when there is none and none can be
  // started, for the caller to serve itself.
  [[nodiscard]] std::unique_ptr<Conn> push(std::unique_ptr<Conn> c) {
    std::lock_guard lock(mu_);
    if (stopping_) return nullptr;
    if (size_t(idle_) <= queue_.size() && threads_.size() < size_t(max_)) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error& e) {
        logf("server: no thread for a connection: {}", e.what());
        if (threads_.empty()) return c;
      }
    }
    queue_.push_back(std::move(c));
    cv_.notify_one();
    return nullptr;
  }
  // Closes the queued connections and waits for the workers to finish their requests.
  void stop() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      queue_.clear();
      threads.swap(threads_);
    }
    cv_.notify_all();
    for (std::thread& t : threads) t.join();
  }

 private:
  void run() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      std::unique_ptr<Conn> c = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      serve_(std::move(c));
      lock.lock();
    }
  }

  const int max_;
  const Serve serve_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<Conn>> queue_;  // guarded by mu_
  std::vector<std::thread> threads_;         // guarded by mu_
  int idle_ = 0;                             // guarded by mu_
  bool stopping_ = false;                    // guarded by mu_
};

// The reply to a request whose headers never came whole: the status alone, closing.
std::string refusal(int status) {
  const char* reason = status == 431 ? "Request Header Fields Too Large" : "Request Timeout";
  const std::string body =
      status == 431 ? "request header fields too large\n" : "request timeout\n";
  httplib::Response res;
  securityHeaders(res);
  std::string out = fmt::format("HTTP/1.1 {} {}\r\n", status, reason);
  for (const auto& [name, value] : res.headers) out += fmt::format("{}: {}\r\n", name, value);
  out += fmt::format(
      "Content-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n",
      body.size());
  return out + body;
}

void raiseFileLimit() {
  // Every waiting connection is a descriptor: take the hard limit, not the desktop's 1024.
  static std::once_flag once;
  std::call_once(once, [] {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max) return;
    r.rlim_cur = r.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &r) != 0)
      logf("server: descriptor limit stays: {}", asciiLower(std::strerror(errno)));
  });
}

}  // namespace

// The front: accepts, holds each connection in epoll until its header block is in (or it
// breaks a limit), hands complete requests to the workers and takes kept-alive connections
// back from them. Everything but `back` and `frontOpen` belongs to the front thread.
struct HttpListener::Engine {
  explicit Engine(ConnLimits l) : lim(l) {}
  ~Engine() {
    if (const socket_t s = srv.takeListening(); s != INVALID_SOCKET) ::close(s);
    if (ep >= 0) ::close(ep);
    if (wake >= 0) ::close(wake);
  }

  void start(Handler h);
  void stop();

  void loop();
  void accept(Clock::time_point now);
  void arm(std::unique_ptr<Conn> c, Clock::time_point now);
  void readable(int fd, Clock::time_point now);
  void expire(Clock::time_point now);
  void dispatch(int fd);
  void hand(std::unique_ptr<Conn> c);
  void refuse(Conn& c, int status, Clock::time_point now);
  void linger(Conn& c, Clock::time_point now);
  Conn& watch(std::unique_ptr<Conn> c);
  void drop(int fd);
  void setTimer(Conn& c, Clock::time_point at);
  void serveOn(std::unique_ptr<Conn> c);
  bool nextHead(Conn& c);
  void handBack(std::unique_ptr<Conn> c);
  void pauseAccept(bool pause);

  const ConnLimits lim;
  LibServer srv;
  socket_t listenFd = INVALID_SOCKET;  // kept for the front once the server gives it up
  int ep = -1, wake = -1;
  std::thread front;
  std::unique_ptr<Workers> pool;
  std::atomic<bool> stopping{false};
  bool running = false;

  std::mutex backMu;
  std::vector<std::unique_ptr<Conn>> back;  // guarded by backMu: kept-alive, for the front
  bool frontOpen = false;                   // guarded by backMu

  std::unordered_map<int, std::unique_ptr<Conn>> waiting;
  Timers timers;
  bool acceptPaused = false, acceptLogged = false;
  Clock::time_point acceptResume;
};

void HttpListener::Engine::start(Handler h) {
  serveAll(srv, std::move(h));
  listenFd = srv.listening();
  ep = ::epoll_create1(EPOLL_CLOEXEC);
  wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  (void)::fcntl(listenFd, F_SETFL, ::fcntl(listenFd, F_GETFL) | O_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wake;
  (void)::epoll_ctl(ep, EPOLL_CTL_ADD, wake, &ev);
  ev.data.fd = listenFd;
  (void)::epoll_ctl(ep, EPOLL_CTL_ADD, listenFd, &ev);
  pool = std::make_unique<Workers>(lim.workers,
                                   [this](std::unique_ptr<Conn> c) { serveOn(std::move(c)); });
  {
    std::lock_guard lock(backMu);
    frontOpen = true;
  }
  running = true;
  front = std::thread([this] { loop(); });
}

void HttpListener::Engine::stop() {
  if (!running) return;
  running = false;
  stopping = true;
  const socket_t s = srv.takeListening();  // providers see the shutdown from here on
  const uint64_t one = 1;
  (void)!::write(wake, &one, sizeof(one));
  front.join();
  if (s != INVALID_SOCKET) ::close(s);
  pool->stop();
}

void HttpListener::Engine::loop() {
  std::vector<epoll_event> events(256);
  while (!stopping) {
    std::vector<std::unique_ptr<Conn>> returned;
    {
      std::lock_guard lock(backMu);
      returned.swap(back);
    }
    Clock::time_point now = Clock::now();
    for (auto& c : returned) arm(std::move(c), now);
    if (acceptPaused && now >= acceptResume) pauseAccept(false);

    int timeout = -1;
    Clock::time_point next = Clock::time_point::max();
    if (!timers.empty()) next = timers.begin()->first;
    if (acceptPaused) next = std::min(next, acceptResume);
    if (next != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
      timeout = int(std::clamp<long long>(left, 0, 60'000));
    }
    const int n = ::epoll_wait(ep, events.data(), int(events.size()), timeout);
    now = Clock::now();
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake) {
        uint64_t v;
        (void)!::read(wake, &v, sizeof(v));
      } else if (fd == listenFd) {
        accept(now);
      } else {
        readable(fd, now);
      }
    }
    expire(now);
  }
  std::lock_guard lock(backMu);
  frontOpen = false;
  back.clear();
  timers.clear();
  waiting.clear();
}

void HttpListener::Engine::pauseAccept(bool pause) {
  acceptPaused = pause;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listenFd;
  (void)::epoll_ctl(ep, pause ? EPOLL_CTL_DEL : EPOLL_CTL_ADD, listenFd, &ev);
}

void HttpListener::Engine::accept(Clock::time_point now) {
  for (;;) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: the backlog holds the rest until some connection closes.
        if (!acceptLogged) logf("server: cannot accept: {}", asciiLower(std::strerror(errno)));
        acceptLogged = true;
        acceptResume = now + kAcceptPause;
        pauseAccept(true);
      }
      return;
    }
    acceptLogged = false;
    int yes = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    arm(std::make_unique<Conn>(fd), now);
  }
}

void HttpListener::Engine::setTimer(Conn& c, Clock::time_point at) {
  if (c.timed) timers.erase(c.timer);
  c.timer = timers.emplace(at, &c);
  c.timed = true;
}

// Starts the connection's wait for its next request; bytes already read may hold it whole.
void HttpListener::Engine::arm(std::unique_ptr<Conn> c, Clock::time_point now) {
  if (c->wait == Conn::Wait::linger) return linger(watch(std::move(c)), now);
  c->buf.erase(0, c->off);
  c->off = c->scanned = 0;
  c->newlines = 0;
  c->start = now;
  c->timed = false;
  const Head h = c->buf.empty() ? Head::partial : scanHead(*c, lim);
  if (h == Head::complete) return hand(std::move(c));
  Conn& conn = watch(std::move(c));
  if (h == Head::tooLarge) return refuse(conn, 431, now);
  conn.wait = conn.buf.empty() ? Conn::Wait::idle : Conn::Wait::head;
  setTimer(conn, now + (conn.buf.empty() ? lim.idleTime : lim.headerTime));
}

Conn& HttpListener::Engine::watch(std::unique_ptr<Conn> c) {
  Conn& conn = *c;
  const int fd = c->fd;
  waiting.emplace(fd, std::move(c));
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  ev.data.fd = fd;
  (void)::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
  return conn;
}

void HttpListener::Engine::readable(int fd, Clock::time_point now) {
  auto it = waiting.find(fd);
  if (it == waiting.end()) return;
  Conn& c = *it->second;
  char chunk[16 << 10];
  if (c.wait == Conn::Wait::linger) {
    // A client that keeps sending gets a new event for what it sends next; the timer ends it.
    for (;;) {
      const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
      if (n > 0 && (c.drained += size_t(n)) <= kLingerBytes) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      return drop(fd);
    }
  }
  Head h = Head::partial;
  while (h == Head::partial) {
    const size_t room = lim.headerBytes + 1 - c.buf.size();
    const ssize_t n = ::recv(fd, chunk, std::min(room, sizeof(chunk)), 0);
    if (n > 0) {
      c.buf.append(chunk, size_t(n));
      h = scanHead(c, lim);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return drop(fd);  // the client left, or the socket failed
  }
  if (h == Head::complete) return dispatch(fd);
  if (h == Head::tooLarge) return refuse(c, 431, now);
  if (c.wait == Conn::Wait::idle && !c.buf.empty()) {
    c.wait = Conn::Wait::head;
    setTimer(c, c.start + lim.headerTime);
  }
}

void HttpListener::Engine::expire(Clock::time_point now) {
  while (!timers.empty() && timers.begin()->first <= now) {
    Conn& c = *timers.begin()->second;
    timers.erase(timers.begin());
    c.timed = false;
    if (c.wait == Conn::Wait::head) {
      refuse(c, 408, now);
    } else {
      drop(c.fd);  // idle, or drained long enough after its refusal
    }
  }
}

void HttpListener::Engine::dispatch(int fd) {
  auto it = waiting.find(fd);
  std::unique_ptr<Conn> c = std::move(it->second);
  waiting.erase(it);
  (void)::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
  if (c->timed) timers.erase(c->timer);
  c->timed = false;
  hand(std::move(c));
}

void HttpListener::Engine::hand(std::unique_ptr<Conn> c) {
  // Out of threads: served here rather than left waiting.
  if (auto left = pool->push(std::move(c))) serveOn(std::move(left));
}

// Answers `status`, stops sending and drains what the client still sends for a while, so it
// reads the reply rather than a reset.
void HttpListener::Engine::refuse(Conn& c, int status, Clock::time_point now) {
  static const std::string tooLarge = refusal(431), timeout = refusal(408);
  const std::string& reply = status == 431 ? tooLarge : timeout;
  (void)::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  (void)::shutdown(c.fd, SHUT_WR);
  linger(c, now);
}

void HttpListener::Engine::linger(Conn& c, Clock::time_point now) {
  c.wait = Conn::Wait::linger;
  c.drained = 0;
  c.buf.clear();
  c.buf.shrink_to_fit();
  setTimer(c, now + kLinger);
  readable(c.fd, now);
}

void HttpListener::Engine::drop(int fd) {
  auto it = waiting.find(fd);
  if (it == waiting.end()) return;
  if (it->second->timed) timers.erase(it->second->timer);
  waiting.erase(it);  // closing the socket takes it out of epoll
}

// On a worker: one request, then the connection goes back to the front or is closed.
void HttpListener::Engine::serveOn(std::unique_ptr<Conn> c) {
  ConnStream s(*c, srv.readMillis(), srv.writeMillis());
  do {
    const bool last = stopping || ++c->served >= kKeepAliveRequests;
    bool closed = false;
    s.startReply();
    const bool ok = srv.serveRequest(s, last, closed) && s.flush();
    if (!ok || closed || last) {
      (void)::shutdown(c->fd, SHUT_WR);
      c->wait = Conn::Wait::linger;  // the front drains what the client still sends, then closes
      break;
    }
  } while (nextHead(*c));
  handBack(std::move(c));
}

// A busy client sends its next request at once: waits for it a moment on the worker rather
// than through the front. True when its header block is in whole.
bool HttpListener::Engine::nextHead(Conn& c) {
  c.buf.erase(0, c.off);
  c.off = c.scanned = 0;
  c.newlines = 0;
  if (!c.buf.empty()) return scanHead(c, lim) == Head::complete;
  if (stopping || !waitFor(c.fd, POLLIN, int(kGrace.count()))) return false;
  char chunk[16 << 10];
  const ssize_t n = ::recv(c.fd, chunk, std::min(sizeof(chunk), lim.headerBytes + 1), 0);
  if (n <= 0) return false;  // the front sees the end or the error
  c.buf.assign(chunk, size_t(n));
  return scanHead(c, lim) == Head::complete;
}

void HttpListener::Engine::handBack(std::unique_ptr<Conn> c) {
  std::lock_guard lock(backMu);
  if (!frontOpen) return;  // stopping: the connection closes
  back.push_back(std::move(c));
  const uint64_t one = 1;
  (void)!::write(wake, &one, sizeof(one));
}

HttpListener::HttpListener(ConnLimits lim) : e_(std::make_unique<Engine>(lim)) {
  httplib::Server& srv = e_->srv;
  // Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which would let a
  // second process bind a port that is taken.
  srv.set_socket_options([](socket_t sock) {
    int yes = 1;
    (void)::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  srv.set_tcp_nodelay(true);
  srv.set_read_timeout(lim.readTime);
  srv.set_write_timeout(lim.writeTime);
  // Told to clients in Keep-Alive; the front closes a connection idle for lim.idleTime.
  srv.set_keep_alive_timeout(
      std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(lim.idleTime).count()));
  srv.set_keep_alive_max_count(kKeepAliveRequests);
  // Bodies are held in memory; the routes cut them further (readJSON at 16 MiB).
  srv.set_payload_max_length(size_t(256) << 20);
}

HttpListener::~HttpListener() { stop(); }

Status HttpListener::bind(int p) { return bind("127.0.0.1", p); }

Status HttpListener::bind(const std::string& addr, int p) {
  // The library would bind the number modulo 65536, and a host name through the resolver.
  if (p < 0 || p > 65535)
    return fail("listen_fail", fmt::format("listen tcp: address {}: invalid port", p));
  in_addr v4{};
  if (::inet_pton(AF_INET, addr.c_str(), &v4) != 1)
    return fail("listen_fail", fmt::format("listen tcp: address {}: not an IPv4 address", addr));
  raiseFileLimit();
  errno = 0;
  httplib::Server& srv = e_->srv;
  int got = 0;
  if (p == 0) {
    got = srv.bind_to_any_port(addr);
  } else if (srv.bind_to_port(addr, p)) {
    got = p;
  }
  if (got > 0) {
    port_ = got;
    // The library listens with a backlog of 5, so a burst of connects stalls for the SYN
    // retry; listening again on the bound socket only sets the new backlog.
    if (::listen(e_->srv.listening(), SOMAXCONN) != 0)
      logf("server: backlog stays small: {}", asciiLower(std::strerror(errno)));
    return {};
  }
  const int err = errno;
  const std::string why = asciiLower(err ? std::strerror(err) : "cannot listen");
  return fail("listen_fail", fmt::format("listen tcp {}:{}: bind: {}", addr, p, why));
}

void HttpListener::serve(Handler h) { e_->start(std::move(h)); }

void HttpListener::stop() { e_->stop(); }

}  // namespace brinmar
