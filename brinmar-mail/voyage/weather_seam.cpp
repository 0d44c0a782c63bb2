// Seam: the weather subsystem replaces this file.

#include "voyage/weather.h"

namespace brinmar {

namespace {

// Built on first use, so it exists whenever a test installs its hooks.
WxFake& fake() {
  static WxFake f;
  return f;
}

}  // namespace

void setWxForTest(WxFake f) { fake() = std::move(f); }

// With no hook installed weather counts as off, no point is near, and FetchPoint fails with
// wx_off.
bool wxOff(App&) { return fake().off ? fake().off() : true; }

bool havePointNear(App&, const Time& t, double lat, double lon) {
  return fake().near ? fake().near(t, lat, lon) : false;
}

Status FetchPoint(App&, double lat, double lon) {
  if (fake().fetch) return fake().fetch(lat, lon);
  return std::unexpected(BErr{.code = "wx_off"});
}

void wxPrefetchAhead(App&, const Time&, double, double) {}

}  // namespace brinmar
