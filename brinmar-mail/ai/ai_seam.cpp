// Seam: the AI subsystem replaces this file, keeping setAIForTest for the tests.

#include <mutex>

#include "ai/ai.h"
#include "bridge/seams.h"

namespace brinmar {
namespace {

std::mutex fakeMu;
AIFake fake;

AIFake current() {
  std::lock_guard lock(fakeMu);
  return fake;
}

}  // namespace

void setAIForTest(AIFake f) {
  std::lock_guard lock(fakeMu);
  fake = std::move(f);
}

Result<aiResp> aiCall(std::string_view system, std::string_view user,
                      const std::vector<aiImage>& images, const std::optional<Json>&, int) {
  if (auto f = current(); f.call) return f.call(system, user, images);
  return fail("ai_off");
}

aiModel aiCur() { return {}; }

bool aiDemo() {
  if (auto f = current(); f.demo) return f.demo();
  return mockMode();
}

AIConf aiGet() {
  if (auto f = current(); f.conf) return f.conf();
  return {};
}

bool aiPrivateBlocked() {
  if (auto f = current(); f.privateBlocked) return f.privateBlocked();
  return false;
}

Status aiReady() {
  if (auto f = current(); f.ready) return f.ready();
  if (aiDemo()) return {};
  return fail("ai_nokey");
}

}  // namespace brinmar
