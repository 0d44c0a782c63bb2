/*
 * Drives the AI call path end to end against a scripted HTTP stub, checking both the requests that
 * go out and the results or error codes that come back. One fixture per route prepares the
 * settings: a stored key for each direct provider, or a relay address with no key. A test then
 * queues replies, calls in, and inspects what the stub recorded, so the order of replies is the
 * order of expected requests. Settings and usage live in shared module state, which lets a test
 * see what earlier calls in its own body counted.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ai/ai_test_util.h"
#include "core/settings.h"
#include "platform/regex.h"

namespace brinmar {
namespace {

// The spaces around "ok" are deliberate: the call is expected to return the text trimmed. The
// counts of 10 and 2 tokens feed the price and usage checks further down.
const std::string kText = R"({"content":[{"type":"text","text":" ok "}],)"
                          R"("usage":{"input_tokens":10,"output_tokens":2}})";

// `text` goes through dump(), so quotes and newlines in it are escaped. `extra` is pasted right
// after the first part's closing brace, so it must be empty or begin with a comma, as in
// `,{"text":"hidden","thought":true}`.
std::string geminiText(const std::string& text, const std::string& extra = "") {
  return R"({"candidates":[{"content":{"parts":[{"text":)" + Json(text).dump() + "}" + extra +
         R"(]}}],"usageMetadata":{"promptTokenCount":7,"candidatesTokenCount":3}})";
}

// A schema argument (a Json converts to an optional ambiguously).
std::optional<Json> asSchema(Json j) {
  std::optional<Json> o;
  o.emplace(std::move(j));
  return o;
}

// A body that does not parse becomes a null Json, so the empty result is never dereferenced.
Json bodyOf(const MessagesStub::Got& g) {
  auto j = jsonParse(g.body);
  return j ? *j : Json();
}

class Anthropic : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    // Sample mode has to be on, because the address in the environment is heeded only then and
    // only for a loopback host. The key saved below keeps aiDemo() false in spite of sample mode.
    cmd(true, "");
    env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
    ASSERT_TRUE(aiPut(keyed("anthropic")));
  }
};

TEST_F(Anthropic, RequestShapeWithAndWithoutImagesAndSchema) {
  stub.reply(200, kText);
  auto r = aiCall("sys", "user text", {}, std::nullopt, 50);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->text, "ok");
  EXPECT_EQ(r->model, "claude-sonnet-5-5");
  // Prices are dollars per million tokens: 10 in at 2.0 plus 2 out at 10.0 gives 40 / 1e6, or
  // 0.00004.
  EXPECT_DOUBLE_EQ(r->usd, (10 * 2.0 + 2 * 10.0) / 1e6);
  Json b = bodyOf(stub.seen()[0]);
  EXPECT_EQ(b["messages"][0]["content"], "user text");
  EXPECT_EQ(b["system"], "sys");
  EXPECT_FALSE(b.contains("tools"));
  EXPECT_EQ(stub.seen()[0].key, "sk-test-key-0042");
  EXPECT_EQ(stub.seen()[0].version, "2023-06-01");
  // Traffic is counted both ways, as the request body plus the answer body, without headers.
  EXPECT_EQ(r->bytes, int64_t(stub.seen()[0].body.size() + kText.size()));

  stub.reply(200,
             R"({"content":[{"type":"text","text":"x"},{"type":"tool_use","input":{"a":1}}]})");
  const Json schema = {{"type", "object"}};
  // Image bytes are passed raw and sent as base64, so "BB" must arrive as "QkI=". The images come
  // before the text, which makes the user's words the third block.
  r = aiCall("s", "u", {{"image/png", "A"}, {"image/jpeg", "BB"}}, asSchema(schema), 50);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->data, R"({"a":1})");
  b = bodyOf(stub.seen()[1]);
  const Json& content = b["messages"][0]["content"];
  ASSERT_EQ(content.size(), 3u);
  EXPECT_EQ(content[0]["source"]["media_type"], "image/png");
  EXPECT_EQ(content[1]["source"]["data"], "QkI=");
  EXPECT_EQ(content[2], (Json{{"type", "text"}, {"text", "u"}}));
  // A schema travels as a single tool that the model is forced to use, and the answer is read from
  // that tool's input and not from the text block beside it.
  EXPECT_EQ(b["tools"][0]["name"], "result");
  EXPECT_EQ(b["tools"][0]["input_schema"], schema);
  EXPECT_EQ(b["tool_choice"], (Json{{"type", "tool"}, {"name", "result"}}));
}

TEST_F(Anthropic, FailuresAreClassified) {
  struct Case {
    int status;
    std::string message, code;
  };
  // The status alone does not decide the code: 403 is a region or a key problem and 400 is credit
  // or a plain error, depending on the message. A new rule must keep these pairs apart.
  const Case cases[] = {
      {403, "Request not allowed", "ai_region"},
      {403, "invalid x-api-key", "ai_key"},
      {401, "bad key", "ai_key"},
      {400, "Your credit balance is too low", "ai_credit"},
      {400, "max_tokens too large", "ai_err"},
      {429, "slow down", "ai_limit"},
      {529, "Overloaded", "ai_busy"},
  };
  for (const Case& c : cases) {
    // The message is padded with a space on each side, so the detail check below also proves that
    // it is trimmed.
    stub.reply(c.status, R"({"error":{"type":"x","message":" )" + c.message + R"( "}})");
    auto r = aiCall("s", "u", {}, std::nullopt, 5);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().code, c.code) << c.message;
    EXPECT_EQ(r.error().detail, c.message);
  }
  // None of the seven refusals may touch the usage counters.
  EXPECT_EQ(aiGet().usage.calls, 0);

  // A text-only answer to a schema is counted and fails.
  stub.reply(200, kText);
  auto r = aiCall("s", "u", {}, asSchema(Json{{"type", "object"}}), 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ai_bad: no result");
  EXPECT_EQ(aiGet().usage.calls, 1);

  // Ten bytes over 4 MiB, so the answer is refused for its size before its blank content could
  // matter.
  stub.reply(200, std::string((4 << 20) + 10, ' '));
  r = aiCall("s", "u", {}, std::nullopt, 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ai_bad: too long");
}

TEST_F(Anthropic, ConcurrentAnswersAreAllCounted) {
  stub.reply(200, kText);
  // Eight threads make five calls each, so 40 calls at 10 input tokens must add up to 400. An
  // update that read and wrote the record in separate steps could lose some of them.
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; i++)
    ts.emplace_back([] {
      for (int k = 0; k < 5; k++) EXPECT_TRUE(aiCall("s", "u", {}, std::nullopt, 5));
    });
  for (auto& t : ts) t.join();
  const AIUsage u = aiGet().usage;
  EXPECT_EQ(u.calls, 40);
  EXPECT_EQ(u.inTok, 400);
  // Dropping the record in memory forces the next aiGet() to load ai.json, which proves that the
  // counts were saved as well as kept.
  resetAIForTest();
  EXPECT_EQ(aiGet().usage.calls, 40);  // as the file holds it
}

class Gemini : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    cmd(true, "");
    env.set("BRINMAR_GEMINI_URL", stub.base("/v1beta/models/"));
    ASSERT_TRUE(aiPut(keyed("gemini", "AIza-test-key")));
  }
};

TEST_F(Gemini, SchemaFallbackAndRateFallback) {
  const Json schema = {{"type", "object"}, {"properties", {{"a", {{"type", "integer"}}}}}};
  // The 400 names the schema field as unknown, and the call is expected to retry by itself with
  // the schema written into the system prompt.
  stub.script({{400, R"({"error":{"code":400,"message":"Unknown name \"responseJsonSchema\""}})"},
               {200, geminiText("```json\n{\"a\":2}\n```")}});
  auto r = aiCall("sys", "u", {}, asSchema(schema), 100);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->data, R"({"a":2})");
  EXPECT_TRUE(r->text.empty());
  auto got = stub.seen();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].path, "/v1beta/models/gemini-3.8-flash:generateContent");
  EXPECT_EQ(got[0].header("x-goog-api-key"), "AIza-test-key");
  EXPECT_TRUE(bodyOf(got[0])["generationConfig"].contains("responseJsonSchema"));
  const Json second = bodyOf(got[1]);
  EXPECT_FALSE(second["generationConfig"].contains("responseJsonSchema"));
  EXPECT_EQ(second["generationConfig"]["responseMimeType"], "application/json");
  EXPECT_EQ(second["systemInstruction"]["parts"][0]["text"],
            "sys\n\nRespond ONLY with JSON that matches this JSON Schema:\n" + jsonText(schema));
  // Both requests count, but of the two answers only the successful one does.
  EXPECT_EQ(r->bytes, int64_t(got[0].body.size() + got[1].body.size() +
                              geminiText("```json\n{\"a\":2}\n```").size()));

  stub.clear();
  // Here the 429 leads to one more request, addressed to the lighter model, and the result must
  // name the model that really answered.
  stub.script({{429, R"({"error":{"code":429,"message":"quota","status":"RESOURCE_EXHAUSTED"}})"},
               {200, geminiText("fine", R"(,{"text":"hidden","thought":true})")}});
  r = aiCall("s", "u", {}, std::nullopt, 10);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->model, "gemini-3.5-flash-lite");
  EXPECT_EQ(r->text, "fine");  // the thought is left out
  got = stub.seen();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].path, "/v1beta/models/gemini-3.5-flash-lite:generateContent");
}

TEST_F(Gemini, StructuredAnswersAndRefusals) {
  const Json schema = {{"type", "object"}};
  struct Case {
    std::string answer, data, err;
  };
  // The object has to be found inside a fence with or without a language tag, and inside plain
  // prose. The nested case would break a search that stopped at the first closing brace.
  const Case cases[] = {
      {"```json\n{\"x\":1}\n```", R"({"x":1})", ""},
      {"```\n{\"x\":2}```", R"({"x":2})", ""},
      {"Here it is: {\"x\":{\"y\":3}} hope it helps", R"({"x":{"y":3}})", ""},
      {"no braces at all", "", "ai_bad: no JSON"},
  };
  for (const Case& c : cases) {
    stub.reply(200, geminiText(c.answer));
    auto r = aiCall("s", "u", {}, asSchema(schema), 10);
    // Success maps to an empty string, so one comparison covers the cases that should pass and the
    // one that should fail.
    EXPECT_EQ(r ? std::string() : r.error().text(), c.err) << c.answer;
    if (r) {
      // Both sides are parsed first, so a difference in spacing cannot fail the check.
      EXPECT_EQ(jsonParse(r->data), jsonParse(c.data)) << c.answer;
    }
  }
  // A refusal can come in two shapes: no candidates with a block reason, or a candidate with no
  // parts and a finish reason. Both must end as ai_blocked.
  stub.reply(200, R"({"promptFeedback":{"blockReason":"SAFETY"}})");
  auto r = aiCall("s", "u", {}, std::nullopt, 10);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ai_blocked: SAFETY");
  stub.reply(200, R"({"candidates":[{"content":{"parts":[]},"finishReason":"RECITATION"}]})");
  r = aiCall("s", "u", {}, std::nullopt, 10);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ai_blocked: RECITATION");
  stub.reply(403,
             R"({"error":{"code":403,"message":"API key not valid. Please pass a valid key."}})");
  r = aiCall("s", "u", {}, std::nullopt, 10);
  EXPECT_EQ(r.error().code, "ai_key");
}

class Relay : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    // No sample mode and no saved key, so with the relay address given, loading the settings picks
    // the relay as provider.
    cmd(false, relayURL());
  }
  int64_t clock = 1'000'000'000'000;
};

TEST_F(Relay, RegistersOnceSendsItsHeadersAndRegistersAgainWhenAsked) {
  const std::string sig(40, 's');
  // Two calls use five replies: register, answer, then a 401 asking for registration, register,
  // answer. got[2] is therefore the rejected attempt and got[4] its repeat with the new signature.
  stub.script({{200, R"({"sig":")" + sig + R"("})"},
               {200, geminiText("hello")},
               {401, R"({"error":{"code":401,"status":"BRINMAR_REGISTER"}})"},
               {200, R"({"sig":")" + std::string(40, 't') + R"("})"},
               {200, geminiText("again")}});
  auto r = aiCall("s", "u", {}, std::nullopt, 10);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->model, "gemini-3.8-flash");
  r = aiCall("s", "u", {}, std::nullopt, 10);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->text, "again");
  const auto got = stub.seen();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].query, "register=1");
  EXPECT_TRUE(got[0].body.empty());
  EXPECT_EQ(got[1].query, "model=gemini-3.8-flash");
  EXPECT_EQ(got[3].query, "register=1");
  const std::string id = aiGet().installId;
  EXPECT_TRUE(Regex("[0-9a-f]{32}").full(id)) << id;
  // The token is empty unless the build sets it; the server here drops empty headers (the
  // script test's stand-in sees all five).
  for (const char* h : {"X-Brinmar-Install", "X-Brinmar-Sig", "X-Brinmar-Version", "User-Agent"})
    EXPECT_TRUE(got[1].has(h)) << h;
  EXPECT_EQ(got[1].header("X-Brinmar-Install"), id);
  EXPECT_EQ(got[1].header("X-Brinmar-Sig"), sig);
  EXPECT_EQ(got[4].header("X-Brinmar-Sig"), std::string(40, 't'));
  EXPECT_EQ(got[1].header("User-Agent"), "Brinmar/" + std::string(appVersion));
  // The signature is stored in protected form, while the header above carried the clear one.
  EXPECT_TRUE(aiGet().installSig.starts_with("dpapi:"));
  // Registrations and the rejected attempt are not counted as usage.
  EXPECT_EQ(aiGet().usage.calls, 2);
}

TEST_F(Relay, RefusalsOfRegistrationAndOfCalls) {
  // 31 characters is one too short: the same reply with 32 is accepted below. A 200 with an
  // unusable signature is still a failure.
  stub.reply(200, R"({"sig":")" + std::string(31, 's') + R"("})");
  EXPECT_EQ(aiRegister(false).error().text(), "ai_server: register 200");
  stub.reply(429, R"({"error":{"status":"BRINMAR_REGLIMIT"}})");
  EXPECT_EQ(aiRegister(false).error().text(), "ai_busy: register limit");
  // A failed registration must leave no signature behind.
  EXPECT_TRUE(aiGet().installSig.empty());

  stub.reply(200, R"({"sig":")" + std::string(32, 's') + R"("})");
  // Registering first means the next reply goes to the model call and is not used up by a
  // registration.
  ASSERT_TRUE(aiRegister(false));
  stub.clear();
  stub.reply(429, R"({"error":{"code":429,"message":" Daily limit ","status":"BRINMAR_DAILY"}})");
  auto r = aiCall("s", "u", {}, std::nullopt, 10);
  EXPECT_EQ(r.error().text(), "ai_daily: Daily limit");
  EXPECT_EQ(stub.seen().size(), 1u);  // not resent to another model
  stub.reply(404, R"({"error":{"code":404,"message":"gone"}})");
  EXPECT_EQ(aiCall("s", "u", {}, std::nullopt, 10).error().code, "ai_server");
}

TEST_F(Relay, AnInsecureRelayConnectsNothing) {
  cmd(false, "http://LOCALHOST:1/brinmar-ai.php");
  auto r = aiCall("s", "u", {}, std::nullopt, 10);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "ai_net");
  // The message keeps scheme, host and port but drops the path.
  EXPECT_EQ(r.error().detail, "refusing insecure url http://LOCALHOST:1 (HTTPS only)");
}

TEST_F(Relay, StatusIsCachedHalfAnHour) {
  EXPECT_EQ(aiRelayURL("status=1"), relayURL() + "?status=1");
  // The clock hook reads the fixture's field on each call, so adding to `clock` moves time without
  // waiting.
  setAIClockForTest([this] { return clock; });
  stub.reply(200, R"({"ok":true,"paid":false,"left":9,"perShip":50,"at":5})");
  aiSrvInfo s = aiServerStatus(false);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.at, clock);  // the relay's own time is replaced
  EXPECT_EQ(stub.seen().size(), 1u);
  EXPECT_EQ(stub.seen()[0].method, "GET");
  // At 29 minutes the cached status still serves. The forced call then fetches and restarts the
  // age, so the later step of 31 minutes is measured from there and passes the half hour.
  clock += 29 * 60 * 1000;
  (void)aiServerStatus(false);
  EXPECT_EQ(stub.seen().size(), 1u);
  (void)aiServerStatus(true);
  EXPECT_EQ(stub.seen().size(), 2u);
  clock += 31 * 60 * 1000;
  (void)aiServerStatus(false);
  EXPECT_EQ(stub.seen().size(), 3u);

  // The count is taken with spaces around it, but "17.5" is not a whole number and leaves the
  // cached 17 alone.
  aiServerLeft(" 17 ");
  EXPECT_EQ(aiServerCached()->left, 17);
  aiServerLeft("17.5");
  EXPECT_EQ(aiServerCached()->left, 17);
  EXPECT_TRUE(aiPrivateBlocked());  // unpaid
  EXPECT_TRUE(aiState()["server"].is_object());

  stub.reply(200, R"({"ok":false})");
  EXPECT_EQ(aiServerStatus(true).err, "ai_server");

  AIConf c = aiGet();
  // The stored address is preferred to the one given on the command line, and since it already has
  // a query, the next parameter must be joined with "&".
  c.server = relayURL() + "?ship=1";
  ASSERT_TRUE(aiPut(c));
  EXPECT_EQ(aiRelayURL("status=1"), relayURL() + "?ship=1&status=1");
}

TEST_F(Relay, SampleModeAsksNothing) {
  cmd(true, relayURL());
  const aiSrvInfo s = aiServerStatus(true);
  // 43 characters end exactly after `"perShip"`, so this pins the field order and the first values
  // and leaves the rest free.
  EXPECT_EQ(jsonText(Json(s)).substr(0, 43), R"({"ok":true,"paid":false,"left":50,"perShip")");
  EXPECT_EQ(s.perShip, 50);
  EXPECT_TRUE(stub.seen().empty());
  EXPECT_FALSE(aiPrivateBlocked());  // demo
}

TEST_F(Relay, TestAddressesOnlyInSampleModeAndOnLoopback) {
  env.set("BRINMAR_ANTHROPIC_URL", "http://127.0.0.1:9/v1/messages");
  // A private network address is not loopback, so it stays ignored even once sample mode is on.
  env.set("BRINMAR_GEMINI_URL", "http://192.168.1.10:9/v1beta/models/");
  EXPECT_EQ(aiProviderURL("anthropic"), "https://api.anthropic.com/v1/messages");  // not sample
  cmd(true, "");
  EXPECT_EQ(aiProviderURL("anthropic"), "http://127.0.0.1:9/v1/messages");
  EXPECT_EQ(aiProviderURL("gemini"), "https://generativelanguage.googleapis.com/v1beta/models/");
}

TEST(AIErrText, RelayCodesInBothLanguages) {
  EXPECT_EQ(aiErrText("ai_private", "en"), "Scans and passport data are not sent to the free AI.");
  EXPECT_EQ(aiErrText("ai_server", "de"),
            "Сервер ИИ Brinmar сейчас недоступен — попробуйте позже.");
  // A code without a text of its own here gives an empty string.
  EXPECT_EQ(aiErrText("ai_key", "en"), "");
}

}  // namespace
}  // namespace brinmar
