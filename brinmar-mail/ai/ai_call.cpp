// The call chain: one request to the Anthropic Messages API or in the Gemini format (own key
// or the maker's relay), with the answer decoded, classified and counted.

#include <cstdlib>

#include "ai/ai.h"
#include "core/net.h"
#include "core/sample_mode.h"
#include "platform/base64.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr std::string_view kAnthropicURL = "https://api.anthropic.com/v1/messages";
constexpr std::string_view kGeminiURL = "https://generativelanguage.googleapis.com/v1beta/models/";
constexpr auto kCallTimeout = std::chrono::seconds(150);
constexpr size_t kAnswerLimit = size_t(4) << 20;

const aiModel* modelRow(std::string_view id) {
  for (const aiModel& m : aiModels())
    if (m.id == id) return &m;
  return nullptr;
}

double cost(const aiModel& m, int64_t in, int64_t out) {
  return (double(in) * m.in + double(out) * m.out) / 1e6;
}

void count(int64_t in, int64_t out, double usd, int64_t bytes) {
  aiUpdate([&](AIConf& c) { aiCount(c, in, out, usd, bytes); });
}

std::string str(const Json& j, std::string_view key) {
  const Json* v = j.is_object() ? jfind(j, key) : nullptr;
  return v && v->is_string() ? v->get<std::string>() : std::string();
}
int64_t num(const Json& j, std::string_view key) {
  const Json* v = j.is_object() ? jfind(j, key) : nullptr;
  return v && v->is_number() ? v->get<int64_t>() : 0;
}
const Json& member(const Json& j, std::string_view key) {
  static const Json kNull;
  const Json* v = j.is_object() ? jfind(j, key) : nullptr;
  return v ? *v : kNull;
}

BErr classifyAnthropic(long status, std::string msg) {
  static const Regex kRegion("not allowed|region|location|country", Regex::kCaseless);
  msg = std::string(trimSpace(msg));
  std::string code = "ai_err";
  if (status == 403 && kRegion.search(msg)) {
    code = "ai_region";
  } else if (status == 401 || status == 403) {
    code = "ai_key";
  } else if (status == 429) {
    code = "ai_limit";
  } else if (status == 500 || status == 529) {
    code = "ai_busy";
  } else if (status == 400 && msg.find("credit") != std::string::npos) {
    code = "ai_credit";
  }
  return BErr{.code = code, .detail = msg};
}

BErr classifyGemini(long status, const Json& err, bool relay) {
  static const Regex kRegion("location is not supported|not available in your country|region",
                             Regex::kCaseless);
  static const Regex kKey("API key not valid|API_KEY_INVALID|permission", Regex::kCaseless);
  const std::string st = str(err, "status");
  const std::string msg(trimSpace(str(err, "message")));
  std::string code = "ai_err";
  if (st == "BRINMAR_DAILY") {
    code = "ai_daily";
  } else if (st == "BRINMAR_PRIVATE") {
    code = "ai_private";
  } else if (st == "BRINMAR_BUSY") {
    code = "ai_busyday";
  } else if (st.starts_with("BRINMAR_")) {
    code = "ai_server";
  } else if (relay && status == 429) {
    code = "ai_limit";
  } else if (relay && (status == 400 || status == 401 || status == 403 || status == 404)) {
    code = "ai_server";
  } else if (kRegion.search(msg)) {
    code = "ai_region";
  } else if (status == 401 || status == 403 || kKey.search(msg)) {
    code = "ai_key";
  } else if (status == 429) {
    code = "ai_limit";
  } else if (status >= 500) {
    code = "ai_busy";
  }
  return BErr{.code = code, .detail = msg};
}

Result<aiResp> anthropicCall(std::string_view system, std::string_view user,
                             const std::vector<aiImage>& images, const std::optional<Json>& schema,
                             int maxTokens) {
  const aiModel m = aiCur();
  Json content;
  if (images.empty()) {
    content = std::string(user);
  } else {
    content = Json::array();
    for (const aiImage& im : images)
      content.push_back(
          Json{{"type", "image"},
               {"source",
                {{"type", "base64"}, {"media_type", im.Mime}, {"data", base64Encode(im.Data)}}}});
    content.push_back(Json{{"type", "text"}, {"text", std::string(user)}});
  }
  Json body = Json{{"model", m.id},
                   {"max_tokens", maxTokens},
                   {"system", std::string(system)},
                   {"messages", Json::array({Json{{"role", "user"}, {"content", content}}})}};
  if (schema) {
    body["tools"] = Json::array({Json{{"name", "result"},
                                      {"description", "Return the result to Brinmar Mail."},
                                      {"input_schema", *schema}}});
    body["tool_choice"] = Json{{"type", "tool"}, {"name", "result"}};
  }
  const std::string text = jsonText(body);
  NetReq req{.url = aiProviderURL("anthropic"), .body = text};
  req.headers = {{"x-api-key", aiKey()},
                 {"anthropic-version", "2023-06-01"},
                 {"content-type", "application/json"}};
  auto r = httpPost(req);
  if (!r) return std::unexpected(r.error());
  std::string parseErr;
  auto j = jsonParse(r->body, &parseErr);
  if (r->status != 200) {
    const Json err = j ? member(*j, "error") : Json();
    return std::unexpected(classifyAnthropic(r->status, str(err, "message")));
  }
  if (!j || !j->is_object()) return fail("ai_bad", parseErr.empty() ? "not an object" : parseErr);
  aiResp out;
  std::optional<Json> tool;
  const Json& parts = member(*j, "content");
  if (parts.is_array()) {
    for (const Json& p : parts) {
      const std::string type = str(p, "type");
      if (type == "text") out.text += str(p, "text");
      if (type == "tool_use" && p.contains("input")) tool = p["input"];
    }
  }
  const Json& usage = member(*j, "usage");
  out.in = num(usage, "input_tokens");
  out.out = num(usage, "output_tokens");
  out.model = m.id;
  out.ms = r->ms;
  out.bytes = int64_t(text.size() + r->body.size());
  out.usd = cost(m, out.in, out.out);
  count(out.in, out.out, out.usd, out.bytes);
  if (schema && !tool) return fail("ai_bad", "no result");
  if (tool) out.data = jsonText(*tool);
  out.text = std::string(trimSpace(out.text));
  return out;
}

Json geminiBody(std::string_view system, std::string_view user, const std::vector<aiImage>& images,
                const std::optional<Json>& schema, int maxTokens, bool withSchema) {
  Json parts = Json::array();
  for (const aiImage& im : images)
    parts.push_back(
        Json{{"inline_data", {{"mime_type", im.Mime}, {"data", base64Encode(im.Data)}}}});
  parts.push_back(Json{{"text", std::string(user)}});
  Json gen = Json{{"temperature", 0.2}, {"maxOutputTokens", maxTokens}};
  std::string sys(system);
  if (schema) {
    gen["responseMimeType"] = "application/json";
    if (withSchema) {
      gen["responseJsonSchema"] = *schema;
    } else {
      sys += "\n\nRespond ONLY with JSON that matches this JSON Schema:\n" + jsonText(*schema);
    }
  }
  return Json{{"systemInstruction", {{"parts", Json::array({Json{{"text", sys}}})}}},
              {"contents", Json::array({Json{{"role", "user"}, {"parts", parts}}})},
              {"generationConfig", gen}};
}

// The structured answer in a model's text: fences dropped, else the outer braces.
std::optional<std::string> jsonIn(std::string_view text) {
  std::string_view t = trimSpace(text);
  if (t.starts_with("```json")) {
    t.remove_prefix(7);
  } else if (t.starts_with("```")) {
    t.remove_prefix(3);
  }
  t = trimSpace(t);
  if (t.ends_with("```")) t.remove_suffix(3);
  t = trimSpace(t);
  if (jsonParse(t)) return std::string(t);
  static const Regex kBraces("\\{.*\\}", Regex::kDotAll);
  if (auto m = kBraces.find(text)) {
    const std::string_view s = (*m)[0];
    if (!s.empty() && jsonParse(s)) return std::string(s);
  }
  return std::nullopt;
}

}  // namespace

std::string aiProviderURL(std::string_view provider) {
  const bool gemini = provider == "gemini";
  const std::string_view fixed = gemini ? kGeminiURL : kAnthropicURL;
  if (!mockMode()) return std::string(fixed);
  const char* v = std::getenv(gemini ? "BRINMAR_GEMINI_URL" : "BRINMAR_ANTHROPIC_URL");
  if (!v || !*v) return std::string(fixed);
  auto u = urlHost(v);
  if (!u || !loopbackHost(u->host)) return std::string(fixed);
  return v;
}

Result<aiPost> httpPost(const NetReq& req) {
  NetReq r = req;
  r.maxBody = kAnswerLimit;
  const auto t0 = std::chrono::steady_clock::now();
  auto got = netClient(kCallTimeout).send(std::move(r));
  const int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  if (!got)
    return fail("ai_net", got.error().detail.empty() ? got.error().code : got.error().detail);
  if (const std::string left = got->header("X-Brinmar-Left"); !left.empty()) aiServerLeft(left);
  if (got->cut) return fail("ai_bad", "too long");
  return aiPost{.status = got->status, .body = std::move(got->body), .ms = ms};
}

Result<aiPost> geminiPost(std::string_view model, std::string_view body) {
  if (aiGet().provider == "brinmar") {
    if (auto st = aiRegister(false); !st) return std::unexpected(st.error());
    auto r = relayPost(model, body);
    if (!r) return r;
    if (r->status == 401 && r->body.find("BRINMAR_REGISTER") != std::string::npos) {
      if (auto st = aiRegister(true); !st) return std::unexpected(st.error());
      return relayPost(model, body);
    }
    return r;
  }
  NetReq req{.url = aiProviderURL("gemini") + std::string(model) + ":generateContent",
             .body = std::string(body)};
  req.headers = {{"x-goog-api-key", aiKey()}, {"content-type", "application/json"}};
  return httpPost(req);
}

Result<aiResp> geminiCall(std::string_view system, std::string_view user,
                          const std::vector<aiImage>& images, const std::optional<Json>& schema,
                          int maxTokens) {
  static const Regex kSchemaRefused("responseJsonSchema|unknown name|schema", Regex::kCaseless);
  const bool relay = aiGet().provider == "brinmar";
  aiModel m = aiCur();
  std::string body = jsonText(geminiBody(system, user, images, schema, maxTokens, true));
  int64_t bytes = int64_t(body.size()), ms = 0;
  auto r = geminiPost(m.id, body);
  if (!r) return std::unexpected(r.error());
  ms += r->ms;
  if (r->status == 400 && schema && kSchemaRefused.search(r->body)) {
    body = jsonText(geminiBody(system, user, images, schema, maxTokens, false));
    bytes += int64_t(body.size());
    r = geminiPost(m.id, body);
    if (!r) return std::unexpected(r.error());
    ms += r->ms;
  }
  if (r->status == 429 && m.id == "gemini-3.8-flash" &&
      r->body.find("BRINMAR_") == std::string::npos) {
    if (const aiModel* lite = modelRow("gemini-3.5-flash-lite")) {
      m = *lite;
      bytes += int64_t(body.size());
      r = geminiPost(m.id, body);
      if (!r) return std::unexpected(r.error());
      ms += r->ms;
    }
  }
  const std::optional<Json> parsed = jsonParse(r->body);
  const Json j = parsed && parsed->is_object() ? *parsed : Json::object();
  if (r->status != 200)
    return std::unexpected(classifyGemini(r->status, member(j, "error"), relay));
  const Json& cands = member(j, "candidates");
  if (!cands.is_array() || cands.empty())
    return fail("ai_blocked", str(member(j, "promptFeedback"), "blockReason"));
  const Json& first = cands[0];
  aiResp out;
  const Json& parts = member(member(first, "content"), "parts");
  if (parts.is_array()) {
    for (const Json& p : parts) {
      const Json& th = member(p, "thought");
      if (th.is_boolean() && th.get<bool>()) continue;
      out.text += str(p, "text");
    }
  }
  const Json& usage = member(j, "usageMetadata");
  out.in = num(usage, "promptTokenCount");
  out.out = num(usage, "candidatesTokenCount") + num(usage, "thoughtsTokenCount");
  out.model = m.id;
  out.ms = ms;
  out.bytes = bytes + int64_t(r->body.size());
  out.usd = cost(m, out.in, out.out);
  count(out.in, out.out, out.usd, out.bytes);
  // A 200 without text when no schema asked for data is a refusal in all but name.
  if (!schema && trimSpace(out.text).empty()) return fail("ai_blocked", str(first, "finishReason"));
  if (!schema) {
    out.text = std::string(trimSpace(out.text));
    return out;
  }
  auto data = jsonIn(out.text);
  if (!data) return fail("ai_bad", "no JSON");
  out.data = *data;
  out.text.clear();
  return out;
}

Result<aiResp> aiCall(std::string_view system, std::string_view user,
                      const std::vector<aiImage>& images, const std::optional<Json>& schema,
                      int maxTokens) {
  const std::string p = aiGet().provider;
  if (p == "gemini" || p == "brinmar") return geminiCall(system, user, images, schema, maxTokens);
  return anthropicCall(system, user, images, schema, maxTokens);
}

Result<aiResp> aiTest() {
  if (aiGet().provider == "brinmar") {
    if (aiServerURL().empty()) return fail("ai_nokey");
    const auto t0 = std::chrono::steady_clock::now();
    const aiSrvInfo s = aiServerStatus(true);
    if (!s.err.empty()) return std::unexpected(BErr{.code = s.err});
    return aiResp{.model = aiCur().id,
                  .ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count()};
  }
  if (aiKey().empty()) return fail("ai_nokey");
  return aiCall("Reply with the single word OK.", "ping", {}, std::nullopt, 16);
}

}  // namespace brinmar
