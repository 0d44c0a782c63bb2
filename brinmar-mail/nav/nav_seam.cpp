// Seam: the ship-LAN peers and the mail positions replace this file.

#include "nav/nav.h"

namespace brinmar {

double peerStaleH(App&) { return 3; }

void mailPosOnce(App&) {}

}  // namespace brinmar
