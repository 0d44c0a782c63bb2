#pragma once
// The AI layer: the settings in ai.json with the model table, the outbound client, the maker's
// relay, the call chain to the two providers and the user texts of the relay's codes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/net_post.h"
#include "platform/result.h"

namespace brinmar {

struct aiImage {
  std::string Mime;
  std::string Data;
};

// One answer. `data` is raw JSON (the structured answer when a schema was given).
struct aiResp {
  std::string text;
  std::string data;
  int64_t in = 0, out = 0;
  double usd = 0;
  std::string model;
  int64_t ms = 0;
  int64_t bytes = 0;
  bool demo = false;
};
void to_json(Json& j, const aiResp& r);

// The month's counters.
struct AIUsage {
  std::string month;  // "YYYY-MM"
  int64_t calls = 0, inTok = 0, outTok = 0;
  double usd = 0;
  int64_t bytes = 0;
};
void to_json(Json& j, const AIUsage& u);
void from_json(const Json& j, AIUsage& u);

// The settings, as ai.json holds them. Keys, the relay signature and the proxy's password are
// kept only in the protected form of protectSecret.
struct AIConf {
  bool enabled = false;
  std::string provider = "anthropic";  // "anthropic", "gemini" or "brinmar" (the relay)
  std::string keyEnc, gKeyEnc;
  std::string model = "claude-sonnet-5-5", gModel = "gemini-3.8-flash";
  std::string proxy;         // without its password
  std::string proxyPassEnc;  // the proxy's password
  double budgetUSD = 10;
  AIUsage usage;
  std::string server;     // the relay address replacing the built-in one
  std::string installId;  // 32 lower-case hex digits
  std::string installSig;
  bool noticed = false;
  bool images = false;
};
void to_json(Json& j, const AIConf& c);
void from_json(const Json& j, AIConf& c);

struct aiModel {
  std::string id;
  std::string name;
  std::string provider;
  double in = 0, out = 0;  // US dollars per million tokens
  bool free = false;
};
void to_json(Json& j, const aiModel& m);

// The fixed model table: the first row is the default Anthropic model, the third the default
// Gemini model and the relay's.
const std::vector<aiModel>& aiModels();
// The English name of a language code; none for an absent code.
std::optional<std::string> langName(std::string_view code);

// The relay address in use: the setting `server` trimmed, else aiServerFlagURL; may be empty.
std::string aiServerURL();
// A copy of the settings; the first call loads and normalises ai.json (takes aiMu, then the
// store lock).
AIConf aiGet();
// Replaces the settings unchanged and writes ai.json after releasing aiMu.
[[nodiscard]] Status aiPut(AIConf c);
// Changes the settings in place and writes ai.json under aiMu (a write error is dropped).
// `f` must not call this layer.
void aiUpdate(const std::function<void(AIConf&)>& f);
// The key of "anthropic" (any word but "gemini" and "brinmar"), "gemini", or "" for "brinmar"
// or a key that cannot be read.
std::string aiKeyFor(std::string_view provider);
std::string aiKey();
aiModel aiCur();
// The sample mailbox and no own key: answers come from the demo responder.
bool aiDemo();
// Whether a call may be made now: "ai_nokey", "ai_off" or "ai_budget" (detail "%.2f").
[[nodiscard]] Status aiReady();
// The settings as the pages see them (17 members).
Json aiState();
// The settings with a route's changes applied (`body` as /api/ai/config takes it); what does
// not apply is ignored.
AIConf aiConfApply(AIConf c, const Json& body);
// The proxy with its password, for the client; "" for none.
std::string aiProxyURL(const AIConf& c);
// The proxy as the pages see it: its password as "…".
std::string aiProxyShown(const AIConf& c);
// "" for no key, "…" for 1-6 bytes, else "…" and the last 4 bytes.
std::string aiMaskKey(std::string_view key);
// Adds one answered call to the month's counters, starting a new month when it changed.
void aiCount(AIConf& c, int64_t in, int64_t out, double usd, int64_t bytes);

// The relay's quota status.
struct aiSrvInfo {
  bool ok = false, paid = false;
  int64_t left = 0, perShip = 0;
  std::string err;
  int64_t at = 0;  // Unix milliseconds
};
void to_json(Json& j, const aiSrvInfo& s);
void from_json(const Json& j, aiSrvInfo& s);

// The relay address with "?" (or "&" when it holds one) and the query.
std::string aiRelayURL(std::string_view query);
// The install id, made and stored first when there is none.
std::string aiInstallID();
// Registers the installation at the relay (nothing when a signature is stored and not
// `force`): "ai_net", "ai_busy" "register limit" or "ai_server" "register %d".
[[nodiscard]] Status aiRegister(bool force);
// The five relay headers.
void aiRelayHeaders(NetReq& req);
// The status, the body and the milliseconds of one answer.
struct aiPost {
  long status = 0;
  std::string body;
  int64_t ms = 0;
};
// One model call through the relay.
[[nodiscard]] Result<aiPost> relayPost(std::string_view model, std::string_view body);
std::optional<aiSrvInfo> aiServerCached();
// The quota status: the cache when younger than 30 minutes and not `force`, else fetched
// (25 s; none in sample mode). Takes aiSrvMu only around the cache.
aiSrvInfo aiServerStatus(bool force);
// Sets the cached `left` from an X-Brinmar-Left value that reads as a whole number.
void aiServerLeft(std::string_view value);
// The relay is the provider, not demo, and the status says unpaid (fetching it when needed).
bool aiPrivateBlocked();
// The same from the cached status only (none or stale counts as unpaid, and starts one
// background fetch): for callers under a lock.
bool aiPrivateBlockedCached();
// The user text of "ai_daily", "ai_server", "ai_busyday" and "ai_private": English for "en",
// Russian otherwise; empty for every other code.
std::string aiErrText(std::string_view code, std::string_view lang);

// The Anthropic Messages address, or for "gemini" the prefix the model id and
// ":generateContent" follow. In sample mode BRINMAR_ANTHROPIC_URL and BRINMAR_GEMINI_URL replace
// them when they name a loopback host (tests).
std::string aiProviderURL(std::string_view provider);
// Posts one prepared request through the client (150 s, at most 4 MiB of answer, a longer
// one "ai_bad" "too long"); "ai_net" with the error's text.
[[nodiscard]] Result<aiPost> httpPost(const NetReq& req);
// One request through the current provider; counts the answered call.
[[nodiscard]] Result<aiResp> aiCall(std::string_view system, std::string_view user,
                                    const std::vector<aiImage>& images,
                                    const std::optional<Json>& schema, int maxTokens);
[[nodiscard]] Result<aiResp> geminiCall(std::string_view system, std::string_view user,
                                        const std::vector<aiImage>& images,
                                        const std::optional<Json>& schema, int maxTokens);
[[nodiscard]] Result<aiPost> geminiPost(std::string_view model, std::string_view body);
// Checks that the chosen provider answers.
[[nodiscard]] Result<aiResp> aiTest();

// Tests: forgets the loaded settings and the relay status; the clock of the status cache
// (nullptr: the wall clock, Unix milliseconds).
void resetAIForTest();
void resetRelayForTest();  // the status cache and its clock only
void setAIClockForTest(std::function<int64_t()> nowMs);

}  // namespace brinmar
