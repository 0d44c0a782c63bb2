#include "fill/ai.h"

namespace brinmar::docs {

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

// TODO: readiness, the direct and host ways and the estimate land next; AI answers "ai_off".
HubInfo aiModel(const AIView& v) { return HubInfo{"anthropic", v.ai.model, false}; }
brinmar::Status aiReady(const AIView&) { return brinmar::fail(std::string(kAIOff)); }
brinmar::Status imagesOK(const AIView&) { return brinmar::fail(std::string(kAIImagesOff)); }
std::string aiURL(const AISettings&) { return "https://api.anthropic.com/v1/messages"; }
std::string anthropicBody(const AISettings&, const aiReq&) { return "{}"; }
brinmar::Result<aiResp> aiCall(const AISettings&, std::string_view) {
  return brinmar::fail(std::string(kAIOff));
}
brinmar::Result<aiResult> aiComplete(const AIView&, const aiReq&) {
  return brinmar::fail(std::string(kAIOff));
}
brinmar::Result<std::string> aiTest(const AIView&) { return brinmar::fail(std::string(kAIOff)); }
ModelPrice modelPrices(std::string_view, std::string_view, bool, const AISettings&) { return {}; }
AIPlan aiPlanOf(App& a, const brinmar::Result<AIAsk>&, bool image) {
  AIPlan p;
  p.currency = a.set.currency;
  p.image = image;
  p.reason = kAIOff;
  return p;
}
AIPlan aiPlanFor(App& a, const Doc& d) { return aiPlanOf(a, aiRequest(a, d), aiImageAsk(d)); }

}  // namespace brinmar::docs
