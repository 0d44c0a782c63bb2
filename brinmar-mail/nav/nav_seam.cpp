// Seam: the ship-LAN peers and the ship's position now replace this file.

#include "nav/nav.h"

namespace brinmar {

double peerStaleH(App&) { return 3; }

std::optional<ShipNow> shipNow(App&) { return std::nullopt; }

}  // namespace brinmar
