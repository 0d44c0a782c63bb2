#pragma once
// Tests: the AI layer over a fresh data folder with the clock frozen, a provider and relay
// stand-in, and the command line's sample mode and relay address.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/ai.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/store.h"
#include "platform/json.h"
#include "platform/secret.h"
#include "platform/test_ai.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {

class AITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stub.ok());
    ASSERT_FALSE(dir.path().empty());
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
    resetProcessSettingsForTest();
    resetAIForTest();
  }
  void TearDown() override {
    resetAIForTest();
    resetProcessSettingsForTest();
    setClock(Time{});
    resetDataDirForTest("");
  }
  // The command line: sample mode and a relay address ("" for none).
  void cmd(bool mock, std::string relay) {
    setProcessSettings({.sample = mock, .aiserver = std::move(relay)});
    resetAIForTest();
  }
  std::string relayURL() const { return stub.base("/brinmar-ai.php"); }
  // Settings with an own key of the provider, enabled.
  AIConf keyed(std::string provider, std::string key = "sk-test-key-0042") {
    AIConf c;
    c.enabled = true;
    c.provider = provider;
    (provider == "gemini" ? c.gKeyEnc : c.keyEnc) = protectSecret(key);
    return c;
  }

  TestDir dir{"ai"};
  std::string data;
  EnvGuard env;
  MessagesStub stub;
};

// The user text and output limit of each provider call.
inline std::vector<std::pair<std::string, int>> calls(MessagesStub& stub) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& g : stub.seen()) {
    const Json j = Json::parse(g.body);
    out.emplace_back(j["messages"][0]["content"].get<std::string>(), j["max_tokens"].get<int>());
  }
  return out;
}

// A provider reply that calls the tool "result" with `input`.
inline MessagesStub::Reply toolReply(const Json& input) {
  return MessagesStub::Reply{
      .body = Json{{"content", {{{"type", "tool_use"}, {"name", "result"}, {"input", input}}}},
                   {"usage", {{"input_tokens", 10}, {"output_tokens", 5}}}}
                  .dump()};
}

// `s` written `n` times over.
inline std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

}  // namespace brinmar
