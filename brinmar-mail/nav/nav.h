#pragma once
// Navigation services and voyage data of the application state. Seam: holds
// nothing and starts nothing yet.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time.h"

namespace brinmar {

struct App;

struct NavState {};

// Dead-reckoning data of a dead-reckoned position: the fix it started from.
struct ShipNowDR {
  Time fixT;
  std::string fixTag;
};

// The ship's position now.
struct ShipNow {
  double lat = 0, lon = 0;  // degrees
  Time t;                   // time of the position
  std::string src;          // source tag; "dr" when dead-reckoned
  double sog = 0, cog = 0;
  int64_t ageSec = 0;
  std::optional<ShipNowDR> dr;
};

// The position from the chosen source, dead-reckoned when that is stale and a route
// exists; none when there is no position. The caller holds a.mu. Seam: none.
std::optional<ShipNow> shipNow(App& a);

// Builds `a.nav` from its files at start. Called once by newApp. Seam: nothing.
void loadNav(App& a);

// Resets the navigation services and voyage data (GPS, peers, phone, AIS poll,
// weather; navplan.json removed; route, fuel log and statements of facts cleared and
// saved). The caller holds a.mu. Seam: nothing.
void resetNav(App& a);
// Starts the navigation services; called once at start-up after the state is
// built and before the server listens; returns at once. Seam: nothing.
void navStart(App& a);

// Looks for ship positions in the mail cache at most once per cache generation;
// started as a background task after each successful scan; takes the locks it
// needs itself. Seam: nothing.
void mailPosOnce(App& a);

// In sample mode, the weather and phone-relay base addresses from
// BRINMAR_WX_URL and BRINMAR_GPS_URL. Seam: nothing.
void testBaseURLs();

}  // namespace brinmar
