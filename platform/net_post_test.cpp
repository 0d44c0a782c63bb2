#include "platform/net_post.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/testport.h"

namespace brinmar {
namespace {

// A loopback server: "/echo" answers the request's headers and body, "/moved" a redirect to
// "/target", "/big" 5000 bytes, "/hold" only once the test lets it go.
class PostServer : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(
          req.get_header_value("X-One") + "|" + req.get_header_value("Expect") + "|" + req.body,
          "text/plain");
    });
    srv.Post("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/target");
    });
    srv.Post("/target", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu);
      ++targetHits;
      res.set_content("followed", "text/plain");
    });
    srv.Post("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'b'), "text/plain");
    });
    srv.Post("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return released; });
      res.set_content("late", "text/plain");
    });
    port = srv.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    {
      std::lock_guard lock(mu);
      released = true;
    }
    cv.notify_all();
    srv.stop();
    thread.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  httplib::Server srv;
  std::thread thread;
  int port = 0;
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  int targetHits = 0;
};

TEST_F(PostServer, SendsHeadersAndBodyAndReadsTheReply) {
  auto r = httpPost(PostReq{.url = url("/echo"),
                            .headers = {{"X-One", "1"}},
                            .body = std::string(3000, 'x')});  // past curl's Expect threshold
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "1||" + std::string(3000, 'x'));
  EXPECT_FALSE(r->cut);
}

TEST_F(PostServer, ARedirectIsTheAnswer) {
  auto r = httpPost(PostReq{.url = url("/moved")});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->status, 302);
  std::lock_guard lock(mu);
  EXPECT_EQ(targetHits, 0);
}

TEST_F(PostServer, ReadsNoMoreThanTheCap) {
  auto r = httpPost(PostReq{.url = url("/big"), .maxBody = 1024});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, std::string(1024, 'b'));
  EXPECT_TRUE(r->cut);
}

TEST_F(PostServer, OneTimeLimitForTheWholeExchange) {
  auto r = httpPost(PostReq{.url = url("/hold"), .timeout = std::chrono::milliseconds(100)});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "net_timeout");
}

TEST(HttpPost, FailuresBeforeAndDuringTheExchange) {
  const int closed = closedLoopbackPort();
  struct Case {
    std::string url, code;
  } cases[] = {
      {"ftp://127.0.0.1/x", "net_url"},
      {"not an address", "net_url"},
      {"file:///etc/passwd", "net_url"},
      {"http://127.0.0.1:" + std::to_string(closed) + "/", "net_error"},
  };
  for (const Case& c : cases) {
    auto r = httpPost(PostReq{.url = c.url, .timeout = std::chrono::seconds(5)});
    ASSERT_FALSE(r.has_value()) << c.url;
    EXPECT_EQ(r.error().code, c.code) << c.url;
  }
}

TEST_F(PostServer, AHeaderValueCannotAddHeaders) {
  for (const std::string& value :
       {std::string("k\r\nX-Two: 2"), std::string("k\nX-Two: 2"), std::string("k\0x", 3)}) {
    auto r = httpPost(PostReq{.url = url("/echo"), .headers = {{"X-One", value}}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, "net_url");
    EXPECT_EQ(r.error().detail.find(value), std::string::npos);
  }
}

TEST(URLHostTest, SchemeAndHostAsLibcurlReadsThem) {
  struct Case {
    std::string url, scheme, host;
  } cases[] = {
      {"HTTPS://api.example.com/v1", "https", "api.example.com"},
      {"http://user:pw@127.0.0.1:8080/x", "http", "127.0.0.1"},
      {"http://[::1]:9/v1", "http", "::1"},
      {"http://evil.example#@127.0.0.1/", "http", "evil.example"},
  };
  for (const Case& c : cases) {
    auto u = urlHost(c.url);
    ASSERT_TRUE(u.has_value()) << c.url;
    EXPECT_EQ(u->scheme, c.scheme) << c.url;
    EXPECT_EQ(u->host, c.host) << c.url;
  }
  EXPECT_EQ(urlHost("gopher://x/").error().code, "net_url");
}

}  // namespace
}  // namespace brinmar
