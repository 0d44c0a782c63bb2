#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/server.h"
#include "app/testbridge.h"
#include "app/testdoc.h"
#include "module/auto.h"

namespace brinmar::docs {
namespace {

class AutoRoutes : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    setAutoSpawnForTest([this](std::function<void()> task) { spawned.push_back(std::move(task)); });
    auto b = std::make_unique<FakeBridge>();
    bridge = b.get();
    bridge->lock = &a.mu;
    a.bridge = std::move(b);
    srv = std::make_unique<server>(std::move(owned));
    srv->token = "tok";
    h = srv->handler();
  }
  void TearDown() override {
    setAutoSpawnForTest({});
    DocTest::TearDown();
  }
  Json ok(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? Json::parse(res.body) : Json();
  }
  std::string errCode(const std::string& path, std::string body) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 400) << path << ": " << res.body;
    return res.status == 400 ? Json::parse(res.body)["error"]["code"].get<std::string>() : "";
  }
  FakeBridge* bridge = nullptr;
  std::unique_ptr<server> srv;
  Handler h;
  std::vector<std::function<void()>> spawned;
};

TEST_F(AutoRoutes, SummaryHoldsTheModeTheMissingAnswersAndTheScanQueue) {
  const Json j = ok("/api/auto");
  EXPECT_EQ(j["auto"]["on"], true);
  EXPECT_EQ(j["auto"]["window"], "3d");
  EXPECT_EQ(j["auto"]["cards"], Json::array());
  EXPECT_EQ(j["missing"]["items"], 0);
  EXPECT_EQ(j["ocr"], 0);
}

TEST_F(AutoRoutes, SettingsKeepTheSwitchUnlessPostedAndSwitchingOnStartsAForcedPass) {
  Json j = ok("/api/auto/settings", R"({"window":"since"})");
  EXPECT_EQ(j["on"], true);
  EXPECT_EQ(j["window"], "since");
  EXPECT_TRUE(spawned.empty()) << "already on: no pass";

  j = ok("/api/auto/settings", R"({"on":false})");
  EXPECT_EQ(j["on"], false);
  EXPECT_EQ(j["window"], "since");
  j = ok("/api/auto/settings", R"({"window":"3d"})");
  EXPECT_EQ(j["on"], false);
  EXPECT_TRUE(spawned.empty());

  j = ok("/api/auto/settings", R"({"on":true,"window":"3d"})");
  EXPECT_EQ(j["on"], true);
  EXPECT_TRUE(Time(j["lastRun"].get<Time>()).isZero()) << "the reply does not wait for the pass";
  ASSERT_EQ(spawned.size(), 1u);
  spawned[0]();
  EXPECT_EQ(ok("/api/auto")["auto"]["lastRun"].get<Time>(), now());

  EXPECT_EQ(errCode("/api/auto/settings", R"({"on":"yes"})"), "bad_request");
}

TEST_F(AutoRoutes, AnUnforcedRunKeepsTheSpacingAndAnAbsentForceForces) {
  const Time first = now();
  EXPECT_EQ(ok("/api/auto/run", "{}")["auto"]["lastRun"].get<Time>(), first);
  setClock(first.add(std::chrono::seconds(60)));
  Json j = ok("/api/auto/run", R"({"force":false})");
  EXPECT_EQ(j["auto"]["lastRun"].get<Time>(), first) << "within 90 s an unforced pass does nothing";
  EXPECT_TRUE(j.contains("result"));
  EXPECT_EQ(ok("/api/auto/run", "{}")["auto"]["lastRun"].get<Time>(), now());
  setClock(first.add(std::chrono::seconds(200)));
  EXPECT_EQ(ok("/api/auto/run", R"({"force":false})")["auto"]["lastRun"].get<Time>(), now());
}

TEST_F(AutoRoutes, DismissAndReplyOfAMailWithoutCardAreItemGone) {
  EXPECT_EQ(errCode("/api/auto/dismiss", R"({"mail":"nope"})"), "item_gone");
  EXPECT_EQ(errCode("/api/auto/reply", R"({"mail":"nope"})"), "item_gone");
}

TEST_F(AutoRoutes, ReplyToAnUnknownSenderNeedsConfirm) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  {
    AutoCard c;
    c.mailId = "m1";
    c.subject = "Forms";
    c.from = "stranger@elsewhere.example";
    c.received = now();
    c.at = now();
    c.docs = {d.id};
    c.status = "new";
    autoSt(a).cards.push_back(c);
  }
  Json j = ok("/api/auto/reply", R"({"mail":"m1"})");
  EXPECT_EQ(j["blocked"], true);
  EXPECT_EQ(j["unknown"], true);
  EXPECT_EQ(j["to"], Json::array({"stranger@elsewhere.example"}));
  EXPECT_TRUE(bridge->replies.empty());
  j = ok("/api/auto/reply", R"({"mail":"m1","confirm":true})");
  EXPECT_EQ(j["reply"], true);
  EXPECT_FALSE(j.contains("blocked"));
  EXPECT_EQ(bridge->replies.size(), 1u);
  j = ok("/api/auto/dismiss", R"({"mail":"m1"})");
  EXPECT_EQ(j["cards"], Json::array());
}

}  // namespace
}  // namespace brinmar::docs
