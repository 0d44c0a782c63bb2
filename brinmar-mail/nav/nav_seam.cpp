// Seam: the dead-reckoning, position-source, mail-position and phone work replaces this
// file.

#include "nav/nav.h"

namespace brinmar {

namespace {

NavFake& fake() {
  static NavFake f;
  return f;
}

}  // namespace

void setNavForTest(NavFake f) { fake() = std::move(f); }

std::optional<DRInfo> drAt(App&, const Time& t) {
  return fake().drAt ? fake().drAt(t) : std::nullopt;
}

double peerStaleH(App&) { return 3; }

PhoneStatus phoneStatus(App&, double) { return fake().phone ? fake().phone() : PhoneStatus{}; }

Result<int> phonePoll(App&) { return fake().poll ? fake().poll() : Result<int>(0); }

void mailPosOnce(App&) {}

std::optional<ShipNow> shipNow(App&) { return std::nullopt; }
void testBaseURLs() {}

}  // namespace brinmar
