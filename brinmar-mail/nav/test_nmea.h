#pragma once
// Tests: NMEA lines of given fixes, and waiting for a receive task without sleeping.

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "nav/nmea.h"
#include "platform/time.h"

namespace brinmar {

// "ddmm.mmmm,N,dddmm.mmmm,E" of a position.
inline std::string nmeaPos(double lat, double lon) {
  auto dm = [](double v, int w) {
    v = std::abs(v);
    const double d = std::floor(v);
    return fmt::format("{:0{}d}{:07.4f}", int(d), w, (v - d) * 60);
  };
  return fmt::format("{},{},{},{}", dm(lat, 2), lat < 0 ? "S" : "N", dm(lon, 3),
                     lon < 0 ? "W" : "E");
}

// An RMC sentence (CR LF ended) at the UTC time of `t`.
inline std::string rmcLine(const Time& t, double lat, double lon, double sog = 10) {
  const Civil c = t.toUTC().civil();
  return nmeaLine(fmt::format("GPRMC,{:02d}{:02d}{:02d},A,{},{:.1f},0.0,{:02d}{:02d}{:02d},,,A",
                              c.hour, c.minute, c.second, nmeaPos(lat, lon), sog, c.day, c.month,
                              c.year % 100));
}

// GGA and GLL sentences at the UTC time of day of `t`.
inline std::string ggaLine(const Time& t, double lat, double lon) {
  const Civil c = t.toUTC().civil();
  return nmeaLine(fmt::format("GPGGA,{:02d}{:02d}{:02d},{},1,08,0.9,18.0,M,,,,", c.hour, c.minute,
                              c.second, nmeaPos(lat, lon)));
}
inline std::string gllLine(const Time& t, double lat, double lon) {
  const Civil c = t.toUTC().civil();
  return nmeaLine(fmt::format("GPGLL,{},{:02d}{:02d}{:02d},A,A", nmeaPos(lat, lon), c.hour,
                              c.minute, c.second));
}

inline Time sysNowForTest() { return Time::fromSys(std::chrono::system_clock::now()); }

// Spins (yielding) until `done` holds or 10 s pass; whether it held.
template <typename F>
bool waitUntil(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace brinmar
