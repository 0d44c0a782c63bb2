/*
 * Calls the module's request handler directly, without a socket, and checks the status route and
 * the serving of packed web files. Each test builds its own server over a fresh App and sends its
 * requests through one shared helper. The status test puts a recording bridge into the App and
 * compares the replies with what the bridge saw.
 */
#include "app/server.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "app/testbridge.h"
#include "platform/packed.h"

namespace brinmar::docs {
namespace {

// A bridge that records each refresh flag and whether the module lock was free meanwhile.
class RecordingBridge : public FakeBridge {
 public:
  explicit RecordingBridge(App& a) : a_(a) {}
  // connected echoes the flag, so a reply shows which value the route passed on. The lock is
  // probed during the call itself, the moment that tells whether the route holds a.mu while it
  // asks the bridge.
  BridgeStatus status(bool refresh) override {
    refreshes.push_back(refresh);
    lockFree.push_back(lockIsFree(a_.mu));
    BridgeStatus st;
    st.mock = true;
    st.connected = refresh;
    return st;
  }
  std::vector<bool> refreshes;

 private:
  App& a_;
};

// Sends a local Host and the token that the status tests set on their server.
httplib::Response get(Handler& h, const std::string& path, const httplib::Params& params = {}) {
  httplib::Request req;
  req.method = "GET";
  req.path = path;
  req.params = params;
  req.headers = {{"Host", "127.0.0.1"}, {"X-BKX", "tok"}};
  httplib::Response res;
  h(req, res);
  return res;
}

TEST(StatusRoute, RefreshesOnlyForOneAndHoldsNoModuleLock) {
  server s(std::make_unique<App>());
  s.token = "tok";
  auto bridge = std::make_unique<RecordingBridge>(s.a);
  // Ownership moves into the App next; the raw pointer stays valid as long as s keeps that bridge.
  RecordingBridge* rec = bridge.get();
  s.a.bridge = std::move(bridge);
  Handler h = s.handler();

  const std::pair<httplib::Params, bool> cases[] = {
      {{}, false},
      {{{"refresh", "1"}}, true},
      {{{"refresh", "true"}}, false},
      {{{"refresh", "01"}}, false},
      {{{"refresh", ""}}, false},
  };
  for (const auto& [params, want] : cases) {
    httplib::Response res = get(h, "/api/status", params);
    ASSERT_EQ(res.status, 200) << res.body;
    Json j = Json::parse(res.body);
    EXPECT_EQ(j["connected"], want);
    EXPECT_EQ(j["mock"], true);
    EXPECT_EQ(j["mode"], "outlook");
  }
  // One entry per request, in the order of the cases, so a second status call within a request
  // would fail here too.
  EXPECT_EQ(rec->refreshes, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(rec->lockFree, std::vector<bool>(5, true));
}

TEST(StatusRoute, WithoutABridgeAnswersTheEmptyStatus) {
  server s(std::make_unique<App>());
  s.token = "tok";
  Handler h = s.handler();
  httplib::Response res = get(h, "/api/status");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(Json::parse(res.body),
            Json::parse(R"({"mode":"outlook","mock":false,"installed":false,)"
                        R"("running":false,"connected":false})"));
  EXPECT_EQ(get(h, "/api/status", {}).get_header_value("Cache-Control"), "no-store");
}

TEST(WebFiles, TheKitAndItsFontsAreTheOnePackedCopy) {
  server s(std::make_unique<App>());
  Handler h = s.handler();
  // Mounted at the root, the module answers the kit's address itself, from the kit's bytes.
  for (const char* name : {"kit/kit.js", "kit/fonts.css"}) {
    SCOPED_TRACE(name);
    httplib::Response res = get(h, std::string("/") + name);
    ASSERT_EQ(res.status, 200);
    EXPECT_EQ(res.body, std::string(*brinmar::packedFile(name)));
    EXPECT_EQ(res.get_header_value("Cache-Control"), "no-cache");
  }
  EXPECT_FALSE(webFile("fonts.css"));
  EXPECT_FALSE(brinmar::packedFile("docs/fonts.css"));
  EXPECT_FALSE(brinmar::packedFile("web/fonts.css"));
  EXPECT_FALSE(webFile("fonts/../index.html"));
  // get hands the path over unresolved, so the handler itself has to turn the ".." down.
  EXPECT_EQ(get(h, "/kit/../index.html").status, 404);
  EXPECT_EQ(get(h, "/kit/none.js").status, 404);
}

}  // namespace
}  // namespace brinmar::docs
