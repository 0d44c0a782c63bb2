// Seam: the ship-LAN peers replace this file.

#include "nav/nav.h"

namespace brinmar {

double peerStaleH(App&) { return 3; }

}  // namespace brinmar
