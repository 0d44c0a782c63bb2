/*
 * Drives the access gate and its helpers in memory: requests are built by hand and passed straight
 * to the handler, so no server or socket is involved. The gate tests share one path: a Req of
 * plain data becomes an httplib request through make, goes through a fresh Gate, and the response
 * plus a count of calls to the inner handler tell whether it was let through. The cookie tests
 * first trade the launch key for a cookie and then present it to another Gate. The helper tests
 * are tables of input and expected answer.
 */
#include "platform/gate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/regex.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

// The literals "48650" in the Host and Origin values and in the cookie name "bxk48650" repeat this
// number, so they must change together with it.
constexpr int kPort = 48650;
constexpr std::string_view kKey = "launch-key-0123456789";
// Compared byte for byte with the refusal body, so the CRLF line ends count as well as the words.
constexpr std::string_view kDeniedText =
    "Brinmar: откройте программу ярлыком на рабочем столе или командой brinmar.\r\n"
    "Brinmar: open the program from its desktop entry or with the brinmar command.\r\n";

// The defaults alone make a request the gate accepts. A case that sets .headers replaces the whole
// list, default Host included, and must name a Host itself unless its absence is the point.
struct Req {
  std::string path = "/api/state";
  std::vector<std::pair<std::string, std::string>> headers = {{"Host", "127.0.0.1:48650"}};
  std::vector<std::pair<std::string, std::string>> params = {};
};

// Headers and params go into httplib's multimaps, so a name given twice stays twice; the test of
// two Host headers depends on that. The params are set directly, so a query written into path
// would not be parsed.
httplib::Request make(const Req& r) {
  httplib::Request q;
  q.method = "GET";
  q.path = r.path;
  for (const auto& [k, v] : r.headers) q.headers.emplace(k, v);
  for (const auto& [k, v] : r.params) q.params.emplace(k, v);
  return q;
}

// Takes the request by value, so a shared base such as page stays unchanged. It appends and never
// replaces: withHeader({}, "Host", x) yields two Host headers, the default one first.
Req withHeader(Req r, std::string name, std::string value) {
  r.headers.emplace_back(std::move(name), std::move(value));
  return r;
}

// The inner handler keeps a reference to calls, so the counter must outlive the returned handler.
// It sets no status, which is why the tests of accepted requests check only that the status is not
// 403.
Handler gated(int& calls, std::string key = std::string(kKey)) {
  return Gate(
      [&calls](const httplib::Request&, httplib::Response& res) {
        ++calls;
        res.set_content("{}", "application/json");
      },
      GateOptions{key, kPort, {"/", "/index.html", "/docs/", "/docs/index.html"}});
}

// The cookie the gate hands out for the launch key.
std::string sessionCookie() {
  // Needed only to satisfy gated; the count is not read. Each call builds a new Gate, so the
  // cookie is accepted elsewhere only because its value belongs to the process and not to one
  // Gate.
  int calls = 0;
  httplib::Response res;
  gated(calls)(make(Req{.path = "/", .params = {{"k", std::string(kKey)}}}), res);
  const std::string set = res.get_header_value("Set-Cookie");
  // Keeps "bxk48650=<64 hex digits>" and drops the attributes, which is the form a browser sends
  // back in Cookie. Without a Set-Cookie header the result would be an empty string.
  return set.substr(0, set.find(';'));
}

TEST(Gate, RefusesEveryForeignRequestWithoutReachingTheServer) {
  struct Case {
    const char* why;
    Req req;
    std::string_view body;
  };
  const Req page{.path = "/docs/"};
  // The body tells the two refusals apart: "forbidden" for a wrong Host, Origin or fetch metadata,
  // the two-line text for a page without its key. In the case of another port, substr(9) cuts the
  // nine characters "bxk48650=", so the right value is sent under the wrong name. The last row
  // shows that a wrong k refuses the page even beside a valid cookie; that k differs from the key
  // in its last digit only.
  const Case cases[] = {
      {"IPv6 loopback", Req{.headers = {{"Host", "[::1]:48650"}}}, "forbidden\n"},
      {"upper-case localhost", Req{.headers = {{"Host", "LOCALHOST:48650"}}}, "forbidden\n"},
      {"another loopback address", Req{.headers = {{"Host", "127.0.0.2:48650"}}}, "forbidden\n"},
      {"rebinding name", Req{.headers = {{"Host", "127.0.0.1.evil:48650"}}}, "forbidden\n"},
      {"longer name", Req{.headers = {{"Host", "127.0.0.1.nip.io"}}}, "forbidden\n"},
      {"another server's port", Req{.headers = {{"Host", "localhost:1"}}}, "forbidden\n"},
      {"text after the port", Req{.headers = {{"Host", "127.0.0.1:48650@evil.com"}}},
       "forbidden\n"},
      {"no Host", Req{.headers = {}}, "forbidden\n"},
      {"origin null", withHeader({}, "Origin", "null"), "forbidden\n"},
      {"https origin", withHeader({}, "Origin", "https://127.0.0.1:48650"), "forbidden\n"},
      {"other port", withHeader({}, "Origin", "http://127.0.0.1:48651"), "forbidden\n"},
      {"origin without port", withHeader({}, "Origin", "http://localhost"), "forbidden\n"},
      {"foreign origin", withHeader({}, "Origin", "http://evil.example:48650"), "forbidden\n"},
      {"same-site fetch",
       withHeader(withHeader({}, "Origin", "http://127.0.0.1:48650"), "Sec-Fetch-Site",
                  "same-site"),
       "forbidden\n"},
      {"cross-site fetch", withHeader({}, "Sec-Fetch-Site", "cross-site"), "forbidden\n"},
      {"page without cookie", page, kDeniedText},
      {"page with wrong cookie", withHeader(page, "Cookie", "bxk48650=nope"), kDeniedText},
      {"cookie of another port",
       withHeader(page, "Cookie", "bxk48651=" + sessionCookie().substr(9)), kDeniedText},
      {"the launch key as the cookie", withHeader(page, "Cookie", "bxk48650=" + std::string(kKey)),
       kDeniedText},
      {"wrong k", Req{.path = "/docs/", .params = {{"k", "nope"}}}, kDeniedText},
      {"wrong k with a valid cookie",
       Req{.path = "/",
           .headers = {{"Host", "localhost"}, {"Cookie", sessionCookie()}},
           .params = {{"k", "launch-key-0123456788"}}},
       kDeniedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int calls = 0;
    httplib::Response res;
    gated(calls)(make(c.req), res);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(res.status, 403);
    EXPECT_EQ(res.body, c.body);
    // A refused request must not leave with a cookie that would open the next page.
    EXPECT_FALSE(res.has_header("Set-Cookie"));
    EXPECT_EQ(res.get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(res.get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(res.get_header_value("Cross-Origin-Resource-Policy"), "same-origin");
    EXPECT_EQ(res.get_header_value("Content-Type"), "text/plain; charset=utf-8");
    // Only the page refusal is checked for no-store; the rows with "forbidden" pass whatever their
    // Cache-Control is.
    if (c.body == kDeniedText) {
      EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
    }
  }
  // size() counts UTF-8 bytes, two for each Cyrillic letter: 125 for the first line and 79 for the
  // second, CRLF included.
  EXPECT_EQ(kDeniedText.size(), 204u);
}

TEST(Gate, RefusesTwoHostHeadersEvenWhenTheFirstIsOurs) {
  // The second request repeats the very same valid Host, so it is the count of headers that is
  // refused and not a difference between them.
  for (const Req& r : {withHeader({}, "Host", "evil.example"), withHeader({}, "Host", "127.0.0.1:48650")}) {
    int calls = 0;
    httplib::Response res;
    gated(calls)(make(r), res);
    EXPECT_EQ(calls, 0);
    // 400 and not 403: a doubled Host is answered as a malformed request, with its own body.
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.body, "bad request\n");
    EXPECT_EQ(res.get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

TEST(Gate, LetsLocalRequestsThroughAndTradesTheKeyForTheCookie) {
  struct Case {
    const char* why;
    Req req;
    // Only the last row overrides this, with an empty key, which leaves the pages open without a
    // cookie.
    std::string key = std::string(kKey);
  };
  // Pages match by exact path: "/docs/app.js" lies under "/docs/" but needs no cookie, and a wrong
  // k on it is ignored. The cookie row puts "a=b; " in front, so the gate has to find its own
  // cookie among others.
  const Case cases[] = {
      {"numeric host with port", Req{}},
      {"bare localhost", Req{.headers = {{"Host", "localhost"}}}},
      {"own origin, same-origin fetch",
       withHeader(withHeader({}, "Origin", "http://127.0.0.1:48650"), "Sec-Fetch-Site",
                  "same-origin")},
      {"localhost origin", withHeader({}, "Origin", "http://localhost:48650")},
      {"typed address", withHeader({}, "Sec-Fetch-Site", "none")},
      {"page with the cookie",
       Req{.path = "/docs/",
           .headers = {{"Host", "127.0.0.1:48650"}, {"Cookie", "a=b; " + sessionCookie()}}}},
      {"script under a page folder", Req{.path = "/docs/app.js"}},
      {"k on a path that is no page", Req{.path = "/docs/app.js", .params = {{"k", "nope"}}}},
      {"pages unguarded without key", Req{.path = "/docs/"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int calls = 0;
    httplib::Response res;
    gated(calls, c.key)(make(c.req), res);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(res.status, 403);
  }

  int calls = 0;
  httplib::Response res;
  gated(calls)(make(Req{.path = "/docs/", .params = {{"k", std::string(kKey)}, {"x", "1"}}}), res);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(res.status, 303);
  // Only k is taken out of the query; x=1 survives the redirect.
  EXPECT_EQ(res.get_header_value("Location"), "/docs/?x=1");
  // A value of this process in place of the key: 32 random bytes as hex.
  const std::string set = res.get_header_value("Set-Cookie");
  EXPECT_TRUE(Regex(R"(bxk48650=[0-9a-f]{64}; Path=/; HttpOnly; SameSite=Strict)").full(set))
      << set;
  EXPECT_EQ(set.find(kKey), std::string::npos);
  EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");

  // A fresh response, because httplib adds a header beside an earlier one of the same name, and
  // the first Location would be read again. With k as the only parameter, no "?" may be left
  // behind.
  httplib::Response res2;
  gated(calls)(make(Req{.path = "/", .params = {{"k", std::string(kKey)}}}), res2);
  EXPECT_EQ(res2.get_header_value("Location"), "/");
}

TEST(Gate, GuardsApiRepliesAgainstActiveContent) {
  const std::string kPreview = "/docs/api/doc/1/preview";
  struct Case {
    const char* why;
    std::function<void(httplib::Response&)> write;
    std::string path;
    // An empty wantFrame means the header is absent, since get_header_value returns an empty
    // string for a missing one.
    std::string wantType, wantFrame = "SAMEORIGIN";
    bool sandbox = false;
  };
  // The first row and "status before any type" both write a bare body. With the status unset the
  // type is sniffed and HTML goes out as plain text, without the sandbox; with status 200 already
  // set the reply becomes application/octet-stream under the sandbox. The +xml row shows that
  // letter case and parameters do not hide an active type, and that the handler's spelling is
  // kept.
  const Case cases[] = {
      {"html body without a type is sniffed as text",
       [](httplib::Response& r) { r.body = "<html><script>x()</script>"; }, kPreview,
       "text/plain; charset=utf-8"},
      {"svg keeps its type under the sandbox",
       [](httplib::Response& r) { r.set_content("<svg/>", "image/svg+xml"); }, kPreview,
       "image/svg+xml", "SAMEORIGIN", true},
      {"html preview under the sandbox",
       [](httplib::Response& r) { r.set_content("<p>", "text/html; charset=utf-8"); }, kPreview,
       "text/html; charset=utf-8", "SAMEORIGIN", true},
      {"any +xml type",
       [](httplib::Response& r) { r.set_content("<a/>", "Application/Atom+XML ; q=1"); }, kPreview,
       "Application/Atom+XML ; q=1", "SAMEORIGIN", true},
      {"json only gains the frame header",
       [](httplib::Response& r) { r.set_content("{}", "application/json"); }, kPreview,
       "application/json"},
      {"own frame header stays",
       [](httplib::Response& r) {
         r.set_header("X-Frame-Options", "DENY");
         r.set_content("{}", "application/json");
       },
       kPreview, "application/json", "DENY"},
      {"status before any type",
       [](httplib::Response& r) {
         r.status = 200;
         r.body = "plain words";
       },
       kPreview, "application/octet-stream", "SAMEORIGIN", true},
      {"host's api paths too", [](httplib::Response& r) { r.set_content("<x>", "text/xml"); },
       "/api/export", "text/xml", "SAMEORIGIN", true},
      {"no guard off the api", [](httplib::Response& r) { r.set_content("<p>", "text/html"); },
       "/docs/index.html", "text/html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // No key and no pages, so the page check stays out of the way and only the reply guard is
    // measured.
    Handler h = Gate([&c](const httplib::Request&, httplib::Response& r) { c.write(r); },
                     GateOptions{"", kPort, {}});
    httplib::Response res;
    h(make(Req{.path = c.path}), res);
    EXPECT_EQ(res.get_header_value("Content-Type"), c.wantType);
    // The headers are a multimap, so a guard that added a type without removing the old one would
    // show up here as two.
    EXPECT_EQ(res.get_header_value_count("Content-Type"), 1u);
    EXPECT_EQ(res.get_header_value("X-Frame-Options"), c.wantFrame);
    EXPECT_EQ(res.has_header("Content-Security-Policy"), c.sandbox);
    if (c.sandbox) {
      EXPECT_TRUE(res.get_header_value("Content-Security-Policy").starts_with("sandbox "));
    }
  }
}

TEST(LocalHost, AcceptsOnlyTheTwoLoopbackSpellingsOnTheOwnPort) {
  struct Case {
    std::string_view host;
    int port;
    bool want;
  };
  // The port is compared as text: "08080" is refused although it equals 8080 as a number.
  const Case cases[] = {
      {"127.0.0.1", 8080, true},
      {"127.0.0.1:8080", 8080, true},
      {"localhost", 8080, true},
      {"localhost:8080", 8080, true},
      {"localhost:1", 8080, false},  // another server's port
      {"127.0.0.1:8080@evil.com", 8080, false},
      {"127.0.0.1:8080/x", 8080, false},
      {"127.0.0.1:08080", 8080, false},
      {"127.0.0.1:", 8080, false},
      {"127.0.0.1:8080", 0, false},  // no port known: only the bare name
      {"127.0.0.1", 0, true},
      {"[::1]:80", 80, false},
      {"[::1]", 80, false},
      {"::1", 80, false},
      {"LOCALHOST", 80, false},
      {"127.0.0.2", 80, false},
      {"127.0.0.1.evil", 80, false},
      {"", 80, false},
      {"127.0.0.1:80:90", 80, false},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalHost(c.host, c.port), c.want) << c.host;
}

TEST(OriginOK, TakesOnlyThisServersOrigin) {
  struct Case {
    std::string_view origin;
    int port;
    bool want;
  };
  // Unlike a Host, an Origin must spell out its port, even 80, and port 0 is matched literally as
  // ":0".
  const Case cases[] = {
      {"", 5, true},
      {"http://127.0.0.1:5", 5, true},
      {"HTTP://localhost:5", 5, true},  // schemes ignore case
      {"http://127.0.0.1:0", 0, true},
      {"http://127.0.0.1:05", 5, false},
      {"http://127.0.0.1", 80, false},
      {"null", 5, false},
      {"file://", 5, false},
      {"https://127.0.0.1:5", 5, false},
      {"http://[::1]:5", 5, false},
      {"http://127.0.0.1.evil:5", 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(originOK(c.origin, c.port), c.want) << c.origin;
}

TEST(CSVSafe, QuotesFormulasButNotNumbers) {
  struct Case {
    std::string_view cell, want;
  };
  // "-12,5" passes because it reads as -12.5, while "-1+2" only starts like a number and gets the
  // quote. "1=1" stays as it is, since only the first character can make a formula.
  const Case cases[] = {
      {"", ""},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"@cmd", "'@cmd"},
      {"-", "'-"},
      {"+", "'+"},
      {"\tx", "'\tx"},
      {"\r5", "'\r5"},     // white space in front is no
                           // number
      {"-12,5", "-12,5"},  // decimal comma
      {"+1e5", "+1e5"},
      {"-1.5E-3", "-1.5E-3"},
      {"-inf", "-inf"},
      {"+NaN", "+NaN"},
      {"+-5", "'+-5"},
      {"-1+2", "'-1+2"},
      {"plain", "plain"},
      {"1=1", "1=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(CSVSafe(c.cell), c.want) << c.cell;
}

TEST(SecureRemote, AllowsHttpsAndLoopbackHttpOnly) {
  struct Case {
    std::string_view url;
    bool want;
  };
  // The whole 127.x.x.x range and [::1] count as loopback here, wider than what LocalHost accepts.
  // An address without a scheme is refused even for localhost.
  const Case cases[] = {
      {"https://api.example.com/v1", true},
      {"HTTPS://x", true},
      {"http://localhost:8080/x", true},
      {"http://127.3.0.1/", true},
      {"http://[::1]:9/", true},
      {"http://example.com", false},
      {"http://10.0.0.1", false},
      {"ftp://localhost", false},
      {"", false},
      {"localhost:80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(secureRemote(c.url), c.want) << c.url;
}

TEST(InsideDir, ComparesRealPathsAtASeparator) {
  TestDir t("inside");
  namespace fs = std::filesystem;
  // "Data2" begins with "Data", so a plain prefix comparison would wrongly take it as inside. The
  // lower-case folder is never created.
  const fs::path data = t / "Data", sib = t / "Data2", low = t / "data";
  fs::create_directories(data / "files");
  fs::create_directories(sib);
  std::ofstream(data / "files" / "a.pdf") << "x";
  // The link's own path lies in Data but resolves to Data2. Both folders are made first, as the
  // link needs its parent to exist.
  fs::create_symlink(t.path() / "Data2", data / "out");
  struct Case {
    const char* why;
    fs::path path;
    // A string and not a path, so that rows can pass a trailing slash or an empty folder exactly
    // as written.
    std::string dir;
    bool want;
  };
  const Case cases[] = {
      {"a file inside", data / "files" / "a.pdf", data.string(), true},
      {"folder with a trailing slash", data / "files" / "a.pdf", data.string() + "/", true},
      {"the folder itself", data, data.string(), true},
      {"sibling with a longer name", sib, data.string(), false},
      {"dot-dot out of the folder", data / "files" / ".." / ".." / "Data2", data.string(), false},
      {"dot-dot staying inside", data / "files" / ".." / "files", data.string(), true},
      {"symbolic link out of it", data / "out", data.string(), false},
      {"other letter case", low / "files", data.string(), false},
      {"missing file", data / "nope.pdf", data.string(), false},
      {"empty folder", data, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(insideDir(c.path.string(), c.dir), c.want);
  }
}

}  // namespace
}  // namespace brinmar
