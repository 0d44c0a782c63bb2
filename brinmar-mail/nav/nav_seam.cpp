// Seam: the ship-LAN peers, the mail positions and the ship's position now replace this
// file.

#include "nav/nav.h"

namespace brinmar {

double peerStaleH(App&) { return 3; }

void mailPosOnce(App&) {}

std::optional<ShipNow> shipNow(App&) { return std::nullopt; }

}  // namespace brinmar
