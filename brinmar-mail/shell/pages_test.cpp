#include "shell/pages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/state.h"
#include "core/store.h"
#include "module/module.h"
#include "platform/json.h"
#include "platform/mux.h"
#include "platform/packed.h"
#include "platform/regex.h"
#include "platform/test_dir.h"
#include "platform/test_gzip.h"
#include "shell/routes.h"
#include "shell/served.h"
#include "shell/server.h"

namespace brinmar {
namespace {

// The page handler on a loopback port of its own, as the running program serves it.
class PageServer {
 public:
  explicit PageServer(PageBoot boot) : boot_(std::move(boot)) {
    serveAll(srv_, [this](const httplib::Request& req, httplib::Response& res) {
      servePage(boot_, req, res);
    });
    port_ = srv_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { srv_.listen_after_bind(); });
    // The socket listens from here on: early connections wait in its backlog.
  }
  ~PageServer() {
    srv_.stop();
    thread_.join();
  }
  httplib::Result get(const std::string& path, const std::string& host = "") {
    httplib::Client c("127.0.0.1", port_);
    httplib::Headers h;
    if (!host.empty()) h.emplace("Host", host);
    return c.Get(path, h);
  }
  int port() const { return port_; }

 private:
  PageBoot boot_;
  httplib::Server srv_;
  std::thread thread_;
  int port_ = 0;
};

const PageBoot kBoot{.demo = true,
                     .lang = "ru",
                     .mock = true,
                     .token = "0123456789abcdef0123456789abcdef0123456789abcdef",
                     .version = "1.6.3"};

// The nonce of the boot script and of the policy's script-src.
std::pair<std::string, std::string> nonces(const httplib::Result& r) {
  static const Regex kScript(R"re(<script nonce="([A-Za-z0-9+/=]+)">window\.BQX=)re");
  static const Regex kPolicy(
      R"re(script-src 'self' 'nonce-([A-Za-z0-9+/=]+)' 'wasm-unsafe-eval')re");
  std::string a, b;
  if (auto m = kScript.find(r->body)) a = std::string((*m)[1]);
  const std::string policy = r->get_header_value("Content-Security-Policy");
  if (auto m = kPolicy.find(policy)) b = std::string((*m)[1]);
  return {a, b};
}

TEST(Pages, IndexCarriesBootValuesUnderAFreshNonce) {
  PageServer s(kBoot);
  auto root = s.get("/"), index = s.get("/index.html");
  ASSERT_TRUE(root && index);
  for (const auto* r : {&root, &index}) {
    EXPECT_EQ((*r)->status, 200);
    EXPECT_EQ((*r)->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ((*r)->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ((*r)->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_NE((*r)->body.find(
                  "window.BQX={\"demo\":true,\"lang\":\"ru\",\"mock\":true,\"token\":"
                  "\"0123456789abcdef0123456789abcdef0123456789abcdef\",\"version\":\"1.6.3\"};"),
              std::string::npos);
    EXPECT_EQ((*r)->body.find("<!--BOOT-->"), std::string::npos);
  }
  const auto [n1, p1] = nonces(root);
  const auto [n2, p2] = nonces(index);
  EXPECT_EQ(n1.size(), 24u);
  EXPECT_EQ(n1, p1);
  EXPECT_EQ(n2, p2);
  EXPECT_NE(n1, n2);
}

TEST(Pages, TheBrowserGetsEachStaticReplyGzipped) {
  PageServer s(kBoot);
  httplib::Client c("127.0.0.1", s.port());
  c.set_decompress(false);
  const auto get = [&](const std::string& path, const char* accept,
                       const std::string& match = "") {
    httplib::Headers h{{"Accept-Encoding", accept}};
    if (!match.empty()) h.emplace("If-None-Match", match);
    return c.Get(path, h);
  };
  const char* chromium = "gzip, deflate, br, zstd";
  for (const char* path : {"/core.js", "/navmap-land.json", "/kit/kit.js", "/kit/kit.css"}) {
    SCOPED_TRACE(path);
    const std::string_view rel = std::string_view(path).substr(1);
    const auto want = packedFile(rel.starts_with("kit/") ? std::string(rel) : "web/" + std::string(rel));
    ASSERT_TRUE(want);
    auto gz = get(path, chromium), again = get(path, chromium), plain = get(path, "br");
    ASSERT_TRUE(gz && again && plain);
    EXPECT_EQ(gz->status, 200);
    EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(gz->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(gunzipOne(gz->body), *want);
    EXPECT_EQ(again->body, gz->body);
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(plain->body, *want);
    if (rel.starts_with("kit/")) {
      // Each coding has its own tag, and a tag matches only its own coding.
      const std::string tag = gz->get_header_value("ETag");
      EXPECT_NE(tag, plain->get_header_value("ETag"));
      EXPECT_EQ(get(path, chromium, tag)->status, 304);
      EXPECT_EQ(get(path, "br", tag)->status, 200);
    }
  }
  // The start page: its boot script under this reply's nonce inside one gzip member.
  auto gz = get("/", chromium);
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
  const auto html = gunzipOne(gz->body);
  ASSERT_TRUE(html);
  httplib::Result page = std::move(gz);
  page->body = *html;
  const auto [nonce, policy] = nonces(page);
  EXPECT_EQ(nonce.size(), 24u);
  EXPECT_EQ(nonce, policy);
  EXPECT_TRUE(html->starts_with("<!doctype html>")) << html->substr(0, 40);
  EXPECT_EQ(html->find("<!--BOOT-->"), std::string::npos);
}

TEST(Pages, PolicyListsItsDirectivesInOrder) {
  EXPECT_EQ(pagePolicy("N"),
            "default-src 'self'; script-src 'self' 'nonce-N' 'wasm-unsafe-eval'; style-src "
            "'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
            "connect-src 'self'; worker-src 'self' blob:; frame-src 'self' blob:; child-src "
            "'self' blob:; media-src 'self' blob: data:; object-src 'none'; base-uri 'none'; "
            "form-action 'self'; frame-ancestors 'none'");
}

TEST(Pages, BootValuesCannotCloseTheScript) {
  PageBoot b = kBoot;
  b.version = "</script><script>alert(1)</script>&";
  const std::string s = bootScript(b, "N");
  EXPECT_EQ(s.find("</script><script>"), std::string::npos);
  EXPECT_NE(s.find("\\u003c/script\\u003e"), std::string::npos);
  EXPECT_TRUE(s.ends_with(";</script>"));
}

TEST(Pages, WebFilesByTypeAndUnknownPaths) {
  PageServer s(kBoot);
  struct Case {
    std::string path;
    int status;
    std::string type;  // checked when status is 200
  };
  const Case cases[] = {
      {"/core.js", 200, "text/javascript; charset=utf-8"},
      {"/style.css", 200, "text/css; charset=utf-8"},
      {"/kit/kit.js", 200, "text/javascript; charset=utf-8"},
      {"/kit/fonts/onest/onest-latin-400-normal.woff2", 200, "font/woff2"},
      {"/kit/fonts/onest/LICENSE", 200,
       "text/plain"},  // no extension: the server library's default
      {"/nothing.js", 404, ""},
      {"/vendor", 404, ""},
      {"/vendor/qrcode.js", 200, "text/javascript; charset=utf-8"},  // the phone card's code
      {"/fonts/onest/onest-latin-400-normal.woff2", 404, ""},        // the fonts are the kit's
      {"/kit", 404, ""},                                             // a folder is no file
      {"/kit/fonts/", 404, ""},
      {"/kit/../core.js", 404, ""},
      {"/navigator.html", 404, ""},  // handed to the route planner, absent here
      {"/navland/0/0.json", 404, ""},
      {"/favicon.ico", 200, "image/svg+xml"},  // asked for by a PDF opened in its own tab
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = s.get(c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(r->get_header_value("Content-Type"), c.type);
      EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache");
      EXPECT_FALSE(r->body.empty());
    } else {
      EXPECT_EQ(r->body, "404 page not found\n");
    }
  }
}

TEST(Pages, ForeignHostGetsNoPage) {
  PageServer s(kBoot);
  for (const std::string host : {"192.168.1.20:48650", "example.com", "localhost:1"}) {
    SCOPED_TRACE(host);
    auto r = s.get("/", host);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body.find("BQX"), std::string::npos);
  }
  auto ok = s.get("/", "localhost:" + std::to_string(s.port()));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

// The whole server behind the access gate, as start-up wires it.
TEST(Pages, LaunchKeyAddressLeadsToThePage) {
  TestDir dir("pages");
  resetDataDirForTest((dir.path() / "data").string());
  auto app = newApp();
  HttpListener listener;
  ASSERT_TRUE(listener.bind(0));
  server s(*app, std::string(48, 'a'), listener.port(), true, "the-launch-key");
  listener.serve(servedHandler(s, std::nullopt));
  httplib::Client c("127.0.0.1", listener.port());
  auto refused = c.Get("/");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(refused->body.find("BQX"), std::string::npos);

  auto redirect = c.Get("/?k=the-launch-key");
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->status, 303);
  const std::string cookie = redirect->get_header_value("Set-Cookie");
  ASSERT_FALSE(cookie.empty());
  auto page = c.Get("/", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("\"demo\":true"), std::string::npos);
  EXPECT_NE(page->body.find(std::string(48, 'a')), std::string::npos);

  auto script = c.Get("/core.js");  // scripts need no launch key
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  listener.stop();
  resetDataDirForTest("");
}

}  // namespace
}  // namespace brinmar
