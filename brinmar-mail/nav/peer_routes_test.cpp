/*
 * Sends the peer routes good and bad requests and checks the replies. A request goes through the
 * handlers set by peerRoutes to the app's one peer service, and the reply comes back as JSON. The
 * steps depend on their order: the key read at the start must survive the refused bodies, and the
 * accepted ones then build on that state.
 */
#include <gtest/gtest.h>

#include "core/routes.h"
#include "core/routes_test_util.h"
#include "nav/navsvc.h"
#include "nav/server_nav.h"
#include "nav/test_peer.h"

namespace brinmar {
namespace {

class PeerRoutes : public RouteTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp and cleared after the base TearDown, so the routes are in place
    // for as long as the base fixture runs.
    setTestRoutes([](RouteCtx& s, const ApiRoute& r) { peerRoutes(s, r); });
    RouteTest::SetUp();
  }
  void TearDown() override {
    RouteTest::TearDown();
    setTestRoutes(nullptr);
  }
};

TEST_F(PeerRoutes, SettingsAreCheckedThenApplied) {
  const Json st = json("GET", "/api/nav/peer");
  const std::string key = st["config"]["key"];
  EXPECT_EQ(fmtPeerKey(key), key);
  EXPECT_EQ(st["running"], false);
  EXPECT_EQ(st["lastServed"], "0001-01-01T00:00:00Z");

  const struct {
    const char* body;
    const char* code;
    const char* detail;
  } bad[] = {
      {R"({"key":"ABCD-EFGH-JK2I"})", "peer_key", ""},
      {R"({"bind":"fe80::1"})", "peer_bind", ""},
      {R"({"bind":"8.8.8.8"})", "peer_bind", ""},
      {R"({"peers":["192.168.1.5", " pc-2 "]})", "peer_addr", "pc-2"},
      {R"({"peers":["8.8.8.8"]})", "peer_addr", "8.8.8.8"},
      {R"({"port":"x"})", "bad_request", nullptr},
  };
  for (const auto& c : bad) {
    httplib::Response r = call("POST", "/api/nav/peer/config", c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    const Json e = jsonParse(r.body).value_or(Json())["error"];
    EXPECT_EQ(e.value("code", ""), c.code) << c.body;
    if (c.detail) {
      EXPECT_EQ(e.value("detail", ""), c.detail) << c.body;
    }
  }
  EXPECT_EQ(json("GET", "/api/nav/peer")["config"]["key"], key);  // nothing changed

  // An empty key keeps the key; "new" makes one; a bound loopback address is listened on.
  const std::string port = std::to_string(freePeerPort());
  Json j = json("POST", "/api/nav/peer/config",
                R"({"share":true,"bind":"127.0.0.1","port":)" + port + R"(,"name":"  Bridge  "})");
  EXPECT_EQ(j["config"]["key"], key);
  EXPECT_EQ(j["config"]["name"], "Bridge");
  EXPECT_EQ(j["config"]["id"], st["config"]["id"]);
  EXPECT_EQ(j["running"], true);
  EXPECT_EQ(j["listen"], Json::array({"udp://127.0.0.1:" + port, "tcp://127.0.0.1:" + port}))
      << j.dump();
  j = json("POST", "/api/nav/peer/config", R"({"key":" new "})");
  EXPECT_NE(j["config"]["key"], key);
  EXPECT_EQ(fmtPeerKey(j["config"]["key"].get<std::string>()), j["config"]["key"]);
  // The body names only the key, so share falls back to false and the service stops.
  EXPECT_EQ(j["running"], false);

  const Json t = json("GET", "/api/nav/peer/test");
  std::vector<std::string> keys;
  for (const auto& [k, _] : t.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"results", "peers", "running", "err"}));
}

}  // namespace
}  // namespace brinmar
