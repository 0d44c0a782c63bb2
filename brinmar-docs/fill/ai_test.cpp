/*
 * Checks AI access both ways: directly, against a stub server that records the requests reaching
 * it, and through the host, with hooks set as lambdas in a HubAI. Tables of cases run through one
 * function and compare error code and detail. With the Stub fixture a test sets the answer with
 * reply(), lets aiCall or aiComplete send, and then reads what arrived with seen(). The plan tests
 * first build a request whose body has an exact byte size, so that tokens, cost and seconds can be
 * compared with fixed numbers.
 */
#include "fill/ai.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/test_ai.h"
#include "platform/testport.h"

namespace brinmar::docs {
namespace {

// Several tests search error texts and JSON for this value to show that the key does not leak into
// them, so it has to be distinctive enough not to occur there by chance.
const std::string kKey = "sk-test-KEY-7f3a9c";

// Settings that are ready for the direct way. The blanks around the key are deliberate: the header
// test expects the bare key, so each test that sends also depends on the trimming. Images stay at
// their default, which the image test relies on being off.
AISettings direct(std::string base = {}) {
  AISettings ai;
  ai.enabled = true;
  ai.key = "  " + kKey + "\t";
  ai.model = "claude-sonnet-test";
  ai.baseUrl = std::move(base);
  ai.timeoutSec = 5;
  return ai;
}

class Stub : public ::testing::Test, public MessagesStub {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test talks to a stub that is
  // not up.
  void SetUp() override { ASSERT_TRUE(ok()); }
};

TEST(AIAccess, ReadinessOfBothWays) {
  // A flag that is false leaves its hook empty. Readiness needs both hooks: a host with Ready but
  // no Complete, or the reverse, must give "ai_off" even though the direct settings beside it
  // would be ready.
  auto hub = [](bool ready, bool complete, Status st) {
    auto h = std::make_shared<HubAI>();
    if (ready) h->Ready = [st] { return st; };
    if (complete) h->Complete = [](const HubReq&) -> Result<HubResp> { return HubResp{}; };
    return std::shared_ptr<const HubAI>(h);
  };
  // The two settings fail for different reasons, and "off" also stands beside a working host,
  // where it must not matter: with hooks present the host decides.
  AISettings off = direct(), blank = direct();
  off.enabled = false;
  blank.key = " \t ";
  struct Case {
    const char* name;
    AIView v;
    std::string code, detail;  // code "" when ready
  } cases[] = {
      {"direct off", {nullptr, off}, "ai_off", ""},
      {"key of blanks", {nullptr, blank}, "ai_nokey", ""},
      {"direct ready", {nullptr, direct()}, "", ""},
      {"hub ready", {hub(true, true, {}), off}, "", ""},
      {"hub code", {hub(true, true, fail("ai_budget", "spent")), direct()}, "ai_budget", "spent"},
      {"hub no code", {hub(true, true, fail("", "down")), direct()}, "ai_off", "down"},
      {"no Complete", {hub(true, false, {}), direct()}, "ai_off", ""},
      {"no Ready", {hub(false, true, {}), direct()}, "ai_off", ""},
  };
  for (const Case& c : cases) {
    const Status st = aiReady(c.v);
    // error() may be read only on failure, so success is mapped to an empty code, which is how the
    // table marks "ready".
    EXPECT_EQ(st ? "" : st.error().code, c.code) << c.name;
    EXPECT_EQ(st ? "" : st.error().detail, c.detail) << c.name;
  }
}

TEST(AIAccess, ImagesByHookElseBySetting) {
  // Only the Images hook is set here; imagesOK does not need Ready or Complete to answer.
  auto withImages = [](Status st) {
    auto h = std::make_shared<HubAI>();
    h->Images = [st] { return st; };
    return std::shared_ptr<const HubAI>(h);
  };
  // The hook overrides the setting in both directions: "policy" refuses although images are on,
  // and an empty Status allows them although they are off. A host without the hook falls back to
  // the setting.
  AISettings on = direct();
  on.images = true;
  struct Case {
    const char* name;
    AIView v;
    std::string code, detail;
  } cases[] = {
      {"setting off", {nullptr, direct()}, "ai_images_off", ""},
      {"setting on", {nullptr, on}, "", ""},
      {"hook without hook", {std::make_shared<HubAI>(), on}, "", ""},
      {"hook says no", {withImages(fail("", "policy")), on}, "ai_images_off", "policy"},
      {"hook code", {withImages(fail("ai_relay", "x")), on}, "ai_relay", "x"},
      {"hook says yes", {withImages({}), direct()}, "", ""},
  };
  for (const Case& c : cases) {
    const Status st = imagesOK(c.v);
    EXPECT_EQ(st ? "" : st.error().code, c.code) << c.name;
    EXPECT_EQ(st ? "" : st.error().detail, c.detail) << c.name;
  }
}

TEST(AIAccess, EndpointFromTheBaseAddress) {
  struct Case {
    std::string base, want;
  } cases[] = {
      {"", "https://api.anthropic.com/v1/messages"},
      {"https://relay.example/v1", "https://relay.example/v1/messages"},
      {"https://relay.example/v1/messages", "https://relay.example/v1/messages"},
      {" https://relay.example/v1/// ", "https://relay.example/v1/messages"},
      {"https://relay.example/api/", "https://relay.example/api/v1/messages"},
  };
  // The result ends in "/v1/messages" exactly once, however much of it the base already holds:
  // "/v1///" with blanks loses its slashes and gains "/messages", while "/api/" gains the whole
  // ending.
  for (const Case& c : cases) EXPECT_EQ(aiURL(direct(c.base)), c.want) << c.base;
}

TEST(AIAccess, BodyMembersInByteOrderWithEscapes) {
  // The three image bytes 01 02 ff encode to "AQL/" in base64, which also shows that the slash is
  // not escaped. The image block stands before the text block.
  aiReq r{
      .system = "Map <labels>", .text = "a&b", .image = "\x01\x02\xff", .imageMime = "image/jpeg"};
  r.maxTokens = 520;
  EXPECT_EQ(anthropicBody(direct(), r),
            R"({"max_tokens":520,"messages":[{"content":[{"source":{"data":"AQL/",)"
            R"("media_type":"image/jpeg","type":"base64"},"type":"image"},)"
            R"({"text":"a\u0026b","type":"text"}],"role":"user"}],)"
            R"("model":"claude-sonnet-test","system":"Map \u003clabels\u003e"})");
  // Without an image and a system text both members are left out rather than sent empty.
  EXPECT_EQ(anthropicBody(direct(), aiReq{.text = "hi", .maxTokens = 5}),
            R"({"max_tokens":5,"messages":[{"content":[{"text":"hi","type":"text"}],)"
            R"("role":"user"}],"model":"claude-sonnet-test"})");
}

TEST_F(Stub, SendsTheThreeHeadersAndTheBodyAsIs) {
  // Three blocks of different kinds: text, another type, and one with no type at all. aiCall has
  // to keep all of them, as picking the text is not its task.
  reply(200, R"({"content":[{"type":"text","text":"O"},{"type":"tool_use","text":"no"},)"
             R"({"text":"K"}],"usage":{"input_tokens":12,"output_tokens":3}})");
  // The trailing slash in the base tests the address handling over the wire, and the odd body
  // shows that aiCall passes on what it is given without rebuilding it.
  auto r = aiCall(direct(base("/v1/")), R"({"x":1})");
  ASSERT_TRUE(r.has_value()) << r.error().text();
  const auto got = seen();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].path, "/v1/messages");
  EXPECT_EQ(got[0].key, kKey);
  EXPECT_EQ(got[0].version, "2023-06-01");
  EXPECT_EQ(got[0].type, "application/json");
  EXPECT_EQ(got[0].body, R"({"x":1})");
  EXPECT_EQ(r->inputTokens, 12);
  ASSERT_EQ(r->content.size(), 3u);
  EXPECT_EQ(r->content[1].type, "tool_use");
}

TEST_F(Stub, StatusCodesAndTheProvidersMessage) {
  // The message goes into the JSON unescaped, so it must hold no quotes or backslashes.
  auto err = [](std::string msg) {
    return R"({"type":"error","error":{"type":"x","message":")" + msg + R"("}})";
  };
  // The detail is the status plus the provider's message, and just "HTTP 500" when the body is not
  // JSON. Where the message repeats the key, the key is replaced by "***".
  struct Case {
    int status;
    std::string body, code, detail;
  } cases[] = {
      {401, err("invalid x-api-key"), "ai_auth", "HTTP 401: invalid x-api-key"},
      {403, err("no access for " + kKey), "ai_auth", "HTTP 403: no access for ***"},
      {404, err("model: claude-x"), "ai_model", "HTTP 404: model: claude-x"},
      {429, err("slow down"), "ai_busy", "HTTP 429: slow down"},
      {529, err("overloaded"), "ai_busy", "HTTP 529: overloaded"},
      {500, "<html>oops</html>", "ai_http", "HTTP 500"},
      {302, "", "ai_http", "HTTP 302"},
  };
  for (const Case& c : cases) {
    reply(
        c.status, c.body,
        c.status == 302 ? httplib::Headers{{"Location", base("/elsewhere")}} : httplib::Headers{});
    auto r = aiCall(direct(base()), "{}");
    ASSERT_FALSE(r.has_value()) << c.status;
    EXPECT_EQ(r.error().code, c.code) << c.status;
    EXPECT_EQ(r.error().detail, c.detail) << c.status;
    EXPECT_EQ(r.error().text().find(kKey), std::string::npos) << c.status;
  }
  // The 302 answer names another path of the same stub, so a followed redirect would show up here
  // as "/elsewhere".
  for (const auto& g : seen()) EXPECT_EQ(g.path, "/v1/messages");  // the redirect not followed
}

TEST_F(Stub, TransportFailures) {
  // The one-second limit keeps this case short; the other cases keep the five seconds of direct().
  AISettings slow = direct(base("/hold/v1"));
  slow.timeoutSec = 1;
  AISettings broken = direct(base());
  // A line break would end the header value and start a new header, so the call must fail with
  // "ai_error", again without quoting the key.
  broken.key = kKey + "\r\nX-Extra: 1";
  const std::string refused = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
  struct Case {
    const char* name;
    AISettings ai;
    std::string code;
  } cases[] = {
      {"time limit", slow, "ai_timeout"},
      {"nobody listens", direct(refused), "ai_offline"},
      {"not an address", direct("relay example"), "ai_error"},
      {"key with a line break", broken, "ai_error"},
  };
  for (const Case& c : cases) {
    auto r = aiCall(c.ai, "{}");
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().code, c.code) << c.name;
    EXPECT_EQ(r.error().text().find(kKey), std::string::npos) << c.name;
    // A timeout has a code that says everything, so its detail is expected to be empty.
    if (c.code == "ai_timeout") {
      EXPECT_EQ(r.error().detail, "");
    }
  }
}

TEST_F(Stub, PlainHttpOnlyToThisMachine) {
  // Through the stub as proxy, a request that left would be seen here.
  const char* old = std::getenv("http_proxy");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string keep = old ? old : "";
  ::setenv("http_proxy", base("").c_str(), 1);
  // The detail names scheme and host alone, in lower case and without port or path. In the last
  // case the host ends at "#", so the loopback address after it does not count as the target.
  struct Case {
    std::string base, detail;
  } cases[] = {
      {"http://relay.example:8080/v1", "HTTPS only: http://relay.example"},
      {"HTTP://10.0.0.7/v1", "HTTPS only: http://10.0.0.7"},
      {"http://relay.example#@127.0.0.1/v1", "HTTPS only: http://relay.example"},
  };
  for (const Case& c : cases) {
    auto r = aiCall(direct(c.base), "{}");
    ASSERT_FALSE(r.has_value()) << c.base;
    EXPECT_EQ(r.error().code, "ai_error") << c.base;
    EXPECT_EQ(r.error().detail, c.detail) << c.base;
  }
  // An unset variable differs from an empty one, so it is removed again rather than set to "". The
  // environment belongs to the whole process, including the tests that run later.
  if (old) {
    ::setenv("http_proxy", keep.c_str(), 1);
  } else {
    ::unsetenv("http_proxy");
  }
  // The error codes alone would not prove that nothing was sent; the empty record of the proxy
  // does.
  EXPECT_TRUE(seen().empty());
}

TEST_F(Stub, AtMostFourMiBOfReplyAreRead) {
  // The text alone is 1024 bytes over 4 MiB, so the closing quote and brackets fall behind the
  // limit and the part that is read cannot parse. The call still succeeds, with empty content.
  reply(200,
        R"({"content":[{"type":"text","text":")" + std::string((4 << 20) + 1024, 'a') + R"("}]})");
  auto r = aiCall(direct(base()), "{}");
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_TRUE(r->content.empty());  // cut at 4 MiB, the rest unread: no JSON
}

TEST_F(Stub, CompleteDirectlyCountsTokensBytesAndCost) {
  // The second block has no text and must add nothing to the reply.
  reply(200, R"({"content":[{"type":"text","text":" OK\n"},{"type":"tool_use","id":"t"}],)"
             R"("usage":{"input_tokens":1000,"output_tokens":200}})");
  const AIView v{nullptr, direct(base())};
  const aiReq req{.text = "Reply with OK.", .maxTokens = 5};
  auto r = aiComplete(v, req);
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->text, " OK\n");
  EXPECT_EQ(r->in, 1000);
  EXPECT_EQ(r->out, 200);
  EXPECT_EQ(r->model, "claude-sonnet-test");
  // The count is the request body, the 4 bytes of " OK\n" and a fixed 6000.
  EXPECT_EQ(r->bytes, int64_t(anthropicBody(v.ai, req).size()) + 4 + 6000);
  // At the default prices of 2 and 10 per million: 0.002 for input plus 0.002 for output, 0.004
  // USD together.
  EXPECT_DOUBLE_EQ(r->usd, 1000 * 2 / 1e6 + 200 * 10 / 1e6);
  EXPECT_FALSE(r->free);
  // aiComplete hands the text over unchanged; the trimming to "OK" is done by aiTest.
  auto ok = aiTest(v);
  ASSERT_TRUE(ok.has_value()) << ok.error().text();
  EXPECT_EQ(*ok, "OK");
  EXPECT_EQ(Json(*r).dump().find("text"), std::string::npos);
}

TEST(AIAccess, CompleteThroughTheHostsHooks) {
  HubReq sent;
  // Captured by reference, so setting it later turns the same hook from answering to failing.
  std::optional<BErr> failWith;
  auto h = std::make_shared<HubAI>();
  h->Ready = [] { return Status{}; };
  h->Complete = [&](const HubReq& r) -> Result<HubResp> {
    sent = r;
    if (failWith) return std::unexpected(*failWith);
    return HubResp{.Text = "t",
                   .Data = R"({"a":1})",
                   .In = 5,
                   .Out = 6,
                   .Bytes = 70,
                   .MS = 0,
                   .USD = 0.5,
                   .Model = "m2"};
  };
  h->Info = [] { return HubInfo{"relay", "m1", true}; };
  const AIView v{h, AISettings{}};
  const aiReq req{.system = "sys",
                  .text = "{}",
                  .image = "IMG",
                  .imageMime = "image/png",
                  .schema = Json{{"type", "object"}},
                  .maxTokens = 4000};
  auto r = aiComplete(v, req);
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(sent.System, "sys");
  EXPECT_EQ(sent.MaxTokens, 4000);
  EXPECT_EQ(sent.Schema, req.schema);
  // The image part comes first and the text second, the same order as in the direct body.
  ASSERT_EQ(sent.Parts.size(), 2u);
  EXPECT_EQ(sent.Parts[0].Data, "IMG");
  EXPECT_EQ(sent.Parts[0].Mime, "image/png");
  EXPECT_EQ(sent.Parts[1].Text, "{}");
  EXPECT_TRUE(sent.Parts[1].Data.empty());
  // The model is the one in the reply, "m2", not "m1" from Info, while "free" does come from Info.
  // The hook reports 0 for MS, so the expected time is copied from the result instead of being
  // fixed.
  EXPECT_EQ(Json(*r), Json::parse(R"({"in":5,"out":6,"usd":0.5,"free":true,"bytes":70,)"
                                  R"("model":"m2","ms":)" +
                                  std::to_string(r->ms) + "}"));
  EXPECT_EQ(r->data, R"({"a":1})");
  const std::pair<BErr, std::string> errs[] = {{BErr{"ai_quota", "q"}, "ai_quota"},
                                               {BErr{"", "q"}, "ai_error"}};
  // A host's own code passes through; an empty one becomes "ai_error". The detail survives in both
  // cases.
  for (const auto& [e, code] : errs) {
    failWith = e;
    auto bad = aiComplete(v, req);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().code, code);
    EXPECT_EQ(bad.error().detail, "q");
  }
}

// Own prices count only on the direct way and only once they differ from the defaults: haiku with
// 2 and 10 still costs 0.1 and 0.5, but with 3 and 15 it costs those. Through the host they are
// ignored, so "gpt-x" has no known price there. A name with both "haiku" and "sonnet" is priced as
// haiku.
TEST(AIAccess, PricesByModelAndWay) {
  AISettings set;  // 2 and 10
  AISettings own;
  own.priceIn = 3;
  own.priceOut = 15;
  struct Case {
    std::string model;
    bool hub;
    const AISettings& ai;
    ModelPrice want;
  } cases[] = {
      {"Claude-Haiku-x", true, own, {0.1, 0.5, true}},
      {"claude-haiku-x", false, set, {0.1, 0.5, true}},
      {"claude-haiku-x", false, own, {3, 15, true}},
      {"haiku-sonnet", true, own, {0.1, 0.5, true}},
      {"claude-sonnet-x", true, own, {2, 10, true}},
      {"claude-sonnet-x", false, own, {3, 15, true}},
      {"gpt-x", true, own, {0, 0, false}},
      {"gpt-x", false, own, {3, 15, true}},
  };
  for (const Case& c : cases) {
    const ModelPrice p = modelPrices("any", c.model, c.hub, c.ai);
    EXPECT_EQ(p.known, c.want.known) << c.model << c.hub;
    EXPECT_DOUBLE_EQ(p.in, c.want.in) << c.model << c.hub;
    EXPECT_DOUBLE_EQ(p.out, c.want.out) << c.model << c.hub;
  }
}

// A label request whose direct body is exactly `size` bytes, with `fields` fields.
AIAsk labelAsk(const AISettings& ai, size_t size, int fields) {
  AIAsk ask;
  ask.req.system = "sys";
  ask.req.maxTokens = 40 * fields + 120;
  ask.req.text = R"({"fields":[],"form":"Crew list","keys":[{"k":"a","t":"A"},{"k":"b","t":"B"}]})";
  const size_t base = anthropicBody(ai, ask.req).size();
  // The padding goes inside the form name, so the JSON stays valid, and "x" needs no escape, so
  // each one adds exactly one byte. The size asked for must not be below the unpadded body, or the
  // unsigned difference wraps.
  ask.req.text.insert(ask.req.text.find("Crew list"), std::string(size - base, 'x'));
  // The entries stay blank; the plan is given them for their number.
  ask.fields.resize(size_t(fields));
  return ask;
}

TEST(AIPlanTest, LabelRequestDirectOverTheShipsLink) {
  App a;
  a.set.ai = direct();
  a.set.linkKbps = 2000;
  a.set.tariffPerMB = 5;
  a.set.currency = "EUR";
  const AIAsk ask = labelAsk(a.set.ai, 20000, 10);
  ASSERT_EQ(anthropicBody(a.set.ai, ask.req).size(), 20000u);
  const AIPlan p = aiPlanOf(a, ask, false);
  EXPECT_TRUE(p.enabled);
  EXPECT_EQ(p.fields, 10);
  EXPECT_EQ(p.inTok, 5030);
  EXPECT_EQ(p.outTok, 310);
  // 5030 input tokens at 2 and 310 output tokens at 10 per million: 0.01006 + 0.0031.
  EXPECT_NEAR(p.apiCost, 0.01316, 1e-12);
  // 20000 of body, the fixed 6000, and 4 for each of the 310 output tokens.
  EXPECT_EQ(p.bytes, 27240);
  // 27240 bytes are 217920 bits; over 2000 kbit/s that takes 0.10896 s, times 1.3.
  EXPECT_NEAR(p.seconds, 0.141648, 1e-12);
  // The tariff counts a MB as 1048576 bytes: 27240 / 1048576 * 5.
  EXPECT_NEAR(p.linkCost, 0.1299, 1e-4);
  EXPECT_FALSE(p.noTariff);
  EXPECT_EQ(p.currency, "EUR");
  EXPECT_EQ(p.provider, "anthropic");
  // The key list is shortened to its count, two here, while the form name is shown in full.
  EXPECT_TRUE(p.preview.ends_with(R"(xCrew list","keys":[… 2 key names …])"));
  EXPECT_TRUE(p.preview.starts_with(R"({"fields":[],"form":"xxx)"));
  const Json j = p;
  EXPECT_FALSE(j.contains("noTariff"));
  EXPECT_FALSE(j.contains("reason"));
  EXPECT_EQ(j.dump().find(kKey), std::string::npos);

  // The host's snapshot overrides the link; a key of blanks keeps the numbers.
  a.ship.mail = MailSnap{};
  a.ship.mail->linkKbps = 64;
  a.ship.mail->currency = "NOK";
  a.set.ai.key = "   ";
  const AIPlan q = aiPlanOf(a, ask, false);
  EXPECT_FALSE(q.enabled);
  EXPECT_EQ(q.reason, "ai_nokey");
  EXPECT_EQ(q.bytes, 27240);
  EXPECT_NEAR(q.apiCost, 0.01316, 1e-12);
  // The snapshot has no tariff, and the 5 from the settings does not stand in for it: the cost is
  // 0 and the flag tells that this does not mean free.
  EXPECT_TRUE(q.noTariff);
  EXPECT_EQ(q.linkCost, 0);
  EXPECT_NEAR(q.seconds, 8 * 27240 / 64000.0 * 1.3, 1e-12);
  EXPECT_EQ(q.currency, "NOK");
  EXPECT_EQ(Json(q)["noTariff"], true);
}

TEST(AIPlanTest, PageImageThroughTheHost) {
  auto h = std::make_shared<HubAI>();
  h->Ready = [] { return Status{}; };
  h->Complete = [](const HubReq&) -> Result<HubResp> { return HubResp{}; };
  HubInfo info{"relay", "claude-haiku-x", false};
  // Info reads the variable by reference, so the assignments further down change what the host
  // reports.
  h->Info = [&info] { return info; };
  App a;
  a.hub = h;
  // A link speed of 0 counts as unknown; the seconds below come out at 400 kbit/s.
  a.set.linkKbps = 0;
  AIAsk ask;
  ask.image = true;
  ask.req.text = R"({"form":"scan.pdf","keys":[]})";
  ask.req.imageMime = "image/jpeg";
  // base64 of 3n bytes is 4n characters: one image byte (4 characters) sizes the rest, and
  // the form name grows until what is left is a whole number of 4-character groups.
  ask.req.image = "x";
  while ((300004 - anthropicBody(a.set.ai, ask.req).size()) % 4 != 0)
    ask.req.text.insert(ask.req.text.find("scan"), "s");
  // The measured body already holds 4 characters for the one-byte image, hence 300004: the
  // difference is the number of base64 characters wanted, and each 4 of them stand for 3 bytes.
  ask.req.image = std::string((300004 - anthropicBody(a.set.ai, ask.req).size()) / 4 * 3, 'x');
  ASSERT_EQ(anthropicBody(a.set.ai, ask.req).size(), 300000u);
  const AIPlan p = aiPlanOf(a, ask, true);
  EXPECT_TRUE(p.hub);
  EXPECT_TRUE(p.image);
  EXPECT_EQ(p.inTok, 2350);
  EXPECT_EQ(p.outTok, 1500);
  // 2350 tokens at 0.1 and 1500 at 0.5 per million: 0.000235 + 0.00075.
  EXPECT_NEAR(p.apiCost, 0.000985, 1e-12);
  EXPECT_EQ(p.bytes, 312000);
  EXPECT_NEAR(p.seconds, 8 * 312000 / 400000.0 * 1.3, 1e-12);
  // 293 KB is the whole body of 300000 bytes divided by 1024, not the smaller size of the image
  // before base64.
  EXPECT_EQ(p.preview, "[image of page 1, 293 KB]");

  // An unknown price gives -1, but when the host says use is free the cost is 0 without any price.
  info = {"relay", "gpt-x", false};
  EXPECT_EQ(aiPlanOf(a, ask, true).apiCost, -1);
  info = {"relay", "gpt-x", true};
  EXPECT_EQ(aiPlanOf(a, ask, true).apiCost, 0);

  // A failed request carries no image flag of its own, which is why the caller passes it
  // separately; the sizes stay 0.
  const AIPlan failed = aiPlanOf(a, std::unexpected(BErr{"ai_images_off"}), true);
  EXPECT_EQ(failed.reason, "ai_images_off");
  EXPECT_TRUE(failed.image);
  EXPECT_EQ(failed.bytes, 0);
}

}  // namespace
}  // namespace brinmar::docs
