/*
 * Runs the server's handler on a loopback port and checks who is let in (by header token, one-time
 * ticket and Host), what refused and failing requests get back, and how routes are registered.
 * Requests made with call() pass the whole served handler, while pages is called directly with
 * hand-made requests to test the inner checks alone. The server's hits and lastPing show which
 * requests were counted, and capture holds the log lines. SetUp keeps a strict order: data folder,
 * app, bound port, server, routes, and only then serving.
 */
#include "shell/server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "core/store.h"
#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/test_dir.h"
#include "platform/test_http.h"
#include "platform/test_log.h"
#include "platform/test_threads.h"
#include "shell/routes.h"
#include "shell/served.h"

namespace brinmar {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One repeated letter makes near misses easy to build: a character less, a character more, or the
// same length in capitals.
const std::string kToken(48, 'a');

// The served handler on an ephemeral loopback port, as start-up wires it without the
// documents module, with two extra routes: one that fails unexpectedly and one that echoes
// its body.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    // Done before newApp(), so the app starts in the test's own folder.
    resetDataDirForTest((dir.path() / "data").string());
    setNoBrowser(true);  // the focus route must not open a browser here
    capture.emplace();
    app = newApp();
    // Port 0 lets the system pick a free one. The bind comes before the server is built, because
    // its constructor takes the real port number.
    ASSERT_TRUE(listener.bind(0));
    s = std::make_unique<server>(*app, kToken, listener.port(), false, "launch-key");
    const Handler served = servedHandler(*s, std::nullopt);
    pages = s->handler();
    // Both test routes are added after the handler was made and are still reached through it, but
    // before serve(), so no request meets a table that is being changed. This one sets a header
    // before it throws, to show that the header does not survive.
    ASSERT_TRUE(s->route("/api/test/panic", [](const httplib::Request&, httplib::Response& res) {
      putHeader(res, "Content-Disposition", "attachment; filename=\"half.pdf\"");
      throw std::runtime_error("boom");
    }));
    ASSERT_TRUE(s->route("/api/test/echo", [](const httplib::Request& req, httplib::Response& res) {
      // JSONBody brings its own defaults and the body overwrites just the members it names, so the
      // echo shows exactly what was taken from it.
      JSONBody b;
      if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
      jsonOut(res, b);
    }));
    listener.serve(served);
  }
  void TearDown() override {
    // The listener stops first, before the log capture and the data folder that its handlers use
    // are taken away.
    listener.stop();
    capture.reset();
    setNoBrowser(false);
    resetDataDirForTest("");
  }

  // A method other than GET, HEAD or POST is sent as DELETE. The result is empty when the
  // connection fails, so the tests assert it before they read it.
  httplib::Result call(const std::string& method, const std::string& path,
                       httplib::Headers headers = {}, const std::string& body = {}) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(120));  // a 16 MiB body decodes slowly under ASan
    if (method == "GET") return c.Get(path, headers);
    if (method == "HEAD") return c.Head(path, headers);
    if (method == "POST") return c.Post(path, headers, body, "application/json");
    return c.Delete(path, headers, body, "application/json");
  }

  // Members are destroyed in reverse order: the server goes before the app it was built on, and
  // the folder goes last.
  TestDir dir{"server"};
  std::unique_ptr<App> app;
  HttpListener listener;
  std::unique_ptr<server> s;
  // The page handler without the outer one, for requests made by hand.
  Handler pages;
  std::optional<LogCapture> capture;
};

TEST_F(ServerTest, TokenRules) {
  struct Case {
    const char* what;
    std::string method, path;
    httplib::Headers headers;
    int status;
  };
  const std::string right = "/api/ping?t=" + kToken;
  const Case cases[] = {
      {"header", "GET", "/api/ping", {{"X-BQX", kToken}}, 200},
      {"header on POST", "POST", "/api/ping", {{"X-BQX", kToken}}, 200},
      {"none", "GET", "/api/ping", {}, 403},
      // The token never rides in an address (links carry a ticket, below).
      {"query on GET", "GET", right, {}, 403},
      {"query on HEAD", "HEAD", right, {}, 403},
      {"query on POST", "POST", right, {}, 403},
      {"query on DELETE", "DELETE", right, {}, 403},
      {"empty header and the query", "GET", right, {{"X-BQX", ""}}, 403},
      {"a wrong header wins over a right query",
       "GET",
       right,
       {{"X-BQX", "b" + kToken.substr(1)}},
       403},
      {"one character short", "GET", "/api/ping", {{"X-BQX", kToken.substr(1)}}, 403},
      {"one character more", "GET", "/api/ping", {{"X-BQX", kToken + "a"}}, 403},
      {"other case", "GET", "/api/ping", {{"X-BQX", std::string(48, 'A')}}, 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one server, so each compares with the counts as they stood just before it.
    const int64_t hits = s->hits, ping = s->lastPing;
    auto r = call(c.method, c.path, c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer");
    if (c.status == 200) {
      if (c.method == "GET") {
        EXPECT_EQ(r->body, "ok");
      }
      EXPECT_EQ(s->hits, hits + 1);
      EXPECT_GT(s->lastPing, 0);
    } else {
      // A HEAD reply has no body, so only its status and headers can be checked.
      if (c.method != "HEAD") {
        EXPECT_EQ(r->body, "forbidden\n");
      }
      EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
      EXPECT_EQ(s->hits, hits);  // refused calls do not count
      EXPECT_EQ(s->lastPing, ping);
    }
  }
}

// A page asks for a ticket with the header and opens a link with it once; a GET gets none.
TEST_F(ServerTest, ADownloadTicketOpensOneLinkOnce) {
  auto t = call("POST", "/api/dl", {{"X-BQX", kToken}}, "{}");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->status, 200);
  const std::string dl = Json::parse(t->body)["dl"].get<std::string>();
  // The ticket stands in for the header here; no token is sent. This first use spends it, so the
  // same address gets 403 below.
  auto r = call("GET", "/api/ping?dl=" + dl);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "ok");
  r = call("GET", "/api/ping?dl=" + dl);  // a copied link
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  r = call("POST", "/api/dl");  // no token, no ticket
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  // The token is right and the method is not, hence 405 and not 403.
  r = call("GET", "/api/dl", {{"X-BQX", kToken}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 405);
}

TEST_F(ServerTest, HostCheckOfTheWrapper) {
  struct Case {
    std::string host;
    bool ok;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"localhost", true},
      {"localhost:48650", true},
      {"127.0.0.1:1", false},
      {"127.0.0.1:48650@evil.com", false},
      {"LOCALHOST", false},
      {"[::1]", false},
      {"[::1]:48650", false},
      {"::1", false},
      {"192.168.1.20", false},
      {"", false},
      {"127.0.0.2", false},
      {"localhost.evil.example", false},
      {"127.0.0.1.nip.io", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    httplib::Request req = testRequest("GET", "/api/ping", c.host);
    req.local_port = 48650;  // the port the request came in on
    req.headers.emplace("X-BQX", kToken);
    httplib::Response res;
    // The check is asked on its own and through the handler, and both must agree: with the right
    // token in place, Host alone decides the reply.
    EXPECT_EQ(s->hostOK(req), c.ok);
    pages(req, res);  // the page mux alone, without the gate in front
    EXPECT_EQ(res.body, c.ok ? "ok" : "forbidden\n");
  }
  // Through the whole server a foreign Host is refused the same way.
  auto r = call("GET", "/api/ping", {{"X-BQX", kToken}, {"Host", "LOCALHOST"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
}

TEST_F(ServerTest, UnknownAPIPathIsNotFoundAndUncounted) {
  // The token is right, so these get 404 and not 403. A path is matched in its exact letter case,
  // and /api/ping does not cover what lies below it.
  for (const char* path : {"/api/nope", "/api/", "/api/ping/x", "/API/ping"}) {
    SCOPED_TRACE(path);
    auto r = call("GET", path, {{"X-BQX", kToken}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "404 page not found\n");
  }
  auto focus = call("POST", "/api/focus", {{"X-BQX", kToken}});
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->status, 200);
  EXPECT_EQ(s->hits, 0);  // pages and the focus route never count
}

TEST_F(ServerTest, FailingHandlerAnswersInternalAndTheServerGoesOn) {
  auto r = call("POST", "/api/test/panic", {{"X-BQX", kToken}});
  ASSERT_TRUE(r);
  // An unexpected exception is answered with 400, not 500; the code "internal" tells it from a bad
  // request.
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, "{\"error\":{\"code\":\"internal\",\"detail\":\"boom\"}}\n");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  EXPECT_FALSE(r->has_header("Content-Disposition"));  // the failed reply's headers are dropped
  EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");  // the gate's stay
  const auto logs = capture->take();
  // The whole line is compared and must occur exactly once, with the path and the exception's text
  // in it.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "panic /api/test/panic: boom"), 1);
  auto next = call("GET", "/api/ping", {{"X-BQX", kToken}});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

TEST_F(ServerTest, ConnectionWithoutAThreadIsStillServed) {
  {
    // While the guard lives no thread can be started, so the connection has to be served without
    // one of its own. The request after the block shows that normal service returns.
    NoNewThreads guard;
    auto r = call("GET", "/api/ping", {{"X-BQX", kToken}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
  }
  EXPECT_THAT(capture->take(), Contains(HasSubstr("server: no thread for a connection: ")));
  auto next = call("GET", "/api/ping", {{"X-BQX", kToken}});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

TEST_F(ServerTest, RequestBodies) {
  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string reply;
  };
  const Case cases[] = {
      {"empty body keeps the defaults", "", 200, "{\"name\":\"default\",\"n\":1}\n"},
      {"blanks only are not JSON", " \r\n\t", 400, ""},
      {"an empty object too", "{}", 200, "{\"name\":\"default\",\"n\":1}\n"},
      {"members in any letter case", R"({"NAME":"<b>&","n":2,"extra":true})", 200,
       "{\"name\":\"\\u003cb\\u003e\\u0026\",\"n\":2}\n"},
      {"not JSON", "{name", 400, ""},
      {"a member of the wrong type", R"({"n":"two"})", 400, ""},
      {"null keeps the defaults", "null", 200, "{\"name\":\"default\",\"n\":1}\n"},
      {"a list where a record is read", "[]", 400, ""},
      {"a number where a record is read", "5", 400, ""},
      {"a text where a record is read", R"("x")", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = call("POST", "/api/test/echo", {{"X-BQX", kToken}}, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    if (c.status == 200) {
      EXPECT_EQ(r->body, c.reply);
    } else {
      auto j = jsonParse(r->body);
      ASSERT_TRUE(j);
      EXPECT_EQ((*j)["error"]["code"], "bad_request");
      // The wording of the detail is left open; it just may not be empty.
      EXPECT_FALSE((*j)["error"]["detail"].get<std::string>().empty());
    }
  }
}

TEST_F(ServerTest, EveryPathIsRegisteredOnce) {
  // Holds for the start-up routes and the two added in SetUp together.
  EXPECT_THAT(s->duplicates(), IsEmpty());
  EXPECT_THAT(s->paths(), Contains("/api/ping"));
  EXPECT_THAT(s->paths(), Contains("/mt/"));
  EXPECT_EQ(s->paths().front(), "/");

  // A second registration is refused; the first handler stays.
  EXPECT_FALSE(s->route("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("second", "text/plain");
  }));
  EXPECT_THAT(s->duplicates(), Contains("/api/ping"));
  EXPECT_THAT(capture->take(), Contains("server: route /api/ping registered twice"));
  auto r = call("GET", "/api/ping", {{"X-BQX", kToken}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "ok");
}

TEST_F(ServerTest, TranslationFilesAreReadOnlyAndHostChecked) {
  httplib::Response foreign;
  // A foreign host gets 404 here, where the /api routes answer 403.
  pages(testRequest("GET", "/mt/engine.js", "192.168.1.20"), foreign);
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body, "404 page not found\n");
  httplib::Response post;
  // The host passes this time, so the method decides. No token is added to either request, and
  // neither is refused with 403.
  pages(testRequest("POST", "/mt/x"), post);
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(s->hits, 0);
}

TEST_F(ServerTest, DocsSummaryWithoutTheModule) {
  // SetUp passed std::nullopt for the documents module; the route still answers 200 and says so in
  // the body.
  auto r = call("GET", "/api/docs", {{"X-BQX", kToken}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"on\":false}\n");
}

}  // namespace
}  // namespace brinmar
