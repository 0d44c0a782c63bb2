// Seam: the ship-LAN, AIS and statement-of-facts work replaces this file.

#include <sstream>

#include "nav/navsvc.h"

namespace brinmar {

void peerSvc::load() {}
void peerSvc::Start() {}
void peerSvc::reset() {}

std::unique_ptr<peerSvc> newPeerSvc(gpsSvc* gps, std::function<peerShip()> ship) {
  auto p = std::make_unique<peerSvc>();
  p->gps = gps;
  p->ship = std::move(ship);
  return p;
}

void aisSvc::load() {}
void aisSvc::Start() {}
void aisSvc::Stop() {}

// Makes names comparable: splits at white space, upper-cases ASCII letters and joins the words
// with one space, so "  mv  Alpha " gives "MV ALPHA". Blank text gives "", and bytes outside a to
// z stay as they are.
std::string vesselWords(const std::string& name) {
  std::istringstream in(name);
  std::string w, out;
  while (in >> w) {
    for (char& c : w)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

void seedSOF(App&, const Time&, const Time&) {}

}  // namespace brinmar
