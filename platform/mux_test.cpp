#include "platform/mux.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "platform/http.h"

namespace brinmar {
namespace {

// A library server with serveAll on a free loopback port.
class ServeAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    streamBody("/stream");
    // The token route reads at most 16 bytes of body, after its checks.
    const Handler small = guardRoute(
        "/api/small",
        [this](const httplib::Request& req, httplib::Response& res) {
          calls++;
          res.set_content("got " + req.body, "text/plain");
        },
        RouteGuard{.token = &token, .bodyLimit = 16});
    serveAll(srv, [this, small](const httplib::Request& in, httplib::Response& res) {
      if (in.path == "/api/small") return small(in, res);
      std::optional<httplib::Request> full;
      if (!bodyInto(full, in, res, kBodyLimit)) return;
      const httplib::Request& req = full ? *full : in;
      std::string seen = req.body + "|";
      for (const auto& [name, f] : req.files)
        seen += name + "=" + f.filename + ":" + f.content + ";";
      seen += "|" + req.get_param_value("a");
      if (const httplib::ContentReader* body = postBody(); body && req.path == "/stream") {
        if (req.has_param("read")) {
          std::string got;
          (void)(*body)([&](const char* d, size_t n) {
            got.append(d, n);
            return true;
          });
          seen += "|streamed " + got;
        } else {
          seen += "|left unread";
        }
      }
      res.set_content(seen, "text/plain");
    });
    port = srv.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    srv.stop();
    thread.join();
  }
  httplib::Server srv;
  std::thread thread;
  int port = 0;
  const std::string token = "t0k";
  std::atomic<int> calls = 0;
};

TEST_F(ServeAllTest, PostBodiesArriveReadUnlessStreamed) {
  httplib::Client c("127.0.0.1", port);
  c.set_keep_alive(true);  // one connection: an unread body must not spill into the next call
  struct Case {
    std::string path, body, type, want;
  };
  const Case cases[] = {
      {"/x", R"({"k":1})", "application/json", R"({"k":1}||)"},
      {"/x", "a=1&b=2", "application/x-www-form-urlencoded", "a=1&b=2||1"},
      {"/stream?read=1", "raw bytes", "application/octet-stream", "|||streamed raw bytes"},
      {"/stream", std::string(100000, 'z'), "application/octet-stream", "|||left unread"},
      {"/x", "after", "text/plain", "after||"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    auto r = c.Post(k.path, k.body, k.type);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, k.want);
  }
  auto m = c.Post("/x", httplib::MultipartFormDataItems{{"file", "one", "a.eml", ""},
                                                        {"file", "two", "b.eml", ""}});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->body, "|file=a.eml:one;file=b.eml:two;|");
  auto g = c.Get("/x?a=q");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->body, "||q");
}

// Sends `raw` on a fresh connection and returns the head of the reply, or with `untilClosed`
// all the server writes until it closes the connection.
std::string exchange(int port, const std::string& raw, bool untilClosed = false) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, raw.data(), raw.size(), 0) == ssize_t(raw.size())) {
    char buf[4096];
    // Without untilClosed only the head is read: the library may keep the connection open.
    for (ssize_t n; (untilClosed || got.find("\r\n\r\n") == std::string::npos) &&
                    (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
      got.append(buf, size_t(n));
  }
  ::close(fd);
  return got;
}

// A body is read only once the route has admitted the request, and never past its limit:
// the server answers and closes while most of the announced body has not been sent, which
// it could not do had it waited for the body (the read timeout is far beyond the test's).
TEST_F(ServeAllTest, RefusedAndOversizedBodiesAreNeverRead) {
  srv.set_read_timeout(3600);
  const std::string head = "POST /api/small HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: application/json\r\nContent-Length: 100000000\r\n";
  struct Case {
    std::string why, headers, want;
  };
  const Case cases[] = {
      {"no token", "", "forbidden\n"},
      {"another token", "X-BQX: t0x\r\n", "forbidden\n"},
      {"past the limit", "X-BQX: t0k\r\n", R"({"error":{"code":"too_large")"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string reply =
        exchange(port, head + k.headers + "\r\n" + std::string(20, '{'), true);
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("Keep-Alive"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\r\n\r\n" + k.want), std::string::npos) << reply;
  }
  // The library would read a PRI body before any route: it is refused unread.
  const std::string pri =
      exchange(port,
               "PRI /api/small HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                   "\r\nContent-Length: 100000000\r\n\r\n" + std::string(20, 'x'),
               true);
  EXPECT_TRUE(pri.starts_with("HTTP/1.1 405")) << pri;
  EXPECT_NE(pri.find("\r\nConnection: close\r\n"), std::string::npos) << pri;
  EXPECT_NE(pri.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << pri;
  EXPECT_EQ(calls, 0);

  httplib::Client c("127.0.0.1", port);
  auto ok = c.Post("/api/small", {{"X-BQX", token}}, "sixteen bytes ok", "text/plain");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "got sixteen bytes ok");
  EXPECT_EQ(calls, 1);
}

TEST_F(ServeAllTest, LibraryRefusalsCarryTheSecurityHeaders) {
  const char* const requests[] = {
      "PROPFIND / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
      "GARBAGE\r\n\r\n",
  };
  for (const char* raw : requests) {
    SCOPED_TRACE(raw);
    const std::string reply = exchange(port, raw);
    ASSERT_TRUE(reply.starts_with("HTTP/1.1 4")) << reply;
    EXPECT_NE(reply.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("Referrer-Policy: no-referrer\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("Cross-Origin-Resource-Policy: same-origin\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace brinmar
