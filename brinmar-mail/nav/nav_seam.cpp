// Seam: the navigation subsystem replaces this file.

#include "nav/nav.h"

namespace brinmar {

void loadNav(App&) {}

void navStart(App&) {}

void resetNav(App&) {}

void mailPosOnce(App&) {}

std::optional<ShipNow> shipNow(App&) { return std::nullopt; }
void testBaseURLs() {}

}  // namespace brinmar
