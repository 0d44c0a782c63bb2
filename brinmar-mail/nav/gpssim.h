#pragma once
// The NMEA simulator: a ship moving along a list of timed points, sending the sentences of a
// bridge network (position, speed and course, heading, speed through water, wind, depth,
// date and time) as UDP datagrams once a second.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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
  std::thread sender;  // the sending task of startNMEASim; joined on destruction

  ~nmeaSim();
  // The position at `t` on the segment that holds it (the first before the track, the last
  // after it), at that segment's rhumb-line course and speed.
  simState At(const Time& t) const;
  // The eight lines (RMC, GGA, VTG, HDT, VHW, MWV, DPT, ZDA) for `t`, CR LF ended.
  std::vector<std::string> Sentences(const Time& t) const;
};

// ddmm.mmmm and N/S; dddmm.mmmm and E/W. Minutes never read 60.
std::pair<std::string, std::string> nmeaLatStr(double lat);
std::pair<std::string, std::string> nmeaLonStr(double lon);

// Replaces the track of the next simulator start.
void setDemoSimPath(std::vector<simPoint> points);
// The four demo noon positions, oldest first, at noon ship time 3 … 0 days before t's day.
std::vector<simPoint> defaultSimPath(const Time& t);
// Starts the simulator on the demo track (else the default one) sending to "host:port" once a
// second until `stop` is raised; the running simulator. Raise `stop` before the last
// reference goes.
std::shared_ptr<nmeaSim> startNMEASim(const std::string& addr, std::shared_ptr<StopSig> stop);

}  // namespace brinmar
