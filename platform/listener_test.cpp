#include "platform/listener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brinmar {
namespace {

// The backlog the kernel holds for the TCP socket listening on 127.0.0.1:port, read through
// sock_diag (the listener's idiag_wqueue); none when no such socket is listed.
std::optional<unsigned> listenBacklog(int port) {
  const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return std::nullopt;
  struct {
    nlmsghdr nlh;
    inet_diag_req_v2 r;
  } req{};
  req.nlh.nlmsg_len = sizeof(req);
  req.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  req.nlh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  req.r.sdiag_family = AF_INET;
  req.r.sdiag_protocol = IPPROTO_TCP;
  req.r.idiag_states = 1u << TCP_LISTEN;
  std::optional<unsigned> out;
  if (::send(nl, &req, sizeof(req), 0) == ssize_t(sizeof(req))) {
    std::vector<char> buf(1 << 16);
    for (bool done = false; !done;) {
      const ssize_t n = ::recv(nl, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      int left = int(n);
      for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, left);
           h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        if (ntohs(m->id.idiag_sport) == port) out = m->idiag_wqueue;
      }
    }
  }
  ::close(nl);
  return out;
}

// The sockets of this process that were accepted on the port (their local port is the port and
// they have a peer).
std::vector<int> acceptedSockets(int port) {
  std::vector<int> out;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    const int fd = std::atoi(e->d_name);
    sockaddr_in self{}, peer{};
    socklen_t n = sizeof(self), m = sizeof(peer);
    if (fd > 2 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &n) == 0 &&
        self.sin_family == AF_INET && ntohs(self.sin_port) == port &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) == 0)
      out.push_back(fd);
  }
  ::closedir(d);
  return out;
}

// TCP_NODELAY of each socket accepted on the port.
std::vector<int> acceptedNoDelay(int port) {
  std::vector<int> out;
  for (const int fd : acceptedSockets(port)) {
    int on = 0;
    socklen_t len = sizeof(on);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0) out.push_back(on);
  }
  return out;
}

// The segments with data each socket accepted on the port has sent: tcpi_data_segs_out of the
// kernel's tcp_info (Linux 4.6 on, at byte 156; the C library's struct ends before it).
std::vector<uint32_t> acceptedDataSegments(int port) {
  std::vector<uint32_t> out;
  for (const int fd : acceptedSockets(port)) {
    uint32_t info[64] = {};
    socklen_t len = sizeof(info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, info, &len) == 0 && len >= 160)
      out.push_back(info[156 / 4]);
  }
  return out;
}

TEST(HttpListener, ListensWideAndSendsWithoutDelay) {
  HttpListener l;
  ASSERT_TRUE(l.bind(0));
  const auto backlog = listenBacklog(l.port());
  ASSERT_TRUE(backlog.has_value());
  // The library alone listens with 5; the kernel cuts a backlog to net.core.somaxconn.
  unsigned cap = SOMAXCONN;
  if (std::FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
    if (std::fscanf(f, "%u", &cap) != 1) cap = SOMAXCONN;
    std::fclose(f);
  }
  EXPECT_EQ(*backlog, std::min(cap, unsigned(SOMAXCONN)));

  l.serve(
      [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  httplib::Client c("127.0.0.1", l.port());
  c.set_keep_alive(true);
  auto r = c.Get("/");  // the connection stays open, so its socket can be looked at
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "ok");
  EXPECT_EQ(acceptedNoDelay(l.port()), std::vector<int>{1});
  c.stop();
  l.stop();
}

TEST(HttpListener, BindsOnlyTheAddressGiven) {
  HttpListener l;
  auto st = l.bind("localhost", 0);  // names are not looked up
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().detail, "listen tcp: address localhost: not an IPv4 address");
  ASSERT_TRUE(l.bind("127.0.0.2", 0));
  l.serve(
      [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  httplib::Client there("127.0.0.2", l.port());
  auto r = there.Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "ok");
  httplib::Client elsewhere("127.0.0.1", l.port());
  EXPECT_FALSE(elsewhere.Get("/"));
  l.stop();
}

// A raw client connection to 127.0.0.1:port.
class RawConn {
 public:
  explicit RawConn(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  }
  ~RawConn() { ::close(fd_); }
  RawConn(const RawConn&) = delete;
  RawConn& operator=(const RawConn&) = delete;

  bool ok() const { return ok_; }
  // Sends all of `s`; false once the server no longer takes it.
  bool send(const std::string& s) {
    for (size_t off = 0; off < s.size();) {
      const ssize_t n = ::send(fd_, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += size_t(n);
    }
    return true;
  }
  // Everything the server sends until it closes the connection.
  std::string readAll() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof(buf), 0)) > 0) out.append(buf, size_t(n));
    reset_ = n < 0 && errno == ECONNRESET;
    return out;
  }
  void stopSending() { ::shutdown(fd_, SHUT_WR); }
  // Whether the connection was reset instead of closed in order by the server.
  bool reset() const {
    int err = 0;
    socklen_t n = sizeof(err);
    (void)::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &n);
    return reset_ || err == ECONNRESET || err == EPIPE;
  }
  // Reads until `n` replies whose bodies are "ok" have come.
  std::string readReplies(int n) {
    std::string out;
    char buf[4096];
    while (count(out, "\r\n\r\nok") < n) {
      const ssize_t got = ::recv(fd_, buf, sizeof(buf), 0);
      if (got <= 0) break;
      out.append(buf, size_t(got));
    }
    return out;
  }
  static int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }

 private:
  int fd_;
  bool ok_ = false;
  bool reset_ = false;
};

const Handler kOK = [](const httplib::Request&, httplib::Response& res) {
  res.set_content("ok", "text/plain");
};

std::string getWith(int headerLines, size_t lineSize = 10) {
  std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (int i = 1; i < headerLines; ++i)
    req += fmt::format("X-{}: {}\r\n", i, std::string(lineSize, 'a'));
  return req + "\r\n";
}

TEST(HttpListener, HeaderBlockLimits) {
  HttpListener l;
  ASSERT_TRUE(l.bind(0));
  l.serve(kOK);
  struct Case {
    std::string name, request, status;
  } cases[] = {
      {"100 lines", getWith(100), "HTTP/1.1 200 OK"},
      {"101 lines", getWith(101), "HTTP/1.1 431 Request Header Fields Too Large"},
      {"64 KiB less a little", getWith(10, 6000), "HTTP/1.1 200 OK"},
      {"past 64 KiB, unfinished", "GET / HTTP/1.1\r\nX-Big: " + std::string(70'000, 'a'),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"past 64 KiB in short lines", getWith(90, 800),
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const Case& c : cases) {
    RawConn conn(l.port());
    ASSERT_TRUE(conn.ok());
    (void)conn.send(c.request);
    if (c.status.ends_with("OK")) {
      (void)conn.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }
    const std::string got = conn.readAll();
    EXPECT_TRUE(got.starts_with(c.status + "\r\n")) << c.name << ": " << got.substr(0, 200);
    if (c.status.ends_with("Large")) {
      EXPECT_NE(got.find("Connection: close\r\n"), std::string::npos) << c.name;
      EXPECT_NE(got.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << c.name;
      EXPECT_TRUE(got.ends_with("\r\n\r\nrequest header fields too large\n")) << c.name;
    } else {
      EXPECT_EQ(RawConn::count(got, "\r\n\r\nok"), 2) << c.name;
    }
  }
}

TEST(HttpListener, HeadersMustArriveInTime) {
  ConnLimits lim;
  lim.headerTime = std::chrono::milliseconds(200);
  lim.idleTime = std::chrono::milliseconds(100);
  HttpListener l(lim);
  ASSERT_TRUE(l.bind(0));
  l.serve(kOK);

  RawConn slow(l.port());  // an unfinished header block: 408 at the deadline
  ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  const std::string got = slow.readAll();
  EXPECT_TRUE(got.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << got;
  EXPECT_TRUE(got.ends_with("\r\n\r\nrequest timeout\n")) << got;

  RawConn silent(l.port());  // nothing at all: closed without a reply
  ASSERT_TRUE(silent.ok());
  EXPECT_EQ(silent.readAll(), "");

  RawConn kept(l.port());  // idle after a reply: closed without another
  ASSERT_TRUE(kept.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const std::string one = kept.readAll();
  EXPECT_TRUE(one.starts_with("HTTP/1.1 200 OK\r\n")) << one;
  EXPECT_EQ(RawConn::count(one, "HTTP/1.1"), 1) << one;
}

TEST(HttpListener, KeptAliveAndPipelinedRequests) {
  HttpListener l;
  ASSERT_TRUE(l.bind(0));
  l.serve(kOK);
  RawConn conn(l.port());
  const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string post = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello";
  ASSERT_TRUE(conn.send(get));
  EXPECT_EQ(RawConn::count(conn.readReplies(1), "HTTP/1.1 200 OK"), 1);
  // Three in one write, a body among them: each is answered in turn on the one connection.
  ASSERT_TRUE(conn.send(get + post + get));
  const std::string three = conn.readReplies(3);
  EXPECT_EQ(RawConn::count(three, "HTTP/1.1 200 OK"), 3) << three;
  EXPECT_NE(three.find("Keep-Alive: timeout=2, max=1000\r\n"), std::string::npos) << three;
}

// A POST with neither Content-Length nor Transfer-Encoding has no body: it is answered at
// once and the request written after it is served, not read as its body until a time-out.
TEST(HttpListener, APostWithoutLengthIsBodiless) {
  HttpListener l(ConnLimits{.readTime = std::chrono::seconds(3)});  // bounds a regression
  ASSERT_TRUE(l.bind(0));
  l.serve(kOK);
  RawConn conn(l.port());
  const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_TRUE(conn.send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + get));
  const std::string two = conn.readReplies(2);
  EXPECT_EQ(RawConn::count(two, "HTTP/1.1 200 OK"), 2) << two;
}

TEST(HttpListener, AReplyGoesOutInOneSendAndLargeOnesWhole) {
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 23);
  HttpListener l;
  ASSERT_TRUE(l.bind(0));
  l.serve([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/big") {
      res.set_content(big, "application/octet-stream");
    } else if (req.path == "/provided") {
      res.set_content_provider(big.size(), "application/octet-stream",
                               [&](size_t off, size_t n, httplib::DataSink& sink) {
                                 return sink.write(big.data() + off, std::min(n, size_t(7000)));
                               });
    } else if (req.path == "/chunked") {
      res.set_chunked_content_provider("text/plain", [](size_t off, httplib::DataSink& sink) {
        if (off >= 9) {
          sink.done();
        } else {
          (void)sink.write("abc", 3);
        }
        return true;
      });
    } else if (req.path == "/empty") {
      res.status = 204;
    } else {
      res.set_content(R"({"ok":true})", "application/json");
    }
  });

  RawConn small(l.port());
  ASSERT_TRUE(small.send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  const std::string one = small.readAll();
  EXPECT_TRUE(one.ends_with("\r\n\r\n{\"ok\":true}")) << one;
  // The socket lingers a moment after its close: its head and body went in one segment.
  const auto segments = acceptedDataSegments(l.port());
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0], 1u);

  struct Case {
    std::string path, method, body;
  } cases[] = {
      {"/big", "GET", big},
      {"/provided", "GET", big},
      {"/chunked", "GET", "3\r\nabc\r\n3\r\nabc\r\n3\r\nabc\r\n0\r\n\r\n"},
      {"/empty", "GET", ""},
      {"/small", "HEAD", ""},
      {"/small", "GET", R"({"ok":true})"},
  };
  for (const Case& c : cases) {
    RawConn conn(l.port());
    ASSERT_TRUE(conn.send(fmt::format(
        "{} {} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", c.method, c.path)));
    const std::string got = conn.readAll();
    const size_t end = got.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << c.path;
    EXPECT_TRUE(got.starts_with("HTTP/1.1 20")) << c.path;
    EXPECT_TRUE(got.compare(end + 4, std::string::npos, c.body) == 0)
        << c.method << " " << c.path << ": " << got.size() - end - 4 << " bytes of body";
  }
}

TEST(HttpListener, ARefusalIsReadThoughItsBodyIsNot) {
  HttpListener l;
  ASSERT_TRUE(l.bind(0));
  l.serve([](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content("ok", "text/plain");
  });
  // As a browser uploads: the body goes on after the refusal has come. The connection ends
  // in the server's orderly close, not a reset that would throw the reply away.
  RawConn conn(l.port());
  const std::string piece(50'000, 'a');
  ASSERT_TRUE(
      conn.send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10000000\r\n\r\n" + piece));
  const std::string got = conn.readReplies(1);
  EXPECT_TRUE(got.starts_with("HTTP/1.1 403 Forbidden\r\n")) << got.substr(0, 100);
  EXPECT_TRUE(conn.send(piece));
  EXPECT_TRUE(conn.send(piece));
  conn.stopSending();
  EXPECT_EQ(conn.readAll(), "");
  EXPECT_FALSE(conn.reset());
}

TEST(HttpListener, WorkersAreBoundedAndWaitersHoldNone) {
  ConnLimits lim;
  lim.workers = 2;
  std::mutex mu;
  std::condition_variable cv;
  int inside = 0, most = 0;
  bool release = false;
  HttpListener l(lim);
  ASSERT_TRUE(l.bind(0));
  l.serve([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/hold") {
      std::unique_lock lock(mu);
      most = std::max(most, ++inside);
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
      --inside;
    }
    res.set_content("ok", "text/plain");
  });

  // A connection that never finishes its headers holds no worker: the one worker answers.
  {
    ConnLimits one;
    one.workers = 1;
    HttpListener single(one);
    ASSERT_TRUE(single.bind(0));
    single.serve(kOK);
    RawConn stuck(single.port());
    ASSERT_TRUE(stuck.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    httplib::Client c("127.0.0.1", single.port());
    auto r = c.Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "ok");
  }

  std::vector<std::thread> clients;
  std::vector<int> status(5, 0);
  for (int i = 0; i < 5; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", l.port());
      c.set_read_timeout(std::chrono::seconds(60));
      if (auto r = c.Get("/hold")) status[size_t(i)] = r->status;
    });
  }
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return inside == 2; });
    release = true;
    cv.notify_all();
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(status, std::vector<int>(5, 200));
  EXPECT_EQ(most, 2);
}

}  // namespace
}  // namespace brinmar
