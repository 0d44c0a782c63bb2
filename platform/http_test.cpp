#include "platform/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/test_http.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

// A value that cannot be encoded.
struct Unencodable {};
void to_json(Json&, const Unencodable&) { throw std::runtime_error("cannot encode"); }

TEST(ReadJSON, BodyIsCutAt16MiB) {
  JSONBody b;
  httplib::Request req = testRequest("POST", "/api/x");
  // Exactly 16 MiB decodes; one byte more is cut off and the rest does not.
  req.body = "{\"n\":5" + std::string(kMaxJSONBody - 7, ' ') + "}";
  ASSERT_EQ(req.body.size(), kMaxJSONBody);
  ASSERT_TRUE(readJSON(req, b));
  EXPECT_EQ(b.n, 5);
  req.body = "{\"n\":6" + std::string(kMaxJSONBody - 6, ' ') + "}";
  auto st = readJSON(req, b);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "bad_request");
  EXPECT_EQ(b.n, 5);  // unchanged on failure
}

// The decoder's own message never reaches a reply: errOut gives a plain detail in its place.
TEST(Replies, JSONFaultsInOurOwnWords) {
  struct Case {
    const char* body;
    const char* detail;
  };
  const Case cases[] = {
      {"{x", "not valid JSON at line 1, column 2"},
      {"[1,", "not valid JSON at line 1, column 4"},
      {R"({"n":"five"})", "a value of the wrong type"},
      {R"({"n":1e400})", "a number out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    httplib::Request req = testRequest("POST", "/api/x");
    req.body = c.body;
    JSONBody b;
    auto st = readJSON(req, b);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "bad_request");
    httplib::Response res;
    errOut(res, st.error());
    EXPECT_EQ(res.body,
              R"({"error":{"code":"bad_request","detail":")" + std::string(c.detail) + "\"}}\n");
  }
  httplib::Response res;
  errOut(res, BErr{.code = "bad_request", .detail = "rows: [json.exception.type_error.302] x"});
  EXPECT_EQ(res.body, R"({"error":{"code":"bad_request","detail":"a value of the wrong type"}})" "\n");
  httplib::Response keep;
  errOut(keep, BErr{.code = "bad_request", .detail = "keep"});
  EXPECT_EQ(keep.body, R"({"error":{"code":"bad_request","detail":"keep"}})" "\n");
}

TEST(ReadJSON, ListsAndMaps) {
  httplib::Request req = testRequest("POST", "/api/x");
  req.body = R"([{"NAME":"a"},{"n":3}])";
  std::vector<JSONBody> list{JSONBody{.name = "old"}};
  ASSERT_TRUE(readJSON(req, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "a");
  EXPECT_EQ(list[1].name, "default");  // a new element starts from its defaults
  EXPECT_EQ(list[1].n, 3);
  req.body = R"({"k":"v"})";
  std::map<std::string, std::string> m;
  ASSERT_TRUE(readJSON(req, m));
  EXPECT_EQ(m["k"], "v");
  req.body = "null";  // keeps what the handler had
  ASSERT_TRUE(readJSON(req, list));
  EXPECT_EQ(list.size(), 2u);
}

TEST(Replies, JSONAndErrors) {
  httplib::Response ok;
  jsonOut(ok, Json{{"a", "<x> & y"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "{\"a\":\"\\u003cx\\u003e \\u0026 y\"}\n");
  EXPECT_EQ(ok.get_header_value("Cache-Control"), "no-store");

  httplib::Response bad;
  jsonOut(bad, Unencodable{});  // never a cut 200
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, "{\"error\":{\"code\":\"internal\",\"detail\":\"cannot encode\"}}\n");

  httplib::Response err;
  errOut(err, BErr{.code = "com_timeout", .hr = "0x80004005"});
  EXPECT_EQ(err.status, 400);
  EXPECT_EQ(err.body, "{\"error\":{\"code\":\"com_timeout\",\"hr\":\"0x80004005\"}}\n");
  EXPECT_EQ(err.get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(err.get_header_value("Cache-Control"), "no-store");
}

TEST(Replies, QInt) {
  struct Case {
    const char* value;  // nullptr: no parameter
    int64_t want;
  };
  const Case cases[] = {
      {nullptr, 7},
      {"", 7},
      {"12", 12},
      {"-5", -5},
      {"+5", 5},
      {"12a", 7},
      {" 12", 7},
      {"12 ", 7},
      {"-", 7},
      {"+-1", 7},
      {"1.5", 7},
      {"0x10", 7},
      {"9223372036854775807", 9223372036854775807},
      {"9223372036854775808", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    httplib::Request req = testRequest("GET", "/api/x");
    if (c.value) req.params.emplace("n", c.value);
    req.params.emplace("n", "99");  // only the first value counts
    if (!c.value) req.params.clear();
    EXPECT_EQ(qInt(req, "n", 7), c.want);
  }
}

TEST(Query, TextReadAsAFormWritesIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"/api/search?q=ballast+pump+singapore", "ballast pump singapore"},
      {"/api/search?q=c%2B%2B%20x", "c++ x"},
      {"/api/search?a=1&q=%D0%B1%d0%B0&q=second", "ба"},
      {"/api/search?qq=1&q", ""},
      {"/api/search?q=50%", "50%"},
      {"/api/search?q=%zz", "%zz"},
      {"/api/search", ""},
  };
  for (const auto& [target, want] : cases) {
    httplib::Request req = testRequest("GET", "/api/search");
    req.target = target;
    EXPECT_EQ(qText(req, "q"), want) << target;
  }
}

TEST(Replies, AttachmentHeader) {
  struct Case {
    std::string name, ascii, want;
  };
  const Case cases[] = {
      {"Crew_list-2026.03.pdf", "Crew_list-2026.03.pdf", "Crew_list-2026.03.pdf"},
      {"noon report.pdf", "noon report.pdf", "noon%20report.pdf"},
      {"Судно.xlsx", "_____.xlsx", "%D0%A1%D1%83%D0%B4%D0%BD%D0%BE.xlsx"},
      {"a/b;c,d?\"e'.txt", "a/b;c,d?_e'.txt", "a%2Fb%3Bc%2Cd%3F%22e%27.txt"},
      {"~$&+:=@", "~$&+:=@", "~$&+:=@"},
      {"line\r\nbreak", "line__break", "line%0D%0Abreak"},  // no header injection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Response res;
    attachmentHeader(res, c.name);
    EXPECT_EQ(res.get_header_value("Content-Disposition"),
              "attachment; filename=\"" + c.ascii + "\"; filename*=UTF-8''" + c.want);
    EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
  }
}

// The module's wrapper: its two token headers, its closed flag; a handler that throws.
TEST(GuardRoute, TokenHeadersClosedAndFailures) {
  const std::string token(48, 'd');
  std::atomic<bool> closed{false};
  int admitted = 0, calls = 0;
  const Handler h = guardRoute(
      "/api/x",
      [&calls](const httplib::Request& req, httplib::Response& res) {
        ++calls;
        if (req.has_param("fail")) {
          putHeader(res, "Content-Disposition", "attachment");
          if (req.get_param_value("fail") == "std") throw std::runtime_error("boom");
          throw 5;
        }
        res.status = 200;
        res.set_content("ok", "text/plain");
      },
      RouteGuard{.token = &token,
                 .tokenHeaders = {"X-BKX", "X-BQX"},
                 .closed = &closed,
                 .admitted = [&admitted] { ++admitted; }});
  struct Case {
    const char* what;
    std::string method;
    httplib::Headers headers;
    std::string t;  // the `t` of the query; empty: none
    int status;
  };
  const Case cases[] = {
      {"first header", "POST", {{"X-BKX", token}}, "", 200},
      {"second header", "POST", {{"X-BQX", token}}, "", 200},
      {"a wrong first header hides a right second",
       "GET",
       {{"X-BKX", "x"}, {"X-BQX", token}},
       "",
       403},
      {"the token in a link's query", "GET", {}, token, 403},  // only a ticket, see below
      {"query on POST", "POST", {}, token, 403},
      {"foreign host", "GET", {{"Host", "example.com"}, {"X-BKX", token}}, "", 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Request req =
        testRequest(c.method, "/api/x", c.headers.contains("Host") ? "" : "localhost");
    for (const auto& [k, v] : c.headers) req.headers.emplace(k, v);
    if (!c.t.empty()) req.params.emplace("t", c.t);
    const int before = admitted;
    httplib::Response res;
    h(req, res);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.body, c.status == 200 ? "ok" : "forbidden\n");
    EXPECT_EQ(admitted, before + (c.status == 200 ? 1 : 0));
  }

  LogCapture logs;
  for (const auto& [kind, detail] : std::vector<std::pair<std::string, std::string>>{
           {"std", "boom"}, {"other", "unknown failure"}}) {
    SCOPED_TRACE(kind);
    httplib::Request req = testRequest("POST", "/api/x");
    req.headers.emplace("X-BQX", token);
    req.params.emplace("fail", kind);
    httplib::Response res;
    putHeader(res, "X-Content-Type-Options", "nosniff");
    h(req, res);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.body, "{\"error\":{\"code\":\"internal\",\"detail\":\"" + detail + "\"}}\n");
    EXPECT_FALSE(res.has_header("Content-Disposition"));
    EXPECT_EQ(res.get_header_value("X-Content-Type-Options"), "nosniff");
  }
  EXPECT_EQ(logs.take(),
            (std::vector<std::string>{"panic /api/x: boom", "panic /api/x: unknown failure"}));

  closed = true;
  const int before = calls;
  httplib::Request req = testRequest("GET", "/api/x");
  req.headers.emplace("X-BKX", token);
  httplib::Response res;
  h(req, res);
  EXPECT_EQ(res.status, 503);
  EXPECT_EQ(res.body, "closed\n");
  EXPECT_EQ(calls, before);
}

// A plain link carries a ticket instead of the token: it opens one GET or HEAD, once.
TEST(GuardRoute, ATicketOpensOneLinkOnce) {
  const std::string token(48, 'd');
  DownloadTickets tickets;
  const Handler h = guardRoute(
      "/api/x",
      [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content("ok", "text/plain");
      },
      RouteGuard{.token = &token, .tickets = &tickets});
  const auto call = [&h](const std::string& method, const std::string& dl,
                         const std::string& header = "") {
    httplib::Request req = testRequest(method, "/api/x");
    if (!dl.empty()) req.params.emplace("dl", dl);
    if (!header.empty()) req.headers.emplace("X-BQX", header);
    httplib::Response res;
    h(req, res);
    return res.status;
  };
  const std::string a = tickets.issue();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(call("GET", a), 200);
  EXPECT_EQ(call("GET", a), 403);  // used up: a copied address opens nothing
  EXPECT_EQ(call("HEAD", tickets.issue()), 200);
  const std::string b = tickets.issue();
  EXPECT_EQ(call("POST", b), 403);          // a change never rides on a ticket
  EXPECT_EQ(call("GET", b, "wrong"), 403);  // a wrong token is not mended by a ticket
  EXPECT_EQ(call("GET", "0123456789abcdef0123456789abcdef"), 403);
  EXPECT_EQ(call("GET", ""), 403);
  EXPECT_EQ(call("GET", b), 200);  // the refusals above did not use it up
  EXPECT_EQ(call("GET", b), 403);

  // The ticket route: a POST hands out a ticket, another method is refused.
  httplib::Response res;
  ticketRoute(testRequest("POST", "/api/dl"), res);
  ASSERT_EQ(res.status, 200);
  const std::string got = Json::parse(res.body)["dl"].get<std::string>();
  EXPECT_TRUE(downloadTickets().take(got));
  httplib::Response get;
  ticketRoute(testRequest("GET", "/api/dl"), get);
  EXPECT_EQ(get.status, 405);
}

TEST(DownloadTickets, ExpireAfterAMinuteAndStayBounded) {
  using namespace std::chrono_literals;
  DownloadTickets tickets;
  const auto t0 = DownloadTickets::Clock::time_point{} + 1h;
  const std::string a = tickets.issue(t0), b = tickets.issue(t0), c = tickets.issue(t0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(tickets.take(a, t0 + 59s));
  EXPECT_FALSE(tickets.take(b, t0 + 60s));  // expired
  EXPECT_FALSE(tickets.take(b, t0));        // and gone
  (void)tickets.issue(t0 + 61s);            // a new one sweeps the expired
  EXPECT_FALSE(tickets.take(c, t0));

  DownloadTickets full;
  std::vector<std::string> many;
  for (size_t i = 0; i <= DownloadTickets::kMaxLive; ++i)
    many.push_back(full.issue(t0 + std::chrono::milliseconds(i)));
  EXPECT_FALSE(full.take(many[0], t0 + 1s));  // the oldest made room
  EXPECT_TRUE(full.take(many[1], t0 + 1s));
  EXPECT_TRUE(full.take(many.back(), t0 + 1s));
}

TEST(Replies, TextErrorIsPlainAndNotSniffed) {
  httplib::Response res;
  res.set_content("{}", "application/json");
  textError(res, 405, "method not allowed");
  EXPECT_EQ(res.status, 405);
  EXPECT_EQ(res.body, "method not allowed\n");
  EXPECT_EQ(res.get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(res.get_header_value_count("Content-Type"), 1u);
  EXPECT_EQ(res.get_header_value("X-Content-Type-Options"), "nosniff");
}

}  // namespace
}  // namespace brinmar
