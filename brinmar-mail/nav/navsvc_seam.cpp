// Seam: the ship-LAN and AIS work replaces this file.

#include "nav/navsvc.h"

namespace brinmar {

void peerSvc::load() {}
void peerSvc::Start() {}
void peerSvc::reset() {}
bool peerSvc::MailOff() { return false; }

std::unique_ptr<peerSvc> newPeerSvc(gpsSvc* gps, std::function<peerShip()> ship) {
  auto p = std::make_unique<peerSvc>();
  p->gps = gps;
  p->ship = std::move(ship);
  return p;
}

void aisSvc::load() {}
void aisSvc::Start() {}
void aisSvc::Stop() {}

}  // namespace brinmar
