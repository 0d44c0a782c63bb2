#pragma once
// AI access: readiness, one request through the host's hooks or the provider's Messages API,
// the settings page's test and the estimate shown before anything is sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "app/state.h"
#include "module/hub.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar::docs {

// Error codes of AI use; the host's hooks may answer codes of their own.
inline constexpr std::string_view kAIOff = "ai_off";
inline constexpr std::string_view kAINoKey = "ai_nokey";
inline constexpr std::string_view kAIImagesOff = "ai_images_off";
inline constexpr std::string_view kAIError = "ai_error";
inline constexpr std::string_view kAITimeout = "ai_timeout";
inline constexpr std::string_view kAIOffline = "ai_offline";
inline constexpr std::string_view kAIAuth = "ai_auth";
inline constexpr std::string_view kAIModel = "ai_model";
inline constexpr std::string_view kAIBusy = "ai_busy";
inline constexpr std::string_view kAIHTTP = "ai_http";

// What one AI call needs of the state, copied under a.mu so that the call runs without it:
// the host's hooks (none: the direct way) and the AI settings.
struct AIView {
  std::shared_ptr<const HubAI> hub;
  AISettings ai;
};
AIView aiView(const App& a);

// One request: instruction, user text (JSON), an optional image, the reply schema (sent only
// through the host's hooks) and the reply budget.
struct aiReq {
  std::string system;
  std::string text;
  std::string image;  // bytes; empty for label mapping
  std::string imageMime;
  brinmar::Json schema;
  int maxTokens = 0;
};

// One field as sent; section, options and near are left out when empty.
struct aiField {
  std::string id;
  std::string label;
  std::string section;
  std::string kind;
  std::vector<std::string> options;
  std::string near;
};
void to_json(brinmar::Json& j, const aiField& f);

// One key as sent: the key and its English label.
struct aiKey {
  std::string k;
  std::string t;
};
BRINMAR_JSON(aiKey, k, t)

// The answer of one call. Its JSON (the route's "usage") leaves out text and data, and "free"
// when false.
struct aiResult {
  std::string text;
  std::string data;  // the reply as JSON when the host returned structured output
  int64_t in = 0;
  int64_t out = 0;
  double usd = 0;
  bool free = false;
  int64_t bytes = 0;
  std::string model;
  int64_t ms = 0;
};
void to_json(brinmar::Json& j, const aiResult& r);

// The provider's reply body as read; what does not parse stays empty.
struct aiResp {
  struct Block {
    std::string type;
    std::string text;
  };
  std::vector<Block> content;
  int64_t inputTokens = 0;
  int64_t outputTokens = 0;
  std::optional<Block> error;  // "type" and "message" of an "error" object
};

// The request for a document, the fields it asks about and whether it sends a page image.
struct AIAsk {
  aiReq req;
  std::vector<aiField> fields;
  bool image = false;
};

// Whether the document's request is the image of its page 1 (a scan without fields).
bool aiImageAsk(const Doc& d);

// The caller holds a.mu. Read-only on the document; errors "ai_nothing", or those of
// imagesOK and the page image for an image request.
[[nodiscard]] brinmar::Result<AIAsk> aiRequest(App& a, const Doc& d);

// The estimate shown before sending (JSON names as the members; "noTariff" left out when
// false, "reason" when empty).
struct AIPlan {
  bool enabled = false;
  int fields = 0;
  int64_t bytes = 0;
  int64_t inTok = 0;
  int64_t outTok = 0;
  double apiCost = 0;  // USD; 0 when free, -1 when no price is known
  double linkCost = 0;
  bool noTariff = false;
  std::string currency;
  double seconds = 0;
  bool image = false;
  bool imageOk = false;
  std::string model;
  std::string provider;
  bool free = false;
  bool hub = false;
  std::string preview;  // what leaves the ship
  std::string reason;   // the code of the error that stops AI use
};
void to_json(brinmar::Json& j, const AIPlan& p);

// Provider, model and whether use is free. Calls the host's Info hook.
HubInfo aiModel(const AIView& v);
// Nothing, or the error that stops AI use. Calls the host's Ready hook.
[[nodiscard]] brinmar::Status aiReady(const AIView& v);
// Nothing, or the error that stops sending images. Calls the host's Images hook.
[[nodiscard]] brinmar::Status imagesOK(const AIView& v);

// The direct way's endpoint: the base address (trimmed, trailing "/" removed, else the
// provider's public one) ending in "/v1/messages".
std::string aiURL(const AISettings& ai);
// The direct way's request body: compact JSON, members in byte order, <, >, & escaped.
std::string anthropicBody(const AISettings& ai, const aiReq& r);
// One POST of the body to aiURL, within ai.timeoutSec, at most 4 MiB of reply read.
[[nodiscard]] brinmar::Result<aiResp> aiCall(const AISettings& ai, std::string_view body);
// One request through the host's hooks, else directly. Call without a.mu.
[[nodiscard]] brinmar::Result<aiResult> aiComplete(const AIView& v, const aiReq& r);
// The model's trimmed reply to "Reply with OK.". Call without a.mu.
[[nodiscard]] brinmar::Result<std::string> aiTest(const AIView& v);

// USD per million input and output tokens, and whether a price is known.
struct ModelPrice {
  double in = 0;
  double out = 0;
  bool known = false;
};
ModelPrice modelPrices(std::string_view provider, std::string_view model, bool viaHub,
                       const AISettings& ai);

// The caller holds a.mu for both. The estimate for a request already built (`image`: whether
// a failed request was to send a page image); it sends nothing and calls the host's hooks.
AIPlan aiPlanOf(App& a, const brinmar::Result<AIAsk>& ask, bool image);
// aiPlanOf of the document's aiRequest.
AIPlan aiPlanFor(App& a, const Doc& d);

}  // namespace brinmar::docs
