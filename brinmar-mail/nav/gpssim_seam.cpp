// Seam: the NMEA simulator's sending task replaces this file.

#include "nav/gpssim.h"

namespace brinmar {

void setDemoSimPath(std::vector<simPoint>) {}

std::shared_ptr<nmeaSim> startNMEASim(const std::string&, std::shared_ptr<StopSig>) {
  return nullptr;
}

}  // namespace brinmar
