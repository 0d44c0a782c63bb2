#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ai/ai.h"
#include "ai/tasks.h"
#include "bridge/mail_state.h"
#include "core/routes_test_util.h"
#include "core/settings.h"
#include "platform/secret.h"
#include "platform/test_ai.h"
#include "platform/test_env.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

class AIRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    resetProcessSettingsForTest();
    resetAIForTest();
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.at = now();
  }
  void TearDown() override {
    resetAIForTest();
    resetProcessSettingsForTest();
    RouteTest::TearDown();
  }
  Json onDisk() {
    std::ifstream f(data + "/ai.json");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto j = jsonParse(text);
    return j ? *j : Json();
  }
  Json config(const std::string& body) { return json("POST", "/api/ai/config", body); }
  MessagesStub stub;
  EnvGuard env;
};

TEST_F(AIRoutes, ConfigStoresKeysProtectedAndIgnoresWhatDoesNotApply) {
  Json v = config(R"({"key":"  sk-ant-0123456789  ","enabled":true})");
  EXPECT_EQ(v.size(), 17u);
  EXPECT_EQ(v["keys"]["anthropic"], "…6789");
  EXPECT_TRUE(onDisk()["keyEnc"].get<std::string>().starts_with("dpapi:"));
  EXPECT_EQ(jsonText(onDisk()).find("0123456789"), std::string::npos);
  EXPECT_EQ(unprotectSecret(onDisk()["keyEnc"].get<std::string>()), "sk-ant-0123456789");

  v = config(R"({"key":"   ","gKey":"abc"})");  // blank keeps; a short key shows "…"
  EXPECT_EQ(v["keys"]["anthropic"], "…6789");
  EXPECT_EQ(v["keys"]["gemini"], "…");

  v = config(R"({"provider":"brinmar","model":"gemini-3.8-flash","gModel":"claude-haiku-5-5",)"
             R"("budgetUSD":-1})");
  EXPECT_EQ(v["provider"], "anthropic");  // no relay address
  EXPECT_EQ(v["model"], "claude-sonnet-5-5");
  EXPECT_EQ(v["gModel"], "gemini-3.8-flash");
  EXPECT_EQ(v["budgetUSD"], 10);

  v = config(R"({"model":"claude-haiku-5-5","budgetUSD":2.5,"provider":"gemini","noticed":true})");
  EXPECT_EQ(v["model"], "claude-haiku-5-5");
  EXPECT_EQ(v["budgetUSD"], 2.5);
  EXPECT_EQ(v["provider"], "gemini");
  EXPECT_EQ(v["noticed"], true);

  const Json before = onDisk();
  EXPECT_EQ(config(""), v);  // an empty body: the state unchanged
  EXPECT_EQ(onDisk(), before);

  v = config(R"({"key":"-"})");
  EXPECT_EQ(v["keys"]["anthropic"], "");
  EXPECT_FALSE(onDisk().contains("keyEnc"));
  EXPECT_EQ(errCode("POST", "/api/ai/config", "{"), "bad_request");
}

TEST_F(AIRoutes, AProxyPasswordIsKeptProtectedAndShownMasked) {
  Json v = config(R"({"proxy":" http://bob:hunter2@10.0.0.5:3128 "})");
  EXPECT_EQ(v["proxy"], "http://bob:…@10.0.0.5:3128");
  EXPECT_EQ(jsonText(onDisk()).find("hunter2"), std::string::npos);
  v = config(R"({"proxy":"http://bob:…@10.0.0.5:3128","enabled":true})");  // posted back
  EXPECT_EQ(aiProxyURL(aiGet()), "http://bob:hunter2@10.0.0.5:3128");
  v = config(R"({"proxy":"10.0.0.6:8080"})");
  EXPECT_EQ(v["proxy"], "10.0.0.6:8080");
  EXPECT_FALSE(onDisk().contains("proxyPassEnc"));
}

TEST_F(AIRoutes, RunChecksTheTaskAndLogsItWithoutControlCharacters) {
  setProcessSettings({.sample = true});  // demo: no provider
  for (const char* task : {"Brief", "summary", ""}) {
    const std::string body = std::string(R"({"task":")") + task + R"("})";
    httplib::Response r = call("POST", "/api/ai/run", body);
    EXPECT_EQ(r.status, 400) << task;
    EXPECT_NE(r.body.find(R"("code":"bad_request","detail":"task")"), std::string::npos) << r.body;
  }
  LogCapture log;
  EXPECT_EQ(
      errCode("POST", "/api/ai/run", R"({"task":"x\r\n2026/01/01 forged: line\u0007\u0085"})"),
      "bad_request");
  const auto lines = log.take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ai x2026/01/01 forged: line: bad_request: task"),
            lines.end());

  // Demo mode answers from the demo responder, the text unchanged.
  Json j = json("POST", "/api/ai/run", R"({"task":"en_text","text":"  wind SW 6 "})");
  EXPECT_EQ(j["res"]["text"], "wind SW 6");
  EXPECT_EQ(j["res"]["demo"], true);
  EXPECT_TRUE(j["extra"].is_object());
  EXPECT_EQ(j["usage"]["calls"], 0);
  EXPECT_EQ(errCode("POST", "/api/ai/run", R"({"task":"en_text","text":" "})"), "ai_input");
  EXPECT_TRUE(stub.seen().empty());
}

TEST_F(AIRoutes, RunReachesTheProviderWithAKeyInSampleMode) {
  setProcessSettings({.sample = true});
  env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
  stub.reply(200, R"({"content":[{"type":"text","text":" Vessel in heavy weather. "}],)"
                  R"("usage":{"input_tokens":1000,"output_tokens":100}})");
  Json v = config(R"({"key":"sk-ant-demo-key-1","enabled":true,"provider":"anthropic"})");
  EXPECT_EQ(v["demo"], false);
  Json j = json("POST", "/api/ai/run",
                R"({"task":"en_text","text":"wind SW 6","purpose":"remarks","type":"noon"})");
  EXPECT_EQ(j["res"]["text"], "Vessel in heavy weather.");
  EXPECT_EQ(j["res"]["model"], "claude-sonnet-5-5");
  EXPECT_DOUBLE_EQ(j["res"]["usd"].get<double>(), 0.003);
  EXPECT_EQ(j["usage"]["calls"], 1);
  ASSERT_EQ(stub.seen().size(), 1u);
  auto body = jsonParse(stub.seen()[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["max_tokens"], 900);
  const std::string user = (*body)["messages"][0]["content"];
  EXPECT_NE(user.find("Remarks line of a ship's Noon Report report"), std::string::npos) << user;
  EXPECT_NE((*body)["system"].get<std::string>().find("written in English."), std::string::npos);
}

TEST_F(AIRoutes, RegistersItsSixteenRoutesInOrder) {
  const std::vector<std::string> want = {
      "/api/ai",           "/api/ai/config",  "/api/ai/server",        "/api/ai/test",
      "/api/ai/run",       "/api/mt",         "/api/mt/download",      "/api/mt/remove",
      "/api/mt/export",    "/api/mt/import",  "/api/profile/lang",     "/api/message",
      "/api/mail/summary", "/api/inbox/list", "/api/outlook/selected", "/api/certs/match"};
  std::vector<std::string> got;
  for (const std::string& p : s->paths())
    if (std::find(want.begin(), want.end(), p) != want.end()) got.push_back(p);
  EXPECT_EQ(got, want);
  EXPECT_TRUE(s->duplicates().empty());
}

TEST_F(AIRoutes, ServerStatusIsCachedUnlessForced) {
  EXPECT_EQ(jsonText(json("GET", "/api/ai/server")), R"({"builtin":false})");
  aiUpdate([&](AIConf& c) { c.server = stub.base("/relay"); });
  stub.reply(200, R"({"ok":true,"paid":false,"left":7,"perShip":50})");
  Json j = json("GET", "/api/ai/server");
  EXPECT_EQ(j["builtin"], true);
  EXPECT_EQ(j["server"]["left"], 7);
  stub.reply(200, R"({"ok":true,"paid":false,"left":6,"perShip":50})");
  EXPECT_EQ(json("GET", "/api/ai/server?force=yes")["server"]["left"], 7);  // from the cache
  EXPECT_EQ(stub.seen().size(), 1u);
  EXPECT_EQ(json("GET", "/api/ai/server?force=1")["server"]["left"], 6);
  EXPECT_EQ(stub.seen().size(), 2u);
}

TEST_F(AIRoutes, TestAnswersInDemoModeWithoutARequestElsePingsTheProvider) {
  setProcessSettings({.sample = true});
  EXPECT_EQ(jsonText(json("GET", "/api/ai/test")),
            R"({"ok":true,"demo":true,"ms":0,"model":"claude-sonnet-5-5"})");
  EXPECT_TRUE(stub.seen().empty());

  env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
  stub.reply(200, R"({"content":[{"type":"text","text":"OK"}],)"
                  R"("usage":{"input_tokens":10,"output_tokens":1}})");
  config(R"({"key":"sk-ant-demo-key-1","enabled":true})");
  Json j = json("GET", "/api/ai/test");
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["model"], "claude-sonnet-5-5");
  EXPECT_FALSE(j.contains("demo"));
  EXPECT_TRUE(j.contains("ms") && j.contains("bytes"));
  ASSERT_EQ(stub.seen().size(), 1u);
  auto body = jsonParse(stub.seen()[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["messages"][0]["content"], "ping");
  EXPECT_EQ((*body)["max_tokens"], 16);

  stub.reply(401, R"({"error":{"type":"authentication_error"}})");
  EXPECT_EQ(errCode("GET", "/api/ai/test"), "ai_key");
}

TEST_F(AIRoutes, CertMatchReadsTheMailBeforeTheText) {
  {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.sent.push_back(
        {.id = "s1", .subject = "ISSC copy", .body = "Also the IOPP.\n"});
  }
  auto kinds = [&](const std::string& body) {
    std::vector<std::string> out;
    const Json j = json("POST", "/api/certs/match", body);
    for (const Json& r : j["requested"])
      out.push_back(r["kind"].get<std::string>() + "/" + r["status"].get<std::string>());
    return out;
  };
  EXPECT_EQ(kinds(R"({"id":"s1","text":"and SMC"})"),
            (std::vector<std::string>{"smc/missing", "issc/missing", "iopp/missing"}));
  EXPECT_EQ(kinds(R"({"id":"nope","text":"and SMC"})"), std::vector<std::string>{"smc/missing"});
  EXPECT_EQ(kinds("{}"), std::vector<std::string>{});
  EXPECT_EQ(errCode("POST", "/api/certs/match", "{"), "bad_request");
}

}  // namespace
}  // namespace brinmar
