#pragma once
// The position services beside the live receiver and the phone link: ship-LAN peers and the
// AIS poll. Until their own work lands they hold nothing; load, Start, Stop
// and reset are seams (navsvc_seam.cpp), as are vesselWords and seedSOF.

#include <functional>
#include <memory>
#include <string>

#include "platform/time.h"

namespace brinmar {

class gpsSvc;
struct App;

// The ship a PC belongs to, as the ship-LAN peers compare it.
struct peerShip {
  std::string imo, name;
};

class peerSvc {
 public:
  void load();
  void Start();
  void reset();
  gpsSvc* gps = nullptr;
  std::function<peerShip()> ship;
};
std::unique_ptr<peerSvc> newPeerSvc(gpsSvc* gps, std::function<peerShip()> ship);

class phoneSvc;

class aisSvc {
 public:
  void load();
  void Start();
  void Stop();
  gpsSvc* gps = nullptr;
};

class wxSvc;  // voyage/weather.h

// The vessel name in its plain words: upper case, white space made single.
std::string vesselWords(const std::string& name);
// The demo statements of facts; the caller holds a.mu.
void seedSOF(App& a, const Time& now, const Time& dep);
// Deletes the route planner's stored plan (navplan.json); a missing file is no error.
void removeNavPlan();

}  // namespace brinmar
