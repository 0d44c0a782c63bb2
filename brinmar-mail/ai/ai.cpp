#include "ai/ai.h"

namespace brinmar {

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

}  // namespace brinmar
