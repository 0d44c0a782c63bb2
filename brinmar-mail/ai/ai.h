#pragma once
// The AI layer as the rest of the program calls it. Seam: no provider is set
// up yet; only the user texts of the relay's codes are real.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct aiImage {
  std::string Mime;
  std::string Data;
};

struct aiResp {
  std::string text;
  std::string data;  // raw JSON when a schema was given
  int64_t in = 0, out = 0;
  double usd = 0;
  std::string model;
  int64_t ms = 0;
  int64_t bytes = 0;
  bool demo = false;
};

// The AI settings (ai.json) as far as other parts read them.
struct AIConf {
  std::string provider = "brinmar";  // "brinmar", "anthropic" or "gemini"
  bool images = false;
};

struct aiModel {
  std::string id;
  std::string name;
  std::string provider;
  double in = 0, out = 0;
  bool free = false;
};

// One request through the current provider. Seam: "ai_off".
[[nodiscard]] Result<aiResp> aiCall(std::string_view system, std::string_view user,
                                    const std::vector<aiImage>& images,
                                    const std::optional<Json>& schema, int maxTokens);
// Seam: no model.
aiModel aiCur();
// Sample mode without an own key: answers come from the demo responder. Seam: mockMode().
bool aiDemo();
// The user text of "ai_daily", "ai_server", "ai_busyday" and "ai_private": English
// for "en", Russian otherwise; empty for every other code.
std::string aiErrText(std::string_view code, std::string_view lang);
// A copy of the settings. Seam: the defaults.
AIConf aiGet();
// The relay is the provider, not in demo mode, and the ship is not on the paid tier.
// Seam: false.
bool aiPrivateBlocked();
// Whether a request can be made now. Seam: ready in demo mode, else "ai_nokey".
[[nodiscard]] Status aiReady();

// Tests: a stand-in for the AI layer's state and provider; every member that is
// set replaces the seam's answer. Cleared by setAIForTest({}).
struct AIFake {
  std::function<Result<aiResp>(std::string_view system, std::string_view user,
                               const std::vector<aiImage>& images)>
      call;
  std::function<bool()> demo;
  std::function<bool()> privateBlocked;
  std::function<Status()> ready;
  std::function<AIConf()> conf;
};
void setAIForTest(AIFake f);

}  // namespace brinmar
