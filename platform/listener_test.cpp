#include "platform/listener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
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

// TCP_NODELAY of each socket of this process that was accepted on the port (its local port is
// the port and it has a peer).
std::vector<int> acceptedNoDelay(int port) {
  std::vector<int> out;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    const int fd = std::atoi(e->d_name);
    sockaddr_in self{}, peer{};
    socklen_t n = sizeof(self), m = sizeof(peer);
    if (fd <= 2 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &n) != 0 ||
        self.sin_family != AF_INET || ntohs(self.sin_port) != port ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) != 0)
      continue;
    int on = 0;
    socklen_t len = sizeof(on);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0) out.push_back(on);
  }
  ::closedir(d);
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

}  // namespace
}  // namespace brinmar
