#pragma once
// Tests: the served handler as start-up wires it (without the documents module unless the
// fixture's docsDemo says) on an ephemeral loopback port over a fresh data folder, with the
// clock frozen, called over HTTP with the token (or raw, cut off by the client).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/routes.h"
#include "core/scan_tasks.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/listener.h"
#include "platform/test_dir.h"

namespace brinmar {

class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
    app = newApp();
    ASSERT_TRUE(listener.bind(0));
    s = newTestServer(*app, token, listener.port(), false, "launch-key");
    listener.serve(testServedHandler(*s, docsDemo()));
  }
  // Whether the served handler mounts the documents module, for a demo run (true) or not
  // (false): not unless a fixture says.
  virtual std::optional<bool> docsDemo() const { return std::nullopt; }
  void TearDown() override {
    listener.stop();
    joinScanTasks();  // a scan's background tasks read the state
    resetRoutesForTest();  // the AI settings a test changed (a proxy steers every later request)
    setClock(Time{});
    resetDataDirForTest("");
  }

  // The answer to a raw request written whole and then cut off by the client.
  std::string rawCut(const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{.sin_family = AF_INET, .sin_port = htons(uint16_t(listener.port()))};
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(::send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, size_t(n));
    ::close(fd);
    return reply;
  }
  // The reply of one call with the token header; a failed call fails the test.
  httplib::Response call(const std::string& method, const std::string& path,
                         const std::string& body = {}) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(300));  // a sanitizer build under a full suite's load
    const httplib::Headers h = {{"X-BQX", token}};
    httplib::Result r =
        method == "POST" ? c.Post(path, h, body, "application/json") : c.Get(path, h);
    EXPECT_TRUE(r) << method << " " << path;
    return r ? *r : httplib::Response{};
  }
  // The JSON of a 200 reply.
  Json json(const std::string& method, const std::string& path, const std::string& body = {}) {
    httplib::Response r = call(method, path, body);
    EXPECT_EQ(r.status, 200) << r.body;
    auto j = jsonParse(r.body);
    return j ? *j : Json();
  }
  // The error code of a 400 reply.
  std::string errCode(const std::string& method, const std::string& path,
                      const std::string& body = {}) {
    httplib::Response r = call(method, path, body);
    EXPECT_EQ(r.status, 400) << r.body;
    auto j = jsonParse(r.body);
    return j && j->contains("error") ? (*j)["error"].value("code", "") : "";
  }

  const std::string token = std::string(48, 'c');
  TestDir dir{"routes"};
  std::string data;
  std::unique_ptr<App> app;
  HttpListener listener;
  std::unique_ptr<RouteCtx> s;
};

}  // namespace brinmar
