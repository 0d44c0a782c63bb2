#pragma once
// What the report fill uses of the weather service: its switch, the stored point forecasts
// and their fetching.

#include <functional>

#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// True when weather is switched off. The caller holds a.mu. Seam: off.
bool wxOff(App& a);
// A stored point forecast within 0.35° (longitude scaled by the cosine of the latitude),
// fetched less than 3 h ago, covers `t`. The caller holds a.mu. Seam: none.
bool havePointNear(App& a, const Time& t, double lat, double lon);
// Fetches and stores a point forecast. Runs without a.mu. Seam: "wx_off".
[[nodiscard]] Status FetchPoint(App& a, double lat, double lon);
// Fetches the forecasts 1, 2 and 3 days ahead along the route that have no recent near
// point; stops at the first failure. Runs without a.mu. Seam: nothing.
void wxPrefetchAhead(App& a, const Time& t, double lat, double lon);

// Tests: stand-ins for the weather service; each member that is set replaces the seam's
// answer. Cleared by setWxForTest({}).
struct WxFake {
  std::function<bool()> off;
  std::function<bool(const Time&, double, double)> near;
  std::function<Status(double, double)> fetch;
};
void setWxForTest(WxFake f);

}  // namespace brinmar
