#include "ai/ai.h"

#include <mutex>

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

std::string aiErrText(std::string_view code, std::string_view lang) {
  const bool en = lang == "en";
  if (code == "ai_daily")
    return en ? "Today's AI request limit for this ship is used up — it resets tomorrow."
              : "Дневной лимит запросов к ИИ для этого судна исчерпан — завтра снова будет "
                "доступен.";
  if (code == "ai_server")
    return en ? "The Brinmar AI server is unavailable — try again later."
              : "Сервер ИИ Brinmar сейчас недоступен — попробуйте позже.";
  if (code == "ai_busyday")
    return en ? "The shared Brinmar AI quota is used up for today — it resets tomorrow."
              : "Общий лимит ИИ Brinmar на сегодня исчерпан — завтра снова будет доступен.";
  if (code == "ai_private")
    return en ? "Scans and passport data are not sent to the free AI."
              : "Сканы и паспортные данные через бесплатный ИИ не отправляются.";
  return {};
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
