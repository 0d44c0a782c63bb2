/*
 * Sends one question about a document to a language model and prices it beforehand. Both paths
 * start from an AIView: with a host hub the hub's functions answer, otherwise the settings lead to
 * a direct HTTPS post to a messages API. For a direct call aiComplete checks readiness, builds the
 * JSON body, posts it through aiCall and turns the reply into text, token counts and cost.
 * aiPlanOf sends no question: it measures the same body to estimate tokens, bytes, seconds and
 * money. Failures come back as BErr codes, and the key is blanked out of the network and provider
 * error texts.
 */
#include "fill/ai.h"

#include <chrono>
#include <cmath>

#include "app/gate.h"
#include "platform/base64.h"
#include "platform/net_post.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kDefaultBase = "https://api.anthropic.com";
constexpr size_t kReplyCap = 4 << 20;

std::unexpected<BErr> aiFail(std::string_view code, std::string detail = {}) {
  return std::unexpected(BErr{std::string(code), std::move(detail)});
}

// A host error under its own code, else `def`, with the host's text.
std::unexpected<BErr> hostFail(const BErr& e, std::string_view def) {
  return std::unexpected(BErr{codeOf(e, def), e.detail});
}

// The text with every occurrence of the key blanked: a provider's message never carries it.
std::string withoutKey(std::string text, std::string_view key) {
  // An empty key would match at every position, and the loop would go on inserting stars without
  // end.
  if (key.empty()) return text;
  // The search resumes behind the three stars just written, so a key that itself consists of stars
  // cannot match its own replacement again.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3))
    text.replace(at, key.size(), "***");
  return text;
}

std::string jtext(const Json& obj, std::string_view name) {
  const Json* v = brinmar::jfind(obj, name);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

int64_t jcount(const Json& obj, std::string_view name) {
  const Json* v = brinmar::jfind(obj, name);
  if (!v || !v->is_number()) return 0;
  const double d = v->get<double>();
  // The range test comes before the cast, because converting NaN, infinity or a too large double
  // to int64_t is undefined. Such counts and negative ones become 0; a fraction is cut off.
  return std::isfinite(d) && d >= 0 && d < 0x1p62 ? int64_t(d) : 0;
}

// The reply body member by member; what does not read stays empty.
aiResp readResp(std::string_view body) {
  aiResp r;
  auto j = brinmar::jsonParse(body);
  if (!j || !j->is_object()) return r;
  if (const Json* c = brinmar::jfind(*j, "content"); c && c->is_array())
    for (const Json& b : *c)
      if (b.is_object()) r.content.push_back({jtext(b, "type"), jtext(b, "text")});
  if (const Json* u = brinmar::jfind(*j, "usage"); u && u->is_object()) {
    r.inputTokens = jcount(*u, "input_tokens");
    r.outputTokens = jcount(*u, "output_tokens");
  }
  if (const Json* e = brinmar::jfind(*j, "error"); e && e->is_object())
    r.error = aiResp::Block{jtext(*e, "type"), jtext(*e, "message")};
  return r;
}

// A 403 counts as a key problem just like 401. 529 is the provider's own overload status and is
// treated like the rate limit 429.
std::string_view statusCode(long status) {
  switch (status) {
    case 401:
    case 403:
      return kAIAuth;
    case 404:
      return kAIModel;
    case 429:
    case 529:
      return kAIBusy;
    default:
      return kAIHTTP;
  }
}

// Plain http only to this machine, by both readings of the address.
bool allowedAddress(const std::string& url, const brinmar::URLHost& u) {
  // An IPv6 host holds colons and needs its brackets back before it can stand in an address: ::1
  // becomes [::1].
  const std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
  return secureRemote(url) && secureRemote(u.scheme + "://" + host + "/");
}

// Direct-way readiness of a settings copy.
brinmar::Status directReady(const AISettings& ai) {
  // The switch is tested before the key, so a disabled setup reports kAIOff even when the key is
  // missing too. A key of blanks counts as none.
  if (!ai.enabled) return aiFail(kAIOff);
  if (brinmar::trimSpace(ai.key).empty()) return aiFail(kAINoKey);
  return {};
}

int64_t msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               t0)
      .count();
}

// The number of keys in a request text's "keys" list.
size_t keyCount(std::string_view text) {
  auto j = brinmar::jsonParse(text);
  if (!j || !j->is_object()) return 0;
  const Json* k = brinmar::jfind(*j, "keys");
  return k && k->is_array() ? k->size() : 0;
}

// What leaves the ship, as the plan shows it.
std::string previewOf(const AIAsk& ask, size_t bodyLen) {
  // The size shown is that of the whole request body, with the picture in base64, not that of the
  // picture file.
  if (ask.image) return "[image of page 1, " + brinmar::humanSize(int64_t(bodyLen)) + "]";
  const std::string& text = ask.req.text;
  // Finds the end of a string member followed by the keys list. Quotes inside a JSON string are
  // escaped, so document text cannot imitate this mark. Without the mark the whole text is shown.
  const size_t at = text.find("\",\"keys\":");
  if (at == std::string::npos || at == 0) return text;
  return text.substr(0, at) + "\",\"keys\":[… " + std::to_string(keyCount(text)) + " key names …]";
}

}  // namespace

void to_json(brinmar::Json& j, const aiField& f) {
  j = brinmar::Json::object();
  j["id"] = f.id;
  j["label"] = f.label;
  brinmar::putIf(j, "section", f.section, !f.section.empty());
  j["kind"] = f.kind;
  brinmar::putIf(j, "options", f.options, !f.options.empty());
  brinmar::putIf(j, "near", f.near, !f.near.empty());
}

void to_json(brinmar::Json& j, const aiResult& r) {
  j = brinmar::Json::object();
  j["in"] = r.in;
  j["out"] = r.out;
  j["usd"] = r.usd;
  brinmar::putIf(j, "free", r.free, r.free);
  j["bytes"] = r.bytes;
  j["model"] = r.model;
  j["ms"] = r.ms;
}

void to_json(brinmar::Json& j, const AIPlan& p) {
  j = brinmar::Json::object();
  j["enabled"] = p.enabled;
  j["fields"] = p.fields;
  j["bytes"] = p.bytes;
  j["inTok"] = p.inTok;
  j["outTok"] = p.outTok;
  j["apiCost"] = p.apiCost;
  j["linkCost"] = p.linkCost;
  brinmar::putIf(j, "noTariff", p.noTariff, p.noTariff);
  j["currency"] = p.currency;
  j["seconds"] = p.seconds;
  j["image"] = p.image;
  j["imageOk"] = p.imageOk;
  j["model"] = p.model;
  j["provider"] = p.provider;
  j["free"] = p.free;
  j["hub"] = p.hub;
  j["preview"] = p.preview;
  brinmar::putIf(j, "reason", p.reason, !p.reason.empty());
}

AIView aiView(const App& a) { return AIView{a.hub, a.set.ai}; }

bool aiImageAsk(const Doc& d) { return d.format == "scan" && d.fields.empty(); }

HubInfo aiModel(const AIView& v) {
  if (!v.hub) return HubInfo{"anthropic", v.ai.model, false};
  return v.hub->Info ? v.hub->Info() : HubInfo{};
}

brinmar::Status aiReady(const AIView& v) {
  // With a hub the direct switch and key are not looked at. The hub must offer both Ready and
  // Complete, since aiComplete calls Complete without testing it again.
  if (!v.hub) return directReady(v.ai);
  if (!v.hub->Ready || !v.hub->Complete) return aiFail(kAIOff);
  if (auto st = v.hub->Ready(); !st) return hostFail(st.error(), kAIOff);
  return {};
}

brinmar::Status imagesOK(const AIView& v) {
  // A hub with an Images function decides alone; a hub without one falls through to the image
  // setting.
  if (v.hub && v.hub->Images) {
    if (auto st = v.hub->Images(); !st) return hostFail(st.error(), kAIImagesOff);
    return {};
  }
  if (!v.ai.images) return aiFail(kAIImagesOff);
  return {};
}

std::string aiURL(const AISettings& ai) {
  std::string base(brinmar::trimSpace(ai.baseUrl));
  while (base.ends_with('/')) base.pop_back();
  if (base.empty()) base = kDefaultBase;
  if (base.ends_with("/v1/messages")) return base;
  if (base.ends_with("/v1")) return base + "/messages";
  return base + "/v1/messages";
}

std::string anthropicBody(const AISettings& ai, const aiReq& r) {
  Json content = Json::array();
  if (!r.image.empty()) {
    Json source = Json::object();
    source["data"] = brinmar::base64Encode(r.image);
    source["media_type"] = r.imageMime;
    source["type"] = "base64";
    Json block = Json::object();
    block["source"] = std::move(source);
    block["type"] = "image";
    content.push_back(std::move(block));
  }
  Json text = Json::object();
  text["text"] = r.text;
  text["type"] = "text";
  content.push_back(std::move(text));
  Json msg = Json::object();
  msg["content"] = std::move(content);
  msg["role"] = "user";
  Json j = Json::object();
  j["max_tokens"] = r.maxTokens;
  j["messages"] = Json::array({std::move(msg)});
  j["model"] = ai.model;
  if (!r.system.empty()) j["system"] = r.system;
  return brinmar::jsonText(j);
}

brinmar::Result<aiResp> aiCall(const AISettings& ai, std::string_view body) {
  if (auto st = directReady(ai); !st) return std::unexpected(st.error());
  const std::string url = aiURL(ai);
  auto host = brinmar::urlHost(url);
  if (!host) return aiFail(kAIError, host.error().text());
  // Must stay ahead of the post, which carries the key in a header.
  if (!allowedAddress(url, *host))
    return aiFail(kAIError, "HTTPS only: " + host->scheme + "://" + host->host);
  const std::string key(brinmar::trimSpace(ai.key));
  brinmar::PostReq req{
      .url = url,
      .headers = {{"x-api-key", key},
                  {"anthropic-version", "2023-06-01"},
                  {"content-type", "application/json"}},
      .body = std::string(body),
      .timeout = std::chrono::seconds(ai.timeoutSec),
      .maxBody = kReplyCap,
  };
  auto reply = brinmar::httpPost(req);
  if (!reply) {
    const BErr& e = reply.error();
    if (e.code == "net_timeout") return aiFail(kAITimeout);
    if (e.code == "net_url") return aiFail(kAIError, withoutKey(e.text(), key));
    return aiFail(kAIOffline, withoutKey(e.detail, key));
  }
  // Read before the status is tested, because error answers carry their message in the same JSON.
  // Any status but 200 fails, with a detail such as "HTTP 429: " and the provider's message.
  aiResp resp = readResp(reply->body);
  if (reply->status == 200) return resp;
  std::string detail = "HTTP " + std::to_string(reply->status);
  if (resp.error && !resp.error->text.empty()) detail += ": " + resp.error->text;
  return aiFail(statusCode(reply->status), withoutKey(std::move(detail), key));
}

brinmar::Result<aiResult> aiComplete(const AIView& v, const aiReq& r) {
  if (auto st = aiReady(v); !st) return std::unexpected(st.error());
  const auto t0 = std::chrono::steady_clock::now();
  aiResult out;
  if (v.hub) {
    HubReq hr{.System = r.system, .Parts = {}, .Schema = r.schema, .MaxTokens = r.maxTokens};
    if (!r.image.empty())
      hr.Parts.push_back(HubPart{.Text = {}, .Mime = r.imageMime, .Data = r.image});
    hr.Parts.push_back(HubPart{.Text = r.text, .Mime = {}, .Data = {}});
    auto resp = v.hub->Complete(hr);
    if (!resp) return hostFail(resp.error(), kAIError);
    // The hub's own duration is kept unless it is 0; then the time measured here is used.
    out = aiResult{.text = resp->Text,
                   .data = resp->Data,
                   .in = resp->In,
                   .out = resp->Out,
                   .usd = resp->USD,
                   .free = aiModel(v).free,
                   .bytes = resp->Bytes,
                   .model = resp->Model,
                   .ms = resp->MS != 0 ? resp->MS : msSince(t0)};
    return out;
  }
  const std::string body = anthropicBody(v.ai, r);
  auto resp = aiCall(v.ai, body);
  if (!resp) return std::unexpected(resp.error());
  out.ms = msSince(t0);
  // Blocks without a type count as text; blocks of other types are skipped.
  for (const auto& b : resp->content)
    if (b.type == "text" || b.type.empty()) out.text += b.text;
  out.in = resp->inputTokens;
  out.out = resp->outputTokens;
  out.model = v.ai.model;
  // aiPlanOf adds the same 6000, so plan and result stay comparable only while both agree.
  out.bytes = int64_t(body.size() + out.text.size()) + 6000;
  const ModelPrice price = modelPrices("anthropic", v.ai.model, false, v.ai);
  // Prices are per million tokens: at 2 in and 10 out, 1000 tokens in and 200 out cost 0.002 +
  // 0.002 = 0.004. The known flag needs no test, as a direct call always gets a known price.
  out.usd = double(out.in) * price.in / 1e6 + double(out.out) * price.out / 1e6;
  return out;
}

brinmar::Result<std::string> aiTest(const AIView& v) {
  auto r = aiComplete(v, aiReq{.text = "Reply with OK.", .maxTokens = 5});
  if (!r) return std::unexpected(r.error());
  return std::string(brinmar::trimSpace(r->text));
}

ModelPrice modelPrices(std::string_view, std::string_view model, bool viaHub,
                       const AISettings& ai) {
  const std::string m = brinmar::asciiLower(model);
  const ModelPrice set{ai.priceIn, ai.priceOut, true};
  if (m.find("haiku") != std::string::npos) {
    // Direct haiku calls switch to 0.1 and 0.5 only when the settings hold exactly 2 and 10; other
    // prices set there stand.
    if (viaHub || (ai.priceIn == 2 && ai.priceOut == 10)) return {0.1, 0.5, true};
    return set;
  }
  if (!viaHub) return set;
  if (m.find("sonnet") != std::string::npos) return {2, 10, true};
  // Through a hub the prices in the settings do not apply, so a model that is neither haiku nor
  // sonnet gets a default ModelPrice.
  return {};
}

AIPlan aiPlanOf(App& a, const brinmar::Result<AIAsk>& ask, bool image) {
  const AIView v = aiView(a);
  AIPlan p;
  const HubInfo info = aiModel(v);
  p.model = info.model;
  p.provider = info.provider;
  p.free = info.free;
  p.hub = v.hub != nullptr;
  p.currency = a.set.currency;
  p.imageOk = imagesOK(v).has_value();
  auto reasonOf = [](const BErr& e) { return e.code.empty() ? std::string("error") : e.code; };
  if (auto st = aiReady(v); st) {
    p.enabled = true;
  } else {
    p.reason = reasonOf(st.error());
  }
  // The image argument only matters when the request could not be built; otherwise the request
  // itself tells.
  p.image = ask ? ask->image : image;
  if (!ask) {
    // A readiness failure keeps its place as the reason. If only the request failed, enabled stays
    // true beside a reason, and the estimates are left unset.
    if (p.reason.empty()) p.reason = reasonOf(ask.error());
    return p;
  }
  // The direct body is measured even when a hub will send the request, so the size is an estimate
  // there.
  const size_t c = anthropicBody(v.ai, ask->req).size();
  p.fields = int(ask->fields.size());
  if (p.image) {
    p.inTok = int64_t(c / 400) + 1600;
    p.outTok = 1500;
  } else {
    // A body of 4000 bytes with 10 fields gives 1030 tokens in and 310 out.
    p.inTok = int64_t(c / 4) + 30;
    p.outTok = 28 * int64_t(p.fields) + 30;
  }
  if (!p.free) {
    const ModelPrice price = modelPrices(p.provider, p.model, p.hub, v.ai);
    p.apiCost =
        price.known ? double(p.inTok) * price.in / 1e6 + double(p.outTok) * price.out / 1e6 : -1;
  }
  p.bytes = int64_t(c) + 4 * p.outTok + 6000;
  double speed = a.set.linkKbps, tariff = a.set.tariffPerMB;
  // The ship's mail link replaces speed and tariff together, even with a tariff of 0, but only
  // when its speed is above 0. Its currency is taken only if named.
  if (a.ship.mail && a.ship.mail->linkKbps > 0) {
    speed = a.ship.mail->linkKbps;
    tariff = a.ship.mail->tariff;
    if (!a.ship.mail->currency.empty()) p.currency = a.ship.mail->currency;
  }
  // Also keeps the division below from running into zero.
  if (speed <= 0) speed = 400;
  // Bytes to bits over kilobits per second, plus 30 percent: 11240 bytes at 400 kbps take about
  // 0.29 seconds.
  p.seconds = 8 * double(p.bytes) / (speed * 1000) * 1.3;
  p.linkCost = double(p.bytes) / 1048576 * tariff;
  p.noTariff = tariff <= 0;
  p.preview = previewOf(*ask, c);
  return p;
}

AIPlan aiPlanFor(App& a, const Doc& d) { return aiPlanOf(a, aiRequest(a, d), aiImageAsk(d)); }

}  // namespace brinmar::docs
