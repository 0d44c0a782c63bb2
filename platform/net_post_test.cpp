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
// "/target", "/away" one to a LAN address, "/big" 5000 bytes, "/hdr" whether X-Empty came,
// "/hold" only once the test lets it go.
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
    srv.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu);
      ++targetHits;
      res.set_content("got", "text/plain");
    });
    srv.Post("/away", [](const httplib::Request&, httplib::Response& res) {
      res.status = 307;
      res.set_header("Location", "http://192.168.1.10/x");
    });
    srv.Get("/hdr", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.has_header("X-Empty")) + "|" + req.method + "|" + req.body,
                      "text/plain");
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

TEST(RemoteURLOK, HttpsAndLoopbackHttpOnly) {
  struct Case {
    std::string url, err;  // "" when accepted
  };
  const Case cases[] = {
      {"https://api.example.com/v1", ""},
      {"HTTPS://api.example.com/v1", ""},  // the parser lowers the scheme
      {"http://127.0.0.1/x", ""},
      {"http://127.5.6.7:8080/x", ""},
      {"http://localhost:9/", ""},
      {"http://[::1]:9/v1", ""},
      {"", "no url"},
      {"http://192.168.1.10/relay", "refusing insecure url http://192.168.1.10 (HTTPS only)"},
      {"http://LOCALHOST:1/brinmar-ai.php",
       "refusing insecure url http://LOCALHOST:1 (HTTPS only)"},  // a name is compared exactly
      {"ftp://127.0.0.1/x", "refusing insecure url ftp://127.0.0.1 (HTTPS only)"},
      {"http://localhost.example.com/",
       "refusing insecure url http://localhost.example.com (HTTPS only)"},
  };
  for (const Case& c : cases) {
    const Status st = remoteURLOK(c.url);
    EXPECT_EQ(st ? std::string() : st.error().detail, c.err) << c.url;
  }
  EXPECT_TRUE(loopbackHost("127.0.0.1"));
  EXPECT_TRUE(loopbackHost("::1"));
  EXPECT_FALSE(loopbackHost("LOCALHOST"));
  EXPECT_FALSE(loopbackHost("10.0.0.1"));
}

TEST(ProxyFor, SchemeAddedOnlyWhenMissing) {
  EXPECT_EQ(proxyFor("10.0.0.5:3128"), "http://10.0.0.5:3128");
  EXPECT_EQ(proxyFor(" socks5://10.0.0.5:1080 "), "socks5://10.0.0.5:1080");
  EXPECT_EQ(proxyFor("http://bob:pw@proxy.local:8080"), "http://bob:pw@proxy.local:8080");
  EXPECT_EQ(proxyFor("   "), std::nullopt);  // the environment's
  EXPECT_EQ(proxyFor(""), std::nullopt);
}

TEST_F(PostServer, SendFollowsRedirectsOnlyWhenAskedAndChecksEveryHop) {
  auto r = httpSend(NetReq{.url = url("/moved")});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->header("location"), "/target");
  r = httpSend(NetReq{.url = url("/moved"), .follow = true});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->body, "got");  // a 302 after a POST goes on as GET
  r = httpSend(NetReq{.url = url("/away"), .follow = true});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "net_refused");
  EXPECT_EQ(r.error().detail, "refusing insecure url http://192.168.1.10 (HTTPS only)");
  r = httpSend(NetReq{.url = "http://LOCALHOST:" + std::to_string(port) + "/echo"});
  ASSERT_FALSE(r.has_value());  // refused before anything connects
  EXPECT_EQ(r.error().code, "net_refused");
  std::lock_guard lock(mu);
  EXPECT_EQ(targetHits, 1);
}

// A sign-in's session: its cookies go back on later requests, each redirect is asked about,
// and the reply names the address that answered.
TEST_F(PostServer, CookiesRedirectDecisionsAndTheLastAddress) {
  srv.Get("/set", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "sid=abc; Path=/");
    res.status = 302;
    res.set_header("Location", "/cookie");
  });
  srv.Get("/cookie", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
  });
  srv.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/loop");
  });
  srv.Post("/keep", [](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", "/echo");
  });
  auto jar = std::make_shared<NetCookies>();
  std::vector<std::string> asked;
  NetReq req{.method = "GET", .url = url("/set"), .follow = true, .guard = false};
  req.cookies = jar;
  req.onRedirect = [&](const std::string& to, bool withBody) -> Result<bool> {
    asked.push_back(to + (withBody ? " body" : ""));
    return true;
  };
  auto r = httpSend(req);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->body, "cookie=sid=abc");
  EXPECT_EQ(r->url, url("/cookie"));
  req.url = url("/cookie");
  r = httpSend(req);  // the same store, a new request
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->body, "cookie=sid=abc");
  req.cookies = nullptr;
  r = httpSend(req);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->body, "cookie=");  // another session has none

  req.method = "POST";
  req.url = url("/keep");
  req.body = "secret";
  asked.clear();
  req.onRedirect = [&](const std::string& to, bool withBody) -> Result<bool> {
    asked.push_back(to + (withBody ? " body" : ""));
    return false;
  };
  r = httpSend(req);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->status, 307);  // not followed: the redirect is the answer
  EXPECT_EQ(asked, std::vector<std::string>{url("/echo") + " body"});
  req.onRedirect = [](const std::string&, bool) -> Result<bool> { return fail("stop_here"); };
  r = httpSend(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "stop_here");

  int hops = 0;
  req = NetReq{.method = "GET", .url = url("/loop"), .follow = true, .guard = false};
  req.maxRedirects = 12;
  req.onRedirect = [&](const std::string&, bool) -> Result<bool> {
    ++hops;
    return true;
  };
  r = httpSend(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().detail, "too many redirects");
  EXPECT_EQ(hops, 13);  // 12 redirects followed, the 13th refused
}

// With a proxy set, every loopback form goes direct; any other host still goes through it.
TEST_F(PostServer, LoopbackNeverGoesThroughTheProxy) {
  httplib::Server proxy;
  int proxied = 0;
  proxy.set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mu);
    ++proxied;
    res.set_content("proxied", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  const int proxyPort = proxy.bind_to_any_port("127.0.0.1");
  ASSERT_GT(proxyPort, 0);
  std::thread proxyThread([&] { proxy.listen_after_bind(); });
  httplib::Server six;  // the IPv6 loopback, when the machine has one
  six.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("six|" + req.body, "text/plain");
  });
  const int sixPort = six.bind_to_any_port("::1");
  std::thread sixThread([&] {
    if (sixPort > 0) six.listen_after_bind();
  });
  while (!proxy.is_running() || (sixPort > 0 && !six.is_running())) std::this_thread::yield();
  const std::string via = "http://127.0.0.1:" + std::to_string(proxyPort);
  const std::string p = std::to_string(port);

  struct Case {
    std::string url, want;
    bool guard;
  };
  std::vector<Case> cases = {
      {url("/echo"), "||b", true},
      {"http://localhost:" + p + "/echo", "||b", true},
      {"http://127.0.0.1:" + p + "/echo", "||b", false},
      {"http://192.0.2.1:" + p + "/echo", "proxied", false},  // not loopback: the proxy
  };
  if (sixPort > 0)
    cases.push_back({"http://[::1]:" + std::to_string(sixPort) + "/echo", "six|b", true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = httpSend(NetReq{.url = c.url, .body = "b", .proxy = via, .guard = c.guard});
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->body, c.want);
  }
  proxy.stop();
  six.stop();
  proxyThread.join();
  sixThread.join();
  std::lock_guard lock(mu);
  EXPECT_EQ(proxied, 1);
}

TEST_F(PostServer, HeadersLateFailEvenWithinTheOverallLimit) {
  auto r = httpSend(NetReq{.url = url("/hold"),
                           .timeout = std::chrono::minutes(10),
                           .headerTimeout = std::chrono::milliseconds(50)});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "net_timeout");
}

TEST_F(PostServer, GetSendsNoBody) {
  auto r = httpSend(NetReq{
      .method = "GET", .url = url("/hdr"), .headers = {{"X-Empty", "e"}}, .body = "dropped"});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->body, "1|GET|");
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
