#include <gtest/gtest.h>

#include <fstream>

#include "ai/ai_test_util.h"
#include "platform/files.h"

namespace brinmar {
namespace {

class AIConfTest : public AITest {
 protected:
  void writeFile(const std::string& text) { std::ofstream(dataDir() + "/ai.json") << text; }
  Json onDisk() {
    std::ifstream f(dataDir() + "/ai.json");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto j = jsonParse(text);
    return j ? *j : Json();
  }
};

TEST_F(AIConfTest, LoadingNormalisesProviderAndModels) {
  const std::string gkey = protectSecret("AIza-gemini-key");
  struct Case {
    const char* why;
    bool relay;
    std::string file;  // "" for none
    std::string provider;
    bool enabled;
    std::string model, gModel;
  };
  const Case cases[] = {
      {"first start with a relay", true, "", "brinmar", true, "claude-sonnet-5-5",
       "gemini-3.8-flash"},
      {"first start without", false, "", "anthropic", false, "claude-sonnet-5-5",
       "gemini-3.8-flash"},
      {"a Gemini row is no Anthropic model", false,
       R"({"model":"gemini-3.8-flash","gModel":"claude-haiku-5-5"})", "anthropic", false,
       "claude-sonnet-5-5", "gemini-3.8-flash"},
      {"the relay without an address", false, R"({"provider":"brinmar","enabled":true})",
       "anthropic", true, "claude-sonnet-5-5", "gemini-3.8-flash"},
      {"gemini with its key stays", true,
       R"({"provider":"gemini","enabled":true,"gKeyEnc":")" + gkey +
           R"(","gModel":"gemini-3.5-flash-lite"})",
       "gemini", true, "claude-sonnet-5-5", "gemini-3.5-flash-lite"},
      {"no key: moved to the relay, but a file saying off stays off", true,
       R"({"provider":"anthropic","enabled":false})", "brinmar", false, "claude-sonnet-5-5",
       "gemini-3.8-flash"},
      {"no key, nothing said of enabled: the relay on", true, R"({"provider":"anthropic"})",
       "brinmar", true, "claude-sonnet-5-5", "gemini-3.8-flash"},
      {"an unknown provider", false, R"({"provider":"openai","enabled":true})", "anthropic", true,
       "claude-sonnet-5-5", "gemini-3.8-flash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    cmd(false, c.relay ? "https://relay.example/brinmar-ai.php" : "");
    std::filesystem::remove(dataDir() + "/ai.json");
    if (!c.file.empty()) writeFile(c.file);
    const AIConf got = aiGet();
    EXPECT_EQ(got.provider, c.provider);
    EXPECT_EQ(got.enabled, c.enabled);
    EXPECT_EQ(got.model, c.model);
    EXPECT_EQ(got.gModel, c.gModel);
    EXPECT_EQ(got.budgetUSD, 10);
  }
}

TEST_F(AIConfTest, Readiness) {
  AIConf relayOff;
  relayOff.provider = "brinmar";
  AIConf keyOff = keyed("anthropic");
  keyOff.enabled = false;
  AIConf noKey;
  noKey.enabled = true;
  AIConf spent = keyed("anthropic");
  spent.budgetUSD = 5;
  spent.usage = AIUsage{.month = "2026-03", .usd = 5.0};
  AIConf lastMonth = spent;
  lastMonth.usage = AIUsage{.month = "2026-02", .usd = 9.0};
  AIConf noBudget = spent;
  noBudget.budgetUSD = 0;
  noBudget.usage.usd = 100;
  AIConf relayOn = relayOff;
  relayOn.enabled = true;
  struct Case {
    const char* why;
    bool mock;
    std::string relay;
    AIConf conf;
    std::string code, detail;
  };
  const Case cases[] = {
      {"sample mode with the relay: ready even disabled", true, "https://r.example/a", relayOff, "",
       ""},
      {"relay without an address", false, "", relayOn, "ai_nokey", ""},
      {"relay switched off", false, "https://r.example/a", relayOff, "ai_off", ""},
      {"relay on", false, "https://r.example/a", relayOn, "", ""},
      {"own key missing, whatever enabled says", false, "", noKey, "ai_nokey", ""},
      {"own key, off", false, "", keyOff, "ai_off", ""},
      {"budget reached exactly", false, "", spent, "ai_budget", "5.00"},
      {"last month's spending", false, "", lastMonth, "", ""},
      {"budget 0 never stops", false, "", noBudget, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    cmd(c.mock, c.relay);
    ASSERT_TRUE(aiPut(c.conf));
    const Status st = aiReady();
    EXPECT_EQ(st ? std::string() : st.error().code, c.code);
    EXPECT_EQ(st ? std::string() : st.error().detail, c.detail);
    EXPECT_EQ(aiState()["ready"], c.code.empty());
  }
}

TEST_F(AIConfTest, TheViewMasksKeysAndShowsThisMonth) {
  struct Case {
    std::string key, mask;
  };
  const Case masks[] = {{"", ""}, {"k", "…"}, {"123456", "…"}, {"1234567", "…4567"}};
  for (const Case& c : masks) EXPECT_EQ(aiMaskKey(c.key), c.mask) << c.key;

  AIConf c = keyed("anthropic", "sk-ant-secret-9876");
  c.usage = AIUsage{.month = "2026-02", .calls = 7, .usd = 1.5};
  ASSERT_TRUE(aiPut(c));
  const Json v = aiState();
  EXPECT_EQ(v.size(), 17u);
  EXPECT_TRUE(v["server"].is_null());  // never fetched by the view
  EXPECT_EQ(v["keys"], (Json{{"anthropic", "…9876"}, {"gemini", ""}}));
  EXPECT_EQ(v["usage"]["month"], "2026-03");
  EXPECT_EQ(v["usage"]["calls"], 0);
  EXPECT_EQ(v["cur"]["id"], "claude-sonnet-5-5");
  EXPECT_EQ(v["models"].size(), 4u);
  EXPECT_EQ(v["hasKey"], true);
  EXPECT_EQ(onDisk()["usage"]["calls"], 7);  // only the view is zeroed
  EXPECT_EQ(jsonText(onDisk()).find("sk-ant"), std::string::npos);

  // An answered call starts the new month.
  aiUpdate([](AIConf& x) { aiCount(x, 10, 20, 0.25, 300); });
  EXPECT_EQ(onDisk()["usage"], (Json{{"month", "2026-03"},
                                     {"calls", 1},
                                     {"inTok", 10},
                                     {"outTok", 20},
                                     {"usd", 0.25},
                                     {"bytes", 300}}));
}

TEST_F(AIConfTest, PlainSecretsOfAnOlderFileAreProtectedAtTheNextWrite) {
  writeFile(R"({"provider":"anthropic","proxy":"http://bob:hunter2@10.0.0.5:3128",)"
            R"("installSig":"0123456789abcdef0123456789abcdef"})");
  const AIConf c = aiGet();
  EXPECT_EQ(c.proxy, "http://bob@10.0.0.5:3128");
  EXPECT_TRUE(c.proxyPassEnc.starts_with("dpapi:"));
  EXPECT_TRUE(c.installSig.starts_with("dpapi:"));
  EXPECT_EQ(unprotectSecret(c.installSig), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(aiProxyURL(c), "http://bob:hunter2@10.0.0.5:3128");
  EXPECT_EQ(aiState()["proxy"], "http://bob:…@10.0.0.5:3128");
  aiUpdate([](AIConf&) {});
  const std::string text = jsonText(onDisk());
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos);
}

TEST_F(AIConfTest, LanguageNames) {
  EXPECT_EQ(langName("zh-Hans"), "Chinese (Simplified)");
  EXPECT_EQ(langName("nb"), "Norwegian");
  EXPECT_EQ(langName("sv"), "Swedish");
  EXPECT_EQ(langName("auto"), std::nullopt);
}

}  // namespace
}  // namespace brinmar
