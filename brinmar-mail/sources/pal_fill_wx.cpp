// The noon fill's forecast: the weather service's sample at a place and time.

#include <mutex>

#include "core/state.h"
#include "sources/pal_fill.h"
#include "voyage/weather.h"

namespace brinmar {

PALWxAt palWxOf(App& a) {
  wxSvc* wx = nullptr;
  {
    std::lock_guard lock(a.mu);
    wx = &wxOf(a);  // made once with the navigation state and never replaced
  }
  return [wx](const Time& t, double lat, double lon) -> std::optional<PALWx> {
    std::optional<WxInfo> w = wx->At(t, lat, lon);
    if (!w) return std::nullopt;
    return PALWx{.windKn = w->windKn,
                 .windFrom = w->windFrom,
                 .waveH = w->windSeaH ? w->windSeaH : w->hs,
                 .waveP = w->tp,
                 .waveFrom = w->waveFrom,
                 .swellH = w->swellH,
                 .swellP = w->swellP,
                 .swellFrom = w->swellFrom,
                 .sst = w->sst,
                 .airT = w->airT,
                 .mslp = w->mslp};
  };
}

}  // namespace brinmar
