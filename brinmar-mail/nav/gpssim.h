#pragma once
// The NMEA simulator's track: the ship's position, course and speed at any time along a
// list of timed points.

#include <memory>
#include <string>
#include <vector>

#include "platform/time.h"

namespace brinmar {

class StopSig;

struct simPoint {
  Time t;
  double lat = 0, lon = 0;
};

struct simState {
  double lat = 0, lon = 0, cog = 0, sog = 0;  // degrees, °T, kn
};

struct nmeaSim {
  std::vector<simPoint> path;  // in time order; never changed after creation
  double windDir = 225, windKn = 19, depth = 3850;

  // The position at `t` on the segment that holds it (the first before the track, the last
  // after it), at that segment's rhumb-line course and speed.
  simState At(const Time& t) const;
};

// Replaces the track of the next simulator start.
void setDemoSimPath(std::vector<simPoint> points);
// Starts the simulator sending to `addr` until `stop`; the running simulator.
std::shared_ptr<nmeaSim> startNMEASim(const std::string& addr, std::shared_ptr<StopSig> stop);

}  // namespace brinmar
